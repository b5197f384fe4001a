/*
 * Converts TDateTime values to and from the text forms the JSON code uses: a date, a time or both
 * through the RTL format strings, and the "/DATE(n±z)/" form that counts milliseconds or seconds
 * since 1970-01-01. FormatJavaDateTime and ReadJava both scale by the global JavaTimeInSeconds, so
 * it must have the same value when text is written and when it is read. TryParseJsonDateTime moves
 * a small Cursor over the trimmed text. It tries the "/DATE" form first, then a date with an
 * optional time, then a time alone, and rewinds the cursor between attempts.
 */
#include "qjson_datetime.h"

#include "RtlConvert.h"
#include "RtlDateTimeFormat.h"
#include "RtlException.h"
#include "qjson.h"

#include <cmath>
#include <cstdint>

String FormatJsonDateTime(long double AValue) {
    // The format is chosen by value: 0.5 has no whole days and prints as a time only, 45000.0 has
    // no fraction and prints as a date only, 45000.5 prints both. Zero prints as a date.
    const TDateTime v = static_cast<TDateTime>(AValue);
    const long double days = std::trunc(AValue);
    if (days == 0 && AValue != 0) return FormatDateTime(TimeOnlyFormat, v);
    if (AValue == days) return FormatDateTime(DateOnlyFormat, v);
    return FormatDateTime(DateTimeFormat, v);
}

namespace {

// Whole milliseconds from 1970-01-01 00:00 to AValue, truncated towards zero
// (a value 0.9 ms after a tick still reads as that tick). The fraction counts
// forward from the start of its day, before 1899-12-30 too.
std::int64_t JavaMilliseconds(long double AValue) {
    // Called only for its checks; the result is discarded.
    DateTimeToMilliseconds(static_cast<TDateTime>(AValue)); // refuses NaN and values out of range
    const long double days = std::trunc(AValue);
    // Example: AValue = UnixDateDelta + 1.5 gives 1 * 86400000 + 0.5 * 86400000 = 129600000.
    const long double ms =
        (days - UnixDateDelta) * MSecsPerDay + std::fabs(AValue - days) * MSecsPerDay;
    return static_cast<std::int64_t>(std::trunc(ms));
}

} // namespace

String FormatJavaDateTime(long double AValue) {
    std::int64_t count = JavaMilliseconds(AValue);
    // A JavaTimeZone outside -12..12 means no zone: no offset and no suffix.
    const bool zoned = JavaTimeZone >= -12 && JavaTimeZone <= 12;
    // Example: zone 8 subtracts 28800000 ms and later appends "+8"; ReadJava adds the hours back.
    if (zoned) count -= std::int64_t(JavaTimeZone) * 3600000;
    // Integer division truncates towards zero here as well.
    if (JavaTimeInSeconds) count /= 1000;
    String out = u"/DATE(" + IntToStr(count);
    if (zoned) {
        if (JavaTimeZone >= 0) out.push_back(u'+');
        out += IntToStr(JavaTimeZone);
    }
    return out + u")/";
}

