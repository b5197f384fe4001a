/*
 * Converts between UTF-16 String text and bytes in three ways: UTF-8 through the shared conversion
 * helpers, and little- or big-endian UTF-16 by splitting each code unit into two bytes. Four
 * shared instances in the anonymous namespace are handed out by the static accessors, and
 * IsStandardEncoding recognises them by address. GetBufferEncoding compares preambles against the
 * start of a buffer, picks an encoding if the caller gave none, and returns how many leading bytes
 * to skip.
 */
#include "RtlEncoding.h"

#include <cstring>

TEncoding::~TEncoding() = default;

TBytes TUTF8Encoding::GetBytes(StringView text) const { return StringToUtf8Bytes(text); }

String TUTF8Encoding::GetString(const std::uint8_t* data, std::size_t size) const {
    return Utf8ToString(data, size);
}

TBytes TUTF8Encoding::GetPreamble() const {
    // Only the instance built with true has a preamble, so gAnsi never matches a byte-order mark.
    return FPreamble ? TBytes{0xEF, 0xBB, 0xBF} : TBytes{};
}

TBytes TUnicodeEncoding::GetBytes(StringView text) const {
    // Each code unit becomes low byte then high byte: "Ab" gives 41 00 62 00.
    TBytes out(text.size() * 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        out[2 * i] = static_cast<std::uint8_t>(text[i] & 0xFF);
        out[2 * i + 1] = static_cast<std::uint8_t>(text[i] >> 8);
    }
    return out;
}

String TUnicodeEncoding::GetString(const std::uint8_t* data, std::size_t size) const {
    // Integer division drops an odd last byte here: 5 bytes give 2 characters, then U+FFFD below.
    String out(size / 2, u'\0');
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    // A trailing odd byte is half a character: it stays visible as U+FFFD
    // rather than vanishing from the text without a trace.
    if (size % 2) out.push_back(u'\uFFFD');
    return out;
}

TBytes TBigEndianUnicodeEncoding::GetBytes(StringView text) const {
    TBytes out(text.size() * 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        out[2 * i] = static_cast<std::uint8_t>(text[i] >> 8);
        out[2 * i + 1] = static_cast<std::uint8_t>(text[i] & 0xFF);
    }
    return out;
}

String TBigEndianUnicodeEncoding::GetString(const std::uint8_t* data, std::size_t size) const {
    String out(size / 2, u'\0');
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char16_t>((data[2 * i] << 8) | data[2 * i + 1]);
    if (size % 2) out.push_back(u'\uFFFD');
    return out;
}

namespace {
TUTF8Encoding gUtf8{true};
TUTF8Encoding gAnsi{false};
TUnicodeEncoding gUnicode;
TBigEndianUnicodeEncoding gBigEndian;

bool StartsWith(const std::uint8_t* data, std::size_t size, const TBytes& prefix) {
    // An empty prefix never matches, so an encoding without a preamble makes its caller skip 0
    // bytes.
    return !prefix.empty() && size >= prefix.size() &&
           std::memcmp(data, prefix.data(), prefix.size()) == 0;
}
} // namespace

TEncoding* TEncoding::UTF8() { return &gUtf8; }
TEncoding* TEncoding::Unicode() { return &gUnicode; }
TEncoding* TEncoding::BigEndianUnicode() { return &gBigEndian; }
TEncoding* TEncoding::ANSI() { return &gAnsi; }

bool TEncoding::IsStandardEncoding(const TEncoding* e) {
    // Compares addresses, so a separately built TUTF8Encoding is not standard even if it behaves
    // the same.
    return e == &gUtf8 || e == &gAnsi || e == &gUnicode || e == &gBigEndian;
}

std::size_t TEncoding::GetBufferEncoding(const std::uint8_t* data, std::size_t size,
                                         TEncoding*& encoding) {
    // A caller-chosen encoding is kept as is; only its own preamble is checked and skipped.
    if (encoding) {
        const TBytes preamble = encoding->GetPreamble();
        return StartsWith(data, size, preamble) ? preamble.size() : 0;
    }
    for (TEncoding* candidate : {UTF8(), Unicode(), BigEndianUnicode()}) {
        const TBytes preamble = candidate->GetPreamble();
        if (StartsWith(data, size, preamble)) {
            encoding = candidate;
            return preamble.size();
        }
    }
    // No known preamble found: fall back to Default() and skip nothing.
    encoding = Default();
    return 0;
}
