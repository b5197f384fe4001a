/*
 * Carries bytes between a socket and the caller's streams over TCP, and waits for socket events
 * while still dispatching window messages. TclSocket holds the raw handle and its generation.
 * TclNetworkStream reads and writes it in batches, with optional throttling, and reports the
 * addresses and progress back to its TclConnection. TclTcpClientConnection::Open creates the
 * socket, connects and then selects the data events. ReadData and WriteData run ReceiveLoop and
 * SendLoop, which block only in WaitForEvent and then follow the stream's NextAction back and
 * forth. The stream takes its batch size, read limit, rate and abort state from the connection,
 * and it must have a connection set before any socket call.
 */
#include "clSocket.h"

#include "clIpAddress.h"
#include "clSocketUtils.h"
#include "clTranslator.h"

#include "RtlStream.h"
#include "WinMessages.h"
#include "WinSock.h"
#include "WinSystem.h"
#include "WinWait.h"

#include <algorithm>

namespace {

// FD_READ | FD_WRITE | FD_CLOSE: what a connected socket reports.
constexpr long kDataEvents = ws::FD_READ | ws::FD_WRITE | ws::FD_CLOSE;

// Clears a flag for the length of a scope and gives it back its value when
// the scope ends, by an exception too.
class ScopedClear {
public:
    // Keeps the flag's current value before clearing it, so the destructor puts back exactly what
    // the caller had, true or false.
    explicit ScopedClear(bool& AFlag) : FFlag(AFlag), FValue(AFlag) { AFlag = false; }
    ~ScopedClear() { FFlag = FValue; }
    ScopedClear(const ScopedClear&) = delete;
    ScopedClear& operator=(const ScopedClear&) = delete;

private:
    bool& FFlag;
    bool FValue;
};

} // namespace

// ---- TclSocket ------------------------------------------------------------

TclSocket::~TclSocket() {
    // Closes without shutdown and without raising, unlike Close; the handle is given back only if
    // it was never cleared.
    if (FSocket != -1) ws::closesocket(FSocket);
}

void TclSocket::Close() {
    // The members are cleared before any socket call, so even when closesocket raises the object
    // holds -1 and CreateSocket accepts it again.
    const int handle = FSocket;
    FSocket = -1;
    FAddressFamily = 0;
    FGeneration = 0;
    if (handle == -1) return;
    ws::shutdown(handle, ws::SD_BOTH);
    if (ws::closesocket(handle) == ws::SOCKET_ERROR) RaiseLastSocketError();
}

void TclSocket::SetSocket(int ASocket, int AddressFamily) {
    FSocket = ASocket;
    FAddressFamily = AddressFamily;
    // The generation lets WaitForEvent tell this socket from a later one that the layer gives the
    // same number.
    FGeneration = ws::SocketGeneration(ASocket);
}

// ---- TclNetworkStream -----------------------------------------------------

TclNetworkStream::TclNetworkStream() {
    // An auto-reset event created unsignalled; Throttle waits on it only so that the wait also
    // wakes for window messages.
    FSleepEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
}

TclNetworkStream::~TclNetworkStream() {
    if (FSleepEvent) CloseHandle(FSleepEvent);
}

// Returns the connection's batch size, or less when a read limit is near. Example: batch 8192,
// FBytesToProceed 10000, FBytesProceed 8192 gives 1808. Once FBytesProceed reaches the limit, the
// full batch comes back again, and callers stop through IsProceedLimit instead.
int TclNetworkStream::EffectiveBatchSize() {
    TclConnection* c = FConnection;
    if (!c) RaiseSocketError(ConnectionNotActiveCode);
    if (c->FBatchSize < 1) RaiseSocketError(InvalidBatchSizeCode);
    if (c->FBytesToProceed >= 0 && FBytesProceed < c->FBytesToProceed &&
        c->FBytesToProceed - FBytesProceed < c->FBatchSize)
        return static_cast<int>(c->FBytesToProceed - FBytesProceed);
    return c->FBatchSize;
}

void TclNetworkStream::SetConnection(TclConnection* AConnection) {
    FConnection = AConnection;
}

// Copies only the address information and the pending-read flag; the connection, buffer, progress
// and next action stay as they are in this stream.
void TclNetworkStream::Assign(TclNetworkStream* ASource) {
    FIP = ASource->FIP;
    FPort = ASource->FPort;
    FPeerIP = ASource->FPeerIP;
    FPeerPort = ASource->FPeerPort;
    FHasReadData = ASource->FHasReadData;
}

// Reads the connection's socket on every call, so a handle swapped in by Accept is picked up at
// once.
int TclNetworkStream::SocketHandle() {
    if (!FConnection) RaiseSocketError(ConnectionNotActiveCode);
    return FConnection->Socket()->FSocket;
}

