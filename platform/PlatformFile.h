// Files of the operating system behind a small handle API. Paths are UTF-8.
// Every function reports failure by its result; errno holds the reason
// (PlatformLastError/PlatformErrorText give it to callers).
#pragma once

#include <cstdint>
#include <string>

namespace platform {

enum class FileAccess { Read, Write, ReadWrite };

// Open an existing file; -1 on failure.
int FileOpen(const std::string& path, FileAccess access);
// Create or truncate a file for reading and writing; -1 on failure.
int FileCreate(const std::string& path);
// Open a regular file for reading and store its size; -1 when it cannot be
// opened. A name that exists but is no regular file gives -2 (errno
// kErrorNotRegularFile, or EISDIR for a folder): a FIFO or device is refused
// before anything waits on it or reads from it.
int FileOpenRegular(const std::string& path, std::int64_t& size);
void FileClose(int fd);
// Transfers are retried on interruption; the result is the count moved, or -1.
std::int64_t FileRead(int fd, void* buffer, std::int64_t count);
std::int64_t FileWrite(int fd, const void* buffer, std::int64_t count);
// origin: 0 from the start, 1 from the current position, 2 from the end. -1 on failure.
std::int64_t FileSeek(int fd, std::int64_t offset, int origin);
bool FileTruncate(int fd, std::int64_t size);
// Flush the file's data to the storage device.
bool FileSync(int fd);

bool FileExists(const std::string& path);      // a regular file (or a link to one)
bool DirectoryExists(const std::string& path);
// A folder this process may create files in: write and search permission for
// its effective ids, on a file system mounted writable.
bool DirectoryWritable(const std::string& path);
// Creates `path` and every missing parent with mode 0700 exactly, whatever
// the umask; folders that exist keep their mode. True when `path` is a
// folder afterwards (errno holds the reason otherwise).
bool CreatePrivateDirectories(const std::string& path);
bool FileDelete(const std::string& path);

// Absolute path of the running executable.
std::string ExecutablePath();
std::string CurrentDirectory();

} // namespace platform
