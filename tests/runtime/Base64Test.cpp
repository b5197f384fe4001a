// Base64 against the test vectors of RFC 4648, and the input it refuses.
#include "RtlBase64.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Copies each char of text as one byte.
TBytes Bytes(const std::string& text) {
    return TBytes(text.begin(), text.end());
}

} // namespace

TEST(Base64, Rfc4648Vectors) {
    const std::pair<const char*, const char16_t*> vectors[] = {
        {"", u""},
        {"f", u"Zg=="},
        {"fo", u"Zm8="},
        {"foo", u"Zm9v"},
        {"foob", u"Zm9vYg=="},
        {"fooba", u"Zm9vYmE="},
        {"foobar", u"Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : vectors) {
        EXPECT_EQ(Base64Encode(Bytes(plain)), encoded);
        // This starts with other bytes, so the check below shows that decoding replaces the output
        // instead of appending to it.
        TBytes decoded{1, 2, 3};
        EXPECT_TRUE(Base64Decode(encoded, decoded));
        EXPECT_EQ(decoded, Bytes(plain));
    }
    // Every byte value, and the two characters beyond letters and digits.
    TBytes all;
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<std::uint8_t>(i));
    TBytes back;
    ASSERT_TRUE(Base64Decode(Base64Encode(all), back));
    EXPECT_EQ(back, all);
    // 0xFB 0xFF is 11111011 11111111. In six-bit groups, with two zero bits added, that is 62, 63
    // and 60, which encode as '+', '/' and '8', plus one '='.
    EXPECT_EQ(Base64Encode(TBytes{0xFB, 0xFF}), u"+/8=");
}

TEST(Base64, LenientAboutBlanksAndPaddingStrictAboutTheRest) {
    TBytes out;
    EXPECT_TRUE(Base64Decode(u" Zm9v\r\nYmE", out));
    EXPECT_EQ(out, Bytes("fooba"));
    for (const char16_t* bad : {u"Zm9v*", u"Zg==Zg==", u"Z", u"Zm9vY", u"Zg===", u"\u00C4Zg="}) {
        // Each failed decode must leave this empty, not stale.
        out = {9};
        EXPECT_FALSE(Base64Decode(bad, out)) << std::u16string(bad).size();
        EXPECT_TRUE(out.empty());
    }
}
