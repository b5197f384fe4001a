// The user's cache folder follows the XDG base-directory rules.
#include "PlatformUserDirs.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

using testing_support::ScopedEnv;

// An absolute XDG_CACHE_HOME is used as it stands, less its trailing slash, and HOME is not
// consulted.
TEST(UserCacheDirectory, AnAbsoluteXdgCacheHomeWinsOverHome) {
    ScopedEnv home("HOME", "/home/ann");
    ScopedEnv xdg("XDG_CACHE_HOME", "/var/cache/ann/");
    EXPECT_EQ(platform::UserCacheDirectory(), "/var/cache/ann");
}

// Each of these values falls back to HOME plus "/.cache", with HOME's trailing slash removed, so a
// HOME of "/" gives "/.cache" and not "//.cache".
TEST(UserCacheDirectory, AnUnsetEmptyOrRelativeXdgCacheHomeMeansHomeDotCache) {
    ScopedEnv home("HOME", "/home/ann/");
    for (const char* value : {static_cast<const char*>(nullptr), "", "cache", "./.cache"}) {
        ScopedEnv xdg("XDG_CACHE_HOME", value);
        EXPECT_EQ(platform::UserCacheDirectory(), "/home/ann/.cache") << (value ? value : "unset");
    }
    ScopedEnv root("HOME", "/");
    ScopedEnv xdg("XDG_CACHE_HOME", nullptr);
    EXPECT_EQ(platform::UserCacheDirectory(), "/.cache");
}

// When HOME is unset or relative, the home comes from the password entry of the effective user,
// under the same root rule.
TEST(UserCacheDirectory, WithoutAUsableHomeTheUserDatabaseNamesIt) {
    const passwd* pw = ::getpwuid(::geteuid());
    ASSERT_NE(pw, nullptr);
    ScopedEnv xdg("XDG_CACHE_HOME", nullptr);
    for (const char* value : {static_cast<const char*>(nullptr), "relative/home"}) {
        ScopedEnv home("HOME", value);
        const std::string dir = pw->pw_dir;
        EXPECT_EQ(platform::UserCacheDirectory(), (dir == "/" ? "" : dir) + "/.cache");
    }
}
