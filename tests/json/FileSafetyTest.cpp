// Documents and files under stress: loaders that refuse what is no file and
// raise on read errors, and saves that survive being killed at any moment.
#include "JsonTestUtil.h"

#include "PlatformFileReplace.h"
#include "Privileged.h"
#include "RtlException.h"
#include "RtlFileStream.h"
#include "TestSupport.h"
#include "qstring.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

using namespace json_test;
using namespace testing_support;

namespace {

// The class of what each file loader of the library raised, joined.
std::string LoadFailures(const String& fileName) {
    std::string out;
    const auto attempt = [&](const std::function<void()>& load) {
        try {
            load();
            out += "none ";
        } catch (const EReadError&) {
            out += "EReadError ";
        } catch (const Exception&) {
            out += "other ";
        }
    };
    attempt([&] { TQJson().LoadFromFile(fileName); });
    attempt([&] { TQJson().ValueFromFile(fileName); });
    attempt([&] { LoadTextW(fileName); });
    attempt([&] { TQStringCatHelperW().LoadFromFile(fileName); });
    return out;
}

const std::string kEveryLoaderRaises = "EReadError EReadError EReadError EReadError ";

TEST(JsonFileLoad, NoRegularFileOrAReadErrorRaises) {
    TempDir dir;
    ASSERT_EQ(0, ::mkfifo(dir.File("pipe").c_str(), 0600));
    // In a child with an alarm: a loader that waits for a writer hangs.
    EXPECT_EQ(
        0, RunInChild([&] { return LoadFailures(dir.FileW("pipe")) == kEveryLoaderRaises ? 0 : 1; },
                      5));
    EXPECT_EQ(kEveryLoaderRaises, LoadFailures(u"/dev/zero"));
    EXPECT_EQ(kEveryLoaderRaises, LoadFailures(dir.FileW("")));
    // Reading this process's memory at address 0 fails with EIO.
    EXPECT_EQ(kEveryLoaderRaises, LoadFailures(u"/proc/self/mem"));
}

TEST(JsonFileLoad, AnOddByteOfUtf16StaysAsAReplacementCharacter) {
    TempDir dir;
    WriteFileBytes(dir.File("odd.json"), std::string("\xFF\xFE{\0}\0 ", 7));
    EXPECT_EQ(u"{}\uFFFD", LoadTextW(dir.FileW("odd.json")));
    WriteFileBytes(dir.File("odd.txt"), std::string("a\0b", 3));
    EXPECT_EQ(u"a\uFFFD", LoadTextW(dir.FileW("odd.txt"), teUnicode16LE));
}

// --- killed while saving ------------------------------------------------------------

Doc Version(const std::string& version) {
    // Large enough that a save takes a while to write.
    std::string pad(200 * 1024, version[0]);
    return Parsed(Utf8ToString("{\"version\":\"" + version + "\",\"pad\":\"" + pad + "\"}"));
}

TEST(JsonFileCrash, KilledSavesLeaveTheOldOrTheNewDocumentAndNoTemporary) {
    TempDir dir;
    const std::string target = dir.File("doc.json");
    const Doc a = Version("A");
    const Doc b = Version("B");
    b->SaveToFile(Utf8ToString(target));
    const std::string bytesB = ReadFileBytes(target);
    a->SaveToFile(Utf8ToString(target));
    const std::string bytesA = ReadFileBytes(target);

    const unsigned seed = static_cast<unsigned>(::getpid());
    std::mt19937 random(seed);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    int kills = 0;
    int namedLeftovers = 0;
    while (kills < 200 && std::chrono::steady_clock::now() < end) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (;;) {
                a->SaveToFile(Utf8ToString(target));
                b->SaveToFile(Utf8ToString(target));
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 4000));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        ++kills;

        const std::string bytes = ReadFileBytes(target);
        ASSERT_TRUE(bytes == bytesA || bytes == bytesB) << "kill " << kills << ", seed " << seed;
        TQJson loaded;
        loaded.LoadFromFile(Utf8ToString(target));
        const String version = loaded.ItemByName(u"version")->GetAsString();
        ASSERT_TRUE(version == u"A" || version == u"B");

        // A name exists only between linking the temporary and the rename;
        // a kill there leaves the killed child's one, and the next save of
        // the file removes it.
        std::vector<std::string> left = Entries(dir.Path());
        left.erase(std::remove(left.begin(), left.end(), "doc.json"), left.end());
        if (left.empty()) continue;
        ++namedLeftovers;
        ASSERT_EQ(1u, left.size());
        ASSERT_EQ(
            0u, left[0].find(platform::FileReplaceTempPrefix(target) + std::to_string(child) + "-"))
            << left[0];
        a->SaveToFile(Utf8ToString(target));
        ASSERT_EQ(std::vector<std::string>{"doc.json"}, Entries(dir.Path()));
    }
    std::printf("%d kills, %d left a named temporary that the next save removed\n", kills,
                namedLeftovers);
    EXPECT_GE(kills, 40);
}

} // namespace
