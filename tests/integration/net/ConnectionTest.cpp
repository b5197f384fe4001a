// The connection against a scripted peer: what arrives, what is lost, how
// each fault surfaces, and that the window's messages keep flowing while
// the connection waits.
#include "FaultServer.h"
#include "PumpSupport.h"

#include "clSocket.h"
#include "clSocketUtils.h"

#include "RtlStream.h"
#include "WinMessage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using Steps = std::vector<FaultServer::Step>;

std::unique_ptr<TclTcpClientConnection> NewConnection(int timeOut) {
    auto c = std::make_unique<TclTcpClientConnection>();
    c->SetNetworkStream(std::make_unique<TclNetworkStream>());
    c->SetTimeOut(timeOut);
    return c;
}

std::string Text(const TBytesStream& s) {
    const TBytes b = s.DataBytes();
    return std::string(b.begin(), b.end());
}

std::string Pattern(std::size_t size) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    return s;
}

// Expects the statement to raise EclSocketError with `code`.
template <class F> void ExpectSocketError(F&& f, int code) {
    try {
        f();
        ADD_FAILURE() << "no error, expected " << code;
    } catch (const EclSocketError& e) {
        EXPECT_EQ(e.ErrorCode(), code) << e.what();
    }
}

// Timer procedures cannot capture; the tests hand them their target here.
TclConnection* gTarget = nullptr;
int gTicks = 0;
void AbortTarget(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    gTarget->Abort();
}
void CountTick(HWND, UINT, UINT_PTR, DWORD) {
    ++gTicks;
}

} // namespace

TEST(Connection, ExchangesDataAndRecordsBothEnds) {
    // The peer reads the request, then answers it.
    FaultServer echo({FaultServer::Receive(5), FaultServer::Send("world")});
    auto c = NewConnection(5000);
    c->Open(u"127.0.0.1", echo.Port());
    EXPECT_TRUE(c->Active());
    EXPECT_EQ(c->FPeerIP, u"127.0.0.1");
    EXPECT_EQ(c->FPeerPort, echo.Port());
    EXPECT_EQ(c->FIP, u"127.0.0.1");
    EXPECT_GT(c->FPort, 0);
    c->WriteString(u"hello");
    EXPECT_EQ(c->ReadString(), u"world");
    echo.Join();
    EXPECT_EQ(echo.Received(), "hello");
}

// However the peer's bytes arrive (one-byte segments, slow, all at once
// followed by the close), reading until close yields every one of them.
TEST(Connection, ReadUntilCloseKeepsEveryByte) {
    const std::string small = "segmented reply";
    const std::string large = Pattern(3 << 20);
    struct Case {
        const char* Name;
        Steps Script;
        std::string Expected;
    };
    std::vector<Case> cases;
    cases.push_back({"one-byte segments", {FaultServer::SendSegments(small, 2)}, small});
    cases.push_back({"stall, then data and half-close",
                     {FaultServer::Stall(150), FaultServer::Send(small), FaultServer::HalfClose(),
                      FaultServer::Stall(100)},
                     small});
    cases.push_back({"large body closed at once", {FaultServer::Send(large)}, large});
    for (Case& k : cases) {
        FaultServer peer(std::move(k.Script));
        auto c = NewConnection(5000);
        c->Open(u"127.0.0.1", peer.Port());
        c->FIsReadUntilClose = true;
        TBytesStream data;
        c->ReadData(&data);
        EXPECT_EQ(Text(data).size(), k.Expected.size()) << k.Name;
        EXPECT_TRUE(Text(data) == k.Expected) << k.Name;
        EXPECT_FALSE(c->Active()) << k.Name;
    }
}

// The peer closes with data already queued and the reader had asked for a
// byte limit first: the rest is still delivered by the next read.
TEST(Connection, LimitedReadThenCloseDeliversTheRest) {
    const std::string body = "HEAD|the body after the head";
    FaultServer peer({FaultServer::Send(body)});
    auto c = NewConnection(5000);
    c->Open(u"127.0.0.1", peer.Port());
    peer.Join(); // the peer has sent and closed
    TBytesStream head;
    c->InitProgress(0, 0);
    c->FBytesToProceed = 5;
    c->ReadData(&head);
    EXPECT_EQ(Text(head), "HEAD|");
    c->FBytesToProceed = -1;
    c->FIsReadUntilClose = true;
    TBytesStream rest;
    c->InitProgress(0, 0);
    c->ReadData(&rest);
    EXPECT_EQ(Text(rest), "the body after the head");
    EXPECT_FALSE(c->Active());
}

