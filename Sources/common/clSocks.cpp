/*
 * Builds SOCKS4/4a and SOCKS5 requests, checks the replies, and drives the negotiation of
 * TclSocksNetworkStream. InitClientSession resets the stream and calls StartNegotiation, which
 * queues a request through SendRequest. Write sends that request across as many calls as needed
 * and then asks for a read. Read gathers exactly ExpectedReplyLength bytes and passes them to
 * ProcessReply, which either queues the next request or calls Connected. StreamReady then moves to
 * csData and starts the base stream's session; after that, reads, writes, closing, batch sizes and
 * progress go to the base stream, and CopyBaseState copies its next action and close flag back.
 */
#include "clSocks.h"

#include "clIpAddress.h"
#include "clSocketUtils.h"

#include "RtlStream.h"

namespace {

// SOCKS5 address types.
constexpr std::uint8_t kAtypIpv4 = 1;
constexpr std::uint8_t kAtypName = 3;
constexpr std::uint8_t kAtypIpv6 = 4;

// The reply's status byte becomes the error code, so callers can tell refusals apart; a reply too
// short to hold it gives 0 through ByteAt.
[[noreturn]] void Refuse(const char16_t* AMessage, std::uint8_t ACode) {
    throw EclSocksFirewallError(AMessage, ACode);
}

// Any status outside 90–93 gets the generic unknown text.
const char16_t* Socks4Message(std::uint8_t ACode) {
    switch (ACode) {
    case 90:
        return u"Request granted";
    case 91:
        return u"SOCKS error: request rejected or failed";
    case 92:
        return u"SOCKS error: request rejected becasue SOCKS server cannot connect to identd on "
               u"the client";
    case 93:
        return u"SOCKS error: request rejected because the client program and identd report "
               u"different user-ids";
    default:
        return u"Unknown SOCKS error occured";
    }
}

// CheckSocks5CommandReply also uses 8 for a reply it cannot delimit and 1 for a truncated one.
const char16_t* Socks5Message(std::uint8_t ACode) {
    switch (ACode) {
    case 0:
        return u"Succeeded";
    case 1:
        return u"General SOCKS server failure";
    case 2:
        return u"SOCKS error: connection not allowed by ruleset";
    case 3:
        return u"SOCKS error: Network unreachable";
    case 4:
        return u"SOCKS error: Host unreachable";
    case 5:
        return u"SOCKS error: Connection refused";
    case 6:
        return u"SOCKS error: TTL expired";
    case 7:
        return u"SOCKS error: Command not supported";
    case 8:
        return u"SOCKS error: Address type not supported";
    default:
        return u"Unknown SOCKS error occured";
    }
}

// Gives 0 for an index past the end, so the checks can take the status byte before testing the
// size; for example, a 1-byte reply yields status 0.
std::uint8_t ByteAt(const std::uint8_t* AData, std::size_t ASize, std::size_t AIndex) {
    return AIndex < ASize ? AData[AIndex] : 0;
}

// A field that goes out with a one-byte length.
std::string ShortField(StringView AText) {
    std::string bytes = StringToUtf8(AText);
    // The limit counts UTF-8 bytes, not characters: 200 characters of two bytes each make 400
    // bytes and raise SocksFieldTooLongCode.
    if (bytes.size() > 255) RaiseSocketError(SocksFieldTooLongCode);
    return bytes;
}

// Writes the port high byte first, so 8080 (0x1F90) becomes 0x1F, 0x90; a port outside 0–65535
// raises InvalidPortCode.
void AppendPort(std::vector<std::uint8_t>& AOut, int APort) {
    if (APort < 0 || APort > 0xFFFF) RaiseSocketError(InvalidPortCode);
    AOut.push_back(static_cast<std::uint8_t>(APort >> 8));
    AOut.push_back(static_cast<std::uint8_t>(APort));
}

// The address bytes of a numeric target (network order).
std::vector<std::uint8_t> AddressBytes(const TclIPAddress& AAddress) {
    // Reads the storage returned by Address() at fixed offsets: sixteen bytes from offset 8 for
    // IPv6, or four bytes from offset 4 otherwise.
    const auto* raw = reinterpret_cast<const std::uint8_t*>(AAddress.Address());
    if (AAddress.AddressFamily() == clAfInet6) return {raw + 8, raw + 24};
    return {raw + 4, raw + 8};
}

} // namespace

void CheckSocks4Reply(const std::uint8_t* AData, std::size_t ASize) {
    const std::uint8_t code = ByteAt(AData, ASize, 1);
    // A granted SOCKS4 reply is 8 bytes that start with 0 and carry status 90; anything else is
    // refused with the text for its status.
    if (ASize < 8 || ByteAt(AData, ASize, 0) != 0 || code != 90) Refuse(Socks4Message(code), code);
}

