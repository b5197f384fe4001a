// JSON parse and write speed of TQJson next to nlohmann::json and RapidJSON.
//
// Parse: from UTF-8 bytes to a tree (for TQJson: the library's decoding to
// UTF-16, then Parse). Write: from a tree back to UTF-8 bytes without
// formatting (for TQJson: SaveToStream into a memory stream, UTF-8 without
// byte-order mark, as SaveToFile does before it writes the file). Each measurement is the best of
// several runs in processor time, so that other load on the machine counts less (a small document
// is parsed or written repeatedly within each run); throughput is
// counted in bytes of the UTF-8 document.
#include "qjson.h"

#include <nlohmann/json.hpp>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// --- documents ---------------------------------------------------------------------

std::string ArrayOfSmallObjects(std::size_t target) {
    std::mt19937 rng(1);
    std::string s = "[";
    for (int i = 0; s.size() < target; ++i) {
        if (i) s += ',';
        s += "{\"id\":" + std::to_string(i) + ",\"name\":\"item" + std::to_string(rng() % 100000) +
             "\",\"count\":" + std::to_string(rng() % 1000) +
             ",\"active\":" + (rng() % 2 ? "true" : "false") +
             ",\"tags\":[\"a\",\"bc\"],\"owner\":null}";
    }
    return s + "]";
}

std::string NumberHeavy(std::size_t target) {
    std::mt19937 rng(2);
    std::string s = "[";
    char buf[64];
    for (int i = 0; s.size() < target; ++i) {
        if (i) s += ',';
        std::snprintf(buf, sizeof buf, "{\"x\":%.6f,\"y\":%.4e,\"n\":%d}",
                      (rng() % 2000000) / 1000.0 - 1000, (rng() % 100000) * 1e-3,
                      int(rng() % 100000));
        s += buf;
    }
    return s + "]";
}

void Nest(std::string& s, int depth, std::mt19937& rng) {
    s += "{\"level\":" + std::to_string(depth) + ",\"label\":\"n" + std::to_string(rng() % 1000) +
         "\"";
    if (depth > 0) {
        s += ",\"child\":";
        Nest(s, depth - 1, rng);
        if (depth % 8 == 0) {
            s += ",\"side\":";
            Nest(s, 2, rng);
        }
    }
    s += '}';
}

std::string DeeplyNested(std::size_t target) {
    std::mt19937 rng(3);
    std::string s = "[";
    for (int i = 0; s.size() < target; ++i) {
        if (i) s += ',';
        Nest(s, 100, rng);
    }
    return s + "]";
}

std::string StringHeavy(std::size_t target) {
    std::mt19937 rng(4);
    static const char* pieces[] = {"lorem ipsum ",
                                   "dolor \\\"sit\\\" amet ",
                                   "line\\nbreak ",
                                   "tab\\there ",
                                   "back\\\\slash ",
                                   "\\u00e9t\\u00e9 ",
                                   "\xe4\xb8\xad\xe6\x96\x87 ",
                                   "emoji \\ud83d\\ude00 ",
                                   "plain text "};
    std::string s = "[";
    for (int i = 0; s.size() < target; ++i) {
        if (i) s += ',';
        s += "{\"text\":\"";
        const int n = 5 + static_cast<int>(rng() % 30);
        for (int k = 0; k < n; ++k)
            s += pieces[rng() % 9];
        s += "\"}";
    }
    return s + "]";
}

// Like a map's outline file: polygons whose rings are arrays
// of [longitude, latitude] pairs, every coordinate a double written with all
// 17 significant digits.
std::string CoordinatePairs(std::size_t target) {
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> lon(-141.0, -52.0), lat(41.0, 83.0);
    std::string s = "{\"type\":\"FeatureCollection\",\"features\":[";
    char buf[96];
    for (int f = 0; s.size() < target; ++f) {
        if (f) s += ',';
        s += "{\"type\":\"Feature\",\"properties\":{\"name\":\"region " + std::to_string(f) +
             "\"},\"geometry\":{\"type\":\"Polygon\",\"coordinates\":[";
        const int rings = 1 + static_cast<int>(rng() % 4);
        for (int r = 0; r < rings; ++r) {
            if (r) s += ',';
            s += '[';
            const int points = 50 + static_cast<int>(rng() % 400);
            for (int k = 0; k < points; ++k) {
                std::snprintf(buf, sizeof buf, "%s[%.17g,%.17g]", k ? "," : "", lon(rng), lat(rng));
                s += buf;
            }
            s += ']';
        }
        s += "]}}";
    }
    return s + "]}";
}

