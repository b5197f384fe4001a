// Replacing a file through a temporary beside it: readers see the old
// content or the new one in full, never a part, no temporary survives, and
// the file keeps its identity (link, mode). Tests that need root (owners,
// other users, a full disk) are in AtomicFileRootTest.cpp.
#include "PlatformFileReplace.h"
#include "Privileged.h"
#include "RtlException.h"
#include "RtlFileStream.h"
#include "RtlStrings.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <iterator>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using testing_support::ReadFileBytes;
using testing_support::RunInChild;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

namespace {

// Beside the overload for a TempDir, so that both take part in a call.
using testing_support::Entries;

std::vector<std::string> Entries(const TempDir& dir) {
    return Entries(dir.Path());
}

mode_t Mode(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// From here on the process is killed (SIGSYS) when it calls umask().
void ForbidUmask() {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_umask, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
        ::_exit(96);
}

// A process id that belonged to a process that has ended.
int GonePid() {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return static_cast<int>(pid);
}

void Write(TStream& stream, const std::string& bytes) {
    stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

TEST(AtomicFile, TargetKeepsItsOldContentUntilCommit) {
    TempDir dir;
    WriteFileBytes(dir.File("cache.json"), "old content, longer than the new");
    {
        TAtomicFileWriter writer(dir.FileW("cache.json"));
        Write(writer, "new");
        EXPECT_EQ("old content, longer than the new", ReadFileBytes(dir.File("cache.json")));
        writer.Commit();
    }
    // Replaced whole: nothing of the longer old content is left at the end.
    EXPECT_EQ("new", ReadFileBytes(dir.File("cache.json")));
    EXPECT_EQ(std::vector<std::string>{"cache.json"}, Entries(dir));
}

TEST(AtomicFile, AbandonedWriterLeavesTheTargetAndNoTemporary) {
    TempDir dir;
    WriteFileBytes(dir.File("a.txt"), "keep me");
    {
        TAtomicFileWriter writer(dir.FileW("a.txt"));
        Write(writer, "half of the new da");
    }
    EXPECT_EQ("keep me", ReadFileBytes(dir.File("a.txt")));
    EXPECT_EQ(std::vector<std::string>{"a.txt"}, Entries(dir));

    // A target that did not exist is not created either.
    {
        TAtomicFileWriter writer(dir.FileW("b.txt"));
        Write(writer, "x");
    }
    EXPECT_FALSE(FileExists(dir.FileW("b.txt")));
    EXPECT_EQ(std::vector<std::string>{"a.txt"}, Entries(dir));
}

TEST(AtomicFile, WriterIsAnOrdinaryStreamBeforeCommit) {
    TempDir dir;
    TAtomicFileWriter writer(dir.FileW("s.bin"));
    Write(writer, "abcdef");
    writer.SetPosition(2);
    Write(writer, "XY");
    EXPECT_EQ(6, writer.GetSize());
    writer.SetSize(5);
    writer.SetPosition(0);
    char back[5] = {};
    writer.ReadBuffer(back, 5);
    EXPECT_EQ("abXYe", std::string(back, 5));
    writer.Commit();
    EXPECT_EQ("abXYe", ReadFileBytes(dir.File("s.bin")));
}

TEST(AtomicFile, NewFileGetsTheUmaskAndAnOldFileKeepsItsMode) {
    TempDir dir;
    const std::uint8_t data[] = {1, 2, 3};
    // In a child: the umask is the process's own, and this one is unusual.
    EXPECT_EQ(0, RunInChild([&] {
                  ::umask(027);
                  SaveBytesToFileAtomic(dir.FileW("new.bin"), data, sizeof data);
                  return Mode(dir.File("new.bin")) == 0640 ? 0 : 1;
              }));
    EXPECT_EQ(std::string("\x01\x02\x03", 3), ReadFileBytes(dir.File("new.bin")));

    // An existing file's mode wins over the umask, in both directions.
    for (const mode_t mode : {0600u, 0640u, 0755u, 0666u}) {
        WriteFileBytes(dir.File("old.bin"), "old");
        ::chmod(dir.File("old.bin").c_str(), mode);
        SaveBytesToFileAtomic(dir.FileW("old.bin"), data, sizeof data);
        EXPECT_EQ(mode, Mode(dir.File("old.bin"))) << std::oct << mode;
    }
}

TEST(AtomicFile, SymbolicLinksAreFollowedAndStay) {
    TempDir dir;
    std::filesystem::create_directory(dir.File("data"));
    WriteFileBytes(dir.File("data/real.json"), "old");
    ::chmod(dir.File("data/real.json").c_str(), 0600);
    // A chain: cache.json -> hop -> data/real.json, relative to each link.
    std::filesystem::create_symlink("data/real.json", dir.File("hop"));
    std::filesystem::create_symlink("hop", dir.File("cache.json"));
    TStringList lines;
    lines.Add(u"new");
    lines.SaveToFile(dir.FileW("cache.json"));
    EXPECT_EQ("new\r\n", ReadFileBytes(dir.File("data/real.json")));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("cache.json")));
    EXPECT_EQ("hop", std::filesystem::read_symlink(dir.File("cache.json")).string());
    EXPECT_EQ(0600u, Mode(dir.File("data/real.json")));
    EXPECT_EQ((std::vector<std::string>{"real.json"}), Entries(dir.File("data")));

    // A link to a file not made yet: the file is made where the link points.
    std::filesystem::create_symlink("data/later.json", dir.File("later"));
    SaveBytesToFileAtomic(dir.FileW("later"), reinterpret_cast<const std::uint8_t*>("x"), 1);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("later")));
    EXPECT_EQ("x", ReadFileBytes(dir.File("data/later.json")));
}

