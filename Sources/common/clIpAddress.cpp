/*
 * Wraps Winsock socket addresses built from numeric address text, and resolves host names into
 * such text. TclIPAddress4 keeps a 16-byte sockaddr_in in place. TclIPAddress6 keeps the list
 * getaddrinfo returns for numeric text of either family, uses its first entry, and frees the list
 * on Reset and on destruction. The static factories try the IPv6 parse before the IPv4 one and
 * return the object that accepted the text. The resolvers run Lookup under an event that Abort
 * signals and a time limit taken from FTimeOut, then take an address from the list, which AddrList
 * frees on every path.
 */
#include "clIpAddress.h"

#include "clSocketUtils.h"

#include "RtlStrings.h"
#include "WinDnsLookup.h"
#include "WinSock.h"
#include "WinWait.h"

#include <cstring>

namespace {

std::string AnsiText(StringView text) {
    // The system 8-bit code page is UTF-8.
    return StringToUtf8(text);
}

// Ports are kept in network order, high byte first: the bytes 0x1F and 0x90 read as 0x1F90, which
// is 8080.
std::uint16_t ReadPortBytes(const std::uint8_t* p) {
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

void WritePortBytes(std::uint8_t* p, int port) {
    p[0] = static_cast<std::uint8_t>(port >> 8);
    p[1] = static_cast<std::uint8_t>(port);
}

// Ports are 16-bit; a larger value would be stored cut to its low bits and
// connect somewhere else, so it is refused like a negative one.
void CheckPort(int Value) {
    // Example: 65535 passes, while 65536 and -1 raise InvalidPortCode before any byte is written.
    if (Value < 0 || Value > 0xFFFF) RaiseSocketError(InvalidPortCode);
}

} // namespace

String SockAddrToStr(const ws::SOCKADDR* AAddr) {
    if (!AAddr) return {};
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(AAddr);
    // The address bytes start at offset 4 in a sockaddr_in, after family and port, and at offset 8
    // in a sockaddr_in6, where four bytes of flow information follow the port.
    if (AAddr->sa_family == clAfInet) return TclIPAddress4::AddrToStr(bytes + 4);
    if (AAddr->sa_family == clAfInet6) return TclIPAddress6::AddrToStr(bytes + 8);
    return {};
}

int SockAddrPort(const ws::SOCKADDR* AAddr) {
    if (!AAddr || (AAddr->sa_family != clAfInet && AAddr->sa_family != clAfInet6)) return 0;
    // Both families keep the port at bytes 2 and 3, right after the family, so one read serves
    // both.
    return ReadPortBytes(reinterpret_cast<const std::uint8_t*>(AAddr) + 2);
}

// ---- TclIPAddress ---------------------------------------------------------

bool TclIPAddress::IsHostIP(StringView AHost) {
    if (AHost.empty()) return false;
    // Numeric IPv4 text is accepted by the getaddrinfo parse as well; the IPv4 parse is tried only
    // when that one refuses.
    if (TclIPAddress6().Parse(AHost)) return true;
    return TclIPAddress4().Parse(AHost);
}

std::unique_ptr<TclIPAddress> TclIPAddress::CreateIpAddress(StringView AHost) {
    auto v6 = std::make_unique<TclIPAddress6>();
    if (v6->Parse(AHost)) return v6;
    auto v4 = std::make_unique<TclIPAddress4>();
    if (v4->Parse(AHost)) return v4;
    // Text that neither parse accepts, a host name included, raises instead of returning null, so
    // names must go through a resolver first.
    RaiseSocketError(InvalidAddressCode);
}

std::unique_ptr<TclIPAddress> TclIPAddress::CreateNone(int AddrFamily) {
    auto a = std::make_unique<TclIPAddress6>();
    a->None(AddrFamily);
    return a;
}

std::unique_ptr<TclIPAddress> TclIPAddress::CreateAny(int AddrFamily) {
    auto a = std::make_unique<TclIPAddress6>();
    a->Any(AddrFamily);
    return a;
}

std::unique_ptr<TclIPAddress> TclIPAddress::CreateBindingIpAddress(StringView AHost,
                                                                   int AddrFamily) {
    // An empty host binds to the wildcard address of the family; any other text must be numeric.
    if (!AHost.empty()) return CreateIpAddress(AHost);
    return CreateAny(AddrFamily);
}

std::unique_ptr<TclIPAddress> TclIPAddress::CreateBindingIpAddress(StringView AHost,
                                                                   bool AUseIpV6) {
    return CreateBindingIpAddress(AHost, AUseIpV6 ? clAfInet6 : clAfInet);
}

// ---- TclIPAddress4 --------------------------------------------------------
// FSockAddr is a Winsock sockaddr_in: family (2 bytes, host order), port
// (network order), address (network order), 8 bytes of zero.

const ws::SOCKADDR* TclIPAddress4::Address() const {
    return reinterpret_cast<const ws::SOCKADDR*>(FSockAddr);
}

int TclIPAddress4::AddressFamily() const {
    return Address()->sa_family;
}

int TclIPAddress4::Port() const {
    return ReadPortBytes(FSockAddr + 2);
}

void TclIPAddress4::Reset() {
    std::memset(FSockAddr, 0, sizeof FSockAddr);
}

bool TclIPAddress4::Parse(StringView AHost) {
    Reset();
    // inet_addr returns the address already in network order, so its four bytes are copied
    // unchanged to offset 4.
    const std::uint32_t a = ws::inet_addr(AnsiText(AHost).c_str());
    if (a == ws::INADDR_NONE_) return false;
    const std::uint16_t family = clAfInet;
    // The family is copied in host order, as the sockaddr layout expects, while the port and the
    // address stay in network order.
    std::memcpy(FSockAddr, &family, 2);
    std::memcpy(FSockAddr + 4, &a, 4);
    return true;
}

void TclIPAddress4::None(int AddrFamily) {
    // Only AF_INET is accepted here; an IPv6 family raises InvalidAddressFamilyCode.
    if (AddrFamily != clAfInet) RaiseSocketError(InvalidAddressFamilyCode);
    Reset();
    const std::uint16_t family = clAfInet;
    std::memcpy(FSockAddr, &family, 2);
}

void TclIPAddress4::Any(int AddrFamily) {
    None(AddrFamily);
    std::memset(FSockAddr + 4, 0, 4);
}

void TclIPAddress4::SetPort(int Value) {
    CheckPort(Value);
    WritePortBytes(FSockAddr + 2, Value);
}

String TclIPAddress4::ToString() const {
    return AddrToStr(FSockAddr + 4);
}

String TclIPAddress4::AddrToStr(const std::uint8_t* AAddr) {
    std::string text;
    for (int i = 0; i < 4; ++i) {
        if (i) text += '.';
        text += std::to_string(AAddr[i]);
    }
    return Utf8ToString(text);
}

bool TclIPAddress4::IsPrivateUseIP(StringView AIP) {
    if (AIP.starts_with(u"192.168.") || AIP.starts_with(u"10.")) return true;
    if (!AIP.starts_with(u"172.")) return false;
    StringView rest = AIP.substr(4);
    rest = rest.substr(0, rest.find(u'.'));
    // A field that is not a number counts as 0.
    std::uint32_t value = 0;
    if (rest.empty()) return false;
    for (char16_t c : rest) {
        if (c < u'0' || c > u'9') return false;
        value = value * 10 + static_cast<std::uint32_t>(c - u'0');
        if (value > 0xFFFFFF) value &= 0xFFFFFF; // only the low 8 bits matter
    }
    const std::uint32_t low = value & 0xFF;
    return low >= 16 && low <= 31;
}

// ---- TclIPAddress6 --------------------------------------------------------

TclIPAddress6::~TclIPAddress6() {
    // The object owns the getaddrinfo list, so destruction frees it; copying is deleted for the
    // same reason.
    Reset();
}

bool TclIPAddress6::IsIpV6() const {
    return AddressFamily() == clAfInet6;
}

const ws::SOCKADDR* TclIPAddress6::Address() const {
    // Before a successful Parse there is no list, and every accessor reports null or zero.
    return FAddrInfo ? FAddrInfo->ai_addr : nullptr;
}

int TclIPAddress6::AddressFamily() const {
    return FAddrInfo ? FAddrInfo->ai_family : 0;
}

int TclIPAddress6::AddressLength() const {
    return FAddrInfo ? static_cast<int>(FAddrInfo->ai_addrlen) : 0;
}

int TclIPAddress6::Port() const {
    const int family = AddressFamily();
    if (family != clAfInet && family != clAfInet6) return 0;
    return SockAddrPort(Address());
}

void TclIPAddress6::Reset() {
    if (FAddrInfo) ws::freeaddrinfo(FAddrInfo);
    FAddrInfo = nullptr;
}

bool TclIPAddress6::Parse(StringView AHost) {
    Reset();
    ws::ADDRINFOA hints;
    hints.ai_flags = ws::AI_NUMERICHOST_;
    const std::string text = AnsiText(AHost);
    // AI_NUMERICHOST keeps getaddrinfo from asking a name server, so a host name fails here
    // instead of being looked up. Success needs both a zero result and a non-null list.
    return ws::getaddrinfo(text.c_str(), nullptr, &hints, &FAddrInfo) == 0 && FAddrInfo;
}

void TclIPAddress6::None(int AddrFamily) {
    if (AddrFamily != clAfInet && AddrFamily != clAfInet6)
        RaiseSocketError(InvalidAddressFamilyCode);
    if (!Parse(AddrFamily == clAfInet6 ? u"::" : u"0.0.0.0")) RaiseSocketError(InvalidAddressCode);
}

void TclIPAddress6::Any(int AddrFamily) {
    // The texts None parses already are the wildcard addresses.
    None(AddrFamily);
}

void TclIPAddress6::SetPort(int Value) {
    CheckPort(Value);
    const int family = AddressFamily();
    // Without a parsed address there is no sockaddr to write into, so the call raises instead of
    // touching a null list.
    if (family != clAfInet && family != clAfInet6) RaiseSocketError(InvalidAddressCode);
    // The port is written into the sockaddr inside the list, so Port, Address and ToString see it
    // at once.
    WritePortBytes(reinterpret_cast<std::uint8_t*>(FAddrInfo->ai_addr) + 2, Value);
}

String TclIPAddress6::ToString() const {
    return SockAddrToStr(Address());
}

String TclIPAddress6::AddrToStr(const std::uint8_t* AAddr) {
    std::uint16_t groups[8];
    for (int i = 0; i < 8; ++i)
        groups[i] = static_cast<std::uint16_t>((AAddr[2 * i] << 8) | AAddr[2 * i + 1]);
    // Only the first run of zero groups may be compressed, and only when it is
    // two or more groups long.
    int runStart = -1, runLength = 0;
    // Only the first zero group found starts the run: in 1:0:2:0:0:0:0:3 that run is one group
    // long, so nothing is compressed.
    for (int i = 0; i < 8; ++i) {
        if (groups[i] != 0) continue;
        runStart = i;
        while (i < 8 && groups[i] == 0)
            ++i;
        runLength = i - runStart;
        break;
    }
    static const char* kHex = "0123456789ABCDEF";
    std::string text;
    for (int i = 0; i < 8; ++i) {
        // Example: the groups 2001 0DB8 0 0 0 0 0 1 give runStart 2 and runLength 5. At group 2,
        // "::" is appended and i jumps to 6, the loop moves on to 7, and the result is
        // "2001:DB8::1". Eight zero groups give just "::".
        if (runLength >= 2 && i == runStart) {
            text += "::";
            i += runLength - 1;
            continue;
        }
        // No colon is added after "::" or at the start of the text, since the last character is
        // then ':' or there is none.
        if (!text.empty() && text.back() != ':') text += ':';
        char digits[5];
        int n = 0;
        bool started = false;
        for (int shift = 12; shift >= 0; shift -= 4) {
            const int d = (groups[i] >> shift) & 0xF;
            // Leading zero digits are skipped, but the last digit is always written, so a zero
            // group reads "0" and 0x0DB8 reads "DB8".
            if (d || started || shift == 0) {
                digits[n++] = kHex[d];
                started = true;
            }
        }
        text.append(digits, static_cast<std::size_t>(n));
    }
    return Utf8ToString(text);
}

// ---- Host resolvers -------------------------------------------------------

namespace {

// Releases a lookup's list on every path.
struct AddrList {
    ws::ADDRINFOA* List = nullptr;
    ~AddrList() {
        if (List) ws::freeaddrinfo(List);
    }
};

void AddAll(const ws::ADDRINFOA* AList, TStrings& AOut) {
    // Entries of any other family are skipped, and the order of the list is kept.
    for (const ws::ADDRINFOA* a = AList; a; a = a->ai_next)
        if (a->ai_family == clAfInet || a->ai_family == clAfInet6)
            AOut.Add(SockAddrToStr(a->ai_addr));
}

} // namespace

TclHostResolver::TclHostResolver() {
    // The event resets manually and starts unsignaled, so it stays set after Abort until the next
    // Lookup resets it.
    FAbortEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!FAbortEvent) RaiseSocketSystemError(ws::WSAENOBUFS);
}

