// The stored "Data" block and BMP files: exact bytes, round trips, and
// refusal of blocks and headers whose sizes do not add up.
#include "BitmapTestSupport.h"
#include "RtlPicture.h"

#include <cstring>

namespace {

TBytes Le32(std::int32_t w, std::int32_t h) {
    TBytes b(8);
    for (int i = 0; i < 4; ++i) {
        b[i] = static_cast<std::uint8_t>(std::uint32_t(w) >> (8 * i));
        b[4 + i] = static_cast<std::uint8_t>(std::uint32_t(h) >> (8 * i));
    }
    return b;
}

TEST(DataBlock, ExactBytesAndRoundTrip) {
    TCustomBitmap32 bmp;
    bmp.SetSize(2, 1);
    bmp.SetPixel(0, 0, 0x80FF0000);
    bmp.SetPixel(1, 0, 0xFF00FF00);
    const TBytes want = {2, 0, 0, 0, 1, 0, 0, 0, 0x00, 0x00, 0xFF, 0x80, 0x00, 0xFF, 0x00, 0xFF};
    const TBytes data = bmp.SaveDataBlock();
    EXPECT_EQ(data, want);

    TCustomBitmap32 back;
    int changes = 0;
    back.OnChange = [&](TPersistent*) { ++changes; };
    TBytesStream stream(data);
    back.ReadData(stream, static_cast<std::int64_t>(data.size()));
    EXPECT_EQ(back.Width(), 2);
    EXPECT_EQ(back.GetPixel(0, 0), 0x80FF0000u);
    EXPECT_EQ(back.GetPixel(1, 0), 0xFF00FF00u);
    EXPECT_GE(changes, 1);

    // A 68 x 17 picture is 8 + 68 * 17 * 4 = 4632 bytes, first pixel
    // transparent white.
    TBytes block = Le32(68, 17);
    block.resize(4632, 0);
    std::memset(block.data() + 8, 0xFF, 3);
    back.LoadDataBlock(block.data(), static_cast<std::int64_t>(block.size()));
    EXPECT_EQ(back.Width(), 68);
    EXPECT_EQ(back.Height(), 17);
    EXPECT_EQ(back.GetPixel(0, 0), 0x00FFFFFFu);
}

// Sizes are checked in 64 bits against the block length before anything is
// allocated; 65536 x 65536 would wrap to an 8-byte block in 32 bits.
TEST(DataBlock, RejectsInconsistentBlocks) {
    struct Case {
        std::int32_t w, h;
        std::size_t length;
    };
    const Case cases[] = {{-1, 1, 8},        {1, -1, 8},         {2, 2, 8 + 15},   {2, 2, 8 + 17},
                          {65536, 65536, 8}, {0x40000000, 4, 8}, {30000, 30000, 8}};
    for (const Case& c : cases) {
        TBytes block = Le32(c.w, c.h);
        block.resize(c.length, 0);
        TCustomBitmap32 bmp;
        bmp.SetSize(3, 3);
        EXPECT_THROW(bmp.LoadDataBlock(block.data(), static_cast<std::int64_t>(block.size())),
                     EBitmapException)
            << c.w << "x" << c.h;
        TBytesStream stream(block);
        EXPECT_THROW(bmp.ReadData(stream, static_cast<std::int64_t>(block.size())),
                     EBitmapException);
    }
    const std::uint8_t shortBlock[7] = {};
    TCustomBitmap32 bmp;
    EXPECT_THROW(bmp.LoadDataBlock(shortBlock, 7), EBitmapException);
    // Zero-sized pictures are valid 8-byte blocks.
    const TBytes empty = Le32(0, 5);
    bmp.LoadDataBlock(empty.data(), 8);
    EXPECT_EQ(bmp.Height(), 5);
    EXPECT_TRUE(bmp.Empty());
}

TEST(DataBlock, StreamEndingEarlyRaisesAndLeavesEmpty) {
    TBytes block = Le32(4, 4);
    block.resize(8 + 20, 0x11);
    TBytesStream stream(block);
    TCustomBitmap32 bmp;
    EXPECT_THROW(bmp.ReadData(stream, 8 + 64), EReadError);
    EXPECT_TRUE(bmp.Empty());
    EXPECT_EQ(bmp.Width(), 0);
}

TEST(BmpFile, HeaderAndRowOrderBothWays) {
    TCustomBitmap32 bmp;
    bmp.SetSize(2, 2);
    FillNumbered(bmp, 0x7F);
    for (bool topDown : {false, true}) {
        TBytesStream out;
        bmp.SaveToStream(out, topDown);
        const TBytes bytes = out.DataBytes();
        ASSERT_EQ(bytes.size(), 54u + 16u);
        EXPECT_EQ(bytes[0], 'B');
        EXPECT_EQ(bytes[1], 'M');
        EXPECT_EQ(bytes[2], 70);  // file size
        EXPECT_EQ(bytes[10], 54); // pixel offset
        EXPECT_EQ(bytes[14], 40); // header size
        const std::int32_t h = static_cast<std::int32_t>(bytes[22] | bytes[23] << 8 |
                                                         bytes[24] << 16 | bytes[25] << 24);
        EXPECT_EQ(h, topDown ? 2 : -2);
        EXPECT_EQ(bytes[28], 32);
        EXPECT_EQ(bytes[34], 16); // pixel bytes
        // First stored pixel: the bottom-left one when the height is positive.
        EXPECT_EQ(bytes[54 + 1], topDown ? 1 : 0);

        TCustomBitmap32 back;
        TBytesStream in(bytes);
        back.LoadFromStream(in);
        ASSERT_EQ(back.Height(), 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                EXPECT_EQ(back.GetPixel(x, y), bmp.GetPixel(x, y));
    }
}

TEST(BmpFile, RejectsOtherLayoutsBadSizesAndShortData) {
    TCustomBitmap32 bmp;
    bmp.SetSize(3, 2);
    TBytesStream out;
    bmp.SaveToStream(out);
    const TBytes good = out.DataBytes();
    // Refused input leaves the bitmap as it was: sizes and the stream's
    // length are checked before any pixel memory is taken.
    auto load = [](TBytes bytes) {
        TCustomBitmap32 target;
        target.SetSize(1, 1);
        TBytesStream in(bytes);
        try {
            target.LoadFromStream(in);
        } catch (const Exception&) {
            EXPECT_EQ(target.Width(), 1);
            throw;
        }
    };
    auto patch32 = [&](std::size_t at, std::uint32_t v) {
        TBytes b = good;
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
        return b;
    };
    EXPECT_NO_THROW(load(good));
    // Other BMP layouts go to the runtime's BMP reader, which refuses these
    // two because the pixels they announce run past the data.
    EXPECT_THROW(load(patch32(14, 108)), EInvalidGraphic); // another header size
    EXPECT_THROW(load(patch32(10, 60)), EInvalidGraphic);  // pixels not right after the header
    EXPECT_THROW(load(patch32(18, 0x80000000u)), EBitmapException); // negative width
    EXPECT_THROW(load(patch32(22, 0x80000000u)), EBitmapException); // height that cannot be negated
    TBytes b = patch32(18, 0x10000);
    for (int i = 0; i < 4; ++i)
        b[22 + i] = static_cast<std::uint8_t>(0x10000u >> (8 * i));
    EXPECT_THROW(load(b), EBitmapException); // 65536 x 65536: too large
    TBytes shortPixels = good;
    shortPixels.resize(good.size() - 1);
    EXPECT_THROW(load(shortPixels), EReadError);
    TBytes huge = patch32(18, 20000); // 20000 x 20000 announced, 6 pixels present
    for (int i = 0; i < 4; ++i)
        huge[22 + i] = static_cast<std::uint8_t>(20000u >> (8 * i));
    EXPECT_THROW(load(huge), EReadError);
    TBytes shortHeader = good;
    shortHeader.resize(40);
    EXPECT_THROW(load(shortHeader), EReadError);
}

// Without module resources every lookup fails, and the picture stays.
TEST(Resources, MissingResourceRaisesAndKeepsThePicture) {
    TCustomBitmap32 bmp;
    bmp.SetSize(2, 2);
    try {
        bmp.LoadFromResourceName(nullptr, u"SKIN");
        FAIL();
    } catch (const EBitmapException& e) {
        EXPECT_EQ(e.Message(), u"Resource SKIN not found");
    }
    EXPECT_THROW(bmp.LoadFromResourceID(nullptr, 101), EBitmapException);
    EXPECT_EQ(bmp.Width(), 2);
}

} // namespace
