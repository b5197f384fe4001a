/*
 * Converts between text and bytes in a named character set. platform::TCodePage does the
 * conversion, pure-ASCII text in an ASCII-compatible set takes a shortcut, and built-in UTF-8
 * coding takes over when the converter fails. Bytes can also be checked for well-formed UTF-8.
 * Translation runs between a set and the ANSI code page, both for strings that hold one byte per
 * character and for streams.
 */
#include "clTranslator.h"

#include "PlatformCodePage.h"

#include <algorithm>
#include <limits>

namespace {

// The character put out for each malformed UTF-8 sequence by GetStringFromUtf8.
constexpr char16_t kBadUtf8Char = 0x20AC;

// Character sets that write ASCII as the same bytes (the empty name is the
// ANSI code page, UTF-8). Text in ASCII throughout converts there without
// opening a converter: request lines, header fields and URLs take this way
// on every exchange.
bool IsAsciiCompatible(StringView charSet) {
    return charSet.empty() || SameText(charSet, u"us-ascii") || SameText(charSet, u"utf-8") ||
           SameText(charSet, u"iso-8859-1");
}

// Serves both char16_t text and bytes: any unit of 0x80 or more is non-ASCII, so a char16_t of
// 0x100 fails as well.
template <class Char> bool IsAscii(const Char* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i)
        if (data[i] >= 0x80) return false;
    return true;
}

// Text to bytes with the platform converter; when the converter itself fails
// the text goes out through the built-in codec, which is the ANSI code page.
TBytes Encode(StringView text, StringView charSet) {
    // Each ASCII char16_t becomes the byte of the same value, with no converter opened.
    if (IsAsciiCompatible(charSet) && IsAscii(text.data(), text.size()))
        return TBytes(text.begin(), text.end());
    TBytes bytes;
    if (platform::TCodePage(charSet).Encode(text, bytes)) return bytes;
    return TclTranslator::GetUtf8Bytes(text);
}

String Decode(const platform::TCodePage& codePage, const std::uint8_t* data, std::size_t size) {
    String text;
    // An empty result from a working converter is returned as it is; GetString retries that case.
    if (codePage.Decode(data, size, text)) return text;
    return TclTranslator::GetStringFromUtf8(TBytes(data, data + size));
}

// Cuts an (index, count) range to the bytes that exist.
std::pair<std::size_t, std::size_t> ClampRange(std::size_t size, int index, int count) {
    // Example: size 10, index 8, count 5 gives {8, 2}. A negative index counts as 0, and an index
    // past the end gives an empty range.
    if (count <= 0) return {0, 0};
    const std::size_t from = std::min(static_cast<std::size_t>(std::max(index, 0)), size);
    return {from, std::min(static_cast<std::size_t>(count), size - from)};
}

bool IsContinuation(std::uint8_t b) {
    return b >= 0x80 && b <= 0xBF;
}

bool IsUtf8Range(const std::uint8_t* p, std::size_t n) {
    // Pure ASCII and empty input both return false: only bytes with at least one valid multibyte
    // sequence count as UTF-8.
    bool sawHighByte = false;
    std::size_t i = 0;
    while (i < n) {
        const std::uint8_t lead = p[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        sawHighByte = true;
        // The first continuation byte carries the limits that rule out
        // overlong forms and values above U+10FFFF.
        std::size_t trail;
        std::uint8_t low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            trail = 1;
        } else if (lead == 0xE0) {
            trail = 2;
            // Example: E0 80 80 fails, because after E0 the first trail byte must be at least A0.
            low = 0xA0;
        } else if (lead >= 0xE1 && lead <= 0xEF) {
            trail = 2;
        } else if (lead == 0xF0) {
            trail = 3;
            low = 0x90;
        } else if (lead >= 0xF1 && lead <= 0xF3) {
            trail = 3;
        } else if (lead == 0xF4) {
            trail = 3;
            high = 0x8F;
        } else {
            return false;
        }
        // n - i - 1 is the number of bytes after the lead, so a sequence cut off at the end fails
        // instead of reading past it.
        if (n - i - 1 < trail) return false;
        if (p[i + 1] < low || p[i + 1] > high) return false;
        for (std::size_t k = 2; k <= trail; ++k)
            if (!IsContinuation(p[i + k])) return false;
        i += trail + 1;
    }
    return sawHighByte;
}

