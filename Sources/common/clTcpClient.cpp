/*
 * Implements the client component's connection life cycle and its settings. Open runs
 * InternalOpen, which checks the batch size and passes server and port to OpenConnection; that
 * picks the network stream (a proxy's tunnel, a plain stream, or one wrapped in a SOCKS4 or SOCKS5
 * stream) and opens the connection, after which the keep-alive timer starts and OnOpen fires.
 * Close stops the timer, closes the connection and fires OnClose only if it was active. The
 * transport settings (local binding, batch size, time-out, bit rate, IPv6) live in whatever
 * connection CurrentConnection returns, so setting a proxy changes where they are read and stored.
 * Start and stop of the keep-alive timer share FAccessor and FTimerEnabled.
 */
#include "clTcpClient.h"

#include "clIpAddress.h"
#include "clSocks.h"

#include "FrmTimer.h"
#include "RtlStream.h"

#include <utility>

// ---- TclFirewallSettings ----------------------------------------------------

void TclFirewallSettings::Assign(const TPersistent* Source) {
    // Only another TclFirewallSettings is copied field by field; any other source goes to the base
    // Assign.
    const auto* source = dynamic_cast<const TclFirewallSettings*>(Source);
    if (!source) {
        TPersistent::Assign(Source);
        return;
    }
    FFirewallType = source->FFirewallType;
    FUserName = source->FUserName;
    FPassword = source->FPassword;
    FServer = source->FServer;
    FPort = source->FPort;
    FNeedResolveIP = source->FNeedResolveIP;
}

void TclFirewallSettings::Clear() {
    // These values match the member initializers in the class, so after Clear the object compares
    // equal under SameAs to a freshly constructed one.
    FFirewallType = ftSocks4;
    FUserName.clear();
    FPassword.clear();
    FServer.clear();
    FPort = 1080;
    FNeedResolveIP = true;
}

// Compares every field, the password included; SetFirewallSettings relies on it to skip the Assign
// and OnChanged when nothing differs.
bool TclFirewallSettings::SameAs(const TclFirewallSettings& AOther) const {
    return FFirewallType == AOther.FFirewallType && FUserName == AOther.FUserName &&
           FPassword == AOther.FPassword && FServer == AOther.FServer && FPort == AOther.FPort &&
           FNeedResolveIP == AOther.FNeedResolveIP;
}

// ---- TclTcpClient: life -----------------------------------------------------

TclTcpClient::TclTcpClient(TComponent* AOwner)
    : TComponent(AOwner), FFirewallSettings(std::make_unique<TclFirewallSettings>()) {
    // The socket layer needs no start-up on this platform. The connection's
    // own defaults give way to the client's.
    SetBatchSize(8192);
    // These setters go through CurrentConnection, which creates the owned connection here since no
    // proxy is set yet; each compares against the connection's current value and fires OnChanged
    // only when it differs. The time-out is in milliseconds, so 60000 is one minute per wait.
    SetTimeOut(60000);
    SetUseIpV6(false);
    SetBitsPerSec(0);
}

TclTcpClient::~TclTcpClient() {
    try {
        Close();
    } catch (const Exception&) {
        // A destructor must not raise; the socket is released below anyway.
    }
    ReleaseObjects();
    // Deregisters from the proxy so that its later destruction does not notify a client that no
    // longer exists.
    if (FProxy) FProxy->RemoveFreeNotification(this);
    // The timer's callback captures this, so the timer is destroyed before the rest of the object.
    FTimer.reset();
    FConnection.reset();
}

// With a proxy set, its connection is used and the owned one is left alone; otherwise the owned
// connection is created on first use, so getters and setters work before any Open.
TclTcpClientConnection* TclTcpClient::CurrentConnection() {
    if (TclTcpProxy* proxy = ProxyClient()) return proxy->CurrentConnection();
    if (!FConnection) FConnection = std::make_unique<TclTcpClientConnection>();
    return FConnection.get();
}

TclTcpProxy* TclTcpClient::ProxyClient() {
    return FProxy;
}

bool TclTcpClient::Active() {
    return CurrentConnection()->Active();
}

