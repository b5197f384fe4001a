// Socket addresses made from numeric address text, and the host resolvers
// that turn a host name into such text. The transport connects only to
// numeric addresses: the resolver runs first, then CreateIpAddress.
#pragma once

#include "RtlString.h"

#include <cstdint>
#include <memory>

class TStrings;

namespace ws {
struct ADDRINFOA;
struct SOCKADDR;
} // namespace ws

inline constexpr int clAfInet = 2;
inline constexpr int clAfInet6 = 23;

class TclIPAddress {
public:
    virtual ~TclIPAddress() = default;

    virtual bool IsIpV6() const = 0;
    virtual const ws::SOCKADDR* Address() const = 0;
    virtual int AddressFamily() const = 0;
    virtual int AddressLength() const = 0;
    virtual int Port() const = 0;
    virtual void Reset() = 0;
    virtual bool Parse(StringView AHost) = 0;
    virtual void None(int AddrFamily) = 0;
    virtual void Any(int AddrFamily) = 0;
    virtual void SetPort(int Value) = 0;
    virtual String ToString() const = 0;

    static bool IsHostIP(StringView AHost);
    static std::unique_ptr<TclIPAddress> CreateIpAddress(StringView AHost);
    static std::unique_ptr<TclIPAddress> CreateNone(int AddrFamily);
    static std::unique_ptr<TclIPAddress> CreateAny(int AddrFamily);
    static std::unique_ptr<TclIPAddress> CreateBindingIpAddress(StringView AHost, int AddrFamily);
    static std::unique_ptr<TclIPAddress> CreateBindingIpAddress(StringView AHost, bool AUseIpV6);
};

// One IPv4 socket address.
class TclIPAddress4 : public TclIPAddress {
public:
    TclIPAddress4() { Reset(); }

    bool IsIpV6() const override { return false; }
    const ws::SOCKADDR* Address() const override;
    int AddressFamily() const override;
    int AddressLength() const override { return 16; }
    int Port() const override;
    void Reset() override;
    bool Parse(StringView AHost) override;
    void None(int AddrFamily) override;
    void Any(int AddrFamily) override;
    void SetPort(int Value) override;
    String ToString() const override;

    // Dotted text of four address bytes (network order).
    static String AddrToStr(const std::uint8_t* AAddr);
    static bool IsPrivateUseIP(StringView AIP);

private:
    std::uint8_t FSockAddr[16];
};

// The address list of a numeric text (IPv4 or IPv6); its first entry is used.
class TclIPAddress6 : public TclIPAddress {
public:
    TclIPAddress6() = default;
    ~TclIPAddress6() override;
    TclIPAddress6(const TclIPAddress6&) = delete;
    TclIPAddress6& operator=(const TclIPAddress6&) = delete;

    bool IsIpV6() const override;
    const ws::SOCKADDR* Address() const override;
    int AddressFamily() const override;
    int AddressLength() const override;
    int Port() const override;
    void Reset() override;
    bool Parse(StringView AHost) override;
    void None(int AddrFamily) override;
    void Any(int AddrFamily) override;
    void SetPort(int Value) override;
    String ToString() const override;

    // Text of the sixteen bytes of an IPv6 address (network order): upper-case
    // groups, the first run of two or more zero groups written as "::".
    static String AddrToStr(const std::uint8_t* AAddr);

private:
    ws::ADDRINFOA* FAddrInfo = nullptr;
};

// Text of a socket address of either family (empty for another family).
String SockAddrToStr(const ws::SOCKADDR* AAddr);
// Port of a socket address of either family, host order.
int SockAddrPort(const ws::SOCKADDR* AAddr);

// Host resolvers. The lookup runs inside the window wait: the window stays
// live while a name server is slow, and Abort (say, from a window message
// handler) ends the lookup at once.
class TclHostResolver {
public:
    TclHostResolver();
    virtual ~TclHostResolver();
    TclHostResolver(const TclHostResolver&) = delete;
    TclHostResolver& operator=(const TclHostResolver&) = delete;

    // Numeric text is returned unchanged.
    virtual String ResolveIP(StringView AHostName) = 0;
    virtual void ResolveIPList(StringView AHostName, TStrings& AList) = 0;
    void Abort();

    static String GetIPAddress(StringView AHostName, bool AUseIpV6 = false);
    static void GetIPAddressList(StringView AHostName, TStrings& AList, bool AUseIpV6 = false);
    static String GetLocalHost();

    // Milliseconds the lookup may take.
    int FTimeOut = 5000;
    bool FIsAborted = false;

protected:
    // The addresses of the name (raises on failure, time-out and abort);
    // release with ws::freeaddrinfo.
    ws::ADDRINFOA* Lookup(StringView AHostName, int AFamily);

private:
    void* FAbortEvent = nullptr;
};

// Any family; with FUseIpV6 the first IPv6 address is preferred, otherwise
// the first IPv4 one.
class TclHostResolver6 : public TclHostResolver {
public:
    explicit TclHostResolver6(bool AUseIpV6) : FUseIpV6(AUseIpV6) {}
    String ResolveIP(StringView AHostName) override;
    void ResolveIPList(StringView AHostName, TStrings& AList) override;

    bool FUseIpV6;
};

// IPv4 addresses only.
class TclHostResolver4 : public TclHostResolver {
public:
    String ResolveIP(StringView AHostName) override;
    void ResolveIPList(StringView AHostName, TStrings& AList) override;
};