TclHostResolver::~TclHostResolver() {
    CloseHandle(FAbortEvent);
}

void TclHostResolver::Abort() {
    FIsAborted = true;
    SetEvent(FAbortEvent);
}

ws::ADDRINFOA* TclHostResolver::Lookup(StringView AHostName, int AFamily) {
    FIsAborted = false;
    // Resetting here keeps an Abort from an earlier lookup from ending this one at once.
    ResetEvent(FAbortEvent);
    int error = 0;
    ws::ADDRINFOA* list = nullptr;
    // A negative FTimeOut waits without limit; the default of 5000 waits five seconds.
    const DWORD limit = FTimeOut < 0 ? INFINITE : static_cast<DWORD>(FTimeOut);
    switch (
        ws::LookupHost(AnsiText(AHostName).c_str(), AFamily, FAbortEvent, limit, &error, &list)) {
    case ws::DnsLookupStatus::TimedOut:
        RaiseSocketError(TimeoutErrorCode);
    case ws::DnsLookupStatus::QuitRequested:
        RaiseSocketError(QuitRequestedCode);
    case ws::DnsLookupStatus::Aborted:
        // An aborted lookup has no address to give; an empty text would
        // only fail later as an invalid address.
        RaiseSocketError(ConnectionNotActiveCode);
    case ws::DnsLookupStatus::Done:
        break;
    }
    // A lookup that completes with a resolver error raises it as a system socket error, so any
    // returned list comes from a lookup without error.
    if (error) RaiseSocketSystemError(error);
    return list;
}

