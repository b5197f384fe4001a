/*
 * Checks the address classes against fixed cases and against the system parser. IPv6 text is built
 * from 16 bytes through AddrToStr, compared with expected strings, and fed back through inet_pton
 * and the class's own Parse over thousands of random addresses. Further tests cover numeric-only
 * parsing and the factory functions, port and family checks on both address kinds, and which
 * dotted texts count as private-use IPv4.
 */
#include "SocketErrors.h"

#include "clIpAddress.h"
#include "clSocketUtils.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <random>

using testing_support::SocketErrorCode;

namespace {

// Packs up to eight 16-bit groups into 16 bytes, high byte first; groups not given stay zero. For
// 0xFE80 the bytes are FE, then 80.
std::array<std::uint8_t, 16> Groups(std::initializer_list<std::uint16_t> groups) {
    std::array<std::uint8_t, 16> bytes{};
    int i = 0;
    for (std::uint16_t g : groups) {
        bytes[static_cast<std::size_t>(2 * i)] = static_cast<std::uint8_t>(g >> 8);
        bytes[static_cast<std::size_t>(2 * i + 1)] = static_cast<std::uint8_t>(g);
        ++i;
    }
    return bytes;
}

String V6(std::initializer_list<std::uint16_t> groups) {
    return TclIPAddress6::AddrToStr(Groups(groups).data());
}

} // namespace

TEST(IpAddress, Ipv6TextCompressesOnlyTheFirstLongZeroRun) {
    EXPECT_EQ(V6({0, 0, 0, 0, 0, 0, 0, 1}), u"::1");
    EXPECT_EQ(V6({0, 0, 0, 0, 0, 0, 0, 0}), u"::");
    // The first zero run is a single group, so nothing is compressed, not even the longer run
    // after it.
    EXPECT_EQ(V6({1, 0, 2, 0, 0, 0, 0, 3}), u"1:0:2:0:0:0:0:3");
    // Hex digits come out in upper case.
    EXPECT_EQ(V6({0xFE80, 0, 0, 0, 0, 0, 0, 0}), u"FE80::");
    // Two runs of two zeros: only the first becomes ::.
    EXPECT_EQ(V6({0x2001, 0xDB8, 0, 0, 1, 0, 0, 1}), u"2001:DB8::1:0:0:1");
    // The first run is compressed, even though the later run is longer.
    EXPECT_EQ(V6({0, 0, 0xA, 0, 0, 0, 0, 0}), u"::A:0:0:0:0:0");
}

// Whatever the compression, the text must parse back to the same address.
TEST(IpAddress, Ipv6TextRoundTripsThroughTheSystemParser) {
    // A fixed seed gives the same addresses on every run.
    std::mt19937 rng(11);
    for (int n = 0; n < 5000; ++n) {
        std::array<std::uint8_t, 16> bytes{};
        for (int g = 0; g < 8; ++g) {
            // Mostly zero groups, so that every run shape occurs.
            const std::uint16_t v = (rng() % 3 == 0) ? static_cast<std::uint16_t>(rng()) : 0;
            bytes[static_cast<std::size_t>(2 * g)] = static_cast<std::uint8_t>(v >> 8);
            bytes[static_cast<std::size_t>(2 * g + 1)] = static_cast<std::uint8_t>(v);
        }
        const std::string text = StringToUtf8(TclIPAddress6::AddrToStr(bytes.data()));
        std::array<std::uint8_t, 16> back{};
        // inet_pton must accept the text and give back the same bytes.
        ASSERT_EQ(inet_pton(AF_INET6, text.c_str(), back.data()), 1) << text;
        EXPECT_EQ(back, bytes) << text;
        TclIPAddress6 parsed;
        // The class's own Parse must accept the text too, and ToString must print it unchanged.
        ASSERT_TRUE(parsed.Parse(Utf8ToString(text))) << text;
        EXPECT_EQ(StringToUtf8(parsed.ToString()), text);
    }
}

