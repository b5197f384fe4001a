#include "PlatformFile.h"

#include "PlatformError.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

int FileOpen(const std::string& path, FileAccess access) {
    const int flags = access == FileAccess::Read    ? O_RDONLY
                      : access == FileAccess::Write ? O_WRONLY
                                                    : O_RDWR;
    return ::open(path.c_str(), flags | O_CLOEXEC);
}

int FileCreate(const std::string& path) {
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

int FileOpenRegular(const std::string& path, std::int64_t& size) {
    // Look before opening: opening a FIFO for reading waits for a writer, and
    // opening some devices has effects of its own.
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return -1;
    if (!S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : kErrorNotRegularFile;
        return -2;
    }
    // The name may have been replaced since: O_NONBLOCK keeps the open from
    // waiting, and the descriptor's own type is what counts.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    const bool ok = ::fstat(fd, &st) == 0;
    if (!ok || !S_ISREG(st.st_mode)) {
        const int error = !ok ? errno : S_ISDIR(st.st_mode) ? EISDIR : kErrorNotRegularFile;
        ::close(fd);
        errno = error;
        return ok ? -2 : -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    size = st.st_size;
    return fd;
}

void FileClose(int fd) {
    if (fd >= 0) ::close(fd);
}

std::int64_t FileRead(int fd, void* buffer, std::int64_t count) {
    for (;;) {
        const ssize_t r = ::read(fd, buffer, static_cast<size_t>(count));
        if (r >= 0 || errno != EINTR) return r;
    }
}

std::int64_t FileWrite(int fd, const void* buffer, std::int64_t count) {
    const char* p = static_cast<const char*>(buffer);
    std::int64_t done = 0;
    while (done < count) {
        const ssize_t r = ::write(fd, p + done, static_cast<size_t>(count - done));
        if (r < 0) {
            if (errno == EINTR) continue;
            return done ? done : -1;
        }
        done += r;
    }
    return done;
}

std::int64_t FileSeek(int fd, std::int64_t offset, int origin) {
    const int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
    return ::lseek(fd, offset, whence);
}

bool FileTruncate(int fd, std::int64_t size) { return ::ftruncate(fd, size) == 0; }

bool FileSync(int fd) { return ::fsync(fd) == 0; }

bool FileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool DirectoryWritable(const std::string& path) {
    return DirectoryExists(path) &&
           ::faccessat(AT_FDCWD, path.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

bool CreatePrivateDirectories(const std::string& path) {
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    // Walk down from the root: each missing folder on the way is made private.
    for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string part = path.substr(0, end);
        if (!part.empty() && !DirectoryExists(part)) {
            if (::mkdir(part.c_str(), 0700) == 0) {
                // The umask may have taken bits away; a private folder is 0700.
                if (::chmod(part.c_str(), 0700) != 0) return false;
            } else if (errno != EEXIST) {
                return false; // EEXIST: made at the same moment by someone else
            }
        }
        if (end == std::string::npos) break;
    }
    if (DirectoryExists(path)) return true;
    errno = ENOTDIR;
    return false;
}

bool FileDelete(const std::string& path) { return ::unlink(path.c_str()) == 0; }

std::string ExecutablePath() {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    return std::string(buffer, static_cast<std::size_t>(n));
}

std::string CurrentDirectory() {
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

} // namespace platform
