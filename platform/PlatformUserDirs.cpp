/*
 * Works out the user's cache base folder. An absolute $XDG_CACHE_HOME is used first; otherwise the
 * home folder (an absolute $HOME, then the effective user's password entry) plus "/.cache".
 * Trailing slashes are trimmed.
 */
#include "PlatformUserDirs.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace platform {

namespace {

// An environment variable's value when it is an absolute path.
std::string AbsoluteFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    // A relative or empty value counts as unset, so callers see either an empty string or a path
    // starting with "/".
    return value && value[0] == '/' ? std::string(value) : std::string();
}

std::string HomeDirectory() {
    std::string home = AbsoluteFromEnvironment("HOME");
    if (home.empty()) {
        const passwd* pw = ::getpwuid(::geteuid());
        if (pw && pw->pw_dir && pw->pw_dir[0] == '/') home = pw->pw_dir;
    }
    return home;
}

std::string WithoutTrailingSlashes(std::string path) {
    // The size() > 1 test keeps a lone "/" intact, so "//" becomes "/" and not empty.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

std::string UserCacheDirectory() {
    std::string base = AbsoluteFromEnvironment("XDG_CACHE_HOME");
    if (base.empty()) {
        const std::string home = HomeDirectory();
        if (home.empty()) return {};
        const std::string trimmed = WithoutTrailingSlashes(home);
        // A home of "/" becomes "/.cache" rather than "//.cache".
        base = (trimmed == "/" ? std::string() : trimmed) + "/.cache";
    }
    return WithoutTrailingSlashes(base);
}

} // namespace platform
