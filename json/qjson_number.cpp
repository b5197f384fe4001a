#include "qjson_number.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// The end of the run of decimal digits that starts at q. Numbers in real
// documents often have 15 to 17 digits, so eight units are tested at once.
const char16_t* SkipDigits(const char16_t* q, const char16_t* end) {
#ifdef __SSE2__
    const __m128i zero = _mm_set1_epi16('0'), nine = _mm_set1_epi16(9);
    while (end - q >= 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        // A unit is a digit when unit - '0' is at most 9 (unsigned).
        const __m128i over = _mm_subs_epu16(_mm_sub_epi16(v, zero), nine);
        const unsigned digits =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(over, _mm_setzero_si128())));
        if (digits != 0xFFFF) return q + __builtin_ctz(~digits) / 2;
        q += 8;
    }
#endif
    while (q < end && IsDigit(*q))
        ++q;
    return q;
}

// The value of the eight decimal digits at p (known to be digits).
std::uint64_t EightDigits(const char16_t* p) {
#ifdef __SSE2__
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // The units narrowed to bytes, p[0] in the lowest byte.
    std::uint64_t val = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_packus_epi16(v, v)));
    val -= 0x3030303030303030ULL;
    val = (val * 10) + (val >> 8); // pairs of digits
    val = (((val & 0x000000FF000000FFULL) * 0x000F424000000064ULL) +
           (((val >> 16) & 0x000000FF000000FFULL) * 0x0000271000000001ULL)) >>
          32;
    return static_cast<std::uint32_t>(val);
#else
    std::uint64_t m = 0;
    for (int i = 0; i < 8; ++i)
        m = m * 10 + static_cast<unsigned>(p[i] - u'0');
    return m;
#endif
}

// The value of the four decimal digits at p (known to be digits).
std::uint64_t FourDigits(const char16_t* p) {
#if __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
    return static_cast<std::uint64_t>(((p[0] - u'0') * 10 + (p[1] - u'0')) * 100 +
                                      (p[2] - u'0') * 10 + (p[3] - u'0'));
#else
    std::uint64_t val;
    std::memcpy(&val, p, sizeof val); // p[0] in the lowest unit
    val -= 0x0030003000300030ULL;
    val = (val * 10) + (val >> 16); // pairs of digits in units 0 and 2
    return (val & 0xFF) * 100 + ((val >> 32) & 0xFF);
#endif
}

// The digits [b, e) (at most 19, known to be digits) appended to m.
std::uint64_t AccumulateDigits(std::uint64_t m, const char16_t* b, const char16_t* e) {
    for (; e - b >= 8; b += 8)
        m = m * 100000000 + EightDigits(b);
    if (e - b >= 4) {
        m = m * 10000 + FourDigits(b);
        b += 4;
    }
    for (; b < e; ++b)
        m = m * 10 + static_cast<unsigned>(*b - u'0');
    return m;
}

bool IsHexPrefix(const char16_t* q, const char16_t* end) {
    return q + 1 < end && q[0] == u'0' && (q[1] == u'x' || q[1] == u'X');
}

// 10^k is exact in the 64-bit mantissa up to k = 27.
constexpr int kExactPowers = 28;

// Built at compile time: a function-local table would test its guard on
// every number read.
constexpr auto kPowers10 = [] {
    struct Table {
        long double v[kExactPowers];
    } t{};
    long double p = 1;
    for (int i = 0; i < kExactPowers; ++i, p *= 10)
        t.v[i] = p;
    return t;
}();

// m * 10^exp10 rounded once, when both m (below 2^64) and the power of ten
// are exact: then the one multiplication or division rounds correctly.
// False when the power lies beyond the exact ones.
bool ScaleExactly(std::uint64_t m, std::int64_t exp10, long double& value) {
    if (m == 0) {
        value = 0;
        return true;
    }
    if (exp10 <= -kExactPowers || exp10 >= kExactPowers) return false;
    const long double lm = static_cast<long double>(m);
    value = exp10 >= 0 ? lm * kPowers10.v[exp10] : lm / kPowers10.v[-exp10];
    return true;
}