void TclTcpClient::Open() {
    // Open on an active connection returns without firing OnOpen or restarting the timer.
    if (Active()) return;
    try {
        InternalOpen();
        StartKeepAliveTimer();
        DoOpen();
    } catch (...) {
        // Clean-up stops the timer and closes without notifying the peer; a socket error raised
        // there is dropped so the rethrow below carries the original failure. DoClose is not
        // called, so a failed open never fires OnClose.
        CleanUpAfterFailure([this] {
            StopKeepAliveTimer();
            InternalClose(false);
        });
        throw;
    }
}

void TclTcpClient::Close() {
    StopKeepAliveTimer();
    // Active is sampled before InternalClose so that OnClose fires only for a connection that was
    // open.
    const bool wasActive = Active();
    InternalClose(true);
    if (wasActive) DoClose();
}

void TclTcpClient::InternalOpen() {
    // A batch size below 1 is refused before any network activity.
    if (GetBatchSize() < 1) RaiseSocketError(InvalidBatchSizeCode);
    OpenConnection(FServer, GetPort());
}

void TclTcpClient::InternalClose(bool ANotifyPeer) {
    TclTcpClientConnection* connection = CurrentConnection();
    // The abort ends every wait of the closing exchange at once.
    connection->Abort();
    // ANotifyPeer is true from Close and false from the clean-up after a failed open.
    connection->Close(ANotifyPeer);
}

std::unique_ptr<TclNetworkStream> TclTcpClient::CreateNetworkStream() {
    return std::make_unique<TclNetworkStream>();
}

void TclTcpClient::OpenConnection(StringView AHost, int APort) {
    // With a proxy, the proxy connects to its own server and sets up the tunnel; this client's
    // network stream (TLS in a subclass) is then installed on the proxy's connection and its
    // session opened over the tunnel.
    if (TclTcpProxy* proxy = ProxyClient()) {
        proxy->Connect(AHost, APort);
        TclTcpClientConnection* tunnel = CurrentConnection();
        tunnel->SetNetworkStream(CreateNetworkStream());
        tunnel->OpenSession();
        return;
    }
    TclTcpClientConnection* connection = CurrentConnection();
    const bool useIpV6 = GetUseIpV6();
    connection->SetNetworkStream(nullptr);
    std::unique_ptr<TclNetworkStream> stream = CreateNetworkStream();
    const TclFirewallSettings& firewall = *FFirewallSettings;
    // An empty firewall server means a direct connection to the resolved target address.
    if (firewall.GetServer().empty()) {
        connection->SetNetworkStream(std::move(stream));
        connection->Open(TclHostResolver::GetIPAddress(AHost, useIpV6), APort);
        return;
    }
    // The SOCKS stream takes ownership of the stream CreateNetworkStream built, as its inner
    // stream.
    std::unique_ptr<TclSocksNetworkStream> socks;
    switch (firewall.GetFirewallType()) {
    case ftSocks4:
        socks = std::make_unique<TclSocks4NetworkStream>(std::move(stream));
        break;
    case ftSocks5:
        socks = std::make_unique<TclSocks5NetworkStream>(std::move(stream));
        break;
    // A firewall type outside ftSocks4 and ftSocks5, such as a stored value of 2, raises with
    // UnsupportedFirewallTypeCode before any connection is opened.
    default:
        throw EclTcpClientError(u"Unsupported firewall type", UnsupportedFirewallTypeCode);
    }
    socks->FTargetPort = APort;
    socks->FUserName = firewall.GetUserName();
    socks->FPassword = firewall.GetPassword();
    // With NeedResolveIP the host name is handed to the SOCKS server unresolved; otherwise it is
    // resolved here, honouring the IPv6 setting.
    socks->FTargetServer =
        firewall.GetNeedResolveIP() ? String(AHost) : TclHostResolver::GetIPAddress(AHost, useIpV6);
    connection->SetNetworkStream(std::move(socks));
    // The socket connects to the SOCKS server's resolved address and port; the target is reached
    // through the SOCKS stream.
    connection->Open(TclHostResolver::GetIPAddress(firewall.GetServer(), useIpV6),
                     firewall.GetPort());
}

// ---- events -----------------------------------------------------------------

void TclTcpClient::DoChanged() {
    if (OnChanged) OnChanged(this);
}

void TclTcpClient::DoOpen() {
    if (OnOpen) OnOpen(this);
}

void TclTcpClient::DoClose() {
    if (OnClose) OnClose(this);
}

void TclTcpClient::Notification(TComponent* AComponent, TOperation AOperation) {
    // Once the proxy is destroyed, CurrentConnection falls back to the owned connection.
    if (AOperation == opRemove && AComponent == FProxy) FProxy = nullptr;
    TComponent::Notification(AComponent, AOperation);
}

