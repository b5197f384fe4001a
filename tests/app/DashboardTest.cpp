// The dashboard through a fake network client, on the headless window system.
#include "DashboardClient.h"
#include "FrmApplication.h"
#include "Privileged.h"
#include "RtlDateTime.h"
#include "RtlDateTimeFormat.h"
#include "RtlException.h"
#include "RtlFileStream.h"
#include "TestSupport.h"
#include "WinHeadless.h"
#include "clSocketUtils.h"
#include "qjson.h"
#include "uZuSkinButton.h"
#include "uZuSkinPanel.h"
#include "uZuSkinResDM.h"
#include "uZuSkinResManager.h"
#include "unitMain.h"

#include <gtest/gtest.h>

using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

namespace {

// What the fake service answers, and what it was asked.
struct FakeService {
    // If this is empty, Get leaves the destination untouched, which the tests use as an empty
    // response.
    std::string WeatherBody;    // UTF-8 text, split into lines like a real client
    std::string StatisticsBody; // raw bytes
    bool Fail = false;
    // Runs before Fail is checked, so a test can act, for example by closing the window, even
    // while a request that will fail is waiting.
    std::function<void()> DuringWait; // runs inside Get, as a network wait would
    // Counted in Begin before any failure, so a refused request still counts as one.
    int Requests = 0;
    std::vector<String> Urls;
};

// Stands in for the network through SetDashboardClientFactory; both Get overloads share Begin, so
// each request is recorded the same way whatever its destination.
class FakeClient : public IDashboardClient {
public:
    explicit FakeClient(FakeService& service) : FService(service) {}
    void Get(const String& url, TStrings& destination) override {
        Begin(url);
        if (!FService.WeatherBody.empty()) destination.SetText(Utf8ToString(FService.WeatherBody));
    }
    void Get(const String& url, TStream& destination) override {
        Begin(url);
        destination.WriteBuffer(FService.StatisticsBody.data(),
                                static_cast<std::int64_t>(FService.StatisticsBody.size()));
    }

private:
    void Begin(const String& url) {
        ++FService.Requests;
        FService.Urls.push_back(url);
        if (FService.DuringWait) FService.DuringWait();
        if (FService.Fail) throw EclSocketError(u"Connection refused", 10061);
    }
    FakeService& FService;
};

std::string Today() {
    // Today in the same yyyy-mm-dd form as the weather document's "date", so a cache written with
    // it counts as fresh.
    return StringToUtf8(FormatDateTime(u"yyyy-mm-dd", Date()));
}

// tem1 is a number and tem2 a string, and the tests expect lblHigh "12" and lblLow "-3" from them.
std::string WeatherJson(const std::string& date, const std::string& city = "北京") {
    return "{\"date\":\"" + date + "\",\"city\":\"" + city +
           "\",\"wea\":\"晴\",\"win\":\"北风\",\"win_speed\":\"3级\",\"tem1\":12,\"tem2\":\"-3\","
           "\"air_pm25\":\"35\"}";
}

std::string StatisticsJson(const std::string& extra = "") {
    // extra is spliced in before the closing brace, so it must begin with a comma.
    return "{\"data\":{\"statistics\":{\"confirmedCount\":81999,\"suspectedCount\":104,"
           "\"curedCount\":76200,\"deadCount\":3300}}" +
           extra + "}";
}

std::string StampHoursAgo(double hours) {
    // TDateTime counts days, so hours are divided by 24; for example, 4 hours becomes 4/24 ≈
    // 0.1667, and a negative value gives a stamp in the future.
    return StringToUtf8(FormatDateTime(u"yyyy-mm-dd hh:nn:ss", Now() - hours / 24.0));
}

std::string StatisticsCache(const std::string& stamp) {
    // Opens with a UTF-8 byte order mark like a saved statistics file, and its counts 1 to 4
    // differ from StatisticsJson's, so a test can tell the cache from a fetch.
    return "\xEF\xBB\xBF{\"data\":{\"statistics\":{\"confirmedCount\":1,\"suspectedCount\":2,"
           "\"curedCount\":3,\"deadCount\":4}},\"updateTime\":\"" +
           stamp + "\"}";
}

class Dashboard : public ::testing::Test {
protected:
    // The previous test's manager and module are freed before the headless system is installed, so
    // pictures reload under it. The hooks then record exceptions and message boxes instead of
    // showing them, and both paths point at a fresh folder.
    void SetUp() override {
        // The skin store's pictures belong to the window system they were
        // loaded under: each test loads them under its own.
        FreeSkinResManager();
        FreeZuSkinResDM();
        platform::headless::Install();
        CreateApplication();
        Application()->OnException = [this](TPersistent*, const std::exception& e) {
            Errors.push_back(TApplication::ExceptionBoxText(e));
        };
        Application()->MessageBoxHook = [this](StringView text, StringView, UINT) {
            Boxes.emplace_back(text);
            return IDOK;
        };
        AppPath = CachePath = Utf8ToString(Dir.Path() + "/");
        SetDashboardClientFactory([this] { return std::make_unique<FakeClient>(Service); });
    }
    void TearDown() override {
        // The application goes first, then the skin globals it used, then the factory and the
        // paths, so the next test starts from empty globals.
        DestroyApplication();
        FreeSkinResManager();
        FreeZuSkinResDM();
        SetDashboardClientFactory(nullptr);
        AppPath.clear();
        CachePath.clear();
    }
    TMainFrm& Open() {
        // Showing the form reads the caches and fetches where needed, so Requests and Errors
        // already reflect start-up when Open returns.
        Application()->CreateForm(MainFrm);
        MainFrm->ShowForm();
        platform::headless::PumpMessages();
        // Past the skin's start-up hiding, while which the window takes no clicks.
        platform::headless::AdvanceClock(30);
        platform::headless::PumpMessages();
        return *MainFrm;
    }
    void ClickButton(TZuSkinImageButton* button) {
        RECT rc;
        // Clicks the centre of the button's window rectangle; for example, a rectangle spanning
        // 10..50 by 20..40 is clicked at (30, 30), going through hit-testing like a user's click.
        GetWindowRect(button->Handle(), &rc);
        platform::headless::Click((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    }
    // W.Json and V.Json are the weather and statistics cache files.
    std::string Weather() { return ReadFileBytes(Dir.File("W.Json")); }
    std::string Statistics() { return ReadFileBytes(Dir.File("V.Json")); }

    TempDir Dir;
    FakeService Service;
    std::vector<String> Errors;
    std::vector<String> Boxes;
};

} // namespace

TEST_F(Dashboard, FreshWeatherCacheFillsTheViewWithoutFetching) {
    // Today's date makes the weather cache fresh, so Open shows it without a request.
    WriteFileBytes(Dir.File("W.Json"), WeatherJson(Today()) + "\r\n");
    TMainFrm& form = Open();
    EXPECT_EQ(Service.Requests, 0);
    EXPECT_TRUE(Errors.empty());
    // City, weather and wind are joined by spaces; wind direction and speed run together.
    EXPECT_EQ(form.Label1->GetCaption(), u"北京 晴 北风3级");
    EXPECT_EQ(form.lblLow->GetCaption(), u"-3");
    EXPECT_EQ(form.lblHigh->GetCaption(), u"12");
    EXPECT_EQ(form.lblPM25->GetCaption(), u"35");
    EXPECT_TRUE(form.ZuSkinPanel1->GetVisible());
    EXPECT_FALSE(form.ZuSkinPanel2->GetVisible());
    // Creation adjusted the number labels and stacked the panels.
    EXPECT_EQ(form.lblDead->Font().GetName(), u"HP15C Simulator Font");
    EXPECT_EQ(form.lblPM25->Font().GetCharset(), ANSI_CHARSET);
    EXPECT_EQ(form.ZuSkinPanel2->GetLeft(), 43);
    EXPECT_EQ(form.ZuSkinPanel2->GetTop(), 32);
    EXPECT_EQ(form.ClientWidth(), 645);
    EXPECT_EQ(form.ClientHeight(), 349);
}

TEST_F(Dashboard, StaleWeatherIsFetchedAndSavedWithLineEnds) {
    // The old date forces one fetch. The body ends in "\n", yet the saved file is expected to end
    // in "\r\n".
    WriteFileBytes(Dir.File("W.Json"), WeatherJson("2001-01-01", "旧") + "\r\n");
    Service.WeatherBody = WeatherJson(Today(), "上海") + "\n";
    TMainFrm& form = Open();
    ASSERT_EQ(Service.Requests, 1);
    EXPECT_EQ(Service.Urls[0], WeatherUrl());
    EXPECT_EQ(form.Label1->GetCaption(), u"上海 晴 北风3级");
    EXPECT_EQ(Weather(), WeatherJson(Today(), "上海") + "\r\n");
    // Now fresh: a second refresh does not fetch.
    form.btnResetClick(nullptr);
    EXPECT_EQ(Service.Requests, 1);
}

TEST_F(Dashboard, WeatherBodyThatIsNoJsonNeverReplacesTheCache) {
    const std::string old = WeatherJson("2001-01-01", "旧") + "\r\n";
    WriteFileBytes(Dir.File("W.Json"), old);
    // A body that is not JSON is reported once, the old file stays, and the label keeps its
    // placeholder rather than showing the stale cache.
    Service.WeatherBody = "<html>busy</html>";
    TMainFrm& form = Open();
    EXPECT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Weather(), old);
    EXPECT_EQ(form.Label1->GetCaption(), u"乌鲁木齐 多云转小雨 空气优"); // placeholder kept
}

TEST_F(Dashboard, CorruptCachesAreStaleAndOnlyTheFetchErrorIsReported) {
    // Neither the truncated document nor the unparsable stamp raises an error of its own; the
    // single recorded error is the refused fetch.
    WriteFileBytes(Dir.File("W.Json"), "{\"date\": \"" + Today() + "\",");
    WriteFileBytes(Dir.File("V.Json"), StatisticsCache("not a time"));
    Service.Fail = true;
    TMainFrm& form = Open();
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Errors[0], u"Connection refused.");
    // Called directly (not through a message) the failure reaches the caller.
    EXPECT_THROW(form.btnPrevClick(nullptr), EclSocketError);
}