// Returns true only when connect completes at once. On the nonblocking socket a WSAEWOULDBLOCK
// result gives false, and the caller waits for FD_CONNECT. The peer information is set in both
// cases.
bool TclNetworkStream::Connect(const TclIPAddress& Addr, int APort) {
    FNeedClose = false;
    ClearNextAction();
    InitClientSession();
    // The address is the caller's; connect to a copy with the port set.
    auto target = TclIPAddress::CreateIpAddress(Addr.ToString());
    target->SetPort(APort);
    const int rc = ws::connect(SocketHandle(), target->Address(), target->AddressLength());
    if (rc == ws::SOCKET_ERROR && ws::WSAGetLastError() != ws::WSAEWOULDBLOCK)
        RaiseLastSocketError();
    SetPeerInfo(target->ToString(), APort);
    FConnection->FPeerIP = FPeerIP;
    FConnection->FPeerPort = FPeerPort;
    return rc == 0;
}

// Asks the system which local address and port the socket got, which is known only after bind,
// connect, listen or accept, and copies them to the stream and the connection.
void TclNetworkStream::LocalInfo() {
    ws::SOCKADDR_STORAGE local{};
    int length = sizeof local;
    if (ws::getsockname(SocketHandle(), reinterpret_cast<ws::SOCKADDR*>(&local), &length) ==
        ws::SOCKET_ERROR)
        RaiseLastSocketError();
    FIP = SockAddrToStr(reinterpret_cast<ws::SOCKADDR*>(&local));
    FPort = SockAddrPort(reinterpret_cast<ws::SOCKADDR*>(&local));
    FConnection->FIP = FIP;
    FConnection->FPort = FPort;
}

void TclNetworkStream::ConnectEnd() {
    LocalInfo();
}

// Port 0 lets the system choose a port, which is what Open asks for when a local binding is set.
void TclNetworkStream::Bind(const TclIPAddress& Addr, int APort) {
    auto local = TclIPAddress::CreateIpAddress(Addr.ToString());
    local->SetPort(APort);
    if (ws::bind(SocketHandle(), local->Address(), local->AddressLength()) == ws::SOCKET_ERROR)
        RaiseLastSocketError();
}

// Tries the ports in rising order. Only "address in use" and "access denied" move on to the next
// port; any other error, or a failure at APortEnd, is rethrown. Example: 5000..5002 with 5000
// taken binds 5001.
void TclNetworkStream::Bind(const TclIPAddress& Addr, int APortBegin, int APortEnd) {
    if (APortBegin < 1 || APortEnd < APortBegin || APortEnd > 0xFFFF)
        RaiseSocketError(InvalidPortCode);
    for (int port = APortBegin;; ++port) {
        try {
            Bind(Addr, port);
            return;
        } catch (const EclSocketError& e) {
            const bool retry = e.ErrorCode() == ws::WSAEADDRINUSE || e.ErrorCode() == ws::WSAEACCES;
            if (!retry || port == APortEnd) throw;
        }
    }
}

// IPv6 has no broadcast, so that family is refused. Without a connection, SocketHandle raises
// instead.
void TclNetworkStream::Broadcast() {
    TclSocket* socket = FConnection ? FConnection->Socket() : nullptr;
    if (socket && socket->FAddressFamily == clAfInet6) RaiseSocketError(InvalidAddressFamilyCode);
    const int on = 1;
    if (ws::setsockopt(SocketHandle(), ws::SOL_SOCKET_, ws::SO_BROADCAST_,
                       reinterpret_cast<const char*>(&on), sizeof on) == ws::SOCKET_ERROR)
        RaiseLastSocketError();
}

// Makes the socket nonblocking with a backlog of one, so Accept does not block. The local port is
// read afterwards, which also covers a bind to port 0.
void TclNetworkStream::Listen() {
    FNeedClose = false;
    ClearNextAction();
    unsigned long nonBlocking = 1;
    if (ws::ioctlsocket(SocketHandle(), ws::FIONBIO_, &nonBlocking) == ws::SOCKET_ERROR ||
        ws::listen(SocketHandle(), 1) == ws::SOCKET_ERROR)
        RaiseLastSocketError();
    LocalInfo();
}

// Accept puts the accepted handle into the same TclSocket with the listening socket's family, so
// the connection serves one peer and cannot accept again.
void TclNetworkStream::Accept() {
    FNeedClose = false;
    ClearNextAction();
    InitServerSession();
    ws::SOCKADDR_STORAGE peer{};
    int length = sizeof peer;
    const int accepted =
        ws::accept(SocketHandle(), reinterpret_cast<ws::SOCKADDR*>(&peer), &length);
    if (accepted == ws::INVALID_SOCKET) RaiseLastSocketError();
    TclSocket* socket = FConnection->Socket();
    const int family = socket->FAddressFamily;
    try {
        socket->Close();
    } catch (const EclSocketError&) {
        // The listening socket is finished with either way.
    }
    socket->SetSocket(accepted, family);
    SetPeerInfo(SockAddrToStr(reinterpret_cast<ws::SOCKADDR*>(&peer)),
                SockAddrPort(reinterpret_cast<ws::SOCKADDR*>(&peer)));
    FConnection->FPeerIP = FPeerIP;
    FConnection->FPeerPort = FPeerPort;
}

