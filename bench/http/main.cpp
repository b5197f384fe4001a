// Our HTTP client (TclHttp) against libcurl on the same nginx over loopback,
// alternating per round: kept-alive GETs of a small document over http and
// https, new connections per second, a large body into a discarding stream,
// and a gzip body (decoded). Prints the median of each and the ratio
// ours/libcurl (higher is better for us). Then streams the large body into a
// file with each client and prints how far the peak resident size rose: it
// must stay flat, since neither client may hold the body in memory.
// Usage: bench_http [rounds] [large body MiB] [only rows whose name has this]
#include "BenchSite.h"
#include "Clients.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace {

using bench::Clock;
using bench::Median;
using bench::Seconds;

constexpr int kKeptAliveGets = 5000;
constexpr int kNewConnections = 300;
constexpr std::int64_t kGzipTextSize = 32 << 20;
// Peak resident growth that still counts as flat while 256 MiB stream into a
// file: buffers, not the body.
constexpr long kFlatKb = 16 * 1024;

struct Row {
    std::string Name;
    std::string Unit;
    // Units of work per run: requests, connections or MB.
    double Work;
    std::function<std::int64_t()> Ours;
    std::function<std::int64_t()> Curl;
    std::int64_t Expected;
    std::vector<double> OursSeconds = {};
    std::vector<double> CurlSeconds = {};
};

double Timed(const std::function<std::int64_t()>& ARun, std::int64_t AExpected,
             const std::string& AWhat) {
    const auto start = Clock::now();
    const std::int64_t got = ARun();
    const double s = Seconds(start);
    if (got != AExpected)
        throw std::runtime_error(AWhat + ": received " + std::to_string(got) + " bytes, expected " +
                                 std::to_string(AExpected));
    return s;
}

// The rise of the peak resident size (KiB) while ARun runs: the peak is reset
// first, so what came before does not count.
long PeakRiseKb(const std::function<std::int64_t()>& ARun, std::int64_t AExpected,
                const std::string& AWhat) {
    std::FILE* refs = std::fopen("/proc/self/clear_refs", "w");
    if (!refs || std::fputs("5", refs) < 0 || std::fclose(refs) != 0)
        throw std::runtime_error("cannot reset the peak resident size");
    const long before = bench::StatusField("self", "VmRSS");
    Timed(ARun, AExpected, AWhat);
    return bench::StatusField("self", "VmHWM") - before;
}

template <class Client> std::vector<std::function<std::int64_t()>> Runs(const BenchSite& ASite) {
    const std::string small = "/small.txt";
    return {
        [&ASite, small] { return Client::KeptAlive(ASite.Url(false, small), kKeptAliveGets); },
        [&ASite, small] { return Client::KeptAlive(ASite.Url(true, small), kKeptAliveGets); },
        [&ASite, small] {
            return Client::NewConnections(ASite.Url(false, small), kNewConnections);
        },
        [&ASite, small] { return Client::NewConnections(ASite.Url(true, small), kNewConnections); },
        [&ASite] { return Client::Discard(ASite.Url(false, "/large.bin")); },
        [&ASite] { return Client::Discard(ASite.Url(true, "/large.bin")); },
        [&ASite] { return Client::Discard(ASite.Url(false, "/body.json")); },
        [&ASite] { return Client::Discard(ASite.Url(true, "/body.json")); },
    };
}

