// The writer: exact text for the documented shapes, valid JSON for every
// string (checked against Python's json module), and trees that survive a
// write and a re-read.
#include "JsonTestUtil.h"

#include "RtlConvert.h"
#include "TestSupport.h"
#include "qfloattext.h"

#include <cmath>
#include <fstream>
#include <utility>

using namespace json_test;

TEST(JsonWrite, ShapesWithAndWithoutFormatting) {
    // Empty containers and a flat array of scalars print the same text whether or not formatting
    // is asked for.
    for (bool format : {false, true}) {
        EXPECT_EQ(Parsed(u"{}")->Encode(format), u"{}");
        EXPECT_EQ(Parsed(u"[]")->Encode(format), u"[]");
        EXPECT_EQ(Parsed(u"[1,\"a\",true,null]")->Encode(format), u"[1,\"a\",true,null]");
    }
    // Formatting breaks lines with CR LF and indents two spaces per level, but only where a
    // container holds another container: the object inside "a" is opened on its own lines, while
    // an array holding only numbers, as in the check below, stays on one line.
    EXPECT_EQ(Parsed(u"{\"a\":[{\"b\":1}]}")->Encode(true),
              u"{\r\n  \"a\":[\r\n    {\r\n      \"b\":1\r\n    }\r\n  ]\r\n}");
    // Unformatted output drops every blank the input had around names, colons, commas and braces.
    EXPECT_EQ(Parsed(u"{ \"a\" : 0.5 , \"b\" : { } }")->Encode(false), u"{\"a\":0.5,\"b\":{}}");
    // Value and AsString of a container are its formatted text; AsJson too.
    Doc d = Parsed(u"{\"a\":[1,2]}");
    EXPECT_EQ(d->GetValue(), u"{\r\n  \"a\":[1,2]\r\n}");
    EXPECT_EQ(d->GetAsString(), d->GetAsJson());
}

TEST(JsonWrite, StringEscapes) {
    // Builds a one-member object and encodes it unformatted; the second Encode argument turns on
    // escaping of non-ASCII units and DEL, as the checks below show.
    auto text = [](const String& s, bool escape) {
        TQJson d;
        d.Add(u"s", s, jdtString);
        return d.Encode(false, escape);
    };
    EXPECT_EQ(text(u"a\t\"b", false), u"{\"s\":\"a\\t\\\"b\"}");
    EXPECT_EQ(text(u"\x01/\\", false), u"{\"s\":\"\\u0001/\\\\\"}");
    EXPECT_EQ(text(u"\u00e9", false), u"{\"s\":\"\u00e9\"}");
    EXPECT_EQ(text(u"\u00e9\U0001F600", true), u"{\"s\":\"\\u00e9\\ud83d\\ude00\"}");
    // Every control character is escaped so that the output is JSON:
    // U+0000 no longer ends the string, U+0007, U+000B and U+001F are \u escapes.
    EXPECT_EQ(text(String(u"a") + u'\0' + u"b", false), u"{\"s\":\"a\\u0000b\"}");
    // DEL (U+007F) is not a control character for JSON, so it stays raw unless escaping is on, as
    // the next check shows; hex digits are lowercase.
    EXPECT_EQ(text(u"\x07\x0B\x1F\x7F", false), u"{\"s\":\"\\u0007\\u000b\\u001f\x7F\"}");
    EXPECT_EQ(text(u"\x7F", true), u"{\"s\":\"\\u007f\"}");
    // JsonEscape gives the escaped body alone, with no surrounding quotes.
    EXPECT_EQ(TQJson::JsonEscape(u"a:\"b\"\n", true), u"a:\\\"b\\\"\\n");
    // Unescaping undoes escaping, with or without quotes around the text.
    const String sample = String(u"x:y,\"z\"\t\u00e9\U0001F600") + u'\0' + u"\x1F";
    // The sample holds a colon, a comma, quotes, a tab, é, a surrogate pair, U+0000 and U+001F,
    // and both escape modes must be undone exactly.
    EXPECT_EQ(TQJson::JsonUnescape(TQJson::JsonEscape(sample, true)), sample);
    EXPECT_EQ(TQJson::JsonUnescape(u"\"" + TQJson::JsonEscape(sample, false) + u"\""), sample);
}

TEST(JsonWrite, EscapesAtEveryPositionOfALongString) {
    // Long strings go eight units at a time; an escape may fall anywhere.
    const char16_t specials[] = {u'"', u'\\', 0x01, 0x1F, 0x7F, 0xE9, u'\n'};
    for (char16_t special : specials)
        for (bool escape : {false, true})
            for (std::size_t at = 0; at < 40; ++at) {
                // Forty units are five full groups of eight, so the loop over at puts the special
                // unit at every offset of every group, the first and last groups included.
                String s(40, u'x');
                s[at] = special;
                // The reference escapes each unit on its own, which cannot depend on grouping; the
                // long-string path must give the same concatenation.
                String expected;
                for (char16_t c : s)
                    expected += TQJson::JsonEscape(String(1, c), escape);
                ASSERT_EQ(TQJson::JsonEscape(s, escape), expected) << at;
            }
}

