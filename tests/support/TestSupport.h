// Helpers shared by the test suites.
#pragma once

#include "RtlString.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// A fresh directory under the system's temporary folder, removed with its
// content when the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return FPath; }
    // Path of a file inside the directory, as UTF-8 and as a String.
    std::string File(const std::string& name) const { return FPath + "/" + name; }
    String FileW(const std::string& name) const { return Utf8ToString(File(name)); }

private:
    std::string FPath;
};

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
// The names of what a folder holds (without the folder's path), sorted.
std::vector<std::string> Entries(const std::string& folder);

// Writes 0xAARRGGBB pixels (rows top-down) as a binary PPM, alpha dropped:
// what a rendering test leaves behind when a picture is not as expected.
void WritePpm(const std::string& path, int width, int height,
              const std::vector<std::uint32_t>& pixels);

// Runs a shell command and returns its standard output; the exit status goes
// to `status` when given.
std::string RunCommand(const std::string& command, int* status = nullptr);

// Sets an environment variable for one scope (nullptr removes it) and puts
// the old value back afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string FName;
    std::optional<std::string> FOld;
};

} // namespace testing_support