// The fast path of decimal reading. A decimal with at most 19 significant
// digits has a significand below 10^19 < 2^64, which the 64-bit mantissa of
// the extended format holds exactly, and 10^k is exact for k <= 27; so when
// the power of ten is within +-27, one multiplication or division by an
// exact power rounds the exact value once, which is correct rounding. Other
// decimals (more digits, a far exponent, subnormal results) return false and
// take the exact path below.
bool FastDecimalToFloat(const char16_t* intBegin, const char16_t* intEnd, const char16_t* fracBegin,
                        const char16_t* fracEnd, std::int64_t exp10, long double& value) {
    // Leading zeros of the integer part carry no digit.
    const char16_t* c = intBegin;
    while (c < intEnd && *c == u'0')
        ++c;
    std::size_t count = static_cast<std::size_t>(intEnd - c);
    if (count > 19) return false;
    std::uint64_t m = AccumulateDigits(0, c, intEnd);
    if (fracBegin) {
        const char16_t* f = fracBegin;
        // Without integer digits, leading zeros of the fraction only scale.
        if (count == 0)
            while (f < fracEnd && *f == u'0')
                ++f;
        // Trailing zeros of the fraction change nothing.
        const char16_t* e = fracEnd;
        while (e > f && e[-1] == u'0')
            --e;
        const std::size_t digits = static_cast<std::size_t>(e - f);
        if (count + digits > 19) return false;
        exp10 -= static_cast<std::int64_t>(e - fracBegin);
        m = AccumulateDigits(m, f, e);
    }
    return ScaleExactly(m, exp10, value);
}

// The value of the digits [intBegin, intEnd) "." [fracBegin, fracEnd) times
// 10^exp10, rounded once to extended precision: the fast path when it
// applies, else the exact path.
long double DecimalToFloat(const char16_t* intBegin, const char16_t* intEnd,
                           const char16_t* fracBegin, const char16_t* fracEnd, std::int64_t exp10) {
    long double fast;
    if (FastDecimalToFloat(intBegin, intEnd, fracBegin, fracEnd, exp10, fast)) return fast;
    const std::int64_t originalExp10 = exp10;
    // The first 19 significant digits go into an integer; of the rest only
    // their count (integer part) and whether any is non-zero matter.
    std::uint64_t m = 0;
    std::size_t count = 0;
    bool sticky = false;
    auto take = [&](const char16_t* b, const char16_t* e, bool fraction) {
        for (const char16_t* c = b; c < e; ++c) {
            const unsigned d = static_cast<unsigned>(*c - u'0');
            if (count < 19) {
                if (fraction) --exp10;
                if (count || d) {
                    m = m * 10 + d;
                    ++count;
                }
            } else {
                if (!fraction) ++exp10;
                sticky = sticky || d != 0;
            }
        }
    };
    take(intBegin, intEnd, false);
    if (fracBegin) take(fracBegin, fracEnd, true);
    if (m == 0 && !sticky) return 0;
    while (!sticky && m % 10 == 0 && m) {
        m /= 10;
        ++exp10;
    }
    long double exact;
    if (!sticky && ScaleExactly(m, exp10, exact)) return exact;
    // The rare rest (more than 19 significant digits, or a far exponent):
    // the C library rounds the complete decimal text correctly.
    std::string text;
    text.reserve(static_cast<std::size_t>(intEnd - intBegin) +
                 (fracBegin ? static_cast<std::size_t>(fracEnd - fracBegin) : 0) + 24);
    for (const char16_t* c = intBegin; c < intEnd; ++c)
        text.push_back(static_cast<char>(*c));
    text.push_back('.');
    if (fracBegin)
        for (const char16_t* c = fracBegin; c < fracEnd; ++c)
            text.push_back(static_cast<char>(*c));
    text += 'e';
    text += std::to_string(originalExp10);
    return std::strtold(text.c_str(), nullptr);
}