// Like an event catalog: a map of events keyed by their
// id and an array of performances, objects with many repeated short keys,
// integer ids and small arrays of ids; few strings, many nulls.
std::string Catalog(std::size_t target) {
    std::mt19937 rng(6);
    auto id = [&] { return std::to_string(100000000 + rng() % 300000000); };
    auto ids = [&](int n) {
        std::string a = "[";
        for (int i = 0; i < n; ++i)
            a += (i ? "," : "") + id();
        return a + "]";
    };
    static const char* names[] = {"Orchestre symphonique", "Quatuor à cordes", "Récital piano",
                                  "Ensemble baroque", "Concert du Nouvel An"};
    std::string events = "\"events\":{", performances = "\"performances\":[";
    for (int i = 0; events.size() + performances.size() < target; ++i) {
        const std::string eventId = id();
        if (i) {
            events += ',';
            performances += ',';
        }
        events += "\"" + eventId + "\":{\"description\":null,\"id\":" + eventId +
                  ",\"logo\":" + (rng() % 3 ? "null" : "\"/images/UE0AAAAACEKo6QAAAAZDSVRN\"") +
                  ",\"name\":\"" + names[rng() % 5] +
                  "\",\"subTopicIds\":" + ids(1 + static_cast<int>(rng() % 3)) +
                  ",\"subjectCode\":null,\"subtitle\":null,\"topicIds\":" +
                  ids(1 + static_cast<int>(rng() % 2)) + "}";
        performances += "{\"eventId\":" + eventId + ",\"id\":" + id() +
                        ",\"logo\":null,\"name\":null,\"prices\":[";
        const int prices = 1 + static_cast<int>(rng() % 4);
        for (int k = 0; k < prices; ++k)
            performances +=
                std::string(k ? "," : "") + "{\"amount\":" + std::to_string(9000 + rng() % 90000) +
                ",\"audienceSubCategoryId\":" + id() + ",\"seatCategoryId\":" + id() + "}";
        performances += "],\"seatCategories\":[";
        const int categories = 1 + static_cast<int>(rng() % 3);
        for (int k = 0; k < categories; ++k) {
            performances += std::string(k ? "," : "") + "{\"areas\":[";
            const int areas = 1 + static_cast<int>(rng() % 5);
            for (int a = 0; a < areas; ++a)
                performances +=
                    std::string(a ? "," : "") + "{\"areaId\":" + id() + ",\"blockIds\":[]}";
            performances += "],\"seatCategoryId\":" + id() + "}";
        }
        performances += "],\"seatMapImage\":null,\"start\":" +
                        std::to_string(1372701600000ULL + (rng() % 100000) * 60000ULL) +
                        ",\"venueCode\":\"GRANDE_SALLE\"}";
    }
    return "{" + events + "}," + performances + "]}";
}