TEST_F(Dashboard, CorruptCacheRecoversOnTheNextSuccessfulFetch) {
    WriteFileBytes(Dir.File("V.Json"), "\xEF\xBB\xBF{broken");
    WriteFileBytes(Dir.File("W.Json"), WeatherJson(Today()));
    Service.StatisticsBody = StatisticsJson();
    TMainFrm& form = Open();
    // Open made no request because the weather is fresh; this call makes the only one, and it
    // replaces the broken statistics.
    form.btnPrevClick(nullptr);
    EXPECT_EQ(Service.Requests, 1);
    EXPECT_EQ(form.lblConfirmed->GetCaption(), u"81999");
    EXPECT_EQ(form.lblDead->GetCaption(), u"3300");
    EXPECT_FALSE(form.ZuSkinPanel1->GetVisible());
    EXPECT_TRUE(form.ZuSkinPanel2->GetVisible());
}

TEST_F(Dashboard, EmptyBodiesAreErrorsAndSaveNothing) {
    const std::string oldWeather = WeatherJson("2001-01-01") + "\r\n";
    // Five hours old is past the four-hour limit checked below, so ShowStatistics fetches and
    // receives the empty body.
    const std::string oldStatistics = StatisticsCache(StampHoursAgo(5));
    WriteFileBytes(Dir.File("W.Json"), oldWeather);
    WriteFileBytes(Dir.File("V.Json"), oldStatistics);
    TMainFrm& form = Open();
    // A direct call throws to the caller, while Open's weather failure went through OnException;
    // that is why exactly one error is recorded.
    EXPECT_THROW(form.ShowStatistics(), Exception);
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Errors[0], u"The service returned an empty response.");
    EXPECT_EQ(Weather(), oldWeather);
    EXPECT_EQ(Statistics(), oldStatistics); // no second "updateTime"
}