TEST(Connection, StalledPeerTimesOutAndStaysActive) {
    FaultServer peer({FaultServer::Stall(800)});
    auto c = NewConnection(150);
    c->Open(u"127.0.0.1", peer.Port());
    TBytesStream data;
    ExpectSocketError([&] { c->ReadData(&data); }, TimeoutErrorCode);
    EXPECT_TRUE(c->Active());
}

TEST(Connection, ResetByPeerRaisesConnectionReset) {
    FaultServer peer({FaultServer::Stall(50), FaultServer::Reset()});
    auto c = NewConnection(5000);
    c->Open(u"127.0.0.1", peer.Port());
    c->FIsReadUntilClose = true;
    TBytesStream data;
    ExpectSocketError([&] { c->ReadData(&data); }, 10054);
}

// A peer that never reads fills both buffers; the writer times out. One that
// resets while the writer is blocked makes the write fail with 10054.
TEST(Connection, WriterFacesNonReaderAndReset) {
    const std::string big = Pattern(32 << 20);
    {
        FaultServer peer({FaultServer::Stall(1500)});
        auto c = NewConnection(200);
        c->Open(u"127.0.0.1", peer.Port());
        TBytesStream data(TBytes(big.begin(), big.end()));
        ExpectSocketError([&] { c->WriteData(&data); }, TimeoutErrorCode);
        EXPECT_TRUE(c->Active());
        EXPECT_GT(data.GetPosition(), 0);
    }
    {
        FaultServer peer({FaultServer::Stall(200), FaultServer::Reset()});
        auto c = NewConnection(5000);
        c->Open(u"127.0.0.1", peer.Port());
        TBytesStream data(TBytes(big.begin(), big.end()));
        ExpectSocketError([&] { c->WriteData(&data); }, 10054);
    }
}

// Abort from a message handler ends the wait; a later wait of the same
// exchange ends at once instead of sitting out its time-out (which would
// raise here), and the next open clears the abort.
TEST(Connection, AbortStaysInForceUntilTheNextSocket) {
    FaultServer peer({FaultServer::Stall(1500), FaultServer::Send("late")});
    auto c = NewConnection(1000);
    c->Open(u"127.0.0.1", peer.Port());
    gTarget = c.get();
    SetTimer(nullptr, 0, 30, AbortTarget);
    TBytesStream data;
    EXPECT_TRUE(c->ReadData(&data));
    EXPECT_TRUE(c->IsAborted());
    EXPECT_TRUE(c->ReadData(&data)); // returns at once: no time-out error
    EXPECT_EQ(Text(data), "");
    c->Close(false);
    FaultServer next({FaultServer::Send("fresh")});
    c->Open(u"127.0.0.1", next.Port());
    EXPECT_FALSE(c->IsAborted());
    c->FIsReadUntilClose = true;
    c->ReadData(&data);
    EXPECT_EQ(Text(data), "fresh");
}

// A connect that never completes (full backlog) times out; aborted, it
// raises "not active" rather than returning as if connected.
TEST(Connection, PendingConnectTimesOutOrAborts) {
    FullBacklog backlog;
    auto c = NewConnection(200);
    ExpectSocketError([&] { c->Open(u"127.0.0.1", backlog.Port()); }, TimeoutErrorCode);
    c->Close(false);

    auto d = NewConnection(5000);
    gTarget = d.get();
    SetTimer(nullptr, 0, 30, AbortTarget);
    ExpectSocketError([&] { d->Open(u"127.0.0.1", backlog.Port()); }, ConnectionNotActiveCode);
    EXPECT_FALSE(d->Active());
}

// A quit request (the main window closed) ends a pending connect and a data
// wait at once, not at their time-outs, and stays posted for the program's
// own loop.
TEST(Connection, AQuitRequestEndsTheConnectAndTheDataWait) {
    using testing_support::PostQuitAfter;
    using testing_support::TakeQuitMessage;
    FullBacklog backlog;
    auto c = NewConnection(20000);
    PostQuitAfter(30);
    ExpectSocketError([&] { c->Open(u"127.0.0.1", backlog.Port()); }, QuitRequestedCode);
    EXPECT_TRUE(TakeQuitMessage());
    c->Close(false);

    FaultServer peer({FaultServer::NoteClose()});
    auto d = NewConnection(20000);
    d->Open(u"127.0.0.1", peer.Port());
    d->FIsReadUntilClose = true;
    TBytesStream data;
    PostQuitAfter(30);
    ExpectSocketError([&] { d->ReadData(&data); }, QuitRequestedCode);
    EXPECT_TRUE(TakeQuitMessage());
    d->Close(false);
    peer.Join();
    EXPECT_EQ(peer.Received(), "<closed>");
}

