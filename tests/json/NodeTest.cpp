// The node model: values and their conversions, names and lookup, adding
// and releasing children.
#include "JsonTestUtil.h"

#include "RtlConvert.h"

#include <cmath>
#include <limits>
#include <thread>

using namespace json_test;

TEST(JsonNode, TextOfEveryType) {
    Doc d = Parsed(u"{\"n\":null,\"i\":12345,\"b\":true,\"f\":0.5,\"s\":\"x\",\"big\":-0.000012}");
    EXPECT_EQ(d->ItemByName(u"n")->GetAsString(), u"");
    EXPECT_EQ(d->ItemByName(u"n")->GetValue(), u"null");
    EXPECT_EQ(d->ItemByName(u"i")->GetAsString(), u"12345");
    EXPECT_EQ(d->ItemByName(u"b")->GetAsString(), u"true");
    EXPECT_EQ(d->ItemByName(u"f")->GetAsString(), u"0.5");
    EXPECT_EQ(d->ItemByName(u"big")->GetAsString(), u"-1.2E-5");
    TQJson f;
    f.SetAsFloat(1e15L);
    EXPECT_EQ(f.GetValue(), u"1E15");
    f.SetAsFloat(0.0001L);
    EXPECT_EQ(f.GetValue(), u"0.0001");
    TQJson t;
    t.SetAsDateTime(0);
    // Date serial 0 is 1899-12-30, the base of the day-count date format, and a value with no time
    // part is written as the date alone.
    EXPECT_EQ(t.GetValue(), u"1899-12-30");
    // 12 lies outside the data types the node knows, so setting it raises instead of leaving the
    // node in an unknown state.
    EXPECT_THROW(t.SetDataType(static_cast<TQJsonDataType>(12)), QException);
}

TEST(JsonNode, TypedReadsConvertAcrossTypes) {
    Doc d = Parsed(u"{\"f\":2.9,\"s\":\" 42 \",\"t\":\"true\",\"n\":null,\"h\":\"0x10\","
                   u"\"bcd\":12345678901234567890123,\"o\":{},\"x\":\"abc\",\"d\":\"2020-01-02\"}");
    // The float 2.9 reads as 2, so the integer read truncates rather than rounds; the padded
    // string " 42 " reads after trimming, and "0x10" as hexadecimal 16.
    EXPECT_EQ(d->ItemByName(u"f")->GetAsInt64(), 2);
    EXPECT_EQ(d->ItemByName(u"s")->GetAsInt64(), 42);
    EXPECT_EQ(d->ItemByName(u"h")->GetAsInt64(), 16);
    EXPECT_EQ(d->ItemByName(u"n")->GetAsInt64(), 0);
    EXPECT_TRUE(d->ItemByName(u"t")->GetAsBoolean());
    // A non-zero float such as 2.9 reads as true, as does the BCD value that is too large for 64
    // bits.
    EXPECT_TRUE(d->ItemByName(u"f")->GetAsBoolean());
    EXPECT_TRUE(d->ItemByName(u"bcd")->GetAsBoolean());
    EXPECT_EQ(d->ItemByName(u"bcd")->GetAsFloat(), 12345678901234567890123.0L);
    EXPECT_EQ(d->ItemByName(u"d")->GetAsDateTime(), EncodeDate(2020, 1, 2));
    EXPECT_TRUE(d->ItemByName(u"d")->IsDateTime());
    // No conversion: the type's name and the target in the message.
    try {
        d->ItemByName(u"o")->GetAsInt64();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Object 不是一个有效的 Numeric 类型的值。");
    }
    EXPECT_THROW(d->ItemByName(u"x")->GetAsFloat(), Exception);
    EXPECT_THROW(d->ItemByName(u"bcd")->GetAsInt64(), Exception); // beyond 64 bits
    TQJson huge;
    huge.SetAsFloat(1e30L);
    EXPECT_THROW(huge.GetAsInt64(), Exception); // not a wrapped value
}