void TclNetworkStream::AcceptEnd() {
    LocalInfo();
}

// Receives one datagram of up to one batch. On WSAEWOULDBLOCK it returns with nothing written.
// APort is always set, but Addr gets the port only when it parses the sender's address.
void TclNetworkStream::ReadFrom(TStream* AData, TclIPAddress& Addr, int& APort) {
    ClearNextAction();
    const int n = GetReadBatchSize();
    if (n <= 0 || !AData) return;
    if (FBuffer.size() < static_cast<std::size_t>(n)) FBuffer.resize(static_cast<std::size_t>(n));
    ws::SOCKADDR_STORAGE from{};
    int length = sizeof from;
    const int got = ws::recvfrom(SocketHandle(), reinterpret_cast<char*>(FBuffer.data()), n, 0,
                                 reinterpret_cast<ws::SOCKADDR*>(&from), &length);
    Throttle(n);
    if (got == ws::SOCKET_ERROR) {
        if (ws::WSAGetLastError() != ws::WSAEWOULDBLOCK) RaiseLastSocketError();
        return;
    }
    AData->WriteBuffer(FBuffer.data(), got);
    UpdateProgress(got);
    const auto* peer = reinterpret_cast<ws::SOCKADDR*>(&from);
    SetPeerInfo(SockAddrToStr(peer), SockAddrPort(peer));
    if (Addr.Parse(FPeerIP)) Addr.SetPort(FPeerPort);
    APort = FPeerPort;
    LocalInfo();
}

// Sends at most one batch per call. On failure the stream is moved back by what was taken, and
// after a short send by the unsent part, so the next call resends those bytes.
void TclNetworkStream::WriteTo(TStream* AData, const TclIPAddress& Addr, int APort) {
    ClearNextAction();
    if (!AData || AData->GetPosition() >= AData->GetSize()) return;
    const int n = GetWriteBatchSize();
    if (n <= 0) return;
    if (FBuffer.size() < static_cast<std::size_t>(n)) FBuffer.resize(static_cast<std::size_t>(n));
    auto target = TclIPAddress::CreateIpAddress(Addr.ToString());
    target->SetPort(APort);
    const int m =
        static_cast<int>(std::min<std::int64_t>(n, AData->GetSize() - AData->GetPosition()));
    const int taken = static_cast<int>(AData->Read(FBuffer.data(), m));
    const int sent = ws::sendto(SocketHandle(), reinterpret_cast<const char*>(FBuffer.data()),
                                taken, 0, target->Address(), target->AddressLength());
    Throttle(taken);
    if (sent == ws::SOCKET_ERROR) {
        AData->Seek(-taken, TSeekOrigin::soCurrent);
        if (ws::WSAGetLastError() != ws::WSAEWOULDBLOCK) RaiseLastSocketError();
        return;
    }
    if (sent < taken) AData->Seek(sent - taken, TSeekOrigin::soCurrent);
    UpdateProgress(sent);
}

// Only drops a pending action; ANotifyPeer has no use at this level.
void TclNetworkStream::Close(bool) {
    ClearNextAction();
}

void TclNetworkStream::StreamReady() {
    if (FConnection) FConnection->DoReady();
}

// The pause is in milliseconds. Example: 8192 bytes at 64000 bit/s gives 8192*8000/64000 = 1024
// ms.
std::int64_t TclNetworkStream::ThrottlePause(int ALength, int ABitsPerSec) {
    if (ABitsPerSec <= 0 || ALength <= 0) return 0;
    // 64-bit: a batch of 268436 bytes or more times 8000 overflows 32 bits.
    return static_cast<std::int64_t>(ALength) * 8000 / ABitsPerSec;
}

// Sleeps out the pause while dispatching messages. It wakes on each message and then waits only
// for the time left, and it stops early on abort. The socket's last error is saved and restored,
// because callers read it after Throttle.
void TclNetworkStream::Throttle(int ALength) {
    const std::int64_t pauseMs = ThrottlePause(ALength, FConnection ? FConnection->FBitsPerSec : 0);
    if (pauseMs <= 0) return;
    const int savedError = ws::WSAGetLastError();
    const std::uint64_t start = GetTickCount64();
    for (;;) {
        const std::uint64_t elapsed = GetTickCount64() - start;
        if (elapsed >= static_cast<std::uint64_t>(pauseMs)) break;
        const DWORD left = static_cast<DWORD>(
            std::min<std::uint64_t>(static_cast<std::uint64_t>(pauseMs) - elapsed, 0x7FFFFFFE));
        // With one handle, WAIT_OBJECT_0 + 1 is the message result.
        const DWORD r = MsgWaitForMultipleObjects(1, &FSleepEvent, FALSE, left, QS_ALLEVENTS);
        if (r == WAIT_TIMEOUT || r == WAIT_FAILED) break;
        // A quit stays posted and would end every further wait at once: the
        // pause is over, and the next socket wait raises the quit.
        if (r == WAIT_OBJECT_0 + 1 && platform::DispatchReadyMessages()) break;
        if (FConnection && FConnection->IsAborted()) break;
    }
    ws::WSASetLastError(savedError);
}