TEST(Connection, RefusedConnectRaisesAndCloseStaysQuiet) {
    auto c = NewConnection(5000);
    ExpectSocketError([&] { c->Open(u"127.0.0.1", ClosedPort()); }, 10061);
    EXPECT_NO_THROW(c->Close(false));
    EXPECT_NO_THROW(c->Close(true));
    ExpectSocketError([&] { c->Open(u"localhost", 80); }, InvalidAddressCode);
}

TEST(Connection, WindowMessagesFlowDuringAWait) {
    FaultServer peer({FaultServer::Stall(300), FaultServer::Send("done")});
    auto c = NewConnection(5000);
    c->Open(u"127.0.0.1", peer.Port());
    gTicks = 0;
    const UINT_PTR timer = SetTimer(nullptr, 0, 10, CountTick);
    c->FIsReadUntilClose = true;
    TBytesStream data;
    c->ReadData(&data);
    KillTimer(nullptr, timer);
    EXPECT_EQ(Text(data), "done");
    EXPECT_GT(gTicks, 0);
}

// Throttling pauses after each socket call, and the window keeps running
// during the pauses; the data is unchanged.
TEST(Connection, ThrottledReadPausesLive) {
    const std::string body = Pattern(2000);
    FaultServer peer({FaultServer::Send(body)});
    auto c = NewConnection(5000);
    c->Open(u"127.0.0.1", peer.Port());
    peer.Join();
    c->SetBatchSize(100);
    c->SetBitsPerSec(80000); // 10 ms after every call of 100 bytes
    c->FIsReadUntilClose = true;
    gTicks = 0;
    const UINT_PTR timer = SetTimer(nullptr, 0, 10, CountTick);
    TBytesStream data;
    c->ReadData(&data);
    KillTimer(nullptr, timer);
    EXPECT_TRUE(Text(data) == body);
    EXPECT_GT(gTicks, 0);
}

// A handler run during the wait closes the connection and opens another
// socket, which may get the same descriptor number: the waiting read must
// notice and stop, not read the other socket.
TEST(Connection, SocketReplacedDuringAWaitIsNotUsed) {
    FaultServer peer({FaultServer::Stall(1000)});
    FaultServer other({FaultServer::Send("not yours"), FaultServer::Stall(300)});
    static TclTcpClientConnection* victim;
    static std::unique_ptr<TclTcpClientConnection> intruder;
    static int otherPort;
    auto c = NewConnection(3000);
    c->Open(u"127.0.0.1", peer.Port());
    victim = c.get();
    otherPort = other.Port();
    SetTimer(nullptr, 0, 30, [](HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        victim->Close(false);
        intruder = NewConnection(3000);
        intruder->Open(u"127.0.0.1", otherPort);
    });
    TBytesStream data;
    EXPECT_THROW(c->ReadData(&data), EclSocketError);
    EXPECT_EQ(Text(data), "");
    intruder.reset();
}

TEST(Connection, Ipv6PeerAndLocalBinding) {
    FaultServer v6({FaultServer::Send("six")}, 8, true);
    auto c = NewConnection(5000);
    c->Open(u"::1", v6.Port());
    EXPECT_EQ(c->FPeerIP, u"::1");
    EXPECT_EQ(c->FIP, u"::1");
    c->FIsReadUntilClose = true;
    EXPECT_EQ(c->ReadString(), u"six");

    FaultServer v4({});
    c->SetLocalBinding(u" 127.0.0.2 ");
    c->Open(u"127.0.0.1", v4.Port());
    EXPECT_EQ(c->FIP, u"127.0.0.2");
}

TEST(Connection, NewStreamKeepsAddressInformation) {
    FaultServer peer({});
    auto c = NewConnection(5000);
    c->Open(u"127.0.0.1", peer.Port());
    const int localPort = c->NetworkStream()->FPort;
    c->SetNetworkStream(std::make_unique<TclNetworkStream>());
    EXPECT_EQ(c->NetworkStream()->FPeerIP, u"127.0.0.1");
    EXPECT_EQ(c->NetworkStream()->FPeerPort, peer.Port());
    EXPECT_EQ(c->NetworkStream()->FPort, localPort);
    EXPECT_EQ(c->NetworkStream()->Connection(), c.get());
}
