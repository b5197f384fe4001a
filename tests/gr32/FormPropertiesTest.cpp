// A bitmap inside a form stream: "Data" as a binary value beside the
// published properties, written only where they differ, read back exactly.
#include "BitmapTestSupport.h"
#include "RtlFormStream.h"

namespace {

// The class and object names frame the properties as one stored object. With an ancestor, only the
// values that differ from it are stored.
TFormObject Holder(const TCustomBitmap32& bmp, const TCustomBitmap32* ancestor = nullptr) {
    TFormObject obj(u"TZuPicture", u"Picture1");
    bmp.StoreFormProperties(obj.Properties, ancestor);
    return obj;
}

TEST(FormProperties, RoundTripThroughAStream) {
    TCustomBitmap32 bmp;
    bmp.SetSize(2, 1);
    bmp.SetPixel(0, 0, 0x80FF0000);
    bmp.SetPixel(1, 0, 0xFF00FF00);
    bmp.SetDrawMode(dmBlend);
    bmp.SetCombineMode(cmMerge);
    // 300 lies past the byte range, yet it is stored and read back unchanged.
    bmp.SetMasterAlpha(300);
    bmp.SetOuterColor(0xFFFF00FF);

    TBytesStream stream;
    WriteFormStream(stream, Holder(bmp));
    // The stream is rewound so the reader starts at the first byte that was written.
    stream.SetPosition(0);
    const TFormObject back = ReadFormStream(stream);
    const TFormValue* data = back.FindProperty(u"Data");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->Type(), vaBinary);
    // The binary value is exactly the bitmap's own data block.
    EXPECT_EQ(data->AsBinary(), bmp.SaveDataBlock());
    EXPECT_EQ(back.FindProperty(u"DrawMode")->AsIdent(), u"dmBlend");
    EXPECT_EQ(back.FindProperty(u"WrapMode"), nullptr); // default: not written

    // The copy starts empty, so each field checked below comes from the load.
    TCustomBitmap32 copy;
    int changes = 0;
    copy.OnChange = [&](TPersistent*) { ++changes; };
    copy.LoadFormProperties(back.Properties);
    EXPECT_EQ(changes, 1); // one notification for the whole load
    EXPECT_EQ(copy.Width(), 2);
    EXPECT_EQ(copy.GetPixel(0, 0), 0x80FF0000u);
    EXPECT_EQ(copy.GetPixel(1, 0), 0xFF00FF00u);
    EXPECT_EQ(copy.DrawMode(), dmBlend);
    EXPECT_EQ(copy.CombineMode(), cmMerge);
    EXPECT_EQ(copy.MasterAlpha(), 300u);
    EXPECT_EQ(copy.OuterColor(), 0xFFFF00FFu);

    // The reader and writer forms carry the same framing.
    TBytesStream raw;
    // This writes the data through TWriter and reads it back through TReader, with no form object
    // involved.
    TWriter writer(raw);
    bmp.WriteData(writer);
    raw.SetPosition(0);
    TReader reader(raw);
    TCustomBitmap32 again;
    again.ReadData(reader);
    EXPECT_EQ(again.SaveDataBlock(), bmp.SaveDataBlock());
}

TEST(FormProperties, DataOnlyWhenThereAreDifferentPixels) {
    TCustomBitmap32 empty, bmp, ancestor;
    // An empty bitmap contributes no properties at all.
    EXPECT_TRUE(Holder(empty).Properties.empty());
    bmp.SetSize(3, 3);
    ancestor.SetSize(3, 3);
    // Same size and identical pixels leave nothing to store.
    EXPECT_EQ(Holder(bmp, &ancestor).FindProperty(u"Data"), nullptr);
    bmp.SetPixel(2, 2, 7);
    EXPECT_NE(Holder(bmp, &ancestor).FindProperty(u"Data"), nullptr);
    // With a different size, Data is written whatever the pixels hold.
    ancestor.SetSize(3, 4);
    bmp.SetPixel(2, 2, 0xFF000000);
    EXPECT_NE(Holder(bmp, &ancestor).FindProperty(u"Data"), nullptr);
}

TEST(FormProperties, MalformedValuesRaiseAndKeepTheBitmapWhole) {
    TCustomBitmap32 bmp;
    bmp.SetSize(2, 2);
    // The cases are a wrong value type, an unknown identifier, text for a number and a block whose
    // length does not fit.
    const TFormProperties bad[] = {
        {{u"Data", TFormValue::Integer(5)}},
        {{u"DrawMode", TFormValue::Ident(u"dmSideways")}},
        {{u"MasterAlpha", TFormValue::Text(u"lots")}},
        {{u"Data", TFormValue::Binary(TBytes{1, 0, 0, 0, 1, 0, 0, 0, 9})}}, // 8 + 1 bytes
    };
    for (const TFormProperties& props : bad) {
        EXPECT_ANY_THROW(bmp.LoadFormProperties(props));
        // After each failure the update count is back to 0 and the size is unchanged.
        EXPECT_EQ(bmp.UpdateCount(), 0);
        EXPECT_EQ(bmp.Width(), 2);
    }
    // These two cases must raise EReadError specifically, not just any exception.
    EXPECT_THROW(bmp.LoadFormProperties({{u"Data", TFormValue::Integer(5)}}), EReadError);
    EXPECT_THROW(bmp.LoadFormProperties({{u"WrapMode", TFormValue::Ident(u"wmNope")}}), EReadError);
    // Properties of the owner's own kind pass untouched.
    bmp.LoadFormProperties({{u"Left", TFormValue::Integer(5)}, {u"Name", TFormValue::Text(u"x")}});
}

} // namespace
