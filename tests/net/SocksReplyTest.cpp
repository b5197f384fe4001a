#include "clSocketUtils.h"
#include "clSocks.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::size_t Length(std::vector<std::uint8_t> reply) {
    return Socks5ReplyLength(reply.data(), reply.size());
}

template <class F> std::pair<int, String> Refusal(F&& f) {
    try {
        f();
    } catch (const EclSocksFirewallError& e) {
        return {e.ErrorCode(), e.Message()};
    }
    return {-1, u""};
}

} // namespace

// The reply ends where its address type says; until the header is in, only
// the header is asked for, so no tunnel byte is read as part of the reply.
TEST(SocksReply, LengthFollowsTheAddressType) {
    EXPECT_EQ(Length({5, 0}), 5u);
    EXPECT_EQ(Length({5, 0, 0, 1, 127}), 10u);
    EXPECT_EQ(Length({5, 0, 0, 4, 0}), 22u);
    EXPECT_EQ(Length({5, 0, 0, 3, 9}), 16u);
    EXPECT_EQ(Length({5, 0, 0, 3, 0}), 7u);
    EXPECT_EQ(Length({5, 5, 0, 1, 0}), 5u); // a refusal is judged on its header
    EXPECT_EQ(Length({5, 0, 0, 9, 0}), 0u); // cannot be delimited
}

TEST(SocksReply, RefusalsCarryTheStatusByte) {
    const std::uint8_t refused[] = {5, 5, 0, 1, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Refusal([&] { CheckSocks5CommandReply(refused, sizeof refused); }),
              (std::pair<int, String>{5, u"SOCKS error: Connection refused"}));
    const std::uint8_t badType[] = {5, 0, 0, 9, 0};
    EXPECT_EQ(Refusal([&] { CheckSocks5CommandReply(badType, sizeof badType); }).first, 8);
    const std::uint8_t granted[] = {0, 90, 0, 80, 127, 0, 0, 1};
    EXPECT_NO_THROW(CheckSocks4Reply(granted, sizeof granted));
    const std::uint8_t identd[] = {0, 92, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Refusal([&] { CheckSocks4Reply(identd, sizeof identd); }).first, 92);
    const std::uint8_t odd[] = {0, 17, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Refusal([&] { CheckSocks4Reply(odd, sizeof odd); }),
              (std::pair<int, String>{17, u"Unknown SOCKS error occured"}));
    const std::uint8_t noMethod[] = {5, 0xFF};
    EXPECT_EQ(Refusal([&] { CheckSocks5MethodReply(noMethod, 2); }).first, 255);
}
