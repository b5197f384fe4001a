// Set-Cookie fields of arbitrary text, received from a fixed host. Beyond not
// crashing, every cookie kept must belong to that host's domains, carry a
// dotted domain and a path, survive the stored form unchanged, and be
// selectable for the host without an error.
#include "clCookieDate.h"
#include "clCookieManager.h"

#include "RtlStream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    const String text = Utf8ToString(data, size);
    TStringList lines;
    lines.Add(u"HTTP/1.1 200 OK");
    for (const String& line : SplitString(text, u'\n'))
        lines.Add(u"Set-Cookie: " + line);
    lines.Add(u"");

    const String host = u"www.example.test";
    TclCookieList received;
    received.GetResponseCookies(lines, host, u"/a/b", 8080);
    for (int i = 0; i < received.Count(); ++i) {
        const TclCookieItem& c = *received.Items(i);
        if (c.GetDomain().empty() || c.GetDomain()[0] != u'.' || c.GetPath().empty()) std::abort();
        if (!CookieDomainMatches(c.GetDomain(), host)) std::abort();
    }

    TMemoryStream stream;
    received.Save(stream);
    stream.SetPosition(0);
    TclCookieList loaded;
    loaded.Load(stream);
    if (loaded.Count() != received.Count()) std::abort();
    for (int i = 0; i < loaded.Count(); ++i) {
        const TclCookieItem& a = *received.Items(i);
        const TclCookieItem& b = *loaded.Items(i);
        if (a.GetName() != b.GetName() || a.GetValue() != b.GetValue() ||
            a.GetDomain() != b.GetDomain() || a.GetPath() != b.GetPath() ||
            a.GetMaxAge() != b.GetMaxAge() || a.GetExpires() != b.GetExpires() ||
            a.GetCookieData() != b.GetCookieData())
            std::abort();
    }

    TclCookieManager store;
    store.AddCookies(received);
    TclCookieList selected;
    store.GetCookies(selected, host, u"/a/b/c", 8080, true);
    TDateTime date = 0;
    TryParseCookieDate(text, date);
    return 0;
}
