// The synchronous TCP transport: a socket handle, the network stream that
// moves bytes between the socket and the caller's streams, and the
// connections that wait for socket events while the window stays live.
//
// Invariants:
// - A connection waits only inside WaitForEvent, which dispatches window
//   messages; nothing else blocks or spins.
// - Abort stays in force (flag and signalled event) until the next socket is
//   created, so every later wait of the same exchange ends at once.
// - Bytes the peer sent before it closed always reach the caller's stream.
#pragma once

#include "RtlString.h"
#include "WinTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TStream;
class TclConnection;
class TclIPAddress;

enum TclNetworkStreamAction { saNone, saRead, saWrite };

using TclProgressEvent = std::function<void(TclConnection* Sender, std::int64_t ABytesProceed,
                                            std::int64_t ATotalBytes)>;
using TclConnectionEvent = std::function<void(TclConnection* Sender)>;

class TclSocket {
public:
    virtual ~TclSocket();
    // Shuts down and closes the handle. The handle and family are cleared
    // even when closing fails; a failing shutdown (say, of a socket whose
    // connect was refused) is no reason to fail the close.
    virtual void Close();
    virtual void SetSocket(int ASocket, int AddressFamily);

    int FAddressFamily = 0;
    int FSocket = -1;
    // The layer's generation of FSocket, to tell it from a reused number.
    std::uint64_t FGeneration = 0;
};

class TclNetworkStream {
public:
    TclNetworkStream();
    virtual ~TclNetworkStream();
    TclNetworkStream(const TclNetworkStream&) = delete;
    TclNetworkStream& operator=(const TclNetworkStream&) = delete;

    virtual int EffectiveBatchSize();
    virtual void SetConnection(TclConnection* AConnection);
    virtual void Assign(TclNetworkStream* ASource);
    virtual bool Connect(const TclIPAddress& Addr, int APort);
    virtual void ConnectEnd();
    virtual void Bind(const TclIPAddress& Addr, int APort);
    virtual void Bind(const TclIPAddress& Addr, int APortBegin, int APortEnd);
    // Server and datagram use; the client path does not call these.
    virtual void Broadcast();
    virtual void Listen();
    virtual void Accept();
    virtual void AcceptEnd();
    virtual void Close(bool ANotifyPeer);
    virtual void StreamReady();
    virtual bool Read(TStream* AData);
    virtual bool Write(TStream* AData);
    // One datagram: Addr receives the sender's address, APort its port.
    virtual void ReadFrom(TStream* AData, TclIPAddress& Addr, int& APort);
    virtual void WriteTo(TStream* AData, const TclIPAddress& Addr, int APort);
    virtual int ReadBuf(void* ABuffer, int ALength);
    virtual int WriteBuf(const void* ABuffer, int ALength);
    virtual int GetReadBatchSize();
    virtual int GetWriteBatchSize();
    virtual bool IsProceedLimit();
    virtual void InitProgress();
    virtual void UpdateProgress(std::int64_t ABytesProceed);
    virtual void InitClientSession();
    virtual void InitServerSession();

    void SetNextAction(TclNetworkStreamAction Action);
    void ClearNextAction() { FNextAction = saNone; }
    void SetPeerInfo(const String& AIP, int APort);
    TclNetworkStreamAction NextAction() const { return FNextAction; }
    // The pause after a socket call of ALength bytes at ABitsPerSec (0: none).
    static std::int64_t ThrottlePause(int ALength, int ABitsPerSec);
    TclConnection* Connection() const { return FConnection; }

    TclConnection* FConnection = nullptr;
    HANDLE FSleepEvent = nullptr;
    TclNetworkStreamAction FNextAction = saNone;
    String FIP;
    int FPort = 0;
    String FPeerIP;
    int FPeerPort = 0;
    bool FHasReadData = false;
    std::int64_t FBytesProceed = 0;
    bool FNeedClose = false;

protected:
    // The plain socket read and write, whatever a layered stream does with
    // Read and Write. AMaxBytes < 0 leaves the batch size as the only limit.
    bool ReadSocket(TStream* AData, std::int64_t AMaxBytes = -1);
    bool WriteSocket(TStream* AData);
    int SocketHandle();

private:
    // Pauses after a socket call of ALength bytes when throttling is on.
    void Throttle(int ALength);
    void LocalInfo();
    std::vector<std::uint8_t> FBuffer;
};

class TclConnection {
public:
    TclConnection();
    virtual ~TclConnection();
    TclConnection(const TclConnection&) = delete;
    TclConnection& operator=(const TclConnection&) = delete;