// The forms of nearly every number in real documents, read in one pass:
// decimal digits, an optional fraction and an optional exponent of a few
// digits, with at most 19 digits in all and a power of ten the exact
// operation covers. p is at the first digit. Returns false, having changed
// nothing, for everything else, which the general reader handles.
bool ReadCommonDecimal(const char16_t*& p, const char16_t* end, bool minus, long double& value,
                       bool& isFloat, std::int64_t& integer, bool& isInteger) {
    const char16_t* const intEnd = SkipDigits(p, end);
    const char16_t* q = intEnd;
    const char16_t* fracBegin = q;
    const char16_t* fracEnd = q;
    const bool fraction = q < end && *q == u'.';
    if (fraction) {
        fracBegin = q + 1;
        q = fracEnd = SkipDigits(fracBegin, end);
    }
    std::int64_t exp10 = 0;
    const bool exponent = q < end && (*q == u'e' || *q == u'E');
    if (exponent) {
        const char16_t* s = q + 1;
        const bool negative = s < end && *s == u'-';
        if (s < end && (*s == u'+' || *s == u'-')) ++s;
        if (s >= end || !IsDigit(*s) || IsHexPrefix(s, end)) return false;
        const char16_t* const digits = s;
        s = SkipDigits(s, end);
        if (s - digits > 6 || (s < end && (*s == u'.' || *s == u'e' || *s == u'E'))) return false;
        for (const char16_t* c = digits; c < s; ++c)
            exp10 = exp10 * 10 + (*c - u'0');
        if (negative) exp10 = -exp10;
        q = s;
    }
    const std::size_t intDigits = static_cast<std::size_t>(intEnd - p);
    const std::size_t fracDigits = static_cast<std::size_t>(fracEnd - fracBegin);
    if (!fraction && !exponent) {
        // Up to 18 digits cannot overflow 64 bits.
        if (intDigits > 18) return false;
        const auto v = static_cast<std::int64_t>(AccumulateDigits(0, p, intEnd));
        integer = minus ? -v : v;
        value = minus ? -static_cast<long double>(v) : static_cast<long double>(v);
        isInteger = true;
        isFloat = false;
        p = q;
        return true;
    }
    // Leading and trailing zeros are counted too: numbers that need them
    // trimmed to fit are rare and read correctly by the general path.
    if (intDigits + fracDigits > 19) return false;
    const std::uint64_t m = AccumulateDigits(AccumulateDigits(0, p, intEnd), fracBegin, fracEnd);
    exp10 -= static_cast<std::int64_t>(fracDigits);
    long double v;
    if (!ScaleExactly(m, exp10, v)) return false;
    value = minus ? -v : v;
    isFloat = true;
    isInteger = false;
    p = q;
    return true;
}

} // namespace

int ReadInteger(const char16_t*& p, const char16_t* end, std::int64_t& value) {
    const char16_t* q = p;
    value = 0;
    if (q < end && (*q == u'$' || IsHexPrefix(q, end))) {
        q += *q == u'$' ? 1 : 2;
        const char16_t* digits = q;
        std::uint64_t v = 0;
        for (int d; q < end && (d = HexDigitValue(*q)) >= 0; ++q) {
            if (q - digits >= 16) return 0; // beyond 64 bits
            v = v * 16 + static_cast<unsigned>(d);
        }
        if (q == digits) return 0;
        value = static_cast<std::int64_t>(v);
    } else {
        bool negative = false;
        if (q < end && *q == u'-') {
            negative = true;
            ++q;
        } else if (q < end && *q == u'+') {
            if (q + 1 >= end || !IsDigit(q[1])) return 0;
            ++q;
        }
        const char16_t* digits = q;
        std::int64_t v = 0;
        for (; q < end && IsDigit(*q); ++q) {
            const int d = *q - u'0';
            if (v > (std::numeric_limits<std::int64_t>::max() - d) / 10) return 0;
            v = v * 10 + d;
        }
        if (q == digits) return 0;
        value = negative ? -v : v;
    }
    const int count = static_cast<int>(q - p);
    p = q;
    return count;
}

bool ReadNumber(const char16_t*& p, const char16_t* end, long double& value, bool& isFloat) {
    std::int64_t integer;
    bool isInteger;
    return ReadNumber(p, end, value, isFloat, integer, isInteger);
}