void CheckSocks5MethodReply(const std::uint8_t* AData, std::size_t ASize) {
    const std::uint8_t code = ByteAt(AData, ASize, 1);
    // Accepts method 0 (no authentication) or method 2 (user name and password); any other choice,
    // including 0xFF, is refused.
    if (ASize < 2 || AData[0] != 5 || (code != 0 && code != 2))
        Refuse(u"SOCKS error: No acceptable authentication methods", code);
}

void CheckSocks5AuthReply(const std::uint8_t* AData, std::size_t ASize) {
    const std::uint8_t code = ByteAt(AData, ASize, 1);
    // The user-name sub-negotiation replies with version 1, not 5, and status 0 for success.
    if (ASize < 2 || AData[0] != 1 || code != 0)
        Refuse(u"SOCKS error: authentication failed", code);
}

std::size_t Socks5ReplyLength(const std::uint8_t* AData, std::size_t ASize) {
    // Before the header is complete, or when the status is not success, only 5 bytes are asked
    // for, so Read never consumes more than the reply.
    if (ASize < 5 || AData[0] != 5 || AData[1] != 0) return 5;
    switch (AData[3]) {
    case kAtypIpv4:
        return 10;
    case kAtypIpv6:
        return 22;
    case kAtypName:
        // A name reply is 4 header bytes, a length byte, the name and 2 port bytes, so a 9-byte
        // name gives 16.
        return 7 + static_cast<std::size_t>(AData[4]);
    default:
        return 0;
    }
}

void CheckSocks5CommandReply(const std::uint8_t* AData, std::size_t ASize) {
    const std::uint8_t code = ByteAt(AData, ASize, 1);
    // The status is checked before the length, so a refusal shorter than the full reply form still
    // reports its own status.
    if (ASize < 2 || AData[0] != 5 || code != 0) Refuse(Socks5Message(code), code);
    const std::size_t length = Socks5ReplyLength(AData, ASize);
    if (length == 0) Refuse(Socks5Message(8), 8);
    if (ASize < length) Refuse(Socks5Message(1), 1);
}

// ---- TclSocksNetworkStream ------------------------------------------------

TclSocksNetworkStream::TclSocksNetworkStream(std::unique_ptr<TclNetworkStream> ABaseStream)
    : FBaseStream(ABaseStream ? std::move(ABaseStream) : std::make_unique<TclNetworkStream>()) {}

// The base stream shares the connection because it takes over the socket once the tunnel is open.
void TclSocksNetworkStream::SetConnection(TclConnection* AConnection) {
    TclNetworkStream::SetConnection(AConnection);
    FBaseStream->SetConnection(AConnection);
}

void TclSocksNetworkStream::Assign(TclNetworkStream* ASource) {
    TclNetworkStream::Assign(ASource);
    FBaseStream->Assign(ASource);
    // The target and credentials are copied only from another SOCKS stream; any other source
    // leaves them unchanged.
    if (auto* socks = dynamic_cast<TclSocksNetworkStream*>(ASource)) {
        FTargetServer = socks->FTargetServer;
        FTargetPort = socks->FTargetPort;
        FUserName = socks->FUserName;
        FPassword = socks->FPassword;
    }
}

void TclSocksNetworkStream::ConnectEnd() {
    TclNetworkStream::ConnectEnd();
    // The base stream never ran a connect of its own, so it gets the local and peer endpoints it
    // would have had on a direct connection.
    FBaseStream->FIP = FIP;
    FBaseStream->FPort = FPort;
    FBaseStream->SetPeerInfo(FPeerIP, FPeerPort);
}

void TclSocksNetworkStream::CopyBaseState() {
    // The connection reads the next action and the close flag from this stream, so each call into
    // the base stream is followed by copying these two values here.
    FNextAction = FBaseStream->FNextAction;
    FNeedClose = FBaseStream->FNeedClose;
}

void TclSocksNetworkStream::Close(bool ANotifyPeer) {
    // Before csData the base stream has no session to close, so only the pending action is
    // dropped.
    if (FState != csData) {
        ClearNextAction();
        return;
    }
    FBaseStream->Close(ANotifyPeer);
    CopyBaseState();
}

void TclSocksNetworkStream::StreamReady() {
    // Runs once, after the last reply is accepted. It opens the base stream's client session; if
    // that session asks for a read or write, its own negotiation runs first, and its StreamReady
    // comes later through the csData branch.
    if (FState == csOpenSession) {
        FState = csData;
        FBaseStream->InitClientSession();
        CopyBaseState();
        // A base stream with its own negotiation (TLS) reports readiness
        // when that is done.
        if (FNextAction != saNone) return;
    }
    if (FState == csData) FBaseStream->StreamReady();
}

