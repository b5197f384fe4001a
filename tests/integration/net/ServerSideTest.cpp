// The stream's server and datagram operations on loopback: listening and
// accepting, binding within a port range, and one datagram each way.
#include "FaultServer.h"
#include "SocketErrors.h"

#include "clIpAddress.h"
#include "clSocket.h"
#include "clSocketUtils.h"

#include "RtlStream.h"

#include <gtest/gtest.h>

using testing_support::SocketErrorCode;

namespace {

// Socket type values and IP protocol numbers as passed to CreateSocket: 6 is TCP and 17 is UDP.
constexpr int kSockStream = 1, kSockDgram = 2, kTcp = 6, kUdp = 17;

// A connection that opens its socket itself, as a server would.
class Endpoint : public TclTcpConnection {
public:
    // Creates its own socket instead of connecting, choosing TCP for a stream type and UDP
    // otherwise.
    explicit Endpoint(int type, int family = clAfInet) {
        SetNetworkStream(std::make_unique<TclNetworkStream>());
        CreateSocket(family, type, type == kSockStream ? kTcp : kUdp);
    }
    // With port 0 the system picks the port. ConnectEnd then fills FPort, which the tests read.
    void BindTo(const String& ip, int port) {
        NetworkStream()->Bind(*TclIPAddress::CreateIpAddress(ip), port);
        NetworkStream()->ConnectEnd(); // reads the bound address back
    }
    // Order matters here: accept, then select the events, mark the connection active, and only
    // then finish with AcceptEnd.
    void AcceptOne() {
        NetworkStream()->Accept();
        SelectEvents(0x23); // FD_READ | FD_WRITE | FD_CLOSE
        FActive_ = true;
        NetworkStream()->AcceptEnd();
    }
};

} // namespace

TEST(ServerSide, ListenAcceptAndTalk) {
    Endpoint server(kSockStream);
    server.BindTo(u"127.0.0.1", 0);
    server.NetworkStream()->Listen();
    // Read after BindTo, since the bind asked for port 0.
    const int port = server.NetworkStream()->FPort;
    ASSERT_GT(port, 0);

    TclTcpClientConnection client;
    client.SetNetworkStream(std::make_unique<TclNetworkStream>());
    client.Open(u"127.0.0.1", port);
    server.AcceptOne();
    // The server's peer port is the client's local port, which ties the accepted socket to this
    // client.
    EXPECT_EQ(server.FPeerPort, client.FPort);
    EXPECT_EQ(server.FPort, port);

    client.WriteString(u"over the accepted socket");
    EXPECT_EQ(server.ReadString(), u"over the accepted socket");
    server.WriteString(u"and back");
    EXPECT_EQ(client.ReadString(), u"and back");
}

TEST(ServerSide, BindWithinAPortRange) {
    FaultServer taken({}, 8, false, 0, 0);
    const int busy = taken.Port();
    auto loopback = TclIPAddress::CreateIpAddress(u"127.0.0.1");
    Endpoint a(kSockStream);
    // The range holds only the port the FaultServer holds, so the bind fails with the
    // address-in-use code.
    EXPECT_EQ(SocketErrorCode([&] { a.NetworkStream()->Bind(*loopback, busy, busy); }), 10048);
    // A range starting at 0, and a reversed range such as 9 to 8, are rejected as invalid ports.
    EXPECT_EQ(SocketErrorCode([&] { a.NetworkStream()->Bind(*loopback, 0, 5); }), InvalidPortCode);
    EXPECT_EQ(SocketErrorCode([&] { a.NetworkStream()->Bind(*loopback, 9, 8); }), InvalidPortCode);
    // The busy port is skipped for the next one.
    Endpoint b(kSockStream);
    // The range busy..busy+1 skips the held port and binds busy+1.
    b.NetworkStream()->Bind(*loopback, busy, busy + 1);
    b.NetworkStream()->ConnectEnd();
    EXPECT_EQ(b.NetworkStream()->FPort, busy + 1);
}

TEST(ServerSide, DatagramsAndBroadcast) {
    Endpoint receiver(kSockDgram);
    receiver.BindTo(u"127.0.0.1", 0);
    Endpoint sender(kSockDgram);
    sender.BindTo(u"127.0.0.1", 0);
    TBytesStream out(TBytes{'d', 'g', 'r', 'a', 'm'});
    // Rewinding makes WriteTo send from the first byte. Position 5 afterwards shows that the whole
    // 5-byte datagram went out.
    out.SetPosition(0);
    sender.NetworkStream()->WriteTo(&out, *TclIPAddress::CreateIpAddress(u"127.0.0.1"),
                                    receiver.NetworkStream()->FPort);
    EXPECT_EQ(out.GetPosition(), 5);

    TBytesStream in;
    TclIPAddress4 from;
    int fromPort = 0;
    receiver.NetworkStream()->ReadFrom(&in, from, fromPort);
    EXPECT_EQ(in.DataBytes(), (TBytes{'d', 'g', 'r', 'a', 'm'}));
    EXPECT_EQ(fromPort, sender.NetworkStream()->FPort);
    EXPECT_EQ(from.ToString(), u"127.0.0.1");
    EXPECT_EQ(from.Port(), fromPort);

    EXPECT_NO_THROW(sender.NetworkStream()->Broadcast());
    // IPv6 has no broadcast, so only the IPv4 socket accepts Broadcast.
    Endpoint v6(kSockDgram, clAfInet6);
    EXPECT_EQ(SocketErrorCode([&] { v6.NetworkStream()->Broadcast(); }), InvalidAddressFamilyCode);
}