void AppendUtf8(TBytes& out, char32_t cp) {
    // Example: U+00E9 gives C3 A9, that is 0xC0 | 0x03 and 0x80 | 0x29.
    if (cp < 0x80) {
        out.push_back(static_cast<std::uint8_t>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<std::uint8_t>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<std::uint8_t>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<std::uint8_t>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<std::uint8_t>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<std::uint8_t>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<std::uint8_t>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<std::uint8_t>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<std::uint8_t>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<std::uint8_t>(0x80 | (cp & 0x3F)));
    }
}

// Each char16_t up to 0xFF becomes one byte and anything above becomes '?'; BytesToWidened does
// the reverse, one char16_t per byte.
TBytes WidenedToBytes(StringView text) {
    TBytes bytes;
    bytes.reserve(text.size());
    for (char16_t c : text)
        bytes.push_back(c <= 0xFF ? static_cast<std::uint8_t>(c) : '?');
    return bytes;
}

String BytesToWidened(const TBytes& bytes) {
    return String(bytes.begin(), bytes.end());
}

} // namespace

TBytes TclTranslator::GetBytes(StringView AText, StringView ACharSet) {
    return Encode(AText, ACharSet);
}

TBytes TclTranslator::GetBytes(StringView AText) {
    return Encode(AText, {});
}

int TclTranslator::GetByteCount(StringView AText, StringView ACharSet) {
    const std::size_t size = Encode(AText, ACharSet).size();
    // The count comes from a full encode and is clamped to the largest int.
    return static_cast<int>(std::min<std::size_t>(size, std::numeric_limits<int>::max()));
}

String TclTranslator::GetString(const TBytes& ABytes, StringView ACharSet) {
    return GetString(ABytes.data(), ABytes.size(), ACharSet);
}

String TclTranslator::GetString(const TBytes& ABytes, int AIndex, int ACount, StringView ACharSet) {
    const auto [from, count] = ClampRange(ABytes.size(), AIndex, ACount);
    return GetString(ABytes.data() + from, count, ACharSet);
}

String TclTranslator::GetString(const std::uint8_t* AData, std::size_t ASize, StringView ACharSet) {
    if (IsAsciiCompatible(ACharSet) && IsAscii(AData, ASize)) {
        // A terminating zero is no part of the text, as below.
        if (ASize > 0 && AData[ASize - 1] == 0) --ASize;
        return String(AData, AData + ASize);
    }
    const platform::TCodePage codePage(ACharSet);
    // Only byte-oriented code pages drop the trailing zero; in a wider encoding that byte belongs
    // to a character.
    if (ASize > 0 && AData[ASize - 1] == 0 && codePage.IsByteOriented()) --ASize;
    if (ASize == 0) return {};
    String text = Decode(codePage, AData, ASize);
    // An empty decode is retried as us-ascii, so input that the set's converter gives nothing for
    // still yields text.
    if (text.empty()) text = Decode(platform::TCodePage(u"us-ascii"), AData, ASize);
    return text;
}

TBytes TclTranslator::GetUtf8Bytes(StringView AText) {
    TBytes out;
    out.reserve(AText.size());
    // ReadCodePoint moves i on past the code point it reads; the reserve fits the all-ASCII case.
    for (std::size_t i = 0; i < AText.size();)
        AppendUtf8(out, ReadCodePoint(AText, i));
    return out;
}