TEST(IpAddress, NumericTextOnly) {
    EXPECT_TRUE(TclIPAddress::IsHostIP(u"127.0.0.1"));
    EXPECT_TRUE(TclIPAddress::IsHostIP(u"::1"));
    EXPECT_FALSE(TclIPAddress::IsHostIP(u"localhost"));
    EXPECT_FALSE(TclIPAddress::IsHostIP(u""));
    // The all-ones address is refused by Parse.
    EXPECT_FALSE(TclIPAddress4().Parse(u"255.255.255.255"));
    // Host names are not resolved; they raise InvalidAddressCode.
    EXPECT_EQ(SocketErrorCode([] { TclIPAddress::CreateIpAddress(u"example.net"); }),
              InvalidAddressCode);

    auto v4 = TclIPAddress::CreateIpAddress(u"10.1.2.3");
    EXPECT_EQ(v4->AddressFamily(), clAfInet);
    EXPECT_EQ(v4->ToString(), u"10.1.2.3");
    auto v6 = TclIPAddress::CreateIpAddress(u"fe80::1");
    EXPECT_EQ(v6->AddressFamily(), clAfInet6);
    EXPECT_TRUE(v6->IsIpV6());
    EXPECT_EQ(v6->ToString(), u"FE80::1");
}

TEST(IpAddress, PortsAndFamilies) {
    for (TclIPAddress* a : {static_cast<TclIPAddress*>(new TclIPAddress4),
                            static_cast<TclIPAddress*>(new TclIPAddress6)}) {
        // Frees each object at the end of its pass.
        std::unique_ptr<TclIPAddress> owner(a);
        // Both kinds are set to the IPv4 any address, so both print 0.0.0.0.
        a->Any(clAfInet);
        a->SetPort(65535);
        EXPECT_EQ(a->Port(), 65535);
        // A port of 16 bits: larger values are refused, not cut.
        EXPECT_EQ(SocketErrorCode([&] { a->SetPort(65536); }), InvalidPortCode);
        EXPECT_EQ(SocketErrorCode([&] { a->SetPort(-1); }), InvalidPortCode);
        // The refused values leave the earlier port in place.
        EXPECT_EQ(a->Port(), 65535);
        EXPECT_EQ(a->ToString(), u"0.0.0.0");
        EXPECT_EQ(SocketErrorCode([&] { a->None(7); }), InvalidAddressFamilyCode);
    }
    EXPECT_EQ(SocketErrorCode([] { TclIPAddress4().None(clAfInet6); }), InvalidAddressFamilyCode);
    auto any6 = TclIPAddress::CreateAny(clAfInet6);
    EXPECT_EQ(any6->ToString(), u"::");
    // A default-constructed IPv6 address reports port 0 and refuses a new port with
    // InvalidAddressCode.
    TclIPAddress6 empty;
    EXPECT_EQ(empty.Port(), 0);
    EXPECT_EQ(SocketErrorCode([&] { empty.SetPort(80); }), InvalidAddressCode);
    // With the flag set, an empty binding address gives the IPv6 any address.
    EXPECT_EQ(TclIPAddress::CreateBindingIpAddress(u"", true)->ToString(), u"::");
    EXPECT_EQ(TclIPAddress::CreateBindingIpAddress(u"127.0.0.2", true)->ToString(), u"127.0.0.2");
}

TEST(IpAddress, PrivateUseRanges) {
    for (auto ip : {u"192.168.1.1", u"10.0.0.1", u"172.16.0.1", u"172.31.255.255", u"172.272.0.1"})
        EXPECT_TRUE(TclIPAddress4::IsPrivateUseIP(ip)) << StringToUtf8(ip);
    for (auto ip : {u"172.32.0.1", u"172.15.0.1", u"172.x.0.1", u"11.0.0.1", u"192.169.0.1"})
        EXPECT_FALSE(TclIPAddress4::IsPrivateUseIP(ip)) << StringToUtf8(ip);
}