bool TclNetworkStream::Read(TStream* AData) {
    return ReadSocket(AData);
}

// Reads batch after batch until the socket would block, the peer closes, an abort happens, the
// read limit is reached or AMaxBytes have been taken. Example: AMaxBytes 100 and batch 8192 read
// at most 100 bytes, then n becomes 0. It returns false only when the socket would block.
bool TclNetworkStream::ReadSocket(TStream* AData, std::int64_t AMaxBytes) {
    ClearNextAction();
    if (!AData) return true;
    bool wouldBlock = false;
    std::int64_t total = 0;
    for (;;) {
        int n = GetReadBatchSize();
        if (AMaxBytes >= 0) n = static_cast<int>(std::min<std::int64_t>(n, AMaxBytes - total));
        if (n <= 0) break;
        if (FBuffer.size() < static_cast<std::size_t>(n))
            FBuffer.resize(static_cast<std::size_t>(n));
        const int got = ws::recv(SocketHandle(), reinterpret_cast<char*>(FBuffer.data()), n, 0);
        Throttle(n);
        if (got == ws::SOCKET_ERROR) {
            if (ws::WSAGetLastError() != ws::WSAEWOULDBLOCK) RaiseLastSocketError();
            wouldBlock = true;
            break;
        }
        // recv returns 0 on the peer's orderly close. FNeedClose tells the loops to close the
        // connection.
        if (got == 0) {
            FNeedClose = true;
            break;
        }
        AData->WriteBuffer(FBuffer.data(), got);
        total += got;
        UpdateProgress(got);
        if (FConnection->IsAborted() || IsProceedLimit()) break;
    }
    return !wouldBlock;
}

bool TclNetworkStream::Write(TStream* AData) {
    return WriteSocket(AData);
}

// Sends until the source is used up, an abort happens or the limit is reached. It returns false
// when the socket would block, with the stream moved back so that the next call, after FD_WRITE,
// resends the bytes.
bool TclNetworkStream::WriteSocket(TStream* AData) {
    ClearNextAction();
    if (!AData || AData->GetPosition() >= AData->GetSize()) return true;
    const int n = GetWriteBatchSize();
    if (n <= 0) return true;
    if (FBuffer.size() < static_cast<std::size_t>(n)) FBuffer.resize(static_cast<std::size_t>(n));
    for (;;) {
        const std::int64_t left = AData->GetSize() - AData->GetPosition();
        const int m = static_cast<int>(std::min<std::int64_t>(n, left));
        const int taken = static_cast<int>(AData->Read(FBuffer.data(), m));
        const int sent =
            ws::send(SocketHandle(), reinterpret_cast<const char*>(FBuffer.data()), taken, 0);
        Throttle(taken);
        if (sent == ws::SOCKET_ERROR) {
            AData->Seek(-taken, TSeekOrigin::soCurrent);
            if (ws::WSAGetLastError() != ws::WSAEWOULDBLOCK) RaiseLastSocketError();
            return false;
        }
        if (sent < taken) AData->Seek(sent - taken, TSeekOrigin::soCurrent);
        UpdateProgress(sent);
        if (AData->GetPosition() >= AData->GetSize()) break;
        if (FConnection->IsAborted() || IsProceedLimit()) break;
    }
    return true;
}

// Returns recv's result unchanged, SOCKET_ERROR included; it counts no progress and applies no
// read limit.
int TclNetworkStream::ReadBuf(void* ABuffer, int ALength) {
    const int got = ws::recv(SocketHandle(), static_cast<char*>(ABuffer), ALength, 0);
    Throttle(ALength);
    return got;
}

// Returns send's result unchanged, SOCKET_ERROR included; it counts no progress, like ReadBuf.
int TclNetworkStream::WriteBuf(const void* ABuffer, int ALength) {
    const int sent = ws::send(SocketHandle(), static_cast<const char*>(ABuffer), ALength, 0);
    Throttle(ALength);
    return sent;
}

int TclNetworkStream::GetReadBatchSize() {
    return EffectiveBatchSize();
}
int TclNetworkStream::GetWriteBatchSize() {
    return EffectiveBatchSize();
}