TEST(JsonNode, ValueSetterFollowsTheType) {
    TQJson n;
    // On a node with no type yet, the text is parsed as JSON, so "[1,2]" turns the node into an
    // array.
    n.SetValue(u"[1,2]");
    EXPECT_TRUE(n.IsArray());
    n.SetDataType(jdtNull);
    n.SetValue(u"truex");
    EXPECT_EQ(n.GetAsString(), u"truex"); // not one value: kept as text
    // An integer node keeps its type for "1e3" because the value is whole (1000), but "2.5" at the
    // next step makes it a float.
    TQJson i(u"", u"7", jdtInteger);
    i.SetValue(u"1e3");
    EXPECT_EQ(i.GetDataType(), jdtInteger);
    EXPECT_EQ(i.GetAsInt64(), 1000);
    i.SetValue(u"2.5");
    EXPECT_EQ(i.GetDataType(), jdtFloat);
    try {
        i.SetValue(u"zz");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"\"zz\"不是有效的数值。");
    }
    TQJson dt(u"", u"2000-01-01", jdtDateTime);
    // The fraction .5 of a second becomes 500 milliseconds; month 13 in the next check is refused.
    dt.SetValue(u"2021-05-06T07:08:09.5");
    EXPECT_EQ(dt.GetAsDateTime(), EncodeDateTime(2021, 5, 6, 7, 8, 9, 500));
    EXPECT_THROW(dt.SetValue(u"2021-13-01"), Exception);
    // A float that is no JSON number is refused and the value stays.
    TQJson f;
    // The node holds 1.5 first, so the final check can show that the refused NaN left it
    // unchanged.
    f.SetAsFloat(1.5L);
    try {
        f.SetAsFloat(std::numeric_limits<long double>::quiet_NaN());
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"NaN/+∞/-∞不受JSON规范支持。");
    }
    EXPECT_EQ(f.GetAsFloat(), 1.5L);
}

TEST(JsonNode, LookupByNameHashAndIndex) {
    // Duplicate names are kept: ItemByName finds the first "a" (2), and IndexOf gives its position
    // 1.
    Doc d = Parsed(u"{\"data\":1,\"a\":2,\"a\":3,\"[0]\":4}");
    EXPECT_EQ(d->ItemByName(u"Data"), nullptr); // case-sensitive by default
    EXPECT_EQ(d->ItemByName(u"a")->GetAsInt64(), 2);
    EXPECT_EQ(d->IndexOf(u"a"), 1);
    // A name in the form "[n]" is read as an index before any member name, so "[0]" reaches "data"
    // and not the member named "[0]".
    EXPECT_EQ(d->ItemByName(u"[0]")->GetAsInt64(), 1); // the index form wins
    // Blanks inside the brackets are allowed: "[ 3 ]" is index 3, which is the member named "[0]"
    // with value 4.
    EXPECT_EQ(d->ItemByName(u"[ 3 ]")->GetAsInt64(), 4);
    Doc arr = Parsed(u"[10,20,30]");
    EXPECT_EQ(arr->ItemByName(u"[1]")->GetAsInt64(), 20);
    EXPECT_EQ(arr->ItemByName(u"[3]"), nullptr);
    EXPECT_EQ(arr->ItemByName(u"[-1]"), nullptr);
    // A blank before the bracket stops index parsing, and no member has that name either, so the
    // result is null.
    EXPECT_EQ(arr->ItemByName(u" [1]"), nullptr);
    // Array elements have empty names, so looking up "" matches the first element, at index 0.
    EXPECT_EQ(arr->IndexOf(u""), 0);
    // Folding applies to the whole tree and to the cached hashes.
    d->SetIgnoreCase(true);
    EXPECT_EQ(d->ItemByName(u"DATA")->GetAsInt64(), 1);
    // Folding maps to upper case before hashing, so "ab" folded hashes like "AB" unfolded.
    EXPECT_EQ(TQJson::HashName(u"ab", true), TQJson::HashName(u"AB", false));
    // For the unit U+4E2D the expected value is 0x2D * 131 + 0x4E = 5973: the low byte first, then
    // times 131 plus the high byte.
    EXPECT_EQ(TQJson::HashName(u"\u4e2d", false), 0x2Du * 131u + 0x4Eu);
    EXPECT_LT(TQJson::CompareNames(u"a", u"ab", false), 0);
    // Renaming refuses a name a sibling holds.
    try {
        // With folding on, "A" matches the sibling "a", so the rename clashes with it.
        d->ItemByName(u"data")->SetName(u"A");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"指定的父结点下已经存在名为 A 的子结点。");
    }
}

