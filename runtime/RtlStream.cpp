/*
 * Implements the generic TStream operations on top of the three virtual primitives Read, Write and
 * Seek, and the memory streams that work on one block described by FMemory, FSize and FPosition.
 * TMemoryStream owns a malloc block and grows it through the virtual Realloc. TBytesStream
 * overrides Realloc so that the same block lives in a byte vector, and TStringStream adds a text
 * encoding on top of that. The position may be moved anywhere: reads outside the data return 0,
 * and a write past the end first zero-fills the gap.
 */
#include "RtlStream.h"

#include "RtlException.h"
#include "RtlFileStream.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

TStream::~TStream() = default;

// Measures the size by seeking to the end and back, so the stream's Seek must support soEnd; the
// caller's position is restored afterwards.
std::int64_t TStream::GetSize() {
    const std::int64_t position = Seek(0, TSeekOrigin::soCurrent);
    const std::int64_t size = Seek(0, TSeekOrigin::soEnd);
    Seek(position, TSeekOrigin::soBeginning);
    return size;
}

void TStream::SetSize(std::int64_t) { throw EStreamError(u"Stream size cannot be changed"); }

// Read may move fewer bytes than asked, so it is called until all are done. A result of 0 or less
// before then means the data ran out and raises. A count of 0 or less does nothing.
void TStream::ReadBuffer(void* buffer, std::int64_t count) {
    if (count <= 0) return;
    std::int64_t done = 0;
    auto* p = static_cast<std::uint8_t*>(buffer);
    while (done < count) {
        const std::int64_t n = Read(p + done, count - done);
        if (n <= 0) throw EReadError(u"Stream read error");
        done += n;
    }
}

void TStream::WriteBuffer(const void* buffer, std::int64_t count) {
    if (count <= 0) return;
    std::int64_t done = 0;
    const auto* p = static_cast<const std::uint8_t*>(buffer);
    while (done < count) {
        const std::int64_t n = Write(p + done, count - done);
        if (n <= 0) throw EWriteError(u"Stream write error");
        done += n;
    }
}

// The buffer holds at most 64 KiB whatever the count: 150000 bytes move as 65536, 65536 and 18928.
std::int64_t TStream::CopyFrom(TStream& source, std::int64_t count) {
    if (count == 0) {
        source.SetPosition(0);
        count = source.GetSize();
    }
    constexpr std::int64_t kChunk = 64 * 1024;
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::min(count, kChunk)) + 1);
    std::int64_t left = count;
    while (left > 0) {
        const std::int64_t n = std::min(left, kChunk);
        source.ReadBuffer(buffer.data(), n);
        WriteBuffer(buffer.data(), n);
        left -= n;
    }
    return count;
}

// Reads in 16 KiB pieces until Read returns 0 or less, which leaves the stream positioned at its
// end.
TBytes TStream::ReadAll() {
    TBytes out;
    std::uint8_t buffer[16384];
    for (;;) {
        const std::int64_t n = Read(buffer, sizeof buffer);
        if (n <= 0) break;
        out.insert(out.end(), buffer, buffer + n);
    }
    return out;
}

// --- memory streams --------------------------------------------------------

void TCustomMemoryStream::SetPointer(std::uint8_t* memory, std::int64_t size) {
    FMemory = memory;
    FSize = size;
}

// A position before the start, or at or past the end, yields 0 rather than an error; ReadBuffer
// turns that into EReadError.
std::int64_t TCustomMemoryStream::Read(void* buffer, std::int64_t count) {
    if (FPosition < 0 || count <= 0) return 0;
    const std::int64_t n = std::min(count, FSize - FPosition);
    if (n <= 0) return 0;
    std::memcpy(buffer, FMemory + FPosition, static_cast<std::size_t>(n));
    FPosition += n;
    return n;
}

// The position is not clamped here: it may become negative or pass FSize, and Read and Write check
// it instead.
std::int64_t TCustomMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    switch (origin) {
    case TSeekOrigin::soBeginning: FPosition = offset; break;
    case TSeekOrigin::soCurrent: FPosition += offset; break;
    case TSeekOrigin::soEnd: FPosition = FSize + offset; break;
    }
    return FPosition;
}

void TCustomMemoryStream::SaveToStream(TStream& stream) { stream.WriteBuffer(FMemory, FSize); }

void TCustomMemoryStream::SaveToFile(StringView fileName) {
    SaveBytesToFileAtomic(fileName, FMemory, static_cast<std::size_t>(FSize));
}

TMemoryStream::~TMemoryStream() { std::free(FMemory); }

// Rounds up to a multiple of 8192 unless the request equals the current size: 10 becomes 8192 and
// 8193 becomes 16384. A capacity of 0 frees the block and returns null. When std::realloc fails it
// leaves the old block in place, and the throw comes before SetCapacity replaces FMemory.
std::uint8_t* TMemoryStream::Realloc(std::int64_t& capacity) {
    // Grow in 8 KiB steps so that appending byte by byte stays linear.
    if (capacity > 0 && capacity != FSize) capacity = (capacity + 0x1FFF) & ~std::int64_t(0x1FFF);
    if (capacity == FCapacity) return FMemory;
    if (capacity == 0) {
        std::free(FMemory);
        return nullptr;
    }
    auto* p = static_cast<std::uint8_t*>(std::realloc(FMemory, static_cast<std::size_t>(capacity)));
    if (!p) throw EStreamError(u"Out of memory while expanding memory stream");
    return p;
}

