// The lenient parser: what it accepts, what it builds, and where it reports
// failures.
#include "JsonTestUtil.h"

#include "RtlConvert.h"
#include "qjson_number.h"

#include <cmath>
#include <cstdlib>

using namespace json_test;

TEST(JsonParse, LenientFormsBuildTheExpectedTree) {
    EXPECT_EQ(Parsed(u"{\"a\":1}")->ItemByName(u"a")->GetAsInt64(), 1);
    EXPECT_EQ(Parsed(u"[1,2,]")->GetCount(), 2);
    for (const char16_t* text : {u"{'a':'x'}", u"{a : \"x\"}", u"{ a\t:'x'}"}) {
        Doc d = Parsed(text);
        ASSERT_EQ(d->GetCount(), 1) << U8(text);
        EXPECT_EQ(d->GetItems(0)->GetName(), u"a") << U8(text);
        EXPECT_EQ(d->GetItems(0)->GetAsString(), u"x") << U8(text);
    }
    EXPECT_EQ(Parsed(u"[\"a\"\"b\"]")->GetItems(0)->GetAsString(), u"a\"b");
    Doc words = Parsed(u"[True,FALSE,Null,tRuE]");
    EXPECT_TRUE(words->GetItems(0)->GetAsBoolean());
    EXPECT_FALSE(words->GetItems(1)->GetAsBoolean());
    EXPECT_TRUE(words->GetItems(2)->IsNull());
    Doc gaps = Parsed(u"[1,,2]");
    ASSERT_EQ(gaps->GetCount(), 3);
    EXPECT_TRUE(gaps->GetItems(1)->IsNull());
    EXPECT_TRUE(Parsed(u"{\"a\":,\"b\":1}")->ItemByName(u"a")->IsNull());
    // No comma is needed after a container; text after the document is ignored.
    EXPECT_EQ(Parsed(u"{\"a\":{} \"b\":2}")->GetCount(), 2);
    EXPECT_EQ(Parsed(u"[1] trailing {garbage")->GetCount(), 1);
}

TEST(JsonParse, NumbersTakeTheirTypes) {
    Doc d = Parsed(u"[1e3,0x1F,$ff,&10,12345678901234567890123,9223372036854775807,-5,1.5,-0.25]");
    EXPECT_EQ(d->GetItems(0)->GetDataType(), jdtFloat);
    EXPECT_EQ(d->GetItems(0)->GetAsFloat(), 1000);
    EXPECT_EQ(d->GetItems(1)->GetDataType(), jdtInteger);
    EXPECT_EQ(d->GetItems(1)->GetAsInt64(), 31);
    EXPECT_EQ(d->GetItems(2)->GetAsInt64(), 255);
    EXPECT_EQ(d->GetItems(3)->GetAsInt64(), 16);
    EXPECT_EQ(d->GetItems(4)->GetDataType(), jdtBcd);
    EXPECT_EQ(d->GetItems(4)->GetValue(), u"12345678901234567890123");
    EXPECT_EQ(d->GetItems(5)->GetAsInt64(), INT64_MAX);
    EXPECT_EQ(d->GetItems(6)->GetAsInt64(), -5);
    EXPECT_EQ(d->GetItems(7)->GetAsFloat(), 1.5L);
    EXPECT_EQ(d->GetItems(8)->GetAsFloat(), -0.25L);
}

TEST(JsonParse, LongFractionsReadCorrectlyRounded) {
    // More fraction digits than 64 bits hold, and integer parts beyond 64 bits
    // with a fraction or exponent: all are ordinary floats.
    for (const char* text : {"3.14159265358979323846264", "0.000000000000000000000123456789",
                             "123456789012345678901234.5", "1.00000000000000000000000001e-5",
                             "2.718281828459045235360287471352662497757", "1e400", "4.9e-4950",
                             "0.1", "1234.5678", "9007199254740993.0"}) {
        const String s = AsciiToString(text);
        const char16_t* p = s.data();
        long double v;
        bool isFloat;
        ASSERT_TRUE(ReadNumber(p, s.data() + s.size(), v, isFloat)) << text;
        EXPECT_TRUE(isFloat);
        EXPECT_EQ(p, s.data() + s.size()) << text;
        EXPECT_EQ(v, std::strtold(text, nullptr)) << text;
    }
    EXPECT_EQ(ParseCode(u"[3.14159265358979323846264]"), 0);
}