// A negative FBytesToProceed means no limit, so this is false then, and also when there is no
// connection.
bool TclNetworkStream::IsProceedLimit() {
    return FConnection && FConnection->FBytesToProceed >= 0 &&
           FBytesProceed >= FConnection->FBytesToProceed;
}

void TclNetworkStream::InitProgress() {
    FBytesProceed = 0;
}

// The stream's own count drives the read limit, and the connection's total feeds the progress
// event.
void TclNetworkStream::UpdateProgress(std::int64_t ABytesProceed) {
    FBytesProceed += ABytesProceed;
    if (!FConnection) return;
    FConnection->FTotalBytesProceed += ABytesProceed;
    FConnection->DoProgress(FConnection->FTotalBytesProceed, FConnection->FTotalBytes);
}

void TclNetworkStream::InitClientSession() {}
void TclNetworkStream::InitServerSession() {}

// The first request wins until ClearNextAction, which each read, write, connect and accept calls
// at its start.
void TclNetworkStream::SetNextAction(TclNetworkStreamAction Action) {
    if (FNextAction == saNone) FNextAction = Action;
}

void TclNetworkStream::SetPeerInfo(const String& AIP, int APort) {
    FPeerIP = AIP;
    FPeerPort = APort;
}

// ---- TclConnection --------------------------------------------------------

TclConnection::TclConnection() : FSocket(std::make_unique<TclSocket>()) {}

TclConnection::~TclConnection() {
    CloseForDestruction();
    // ReleaseObjects is virtual; derived parts released theirs already.
    TclConnection::ReleaseObjects();
}

// Releases the stream before the socket.
void TclConnection::ReleaseObjects() {
    FNetworkStream.reset();
    FSocket.reset();
}

void TclConnection::DoProgress(std::int64_t ABytesProceed, std::int64_t ATotalBytes) {
    if (FOnProgress) FOnProgress(this, ABytesProceed, ATotalBytes);
}

void TclConnection::DoReady() {
    if (FOnReady) FOnReady(this);
}

void TclConnection::Abort() {
    FIsAborted = true;
}

TclNetworkStream* TclConnection::NetworkStream() const {
    if (!FNetworkStream) RaiseSocketError(NetworkStreamRequiredCode);
    return FNetworkStream.get();
}

void TclConnection::SetNetworkStream(std::unique_ptr<TclNetworkStream> Value) {
    // The same object would otherwise be owned twice and freed twice; releasing the argument
    // leaves FNetworkStream as the only owner.
    if (Value.get() == FNetworkStream.get()) {
        (void)Value.release(); // the same object: already owned
        return;
    }
    // The new stream takes over the old stream's addresses before the old one is destroyed.
    if (Value && FNetworkStream) Value->Assign(FNetworkStream.get());
    FNetworkStream = std::move(Value);
    if (FNetworkStream) FNetworkStream->SetConnection(this);
}

// Does nothing unless the connection is active. When the peer is to be told, the stream's Close
// may set an action, and DispatchNextAction runs it.
void TclConnection::CloseSession(bool ANotifyPeer) {
    if (!FActive_ || !FNetworkStream) return;
    FNetworkStream->Close(ANotifyPeer);
    if (ANotifyPeer) DispatchNextAction();
}

void TclConnection::CloseEnd() {
    FActive_ = false;
    if (FSocket) FSocket->Close();
}

void TclConnection::CloseForDestruction() {
    try {
        Close(false);
    } catch (const EclSocketError&) {
    }
    try {
        CloseEnd();
    } catch (const EclSocketError&) {
    }
}

// If the session close throws, the socket is still released before the exception goes on.
// Otherwise CloseEnd is skipped only when a notifying close left an action pending.
void TclConnection::Close(bool ANotifyPeer) {
    try {
        CloseSession(ANotifyPeer);
    } catch (...) {
        CloseEnd();
        throw;
    }
    if (!(ANotifyPeer && FNetworkStream && FNetworkStream->NextAction() != saNone)) CloseEnd();
}

void TclConnection::WriteString(StringView AString, StringView ACharSet) {
    if (AString.empty()) return;
    WriteBytes(TclTranslator::GetBytes(AString, ACharSet));
}

void TclConnection::WriteBytes(const TBytes& AData) {
    TBytesStream data(AData);
    // Moves back to the start, so the whole buffer is sent.
    data.SetPosition(0);
    WriteData(&data);
}

TBytes TclConnection::ReadBytes() {
    // Resets both progress counters, so ReadBytes counts only what this read delivers.
    InitProgress(0, 0);
    TBytesStream data;
    ReadData(&data);
    return data.DataBytes();
}

String TclConnection::ReadString(StringView ACharSet) {
    const TBytes bytes = ReadBytes();
    if (bytes.empty()) return {};
    return TclTranslator::GetString(bytes, ACharSet);
}