// FCapacity takes the figure that Realloc rounded through its reference, not the one that was
// asked for.
void TMemoryStream::SetCapacity(std::int64_t capacity) {
    std::uint8_t* p = Realloc(capacity);
    FMemory = p;
    FCapacity = capacity;
}

// Growing zero-fills the new bytes. Shrinking keeps the capacity and pulls the position back to
// the new end, so position 50 with SetSize(20) becomes 20.
void TMemoryStream::SetSize(std::int64_t size) {
    if (size < 0) throw EStreamError(u"Invalid stream size");
    const std::int64_t old = FSize;
    if (size > FCapacity) SetCapacity(size);
    FSize = size;
    if (size > old) std::memset(FMemory + old, 0, static_cast<std::size_t>(size - old));
    if (FPosition > size) FPosition = size;
}

std::int64_t TMemoryStream::Write(const void* buffer, std::int64_t count) {
    // A position sought far past the end must not overflow the end offset.
    if (FPosition < 0 || count <= 0 || count > INT64_MAX - FPosition) return 0;
    const std::int64_t end = FPosition + count;
    if (end > FSize) {
        // With capacity 8192 and an end of 9000, 1.5 × 8192 = 12288 is asked for, and Realloc
        // rounds it up to 16384.
        if (end > FCapacity) {
            // Geometric growth keeps many small writes linear overall.
            SetCapacity(std::max(end, FCapacity + FCapacity / 2));
        }
        // Seeking past the end and then writing leaves zeros between the old end and the written
        // bytes.
        if (FPosition > FSize) std::memset(FMemory + FSize, 0, static_cast<std::size_t>(FPosition - FSize));
        FSize = end;
    }
    std::memcpy(FMemory + FPosition, buffer, static_cast<std::size_t>(count));
    FPosition = end;
    return count;
}

void TMemoryStream::Clear() {
    SetCapacity(0);
    FSize = 0;
    FPosition = 0;
}

// Copies the whole source from its start, whatever its position, and leaves this stream at
// position 0.
void TMemoryStream::LoadFromStream(TStream& stream) {
    stream.SetPosition(0);
    const std::int64_t count = stream.GetSize();
    SetSize(count);
    if (count) stream.ReadBuffer(FMemory, count);
    FPosition = 0;
}

void TMemoryStream::LoadFromFile(StringView fileName, std::int64_t limit) {
    // Straight into the stream's own block: no second copy of the file.
    FPosition = 0;
    try {
        // The callback sizes this stream to the file and hands back its block as the destination.
        ReadWholeFile(fileName, limit, [this](std::int64_t size) {
            SetSize(size);
            return FMemory;
        });
    } catch (...) {
        // Any failure leaves the stream empty before the exception is passed on.
        Clear();
        throw;
    }
    FPosition = 0;
}

TBytesStream::TBytesStream(TBytes bytes) : FBytes(std::move(bytes)) {
    // The memory-stream fields point into the vector, so capacity and size both equal the vector's
    // length.
    FMemory = FBytes.data();
    FSize = FCapacity = static_cast<std::int64_t>(FBytes.size());
}

TBytesStream::~TBytesStream() { FMemory = nullptr; } // the vector frees the storage

// Uses the same 8 KiB rounding as TMemoryStream. Resizing the vector may move its storage, so
// SetCapacity replaces FMemory with the returned pointer. New elements are value-initialised to 0.
std::uint8_t* TBytesStream::Realloc(std::int64_t& capacity) {
    if (capacity > 0 && capacity != FSize) capacity = (capacity + 0x1FFF) & ~std::int64_t(0x1FFF);
    FBytes.resize(static_cast<std::size_t>(capacity));
    return FBytes.data();
}

TBytes TBytesStream::DataBytes() const {
    return TBytes(FBytes.begin(), FBytes.begin() + static_cast<std::ptrdiff_t>(FSize));
}

TStringStream::TStringStream() : TStringStream(u"", nullptr, false) {}

// A null encoding means TEncoding::Default(), and ownership is taken only when an encoding was
// actually passed in. The initial text is encoded into the stream's bytes.
TStringStream::TStringStream(StringView text, TEncoding* encoding, bool ownsEncoding)
    : TBytesStream((encoding ? encoding : TEncoding::Default())->GetBytes(text)),
      FEncoding(encoding ? encoding : TEncoding::Default()),
      FOwnsEncoding(encoding && ownsEncoding) {}

TStringStream::TStringStream(TEncoding* encoding, bool ownsEncoding)
    : TStringStream(u"", encoding, ownsEncoding) {}

TStringStream::~TStringStream() {
    // Standard encodings are never deleted, even when ownership was handed over.
    if (FOwnsEncoding && !TEncoding::IsStandardEncoding(FEncoding)) delete FEncoding;
}

String TStringStream::DataString() const {
    return FEncoding->GetString(Memory(), static_cast<std::size_t>(FSize));
}

String TStringStream::ReadString(std::int64_t count) {
    // The count is clamped to the bytes left. With FSize 10, position 8 and count 5, two bytes are
    // decoded; a position past the end gives an empty string.
    const std::int64_t n = std::max<std::int64_t>(0, std::min(count, FSize - FPosition));
    String s = FEncoding->GetString(Memory() + FPosition, static_cast<std::size_t>(n));
    FPosition += n;
    return s;
}

// Encodes the text and writes it at the current position, overwriting or extending the bytes like
// any other write.
void TStringStream::WriteString(StringView text) { WriteBytes(FEncoding->GetBytes(text)); }
