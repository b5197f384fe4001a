// Replacing a file whole, so that a reader, or the file after a crash, holds
// either the old content or the complete new one. Paths are UTF-8; failures
// return false with errno holding the reason.
//
// The new content goes into a temporary in the target's folder that has no
// name while it is written (O_TMPFILE). It gets a name only for the moment
// between being linked and being renamed over the target, so a crash leaves
// a name behind only in that moment; the next replacement of the same target
// removes such leftovers of processes that no longer run. Where the file
// system has no nameless files, the temporary is named from the start and
// cleaned up the same way.
#pragma once

#include <string>

namespace platform {

struct FileReplacement {
    int Handle = -1;      // the temporary, open for reading and writing
    std::string Target;   // the file replaced, with symbolic links followed
    std::string TempPath; // the temporary's name, once it has one
};

// Prepares to replace `path`. A symbolic link is followed, so the file it
// names is replaced and the link stays. An existing target must be a regular
// file that the caller may open for writing (EACCES, EROFS, EISDIR, ... as
// that open would give). The temporary carries the old file's mode, owner and
// group (owner and group as far as the caller may give them); a new file gets
// 0666 less the umask, applied by the system.
bool FileReplaceBegin(const std::string& path, FileReplacement& r);
// Flushes the temporary and renames it over the target, then syncs the
// folder so that the rename itself is durable. On failure the temporary is
// gone and the target as it was.
bool FileReplaceCommit(FileReplacement& r);
// Closes and removes the temporary; the target is untouched.
void FileReplaceAbort(FileReplacement& r);

// The name a temporary of `target` gets in process `pid`, with `unique`
// telling apart several of one process. It stays short whatever the target's
// name, and it starts with FileReplaceTempPrefix(target).
std::string FileReplaceTempName(const std::string& target, int pid, unsigned unique);
std::string FileReplaceTempPrefix(const std::string& target);

// Makes FileReplaceBegin use named temporaries, as on a file system without
// nameless files (for tests of that route).
void FileReplaceUseNamedTemporaries(bool named);

} // namespace platform
