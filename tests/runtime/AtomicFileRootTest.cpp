// Saving where rights and space run out: other users' files, a user without
// rights, a full disk and a read-only file system. These need root to make
// their own users' files and mounts (see Privileged.h for when they skip).
#include "Privileged.h"
#include "RtlException.h"
#include "RtlFileStream.h"
#include "RtlStrings.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using namespace testing_support;

namespace {

// The record starts zeroed, so the fields read as zero when stat() fails on the path.
struct stat Stat(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st;
}

bool Contains(const String& text, StringView part) {
    return text.find(part) != String::npos;
}

// A save as one line of text, through the string list.
void SaveLine(const String& fileName, StringView line) {
    TStringList lines;
    lines.Add(String(line));
    // The tests below read such a save back as the line followed by "\r\n".
    lines.SaveToFile(fileName);
}

// --- other users ---------------------------------------------------------------

class AtomicFileAsRoot : public ::testing::Test {
protected:
    void SetUp() override {
        // Runs before the folder's rights are opened up.
        IP_REQUIRE_ROOT();
        // Anyone may create files here, so only the file's own rights stand
        // between "nobody" and a root-owned file.
        ::chmod(Dir.Path().c_str(), 0777);
    }
    // A fresh folder per test: File gives a path as std::string for the POSIX calls, and FileW
    // gives it as String for the runtime's saves.
    TempDir Dir;
};

TEST_F(AtomicFileAsRoot, OwnerGroupAndModeOfAnotherUsersFileAreKept) {
    WriteFileBytes(Dir.File("theirs.txt"), "old");
    // Every check below depends on the file belonging to nobody, so the test stops here if the
    // handover fails.
    ASSERT_EQ(0, ::chown(Dir.File("theirs.txt").c_str(), NobodyUid(), NobodyGid()));
    ::chmod(Dir.File("theirs.txt").c_str(), 0640);
    SaveLine(Dir.FileW("theirs.txt"), u"new");
    const struct stat st = Stat(Dir.File("theirs.txt"));
    EXPECT_EQ(NobodyUid(), st.st_uid);
    EXPECT_EQ(NobodyGid(), st.st_gid);
    // Masking with 07777 drops the file-type bits and keeps the rights: a regular file with rights
    // 0640 has st_mode 0100640, which masks to 0640.
    EXPECT_EQ(0640u, st.st_mode & 07777);
    EXPECT_EQ("new\r\n", ReadFileBytes(Dir.File("theirs.txt")));
}

// The folder is 0777, so nobody could rename a temporary over root's 0644 file; the save must
// still refuse because the file itself is not writable by the caller.
TEST_F(AtomicFileAsRoot, AFileTheCallerMayNotWriteIsNotReplaced) {
    WriteFileBytes(Dir.File("root.txt"), "root's");
    ::chmod(Dir.File("root.txt").c_str(), 0644);
    // The child reports 0 for the expected error and message, 1 if the save did not throw, and 2
    // for a different message.
    const int result = RunAsNobody([&] {
        try {
            SaveLine(Dir.FileW("root.txt"), u"nobody's");
            return 1;
        } catch (const EFCreateError& e) {
            const String expected =
                u"Cannot create file \"" + Dir.FileW("root.txt") + u"\". Permission denied";
            return e.Message() == expected ? 0 : 2;
        }
    });
    EXPECT_EQ(0, result);
    EXPECT_EQ("root's", ReadFileBytes(Dir.File("root.txt")));
    // The folder listing would also show any temporary left by the refused save.
    EXPECT_EQ(std::vector<std::string>{"root.txt"}, Entries(Dir.Path()));

    // The memory stream's save is held to the same rule.
    EXPECT_EQ(0, RunAsNobody([&] {
                  TMemoryStream stream;
                  stream.WriteBuffer("x", 1);
                  try {
                      stream.SaveToFile(Dir.FileW("root.txt"));
                  } catch (const EFCreateError&) {
                      return 0;
                  }
                  return 1;
              }));
    EXPECT_EQ("root's", ReadFileBytes(Dir.File("root.txt")));
}

// Here nobody owns the target, so the save must succeed, keep the 0600 mode, and give a new file
// nobody as its owner.
TEST_F(AtomicFileAsRoot, AUserSavesItsOwnFilesAndNewOnes) {
    WriteFileBytes(Dir.File("mine.txt"), "old");
    ASSERT_EQ(0, ::chown(Dir.File("mine.txt").c_str(), NobodyUid(), NobodyGid()));
    ::chmod(Dir.File("mine.txt").c_str(), 0600);
    EXPECT_EQ(0, RunAsNobody([&] {
                  SaveLine(Dir.FileW("mine.txt"), u"new");
                  SaveLine(Dir.FileW("fresh.txt"), u"fresh");
                  return 0;
              }));
    EXPECT_EQ("new\r\n", ReadFileBytes(Dir.File("mine.txt")));
    EXPECT_EQ(0600u, Stat(Dir.File("mine.txt")).st_mode & 07777);
    EXPECT_EQ(NobodyUid(), Stat(Dir.File("fresh.txt")).st_uid);
    EXPECT_EQ((std::vector<std::string>{"fresh.txt", "mine.txt"}), Entries(Dir.Path()));
}

TEST_F(AtomicFileAsRoot, AFolderTheCallerMayNotWriteRaisesTheCreateError) {
    ::chmod(Dir.Path().c_str(), 0755);
    WriteFileBytes(Dir.File("open.txt"), "old");
    ::chmod(Dir.File("open.txt").c_str(), 0666);
    // The file itself is writable, but no temporary can be made beside it.
    EXPECT_EQ(0, RunAsNobody([&] {
                  // Returns 1 as soon as either save succeeds, so 0 means both the existing and
                  // the new name were refused for lack of rights.
                  for (const char* name : {"open.txt", "new.txt"}) {
                      try {
                          SaveLine(Dir.FileW(name), u"x");
                          return 1;
                      } catch (const EFCreateError& e) {
                          if (!Contains(e.Message(), u"Permission denied")) return 2;
                      }
                  }
                  return 0;
              }));
    // The writable file still holds its old bytes, so the save did not write it in place either.
    EXPECT_EQ("old", ReadFileBytes(Dir.File("open.txt")));
}

// --- no space, no writing ---------------------------------------------------------

class AtomicFileOnFullDisk : public ::testing::Test {
protected:
    void SetUp() override {
        // Disk is built before SetUp runs, so it can be checked here; its error text explains a
        // failed mount.
        IP_REQUIRE_ROOT();
        ASSERT_TRUE(Disk.Mounted()) << Disk.Error();
        // This is written while there is still room; Fill then takes the rest, which adds the
        // .filler entry listed below.
        WriteFileBytes(Disk.File("cache.txt"), "the good old content");
        Disk.Fill();
    }
    String Target() const { return Utf8ToString(Disk.File("cache.txt")); }
    // The save failed, said what and why, and changed nothing.
    void ExpectNoSpaceReported(const EWriteError& e) {
        EXPECT_EQ(u"Cannot write file \"" + Target() + u"\". No space left on device", e.Message());
        EXPECT_EQ("the good old content", ReadFileBytes(Disk.File("cache.txt")));
        // Only the filler and the target remain, so no temporary outlived the failed save.
        EXPECT_EQ((std::vector<std::string>{".filler", "cache.txt"}), Entries(Disk.Path()));
    }
    ScopedTmpfs Disk{256};
    // 65536 bytes (64 × 1024), so each save has data to write onto a disk with no room left.
    const std::string Big = std::string(64 * 1024, 'x');
};

// The string list, the memory stream and the raw byte save must all fail with the same error,
// message and untouched file.
TEST_F(AtomicFileOnFullDisk, EverySaveRaisesTheWriteErrorAndKeepsTheOldFile) {
    try {
        SaveLine(Target(), Utf8ToString(Big));
        ADD_FAILURE() << "string list: no error";
    } catch (const EWriteError& e) {
        ExpectNoSpaceReported(e);
    }
    try {
        TMemoryStream stream;
        stream.WriteBuffer(Big.data(), static_cast<std::int64_t>(Big.size()));
        stream.SaveToFile(Target());
        ADD_FAILURE() << "memory stream: no error";
    } catch (const EWriteError& e) {
        ExpectNoSpaceReported(e);
    }
    try {
        SaveBytesToFileAtomic(Target(), reinterpret_cast<const std::uint8_t*>(Big.data()),
                              Big.size());
        ADD_FAILURE() << "bytes: no error";
    } catch (const EWriteError& e) {
        ExpectNoSpaceReported(e);
    }
}

// Here the failure comes at creating the file, so the error is EFCreateError rather than the write
// error of a full disk.
TEST_F(AtomicFileOnFullDisk, AReadOnlyFileSystemRaisesTheCreateError) {
    Disk.MakeReadOnly();
    try {
        SaveLine(Target(), u"new");
        ADD_FAILURE() << "no error";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(u"Cannot create file \"" + Target() + u"\". Read-only file system", e.Message());
    }
    EXPECT_EQ("the good old content", ReadFileBytes(Disk.File("cache.txt")));
}

} // namespace