TEST_F(Dashboard, MissingMembersAreNamedAndLeaveTheViewAlone) {
    WriteFileBytes(Dir.File("W.Json"), WeatherJson(Today()));
    TMainFrm& form = Open();
    // This file is written after Open and carries a one-hour-old stamp, so it is fresh and
    // ShowStatistics parses it without fetching.
    WriteFileBytes(Dir.File("V.Json"),
                   "\xEF\xBB\xBF{\"dat\":{},\"updateTime\":\"" + StampHoursAgo(1) + "\"}");
    try {
        form.ShowStatistics();
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_NE(e.Message().find(u"\"data\""), String::npos) << StringToUtf8(e.Message());
    }
    // The failed read changes nothing: panel 1 stays visible and the count keeps its placeholder.
    EXPECT_TRUE(form.ZuSkinPanel1->GetVisible());
    EXPECT_EQ(form.lblConfirmed->GetCaption(), u"12345");

    // A weather root that is no object names the first member the view reads.
    WriteFileBytes(Dir.File("W.Json"), "[1,2]");
    // Both the cache and the service give an array, so whichever the weather path reads, the root
    // has no "city".
    Service.WeatherBody = "[1,2]";
    try {
        form.ShowWeather();
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_NE(e.Message().find(u"\"city\""), String::npos);
    }
    EXPECT_EQ(form.Label1->GetCaption(), u"北京 晴 北风3级");
    EXPECT_EQ(Weather(), "[1,2]"); // the bad body was not saved
}

