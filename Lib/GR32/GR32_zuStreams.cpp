// The stored forms of a bitmap: the "Data" block of form streams and 32-bit
// BMP files. Every size read from outside is checked in 64 bits against what
// the stream holds before any pixel memory is allocated.
#include "GR32_zu.h"

#include "RtlConvert.h"
#include "RtlFileStream.h"
#include "RtlPicture.h"

#include <bit>
#include <cstring>
#include <limits>

namespace {

void PutLE32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void PutLE16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
std::uint32_t GetLE32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
std::uint16_t GetLE16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// The pixels of the "Data" block and of BMP files are the in-memory bytes
// B, G, R, A; the conversion is a copy on little-endian machines.
static_assert(std::endian::native == std::endian::little, "pixel bytes are stored little-endian");

constexpr int kBmpHeaderSize = 54;

// Pixel data is only allocated once the stream is known to hold all of it, so
// a few header bytes can never demand gigabytes.
void RequireRemaining(TStream& stream, std::int64_t count) {
    if (stream.GetSize() - stream.GetPosition() < count) throw EReadError(u"Stream read error");
}

// The BMP files this unit reads itself: "BM", pixels right after a 54-byte
// header, 1 plane, 32 bits, no compression.
bool IsPlain32Bmp(const std::uint8_t* h) {
    return h[0] == 'B' && h[1] == 'M' && GetLE32(h + 10) == kBmpHeaderSize &&
           GetLE32(h + 14) == 40 && GetLE16(h + 26) == 1 && GetLE16(h + 28) == 32 &&
           GetLE32(h + 30) == 0;
}

} // namespace

// --- the "Data" block --------------------------------------------------------

TBytes TCustomBitmap32::SaveDataBlock() const {
    const std::size_t pixels = FBits ? std::size_t(FWidth) * std::size_t(FHeight) : 0;
    TBytes out(8 + pixels * 4);
    PutLE32(out.data(), static_cast<std::uint32_t>(FWidth));
    PutLE32(out.data() + 4, static_cast<std::uint32_t>(FHeight));
    if (pixels) std::memcpy(out.data() + 8, FBits, pixels * 4);
    return out;
}

namespace {
// The size a "Data" block of these dimensions must have, or -1 when the
// dimensions are negative or too large for a bitmap.
std::int64_t DataBlockLength(std::int32_t width, std::int32_t height) {
    if (width < 0 || height < 0) return -1;
    const std::int64_t pixels = std::int64_t(width) * std::int64_t(height);
    if (pixels > kMaxBitmapPixels) return -1;
    return 8 + 4 * pixels;
}
} // namespace

void TCustomBitmap32::LoadDataBlock(const std::uint8_t* Data, std::int64_t Length) {
    if (Length < 8) throw EBitmapException(u"Invalid bitmap data");
    const auto width = static_cast<std::int32_t>(GetLE32(Data));
    const auto height = static_cast<std::int32_t>(GetLE32(Data + 4));
    if (DataBlockLength(width, height) != Length) throw EBitmapException(u"Invalid bitmap data");
    SetSize(width, height);
    if (FBits && Length > 8) std::memcpy(FBits, Data + 8, static_cast<std::size_t>(Length - 8));
    Changed();
}

void TCustomBitmap32::WriteData(TStream& Stream) const {
    const TBytes block = SaveDataBlock();
    Stream.WriteBuffer(block.data(), static_cast<std::int64_t>(block.size()));
}

void TCustomBitmap32::ReadData(TStream& Stream, std::int64_t Length) {
    if (Length < 8) throw EBitmapException(u"Invalid bitmap data");
    std::uint8_t head[8];
    Stream.ReadBuffer(head, 8);
    const auto width = static_cast<std::int32_t>(GetLE32(head));
    const auto height = static_cast<std::int32_t>(GetLE32(head + 4));
    if (DataBlockLength(width, height) != Length) throw EBitmapException(u"Invalid bitmap data");
    RequireRemaining(Stream, Length - 8);
    SetSize(width, height);
    try {
        if (FBits && Length > 8) Stream.ReadBuffer(FBits, Length - 8);
    } catch (...) {
        Delete(); // no half-read picture survives
        throw;
    }
    Changed();
}

// --- BMP files ---------------------------------------------------------------

