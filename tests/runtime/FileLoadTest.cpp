// Loading whole files: only regular files, within a size limit, in one
// buffer of the file's size, and a read error is an error, never the end of
// the file.
#include "Privileged.h"
#include "RtlException.h"
#include "RtlFileStream.h"
#include "RtlStrings.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <random>
#include <string>

using namespace testing_support;

namespace {

// What a load raised: the class and the message, or "" when it succeeded.
template <typename Load> std::string Failure(Load load) {
    try {
        load();
        return "";
    } catch (const EReadError& e) {
        return "EReadError: " + StringToUtf8(e.Message());
    } catch (const EFOpenError& e) {
        return "EFOpenError: " + StringToUtf8(e.Message());
    } catch (const Exception& e) {
        return "Exception: " + StringToUtf8(e.Message());
    }
}

// Every whole-file loader of the runtime, one after the other; the first
// failure (or "").
std::string LoadEveryWay(const String& fileName, std::int64_t limit = kDefaultLoadLimit) {
    const std::string bytes = Failure([&] { LoadFileBytes(fileName, limit); });
    const std::string stream = Failure([&] {
        TMemoryStream memory;
        memory.LoadFromFile(fileName, limit);
    });
    const std::string lines = Failure([&] {
        TStringList list;
        list.LoadFromFile(fileName);
    });
    if (bytes != stream) return "loaders differ: " + bytes + " / " + stream;
    if (limit == kDefaultLoadLimit && bytes != lines)
        return "loaders differ: " + bytes + " / " + lines;
    return bytes;
}

// The process's peak resident size in bytes.
std::int64_t PeakResident() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
    return -1;
}

class FileLoad : public ::testing::Test {
protected:
    TempDir Dir;
};

TEST_F(FileLoad, AFifoIsRefusedAtOnce) {
    ASSERT_EQ(0, ::mkfifo(Dir.File("pipe").c_str(), 0600));
    // In a child with an alarm: a loader that waits for a writer hangs.
    const int result = RunInChild(
        [&] {
            return LoadEveryWay(Dir.FileW("pipe")) == "EReadError: Cannot read file \"" +
                                                          Dir.File("pipe") +
                                                          "\". Not a regular file"
                       ? 0
                       : 1;
        },
        5);
    EXPECT_EQ(0, result) << "128 + SIGALRM (" << 128 + SIGALRM << ") means the load waited";
    EXPECT_EQ("EReadError: Cannot read file \"" + Dir.File("pipe") + "\". Not a regular file",
              LoadEveryWay(Dir.FileW("pipe")));
}

TEST_F(FileLoad, DevicesAndFoldersAreRefused) {
    // /dev/zero never ends; a folder reads as an error.
    EXPECT_EQ("EReadError: Cannot read file \"/dev/zero\". Not a regular file",
              LoadEveryWay(u"/dev/zero"));
    EXPECT_EQ("EReadError: Cannot read file \"/dev/null\". Not a regular file",
              LoadEveryWay(u"/dev/null"));
    EXPECT_EQ("EReadError: Cannot read file \"" + Dir.File("") + "\". Is a directory",
              LoadEveryWay(Dir.FileW("")));
    EXPECT_EQ("EFOpenError: Cannot open file \"" + Dir.File("none") +
                  "\". No such file or directory",
              LoadEveryWay(Dir.FileW("none")));
}

TEST_F(FileLoad, AReadErrorRaisesWithTheNameAndTheReason) {
    // A regular file whose first read fails with EIO: this process's memory
    // at address 0.
    EXPECT_EQ("EReadError: Cannot read file \"/proc/self/mem\". Input/output error",
              LoadEveryWay(u"/proc/self/mem"));
    // A string list that fails to load keeps its lines rather than turning empty.
    TStringList list;
    list.Add(u"kept");
    EXPECT_THROW(list.LoadFromFile(u"/proc/self/mem"), EReadError);
    EXPECT_EQ(u"kept\r\n", list.GetText());

    // A stream on a folder: the read fails with EISDIR, not with 0 bytes.
    TFileStream folder(Dir.FileW(""), fmOpenRead);
    char byte;
    try {
        folder.Read(&byte, 1);
        ADD_FAILURE() << "no error";
    } catch (const EReadError& e) {
        EXPECT_EQ(u"Cannot read file \"" + Dir.FileW("") + u"\". Is a directory", e.Message());
    }
}