// Like a social feed: statuses with user objects and entity
// lists; texts of CJK characters, emoji both as raw four-byte UTF-8 (a
// surrogate pair after decoding) and as escaped surrogate pairs, "\n" and
// "\/" escapes, \u escapes of CJK characters, and URLs.
std::string SocialFeed(std::size_t target) {
    std::mt19937 rng(7);
    static const char* pieces[] = {
        "\xe5\x90\x8d\xe5\x89\x8d:\xe5\x89\x8d\xe7\x94\xb0\xe3\x81\x82\xe3\x82\x86\xe3\x81\xbf",
        "\xe7\xac\xac\xe4\xb8\x80\xe5\x8d\xb0\xe8\xb1\xa1:\xe3\x81\xaa\xe3\x82\x93\xe3\x81\x8b",
        "\xe4\xbb\x8a\xe6\x97\xa5\xe3\x81\xaf\xe3\x81\x84\xe3\x81\x84\xe5\xa4\xa9\xe6\xb0\x97",
        "\xf0\x9f\x98\x84",
        "\xf0\x9f\x8e\x89\xf0\x9f\x92\x95",
        "\\ud83d\\ude0a",
        "\\ud83c\\udf38",
        "\\u3042\\u308a\\u304c\\u3068\\u3046",
        "\\n",
        "\\n\\n",
        " ",
        " #\\u65e5\\u672c ",
        " http:\\/\\/t.co\\/Jf1fFuDvLs ",
        "RT @sample_friend: ",
        "\\\"quoted\\\" ",
        "good morning "};
    auto text = [&](int n) {
        std::string t;
        for (int k = 0; k < n; ++k)
            t += pieces[rng() % 16];
        return t;
    };
    std::string s = "{\"statuses\":[";
    for (int i = 0; s.size() < target; ++i) {
        if (i) s += ',';
        const std::string id = std::to_string(505874924095815681ULL + rng());
        const std::string userId = std::to_string(1186275104ULL + rng() % 100000000);
        s += "{\"metadata\":{\"result_type\":\"recent\",\"iso_language_code\":\"ja\"},"
             "\"created_at\":\"Sun Aug 31 00:29:15 +0000 2014\",\"id\":" +
             id + ",\"id_str\":\"" + id + "\",\"text\":\"" +
             text(4 + static_cast<int>(rng() % 12)) +
             "\",\"source\":\"<a href=\\\"http:\\/\\/example.com\\/download\\/phone\\\" "
             "rel=\\\"nofollow\\\">Posted from a phone<\\/a>\",\"truncated\":false,"
             "\"in_reply_to_status_id\":null,\"user\":{\"id\":" +
             userId + ",\"id_str\":\"" + userId + "\",\"name\":\"" + text(2) +
             "\",\"screen_name\":\"sample_user\",\"location\":\"" + text(1) +
             "\",\"description\":\"" + text(3 + static_cast<int>(rng() % 8)) +
             "\",\"url\":null,\"followers_count\":" + std::to_string(rng() % 5000) +
             ",\"friends_count\":" + std::to_string(rng() % 5000) +
             ",\"verified\":false,\"lang\":\"ja\",\"profile_image_url\":"
             "\"http:\\/\\/images.example.com\\/profile_images\\/503553738569560065\\/"
             "D_JW2dCJ_normal.jpeg\"},\"entities\":{\"hashtags\":[],\"urls\":[{\"url\":"
             "\"http:\\/\\/t.co\\/Jf1fFuDvLs\",\"expanded_url\":\"http:\\/\\/example.jp\\/"
             "archives\\/" +
             std::to_string(rng() % 100000) +
             "\",\"indices\":[60,82]}],\"user_mentions\":[]},\"favorited\":false,"
             "\"retweeted\":false,\"lang\":\"ja\"}";
    }
    return s + "],\"search_metadata\":{\"count\":100,\"max_id\":505874924095815681}}";
}

// --- timing ------------------------------------------------------------------------

// Seconds of processor time per run of `run`, which is repeated `reps` times
// so that small documents are timed over enough work.
double Seconds(const std::function<void()>& run, int reps) {
    const std::clock_t t0 = std::clock();
    for (int i = 0; i < reps; ++i)
        run();
    return static_cast<double>(std::clock() - t0) / CLOCKS_PER_SEC / reps;
}

struct Result {
    double ours, nlohmann, rapid;
};

// Keeps a result alive so that the compiler cannot drop the work.
template <class T> void Keep(const T& v) {
    asm volatile("" : : "g"(&v) : "memory");
}

// Every measurement covers at least this many bytes of document per round.
constexpr std::size_t kBytesPerRound = 8 << 20;

int RepsFor(const std::string& doc) {
    return static_cast<int>(std::max<std::size_t>(1, kBytesPerRound / doc.size()));
}

// The three libraries take turns, round after round, so that changing load
// on the machine hits them alike; each keeps its best round.
Result BestOfRounds(int reps, const std::function<void()>& ours,
                    const std::function<void()>& nlohmann, const std::function<void()>& rapid) {
    Result best{1e9, 1e9, 1e9};
    for (int round = 0; round < 9; ++round) {
        best.ours = std::min(best.ours, Seconds(ours, reps));
        best.nlohmann = std::min(best.nlohmann, Seconds(nlohmann, reps));
        best.rapid = std::min(best.rapid, Seconds(rapid, reps));
    }
    return best;
}

