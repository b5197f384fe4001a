// Where the cache files live: beside the program while its folder is
// writable, else in the user's private cache folder.
#include "Privileged.h"
#include "RtlFileStream.h"
#include "TestSupport.h"
#include "unitMain.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using testing_support::Entries;
using testing_support::ScopedEnv;
using testing_support::TempDir;

namespace {

unsigned ModeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

String Folder(const std::string& path) {
    return Utf8ToString(path + "/");
}

} // namespace

TEST(CacheFolder, AWritableProgramFolderKeepsTheCaches) {
    TempDir program, cache;
    ScopedEnv xdg("XDG_CACHE_HOME", cache.Path().c_str());
    EXPECT_EQ(CacheFolderFor(Folder(program.Path())), Folder(program.Path()));
    EXPECT_TRUE(Entries(cache.Path()).empty()); // nothing made where it is not used
}

TEST(CacheFolder, AReadOnlyProgramFolderSendsThemToAPrivateUserFolder) {
    IP_REQUIRE_ROOT();
    testing_support::ScopedTmpfs program(64);
    ASSERT_TRUE(program.Mounted()) << program.Error();
    program.MakeReadOnly();
    TempDir home;
    ASSERT_EQ(::chmod(home.Path().c_str(), 0755), 0);
    ScopedEnv xdg("XDG_CACHE_HOME", (home.Path() + "/deep/cache").c_str());
    // A umask that takes the owner's write bit must not leave an unusable folder.
    const mode_t umask = ::umask(0277);
    const String folder = CacheFolderFor(Folder(program.Path()));
    ::umask(umask);
    EXPECT_EQ(folder, Folder(home.Path() + "/deep/cache/infopanel"));
    EXPECT_EQ(ModeOf(home.Path() + "/deep"), 0700u);
    EXPECT_EQ(ModeOf(home.Path() + "/deep/cache/infopanel"), 0700u);
    EXPECT_EQ(ModeOf(home.Path()), 0755u); // a folder that existed keeps its mode
    // Asked again, the same folder, as it is.
    EXPECT_EQ(CacheFolderFor(Folder(program.Path())), folder);
}

TEST(CacheFolder, AnOrdinaryUserOfAnInstalledProgramGetsHomeDotCache) {
    IP_REQUIRE_ROOT();
    TempDir root; // the install prefix: root's, readable by all
    ASSERT_EQ(::chmod(root.Path().c_str(), 0755), 0);
    const std::string program = root.Path() + "/lib";
    const std::string home = root.Path() + "/home";
    ASSERT_EQ(::mkdir(program.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(home.c_str(), 0700), 0);
    ASSERT_EQ(::chown(home.c_str(), testing_support::NobodyUid(), testing_support::NobodyGid()), 0);
    ScopedEnv homeVar("HOME", home.c_str());
    ScopedEnv xdg("XDG_CACHE_HOME", nullptr);
    EXPECT_EQ(0, testing_support::RunAsNobody([&] {
                  return CacheFolderFor(Folder(program)) == Folder(home + "/.cache/infopanel") ? 0
                                                                                               : 1;
              }));
    struct stat st {};
    ASSERT_EQ(::stat((home + "/.cache/infopanel").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, testing_support::NobodyUid());
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_TRUE(Entries(program).empty());
    // Root may write anywhere: for it the folder is writable and stays the choice.
    EXPECT_EQ(CacheFolderFor(Folder(program)), Folder(program));
}
