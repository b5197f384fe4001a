// The dashboard: decides between cache file and service for each view,
// fetches, caches and shows the documents.
//
// A refresh owns everything it makes (list, stream, client, documents), so a
// nested refresh started from inside a network wait shares nothing with it.
// Nothing half-done ever reaches the screen or the disk: a fetched document
// is parsed and checked before it is saved, cache files are replaced
// atomically, and the labels change only once every value was read.
// A checked document is shown even when its cache file cannot be written (a
// full disk, a read-only folder); the write failure is reported afterwards,
// naming the file and the reason.
#include "unitMain.h"

#include "DashboardClient.h"
#include "RtlDateTime.h"
#include "RtlException.h"
#include "RtlFileStream.h"
#include "RtlFormat.h"
#include "RtlStrings.h"
#include "qjson.h"
#include "uZuSkinPanel.h"

#include <array>
#include <cstdlib>
#include <exception>

namespace {

constexpr const char16_t* kWeatherCache = u"W.Json";
constexpr const char16_t* kStatisticsCache = u"V.Json";
constexpr std::int64_t kStatisticsLifetimeHours = 4;

[[noreturn]] void RaiseMissingMember(StringView name) {
    throw Exception(Format(u"The data has no member \"%s\".", {name}));
}

// The member of an object node, or an error naming it (a root that is not an
// object has no members at all).
TQJson& Member(TQJson& node, StringView name) {
    const String key(name);
    if (!node.IsObject()) RaiseMissingMember(key);
    TQJson* child = node.ItemByName(key);
    if (!child) RaiseMissingMember(key);
    return *child;
}

// The text of a member the view shows. An object or array is no value to
// show: it counts as missing, like an absent member.
String ValueOf(TQJson& node, StringView name) {
    TQJson& member = Member(node, name);
    if (member.IsContainer()) RaiseMissingMember(name);
    return member.GetAsString();
}

// Runs a cache save; a failure is kept for the caller to raise once the view
// shows the fetched data.
template <typename Save> void SaveCache(Save save, std::exception_ptr& failure) {
    try {
        save();
    } catch (const EStreamError&) {
        failure = std::current_exception();
    }
}

// Parses a cache file; false when it cannot be read or is no JSON.
bool LoadCache(const String& fileName, TStringList& list, TQJson& doc) {
    try {
        list.LoadFromFile(fileName);
        doc.Parse(list.GetText());
        return true;
    } catch (const Exception&) {
        return false;
    }
}

void RequireBody(bool empty) {
    if (empty) throw Exception(u"The service returned an empty response.");
}

} // namespace

void TMainFrm::ShowWeather() {
    std::exception_ptr saveFailure;
    TStringList list;
    auto doc = std::make_unique<TQJson>();
    bool fetch = true;
    const String cacheFile = CachePath + kWeatherCache;
    if (FileExists(cacheFile) && LoadCache(cacheFile, list, *doc) && doc->IsObject()) {
        TQJson* date = doc->ItemByName(u"date");
        if (date && date->GetAsString() == FormatDateTime(u"yyyy-mm-dd", Date())) fetch = false;
    }
    if (fetch) {
        auto client = CreateDashboardClient();
        // The list keeps the encoding it was read in; its lines are replaced.
        list.Clear();
        client->Get(WeatherUrl(), list);
        RequireBody(list.Count() == 0);
        auto fetched = std::make_unique<TQJson>();
        fetched->Parse(list.GetText()); // a body that is no JSON never replaces the cache
        for (const char16_t* name :
             {u"city", u"wea", u"win", u"win_speed", u"tem2", u"tem1", u"air_pm25"})
            ValueOf(*fetched, name);
        SaveCache([&] { list.SaveToFile(cacheFile); }, saveFailure);
        doc = std::move(fetched);
    }
    // Read every value before anything on screen changes.
    const String city = ValueOf(*doc, u"city");
    const String wea = ValueOf(*doc, u"wea");
    const String win = ValueOf(*doc, u"win");
    const String winSpeed = ValueOf(*doc, u"win_speed");
    const String low = ValueOf(*doc, u"tem2");
    const String high = ValueOf(*doc, u"tem1");
    const String pm25 = ValueOf(*doc, u"air_pm25");
    ZuSkinPanel1->Show();
    ZuSkinPanel2->Hide();
    Label1->SetCaption(city + u" " + wea + u" " + win + winSpeed);
    lblLow->SetCaption(low);
    lblHigh->SetCaption(high);
    lblPM25->SetCaption(pm25);
    if (saveFailure) std::rethrow_exception(saveFailure);
}