// The connection total is set before NetworkStream(), which raises when no stream is set.
void TclConnection::InitProgress(std::int64_t ABytesProceed, std::int64_t ATotalBytes) {
    FTotalBytesProceed = ABytesProceed;
    NetworkStream()->InitProgress();
    FTotalBytes = ATotalBytes;
}

// ---- TclSyncConnection ----------------------------------------------------

TclSyncConnection::TclSyncConnection() {
    // If the abort event cannot be created, the socket event is closed first, so that a failed
    // constructor does not keep it.
    FSocketEvent = ws::WSACreateEvent();
    if (!FSocketEvent) RaiseLastSocketError();
    // Manual reset: once aborted, every wait of the exchange ends at once
    // until the next socket is created.
    FAbortEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!FAbortEvent) {
        ws::WSACloseEvent(FSocketEvent);
        RaiseSocketSystemError(ws::WSAENOBUFS);
    }
}

TclSyncConnection::~TclSyncConnection() {
    CloseForDestruction();
    TclSyncConnection::ReleaseObjects();
}

// The handles are set to null after closing, so a second ReleaseObjects does not close them twice.
void TclSyncConnection::ReleaseObjects() {
    if (FSocketEvent) ws::WSACloseEvent(FSocketEvent);
    if (FAbortEvent) CloseHandle(FAbortEvent);
    FSocketEvent = nullptr;
    FAbortEvent = nullptr;
    TclConnection::ReleaseObjects();
}

void TclSyncConnection::Abort() {
    TclConnection::Abort();
    if (FAbortEvent) SetEvent(FAbortEvent);
}

void TclSyncConnection::StartTimeOutPeriod() {
    FTimeOutTicks = GetTickCount64();
}

// Keeps the handle and its generation from before the wait, because the dispatched messages may
// close or replace the socket. With FTimeOut 5000 and 1200 ms already used, it waits 3800 ms. A
// negative FTimeOut waits without limit. The abort event gives false.
bool TclSyncConnection::WaitForEvent() {
    const TclSocket* socket = FSocket.get();
    const int handle = socket ? socket->FSocket : -1;
    const std::uint64_t generation = socket ? socket->FGeneration : 0;

    DWORD limit = INFINITE;
    if (FTimeOut >= 0) {
        const std::uint64_t elapsed = GetTickCount64() - FTimeOutTicks;
        if (elapsed >= static_cast<std::uint64_t>(FTimeOut)) RaiseSocketError(TimeoutErrorCode);
        limit = static_cast<DWORD>(static_cast<std::uint64_t>(FTimeOut) - elapsed);
    }
    HANDLE handles[2] = {FSocketEvent, FAbortEvent};
    const DWORD count = FAbortEvent ? 2 : 1;
    const DWORD r = MsgWaitForMultipleObjects(count, handles, FALSE, limit, QS_ALLEVENTS);
    if (r == WAIT_FAILED) RaiseSocketSystemError(static_cast<std::int32_t>(GetLastError()));
    if (r == WAIT_TIMEOUT) RaiseSocketError(TimeoutErrorCode);
    // With count handles, WAIT_OBJECT_0 + count means window messages are waiting.
    if (r == WAIT_OBJECT_0 + count) {
        // A closed main window ends the program: its pending exchange must
        // not hold the exit until the time-out.
        if (platform::DispatchReadyMessages()) RaiseSocketError(QuitRequestedCode);
        // A steady stream of messages would keep waking the wait, so the deadline is checked here
        // as well.
        if (FTimeOut >= 0 &&
            GetTickCount64() - FTimeOutTicks > static_cast<std::uint64_t>(FTimeOut))
            RaiseSocketError(TimeoutErrorCode);
    }
    // A message handler may have closed this connection's socket and another
    // socket may now carry the same number: go no further on it.
    if (handle != -1 &&
        (!FSocket || FSocket->FSocket != handle || ws::SocketGeneration(handle) != generation))
        RaiseSocketError(ConnectionNotActiveCode);
    return r == WAIT_OBJECT_0;
}

void TclSyncConnection::CreateSocket(int AFamily, int AType, int AProtocol) {
    // Lifts a previous abort, which stays in force until this point.
    FIsAborted = false;
    if (FAbortEvent) ResetEvent(FAbortEvent);
    // Raises if a socket is still open, so a live handle is never overwritten.
    if (FSocket->FSocket != -1) RaiseSocketError(ConnectionNotActiveCode);
    const int s = ws::socket(AFamily, AType, AProtocol);
    if (s == ws::INVALID_SOCKET) RaiseLastSocketError();
    FSocket->SetSocket(s, AFamily);
}

void TclSyncConnection::SelectEvents(long AMask) {
    if (ws::WSAEventSelect(FSocket->FSocket, FSocketEvent, AMask) == ws::SOCKET_ERROR)
        RaiseLastSocketError();
}

