/*
 * Starts a peer program with posix_spawn in a new process group and keeps the child's pid as its
 * only state. A pid of -1 means the start failed: the destructor then does nothing and WaitForTcp
 * returns false. The destructor signals the whole group, first SIGTERM and then SIGKILL, and reaps
 * the child. The port helpers bind port 0 and read back the number the kernel chose.
 */
#include "PeerProcess.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

PeerProcess::PeerProcess(std::vector<std::string> argv) {
    // Checked before spawning so that a missing program gives a readable test failure. FPid stays
    // -1, so Running() reports false.
    if (argv.empty() || access(argv[0].c_str(), X_OK) != 0) {
        ADD_FAILURE() << "peer program missing: " << (argv.empty() ? "" : argv[0])
                      << " (scripts/setup installs it)";
        return;
    }
    std::vector<char*> args;
    for (std::string& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Process group 0 makes the child the leader of a new group whose id equals its pid. That is
    // what lets the destructor signal -FPid.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    // The peers' chatter would only clutter the test log.
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, args[0], &files, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        ADD_FAILURE() << "cannot start " << argv[0];
        return;
    }
    FPid = pid;
}

PeerProcess::~PeerProcess() {
    if (FPid <= 0) return;
    // The peer's group: it may have forked helpers of its own.
    kill(-FPid, SIGTERM);
    // Up to 100 polls of 20 ms, about two seconds, give the peer time to exit on SIGTERM. SIGKILL
    // afterwards still reaches helpers left in the group.
    for (int i = 0; i < 100; ++i) {
        if (waitpid(FPid, nullptr, WNOHANG) == FPid) {
            kill(-FPid, SIGKILL);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(-FPid, SIGKILL);
    waitpid(FPid, nullptr, 0);
}

bool PeerProcess::WaitForTcp(int port, int timeoutMs) const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < until) {
        // A peer that has already exited, and is reaped here, ends the wait at once instead of
        // polling until the timeout.
        if (FPid <= 0 || waitpid(FPid, nullptr, WNOHANG) == FPid) return false;
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(fd);
        if (ok) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

int BindLoopback(int type, int& port) {
    const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    return fd;
}

int FreeLoopbackPort() {
    int port = 0;
    ::close(BindLoopback(SOCK_STREAM, port));
    return port;
}
