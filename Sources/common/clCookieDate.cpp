/*
 * Parses a cookie expiry text into a local TDateTime. TryParseCookieDate drops a leading weekday,
 * splits the rest on blanks and splits a dashed date token into its fields. It then expects day,
 * month name and year, optionally followed by a time (with AM/PM) and a zone offset. The helpers
 * check each field's digits and range, and TryEncodeDate and TryEncodeTime refuse days and times
 * that do not exist. The result is shifted by the offset from universal time and then turned into
 * local time.
 */
#include "clCookieDate.h"

#include "RtlException.h"

#include <array>
#include <vector>

namespace {

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

// Non-empty decimal digits as a number no larger than ALimit.
bool ReadNumber(StringView AText, int ALimit, int& AValue) {
    // Checking the limit after each digit keeps value from overflowing however long the text is:
    // with limit 99, "123" fails as soon as it reaches 123.
    if (AText.empty()) return false;
    int value = 0;
    for (char16_t c : AText) {
        if (c < u'0' || c > u'9') return false;
        value = value * 10 + (c - u'0');
        if (value > ALimit) return false;
    }
    AValue = value;
    return true;
}

int MonthOf(StringView AText) {
    static const std::array<const char16_t*, 12> kMonths = {u"Jan", u"Feb", u"Mar", u"Apr",
                                                            u"May", u"Jun", u"Jul", u"Aug",
                                                            u"Sep", u"Oct", u"Nov", u"Dec"};
    for (std::size_t i = 0; i < kMonths.size(); ++i)
        if (SameText(AText, kMonths[i])) return static_cast<int>(i) + 1;
    return 0;
}

// Two-digit years: 70-99 are the 1900s, 00-69 the 2000s.
int FullYear(int AYear, std::size_t ADigits) {
    if (ADigits > 2) return AYear;
    return AYear < 70 ? 2000 + AYear : 1900 + AYear;
}

// "h:m:s", an AM/PM marker possibly glued to it.
bool ReadTime(String AText, String AMarker, int& AHour, int& AMinute, int& ASecond) {
    // A glued marker: "10:18:14PM" becomes the text "10:18:14" with marker PM; a separate marker
    // token arrives through AMarker instead.
    for (const char16_t* marker : {u"AM", u"PM"}) {
        if (AText.size() > 2 && EndsText(marker, AText)) {
            AMarker = marker;
            AText.resize(AText.size() - 2);
        }
    }
    const std::vector<String> parts = SplitString(AText, u':');
    if (parts.size() != 3) return false;
    if (!ReadNumber(parts[0], 99, AHour) || !ReadNumber(parts[1], 99, AMinute) ||
        !ReadNumber(parts[2], 99, ASecond))
        return false;
    // 3 PM becomes 15 and 12 AM becomes 0; hours up to 99 pass here and are refused later by
    // TryEncodeTime.
    if (SameText(AMarker, u"PM") && AHour < 12) AHour += 12;
    if (SameText(AMarker, u"AM") && AHour == 12) AHour = 0;
    return true;
}

// "+hhmm" or "-hhmm" in minutes east of universal time; anything else is 0.
int ZoneOffset(StringView AText) {
    int hhmm = 0;
    if (AText.size() != 5 || (AText[0] != u'+' && AText[0] != u'-') ||
        !ReadNumber(AText.substr(1), 9999, hhmm))
        return 0;
    // "+0530" reads as 530, which gives 5 * 60 + 30 = 330 minutes.
    const int minutes = hhmm / 100 * 60 + hhmm % 100;
    return AText[0] == u'-' ? -minutes : minutes;
}

} // namespace

bool TryParseCookieDate(StringView AText, TDateTime& ALocal) {
    String text = Trim(AText);
    // The weekday in front is not needed.
    const std::size_t comma = text.find(u',');
    if (comma != String::npos) text = Trim(StringView(text).substr(comma + 1));

    std::vector<String> tokens;
    for (std::size_t i = 0; i < text.size();) {
        if (IsBlank(text[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && !IsBlank(text[end]))
            ++end;
        tokens.push_back(text.substr(i, end - i));
        i = end;
    }
    // "09-Jun-2021": dashes part the date's own fields only, so that a zone
    // written "-0500" keeps its sign.
    if (!tokens.empty() && tokens[0].find(u'-') != String::npos) {
        std::vector<String> date = SplitString(tokens[0], u'-');
        tokens.erase(tokens.begin());
        tokens.insert(tokens.begin(), date.begin(), date.end());
    }
    if (tokens.size() < 3) return false;

    // Trace: "Wed, 09-Jun-2021 10:18:14 GMT" gives the tokens 09, Jun, 2021, 10:18:14 and GMT, so
    // day 9, month 6, year 2021, with GMT read as offset 0.
    int day = 0, year = 0;
    const int month = MonthOf(tokens[1]);
    if (!ReadNumber(tokens[0], 99, day) || month == 0 || !ReadNumber(tokens[2], 9999, year))
        return false;
    year = FullYear(year, tokens[2].size());

    int hour = 0, minute = 0, second = 0, offset = 0;
    std::size_t next = 3;
    if (next < tokens.size()) {
        String marker;
        if (next + 1 < tokens.size() &&
            (SameText(tokens[next + 1], u"AM") || SameText(tokens[next + 1], u"PM")))
            marker = tokens[next + 1];
        if (!ReadTime(tokens[next], marker, hour, minute, second)) return false;
        // The time takes one token, or two when the next token is a separate AM/PM.
        next += marker.empty() ? 1 : 2;
    }
    // Any token after the time that is not a numeric offset ("GMT", "UTC") counts as offset 0;
    // tokens beyond it are ignored.
    if (next < tokens.size()) offset = ZoneOffset(tokens[next]);

    TDateTime date = 0, time = 0;
    if (!TryEncodeDate(year, month, day, date) || !TryEncodeTime(hour, minute, second, 0, time))
        return false;
    try {
        // Subtracting the offset turns the written time into universal time: 10:00 at -0500
        // becomes 15:00 universal.
        const std::int64_t ms = DateTimeToMilliseconds(date) + DateTimeToMilliseconds(time) -
                                std::int64_t(offset) * 60 * MSecsPerSec;
        ALocal = UniversalTimeToLocal(MillisecondsToDateTime(ms));
    } catch (const EConvertError&) {
        // A zone that pushes the first or last representable day over the edge.
        return false;
    }
    return true;
}