// WSAEnumNetworkEvents also resets FSocketEvent. AErrors must have room for ws::FD_MAX_EVENTS
// entries.
void TclSyncConnection::EnumEvents(long& AEvents, int* AErrors) {
    ws::WSANETWORKEVENTS events;
    if (ws::WSAEnumNetworkEvents(FSocket->FSocket, FSocketEvent, &events) == ws::SOCKET_ERROR)
        RaiseLastSocketError();
    AEvents = events.lNetworkEvents;
    std::copy(std::begin(events.iErrorCode), std::end(events.iErrorCode), AErrors);
}

// ---- TclTcpConnection -----------------------------------------------------

void TclTcpConnection::Close(bool ANotifyPeer) {
    // A drain left over from the old session must not carry over into the next one.
    FPeerClosed = false;
    TclSyncConnection::Close(ANotifyPeer);
}

// Returns true when there was no stream to read into, when the read reached the close, or when the
// socket simply ran dry. It returns false only when the limit or an abort left bytes unread, and
// it marks FPeerClosed so that the next ReceiveLoop reads them.
bool TclTcpConnection::DrainBeforeClose(TStream* AData) {
    TclNetworkStream* stream = NetworkStream();
    // At the read limit a further read would take bytes past it.
    if (AData && !stream->IsProceedLimit()) stream->Read(AData);
    if (stream->FNeedClose || !AData) return true;
    // Stopped by the read limit (or an abort) with bytes still unread.
    if (stream->IsProceedLimit() || FIsAborted) {
        FPeerClosed = true;
        return false;
    }
    return true;
}

// Reads through one of three ways: a drain left from an earlier close, data that SendLoop already
// saw and whose event was used up, or waiting for events. Without FIsReadUntilClose it returns
// after the first read; with it, it keeps going until the peer closes, the limit is reached or an
// abort happens.
void TclTcpConnection::ReceiveLoop(TStream* AData) {
    TclNetworkStream* stream = NetworkStream();
    StartTimeOutPeriod();
    if (FPeerClosed) {
        // No event will announce these bytes again: read them now.
        FPeerClosed = false;
        if (DrainBeforeClose(AData)) Close(false);
        return;
    }
    if (stream->FHasReadData) {
        stream->FHasReadData = false;
        stream->Read(AData);
        if (stream->FNeedClose) {
            Close(false);
            return;
        }
        if (!FIsReadUntilClose || !FActive_) {
            if (!FActive_) stream->ClearNextAction();
            return;
        }
    }
    bool peerClosed = false;
    // When WaitForEvent returns false, after messages or an abort, the abort and limit check at
    // the bottom decides whether to wait again.
    for (;;) {
        if (!FActive_) RaiseSocketSystemError(ws::WSAENOTSOCK);
        if (WaitForEvent()) {
            long events = 0;
            int errors[ws::FD_MAX_EVENTS];
            EnumEvents(events, errors);
            if (events & ws::FD_CLOSE) {
                if (errors[ws::FD_CLOSE_BIT]) RaiseSocketSystemError(errors[ws::FD_CLOSE_BIT]);
                // The close is only noted here, so that the FD_READ of the same event set is read
                // first.
                peerClosed = true;
            }
            if (events & ws::FD_READ) {
                if (errors[ws::FD_READ_BIT]) RaiseSocketSystemError(errors[ws::FD_READ_BIT]);
                stream->Read(AData);
                if (peerClosed) {
                    // Take whatever the first read left behind before closing.
                    if (!stream->FNeedClose && !DrainBeforeClose(AData)) return;
                    break;
                }
                if (!FIsReadUntilClose) return;
                // Each read starts a new time-out period, so a long transfer does not time out
                // while data keeps coming.
                StartTimeOutPeriod();
            } else if (peerClosed) {
                // A close notice without a read notice: the last bytes are
                // still in the socket and must not be lost.
                if (!DrainBeforeClose(AData)) return;
                break;
            }
            if (stream->FNeedClose) break;
        }
        if (FIsAborted || stream->IsProceedLimit()) return;
    }
    Close(false);
}

// Tries to write at once, and waits only when the socket would block. An FD_READ seen during the
// send is recorded in FHasReadData, because EnumEvents has reset the event and ReceiveLoop must
// not wait for it again. A peer close ends the send, raising the close error or else closing.
void TclTcpConnection::SendLoop(TStream* AData) {
    TclNetworkStream* stream = NetworkStream();
    StartTimeOutPeriod();
    if (stream->Write(AData)) return;
    int closeError = 0;
    for (;;) {
        if (!FActive_) RaiseSocketSystemError(ws::WSAENOTSOCK);
        if (WaitForEvent()) {
            long events = 0;
            int errors[ws::FD_MAX_EVENTS];
            EnumEvents(events, errors);
            if (events & ws::FD_READ) {
                if (errors[ws::FD_READ_BIT]) RaiseSocketSystemError(errors[ws::FD_READ_BIT]);
                stream->FHasReadData = true;
            }
            if (events & ws::FD_WRITE) {
                if (errors[ws::FD_WRITE_BIT]) RaiseSocketSystemError(errors[ws::FD_WRITE_BIT]);
                StartTimeOutPeriod();
                if (stream->Write(AData)) return;
            }
            if (events & ws::FD_CLOSE) {
                closeError = errors[ws::FD_CLOSE_BIT];
                break;
            }
        }
        if (FIsAborted || stream->IsProceedLimit()) return;
    }
    if (closeError) RaiseSocketSystemError(closeError);
    Close(false);
}

