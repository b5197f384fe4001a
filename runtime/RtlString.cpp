/*
 * Converts between UTF-8 bytes and the UTF-16 String, and provides ASCII-only case folding,
 * comparison, trimming, search, replace and split helpers. Utf8ToString copies ASCII directly and
 * sends every other lead byte to DecodeUtf8At. DecodeUtf8At validates one sequence, or reports how
 * many bytes to skip when the sequence is malformed. AppendCodePoint then writes the decoded code
 * points as UTF-16. The reverse direction is left to the platform converter.
 */
#include "RtlString.h"

#include "PlatformUtf.h"

#include <algorithm>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Length of a well-formed UTF-8 sequence starting at s[i], or 0 with the
// number of bytes that form the maximal invalid subsequence in `skip`.
std::size_t DecodeUtf8At(const std::uint8_t* s, std::size_t n, std::size_t i, char32_t& cp,
                         std::size_t& skip) {
    const std::uint8_t b0 = s[i];
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    std::size_t len;
    char32_t min;
    std::uint8_t lo = 0x80, hi = 0xBF; // allowed range of the second byte
    // Lead bytes C2..DF, E0..EF and F0..F4 open 2-, 3- and 4-byte sequences. C0, C1 and F5..FF can
    // only start overlong or out-of-range forms, so they are rejected with a skip of 1.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2, min = 0x80, cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3, min = 0x800, cp = b0 & 0x0F;
        // After E0 the second byte must be A0 or more, which rejects overlong three-byte forms of
        // values below U+0800.
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F; // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4, min = 0x10000, cp = b0 & 0x07;
        // After F0 the second byte must be 90 or more, which rejects overlong four-byte forms of
        // values below U+10000.
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F; // nothing above U+10FFFF
    } else {
        skip = 1;
        return 0;
    }
    // The skip is the number of bytes accepted so far, so the offending byte is not consumed. E2
    // 82 41 gives one U+FFFD for E2 82, and then 'A' decodes on its own. For C3 A9, cp starts at
    // 0x03 and becomes (0x03 << 6) | 0x29 = 0xE9.
    for (std::size_t k = 1; k < len; ++k) {
        if (i + k >= n) {
            skip = k;
            return 0;
        }
        const std::uint8_t b = s[i + k];
        const std::uint8_t l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
        if (b < l || b > h) {
            skip = k;
            return 0;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    (void)min;
    return len;
}

} // namespace