TEST_F(Dashboard, StatisticsFreshnessBoundaries) {
    WriteFileBytes(Dir.File("W.Json"), WeatherJson(Today()));
    Service.StatisticsBody = StatisticsJson();
    TMainFrm& form = Open();
    struct Case {
        double HoursAgo;
        bool Fetch;
    };
    // These cases probe the four-hour limit in both directions. A stamp 3h59m old or ahead and a
    // stamp of now stay fresh. A stamp 4h old, or 4h and one second ahead, fetches.
    for (const Case c : {Case{3 + 59 / 60.0, false}, Case{4, true}, Case{-(3 + 59 / 60.0), false},
                         Case{-4 - 1 / 3600.0, true}, Case{0, false}}) {
        // Rewritten on each pass, because a fetching case replaces the file with a newly stamped
        // one.
        WriteFileBytes(Dir.File("V.Json"), StatisticsCache(StampHoursAgo(c.HoursAgo)));
        const int before = Service.Requests;
        form.ShowStatistics();
        EXPECT_EQ(Service.Requests - before, c.Fetch ? 1 : 0) << c.HoursAgo << " hours ago";
    }
}

TEST_F(Dashboard, SavedStatisticsAreIndentedUtf8WithTheStampLast) {
    WriteFileBytes(Dir.File("W.Json"), WeatherJson(Today()));
    // A body that carries its own stamp still ends up with exactly one.
    Service.StatisticsBody = StatisticsJson(",\"updateTime\":\"x\",\"other\":true");
    TMainFrm& form = Open();
    const TDateTime before = Now();
    form.ShowStatistics();
    const std::string saved = Statistics();
    ASSERT_GE(saved.size(), 3u);
    EXPECT_EQ(saved.substr(0, 3), "\xEF\xBB\xBF");
    // Expects two spaces of indent per level, CRLF line ends and no space after the colon.
    EXPECT_NE(saved.find("{\r\n  \"data\":{\r\n    \"statistics\":{"), std::string::npos) << saved;
    const std::size_t stamp = saved.find("\"updateTime\":\"");
    ASSERT_NE(stamp, std::string::npos);
    // Searching again from inside the first match must find no second "updateTime".
    EXPECT_EQ(saved.find("updateTime", stamp + 5), std::string::npos);
    EXPECT_EQ(saved.substr(saved.size() - 4), "\"\r\n}") << "the stamp is the last member";
    // Skips the 14 characters of "updateTime" with its quotes and colon, then takes the 19
    // characters of a yyyy-mm-dd hh:nn:ss stamp.
    const String text = Utf8ToString(saved.substr(stamp + 14, 19));
    TFormatSettings settings = TFormatSettings::Create(LOCALE_USER_DEFAULT);
    // Parses with a format matching the written one, whatever the user's locale.
    settings.ShortDateFormat = u"yyyy-MM-dd";
    const TDateTime written = StrToDateTime(text, settings);
    // Allows at most two seconds between the start of the call and the written stamp.
    EXPECT_LE(SecondsBetween(written, before), 2);
}

TEST_F(Dashboard, DeadButtonsDoNothingAndCloseEndsTheProgram) {
    WriteFileBytes(Dir.File("W.Json"), WeatherJson(Today()));
    TMainFrm& form = Open();
    // btnNext and btnAbout fetch nothing and change no panel; only ZuSkinImageButton1 asks the
    // application to terminate.
    ClickButton(form.btnNext);
    ClickButton(form.btnAbout);
    EXPECT_EQ(Service.Requests, 0);
    EXPECT_TRUE(form.ZuSkinPanel1->GetVisible());
    EXPECT_FALSE(Application()->Terminating());
    ClickButton(form.ZuSkinImageButton1);
    EXPECT_TRUE(Application()->Terminating());
    Application()->Run(); // takes the quit request and returns
    EXPECT_TRUE(Application()->Terminated());
}