    virtual void ReleaseObjects();
    virtual void DoProgress(std::int64_t ABytesProceed, std::int64_t ATotalBytes);
    virtual void DoReady();
    virtual void Close(bool ANotifyPeer);
    virtual bool ReadData(TStream* AData) = 0;
    virtual bool WriteData(TStream* AData) = 0;
    virtual void DispatchNextAction() = 0;
    virtual void Abort();

    void WriteString(StringView AString, StringView ACharSet);
    void WriteString(StringView AString) { WriteString(AString, u""); }
    void WriteBytes(const TBytes& AData);
    String ReadString(StringView ACharSet);
    String ReadString() { return ReadString(u""); }
    TBytes ReadBytes();
    void InitProgress(std::int64_t ABytesProceed, std::int64_t ATotalBytes);
    int ReadBuf(void* ABuffer, int ALength) { return NetworkStream()->ReadBuf(ABuffer, ALength); }
    int WriteBuf(const void* ABuffer, int ALength) {
        return NetworkStream()->WriteBuf(ABuffer, ALength);
    }

    TclNetworkStream* NetworkStream() const;
    // Takes ownership; keeps the old stream's address information.
    void SetNetworkStream(std::unique_ptr<TclNetworkStream> Value);
    bool Active() const { return FActive_; }
    bool IsAborted() const { return FIsAborted; }
    TclSocket* Socket() const { return FSocket.get(); }
    int GetBatchSize() const { return FBatchSize; }
    void SetBatchSize(int Value) { FBatchSize = Value; }
    int GetBitsPerSec() const { return FBitsPerSec; }
    void SetBitsPerSec(int Value) { FBitsPerSec = Value; }

    std::unique_ptr<TclSocket> FSocket;
    int FBatchSize = 8192;
    int FBitsPerSec = 0;
    bool FIsAborted = false;
    std::int64_t FTotalBytesProceed = 0;
    std::int64_t FTotalBytes = 0;
    std::int64_t FBytesToProceed = -1;
    TclProgressEvent FOnProgress;
    TclConnectionEvent FOnReady;
    String FIP;
    int FPort = 0;
    String FPeerIP;
    int FPeerPort = 0;
    bool FUseIpV6 = false;

protected:
    void CloseSession(bool ANotifyPeer);
    void CloseEnd();
    // For destructors: closes without telling the peer, and ends with the
    // socket released even when closing fails. Socket errors go no further,
    // since a destructor must not raise.
    void CloseForDestruction();

    std::unique_ptr<TclNetworkStream> FNetworkStream;
    bool FActive_ = false;
};

class TclSyncConnection : public TclConnection {
public:
    TclSyncConnection();
    ~TclSyncConnection() override;

    void ReleaseObjects() override;
    void Abort() override;

    int GetTimeOut() const { return FTimeOut; }
    void SetTimeOut(int Value) { FTimeOut = Value; }
    const String& GetLocalBinding() const { return FLocalBinding; }
    void SetLocalBinding(const String& Value) { FLocalBinding = Value; }

    int FTimeOut = 5000;
    HANDLE FSocketEvent = nullptr;
    HANDLE FAbortEvent = nullptr;
    std::uint64_t FTimeOutTicks = 0;
    String FLocalBinding;

protected:
    void StartTimeOutPeriod();
    // Waits for the socket event, dispatching window messages meanwhile.
    // True when the socket event fired; false after the abort event or
    // dispatched messages (the caller loops and checks FIsAborted).
    bool WaitForEvent();
    void CreateSocket(int AFamily, int AType, int AProtocol);
    void SelectEvents(long AMask);
    void EnumEvents(long& AEvents, int* AErrors);
};

class TclTcpConnection : public TclSyncConnection {
public:
    bool ReadData(TStream* AData) override;
    bool WriteData(TStream* AData) override;
    void DispatchNextAction() override;
    void Close(bool ANotifyPeer) override;

    bool FIsReadUntilClose = false;

private:
    void ReceiveLoop(TStream* AData);
    void SendLoop(TStream* AData);
    // Reads what the peer sent before its close; true when the connection
    // may close now (nothing is held back by the read limit).
    bool DrainBeforeClose(TStream* AData);
    // The peer closed, but a read limit left data in the socket: the next
    // read takes it without waiting for an event that will not come again.
    bool FPeerClosed = false;
};

class TclTcpClientConnection : public TclTcpConnection {
public:
    void Open(const String& AIP, int APort);
    void OpenSession();
};