TEST(JsonParse, NumberReaderMatchesStrtoldOnRandomDecimals) {
    std::mt19937_64 rng(7);
    for (int i = 0; i < 20000; ++i) {
        std::string text = (rng() % 2 ? "-" : "") + std::to_string(rng() % 100000000000ULL);
        if (rng() % 4) text += "." + std::to_string(rng()) + std::to_string(rng() % 1000);
        if (rng() % 3 == 0) text += "e" + std::to_string(static_cast<int>(rng() % 80) - 40);
        const String s = AsciiToString(text);
        const char16_t* p = s.data();
        long double v;
        bool isFloat;
        ASSERT_TRUE(ReadNumber(p, s.data() + s.size(), v, isFloat)) << text;
        ASSERT_EQ(v, std::strtold(text.c_str(), nullptr)) << text;
    }
}

// The fast path reads decimals of at most 19 significant digits with a power
// of ten within +-27 by one exact operation; everything else takes the exact
// path. Both must agree with a correctly rounded reference on each side of
// every boundary.
namespace {

void ExpectReadsLikeStrtold(const std::string& text) {
    const String s = AsciiToString(text);
    const char16_t* p = s.data();
    long double v;
    bool isFloat;
    ASSERT_TRUE(ReadNumber(p, s.data() + s.size(), v, isFloat)) << text;
    EXPECT_EQ(p, s.data() + s.size()) << text;
    const long double expected = std::strtold(text.c_str(), nullptr);
    EXPECT_EQ(v, expected) << text;
    EXPECT_EQ(std::signbit(v), std::signbit(expected)) << text;
}

} // namespace

TEST(JsonParse, FastNumberPathBoundaries) {
    for (const char* text :
         {// 19 significant digits (fast) against 20 (exact path)
          "1234567890123456789e0", "12345678901234567891e0", "1.234567890123456789",
          "1.2345678901234567891", "9999999999999999999.0", "99999999999999999999.0",
          "0.0000000001234567890123456789", "0.00000000012345678901234567891",
          "1234567890.123456789", "1234567890.1234567891", "1000000000000000000000.5",
          // leading and trailing zeros do not count as significant digits
          "000000000000000000001.5", "1.50000000000000000000000000000",
          "12345678901234567890000000000e-10",
          // powers of ten at the edge of the exact ones
          "1e27", "1e28", "1e-27", "1e-28", "9999999999999999999e27", "9999999999999999999e28",
          "9999999999999999999e-27", "9999999999999999999e-28", "1.5e-27", "1.5e-26", "0.1e28",
          "0.1e29", "123e25", "123e26", "4e-27", "7e-28",
          // subnormals, the smallest values and underflow
          "3.6e-4951", "3.6452e-4951", "1.8e-4951", "1e-4940", "3.3621031431120935063e-4932",
          "3.3621031431120935062e-4932", "1e-5000", "-4e-4951",
          // the largest values
          "1.18973149535723176502e4932", "1.1897314953572317650e4932",
          // zeros and signs
          "0.0", "-0.0", "0e30", "-0e-30", "-1.5", "-9999999999999999999e-27"})
        ExpectReadsLikeStrtold(text);

    // Exact halfway cases: m * 5^k odd with 65 significant bits lies halfway
    // between two neighbours of the 64-bit mantissa, and the one multiplication
    // must round it to even. Division never gives an exact tie.
    for (int k = 1; k <= 27; ++k) {
        unsigned __int128 five = 1;
        for (int i = 0; i < k; ++i)
            five *= 5;
        const unsigned __int128 low = static_cast<unsigned __int128>(1) << 64;
        unsigned __int128 m = (low + five - 1) / five;
        if (m % 2 == 0) ++m;
        for (int step = 0; step < 6; ++step, m += 2) {
            if (m * five >= (low << 1) || m >= 10000000000000000000ULL) break;
            const std::string digits = std::to_string(static_cast<std::uint64_t>(m));
            ExpectReadsLikeStrtold(digits + "e" + std::to_string(k));
            ExpectReadsLikeStrtold("-" + digits + "e" + std::to_string(k));
            ExpectReadsLikeStrtold(digits + "1e" + std::to_string(k - 1));
        }
    }

    // Random decimals around the boundaries: 17 to 21 significant digits, the
    // decimal point anywhere, powers of ten from -32 to 32.
    std::mt19937_64 rng(22);
    for (int i = 0; i < 20000; ++i) {
        const int digits = 17 + static_cast<int>(rng() % 5);
        std::string d;
        for (int k = 0; k < digits; ++k)
            d += static_cast<char>('0' + rng() % 10);
        const std::size_t point = rng() % (d.size() + 1);
        std::string text = (rng() % 2 ? "-" : "") + d.substr(0, point) + "." + d.substr(point);
        if (point == 0) text.insert(text.size() - d.size() - 1, "0");
        text += "e" + std::to_string(static_cast<int>(rng() % 65) - 32);
        ExpectReadsLikeStrtold(text);
    }
}