void TclSocksNetworkStream::SendRequest(std::vector<std::uint8_t> ARequest) {
    // Wrapped in a stream at position 0 so that Write can send it over several calls.
    FRequest = std::make_unique<TBytesStream>(std::move(ARequest));
    FRequest->SetPosition(0);
    SetNextAction(saWrite);
}

bool TclSocksNetworkStream::Write(TStream* AData) {
    if (FState == csData) {
        const bool done = FBaseStream->Write(AData);
        CopyBaseState();
        return done;
    }
    // The action is cleared first and set again only when work remains.
    ClearNextAction();
    if (!FRequest) return true;
    // A false result from WriteSocket is passed up and the request stays queued.
    if (!WriteSocket(FRequest.get())) return false;
    // After a partial write the stream keeps asking for writes until the position reaches the end.
    if (FRequest->GetPosition() < FRequest->GetSize()) {
        SetNextAction(saWrite);
        return true;
    }
    // Once the request is fully sent it is dropped and the reply is awaited.
    FRequest.reset();
    SetNextAction(saRead);
    return true;
}

bool TclSocksNetworkStream::Read(TStream* AData) {
    if (FState == csData) {
        const bool done = FBaseStream->Read(AData);
        CopyBaseState();
        return done;
    }
    ClearNextAction();
    // A reply is read in steps (a SOCKS5 header tells how long the rest is),
    // each step to exactly the bytes still missing.
    bool result = true;
    for (;;) {
        // Recomputed on each pass because header bytes just read can change it: for a SOCKS5 IPv4
        // reply it is 5 at first, then 10.
        const std::size_t expected = ExpectedReplyLength();
        if (expected == 0 || FReply.size() >= expected) break;
        TBytesStream chunk;
        // Asks only for the missing bytes, so nothing the target sends after the reply is taken
        // from the socket.
        result = ReadSocket(&chunk, static_cast<std::int64_t>(expected - FReply.size()));
        const TBytes bytes = chunk.DataBytes();
        FReply.insert(FReply.end(), bytes.begin(), bytes.end());
        // A peer close during negotiation raises at once instead of waiting.
        if (FNeedClose) RaiseSocketError(ConnectionNotActiveCode);
        // Stops when the socket gives nothing more for now.
        if (!result || bytes.empty()) break;
    }
    const std::size_t expected = ExpectedReplyLength();
    // A reply that is still incomplete stays in FReply, and another read is requested.
    if (expected != 0 && FReply.size() < expected) {
        SetNextAction(saRead);
        return result;
    }
    // Complete, or impossible to delimit (the check refuses it).
    std::vector<std::uint8_t> reply;
    // FReply is emptied before ProcessReply, because that call may queue a new request whose reply
    // must start from zero bytes.
    reply.swap(FReply);
    ProcessReply(reply);
    return result;
}

int TclSocksNetworkStream::GetReadBatchSize() {
    return FState == csData ? FBaseStream->GetReadBatchSize()
                            : TclNetworkStream::GetReadBatchSize();
}

int TclSocksNetworkStream::GetWriteBatchSize() {
    return FState == csData ? FBaseStream->GetWriteBatchSize()
                            : TclNetworkStream::GetWriteBatchSize();
}

bool TclSocksNetworkStream::IsProceedLimit() {
    // During negotiation there is no limit on the data.
    return FState == csData ? FBaseStream->IsProceedLimit() : false;
}

void TclSocksNetworkStream::InitProgress() {
    TclNetworkStream::InitProgress();
    FBaseStream->InitProgress();
}

void TclSocksNetworkStream::UpdateProgress(std::int64_t ABytesProceed) {
    // The negotiation's own bytes are not the caller's data.
    if (FState == csData) FBaseStream->UpdateProgress(ABytesProceed);
}

void TclSocksNetworkStream::InitClientSession() {
    // Resetting the state and buffers lets a reconnection start again from the first request.
    FState = csHello;
    FReply.clear();
    FRequest.reset();
    StartNegotiation();
}

void TclSocksNetworkStream::InitServerSession() {
    // Every server-side entry below ends here and raises ENotSupportedException.
    throw ENotSupportedException(u"A SOCKS stream cannot serve connections");
}

void TclSocksNetworkStream::Broadcast() {
    InitServerSession();
}
void TclSocksNetworkStream::Listen() {
    InitServerSession();
}
void TclSocksNetworkStream::Accept() {
    InitServerSession();
}
void TclSocksNetworkStream::ReadFrom(TStream*, TclIPAddress&, int&) {
    InitServerSession();
}
void TclSocksNetworkStream::WriteTo(TStream*, const TclIPAddress&, int) {
    InitServerSession();
}

// ---- SOCKS4 / 4a ----------------------------------------------------------

