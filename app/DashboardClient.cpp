#include "DashboardClient.h"

#include "clHttp.h"
#include "clHttpRequest.h"

#include "RtlString.h"

#ifndef IP_WEATHER_HOST
#define IP_WEATHER_HOST "weather.example.net"
#endif
#ifndef IP_STATISTICS_HOST
#define IP_STATISTICS_HOST "statistics.example.net"
#endif

IDashboardClient::~IDashboardClient() = default;

namespace {

// The client of one refresh: a new HTTP client with a new request object
// that asks for JSON in UTF-8; every other client setting stays at its
// default.
class TLiveClient : public IDashboardClient {
public:
    TLiveClient() {
        FRequest.GetHeader().SetContentType(u"Application/json");
        FRequest.GetHeader().SetCharSet(u"UTF-8");
        FHttp.SetRequest(&FRequest);
    }
    void Get(const String& url, TStrings& destination) override { FHttp.Get(url, destination); }
    void Get(const String& url, TStream& destination) override { FHttp.Get(url, destination); }

private:
    // The request outlives the client that references it.
    TclHttpRequest FRequest;
    TclHttp FHttp;
};

TDashboardClientFactory& Factory() {
    static TDashboardClientFactory factory;
    return factory;
}

} // namespace

std::unique_ptr<IDashboardClient> CreateDashboardClient() {
    if (Factory()) return Factory()();
    return std::make_unique<TLiveClient>();
}

void SetDashboardClientFactory(TDashboardClientFactory factory) {
    Factory() = std::move(factory);
}

String WeatherUrl() {
    return u"https://" + AsciiToString(IP_WEATHER_HOST) +
           u"/api?version=v6&appid=73905182&appsecret=Kq2VnX5d";
}

String StatisticsUrl() {
    return u"https://" + AsciiToString(IP_STATISTICS_HOST) + u"/release/pneumonia";
}
