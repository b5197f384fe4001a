#include "PlatformFileReplace.h"

#include "PlatformError.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace platform {

namespace {

std::atomic<bool> gNamedTemporaries{false};

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a chain of symbolic links ends at (the name itself when it is no
// link or does not exist yet).
bool FollowLinks(const std::string& path, std::string& target) {
    std::string p = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            target = p;
            return true;
        }
        char buffer[PATH_MAX];
        const ssize_t n = ::readlink(p.c_str(), buffer, sizeof buffer);
        if (n < 0) return false;
        if (n == static_cast<ssize_t>(sizeof buffer)) {
            errno = ENAMETOOLONG;
            return false;
        }
        const std::string link(buffer, static_cast<std::size_t>(n));
        p = link[0] == '/' ? link : FolderOf(p) + "/" + link;
    }
    errno = ELOOP;
    return false;
}

unsigned NextUnique() {
    static std::atomic<unsigned> counter{0};
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<unsigned>(now.tv_nsec) ^ (counter.fetch_add(1) * 0x9E3779B9u);
}

// Removes temporaries of `target` whose process is gone: a crash between
// naming a temporary and renaming it leaves one behind.
void RemoveStaleTemporaries(const std::string& folder, const std::string& target) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    const std::string prefix = FileReplaceTempPrefix(target);
    const int self = static_cast<int>(::getpid());
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0 || name.size() < prefix.size() + 5 ||
            name.compare(name.size() - 4, 4, ".tmp") != 0)
            continue;
        int pid = 0;
        if (std::sscanf(name.c_str() + prefix.size(), "%d-", &pid) != 1 || pid <= 0 || pid == self)
            continue;
        if (::kill(pid, 0) != 0 && errno == ESRCH) ::unlinkat(::dirfd(dir), name.c_str(), 0);
    }
    ::closedir(dir);
}

int CreateNamed(const std::string& folder, const std::string& target, mode_t mode,
                std::string& path) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate =
            folder + "/" + FileReplaceTempName(target, static_cast<int>(::getpid()), NextUnique());
        const int fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            path = candidate;
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    return -1;
}

// Gives a nameless temporary its name beside the target.
bool LinkNameless(FileReplacement& r) {
    const std::string self = "/proc/self/fd/" + std::to_string(r.Handle);
    const std::string folder = FolderOf(r.Target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate =
            folder + "/" +
            FileReplaceTempName(r.Target, static_cast<int>(::getpid()), NextUnique());
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            r.TempPath = candidate;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

// The old file's owner, group and mode for the temporary. Only a privileged
// caller can give a file away; others keep what they may (often the group).
bool CarryIdentity(int fd, const struct stat& old) {
    struct stat now;
    if (::fstat(fd, &now) != 0) return false;
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
        ::fchown(fd, old.st_uid, old.st_gid) != 0 && now.st_gid != old.st_gid)
        (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    // After the owner: a change of owner clears the set-id bits.
    return ::fchmod(fd, old.st_mode & 07777) == 0;
}

void SyncFolder(const std::string& folder) {
    const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

} // namespace

std::string FileReplaceTempPrefix(const std::string& target) {
    // A bounded piece of the name for people who look, cut on a character
    // boundary, and a hash of the whole name to tell targets apart.
    const std::string name = NameOf(target);
    std::size_t keep = std::min<std::size_t>(name.size(), 32);
    while (keep > 0 && keep < name.size() &&
           (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
        --keep;
    std::uint64_t hash = 1469598103934665603ull;
    for (const char c : name)
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return "." + name.substr(0, keep) + "~" + hex + "-";
}

std::string FileReplaceTempName(const std::string& target, int pid, unsigned unique) {
    char tail[32];
    std::snprintf(tail, sizeof tail, "%d-%08x.tmp", pid, unique);
    return FileReplaceTempPrefix(target) + tail;
}

void FileReplaceUseNamedTemporaries(bool named) {
    gNamedTemporaries = named;
}

bool FileReplaceBegin(const std::string& path, FileReplacement& r) {
    r = FileReplacement();
    std::string target;
    if (!FollowLinks(path, target)) return false;
    struct stat old;
    bool exists = false;
    if (::stat(target.c_str(), &old) == 0) {
        if (!S_ISREG(old.st_mode)) {
            errno = S_ISDIR(old.st_mode) ? EISDIR : kErrorNotRegularFile;
            return false;
        }
        // A rename replaces a file whatever its permissions say, so ask the
        // open that a plain save would make. It changes nothing (no O_TRUNC).
        const int probe = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (probe < 0) return false;
        const bool ok = ::fstat(probe, &old) == 0;
        const int error = errno;
        ::close(probe);
        if (!ok) {
            errno = error;
            return false;
        }
        exists = true;
    } else if (errno != ENOENT) {
        return false;
    }

    const std::string folder = FolderOf(target);
    RemoveStaleTemporaries(folder, target);
    // An existing file's mode is given below; until then nobody else reads
    // the new content. A new file's mode is 0666 less the umask, from open.
    const mode_t mode = exists ? 0600 : 0666;
    int fd = -1;
    // A nameless file gets its name through /proc/self/fd; without /proc
    // (some chroots) the temporary is named from the start.
    if (!gNamedTemporaries && ::access("/proc/self/fd", X_OK) == 0) {
        fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
        // Older kernels and some file systems have no nameless files.
        if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return false;
    }
    if (fd < 0) {
        fd = CreateNamed(folder, target, mode, r.TempPath);
        if (fd < 0) return false;
    }
    r.Handle = fd;
    r.Target = target;
    if (exists && !CarryIdentity(fd, old)) {
        const int error = errno;
        FileReplaceAbort(r);
        errno = error;
        return false;
    }
    return true;
}

bool FileReplaceCommit(FileReplacement& r) {
    if (r.Handle < 0) {
        errno = EBADF;
        return false;
    }
    const auto fail = [&r] {
        const int error = errno;
        FileReplaceAbort(r);
        errno = error;
        return false;
    };
    if (::fsync(r.Handle) != 0) return fail();
    if (r.TempPath.empty() && !LinkNameless(r)) return fail();
    const int handle = r.Handle;
    r.Handle = -1;
    if (::close(handle) != 0) return fail();
    if (::rename(r.TempPath.c_str(), r.Target.c_str()) != 0) return fail();
    r.TempPath.clear();
    SyncFolder(FolderOf(r.Target));
    return true;
}

void FileReplaceAbort(FileReplacement& r) {
    if (r.Handle >= 0) ::close(r.Handle);
    if (!r.TempPath.empty()) ::unlink(r.TempPath.c_str());
    r.Handle = -1;
    r.TempPath.clear();
}

} // namespace platform