TEST(JsonNode, AddingChildren) {
    TQJson s(u"", u"text", jdtString);
    // Adding a named child to a string node drops the string and turns the node into an object.
    TQJson* x = s.Add(u"x");
    EXPECT_TRUE(s.IsObject()); // the string is gone
    EXPECT_EQ(s.GetCount(), 1);
    EXPECT_EQ(x->GetParent(), &s);
    // Adding a node that belongs elsewhere moves it; adding it again changes nothing.
    TQJson other;
    TQJson* moved = other.Add(u"m", std::int64_t(7));
    // The node moves from other to s and lands at index 1, after x; adding it again returns that
    // same index without duplicating it.
    EXPECT_EQ(s.Add(moved), 1);
    EXPECT_EQ(other.GetCount(), 0);
    EXPECT_EQ(s.Add(moved), 1);
    EXPECT_THROW(x->Add(&s), EInvalidOperation); // a cycle
    // Text that looks like a date stays a string when it comes in as a variant; only the typed
    // setters convert.
    TQJson* v = s.AddVariant(u"updateTime", Variant(u"2020-01-01 00:00:00"));
    EXPECT_EQ(v->GetDataType(), jdtString);
    s.Add(u"list", {Variant(1), Variant(u"a"), Variant(true), Variant::Null()});
    EXPECT_EQ(s.ItemByName(u"list")->Encode(false), u"[1,\"a\",true,null]");
    // An explicit type wins over guessing: "12" stays a string here, while the untyped add below
    // infers an integer.
    s.Add(u"typed", u"12", jdtString);
    EXPECT_EQ(s.ItemByName(u"typed")->GetDataType(), jdtString);
    s.Add(u"guess", u"12");
    EXPECT_EQ(s.ItemByName(u"guess")->GetDataType(), jdtInteger);
    s.Insert(0, u"first", true);
    EXPECT_EQ(s.GetItems(0)->GetName(), u"first");
    // A failed add leaves no half-made child behind.
    const int count = s.GetCount();
    EXPECT_THROW(s.AddVariant(u"bad", Variant::FromError(5)), Exception);
    EXPECT_THROW(s.Add(u"nan", std::nan("")), Exception);
    EXPECT_EQ(s.GetCount(), count);
}

TEST(JsonNode, VariantsBothWays) {
    TQJson n;
    n.SetAsVariant(Variant(std::uint64_t(18446744073709551615ULL)));
    EXPECT_EQ(n.GetValue(), u"18446744073709551615"); // kept exact, not wrapped
    // A currency variant holds its value times 10000, so 15000 reads back as 1.5.
    n.SetAsVariant(Variant::FromCurrency(15000));
    EXPECT_EQ(n.GetAsFloat(), 1.5L);
    n.SetAsVariant(Variant(std::vector<Variant>{Variant(1), Variant(2.5)}));
    EXPECT_EQ(n.Encode(false), u"[1,2.5]");
    EXPECT_EQ(n.GetAsVariant().Elements().size(), 2u);
    try {
        // The message carries the variant type code, which is 10 for an error variant.
        n.SetAsVariant(Variant::FromError(1));
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"不支持的变体类型 10 。");
    }
    struct Custom : TCustomVariantType {
        TVarType VarType() const override { return varFirstCustom; }
        bool TryToDouble(double&) const override { return false; }
        String ToString() const override { return u"custom"; }
    };
    // A custom variant that cannot become a double is stored through its ToString text.
    n.SetAsVariant(Variant::FromCustom(std::make_shared<Custom>()));
    EXPECT_EQ(n.GetAsString(), u"custom");
}

