/*
 * Wraps platform file handles as TStreams. TFileStream opens or creates a file, and
 * TAtomicFileWriter writes to a replacement file until Commit(). Both send transfers through
 * ReadOrRaise and WriteOrRaise, which turn a negative system result into an exception naming the
 * file. ReadWholeFile opens only through FileOpenRegular and reads the reported size into a buffer
 * the caller resizes, then reads on in chunks up to the limit. LoadFileBytes adapts it to TBytes,
 * and the rest are "/"-based name helpers and thin wrappers over platform folder calls.
 */
#include "RtlFileStream.h"

#include "PlatformError.h"
#include "PlatformFile.h"
#include "PlatformUserDirs.h"
#include "RtlException.h"

#include <cstring>

namespace {

String LastErrorText() { return Utf8ToString(PlatformErrorText(PlatformLastError())); }

[[noreturn]] void RaiseReadError(StringView fileName, const String& reason) {
    throw EReadError(u"Cannot read file \"" + String(fileName) + u"\". " + reason);
}

[[noreturn]] void RaiseWriteError(StringView fileName, const String& reason) {
    throw EWriteError(u"Cannot write file \"" + String(fileName) + u"\". " + reason);
}

std::int64_t ReadOrRaise(int handle, StringView fileName, void* buffer, std::int64_t count) {
    // A count of 0 or less returns 0 without touching the handle, so empty transfers never raise.
    if (count <= 0) return 0;
    const std::int64_t n = platform::FileRead(handle, buffer, count);
    // Only a negative result raises; 0 is passed back as end of file, so a failure is never read
    // as the end.
    if (n < 0) RaiseReadError(fileName, LastErrorText());
    return n;
}

std::int64_t WriteOrRaise(int handle, StringView fileName, const void* buffer, std::int64_t count) {
    if (count <= 0) return 0;
    const std::int64_t n = platform::FileWrite(handle, buffer, count);
    if (n < 0) RaiseWriteError(fileName, LastErrorText());
    return n;
}

int OriginOf(TSeekOrigin origin) {
    // Beginning maps to 0, current to 1, and every other origin to 2.
    return origin == TSeekOrigin::soBeginning ? 0 : origin == TSeekOrigin::soCurrent ? 1 : 2;
}

} // namespace

TFileStream::TFileStream(StringView fileName, unsigned mode) : FFileName(fileName) {
    const std::string path = StringToUtf8(fileName);
    // fmCreate fills the whole high byte; otherwise the low two bits choose access and the share
    // bits are masked away: fmOpenReadWrite | fmShareDenyNone = 0x42 gives access 2, ReadWrite,
    // and an access of 3 opens read-only.
    if ((mode & 0xFF00) == fmCreate) {
        FHandle = platform::FileCreate(path);
        if (FHandle < 0)
            throw EFCreateError(u"Cannot create file \"" + FFileName + u"\". " + LastErrorText());
    } else {
        const unsigned access = mode & 0x3;
        FHandle = platform::FileOpen(path, access == fmOpenWrite       ? platform::FileAccess::Write
                                           : access == fmOpenReadWrite ? platform::FileAccess::ReadWrite
                                                                       : platform::FileAccess::Read);
        if (FHandle < 0)
            throw EFOpenError(u"Cannot open file \"" + FFileName + u"\". " + LastErrorText());
    }
}

// The constructor throws on a negative handle, so a constructed stream always closes a handle it
// opened.
TFileStream::~TFileStream() { platform::FileClose(FHandle); }

std::int64_t TFileStream::Read(void* buffer, std::int64_t count) {
    return ReadOrRaise(FHandle, FFileName, buffer, count);
}

std::int64_t TFileStream::Write(const void* buffer, std::int64_t count) {
    return WriteOrRaise(FHandle, FFileName, buffer, count);
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    return platform::FileSeek(FHandle, offset, OriginOf(origin));
}

void TFileStream::SetSize(std::int64_t size) {
    if (!platform::FileTruncate(FHandle, size))
        throw EStreamError(u"Cannot change the size of \"" + FFileName + u"\". " + LastErrorText());
    // Pulls the position back so it never lies beyond the new end.
    if (GetPosition() > size) SetPosition(size);
}

// --- atomic replacement ----------------------------------------------------

TAtomicFileWriter::TAtomicFileWriter(StringView fileName) : FFileName(fileName) {
    if (!platform::FileReplaceBegin(StringToUtf8(fileName), FReplacement))
        throw EFCreateError(u"Cannot create file \"" + FFileName + u"\". " + LastErrorText());
}

// Runs on every destruction, committed or not; without Commit() this is the path that leaves the
// target untouched.
TAtomicFileWriter::~TAtomicFileWriter() { platform::FileReplaceAbort(FReplacement); }

std::int64_t TAtomicFileWriter::Read(void* buffer, std::int64_t count) {
    return ReadOrRaise(FReplacement.Handle, FFileName, buffer, count);
}

std::int64_t TAtomicFileWriter::Write(const void* buffer, std::int64_t count) {
    return WriteOrRaise(FReplacement.Handle, FFileName, buffer, count);
}

std::int64_t TAtomicFileWriter::Seek(std::int64_t offset, TSeekOrigin origin) {
    return platform::FileSeek(FReplacement.Handle, offset, OriginOf(origin));
}

// Unlike TFileStream::SetSize, the position is not pulled back after truncation.
void TAtomicFileWriter::SetSize(std::int64_t size) {
    if (!platform::FileTruncate(FReplacement.Handle, size))
        throw EStreamError(u"Cannot change the size of \"" + FFileName + u"\". " + LastErrorText());
}