Result MeasureParse(const std::string& doc) {
    return BestOfRounds(
        RepsFor(doc),
        [&] {
            TQJson d;
            d.Parse(DecodeUtf8(reinterpret_cast<const std::uint8_t*>(doc.data()), doc.size()));
            Keep(d);
        },
        [&] {
            auto j = nlohmann::json::parse(doc);
            Keep(j);
        },
        [&] {
            rapidjson::Document d;
            d.Parse(doc.c_str(), doc.size());
            Keep(d);
        });
}

Result MeasureWrite(const std::string& doc) {
    TQJson ours;
    ours.Parse(DecodeUtf8(reinterpret_cast<const std::uint8_t*>(doc.data()), doc.size()));
    const auto nl = nlohmann::json::parse(doc);
    rapidjson::Document rd;
    rd.Parse(doc.c_str(), doc.size());
    return BestOfRounds(
        RepsFor(doc),
        [&] {
            TMemoryStream out;
            ours.SaveToStream(out, teUTF8, false, false);
            Keep(out);
        },
        [&] {
            const std::string out = nl.dump();
            Keep(out);
        },
        [&] {
            rapidjson::StringBuffer buffer;
            rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
            rd.Accept(writer);
            Keep(buffer);
        });
}

void Print(const char* shape, const char* what, std::size_t bytes, const Result& r) {
    const double mb = bytes / 1e6;
    std::printf("%-22s %-5s  TQJson %7.1f MB/s  nlohmann %7.1f MB/s  RapidJSON %7.1f MB/s  "
                "TQJson/nlohmann %5.2f  TQJson/RapidJSON %5.2f\n",
                shape, what, mb / r.ours, mb / r.nlohmann, mb / r.rapid, r.nlohmann / r.ours,
                r.rapid / r.ours);
}

} // namespace

int main(int argc, char** argv) {
    // An optional argument picks the shapes whose name contains it.
    const std::string only = argc > 1 ? argv[1] : "";
    const std::size_t size = 8 << 20;
    // The last three are built like common real-world documents, at
    // their sizes: 2.2 MB of coordinates, a 1.7 MB catalog, a 0.6 MB feed.
    const struct {
        const char* name;
        std::string doc;
    } shapes[] = {{"array of small objects", ArrayOfSmallObjects(size)},
                  {"deeply nested objects", DeeplyNested(size)},
                  {"strings with escapes", StringHeavy(size)},
                  {"numbers", NumberHeavy(size)},
                  {"coordinate pairs", CoordinatePairs(2200000)},
                  {"catalog", Catalog(1700000)},
                  {"social feed", SocialFeed(600000)}};
    struct Row {
        const char* name;
        Result parse, write;
    };
    std::vector<Row> rows;
    bool fast = true;
    for (const auto& s : shapes) {
        if (std::string(s.name).find(only) == std::string::npos) continue;
        // Every library must read the document the same way before it is timed.
        TQJson check;
        check.Parse(DecodeUtf8(reinterpret_cast<const std::uint8_t*>(s.doc.data()), s.doc.size()));
        if (nlohmann::json::parse(s.doc).size() != static_cast<std::size_t>(check.GetCount())) {
            std::printf("%s: the libraries disagree\n", s.name);
            return 1;
        }
        const Result p = MeasureParse(s.doc);
        const Result w = MeasureWrite(s.doc);
        Print(s.name, "parse", s.doc.size(), p);
        Print(s.name, "write", s.doc.size(), w);
        rows.push_back({s.name, p, w});
        fast = fast && p.ours <= p.nlohmann && w.ours <= w.nlohmann;
    }
    // The same ratios as a table (higher is better for TQJson).
    std::printf("\n| shape | parse vs nlohmann | parse vs RapidJSON | write vs RapidJSON |\n"
                "|---|---|---|---|\n");
    for (const Row& r : rows)
        std::printf("| %s | %.2f\u00d7 | %.2f\u00d7 | %.2f\u00d7 |\n", r.name,
                    r.parse.nlohmann / r.parse.ours, r.parse.rapid / r.parse.ours,
                    r.write.rapid / r.write.ours);
    std::printf("\n%s\n", fast ? "TQJson is at least as fast as nlohmann::json on every shape"
                               : "TQJson is slower than nlohmann::json on some shape");
    return fast ? 0 : 2;
}