TEST(JsonNode, ReleaseUnlinksAndFreesEveryNode) {
    // Releasing a child that is still linked takes it out of its parent first.
    Doc d = Parsed(u"{\"a\":1,\"b\":[1,2,{\"c\":3}]}");
    // Deleting a node directly leaves the parent with one child and no dangling entry.
    delete d->ItemByName(u"a");
    EXPECT_EQ(d->GetCount(), 1);
    EXPECT_EQ(d->Encode(false), u"{\"b\":[1,2,{\"c\":3}]}");
    d->ItemByPath(u"b[2]")->Delete();
    EXPECT_EQ(d->Encode(false), u"{\"b\":[1,2]}");

    // Every node of a tree of any depth is released once, through OnNodeFree.
    int made = 0, freed = 0;
    // The hooks count each node made and freed; the free hook also checks that every node is
    // unlinked before it is released.
    OnNodeCreate = [&](TQJson*) {
        ++made;
        return new TQJson();
    };
    OnNodeFree = [&](TQJson* node) {
        EXPECT_EQ(node->GetParent(), nullptr);
        ++freed;
        delete node;
    };
    {
        // The block ends root's life while the hooks are still set, so every node of the 500-deep
        // tree passes through OnNodeFree.
        TQJson root;
        root.Parse(String(500, u'[') + u"1,{\"x\":[2,3]}" + String(500, u']'));
        EXPECT_GT(made, 500);
    }
    // The hooks capture the local counters by reference, so they are cleared before those counters
    // go out of scope.
    OnNodeCreate = nullptr;
    OnNodeFree = nullptr;
    EXPECT_EQ(made, freed);
}

TEST(JsonNode, BytesAndPaths) {
    TQJson n;
    const TBytes bytes{0x00, 0xFF, 0x10, 0x7A};
    n.SetAsBytes(bytes);
    // Raw bytes are written as upper-case hex, two digits per byte.
    EXPECT_EQ(n.GetAsString(), u"00FF107A");
    EXPECT_EQ(n.GetAsBytes(), bytes);
    // Lengths 0 to 5 are clamped to 4, covering base64 with two, one and no padding characters,
    // plus an empty input.
    for (std::size_t len = 0; len < 6; ++len) {
        const TBytes part(bytes.begin(), bytes.begin() + std::min<std::size_t>(len, 4));
        n.SetAsBase64Bytes(part);
        EXPECT_EQ(n.GetAsBase64Bytes(), part);
    }
    n.SetAsBase64Bytes({'M', 'a', 'n', 'y'});
    EXPECT_EQ(n.GetAsString(), u"TWFueQ==");
    n.SetAsString(u"XYZ");
    // "XYZ" is not hex text, so reading it as bytes raises.
    EXPECT_THROW(n.GetAsBytes(), Exception);

    Doc d = Parsed(u"{\"a\":{\"b\":[1,[2,{\"c\":\"deep\"}]]}}");
    // Path separators '/' and '.' and bracket indexes can be mixed; GetPath writes every step,
    // each index too, as its own segment split by backslashes.
    TQJson* deep = d->ItemByPath(u"a/b[1][1].c");
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(deep->GetPath(), u"a\\b\\[1]\\[1]\\c");
    EXPECT_EQ(d->ItemByPath(deep->GetPath()), deep);
    EXPECT_EQ(deep->GetRelPath(d->ItemByName(u"a"), u'/'), u"b/[1]/[1]/c");
    EXPECT_EQ(d->ValueByPath(u"a.b[5]", u"none"), u"none");
    EXPECT_EQ(d->IntByPath(u"a.b[0]", 0), 1);
    // Forcing index 2 of a missing "y" creates an array and fills indexes 0 and 1 with nulls.
    TQJson* forced = d->ForcePath(u"x.y[2].z");
    forced->SetAsInt64(9);
    EXPECT_EQ(d->ItemByName(u"x")->Encode(false), u"{\"y\":[null,null,{\"z\":9}]}");
}