// After reading, it follows the stream's request: saWrite hands over to WriteData, which follows
// the chain from there, and saRead reads again until the request, the connection or the abort
// state stops it.
bool TclTcpConnection::ReadData(TStream* AData) {
    ReceiveLoop(AData);
    for (;;) {
        if (!FNetworkStream) break;
        const TclNetworkStreamAction next = FNetworkStream->NextAction();
        if (next == saWrite) {
            WriteData(nullptr);
            break;
        }
        // A peer that closed while the read limit held bytes back: only the
        // caller can lift the limit, so go back to it rather than ask the
        // drained-out socket again and again.
        if (next != saRead || !FActive_ || FIsAborted || FPeerClosed) break;
        ReceiveLoop(AData);
    }
    return true;
}

// Mirrors ReadData: saRead hands over to ReadData, and saWrite sends again.
bool TclTcpConnection::WriteData(TStream* AData) {
    SendLoop(AData);
    for (;;) {
        if (!FNetworkStream) break;
        const TclNetworkStreamAction next = FNetworkStream->NextAction();
        if (next == saRead) {
            ReadData(nullptr);
            break;
        }
        if (next != saWrite || !FActive_ || FIsAborted) break;
        SendLoop(nullptr);
    }
    return true;
}

// Runs whichever transfer the stream asked for, if any, with no caller stream.
void TclTcpConnection::DispatchNextAction() {
    const TclNetworkStreamAction next = NetworkStream()->NextAction();
    if (next == saRead)
        ReadData(nullptr);
    else if (next == saWrite)
        WriteData(nullptr);
}

// ---- TclTcpClientConnection -----------------------------------------------

void TclTcpClientConnection::Open(const String& AIP, int APort) {
    // FIsReadUntilClose stays cleared during the open, so that the exchanges it dispatches read
    // one batch at a time; ScopedClear puts it back even when Open raises.
    auto address = TclIPAddress::CreateIpAddress(AIP);
    const ScopedClear readUntilClose(FIsReadUntilClose);

    TclNetworkStream* stream = NetworkStream();
    CreateSocket(address->AddressFamily(), ws::SOCK_STREAM_, ws::IPPROTO_TCP_);
    // Only FD_CONNECT is selected until the connection is made, then the data events replace it.
    SelectEvents(ws::FD_CONNECT);
    if (!Trim(FLocalBinding).empty()) {
        auto local =
            TclIPAddress::CreateBindingIpAddress(Trim(FLocalBinding), address->AddressFamily());
        stream->Bind(*local, 0);
    }
    if (!stream->Connect(*address, APort)) {
        StartTimeOutPeriod();
        while (!FIsAborted) {
            // A false return (messages or an abort) goes back to the abort check, and WaitForEvent
            // raises on a time-out.
            if (!WaitForEvent()) continue;
            long events = 0;
            int errors[ws::FD_MAX_EVENTS];
            EnumEvents(events, errors);
            if (events & ws::FD_CONNECT) {
                if (errors[ws::FD_CONNECT_BIT]) RaiseSocketSystemError(errors[ws::FD_CONNECT_BIT]);
                break;
            }
        }
    }
    SelectEvents(kDataEvents);
    if (FIsAborted) {
        // An aborted open must not look like a connected one.
        Close(false);
        RaiseSocketError(ConnectionNotActiveCode);
    }
    // FActive_ is set before dispatching, because ReceiveLoop and SendLoop raise on an inactive
    // connection.
    FActive_ = true;
    DispatchNextAction();
    // The dispatched exchange may have closed the connection.
    if (!FActive_) RaiseSocketError(ConnectionNotActiveCode);
    stream->ConnectEnd();
    stream->StreamReady();
}

// Starts a new exchange on the socket that is already open, with the same read setting and abort
// handling as Open.
void TclTcpClientConnection::OpenSession() {
    if (!FActive_) RaiseSocketError(ConnectionNotActiveCode);
    const ScopedClear readUntilClose(FIsReadUntilClose);
    TclNetworkStream* stream = NetworkStream();
    stream->InitClientSession();
    if (FIsAborted) {
        Close(false);
        RaiseSocketError(ConnectionNotActiveCode);
    }
    DispatchNextAction();
    stream->StreamReady();
}