TEST_F(FileLoad, FilesLargerThanTheLimitAreRefused) {
    WriteFileBytes(Dir.File("ten"), "0123456789");
    EXPECT_EQ("", LoadEveryWay(Dir.FileW("ten"), 10));
    EXPECT_EQ("EReadError: Cannot read file \"" + Dir.File("ten") +
                  "\". The file is larger than the limit of 9 bytes.",
              LoadEveryWay(Dir.FileW("ten"), 9));
    TMemoryStream stream;
    stream.WriteBuffer("old", 3);
    EXPECT_THROW(stream.LoadFromFile(Dir.FileW("ten"), 9), EReadError);
    EXPECT_EQ(0, stream.GetSize());

    // The default limit, on a sparse file one byte over it.
    { std::ofstream big(Dir.File("big")); }
    ASSERT_EQ(0, ::truncate(Dir.File("big").c_str(), kDefaultLoadLimit + 1));
    EXPECT_EQ("EReadError: Cannot read file \"" + Dir.File("big") +
                  "\". The file is larger than the limit of 67108864 bytes.",
              LoadEveryWay(Dir.FileW("big")));
}

TEST_F(FileLoad, PseudoFilesAreReadToTheirEnd) {
    // They report a size of 0 but have content.
    TStringList list;
    list.LoadFromFile(u"/proc/self/status");
    ASSERT_GT(list.Count(), 5);
    EXPECT_EQ(0u, list[0].find(u"Name:"));
}

TEST_F(FileLoad, LoadingCostsTheFileOnce) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer keeps freed memory resident, so the peak says nothing";
#endif
    // 32 MiB of text in lines of 1000 characters, loaded in a child so that
    // its peak size starts at what it inherited.
    const std::int64_t size = 32 * 1024 * 1024;
    {
        std::ofstream out(Dir.File("big.txt"), std::ios::binary);
        const std::string line = std::string(998, 'x') + "\r\n";
        for (std::int64_t n = 0; n < size; n += 1000)
            out << line;
    }
    const auto growth = [&](const std::function<void()>& load) {
        return RunInChild([&] {
            const std::int64_t before = PeakResident();
            load();
            return static_cast<int>((PeakResident() - before) * 10 / size); // tenths of the size
        });
    };
    const int bytes = growth([&] {
        TMemoryStream stream;
        stream.LoadFromFile(Dir.FileW("big.txt"));
    });
    // The lines, in UTF-16, are twice the file; its bytes are held once more.
    const int lines = growth([&] {
        TStringList list;
        list.LoadFromFile(Dir.FileW("big.txt"));
    });
    std::printf("peak growth: memory stream %.1fx, string list %.1fx\n", bytes / 10.0,
                lines / 10.0);
    EXPECT_LE(bytes, 12);
    EXPECT_LE(lines, 32);
}

TEST_F(FileLoad, LinesDecodedOneByOneAreTheLinesOfTheWholeText) {
    // Random bytes rich in line breaks, odd lengths and broken sequences.
    std::mt19937 random(25);
    const std::uint8_t alphabet[] = {'\r', '\n', 'a', 0, 0xE4, 0xB8, 0xAD, 0xD8, 0xDC, 0xFF, 0xFE};
    for (int round = 0; round < 2000; ++round) {
        TBytes bytes(random() % 24);
        for (std::uint8_t& b : bytes)
            b = alphabet[random() % sizeof alphabet];
        for (TEncoding* encoding : {TEncoding::ANSI(), TEncoding::UTF8(), TEncoding::Unicode(),
                                    TEncoding::BigEndianUnicode()}) {
            TBytesStream stream(bytes);
            TStringList loaded;
            loaded.LoadFromStream(stream, encoding);
            TEncoding* detected = encoding;
            const std::size_t skip =
                TEncoding::GetBufferEncoding(bytes.data(), bytes.size(), detected);
            TStringList expected;
            expected.SetText(encoding->GetString(bytes.data() + skip, bytes.size() - skip));
            ASSERT_EQ(expected.GetText(), loaded.GetText()) << "round " << round;
            ASSERT_EQ(expected.Count(), loaded.Count()) << "round " << round;
        }
    }
}

TEST_F(FileLoad, AnOddByteOfUtf16StaysAsAReplacementCharacter) {
    WriteFileBytes(Dir.File("le.txt"), std::string("\xFF\xFE"
                                                   "A\0B",
                                                   5));
    WriteFileBytes(Dir.File("be.txt"), std::string("\xFE\xFF\0AB", 5));
    for (const char* name : {"le.txt", "be.txt"}) {
        TStringList list;
        list.LoadFromFile(Dir.FileW(name));
        EXPECT_EQ(u"A\uFFFD\r\n", list.GetText()) << name;
    }
    EXPECT_EQ(u"\uFFFD", TEncoding::Unicode()->GetString(TBytes{0x41}));
}

} // namespace