TEST(JsonNode, ChildListsKeepOrderAcrossEveryListSize) {
    // Short child lists live in pooled blocks of 2, 4, 8 and 16 entries and
    // longer ones on the heap; growing, inserting and deleting across those
    // sizes must keep every child once and in order.
    for (int n : {0, 1, 2, 3, 4, 5, 8, 9, 16, 17, 40}) {
        TQJson root;
        root.SetDataType(jdtArray);
        for (int i = 0; i < n; ++i)
            root.Add(u"", static_cast<std::int64_t>(i * 2));
        // Inserting at 2i+1 interleaves the odd values: for n = 2, [0,2] becomes [0,1,2] and then
        // [0,1,2,3].
        for (int i = 0; i < n; ++i)
            root.Insert(2 * i + 1, u"", static_cast<std::int64_t>(i * 2 + 1));
        ASSERT_EQ(root.GetCount(), 2 * n);
        for (int i = 0; i < 2 * n; ++i)
            EXPECT_EQ(root.GetItems(i)->GetAsInt64(), i) << n;
        // Stepping down by two from the end removes only the odd values, so earlier indexes stay
        // valid while deleting.
        for (int i = 2 * n - 1; i >= 0; i -= 2)
            root.Delete(i);
        ASSERT_EQ(root.GetCount(), n);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(root.GetItems(i)->GetAsInt64(), 2 * i) << n;
        int expected = 0;
        // The range-for walk must see the same order as indexed access.
        for (const TQJson* child : root)
            EXPECT_EQ(child->GetAsInt64(), 2 * expected++);
        EXPECT_EQ(expected, n);
    }
}

TEST(JsonNode, NamesOfEveryLengthSurviveRenameCopyAndWrite) {
    // Short names are kept inside the node and longer ones in pooled or heap
    // blocks; every change between those forms must keep the exact units.
    auto nameOf = [](std::size_t n) {
        String s;
        for (std::size_t i = 0; i < n; ++i)
            s.push_back(i % 5 == 3 ? u'\u4e2d' : static_cast<char16_t>(u'a' + i % 26));
        // Length 1 gets no pair; longer names end in a surrogate pair that must not be split when
        // stored.
        if (n >= 2) s.replace(n - 2, 2, u"\U0001F600"); // a surrogate pair at the end
        return s;
    };
    // The lengths sit on each side of 8, 16 and 64 units, where the stored form of a name changes.
    const std::size_t lengths[] = {1, 7, 8, 14, 15, 16, 17, 63, 64, 65, 300};
    for (std::size_t from : lengths) {
        const String name = nameOf(from);
        Doc d = Parsed(u"{\"" + name + u"\":1,\"other\":2}");
        ASSERT_EQ(d->GetItems(0)->GetName(), name) << from;
        EXPECT_EQ(d->ItemByName(name)->GetAsInt64(), 1) << from;
        EXPECT_EQ(d->IndexOf(name), 0) << from;
        Doc back = Parsed(d->Encode(false));
        EXPECT_TRUE(back->Equals(d.get())) << from;
        for (std::size_t to : lengths) {
            TQJson* node = d->GetItems(0);
            // The "!" adds one unit, so each rename also lands next to a boundary, and the name
            // can never equal "other".
            const String renamed = nameOf(to) + u"!";
            node->SetName(renamed);
            ASSERT_EQ(node->GetName(), renamed) << from << " -> " << to;
            EXPECT_EQ(d->ItemByName(renamed), node);
            std::unique_ptr<TQJson> copy(d->Copy());
            EXPECT_EQ(copy->GetItems(0)->GetName(), renamed);
            EXPECT_EQ(copy->GetItems(1)->GetName(), u"other");
            // Restoring the name makes every inner pass start from the same node state.
            node->SetName(name);
        }
    }
}

TEST(JsonNode, NodesReleasedOnAnotherThreadAreReused) {
    // Blocks freed by a thread that did not make them go beyond its own
    // records; they must still serve its next documents whole.
    String text = u"[";
    for (int i = 0; i < 3000; ++i)
        text += String(i ? u"," : u"") + u"{\"id\":" + IntToStr(i) + u",\"description\":\"item " +
                IntToStr(i) + u"\",\"subTopicIds\":[1,2,3]}";
    text += u"]";
    auto* made = new TQJson();
    made->Parse(text);
    // On this thread the lambda's ASSERT_EQ leaves only the lambda; the failure is still recorded
    // for the test.
    std::thread([&] {
        delete made;
        for (int round = 0; round < 3; ++round) {
            TQJson again;
            again.Parse(text);
            ASSERT_EQ(again.GetCount(), 3000);
            EXPECT_EQ(again.GetItems(2999)->ItemByName(u"description")->GetAsString(),
                      u"item 2999");
            // The text has no blanks, so compact encoding must reproduce it exactly, which would
            // catch any reused block that was not whole.
            EXPECT_EQ(again.Encode(false), text);
        }
    }).join();
}