void TAtomicFileWriter::Commit() {
    // A negative handle is reported as already committed or abandoned, so a second Commit()
    // raises.
    if (FReplacement.Handle < 0)
        RaiseWriteError(FFileName, u"The file was already committed or abandoned.");
    if (!platform::FileReplaceCommit(FReplacement)) RaiseWriteError(FFileName, LastErrorText());
}

void SaveBytesToFileAtomic(StringView fileName, const std::uint8_t* data, std::size_t size) {
    // If WriteBuffer throws, the destructor runs without Commit(), so the old content stays.
    TAtomicFileWriter writer(fileName);
    writer.WriteBuffer(data, static_cast<std::int64_t>(size));
    writer.Commit();
}

// --- whole-file loading ------------------------------------------------------

std::int64_t ReadWholeFile(StringView fileName, std::int64_t limit,
                           const std::function<std::uint8_t*(std::int64_t)>& resize) {
    std::int64_t size = 0;
    const int handle = platform::FileOpenRegular(StringToUtf8(fileName), size);
    // A result of -2 raises EReadError, and any other negative result raises EFOpenError.
    if (handle == -2) RaiseReadError(fileName, LastErrorText());
    if (handle < 0)
        throw EFOpenError(u"Cannot open file \"" + String(fileName) + u"\". " + LastErrorText());
    // Closes the handle on every exit, including the exceptions thrown by tooLarge and
    // ReadOrRaise.
    struct Closer {
        int Handle;
        ~Closer() { platform::FileClose(Handle); }
    } closer{handle};
    const auto tooLarge = [&] {
        RaiseReadError(fileName, u"The file is larger than the limit of " +
                                     Utf8ToString(std::to_string(limit)) + u" bytes.");
    };
    // The reported size is checked before resize is called, so an oversized file allocates
    // nothing.
    if (size > limit) tooLarge();
    std::uint8_t* data = resize(size);
    std::int64_t done = 0;
    // With size 100, a read of 60 followed by a read of 0 leaves done at 60; the buffer is trimmed
    // to 60 and 60 returned.
    while (done < size) {
        const std::int64_t n = ReadOrRaise(handle, fileName, data + done, size - done);
        if (n == 0) break; // the file shrank meanwhile
        done += n;
    }
    if (done < size) {
        resize(done);
        return done;
    }
    // Pseudo-files report no size, and a file may grow while it is read: read
    // on to the end, within the limit.
    std::uint8_t chunk[16384];
    // Compares n with limit - done rather than done + n with limit, which cannot overflow: with
    // limit 100 and done 90, a chunk of 16 raises. Each growth re-takes the pointer returned by
    // resize, since resizing may move the bytes.
    for (;;) {
        const std::int64_t n = ReadOrRaise(handle, fileName, chunk, sizeof chunk);
        if (n == 0) break;
        if (n > limit - done) tooLarge();
        data = resize(done + n);
        std::memcpy(data + done, chunk, static_cast<std::size_t>(n));
        done += n;
    }
    return done;
}

TBytes LoadFileBytes(StringView fileName, std::int64_t limit) {
    TBytes bytes;
    // Resizing the vector may move its storage, which is why the lambda returns data() on every
    // call.
    ReadWholeFile(fileName, limit, [&bytes](std::int64_t n) {
        bytes.resize(static_cast<std::size_t>(n));
        return bytes.data();
    });
    return bytes;
}

// --- names -----------------------------------------------------------------

bool FileExists(StringView fileName) { return platform::FileExists(StringToUtf8(fileName)); }

bool DeleteFile(StringView fileName) { return platform::FileDelete(StringToUtf8(fileName)); }

String ExtractFilePath(StringView fileName) {
    // "a/b/c.txt" gives "a/b/"; a name without "/" gives an empty path.
    const std::size_t p = fileName.rfind(u'/');
    return p == StringView::npos ? String() : String(fileName.substr(0, p + 1));
}

String ExtractFileName(StringView fileName) {
    const std::size_t p = fileName.rfind(u'/');
    return String(p == StringView::npos ? fileName : fileName.substr(p + 1));
}

String ExtractFileExt(StringView fileName) {
    // Searches the name only, so a dot in a folder doesn't count: "d.x/file" gives empty and
    // "a.tar.gz" gives ".gz".
    const String name = ExtractFileName(fileName);
    const std::size_t p = name.rfind(u'.');
    return p == String::npos ? String() : name.substr(p);
}

String IncludeTrailingPathDelimiter(StringView path) {
    String out(path);
    // An empty path becomes "/".
    if (out.empty() || out.back() != u'/') out.push_back(u'/');
    return out;
}

String ExeFileName() { return Utf8ToString(platform::ExecutablePath()); }

String ExePath() { return ExtractFilePath(ExeFileName()); }

String GetCurrentDir() { return Utf8ToString(platform::CurrentDirectory()); }

bool DirectoryIsWritable(StringView path) {
    return platform::DirectoryWritable(StringToUtf8(path));
}

bool ForcePrivateDirectories(StringView path) {
    return platform::CreatePrivateDirectories(StringToUtf8(path));
}

String UserCacheDir() {
    const std::string base = platform::UserCacheDirectory();
    // An empty base stays empty instead of becoming "/".
    return base.empty() ? String() : IncludeTrailingPathDelimiter(Utf8ToString(base));
}