// ---- properties -------------------------------------------------------------

void TclTcpClient::SetServer(StringView Value) {
    Change(FServer, Value);
}

void TclTcpClient::SetPort(int Value) {
    // Compares against GetPort, so setting the default port while none is set does nothing: FPort
    // stays -1 and keeps following DefaultPort.
    if (GetPort() == Value) return;
    FPort = Value;
    DoChanged();
}

String TclTcpClient::GetLocalBinding() {
    return CurrentConnection()->GetLocalBinding();
}

void TclTcpClient::SetLocalBinding(StringView Value) {
    if (GetLocalBinding() == Value) return;
    CurrentConnection()->SetLocalBinding(String(Value));
    DoChanged();
}

int TclTcpClient::GetBatchSize() {
    return CurrentConnection()->GetBatchSize();
}

void TclTcpClient::SetBatchSize(int Value) {
    if (GetBatchSize() == Value) return;
    CurrentConnection()->SetBatchSize(Value);
    DoChanged();
}

int TclTcpClient::GetTimeOut() {
    return CurrentConnection()->GetTimeOut();
}

void TclTcpClient::SetTimeOut(int Value) {
    if (GetTimeOut() == Value) return;
    CurrentConnection()->SetTimeOut(Value);
    DoChanged();
}

int TclTcpClient::GetBitsPerSec() {
    return CurrentConnection()->GetBitsPerSec();
}

void TclTcpClient::SetBitsPerSec(int Value) {
    if (GetBitsPerSec() == Value) return;
    CurrentConnection()->SetBitsPerSec(Value);
    DoChanged();
}

bool TclTcpClient::GetUseIpV6() {
    return CurrentConnection()->FUseIpV6;
}

void TclTcpClient::SetUseIpV6(bool Value) {
    if (GetUseIpV6() == Value) return;
    CurrentConnection()->FUseIpV6 = Value;
    DoChanged();
}

void TclTcpClient::SetKeepAlive(int Value) {
    Change(FKeepAlive, Value);
}

void TclTcpClient::SetFirewallSettings(const TclFirewallSettings& Value) {
    if (FFirewallSettings->SameAs(Value)) return;
    FFirewallSettings->Assign(&Value);
    DoChanged();
}

void TclTcpClient::SetProxy(TclTcpProxy* Value) {
    if (FProxy == Value) return;
    // Moves the free notification from the old proxy to the new one, so only the current proxy can
    // clear FProxy on its destruction.
    if (FProxy) FProxy->RemoveFreeNotification(this);
    FProxy = Value;
    if (FProxy) FProxy->FreeNotification(this);
    DoChanged();
}

// ---- keep-alive timer -------------------------------------------------------

// The timer is a window-message timer of the thread's message loop, which
// the transport's waits keep running while a request is in progress.
void TclTcpClient::StartKeepAliveTimer() {
    const TCriticalSectionGuard guard(FAccessor);
    // A keep-alive of 0 or less starts nothing; the interval is set on every start, so a changed
    // value takes effect at the next start.
    if (FKeepAlive <= 0) return;
    // The timer is created once, kept disabled while it is set up, and reused across opens.
    if (!FTimer) {
        FTimer = std::make_unique<TTimer>();
        FTimer->SetEnabled(false);
        FTimer->SetOnTimer([this](TPersistent*) { OnKeepAliveTimer(); });
    }
    FTimer->SetInterval(static_cast<unsigned>(FKeepAlive));
    FTimer->SetEnabled(true);
    FTimerEnabled = true;
}

void TclTcpClient::StopKeepAliveTimer() {
    const TCriticalSectionGuard guard(FAccessor);
    // FTimerEnabled lets a stop on an already stopped timer return early.
    if (!FTimer || !FTimerEnabled) return;
    FTimer->SetEnabled(false);
    FTimerEnabled = false;
}

void TclTcpClient::OnKeepAliveTimer() {
    // Stopping first keeps the timer from firing again while a slow tick runs; the restart reads
    // the current FKeepAlive, so if it was set to 0 meanwhile the timer stays off.
    StopKeepAliveTimer();
    try {
        KeepAliveTick();
    } catch (...) {
        // A failing tick must not stop the ticks that follow.
    }
    StartKeepAliveTimer();
}
