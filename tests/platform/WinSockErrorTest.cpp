#include "WinSockError.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <netdb.h>

// The numbers the transport's callers test for; dropped-connection errors
// must all read as a reset, or a caller's retry rule would miss one.
TEST(WinSockError, ErrnoAndResolverNumbers) {
    EXPECT_EQ(ws::WsaFromErrno(ENOTSOCK), 10038);
    EXPECT_EQ(ws::WsaFromErrno(EBADF), 10038);
    EXPECT_EQ(ws::WsaFromErrno(ECONNABORTED), 10053);
    EXPECT_EQ(ws::WsaFromErrno(ECONNRESET), 10054);
    EXPECT_EQ(ws::WsaFromErrno(EPIPE), 10054);
    EXPECT_EQ(ws::WsaFromErrno(EAGAIN), 10035);
    EXPECT_EQ(ws::WsaFromErrno(EINPROGRESS), 10035);
    EXPECT_EQ(ws::WsaFromErrno(ECONNREFUSED), 10061);
    EXPECT_EQ(ws::WsaFromErrno(ETIMEDOUT), 10060);
    EXPECT_EQ(ws::WsaFromResolver(0), 0);
    EXPECT_EQ(ws::WsaFromResolver(EAI_NONAME), 11001);
    EXPECT_EQ(ws::WsaFromResolver(EAI_AGAIN), 11002);
    EXPECT_EQ(ws::WsaFromResolver(EAI_FAIL), 11003);
    EXPECT_EQ(ws::WsaFromResolver(EAI_NODATA), 11004);
    for (int code : {10038, 10054, 10061, 11001}) {
        const std::string text = ws::WsaErrorText(code);
        EXPECT_FALSE(text.empty());
        EXPECT_LE(text.size(), 256u);
        EXPECT_NE(text.back(), ' ');
    }
}
