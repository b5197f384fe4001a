/*
 * Implements the root-only helpers: a tmpfs mounted on a fresh mkdtemp folder, a filler that uses
 * up its space, a remount to read-only, and forked children that run a callback, optionally after
 * switching to the nobody user. A mount failure is kept in FError rather than thrown, so the test
 * decides how to report it. The destructor removes the folder whether or not the mount succeeded.
 */
#include "Privileged.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <stdexcept>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace testing_support {

bool RunningInCi() {
    const char* ci = std::getenv("CI");
    return ci && std::strcmp(ci, "true") == 0;
}

ScopedTmpfs::ScopedTmpfs(unsigned kibibytes) {
    std::string templ = (std::filesystem::temp_directory_path() / "ip-tmpfs-XXXXXX").string();
    std::vector<char> buffer(templ.begin(), templ.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed");
    FPath = buffer.data();
    const std::string options = "size=" + std::to_string(kibibytes) + "k,mode=0777";
    if (::mount("tmpfs", FPath.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0)
        FMounted = true;
    else
        FError = std::string("mount tmpfs: ") + std::strerror(errno);
}

ScopedTmpfs::~ScopedTmpfs() {
    // MNT_DETACH unmounts lazily, so files still open in the tmpfs do not block the unmount.
    if (FMounted) ::umount2(FPath.c_str(), MNT_DETACH);
    ::rmdir(FPath.c_str());
}

void ScopedTmpfs::Fill() {
    const int fd = ::open(File(".filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot create the filler");
    static const char block[4096] = {};
    // The loop ends when write returns 0 or -1, normally with ENOSPC once the tmpfs is full.
    while (::write(fd, block, sizeof block) > 0) {
    }
    // Page-sized blocks may leave a tail free.
    while (::write(fd, block, 1) > 0) {
    }
    ::close(fd);
}

void ScopedTmpfs::MakeReadOnly() {
    if (::mount(nullptr, FPath.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
                nullptr) != 0)
        throw std::runtime_error(std::string("remount read-only: ") + std::strerror(errno));
}

int RunInChild(const std::function<int()>& body, unsigned seconds) {
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        ::alarm(seconds);
        int code = 99;
        try {
            code = body();
        } catch (...) {
            // 98 marks an exception thrown by the body. _exit then leaves without running the
            // atexit handlers inherited through fork.
            code = 98;
        }
        ::_exit(code);
    }
    int status = 0;
    // Retried only on EINTR, so a signal to the test process does not leave the child unreaped.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

unsigned NobodyUid() {
    const passwd* pw = ::getpwnam("nobody");
    return pw ? pw->pw_uid : 65534;
}

unsigned NobodyGid() {
    const passwd* pw = ::getpwnam("nobody");
    return pw ? pw->pw_gid : 65534;
}

int RunAsNobody(const std::function<int()>& body, unsigned seconds) {
    const uid_t uid = NobodyUid();
    const gid_t gid = NobodyGid();
    return RunInChild(
        [&] {
            // Groups are cleared and the gid set before setuid, because after setuid the child can
            // no longer change them. 97 marks a failed switch, and in that case the body never
            // runs.
            if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) return 97;
            return body();
        },
        seconds);
}

} // namespace testing_support
