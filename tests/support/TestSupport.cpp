/*
 * Implements the shared test helpers with the standard library and POSIX: a self-removing mkdtemp
 * folder, whole-file byte reads and writes, a PPM dump of ARGB pixels, sorted folder listings, a
 * popen wrapper and a scoped environment variable. TempDir and ScopedEnv undo their effect in
 * their destructors.
 */
#include "TestSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <vector>

namespace testing_support {

TempDir::TempDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "ip-test-XXXXXX").string();
    std::vector<char> buffer(templ.begin(), templ.end());
    // mkdtemp rewrites the XXXXXX in place, so it needs a writable, NUL-terminated copy of the
    // template.
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed");
    FPath = buffer.data();
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(FPath, ec);
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void WritePpm(const std::string& path, int width, int height,
              const std::vector<std::uint32_t>& pixels) {
    std::string bytes = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (const std::uint32_t p : pixels) {
        // Writes R, G, B in that order. For example, 0xFF102030 gives the bytes 0x10, 0x20, 0x30,
        // and the alpha 0xFF is dropped.
        bytes += static_cast<char>((p >> 16) & 0xFF);
        bytes += static_cast<char>((p >> 8) & 0xFF);
        bytes += static_cast<char>(p & 0xFF);
    }
    WriteFileBytes(path, bytes);
}

std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Sorted because directory_iterator gives no defined order.
    std::sort(names.begin(), names.end());
    return names;
}

std::string RunCommand(const std::string& command, int* status) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error("popen failed: " + command);
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    const int rc = pclose(pipe);
    // A command ended by a signal reports -1.
    if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return output;
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : FName(name) {
    // The old value is copied here, since the later setenv may invalidate the pointer getenv
    // returned.
    if (const char* old = std::getenv(name)) FOld = old;
    if (value)
        ::setenv(name, value, 1);
    else
        ::unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
    if (FOld)
        ::setenv(FName.c_str(), FOld->c_str(), 1);
    else
        ::unsetenv(FName.c_str());
}

} // namespace testing_support