TEST_F(Dashboard, ClosingWhileAFetchWaitsExitsWithoutAnErrorBox) {
    WriteFileBytes(Dir.File("W.Json"), WeatherJson(Today()));
    TMainFrm& form = Open();
    Service.Fail = true; // the interrupted request fails once the window is gone
    // The close click happens while the statistics request waits; the request then fails, and no
    // error must be recorded because the program is closing.
    Service.DuringWait = [&] { ClickButton(form.ZuSkinImageButton1); };
    ClickButton(form.btnPrev);
    EXPECT_EQ(Service.Requests, 1);
    EXPECT_TRUE(Errors.empty());
    Application()->Run();
    EXPECT_TRUE(Application()->Terminated());
}

TEST_F(Dashboard, MissingFontFileIsReportedAtStartUp) {
    // The test program's folder has no font file.
    UnitMainInitialization();
    // AppPath becomes the test executable's folder.
    EXPECT_EQ(AppPath, ExtractFilePath(Application()->ExeName()));
    EXPECT_EQ(CachePath, AppPath); // the test program's folder is writable
    ASSERT_EQ(Boxes.size(), 1u);
    // The box text names the missing font file; the hook answers IDOK.
    EXPECT_EQ(Boxes.back(), u"找不到字体文件 HP-15C_Simulator_Font_2.TTF，无法正常显示字体");
    UnitMainFinalization();
    // Finalization clears both paths.
    EXPECT_TRUE(AppPath.empty());
    EXPECT_TRUE(CachePath.empty());
}

TEST_F(Dashboard, AMemberOfTheWrongKindIsNamedLikeAMissingOne) {
    // An object where the view needs a value is no value to show.
    std::string weather = WeatherJson(Today());
    // 8 is the UTF-8 byte length of "北京" with its quotes (1 + 3 + 3 + 1), so exactly the city
    // value is replaced by an object.
    weather.replace(weather.find("\"北京\""), 8, "{\"name\":\"北京\"}");
    WriteFileBytes(Dir.File("W.Json"), weather);
    TMainFrm& form = Open();
    ASSERT_EQ(Errors.size(), 1u);
    // A member of the wrong kind gets the same message as a missing one.
    EXPECT_EQ(Errors[0], u"The data has no member \"city\".");
    EXPECT_EQ(form.Label1->GetCaption(), u"乌鲁木齐 多云转小雨 空气优"); // placeholder kept

    // confirmedCount is an array in a fresh cache, so ShowStatistics parses it without fetching.
    WriteFileBytes(
        Dir.File("V.Json"),
        "\xEF\xBB\xBF{\"data\":{\"statistics\":{\"confirmedCount\":[1],\"suspectedCount\":2,"
        "\"curedCount\":3,\"deadCount\":4}},\"updateTime\":\"" +
            StampHoursAgo(1) + "\"}");
    try {
        form.ShowStatistics();
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"The data has no member \"confirmedCount\".");
    }
    EXPECT_EQ(form.lblConfirmed->GetCaption(), u"12345");
}

// The program's folder on a small file system of its own, so that the cache
// files cannot be written: full, or read-only.
class DashboardWithoutCacheSpace : public Dashboard {
protected:
    void SetUp() override {
        // Mounting the small file system needs root, and the mount is checked before the base
        // SetUp runs.
        IP_REQUIRE_ROOT();
        ASSERT_TRUE(Disk.Mounted()) << Disk.Error();
        Dashboard::SetUp();
        // Moves both caches onto the mount; the old documents are written before any test fills it
        // or makes it read-only.
        AppPath = CachePath = Utf8ToString(Disk.Path() + "/");
        WriteFileBytes(Disk.File("W.Json"), OldWeather);
        WriteFileBytes(Disk.File("V.Json"), OldStatistics);
        Service.WeatherBody = WeatherJson(Today(), "上海");
        Service.StatisticsBody = StatisticsJson();
    }
    const std::string OldWeather = WeatherJson("2001-01-01", "旧") + "\r\n";
    // Five hours old, so the statistics are stale and fetched.
    const std::string OldStatistics = StatisticsCache(StampHoursAgo(5));
    testing_support::ScopedTmpfs Disk{256};
};

