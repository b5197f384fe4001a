// The component through which every protocol client reaches the network: it
// holds the server address and the transport settings, owns one connection,
// decides which network stream the connection runs over (plain, a subclass's
// TLS, or a SOCKS tunnel), runs an optional keep-alive timer and fires the
// component events.
//
// Invariants:
// - Open either completes (connected, handshake done, OnOpen fired) or
//   leaves the client closed and raises the error that made it fail, never a
//   later one from cleaning up.
// - OnClose fires only for a connection that was active.
// - The proxy client is referenced, not owned; its destruction clears the
//   reference.
#pragma once

#include "clSocket.h"
#include "clSocketUtils.h"

#include "RtlComponent.h"
#include "RtlPersistent.h"
#include "RtlSync.h"

#include <memory>

class TTimer;
class TclTcpProxy;

// A fixed underlying type: a value from outside (a stored setting) may be
// none of these, and is refused when a connection is opened.
enum TclFirewallType : int { ftSocks4, ftSocks5 };

// Code of EclTcpClientError "Unsupported firewall type".
inline constexpr std::int32_t UnsupportedFirewallTypeCode = -101;

// SOCKS settings; a non-empty Server switches the tunnel on.
class TclFirewallSettings : public TPersistent {
public:
    TclFirewallSettings() = default;
    String ClassName() const override { return u"TclFirewallSettings"; }

    void Assign(const TPersistent* Source) override;
    // Back to the defaults.
    void Clear();
    bool SameAs(const TclFirewallSettings& AOther) const;

    TclFirewallType GetFirewallType() const { return FFirewallType; }
    void SetFirewallType(TclFirewallType Value) { FFirewallType = Value; }
    const String& GetUserName() const { return FUserName; }
    void SetUserName(StringView Value) { FUserName = String(Value); }
    const String& GetPassword() const { return FPassword; }
    void SetPassword(StringView Value) { FPassword = String(Value); }
    const String& GetServer() const { return FServer; }
    void SetServer(StringView Value) { FServer = String(Value); }
    int GetPort() const { return FPort; }
    void SetPort(int Value) { FPort = Value; }
    // True: the SOCKS server resolves the target's name; false: we do.
    bool GetNeedResolveIP() const { return FNeedResolveIP; }
    void SetNeedResolveIP(bool Value) { FNeedResolveIP = Value; }

private:
    TclFirewallType FFirewallType = ftSocks4;
    String FUserName;
    String FPassword;
    String FServer;
    int FPort = 1080;
    bool FNeedResolveIP = true;
};

class TclTcpClient : public TComponent {
public:
    explicit TclTcpClient(TComponent* AOwner = nullptr);
    ~TclTcpClient() override;
    String ClassName() const override { return u"TclTcpClient"; }

    // Connects (and, for TLS, shakes hands). Does nothing when already open.
    void Open();
    // Closes; fires OnClose when the connection was active. Safe when closed.
    void Close();
    bool Active();

    // Data moves through this connection (the proxy's when there is one).
    virtual TclTcpClientConnection* CurrentConnection();
    virtual TclTcpProxy* ProxyClient();
    virtual int DefaultPort() const = 0;

    // --- properties ---------------------------------------------------------
    // Every setter does nothing for the current value; otherwise it stores the
    // value and fires OnChanged.
    const String& GetServer() const { return FServer; }
    void SetServer(StringView Value);
    // DefaultPort until a port is set.
    int GetPort() const { return FPort < 0 ? DefaultPort() : FPort; }
    void SetPort(int Value);
    String GetLocalBinding();
    void SetLocalBinding(StringView Value);
    int GetBatchSize();
    void SetBatchSize(int Value);
    // Milliseconds per wait.
    int GetTimeOut();
    void SetTimeOut(int Value);
    int GetBitsPerSec();
    void SetBitsPerSec(int Value);
    bool GetUseIpV6();
    void SetUseIpV6(bool Value);
    // Keep-alive timer interval in milliseconds; 0 or less: no timer.
    int GetKeepAlive() const { return FKeepAlive; }
    void SetKeepAlive(int Value);
    const TclFirewallSettings& GetFirewallSettings() const { return *FFirewallSettings; }
    // Copies the settings.
    void SetFirewallSettings(const TclFirewallSettings& Value);
    TclTcpProxy* GetProxy() const { return FProxy; }
    void SetProxy(TclTcpProxy* Value);
    bool TimerEnabled() const { return FTimerEnabled; }

    TNotifyEvent OnChanged;
    TNotifyEvent OnOpen;
    TNotifyEvent OnClose;

protected:
    virtual std::unique_ptr<TclNetworkStream> CreateNetworkStream();
    virtual void OpenConnection(StringView AHost, int APort);
    virtual void InternalOpen();
    virtual void InternalClose(bool ANotifyPeer);
    // Called by the destructor so that a subclass frees what it owns first.
    virtual void ReleaseObjects() {}
    // Called on every keep-alive tick; errors it raises are dropped.
    virtual void KeepAliveTick() {}

    virtual void DoChanged();
    virtual void DoOpen();
    virtual void DoClose();

    void Notification(TComponent* AComponent, TOperation AOperation) override;
    void StartKeepAliveTimer();
    void StopKeepAliveTimer();
    // Clean-up after a failed open or upgrade: runs AClose with FInProgress
    // set and drops a socket error it raises, so that the caller sees the
    // error that made the step fail.
    template <class F> void CleanUpAfterFailure(F&& AClose) {
        FInProgress = true;
        try {
            AClose();
        } catch (const EclSocketError&) {
        } catch (...) {
            FInProgress = false;
            throw;
        }
        FInProgress = false;
    }
    // The setters' rule: a different value is stored and announced.
    template <class T, class V> void Change(T& AField, const V& AValue) {
        if (AField == AValue) return;
        AField = T(AValue);
        DoChanged();
    }

    bool FInProgress = false;

private:
    void OnKeepAliveTimer();

    std::unique_ptr<TclTcpClientConnection> FConnection;
    String FServer;
    int FPort = -1;
    std::unique_ptr<TclFirewallSettings> FFirewallSettings;
    int FKeepAlive = 0;
    std::unique_ptr<TTimer> FTimer;
    TCriticalSection FAccessor;
    bool FTimerEnabled = false;
    TclTcpProxy* FProxy = nullptr;
};

// A client through which a connection can be opened via a proxy server.
class TclTcpProxy : public TclTcpClient {
public:
    using TclTcpClient::TclTcpClient;
    String ClassName() const override { return u"TclTcpProxy"; }

    // Connects to the proxy server and sets up the tunnel to AHost:APort;
    // returns the connection through which the target is now reachable.
    virtual TclTcpClientConnection* Connect(StringView AHost, int APort) = 0;
    // The same over a connection the caller already holds.
    virtual void Connect(TclTcpClientConnection* AConnection, StringView AHost, int APort) = 0;
};
