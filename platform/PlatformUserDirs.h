// The user's own folders, named as the XDG base-directory rules name them.
#pragma once

#include <string>

namespace platform {

// The base folder for the user's non-essential cached data, without a
// trailing "/": $XDG_CACHE_HOME when it holds an absolute path (a relative
// one is ignored, as the rules say), otherwise the home folder's ".cache".
// The home folder is $HOME when absolute, else the user database's entry for
// the effective user. Empty when there is no home folder at all.
std::string UserCacheDirectory();

} // namespace platform