String TclHostResolver::GetIPAddress(StringView AHostName, bool AUseIpV6) {
    return TclHostResolver6(AUseIpV6).ResolveIP(AHostName);
}

void TclHostResolver::GetIPAddressList(StringView AHostName, TStrings& AList, bool AUseIpV6) {
    TclHostResolver6(AUseIpV6).ResolveIPList(AHostName, AList);
}

String TclHostResolver::GetLocalHost() {
    char name[256] = {};
    // The name buffer is zero-filled and one byte is held back, so the text always ends in a zero;
    // a failing call gives an empty name.
    if (ws::gethostname(name, sizeof name - 1) != 0) return {};
    return Utf8ToString(name);
}

String TclHostResolver6::ResolveIP(StringView AHostName) {
    // Numeric text is returned unchanged, and no lookup is made.
    if (TclIPAddress::IsHostIP(AHostName)) return String(AHostName);
    AddrList found{Lookup(AHostName, ws::AF_UNSPEC_)};
    const int wanted = FUseIpV6 ? clAfInet6 : clAfInet;
    // Example with FUseIpV6 set: a list of an IPv4 address followed by an IPv6 one yields the IPv6
    // one, and an IPv4-only list yields its first entry. The text is built before found frees the
    // list on return.
    for (const ws::ADDRINFOA* a = found.List; a; a = a->ai_next)
        if (a->ai_family == wanted) return SockAddrToStr(a->ai_addr);
    // None of the preferred family: the first address of the other one.
    return SockAddrToStr(found.List->ai_addr);
}

void TclHostResolver6::ResolveIPList(StringView AHostName, TStrings& AList) {
    // The list is cleared first, so afterwards it holds only this name's addresses.
    AList.Clear();
    AddrList found{Lookup(AHostName, ws::AF_UNSPEC_)};
    AddAll(found.List, AList);
}

String TclHostResolver4::ResolveIP(StringView AHostName) {
    if (TclIPAddress::IsHostIP(AHostName)) return String(AHostName);
    // AF_INET restricts the lookup itself, so the first entry is taken without a family check.
    AddrList found{Lookup(AHostName, ws::AF_INET_)};
    return SockAddrToStr(found.List->ai_addr);
}

void TclHostResolver4::ResolveIPList(StringView AHostName, TStrings& AList) {
    AList.Clear();
    AddrList found{Lookup(AHostName, ws::AF_INET_)};
    AddAll(found.List, AList);
}
