// Host resolution against a real name server (dnsmasq on a loopback port)
// and against one that never answers.
#include "PeerProcess.h"
#include "PumpSupport.h"
#include "SocketErrors.h"

#include "clIpAddress.h"
#include "clSocketUtils.h"

#include "RtlStrings.h"
#include "WinDnsLookup.h"
#include "WinMessage.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

using testing_support::SocketErrorCode;

namespace {

class NameServerFixture : public testing::Test {
protected:
    void TearDown() override { ws::SetNameServers(""); }
};

// dnsmasq answering for the .test domain only, from its command line.
class Dnsmasq {
public:
    Dnsmasq() : FPort(FreeLoopbackPort()) {
        FProcess = std::make_unique<PeerProcess>(std::vector<std::string>{
            "/usr/sbin/dnsmasq", "--keep-in-foreground", "--conf-file=/dev/null", "--no-resolv",
            "--no-hosts", "--bind-interfaces", "--listen-address=127.0.0.1",
            "--port=" + std::to_string(FPort), "--pid-file=" + FDir.File("dnsmasq.pid"),
            "--local=/test/", "--host-record=dual.test,127.0.0.5,::5",
            "--host-record=v6only.test,::6", "--host-record=multi.test,127.0.0.7",
            "--host-record=multi.test,127.0.0.8"});
        EXPECT_TRUE(FProcess->WaitForTcp(FPort)) << "dnsmasq did not start";
        ws::SetNameServers(("127.0.0.1:" + std::to_string(FPort)).c_str());
    }

private:
    testing_support::TempDir FDir;
    int FPort;
    std::unique_ptr<PeerProcess> FProcess;
};

// A UDP port that takes queries and never answers.
class SilentServer {
public:
    SilentServer() {
        int port = 0;
        FFd = BindLoopback(SOCK_DGRAM, port);
        ws::SetNameServers(("127.0.0.1:" + std::to_string(port)).c_str());
    }
    ~SilentServer() { ::close(FFd); }

private:
    int FFd;
};

TclHostResolver* gResolver = nullptr;
int gTicks = 0;
void AbortResolver(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    gResolver->Abort();
}
void CountTick(HWND, UINT, UINT_PTR, DWORD) {
    ++gTicks;
}

} // namespace

using Resolver = NameServerFixture;

TEST_F(Resolver, PicksTheFamilyAndListsEveryAddress) {
    Dnsmasq dns;
    EXPECT_EQ(TclHostResolver::GetIPAddress(u"dual.test"), u"127.0.0.5");
    EXPECT_EQ(TclHostResolver::GetIPAddress(u"dual.test", true), u"::5");
    // Only IPv6 exists: that is the answer, preference or not.
    EXPECT_EQ(TclHostResolver::GetIPAddress(u"v6only.test"), u"::6");
    EXPECT_EQ(TclHostResolver::GetIPAddress(u"10.9.8.7"), u"10.9.8.7");

    TStringList list;
    TclHostResolver::GetIPAddressList(u"multi.test", list);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_TRUE((list[0] == u"127.0.0.7" && list[1] == u"127.0.0.8") ||
                (list[0] == u"127.0.0.8" && list[1] == u"127.0.0.7"));
    TclHostResolver::GetIPAddressList(u"dual.test", list);
    EXPECT_EQ(list.Count(), 2); // once per address, not once per socket type

    TclHostResolver4 v4;
    EXPECT_EQ(v4.ResolveIP(u"dual.test"), u"127.0.0.5");
    EXPECT_EQ(SocketErrorCode([&] { v4.ResolveIP(u"v6only.test"); }), 11004);
    EXPECT_EQ(SocketErrorCode([] { TclHostResolver::GetIPAddress(u"missing.test"); }), 11001);
}

// A name server that never answers: the window keeps running, and the
// lookup ends by abort or by its time-out.
TEST_F(Resolver, SilentServerIsAbortableAndTimesOut) {
    SilentServer silent;
    TclHostResolver6 resolver(false);
    resolver.FTimeOut = 30000;
    gResolver = &resolver;
    gTicks = 0;
    const UINT_PTR ticker = SetTimer(nullptr, 0, 10, CountTick);
    SetTimer(nullptr, 0, 150, AbortResolver);
    EXPECT_EQ(SocketErrorCode([&] { resolver.ResolveIP(u"slow.test"); }), ConnectionNotActiveCode);
    KillTimer(nullptr, ticker);
    EXPECT_GT(gTicks, 0);

    resolver.FTimeOut = 200;
    EXPECT_EQ(SocketErrorCode([&] { resolver.ResolveIP(u"slow.test"); }), TimeoutErrorCode);
}

// A quit request (the main window closed) ends a lookup the name server
// never answers at once, not when the resolver gives up, and stays posted
// for the program's own loop.
TEST_F(Resolver, SilentServerLookupEndsOnAQuitRequest) {
    SilentServer silent;
    TclHostResolver6 resolver(false);
    resolver.FTimeOut = 20000;
    testing_support::PostQuitAfter(30);
    EXPECT_EQ(SocketErrorCode([&] { resolver.ResolveIP(u"slow.test"); }), QuitRequestedCode);
    EXPECT_TRUE(testing_support::TakeQuitMessage());
}