int Run(int ARounds, std::int64_t ALargeSize, const std::string& AFilter) {
    BenchSite site(ALargeSize, kGzipTextSize);
    CurlClient::CaFile = site.CaFile();
    if (!site.Ok()) throw std::runtime_error("cannot write the served files");

    const double largeMb = static_cast<double>(ALargeSize) / 1e6;
    const double gzipMb = static_cast<double>(site.GzipTextSize()) / 1e6;
    const std::int64_t small = BenchSite::kSmallSize;
    const auto ours = Runs<OurClient>(site);
    const auto curl = Runs<CurlClient>(site);
    std::vector<Row> rows = {
        {"keep-alive GETs http", "req/s", kKeptAliveGets, ours[0], curl[0], small * kKeptAliveGets},
        {"keep-alive GETs https", "req/s", kKeptAliveGets, ours[1], curl[1],
         small * kKeptAliveGets},
        {"new connections http", "conn/s", kNewConnections, ours[2], curl[2],
         small * kNewConnections},
        {"new connections https", "conn/s", kNewConnections, ours[3], curl[3],
         small * kNewConnections},
        {"large body http", "MB/s", largeMb, ours[4], curl[4], ALargeSize},
        {"large body https", "MB/s", largeMb, ours[5], curl[5], ALargeSize},
        {"gzip body http", "MB/s", gzipMb, ours[6], curl[6], site.GzipTextSize()},
        {"gzip body https", "MB/s", gzipMb, ours[7], curl[7], site.GzipTextSize()},
    };

    for (const bool tls : {false, true})
        if (OurClient::ContentEncoding(site.Url(tls, "/body.json")) != "gzip" ||
            CurlClient::ContentEncoding(site.Url(tls, "/body.json")) != "gzip")
            throw std::runtime_error("the gzip body did not come gzip-encoded to both clients");
    std::erase_if(rows,
                  [&](const Row& row) { return row.Name.find(AFilter) == std::string::npos; });
    // Alternating per round, so a busy moment of the machine falls on both.
    for (int round = 0; round < ARounds; ++round)
        for (Row& row : rows) {
            row.OursSeconds.push_back(Timed(row.Ours, row.Expected, row.Name + " (ours)"));
            row.CurlSeconds.push_back(Timed(row.Curl, row.Expected, row.Name + " (libcurl)"));
        }

    std::printf("bench_http: nginx on loopback, %d rounds alternating, medians; "
                "%d keep-alive GETs and %d new connections of %lld bytes, large body %.0f MB, "
                "gzip body %.1f MB decoded\n\n",
                ARounds, kKeptAliveGets, kNewConnections, static_cast<long long>(small), largeMb,
                gzipMb);
    std::printf("| row | TclHttp s | libcurl s | TclHttp | libcurl | ours/libcurl |\n"
                "|---|---:|---:|---:|---:|---:|\n");
    double worst = 1e9;
    for (const Row& row : rows) {
        const double o = Median(row.OursSeconds);
        const double c = Median(row.CurlSeconds);
        const double ratio = c / o;
        worst = std::min(worst, ratio);
        std::printf("| %s | %.3f | %.3f | %.0f %s | %.0f %s | %.2f |\n", row.Name.c_str(), o, c,
                    row.Work / o, row.Unit.c_str(), row.Work / c, row.Unit.c_str(), ratio);
    }
    std::printf("\nworst ratio %.2f (target 0.80)\n", worst);
    if (!AFilter.empty()) return 0;

    const std::string largeUrl = site.Url(false, "/large.bin");
    const std::string file = site.File("large.out");
    const long oursKb = PeakRiseKb([&] { return OurClient::ToFile(largeUrl, file); }, ALargeSize,
                                   "large body to a file (ours)");
    std::remove(file.c_str());
    const long curlKb = PeakRiseKb([&] { return CurlClient::ToFile(largeUrl, file); }, ALargeSize,
                                   "large body to a file (libcurl)");
    std::remove(file.c_str());
    const bool flat = oursKb < kFlatKb;
    std::printf("peak resident rise while %.0f MB stream into a file: TclHttp %ld KiB, "
                "libcurl %ld KiB (%s)\n",
                largeMb, oursKb, curlKb, flat ? "flat" : "NOT FLAT");
    return flat ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    // The socket waits need a window system; this program has no window.
    setenv("IP_WINDOW_SYSTEM", "memory", 0);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    const std::int64_t largeSize = (argc > 2 ? std::atoll(argv[2]) : 256) << 20;
    const std::string filter = argc > 3 ? argv[3] : "";
    curl_global_init(CURL_GLOBAL_DEFAULT);
    int rc = 1;
    try {
        rc = Run(rounds, largeSize, filter);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_http: %s\n", e.what());
    }
    curl_global_cleanup();
    return rc;
}