TEST(JsonParse, NumberReaderEdges) {
    auto read = [](const String& s, long double& v) {
        const char16_t* p = s.data();
        bool isFloat;
        const bool ok = ReadNumber(p, s.data() + s.size(), v, isFloat);
        return ok ? static_cast<int>(p - s.data()) : -1;
    };
    long double v;
    EXPECT_EQ(read(u"1e", v), -1); // an exponent without a number reads nothing
    EXPECT_EQ(read(u"-", v), -1);
    EXPECT_EQ(read(u"0x", v), 2);                   // hexadecimal without digits still counts
    EXPECT_EQ(read(u"1e5000", v), -1);              // beyond the extended range
    EXPECT_EQ(read(u"9223372036854775808", v), -1); // left for the decimal reader
    EXPECT_EQ(read(u"1.", v), 2);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(read(u"1e+2", v), 4);
    EXPECT_EQ(v, 100);

    std::int64_t i;
    const String hex = u"$FFFFFFFFFFFFFFFF";
    const char16_t* p = hex.data();
    EXPECT_EQ(ReadInteger(p, hex.data() + hex.size(), i), 17);
    EXPECT_EQ(i, -1);
    const String plus = u"+x";
    p = plus.data();
    EXPECT_EQ(ReadInteger(p, plus.data() + plus.size(), i), 0);
}

TEST(JsonParse, LongIntegersStayExactAcrossBlanks) {
    // The writer's formatted output puts a line break after a member's value;
    // a long integer there must still read back.
    Doc d = Parsed(u"{\"big\":123456789012345678901234567890\r\n, \"x\":[ 98765432109876543210 ]}");
    EXPECT_EQ(d->ItemByName(u"big")->GetValue(), u"123456789012345678901234567890");
    EXPECT_EQ(d->ItemByName(u"x")->GetItems(0)->GetDataType(), jdtBcd);
    EXPECT_EQ(ParseCode(u"[" + String(70, u'9') + u"]"), 2); // beyond the decimal's digits
}

TEST(JsonParse, FailuresReportTheirCodes) {
    EXPECT_EQ(ParseCode(u"5"), 2);
    EXPECT_EQ(ParseCode(u"\"x\""), 2);
    EXPECT_EQ(ParseCode(u"{\"a\":x}"), 2);
    EXPECT_EQ(ParseCode(u"{\"a\":\"x\" \"b\":2}"), 5);
    EXPECT_EQ(ParseCode(u"{\"a\":1 \"b\":2}"), 2);
    EXPECT_EQ(ParseCode(u"[nullx]"), 5);
    EXPECT_EQ(ParseCode(u"{\"a\" 1}"), 7);
    EXPECT_EQ(ParseCode(u"{\"a"), 8);
    EXPECT_EQ(ParseCode(u"[1,/x]"), 4);
    EXPECT_EQ(ParseCode(u"[1,2,"), 2); // not closed
    EXPECT_EQ(ParseCode(u"[1,2"), 5);  // the last element has no delimiter
    // Nothing where a value must be, and a wrong closing bracket.
    EXPECT_EQ(ParseCode(u"{\"a\":}"), 2);
    EXPECT_EQ(ParseCode(u"[-]"), 2);
    EXPECT_EQ(ParseCode(u"[1}"), 2);
    EXPECT_EQ(ParseCode(u"[\"\\u12G4\"]"), -1); // the escape's own message
}

TEST(JsonParse, StrictModeRefusesTheLenientForms) {
    StrictJson = true;
    EXPECT_EQ(ParseCode(u"{'a':1}"), 6);
    EXPECT_EQ(ParseCode(u"[\"a\",'b']"), 1);
    EXPECT_EQ(ParseCode(u"[1,]"), 5);
    EXPECT_EQ(ParseCode(u"[1,/*c*/2]"), 2);
    EXPECT_EQ(ParseCode(u"[\"\\q\"]"), -1);
    EXPECT_EQ(ParseCode(u"[\"\\/\\u0041\"]"), 0); // standard escapes stay valid
    StrictJson = false;
}