TEST_F(DashboardWithoutCacheSpace, AFullDiskStillShowsTheFetchedDataAndReportsTheFile) {
    // The disk is filled after the old caches were written, so they remain readable while new
    // writes fail.
    Disk.Fill();
    TMainFrm& form = Open();
    // Shown, then reported: the error names the file and the reason.
    EXPECT_EQ(form.Label1->GetCaption(), u"上海 晴 北风3级");
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Errors[0],
              u"Cannot write file \"" + CachePath + u"W.Json\". No space left on device.");
    // The failed save leaves the old file as it was.
    EXPECT_EQ(ReadFileBytes(Disk.File("W.Json")), OldWeather);

    // The counts were shown and panel 2 made visible before the save failed and the error reached
    // the caller.
    EXPECT_THROW(form.ShowStatistics(), EWriteError);
    EXPECT_EQ(form.lblConfirmed->GetCaption(), u"81999");
    EXPECT_TRUE(form.ZuSkinPanel2->GetVisible());
    EXPECT_EQ(ReadFileBytes(Disk.File("V.Json")), OldStatistics);
    // Called for the document alone, the failure passes on.
    EXPECT_THROW(form.LoadStatistics(), EWriteError);
}

TEST_F(DashboardWithoutCacheSpace, AReadOnlyFolderStillShowsTheFetchedData) {
    Disk.MakeReadOnly();
    TMainFrm& form = Open();
    EXPECT_EQ(form.Label1->GetCaption(), u"上海 晴 北风3级");
    ASSERT_EQ(Errors.size(), 1u);
    // On a read-only mount the file cannot even be created, hence "Cannot create" rather than
    // "Cannot write".
    EXPECT_EQ(Errors[0],
              u"Cannot create file \"" + CachePath + u"W.Json\". Read-only file system.");
    // The fetched counts are still shown, and the failed statistics save becomes the second
    // recorded error.
    ClickButton(form.btnPrev);
    EXPECT_EQ(form.lblDead->GetCaption(), u"3300");
    ASSERT_EQ(Errors.size(), 2u);
    EXPECT_NE(Errors[1].find(u"V.Json"), String::npos);
}

// An installed program whose folder the user may not write: the caches are
// read from and written to the user's cache folder, never beside the program.
class DashboardInstalled : public Dashboard {
protected:
    void SetUp() override {
        IP_REQUIRE_ROOT();
        ASSERT_TRUE(Program.Mounted()) << Program.Error();
        Program.MakeReadOnly();
        Dashboard::SetUp();
        // AppPath points at the read-only mount, while CachePath keeps the base's temporary folder
        // until a test sets it.
        AppPath = Utf8ToString(Program.Path() + "/");
        Service.WeatherBody = WeatherJson(Today(), "上海");
        Service.StatisticsBody = StatisticsJson();
    }
    testing_support::ScopedTmpfs Program{64};
};

TEST_F(DashboardInstalled, TheCachesAreReadAndWrittenInTheUserFolder) {
    testing_support::ScopedEnv xdg("XDG_CACHE_HOME", Dir.File("cache").c_str());
    // The program folder is not writable, so CacheFolderFor picks XDG_CACHE_HOME/infopanel.
    CachePath = CacheFolderFor(AppPath);
    ASSERT_EQ(CachePath, Dir.FileW("cache/infopanel/"));
    WriteFileBytes(Dir.File("cache/infopanel/W.Json"), WeatherJson(Today(), "广州"));

    TMainFrm& form = Open();
    // The fresh weather in the user folder means no fetch.
    EXPECT_EQ(form.Label1->GetCaption(), u"广州 晴 北风3级"); // read from there
    EXPECT_EQ(Service.Requests, 0);
    ClickButton(form.btnPrev);
    EXPECT_EQ(form.lblDead->GetCaption(), u"3300");
    EXPECT_TRUE(Errors.empty());
    // Nothing was written into the program's folder.
    EXPECT_TRUE(testing_support::Entries(Program.Path()).empty());
    EXPECT_NE(ReadFileBytes(Dir.File("cache/infopanel/V.Json")).find("updateTime"),
              std::string::npos);
    // The next refresh takes the document just written.
    ClickButton(form.btnPrev);
    EXPECT_EQ(Service.Requests, 1);
}

TEST_F(DashboardInstalled, AUserFolderThatCannotBeMadeIsNamedWhenSaving) {
    WriteFileBytes(Dir.File("file"), "");
    // XDG_CACHE_HOME names a regular file, so no folder can be made below it; the failure shows
    // only when W.Json is saved, with the reason "Not a directory".
    testing_support::ScopedEnv xdg("XDG_CACHE_HOME", Dir.File("file").c_str());
    CachePath = CacheFolderFor(AppPath);
    TMainFrm& form = Open();
    EXPECT_EQ(form.Label1->GetCaption(), u"上海 晴 北风3级");
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Errors[0], u"Cannot create file \"" + Dir.FileW("file/infopanel/W.Json") +
                             u"\". Not a directory.");
}
