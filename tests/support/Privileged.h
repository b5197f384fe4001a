// Helpers for tests that need root: a small tmpfs of their own (a full disk,
// a read-only folder), a child process running as another user, and the rule
// for when root is missing: outside CI the test is skipped, in CI (CI=true)
// it fails, because there a skipped test would hide a broken set-up.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <string>

namespace testing_support {

bool RunningInCi();

// Use at the top of a test body or SetUp.
#define IP_REQUIRE_ROOT()                                                                          \
    do {                                                                                           \
        if (::geteuid() != 0) {                                                                    \
            if (::testing_support::RunningInCi()) GTEST_FAIL() << "needs root (CI=true)";          \
            GTEST_SKIP() << "needs root";                                                          \
        }                                                                                          \
    } while (0)

// A tmpfs of `kibibytes` mounted on a fresh folder (mode 0777), unmounted
// and removed again on destruction.
class ScopedTmpfs {
public:
    explicit ScopedTmpfs(unsigned kibibytes);
    ~ScopedTmpfs();
    ScopedTmpfs(const ScopedTmpfs&) = delete;
    ScopedTmpfs& operator=(const ScopedTmpfs&) = delete;

    bool Mounted() const { return FMounted; }
    const std::string& Error() const { return FError; }
    const std::string& Path() const { return FPath; }
    std::string File(const std::string& name) const { return FPath + "/" + name; }
    // Fills the free space with one file, so that the next write fails.
    void Fill();
    // Makes the file system read-only.
    void MakeReadOnly();

private:
    std::string FPath;
    std::string FError;
    bool FMounted = false;
};

// Runs `body` in a forked child and returns its exit code; a child killed
// by a signal (or by the alarm after `seconds`) gives 128 + the signal.
int RunInChild(const std::function<int()>& body, unsigned seconds = 10);
// The same, with the child's user and group switched to "nobody" first.
int RunAsNobody(const std::function<int()>& body, unsigned seconds = 10);
// The user and group ids of "nobody".
unsigned NobodyUid();
unsigned NobodyGid();

} // namespace testing_support