void AppendCodePoint(String& out, char32_t cp) {
    if (cp > 0x10FFFF) cp = kReplacement;
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        // For U+1F600, subtracting 0x10000 leaves 0xF600. That gives 0xD800 + 0x3D = 0xD83D and
        // 0xDC00 + 0x200 = 0xDE00.
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

// index must be below text.size(). A high surrogate directly followed by a low one is combined:
// D83D DE00 reads as U+1F600.
char32_t ReadCodePoint(StringView text, std::size_t& index) {
    char32_t cp = text[index++];
    if (IsHighSurrogate(text[index - 1]) && index < text.size() && IsLowSurrogate(text[index]))
        cp = 0x10000 + ((cp - 0xD800) << 10) + (text[index++] - 0xDC00);
    return cp;
}

String Utf8ToString(const std::uint8_t* s, std::size_t n) {
    String out;
    // Each input byte yields at most one UTF-16 unit (a four-byte sequence yields two), so n units
    // always suffice.
    out.reserve(n);
    std::size_t i = 0;
    while (i < n) {
        // Fast path for runs of ASCII.
        if (s[i] < 0x80) {
            out.push_back(s[i++]);
            continue;
        }
        char32_t cp = 0;
        std::size_t skip = 0;
        const std::size_t len = DecodeUtf8At(s, n, i, cp, skip);
        if (len) {
            AppendCodePoint(out, cp);
            i += len;
        } else {
            out.push_back(static_cast<char16_t>(kReplacement));
            i += skip;
        }
    }
    return out;
}

String Utf8ToString(std::string_view utf8) {
    return Utf8ToString(reinterpret_cast<const std::uint8_t*>(utf8.data()), utf8.size());
}

std::string StringToUtf8(StringView text) {
    return platform::Utf16ToUtf8(text);
}

TBytes StringToUtf8Bytes(StringView text) {
    const std::string utf8 = platform::Utf16ToUtf8(text);
    return TBytes(utf8.begin(), utf8.end());
}

String AsciiToString(std::string_view ascii) {
    String out(ascii.size(), u'\0');
    for (std::size_t i = 0; i < ascii.size(); ++i)
        out[i] = static_cast<unsigned char>(ascii[i]);
    return out;
}

std::string StringToAscii(StringView text) {
    std::string out(text.size(), '\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        out[i] = text[i] <= 0xFF ? static_cast<char>(text[i]) : '?';
    return out;
}

String UpperCase(StringView text) {
    String out(text);
    for (auto& c : out)
        c = AsciiUpper(c);
    return out;
}

String LowerCase(StringView text) {
    String out(text);
    for (auto& c : out)
        c = AsciiLower(c);
    return out;
}

int CompareStr(StringView a, StringView b) {
    // compare only promises a sign, so the result is narrowed to -1, 0 or 1.
    const int r = a.compare(b);
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

int CompareText(StringView a, StringView b) {
    // Units are compared after ASCII upper-casing. When one string is a prefix of the other, the
    // shorter one orders first.
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t x = AsciiUpper(a[i]), y = AsciiUpper(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

bool SameStr(StringView a, StringView b) {
    return a == b;
}

bool SameText(StringView a, StringView b) {
    // The length test avoids the per-character loop whenever the lengths differ.
    return a.size() == b.size() && CompareText(a, b) == 0;
}

bool StartsText(StringView prefix, StringView text) {
    return text.size() >= prefix.size() && SameText(prefix, text.substr(0, prefix.size()));
}

bool EndsText(StringView suffix, StringView text) {
    return text.size() >= suffix.size() &&
           SameText(suffix, text.substr(text.size() - suffix.size()));
}

String TrimLeft(StringView text) {
    std::size_t b = 0;
    while (b < text.size() && text[b] <= u' ')
        ++b;
    return String(text.substr(b));
}

String TrimRight(StringView text) {
    std::size_t e = text.size();
    while (e > 0 && text[e - 1] <= u' ')
        --e;
    return String(text.substr(0, e));
}

String Trim(StringView text) {
    std::size_t b = 0, e = text.size();
    while (b < e && text[b] <= u' ')
        ++b;
    // The second loop stops at b, so text made only of blanks and control characters becomes
    // empty.
    while (e > b && text[e - 1] <= u' ')
        --e;
    return String(text.substr(b, e - b));
}

std::size_t PosText(StringView needle, StringView haystack, std::size_t from) {
    // An empty needle is found at from itself, as long as from lies within the text. Otherwise
    // each position is tried in turn.
    if (needle.empty()) return from <= haystack.size() ? from : String::npos;
    if (haystack.size() < needle.size()) return String::npos;
    for (std::size_t i = from; i + needle.size() <= haystack.size(); ++i)
        if (SameText(needle, haystack.substr(i, needle.size()))) return i;
    return String::npos;
}

String StringReplaceAll(StringView text, StringView from, StringView to) {
    // An empty pattern would match at every position without advancing, so the text is returned
    // unchanged.
    if (from.empty()) return String(text);
    String out;
    std::size_t i = 0;
    for (;;) {
        const std::size_t p = text.find(from, i);
        if (p == StringView::npos) break;
        out.append(text.substr(i, p - i));
        out.append(to);
        // The search resumes after the replaced match, so replacement text is never searched
        // again: "aaa" with "aa" replaced by "b" gives "ba".
        i = p + from.size();
    }
    out.append(text.substr(i));
    return out;
}

// n separators always give n + 1 parts: "a,,b" gives "a", "" and "b", and empty text gives one
// empty part.
std::vector<String> SplitString(StringView text, char16_t separator) {
    std::vector<String> parts;
    std::size_t i = 0;
    for (;;) {
        const std::size_t p = text.find(separator, i);
        if (p == StringView::npos) break;
        parts.emplace_back(text.substr(i, p - i));
        i = p + 1;
    }
    parts.emplace_back(text.substr(i));
    return parts;
}