TEST(AtomicFile, LongNamesCanBeSaved) {
    TempDir dir;
    std::string utf8Name; // 85 three-byte characters: the longest name there is
    for (int i = 0; i < 85; ++i)
        utf8Name += "中";
    for (const std::string& name : {std::string(250, 'a'), std::string(255, 'b'), utf8Name}) {
        WriteFileBytes(dir.File(name), "old");
        TStringList lines;
        lines.Add(u"new");
        lines.SaveToFile(dir.FileW(name));
        EXPECT_EQ("new\r\n", ReadFileBytes(dir.File(name)));
        EXPECT_EQ(std::vector<std::string>{name}, Entries(dir.Path()));
        std::filesystem::remove(dir.File(name));
    }
}

TEST(AtomicFile, TheUmaskIsNeverChanged) {
    // Setting the umask, even for a moment, would let another thread create
    // world-writable files. The saving child is killed if it calls umask().
    TempDir dir;
    WriteFileBytes(dir.File("old.bin"), "old");
    const int result = RunInChild([&] {
        ForbidUmask();
        const std::uint8_t byte = 7;
        SaveBytesToFileAtomic(dir.FileW("new.bin"), &byte, 1);
        SaveBytesToFileAtomic(dir.FileW("old.bin"), &byte, 1);
        return 0;
    });
    EXPECT_EQ(0, result) << "128 + SIGSYS (" << 128 + SIGSYS << ") means umask() was called";
}

TEST(AtomicFile, TemporariesOfGoneProcessesAreRemovedOnTheNextSave) {
    TempDir dir;
    const std::string target = dir.File("cache.json");
    const int gone = GonePid();
    const std::string stale = platform::FileReplaceTempName(target, gone, 1);
    const std::string live =
        platform::FileReplaceTempName(target, static_cast<int>(::getppid()), 2);
    const std::string other = platform::FileReplaceTempName(dir.File("other.json"), gone, 3);
    for (const std::string& name : {stale, live, other})
        WriteFileBytes(dir.File(name), "left over");
    const std::uint8_t byte = 1;
    SaveBytesToFileAtomic(dir.FileW("cache.json"), &byte, 1);
    std::vector<std::string> expected{"cache.json", live, other};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, Entries(dir.Path()));
}

TEST(AtomicFile, NamedTemporariesBehaveTheSame) {
    // The route for file systems without nameless files.
    TempDir dir;
    platform::FileReplaceUseNamedTemporaries(true);
    WriteFileBytes(dir.File("a.txt"), "old");
    ::chmod(dir.File("a.txt").c_str(), 0604);
    {
        TAtomicFileWriter writer(dir.FileW("a.txt"));
        Write(writer, "abandoned");
    }
    EXPECT_EQ(std::vector<std::string>{"a.txt"}, Entries(dir.Path()));
    TAtomicFileWriter writer(dir.FileW("a.txt"));
    Write(writer, "new");
    writer.Commit();
    platform::FileReplaceUseNamedTemporaries(false);
    EXPECT_EQ("new", ReadFileBytes(dir.File("a.txt")));
    EXPECT_EQ(0604u, Mode(dir.File("a.txt")));
    EXPECT_EQ(std::vector<std::string>{"a.txt"}, Entries(dir.Path()));
}

TEST(AtomicFile, MissingFolderRaisesTheCreateError) {
    TempDir dir;
    EXPECT_THROW(TAtomicFileWriter(dir.FileW("no/such/folder/x.txt")), EFCreateError);
    const std::uint8_t byte = 0;
    EXPECT_THROW(SaveBytesToFileAtomic(dir.FileW("missing/x.txt"), &byte, 1), EFCreateError);
    EXPECT_TRUE(Entries(dir).empty());
}

TEST(AtomicFile, FailedRenameKeepsNothingAndIsReported) {
    TempDir dir;
    // A folder is refused as a plain create would refuse it.
    std::filesystem::create_directory(dir.File("folder"));
    EXPECT_THROW(TAtomicFileWriter(dir.FileW("folder")), EFCreateError);
    std::filesystem::remove(dir.File("folder"));

    // A folder that appears at the name during the save makes the rename fail.
    TAtomicFileWriter writer(dir.FileW("target"));
    Write(writer, "data");
    std::filesystem::create_directory(dir.File("target"));
    WriteFileBytes(dir.File("target/inside"), "x");
    try {
        writer.Commit();
        ADD_FAILURE() << "no error";
    } catch (const EWriteError& e) {
        EXPECT_EQ(u"Cannot write file \"" + dir.FileW("target") + u"\". Is a directory",
                  e.Message());
    }
    EXPECT_EQ(std::vector<std::string>{"target"}, Entries(dir));
    EXPECT_EQ("x", ReadFileBytes(dir.File("target/inside")));
    // A second commit is refused rather than reported as success.
    EXPECT_THROW(writer.Commit(), EWriteError);
}

} // namespace
