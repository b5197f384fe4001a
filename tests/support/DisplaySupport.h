// For tests on a virtual display: a shell command that must succeed (xdotool,
// import), and the folder beside the test binary that keeps screenshots.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace testing_support {

inline std::string ScreenshotDir() {
    const auto exe = std::filesystem::read_symlink("/proc/self/exe");
    const auto dir = exe.parent_path() / "screenshots";
    std::filesystem::create_directories(dir);
    return dir.string();
}

inline void Shell(const std::string& command) {
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

} // namespace testing_support
