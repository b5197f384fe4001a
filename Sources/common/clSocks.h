// SOCKS 4/4a and 5 firewall streams. The stream negotiates the tunnel on the
// raw socket (the connection serves its read and write requests through the
// next-action hand-over), then passes everything to the stream that carries
// the application data, so TLS can start over the tunnel.
//
// A reply is read to exactly its own length, so the first bytes the target
// sends through the tunnel stay in the socket for the data stream.
#pragma once

#include "clSocket.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

enum TclSocksConnectionState { csHello, csAuthenticate, csCommand, csOpenSession, csData };

// Reply checks, also used by the fuzz target. Each raises
// EclSocksFirewallError for a refusal and never reads past `size`.
void CheckSocks4Reply(const std::uint8_t* AData, std::size_t ASize);
void CheckSocks5MethodReply(const std::uint8_t* AData, std::size_t ASize);
void CheckSocks5AuthReply(const std::uint8_t* AData, std::size_t ASize);
void CheckSocks5CommandReply(const std::uint8_t* AData, std::size_t ASize);
// The full length of a SOCKS5 command reply, given its first bytes: 10 for
// an IPv4 address, 22 for IPv6, 7 plus the name length for a name. With fewer
// than 5 bytes known, or a refusal (which ends at its status), it returns 5
// so the reader can look at the header first; an unknown address type gives
// 0 (the reply cannot be delimited).
std::size_t Socks5ReplyLength(const std::uint8_t* AData, std::size_t ASize);

class TclSocksNetworkStream : public TclNetworkStream {
public:
    explicit TclSocksNetworkStream(std::unique_ptr<TclNetworkStream> ABaseStream);

    void SetConnection(TclConnection* AConnection) override;
    void Assign(TclNetworkStream* ASource) override;
    void ConnectEnd() override;
    void Close(bool ANotifyPeer) override;
    void StreamReady() override;
    bool Read(TStream* AData) override;
    bool Write(TStream* AData) override;
    int GetReadBatchSize() override;
    int GetWriteBatchSize() override;
    bool IsProceedLimit() override;
    void InitProgress() override;
    void UpdateProgress(std::int64_t ABytesProceed) override;
    void InitClientSession() override;
    void InitServerSession() override;
    // A tunnel serves one outgoing connection: no listening, no datagrams.
    void Broadcast() override;
    void Listen() override;
    void Accept() override;
    void ReadFrom(TStream* AData, TclIPAddress& Addr, int& APort) override;
    void WriteTo(TStream* AData, const TclIPAddress& Addr, int APort) override;

    TclNetworkStream* BaseStream() const { return FBaseStream.get(); }
    TclSocksConnectionState State() const { return FState; }

    String FTargetServer;
    int FTargetPort = 0;
    String FUserName;
    String FPassword;

protected:
    // Queues a request and asks for it to be written.
    void SendRequest(std::vector<std::uint8_t> ARequest);
    // Bytes of the reply still to be read, given those already read.
    virtual std::size_t ExpectedReplyLength() = 0;
    // Acts on a complete reply (raises, or moves the state and queues the
    // next request).
    virtual void ProcessReply(const std::vector<std::uint8_t>& AReply) = 0;
    virtual void StartNegotiation() = 0;
    void Connected() { FState = csOpenSession; }
    const std::vector<std::uint8_t>& ReplyBytes() const { return FReply; }

    std::unique_ptr<TclNetworkStream> FBaseStream;
    TclSocksConnectionState FState = csHello;

private:
    void CopyBaseState();
    std::vector<std::uint8_t> FReply;
    std::unique_ptr<TStream> FRequest;
};

class TclSocks4NetworkStream : public TclSocksNetworkStream {
public:
    using TclSocksNetworkStream::TclSocksNetworkStream;

protected:
    std::size_t ExpectedReplyLength() override { return 8; }
    void ProcessReply(const std::vector<std::uint8_t>& AReply) override;
    void StartNegotiation() override;
};

class TclSocks5NetworkStream : public TclSocksNetworkStream {
public:
    using TclSocksNetworkStream::TclSocksNetworkStream;

protected:
    std::size_t ExpectedReplyLength() override;
    void ProcessReply(const std::vector<std::uint8_t>& AReply) override;
    void StartNegotiation() override;

private:
    void SendCommand();
};