void TMainFrm::ShowStatistics() {
    std::exception_ptr saveFailure;
    const std::unique_ptr<TQJson> doc = LoadStatistics(saveFailure);
    TQJson& statistics = Member(Member(*doc, u"data"), u"statistics");
    const String confirmed = ValueOf(statistics, u"confirmedCount");
    const String suspected = ValueOf(statistics, u"suspectedCount");
    const String cured = ValueOf(statistics, u"curedCount");
    const String dead = ValueOf(statistics, u"deadCount");
    ZuSkinPanel1->Hide();
    ZuSkinPanel2->Show();
    lblConfirmed->SetCaption(confirmed);
    lblSuspected->SetCaption(suspected);
    lblCured->SetCaption(cured);
    lblDead->SetCaption(dead);
    if (saveFailure) std::rethrow_exception(saveFailure);
}

std::unique_ptr<TQJson> TMainFrm::LoadStatistics() {
    std::exception_ptr saveFailure;
    std::unique_ptr<TQJson> doc = LoadStatistics(saveFailure);
    if (saveFailure) std::rethrow_exception(saveFailure);
    return doc;
}

std::unique_ptr<TQJson> TMainFrm::LoadStatistics(std::exception_ptr& saveFailure) {
    TStringList list;
    TStringStream stream(new TUTF8Encoding(), true);
    auto doc = std::make_unique<TQJson>();
    bool fetch = true;
    const String cacheFile = CachePath + kStatisticsCache;
    if (FileExists(cacheFile) && LoadCache(cacheFile, list, *doc) && doc->IsObject() &&
        doc->IndexOf(u"updateTime") != -1) {
        TFormatSettings settings = TFormatSettings::Create(LOCALE_USER_DEFAULT);
        settings.DateSeparator = u'-';
        settings.ShortDateFormat = u"yyyy-MM-dd";
        TDateTime stamp = 0;
        // A time stamp that does not convert makes the cache stale.
        if (TryStrToDateTime(doc->ItemByName(u"updateTime")->GetAsString(), stamp, settings) &&
            HoursBetween(Now(), stamp) < kStatisticsLifetimeHours)
            fetch = false;
    }
    if (!fetch) return doc;

    auto client = CreateDashboardClient();
    client->Get(StatisticsUrl(), stream);
    RequireBody(stream.GetSize() == 0);
    list.SetText(stream.DataString());
    auto fetched = std::make_unique<TQJson>();
    fetched->Parse(list.GetText());
    TQJson& statistics = Member(Member(*fetched, u"data"), u"statistics");
    for (const char16_t* name : {u"confirmedCount", u"suspectedCount", u"curedCount", u"deadCount"})
        ValueOf(statistics, name);
    // Exactly one time stamp, and it is the last member.
    while (fetched->IndexOf(u"updateTime") != -1)
        fetched->Delete(fetched->IndexOf(u"updateTime"));
    fetched->AddVariant(u"updateTime", Variant(FormatDateTime(u"yyyy-mm-dd hh:nn:ss", Now())));
    SaveCache([&] { fetched->SaveToFile(cacheFile, teUTF8, true, true); }, saveFailure);
    return fetched;
}