// Every form of number; ReadNumber tries the common ones first.
[[gnu::noinline]] static bool ReadAnyNumber(const char16_t*& p, const char16_t* end,
                                            long double& value, bool& isFloat,
                                            std::int64_t& integer, bool& isInteger) {
    const char16_t* const start = p;
    const char16_t* q = p;
    isFloat = false;
    isInteger = false;

    // Hexadecimal: "$", "&", "0x"; the value wraps at 64 bits like a register.
    if (q < end && (*q == u'$' || *q == u'&' || IsHexPrefix(q, end))) {
        q += *q == u'0' ? 2 : 1;
        std::uint64_t v = 0;
        for (int d; q < end && (d = HexDigitValue(*q)) >= 0; ++q)
            v = v * 16 + static_cast<unsigned>(d);
        value = static_cast<long double>(static_cast<std::int64_t>(v));
        p = q;
        return true;
    }

    const bool minus = q < end && *q == u'-';
    if (minus) ++q;
    // The usual form is plain digits; a second sign or a hexadecimal integer
    // part after "-" goes through the integer reader.
    const char16_t* const intBegin = q;
    bool plain = q < end && IsDigit(*q) && !IsHexPrefix(q, end);
    long double intValue = 0;
    if (plain) {
        q = SkipDigits(q, end);
    } else {
        std::int64_t iv;
        if (ReadInteger(q, end, iv) == 0) {
            p = start;
            return false;
        }
        intValue = minus ? -static_cast<long double>(iv) : static_cast<long double>(iv);
    }
    const char16_t* const intEnd = q;

    const char16_t* fracBegin = nullptr;
    const char16_t* fracEnd = nullptr;
    if (q < end && *q == u'.') {
        isFloat = true;
        fracBegin = ++q;
        q = SkipDigits(q, end);
        fracEnd = q;
    }

    bool hasExponent = false, simpleExponent = false;
    std::int64_t exp10 = 0;
    long double expValue = 0;
    if (q < end && (*q == u'e' || *q == u'E')) {
        isFloat = hasExponent = true;
        const char16_t* e = q + 1;
        // The usual exponent: a sign and decimal digits, nothing number-like after.
        const char16_t* s = e;
        const bool negExp = s < end && *s == u'-';
        if (s < end && (*s == u'+' || *s == u'-')) ++s;
        if (s < end && IsDigit(*s) && !IsHexPrefix(s, end)) {
            const char16_t* digits = s;
            std::int64_t v = 0;
            bool overflow = false;
            for (; s < end && IsDigit(*s); ++s) {
                if (v > (std::numeric_limits<std::int64_t>::max() - 9) / 10) overflow = true;
                if (!overflow) v = v * 10 + (*s - u'0');
            }
            const bool more = s < end && (*s == u'.' || *s == u'e' || *s == u'E');
            if (!more && s > digits) {
                if (overflow) {
                    p = start;
                    return false;
                }
                simpleExponent = true;
                exp10 = negExp ? -v : v;
                q = s;
            }
        }
        if (!simpleExponent) {
            bool expIsFloat;
            if (!ReadNumber(e, end, expValue, expIsFloat)) {
                p = start;
                return false;
            }
            q = e;
        }
    }

    if (plain && !isFloat) {
        // A plain integer: exact, and only within 64 bits. Up to 18 digits
        // cannot overflow.
        std::int64_t v = 0;
        if (intEnd - intBegin <= 18) {
            for (const char16_t* c = intBegin; c < intEnd; ++c)
                v = v * 10 + (*c - u'0');
        } else {
            for (const char16_t* c = intBegin; c < intEnd; ++c) {
                const int d = *c - u'0';
                if (v > (std::numeric_limits<std::int64_t>::max() - d) / 10) {
                    p = start;
                    return false;
                }
                v = v * 10 + d;
            }
        }
        integer = minus ? -v : v;
        isInteger = true;
        value = minus ? -static_cast<long double>(v) : static_cast<long double>(v);
        p = q;
        return true;
    }

    long double result;
    if (plain) {
        result = DecimalToFloat(intBegin, intEnd, fracBegin, fracEnd, simpleExponent ? exp10 : 0);
        if (minus) result = -result;
    } else {
        // Odd forms keep the plain arithmetic: the fraction moves the value away from zero
        // when either sign was negative.
        result = intValue;
        if (fracBegin && fracEnd > fracBegin) {
            const long double f = DecimalToFloat(fracBegin, fracBegin, fracBegin, fracEnd, 0);
            result = (result < 0 || minus) ? result - f : result + f;
        }
        if (simpleExponent) expValue = static_cast<long double>(exp10);
    }
    if (hasExponent && !(plain && simpleExponent)) result *= std::pow(10.0L, expValue);
    if (!std::isfinite(result)) {
        p = start;
        return false;
    }
    value = result;
    p = q;
    return true;
}

bool ReadNumber(const char16_t*& p, const char16_t* end, long double& value, bool& isFloat,
                std::int64_t& integer, bool& isInteger) {
    const char16_t* q = p;
    const bool minus = q < end && *q == u'-';
    if (minus) ++q;
    if (q < end && IsDigit(*q) && !IsHexPrefix(q, end) &&
        ReadCommonDecimal(q, end, minus, value, isFloat, integer, isInteger)) {
        p = q;
        return true;
    }
    return ReadAnyNumber(p, end, value, isFloat, integer, isInteger);
}