int TclTranslator::GetUtf8ByteCount(StringView AText) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < AText.size();) {
        const char32_t cp = ReadCodePoint(AText, i);
        // The same thresholds as AppendUtf8, so the count matches GetUtf8Bytes without building
        // the bytes.
        count += cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
    }
    return static_cast<int>(std::min<std::size_t>(count, std::numeric_limits<int>::max()));
}

// Accepts more than IsUtf8Range: leads C0, C1 and F5 to F7 are decoded, and the value is not
// range-checked.
String TclTranslator::GetStringFromUtf8(const TBytes& ABytes) {
    String out;
    out.reserve(ABytes.size());
    const std::size_t n = ABytes.size();
    std::size_t i = 0;
    while (i < n) {
        const std::uint8_t lead = ABytes[i];
        std::size_t trail;
        char32_t cp;
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        } else if (lead >= 0xC0 && lead <= 0xDF) {
            trail = 1;
            cp = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            trail = 2;
            cp = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF7) {
            trail = 3;
            cp = lead & 0x07;
        } else {
            // A continuation byte without a lead, or no lead byte at all.
            out.push_back(kBadUtf8Char);
            ++i;
            continue;
        }
        // A sequence cut off at the end of the input ends decoding, and its bytes are dropped.
        if (n - i - 1 < trail) break;
        std::size_t k = 1;
        for (; k <= trail && IsContinuation(ABytes[i + k]); ++k)
            cp = (cp << 6) | (ABytes[i + k] & 0x3F);
        if (k <= trail) {
            // The byte that broke the sequence is consumed with it.
            out.push_back(ABytes[i + k] == ' ' ? u' ' : kBadUtf8Char);
            i += k + 1;
            continue;
        }
        AppendCodePoint(out, cp);
        i += trail + 1;
    }
    return out;
}

bool TclTranslator::IsUtf8(const TBytes& ABytes) {
    return IsUtf8Range(ABytes.data(), ABytes.size());
}

bool TclTranslator::IsUtf8(const TBytes& ABytes, int AIndex, int ACount) {
    const auto [from, count] = ClampRange(ABytes.size(), AIndex, ACount);
    return IsUtf8Range(ABytes.data() + from, count);
}

// Checks what ReadAll returns, then puts the position back, so the caller's reading goes on where
// it was.
bool TclTranslator::IsUtf8(TStream& AStream) {
    const std::int64_t position = AStream.GetPosition();
    const TBytes bytes = AStream.ReadAll();
    AStream.SetPosition(position);
    return IsUtf8(bytes);
}

String TclTranslator::TranslateTo(StringView ACharSet, StringView ASource) {
    // The result holds one encoded byte per char16_t, for callers that keep bytes in strings;
    // TranslateFrom reverses it.
    return BytesToWidened(Encode(ASource, ACharSet));
}

String TclTranslator::TranslateFrom(StringView ACharSet, StringView ASource) {
    const TBytes bytes = WidenedToBytes(ASource);
    return Decode(platform::TCodePage(ACharSet), bytes.data(), bytes.size());
}

void TclTranslator::TranslateTo(StringView ACharSet, TStream& ASource, TStream& ADestination) {
    const TBytes ansi = ASource.ReadAll();
    // The source stream is read as the ANSI code page and written in ACharSet; TranslateFrom below
    // goes the other way.
    const String text = Decode(platform::TCodePage({}), ansi.data(), ansi.size());
    ADestination.WriteBytes(Encode(text, ACharSet));
}

void TclTranslator::TranslateFrom(StringView ACharSet, TStream& ASource, TStream& ADestination) {
    const TBytes bytes = ASource.ReadAll();
    const String text = Decode(platform::TCodePage(ACharSet), bytes.data(), bytes.size());
    ADestination.WriteBytes(Encode(text, {}));
}

void TclTranslator::GetSupportedCharSets(TStrings& ACharSets) {
    // The list is only cleared, so it always comes back empty.
    ACharSets.Clear();
}