TEST(JsonWrite, EncodeSettings) {
    Doc d = Parsed(u"{\"n\":null,\"e\":\"\",\"z\":0,\"f\":0.0,\"b\":false,\"o\":{},\"a\":[],"
                   u"\"d\":12345678901234567890123,\"k\":1}");
    // The 23-digit number is replaced by a BCD zero, which jesIgnoreDefault still writes, as the
    // second check shows.
    d->ItemByName(u"d")->SetAsBcd(StrToBcd(u"0"));
    // jesIgnoreNull drops only n; the float 0.0 is written as 0.
    EXPECT_EQ(d->Encode(TJsonEncodeSettings(jesIgnoreNull)),
              u"{\"e\":\"\",\"z\":0,\"f\":0,\"b\":false,\"o\":{},\"a\":[],\"d\":0,\"k\":1}");
    EXPECT_EQ(d->Encode(TJsonEncodeSettings(jesIgnoreDefault)), u"{\"d\":0,\"k\":1}");
    // jesNullAsString writes null as an empty string.
    EXPECT_EQ(Parsed(u"[null]")->Encode(TJsonEncodeSettings(jesNullAsString)), u"[\"\"]");

    TQJson t;
    // A date with no time part is written as a bare date, a time alone as a time with
    // milliseconds, and both together joined by T.
    t.AddDateTime(u"d", EncodeDate(2020, 3, 1));
    t.AddDateTime(u"t", EncodeTime(13, 4, 5, 6));
    t.AddDateTime(u"dt", EncodeDateTime(2020, 3, 1, 13, 4, 5, 6));
    EXPECT_EQ(t.Encode(false),
              u"{\"d\":\"2020-03-01\",\"t\":\"13:04:05.006\",\"dt\":\"2020-03-01T13:04:05.006\"}");
    // In Java form the count is milliseconds since 1970-01-01: 2020-03-01 is 18322 days later, and
    // 18322 × 86400000 = 1583020800000.
    EXPECT_EQ(t.ItemByName(u"d")->Encode(TJsonEncodeSettings(jesJavaDateTime)),
              u"\"/DATE(1583020800000)/\"");
    // With JavaTimeZone 8 and seconds, the count is in seconds and moved back eight hours,
    // 1583020800 − 28800 = 1582992000, and the zone is appended as +8.
    JavaTimeZone = 8;
    JavaTimeInSeconds = true;
    EXPECT_EQ(t.ItemByName(u"d")->Encode(TJsonEncodeSettings(jesJavaDateTime)),
              u"\"/DATE(1582992000+8)/\"");
    // Reading the same text as a date undoes both the shift and the unit, giving back the midnight
    // that was written.
    TDateTime back;
    TQJson probe(u"", u"/DATE(1582992000+8)/", jdtString);
    back = probe.GetAsDateTime();
    EXPECT_EQ(back, EncodeDate(2020, 3, 1));
    // These are globals read by every later Java-date encoding, so they are set back before the
    // next checks.
    JavaTimeZone = -128;
    JavaTimeInSeconds = false;

    // The count is truncated: just under a millisecond after a tick is that tick.
    const TDateTime epoch = EncodeDate(1970, 1, 1);
    // ms is an offset from the epoch in milliseconds: 0.9996 gives 0, 1.5 gives 1, and −0.5 gives
    // 0 rather than −1, so truncation is toward zero.
    for (auto [ms, text] : {std::pair{0.9996, u"\"/DATE(0)/\""}, std::pair{1.5, u"\"/DATE(1)/\""},
                            std::pair{-0.5, u"\"/DATE(0)/\""}}) {
        TQJson at;
        // Dividing by MSecsPerDay turns milliseconds into a TDateTime day fraction.
        at.AddDateTime(u"d", epoch + ms / MSecsPerDay);
        EXPECT_EQ(at.ItemByName(u"d")->Encode(TJsonEncodeSettings(jesJavaDateTime)), text) << ms;
    }
}

TEST(JsonWrite, CommentsAsLineComments) {
    Doc d = Parsed(u"/*top*/{\"a\":1 /* two\r\nlines */,\"b\":[2]}");
    // jcsBeforeName writes each comment as line comments above its member; the two-line comment
    // becomes one // line per line, each keeping its own text, and the comment lines start at
    // column zero while the member keeps its indent.
    d->SetCommentStyle(jcsBeforeName);
    const String text = d->Encode(jesWithComment | jesDoFormat);
    EXPECT_EQ(text, u"//top\r\n{\r\n// two\r\n//lines \r\n  \"a\":1,\r\n  \"b\":[2]\r\n}");
    Doc again = Parsed(text);
    // Reading the line comments back joins them with CR LF, restoring the comment as it was first
    // parsed.
    EXPECT_EQ(again->ItemByName(u"a")->GetComment(), u" two\r\nlines ");
    d->SetCommentStyle(jcsAfterValue);
    // With jcsAfterValue and no formatting, the written comments read back into a tree equal to
    // the original.
    EXPECT_TRUE(Parsed(d->Encode(TJsonEncodeSettings(jesWithComment)))->Equals(d.get()));
}