void TCustomBitmap32::SaveToStream(TStream& Stream, bool SaveTopDown) const {
    const std::uint32_t pixelBytes = static_cast<std::uint32_t>(std::int64_t(FWidth) * FHeight * 4);
    std::uint8_t h[kBmpHeaderSize] = {};
    h[0] = 'B';
    h[1] = 'M';
    PutLE32(h + 2, pixelBytes + kBmpHeaderSize);
    PutLE32(h + 10, kBmpHeaderSize);
    PutLE32(h + 14, 40);
    PutLE32(h + 18, static_cast<std::uint32_t>(FWidth));
    PutLE32(h + 22, static_cast<std::uint32_t>(SaveTopDown ? FHeight : -FHeight));
    PutLE16(h + 26, 1);
    PutLE16(h + 28, 32);
    PutLE32(h + 34, pixelBytes);
    Stream.WriteBuffer(h, kBmpHeaderSize);
    if (!FBits) return;
    const std::int64_t rowBytes = std::int64_t(FWidth) * 4;
    if (SaveTopDown) {
        // A positive height means the rows are stored bottom row first.
        for (int y = FHeight - 1; y >= 0; --y)
            Stream.WriteBuffer(GetScanLine(y), rowBytes);
    } else {
        Stream.WriteBuffer(FBits, rowBytes * FHeight);
    }
}

void TCustomBitmap32::LoadFromStream(TStream& Stream) {
    std::uint8_t h[kBmpHeaderSize];
    Stream.ReadBuffer(h, kBmpHeaderSize);
    const bool plain32 = IsPlain32Bmp(h);
    if (!plain32) {
        // Every other picture goes to the runtime's readers, chosen by its
        // signature, and the result is assigned.
        Stream.Seek(-kBmpHeaderSize, TSeekOrigin::soCurrent);
        const std::int64_t start = Stream.GetPosition();
        std::uint8_t sig[8] = {};
        const auto got = Stream.Read(sig, sizeof sig);
        Stream.SetPosition(start);
        if (PictureFormatOfSignature(sig, static_cast<std::size_t>(got)) ==
            TPictureFormat::pfUnknown)
            throw EBitmapException(u"Unsupported bitmap format");
        AssignPicture(ReadPicture(Stream));
        return;
    }
    const auto width = static_cast<std::int32_t>(GetLE32(h + 18));
    const auto height = static_cast<std::int32_t>(GetLE32(h + 22));
    const std::int64_t rows = height < 0 ? -std::int64_t(height) : height;
    if (width < 0 || rows > std::numeric_limits<std::int32_t>::max() ||
        std::int64_t(width) * rows > kMaxBitmapPixels)
        throw EBitmapException(u"Invalid bitmap dimensions");
    RequireRemaining(Stream, std::int64_t(width) * rows * 4);
    BeginUpdate();
    try {
        SetSize(width, static_cast<int>(rows));
        if (FBits) {
            const std::int64_t rowBytes = std::int64_t(width) * 4;
            if (height > 0)
                for (int y = FHeight - 1; y >= 0; --y)
                    Stream.ReadBuffer(GetScanLine(y), rowBytes);
            else
                Stream.ReadBuffer(FBits, rowBytes * FHeight);
        }
    } catch (...) {
        try {
            Delete();
        } catch (...) {
        }
        EndUpdate();
        throw;
    }
    EndUpdate();
    Changed();
}

void TCustomBitmap32::SaveToFile(StringView FileName, bool SaveTopDown) const {
    TFileStream stream(FileName, fmCreate);
    SaveToStream(stream, SaveTopDown);
}

void TCustomBitmap32::LoadFromFile(StringView FileName) {
    // A 32-bit BMP is read as such; any other file by the reader that its
    // extension names (a PNG named ".bmp" is refused, as the platform does).
    {
        TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
        std::uint8_t h[kBmpHeaderSize];
        if (stream.Read(h, kBmpHeaderSize) == kBmpHeaderSize && IsPlain32Bmp(h)) {
            stream.SetPosition(0);
            LoadFromStream(stream);
            return;
        }
    }
    AssignPicture(LoadPictureFile(FileName));
}

void TCustomBitmap32::AssignPicture(const TDecodedPicture& Picture) {
    BeginUpdate();
    try {
        SetSize(Picture.Width, Picture.Height);
        if (FBits && !Picture.Pixels.empty())
            std::memcpy(FBits, Picture.Pixels.data(), Picture.Pixels.size() * 4);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
    Changed();
}

void TCustomBitmap32::LoadFromResourceID(HINSTANCE Instance, int ResID) {
    LoadFromResourceName(Instance, IntToStr(ResID));
}

void TCustomBitmap32::LoadFromResourceName(HINSTANCE, StringView ResName) {
    throw EBitmapException(u"Resource " + String(ResName) + u" not found");
}