namespace {

class Cursor {
public:
    explicit Cursor(StringView s) : FText(s) {}
    bool AtEnd() const { return FPos >= FText.size(); }
    bool Take(char16_t c) {
        if (AtEnd() || FText[FPos] != c) return false;
        ++FPos;
        return true;
    }
    bool TakeText(StringView s) {
        // substr clips at the end of the text, so a longer s fails the comparison without reading
        // past the end.
        if (FText.substr(FPos, s.size()) != s) return false;
        FPos += s.size();
        return true;
    }
    // Between minDigits and maxDigits decimal digits.
    bool Number(int minDigits, int maxDigits, std::int64_t& value) {
        value = 0;
        int n = 0;
        // Digits are consumed even when fewer than minDigits arrive and the call fails; callers
        // rewind with SetPos before the next attempt.
        while (!AtEnd() && n < maxDigits && FText[FPos] >= u'0' && FText[FPos] <= u'9') {
            value = value * 10 + (FText[FPos++] - u'0');
            ++n;
        }
        return n >= minDigits;
    }
    std::size_t Pos() const { return FPos; }
    void SetPos(std::size_t p) { FPos = p; }

private:
    StringView FText;
    std::size_t FPos = 0;
};

bool ReadDate(Cursor& c, TDateTime& value) {
    std::int64_t y, m, d;
    // Four-digit year, then one or two digits each for month and day; TryEncodeDate rejects days
    // such as 2023-02-30.
    return c.Number(4, 4, y) && c.Take(u'-') && c.Number(1, 2, m) && c.Take(u'-') &&
           c.Number(1, 2, d) &&
           TryEncodeDate(static_cast<int>(y), static_cast<int>(m), static_cast<int>(d), value);
}

bool ReadTime(Cursor& c, TDateTime& value) {
    std::int64_t h, n, s = 0, ms = 0;
    // The hour has one or two digits, minutes exactly two; seconds and a fraction are optional.
    if (!c.Number(1, 2, h) || !c.Take(u':') || !c.Number(2, 2, n)) return false;
    if (c.Take(u':')) {
        if (!c.Number(2, 2, s)) return false;
        if (c.Take(u'.')) {
            // Milliseconds: the first three digits of the fraction, the rest ignored.
            std::int64_t frac;
            const std::size_t from = c.Pos();
            if (!c.Number(1, 3, frac)) return false;
            // The digits read are scaled to three places: ".5" gives 500 ms and ".05" gives 50 ms.
            for (std::size_t k = c.Pos() - from; k < 3; ++k)
                frac *= 10;
            ms = frac;
            std::int64_t rest;
            // The remaining digits are consumed so that "12:00:00.123456" still reaches the end.
            c.Number(0, 1000, rest);
        }
    }
    return TryEncodeTime(static_cast<int>(h), static_cast<int>(n), static_cast<int>(s),
                         static_cast<int>(ms), value);
}

bool ReadJava(Cursor& c, TDateTime& value) {
    if (!c.TakeText(u"/DATE(")) return false;
    const bool negative = c.Take(u'-');
    std::int64_t count;
    // 15 digits of milliseconds already span far more than the calendar.
    if (!c.Number(1, 15, count)) return false;
    if (negative) count = -count;
    int zoneSign = 0;
    if (c.Take(u'+'))
        zoneSign = 1;
    else if (c.Take(u'-'))
        zoneSign = -1;
    std::int64_t zone = 0;
    if (zoneSign != 0) {
        // The zone is whole hours only, at most 12 either way.
        if (!c.Number(1, 2, zone) || zone > 12) return false;
        zone *= zoneSign;
    }
    if (!c.TakeText(u")/")) return false;
    // Example: "/DATE(0+8)/" with milliseconds gives 8 * 3600000 ms past the 1970 day, which is
    // 08:00 on 1970-01-01.
    const std::int64_t ms = (JavaTimeInSeconds ? count * 1000 : count) + zone * 3600000 +
                            std::int64_t(UnixDateDelta) * MSecsPerDay;
    try {
        value = MillisecondsToDateTime(ms);
    } catch (const EConvertError&) {
        return false; // outside the calendar
    }
    return true;
}

} // namespace

bool TryParseJsonDateTime(StringView AText, TDateTime& AValue) {
    // The trimmed copy lives in text so that the cursor's view stays valid.
    const String text = Trim(AText);
    Cursor c(text);
    TDateTime date = 0, time = 0;
    // The "/DATE" form counts only when nothing follows it.
    if (ReadJava(c, AValue)) return c.AtEnd();
    c.SetPos(0);
    if (ReadDate(c, date)) {
        if (c.AtEnd()) {
            AValue = date;
            return true;
        }
        // Date and time are separated by 'T' or by a space.
        if (!c.Take(u'T') && !c.Take(u' ')) return false;
        if (!ReadTime(c, time)) return false;
        // An optional trailing 'Z' is accepted; no other zone suffix is.
        c.Take(u'Z');
        if (!c.AtEnd()) return false;
        // Before 1899-12-30 the fraction counts backwards from the day.
        AValue = date < 0 ? date - time : date + time;
        return true;
    }
    c.SetPos(0);
    // A time alone, such as "8:30", gives a value of less than one day.
    if (ReadTime(c, time) && c.AtEnd()) {
        AValue = time;
        return true;
    }
    return false;
}