TEST(JsonWrite, FastFloatTextEqualsTheRuntimeText) {
    std::mt19937_64 rng(11);
    auto check = [](long double v) {
        // FormatFloatGeneral15 fills buf and returns the length used; comparing UTF-8 forms gives
        // readable failure output.
        char16_t buf[kFloatTextMax];
        const String fast(buf, FormatFloatGeneral15(v, buf));
        ASSERT_EQ(U8(fast), U8(FloatToStr(v)));
    };
    // The fixed values sit on both sides of 1e15 and 1e-4, include negative zero, extreme
    // exponents and values with more than fifteen significant digits.
    for (long double v :
         {0.5L, 0.0001L, 0.00001L, 1e15L, 1e14L, 999999999999999.5L, 123456789012345.5L, -0.0L,
          1e-300L, 1e300L, 0.1L, 2.5L, 1e4000L, 1234567890123456789.0L})
        check(v);
    for (int i = 0; i < 200000; ++i) {
        // rng() spans all 64 bits and the divisor is 2^64, so the mantissa lies in [0, 1); exp10
        // runs from −30 to 29.
        const long double mantissa = static_cast<long double>(rng()) / 18446744073709551616.0L;
        const int exp10 = static_cast<int>(rng() % 60) - 30;
        long double v = mantissa * std::pow(10.0L, exp10);
        if (rng() % 5 == 0) v = std::round(v * 1000) / 1000; // short decimals near ties
        check(rng() % 2 ? v : -v);
    }
}

namespace {

// Random documents whose object members have distinct names, so that a
// reader that keeps the last of equal names reads the same values.
Doc RandomDocument(RandomTree& gen, int depth) {
    Doc d(new TQJson());
    gen.Fill(d.get(), depth);
    // Fill can leave a scalar at the root; it is wrapped as member "v" of a new object so every
    // document has a container at its root.
    if (!d->IsContainer()) {
        Doc wrap(new TQJson());
        wrap->Add(u"v", d.release());
        d = std::move(wrap);
    }
    d->ForEach(
        [](TQJson* n) {
            // Each member of an object gets "#" and its index appended, e.g. "a" at index 2
            // becomes "a#2", so equal names at different positions become distinct.
            if (n->GetParent()->IsObject())
                n->SetName(n->GetName() + u"#" + IntToStr(n->GetItemIndex()));
            return true;
        },
        true);
    return d;
}

} // namespace

TEST(JsonWrite, RandomTreesSurviveWriteAndReread) {
    RandomTree gen(2024);
    for (int i = 0; i < 400; ++i) {
        // Every fortieth document, ten in all, goes 60 levels deep; the rest stay at depth 5.
        Doc d = RandomDocument(gen, i % 40 == 0 ? 60 : 5);
        for (bool format : {false, true})
            for (bool escape : {false, true}) {
                // All four combinations of formatting and escaping must read back to a tree equal
                // to the original.
                const String text = d->Encode(format, escape);
                Doc back = Parsed(text);
                ASSERT_TRUE(back->Equals(d.get())) << U8(text);
            }
    }
}

TEST(JsonWrite, PythonReadsWhatTheWriterWrites) {
    testing_support::TempDir dir;
    RandomTree gen(77);
    std::vector<Doc> docs;
    const int count = 150;
    for (int i = 0; i < count; ++i) {
        docs.push_back(RandomDocument(gen, 4));
        const Doc& d = docs.back();
        // Even documents are written formatted without escaping and unformatted with escaping, odd
        // ones the other way round, so the set covers all four combinations.
        testing_support::WriteFileBytes(dir.File("plain" + std::to_string(i)),
                                        U8(d->Encode(i % 2 == 0, false)));
        testing_support::WriteFileBytes(dir.File("esc" + std::to_string(i)),
                                        U8(d->Encode(i % 2 == 1, true)));
    }
    // Python reads every file strictly (raw control characters are refused)
    // and writes what it read back, ASCII only.
    const std::string script = "import json,sys\n"
                               "d=sys.argv[1]\n"
                               "for i in range(" +
                               std::to_string(count) +
                               "):\n"
                               "  for k in ('plain','esc'):\n"
                               "    v=json.load(open(d+'/'+k+str(i),encoding='utf-8'))\n"
                               "    open(d+'/'+k+str(i)+'.py','w').write(json.dumps(v))\n";
    testing_support::WriteFileBytes(dir.File("check.py"), script);
    int status = -1;
    // Standard error is folded into out so a Python traceback appears in the failure message; a
    // nonzero status means some file failed to load.
    const std::string out = testing_support::RunCommand(
        "/usr/bin/python3 " + dir.File("check.py") + " " + dir.Path() + " 2>&1", &status);
    ASSERT_EQ(status, 0) << out;
    for (int i = 0; i < count; ++i)
        for (const char* kind : {"plain", "esc"}) {
            const std::string back =
                testing_support::ReadFileBytes(dir.File(kind + std::to_string(i) + ".py"));
            Doc d = Parsed(Utf8ToString(back));
            ASSERT_TRUE(d->Equals(docs[i].get())) << kind << i << ": " << back;
        }
}
