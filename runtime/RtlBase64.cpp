/*
 * Encodes bytes as Base64 digits from the alphabet table and decodes them back. Encoding packs
 * each group of up to three bytes into 24 bits and writes four digits, padding short groups with
 * "=". Decoding shifts 6-bit digit values into an accumulator, emits three bytes per four digits,
 * then turns any leftover digits into the last bytes.
 */
#include "RtlBase64.h"

namespace {

constexpr char16_t kAlphabet[] =
    u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int DigitValue(char16_t c) {
    if (c >= u'A' && c <= u'Z') return c - u'A';
    if (c >= u'a' && c <= u'z') return c - u'a' + 26;
    if (c >= u'0' && c <= u'9') return c - u'0' + 52;
    if (c == u'+') return 62;
    if (c == u'/') return 63;
    return -1;
}

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

} // namespace

String Base64Encode(const std::uint8_t* AData, std::size_t ASize) {
    String text;
    // Four characters per started group of three bytes: 4 bytes give 8.
    text.reserve((ASize + 2) / 3 * 4);
    for (std::size_t i = 0; i < ASize; i += 3) {
        const std::size_t n = ASize - i < 3 ? ASize - i : 3;
        std::uint32_t bits = std::uint32_t{AData[i]} << 16;
        if (n > 1) bits |= std::uint32_t{AData[i + 1]} << 8;
        if (n > 2) bits |= AData[i + 2];
        // A group of n bytes yields n + 1 digits; n = 1 gives two digits then "==".
        for (std::size_t k = 0; k < 4; ++k)
            text.push_back(k <= n ? kAlphabet[(bits >> (18 - 6 * k)) & 0x3F] : u'=');
    }
    return text;
}

String Base64Encode(const TBytes& ABytes) {
    return Base64Encode(ABytes.data(), ABytes.size());
}

bool Base64Decode(StringView AText, TBytes& ABytes) {
    ABytes.clear();
    std::uint32_t bits = 0;
    int count = 0;
    int padding = 0;
    for (char16_t c : AText) {
        if (IsBlank(c)) continue;
        if (c == u'=') {
            ++padding;
            continue;
        }
        const int v = DigitValue(c);
        // Once any "=" has been seen, a further digit is data after padding.
        if (v < 0 || padding) {
            ABytes.clear();
            return false;
        }
        bits = bits << 6 | static_cast<std::uint32_t>(v);
        if (++count == 4) {
            ABytes.push_back(static_cast<std::uint8_t>(bits >> 16));
            ABytes.push_back(static_cast<std::uint8_t>(bits >> 8));
            ABytes.push_back(static_cast<std::uint8_t>(bits));
            bits = 0;
            count = 0;
        }
    }
    // One leftover digit holds only 6 bits, too few for a byte.
    if (count == 1 || padding > 2) {
        ABytes.clear();
        return false;
    }
    // Two digits hold 12 bits and give one byte (top 8); three hold 18 and give two, dropping the
    // low 2 bits.
    if (count == 2) ABytes.push_back(static_cast<std::uint8_t>(bits >> 4));
    if (count == 3) {
        ABytes.push_back(static_cast<std::uint8_t>(bits >> 10));
        ABytes.push_back(static_cast<std::uint8_t>(bits >> 2));
    }
    return true;
}
