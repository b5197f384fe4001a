// File streams and safe whole-file replacement.
#pragma once

#include "PlatformFileReplace.h"
#include "RtlStream.h"

#include <functional>
#include <string>

// Open modes (the share bits of other platforms are accepted and ignored).
constexpr unsigned fmOpenRead = 0x0000;
constexpr unsigned fmOpenWrite = 0x0001;
constexpr unsigned fmOpenReadWrite = 0x0002;
constexpr unsigned fmCreate = 0xFF00;
constexpr unsigned fmShareDenyNone = 0x0040;
constexpr unsigned fmShareDenyWrite = 0x0020;

class TFileStream : public TStream {
public:
    // fmCreate creates or truncates ("Cannot create file "<name>". <reason>",
    // EFCreateError); the open modes need an existing file ("Cannot open file
    // "<name>". <reason>", EFOpenError).
    // A transfer that the system refuses raises, naming the file and the
    // reason: EReadError ("Cannot read file ...") or EWriteError ("Cannot
    // write file ..."); a read error is never taken for the end of the file.
    TFileStream(StringView fileName, unsigned mode);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    void SetSize(std::int64_t size) override;
    const String& FileName() const { return FFileName; }

private:
    String FFileName;
    int FHandle = -1;
};

// Writes a whole file so that readers, and the file after a crash, only
// ever hold the old content or the complete new one: the bytes go to a
// temporary beside the target, and Commit() flushes it and renames it over
// the target. The target keeps its identity: a symbolic link is followed and
// stays, an existing file keeps its mode (and, saved by root, its owner and
// group), and a new file gets 0666 less the umask. A target that the caller
// may not write raises EFCreateError as a plain create would. Destroying the
// writer without Commit() (an exception on the way) removes the temporary
// and leaves the target untouched. Transfers raise like TFileStream's.
class TAtomicFileWriter : public TStream {
public:
    explicit TAtomicFileWriter(StringView fileName);
    ~TAtomicFileWriter() override;
    TAtomicFileWriter(const TAtomicFileWriter&) = delete;
    TAtomicFileWriter& operator=(const TAtomicFileWriter&) = delete;

    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    void SetSize(std::int64_t size) override;

    // Makes the new content the target's. Raises EWriteError when the data
    // cannot be flushed or the rename fails (the target then keeps its old content).
    void Commit();

private:
    String FFileName;
    platform::FileReplacement FReplacement;
};

// Replaces a file's content atomically (see TAtomicFileWriter).
void SaveBytesToFileAtomic(StringView fileName, const std::uint8_t* data, std::size_t size);

// Whole-file loading. Every loader of the runtime and the libraries reads
// through ReadWholeFile: only a regular file is read (a FIFO, device or folder
// raises EReadError at once, without waiting or reading), a file larger than
// `limit` bytes raises EReadError, and the bytes land in one buffer of the
// file's size, so loading costs the file's size once (a decoded text adds
// itself). A name that cannot be opened raises EFOpenError. The limit's
// default, kDefaultLoadLimit, lives with the streams.
// `resize(n)` makes the destination hold n bytes (keeping what it holds) and
// returns where they start; the result is the number of bytes read.
std::int64_t ReadWholeFile(StringView fileName, std::int64_t limit,
                           const std::function<std::uint8_t*(std::int64_t)>& resize);
TBytes LoadFileBytes(StringView fileName, std::int64_t limit = kDefaultLoadLimit);

// File-name helpers. Paths use "/" as the delimiter.
bool FileExists(StringView fileName);
bool DeleteFile(StringView fileName);
String ExtractFilePath(StringView fileName);  // up to and including the last "/"
String ExtractFileName(StringView fileName);  // after the last "/"
String ExtractFileExt(StringView fileName);   // from the last "." of the name, or empty
String IncludeTrailingPathDelimiter(StringView path);
// The executable's full path, and its folder with a trailing "/".
String ExeFileName();
String ExePath();
String GetCurrentDir();
// Folders: whether this process may create files in one; making one (and its
// missing parents) private to the user, mode 0700; the user's folder for
// cached data ($XDG_CACHE_HOME or ~/.cache) with a trailing "/", empty when
// the user has no home folder.
bool DirectoryIsWritable(StringView path);
bool ForcePrivateDirectories(StringView path);
String UserCacheDir();