void TclSocks4NetworkStream::StartNegotiation() {
    // SOCKS4 CONNECT: version 4, command 1, the port, four address bytes, the user id ended by 0,
    // and for 4a the host name ended by 0.
    std::vector<std::uint8_t> request = {4, 1};
    AppendPort(request, FTargetPort);
    const bool numeric = TclIPAddress::IsHostIP(FTargetServer);
    if (numeric) {
        auto address = TclIPAddress::CreateIpAddress(FTargetServer);
        // The request has room for four address bytes only.
        if (address->AddressFamily() != clAfInet) RaiseSocketError(InvalidAddressFamilyCode);
        const auto bytes = AddressBytes(*address);
        request.insert(request.end(), bytes.begin(), bytes.end());
    } else {
        request.insert(request.end(), {0, 0, 0, 1}); // 4a: the server resolves the name
    }
    const std::string user = StringToUtf8(FUserName);
    request.insert(request.end(), user.begin(), user.end());
    request.push_back(0);
    if (!numeric) {
        const std::string name = StringToUtf8(FTargetServer);
        request.insert(request.end(), name.begin(), name.end());
        request.push_back(0);
    }
    SendRequest(std::move(request));
}

void TclSocks4NetworkStream::ProcessReply(const std::vector<std::uint8_t>& AReply) {
    // A refusal raises; otherwise the state becomes csOpenSession and StreamReady hands the socket
    // over.
    CheckSocks4Reply(AReply.data(), AReply.size());
    Connected();
}

// ---- SOCKS5 ---------------------------------------------------------------

void TclSocks5NetworkStream::StartNegotiation() {
    // Every field is checked before the first byte goes out.
    ShortField(FUserName);
    ShortField(FPassword);
    if (!TclIPAddress::IsHostIP(FTargetServer)) ShortField(FTargetServer);
    // The port is checked here as well, because the method request does not carry it.
    if (FTargetPort < 0 || FTargetPort > 0xFFFF) RaiseSocketError(InvalidPortCode);
    // Offers only user-name authentication when a user name is set, and otherwise only no
    // authentication.
    const std::uint8_t method = FUserName.empty() ? 0 : 2;
    SendRequest({5, 1, method});
}

std::size_t TclSocks5NetworkStream::ExpectedReplyLength() {
    // Method and authentication replies are both two bytes; only the command reply varies in
    // length.
    if (FState != csCommand) return 2;
    // Works from the bytes read so far, so the result grows from 5 to the full size once the
    // header has arrived.
    return Socks5ReplyLength(ReplyBytes().data(), ReplyBytes().size());
}

void TclSocks5NetworkStream::SendCommand() {
    FState = csCommand;
    // SOCKS5 CONNECT: version 5, command 1, reserved 0, then the address type, the address and the
    // port.
    std::vector<std::uint8_t> request = {5, 1, 0};
    if (TclIPAddress::IsHostIP(FTargetServer)) {
        auto address = TclIPAddress::CreateIpAddress(FTargetServer);
        // A numeric target takes the IPv6 or IPv4 type from its address family.
        request.push_back(address->AddressFamily() == clAfInet6 ? kAtypIpv6 : kAtypIpv4);
        const auto bytes = AddressBytes(*address);
        request.insert(request.end(), bytes.begin(), bytes.end());
    } else {
        const std::string name = ShortField(FTargetServer);
        request.push_back(kAtypName);
        request.push_back(static_cast<std::uint8_t>(name.size()));
        request.insert(request.end(), name.begin(), name.end());
    }
    AppendPort(request, FTargetPort);
    SendRequest(std::move(request));
}

void TclSocks5NetworkStream::ProcessReply(const std::vector<std::uint8_t>& AReply) {
    switch (FState) {
    case csHello:
        CheckSocks5MethodReply(AReply.data(), AReply.size());
        // Method 2 was chosen, so the user name and password go out in a version-1
        // sub-negotiation, each with a one-byte length.
        if (AReply[1] == 2) {
            FState = csAuthenticate;
            const std::string user = ShortField(FUserName);
            const std::string password = ShortField(FPassword);
            std::vector<std::uint8_t> request = {1, static_cast<std::uint8_t>(user.size())};
            request.insert(request.end(), user.begin(), user.end());
            request.push_back(static_cast<std::uint8_t>(password.size()));
            request.insert(request.end(), password.begin(), password.end());
            SendRequest(std::move(request));
        } else {
            SendCommand();
        }
        break;
    case csAuthenticate:
        CheckSocks5AuthReply(AReply.data(), AReply.size());
        SendCommand();
        break;
    case csCommand:
        CheckSocks5CommandReply(AReply.data(), AReply.size());
        Connected();
        break;
    default:
        break;
    }
}