TEST(JsonParse, EscapesAndComments) {
    Doc d = Parsed(u"[\"\\a\\b\\t\\n\\v\\f\\r\\\\\\'\\\"\\/\\u00e9\\uD83D\\uDE00\\q\"]");
    EXPECT_EQ(d->GetItems(0)->GetAsString(),
              String(u"\a\b\t\n\v\f\r\\'\"/\u00e9") + u"\U0001F600" + u"q");
    Doc c = Parsed(u"/* head */\r\n// second\r\n{\"a\":1 // after a\r\n,\"b\":2}");
    EXPECT_EQ(c->GetComment(), u" head \r\n second");
    EXPECT_EQ(c->ItemByName(u"a")->GetComment(), u" after a");
    EXPECT_EQ(ParseCode(u"[1 /* unclosed"), 5); // the comment takes the closing bracket
}

TEST(JsonParse, ErrorPositionsCountLinesColumnsAndPairs) {
    auto failAt = [](const String& text, int& row, int& col) {
        try {
            TQJson d;
            d.Parse(text);
        } catch (const EJsonError& e) {
            row = e.Row();
            col = e.Col();
            return e.Message();
        }
        ADD_FAILURE() << "no error";
        return String();
    };
    int row, col;
    String msg = failAt(u"{\r\n\"a\":1,\r\n\"b\":x1}", row, col);
    EXPECT_EQ(row, 3);
    EXPECT_EQ(col, 5);
    EXPECT_EQ(msg, u"第3行第5列:当前内容不是有效的JSON字符串。 \r\n\"b\":x1}");
    // First and last character of the text.
    failAt(u"x", row, col);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(col, 1);
    failAt(u"[1,2", row, col);
    EXPECT_EQ(col, 5);
    // A surrogate pair is one column.
    failAt(u"[\"\U0001F600\" x]", row, col);
    EXPECT_EQ(col, 6);

    // A long line is cut to a window with a caret under the error character;
    // the pair before it counts as one character there too.
    const String emoji = u"\U0001F600";
    msg =
        failAt(u"[\"" + emoji + String(1000, u'a') + u"\",x" + String(100, u' ') + u"]", row, col);
    EXPECT_EQ(col, 1006);
    const String window = msg.substr(msg.find(u"\r\n") + 2);
    EXPECT_EQ(window,
              String(22, u'a') + u"\",x" + String(25, u' ') + u"\r\n" + String(24, u'0') + u"^");
    // Near the end of a long line the window is its last 50 characters.
    msg = failAt(u"[\"" + String(1100, u'a') + emoji + u"\"x]", row, col);
    EXPECT_EQ(col, 1105);
    const String tail = msg.substr(msg.find(u"\r\n") + 2);
    EXPECT_EQ(tail, String(46, u'a') + emoji + u"\"x]\r\n" + String(48, u'0') + u"^");
}

TEST(JsonParse, ExistingTreeAndEmptyText) {
    Doc d = Parsed(u"{\"a\":1}");
    d->Parse(u"");
    EXPECT_EQ(d->GetCount(), 1); // empty text leaves the tree as it was
    d->Parse(u"{\"b\":2,\"c\":3}");
    EXPECT_EQ(d->GetCount(), 2);
    EXPECT_EQ(d->IndexOf(u"a"), -1);
    EXPECT_FALSE(d->TryParse(u""));
    EXPECT_FALSE(d->TryParse(u"[1,"));
    EXPECT_TRUE(d->TryParse(u"[1]"));

    TQJson multi;
    multi.ParseMultiBlock(u"{\"a\":1} [2,3]\r\n{}");
    ASSERT_EQ(multi.GetCount(), 3);
    EXPECT_EQ(multi.GetItems(1)->GetCount(), 2);

    // A comment before a document is that document's; a trailing one adds nothing.
    multi.ParseMultiBlock(u"/*first*/{} //second\r\n[1] /*tail*/ \r\n// more\r\n");
    ASSERT_EQ(multi.GetCount(), 2);
    EXPECT_EQ(multi.GetItems(0)->GetComment(), u"first");
    EXPECT_EQ(multi.GetItems(1)->GetComment(), u"second");
    multi.ParseMultiBlock(u" /* only */ ");
    EXPECT_EQ(multi.GetCount(), 0);
}

TEST(JsonParse, DeepNestingIsBoundedNotACrash) {
    const int ok = TQJsonParser::kMaxDepth;
    EXPECT_EQ(ParseCode(String(ok, u'[') + String(ok, u']')), 0);
    EXPECT_EQ(ParseCode(String(200000, u'[')), 2);
}
