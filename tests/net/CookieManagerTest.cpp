// Cookies from Set-Cookie fields to the Cookie field of later requests:
// attribute parsing (whole names only), expiry dates from the network, the
// domains a server may claim, selection by domain, path, port and the secure
// flag, merging into the store, and the stored form.
#include "clCookieDate.h"
#include "clCookieManager.h"

#include "RtlException.h"
#include "RtlStream.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

// The cookies of one response received from host:port for a path.
struct TReceived {
    TclCookieList List;
    // Wraps the fields in a minimal response, a status line first and an empty line last, and lets
    // GetResponseCookies parse it for the given host, path and port; the defaults describe a plain
    // request to example.test at / on port 80.
    TReceived(std::vector<std::u16string> fields, StringView host = u"example.test",
              StringView path = u"/", int port = 80) {
        TStringList lines;
        lines.Add(u"HTTP/1.1 200 OK");
        for (const auto& f : fields)
            lines.Add(f);
        lines.Add(u"");
        List.GetResponseCookies(lines, host, path, port);
    }
    // Items returns a pointer that is dereferenced here, so i must be a valid index.
    TclCookieItem& operator[](int i) const { return *List.Items(i); }
};

TDateTime Utc(int y, int mo, int d, int h, int mi, int s) {
    // Expiry values are compared in local time, so a UTC wall-clock moment is converted before
    // comparing.
    return UniversalTimeToLocal(EncodeDateTime(y, mo, d, h, mi, s, 0));
}

// The "Cookie" value a request to host/path would carry.
String CookieField(TclCookieManager& store, StringView host, StringView path, int port = 80,
                   bool secure = false) {
    // GetCookies puts the cookies chosen for this request into selected.
    TclCookieList selected;
    store.GetCookies(selected, host, path, port, secure);
    TStringList lines;
    lines.Add(u"GET / HTTP/1.1");
    // A stale Cookie line is present beforehand, so the result also shows SetRequestCookies
    // replacing it rather than adding a second one.
    lines.Add(u"Cookie: stale=1");
    lines.Add(u"");
    selected.SetRequestCookies(lines);
    for (int i = 0; i < lines.Count(); ++i)
        if (StartsText(u"Cookie: ", lines[i])) return lines[i].substr(8);
    return u"";
}

} // namespace

TEST(CookieParse, NameValueAndDefaults) {
    // Four of the five fields set cookies: field names match whatever their case, and X-Other is
    // skipped; the bare "flag" has no "=" and becomes a name with an empty value.
    TReceived r({u"Set-Cookie: id=abc; Path=/; HttpOnly", u"X-Other: 1",
                 u"set-cookie2: b=\"q v\"; Version=1; Port", u"SET-COOKIE: c=1; Version=1",
                 u"Set-Cookie: flag"},
                u"Example.test", u"/api?x=1", 8080);
    ASSERT_EQ(r.List.Count(), 4);
    EXPECT_EQ(r[0].GetName(), u"id");
    EXPECT_EQ(r[0].GetValue(), u"abc");
    EXPECT_EQ(r[0].GetPath(), u"/");
    // With no Domain attribute the domain is the request host as given, case kept, with a dot in
    // front.
    EXPECT_EQ(r[0].GetDomain(), u".Example.test");
    // No Expires or Max-Age, so it is a session cookie.
    EXPECT_FALSE(r[0].IsPersistent());
    EXPECT_EQ(r[0].GetFormat(), cfNetscape);
    // GetCookieData keeps the field text after the field name, attributes included.
    EXPECT_EQ(r[0].GetCookieData(), u"id=abc; Path=/; HttpOnly");
    EXPECT_EQ(r[1].GetValue(), u"q v");
    // Set-Cookie2 gives cfRFC2965, Set-Cookie with Version=1 gives cfRFC2109, and plain Set-Cookie
    // gives cfNetscape.
    EXPECT_EQ(r[1].GetFormat(), cfRFC2965);
    // A Port attribute without a value takes the port of the request, 8080.
    EXPECT_EQ(r[1].GetPort(), u"8080");
    // Without Path the request path is used whole, query included.
    EXPECT_EQ(r[1].GetPath(), u"/api?x=1");
    EXPECT_EQ(r[2].GetFormat(), cfRFC2109);
    EXPECT_EQ(r[3].GetName(), u"flag");
    EXPECT_EQ(r[3].GetValue(), u"");

    // The next answer sets none: the list is emptied, not left as it was.
    TStringList plain;
    // Neither field name is exactly Set-Cookie or Set-Cookie2, so neither counts.
    plain.SetText(u"HTTP/1.1 200 OK\r\nX-Set-Cookie: z=1\r\nSet-Cookie-Note: z\r\n\r\n");
    r.List.GetResponseCookies(plain, u"example.test", u"/", 80);
    EXPECT_EQ(r.List.Count(), 0);
}

// Attributes are whole ";" pieces known by their exact name: a name that
// merely contains another, or text inside a value, sets nothing.
TEST(CookieParse, AttributesAreWholeNamesOnly) {
    TReceived r({u"Set-Cookie: airport=LHR; xpath=/x; notsecure",
                 u"Set-Cookie: q=a?path=/evil&domain=other.test; unport=1",
                 u"Set-Cookie: s=insecure-discard", u"Set-Cookie: t=1; PATH=/T; SeCuRe; Discard=x",
                 u"Set-Cookie: m=1,2; Comment=a,b; Port=\"80,8080\""});
    ASSERT_EQ(r.List.Count(), 5);
    // airport, xpath and notsecure contain attribute names but are not them, so port, path and
    // secure keep their defaults.
    EXPECT_EQ(r[0].GetPort(), u"");
    EXPECT_EQ(r[0].GetPath(), u"/");
    EXPECT_FALSE(r[0].GetSecure());
    // path= and domain= inside the value stay part of the value.
    EXPECT_EQ(r[1].GetValue(), u"a?path=/evil&domain=other.test");
    EXPECT_EQ(r[1].GetPath(), u"/");
    EXPECT_EQ(r[1].GetDomain(), u".example.test");
    EXPECT_FALSE(r[2].GetSecure());
    EXPECT_FALSE(r[2].GetDiscard());
    // Attribute names match in any case, and Discard with a value still sets the flag.
    EXPECT_EQ(r[3].GetPath(), u"/T");
    EXPECT_TRUE(r[3].GetSecure());
    EXPECT_TRUE(r[3].GetDiscard());
    // Commas inside the value, the comment and the quoted port do not split the field into more
    // cookies; the port's quotes are removed.
    EXPECT_EQ(r[4].GetValue(), u"1,2");
    EXPECT_EQ(r[4].GetComment(), u"a,b");
    EXPECT_EQ(r[4].GetPort(), u"80,8080");
}

TEST(CookieParse, DomainAttributeMustCoverTheSender) {
    TReceived r({u"Set-Cookie: a=1; Domain=example.test", u"Set-Cookie: b=1; Domain=.EXAMPLE.test",
                 u"Set-Cookie: c=1; Domain=other.test", u"Set-Cookie: d=1; Domain=ple.test",
                 u"Set-Cookie: e=1; Domain=test", u"Set-Cookie: f=1; Domain=api.example.test",
                 u"Set-Cookie: g=1; Domain=www.example.test"},
                u"www.example.test");
    std::vector<String> names;
    for (int i = 0; i < r.List.Count(); ++i)
        names.push_back(r[i].GetName() + u" " + r[i].GetDomain());
    EXPECT_EQ(names, (std::vector<String>{u"a .example.test", u"b .EXAMPLE.test",
                                          u"g .www.example.test"}));

    // An address has no parent domains; a single-label host may name itself.
    TReceived ip({u"Set-Cookie: a=1; Domain=0.0.1", u"Set-Cookie: b=1; Domain=127.0.0.1"},
                 u"127.0.0.1");
    ASSERT_EQ(ip.List.Count(), 1);
    EXPECT_EQ(ip[0].GetName(), u"b");
    TReceived local({u"Set-Cookie: a=1; Domain=localhost"}, u"localhost");
    EXPECT_EQ(local.List.Count(), 1);
}

TEST(CookieParse, ExpiresAndMaxAge) {
    TReceived r({u"Set-Cookie: a=1; expires=Wed, 09-Jun-2021 10:18:14 GMT",
                 u"Set-Cookie: b=1; Expires=Thu, 31-Feb-2030 10:00:00 GMT",
                 u"Set-Cookie: c=1; max-age=99999999999999999999999999",
                 u"Set-Cookie: d=1; Max-Age=3600; expires=Fri, 01 Jan 2100 00:00:00 GMT",
                 u"Set-Cookie: e=1; max-age=0", u"Set-Cookie: f=1; max-age=ten"});
    ASSERT_EQ(r.List.Count(), 6);
    EXPECT_DOUBLE_EQ(r[0].GetExpires(), Utc(2021, 6, 9, 10, 18, 14));
    EXPECT_TRUE(r[0].IsPersistent());
    // A date in the past makes the cookie persistent and already expired.
    EXPECT_TRUE(r[0].IsExpired());
    // 31 February does not exist, so the expiry is left at -1.
    EXPECT_DOUBLE_EQ(r[1].GetExpires(), -1.0);
    // A Max-Age too big for 64 bits saturates at the largest value, and the expiry is held at or
    // beyond the last day of 9999.
    EXPECT_EQ(r[2].GetMaxAge(), std::numeric_limits<std::int64_t>::max());
    EXPECT_GE(r[2].GetExpires(), EncodeDate(9999, 12, 31));
    EXPECT_FALSE(r[2].IsExpired());
    // An expiry that is there stays; the max-age does not replace it.
    EXPECT_DOUBLE_EQ(r[3].GetExpires(), Utc(2100, 1, 1, 0, 0, 0));
    // max-age=0 expires at once; a Max-Age that is not a number leaves -1.
    EXPECT_TRUE(r[4].IsExpired());
    EXPECT_EQ(r[5].GetMaxAge(), -1);

    TclCookieList list;
    TclCookieItem* item = list.Add(u"x", u"1", u"h", u"/");
    const TDateTime before = Now();
    item->SetMaxAge(60);
    // 60 seconds is 60/86400 of a day in TDateTime; the two-second tolerance allows for time
    // passing between Now and SetMaxAge.
    EXPECT_NEAR(item->GetExpires(), before + 60.0 / 86400, 2.0 / 86400);
}

TEST(CookieDate, FormsYearsAndZones) {
    struct TCase {
        const char16_t* Text;
        TDateTime Utc;
    };
    // Two-digit years map so that 70 gives 1970, 99 gives 1999 and 69 gives 2069; text without a
    // zone is read as GMT; AM/PM turns 02:30 PM into 14:30 and 12:30 AM into 00:30; an offset is
    // subtracted, so 12:00 at +0130 is 10:30 UTC and at -0500 is 17:00 UTC; weekday and month case
    // are optional.
    const TCase cases[] = {
        {u"Wed, 09 Jun 2021 10:18:14 GMT", EncodeDateTime(2021, 6, 9, 10, 18, 14, 0)},
        {u"Wednesday, 09-Jun-21 10:18:14 GMT", EncodeDateTime(2021, 6, 9, 10, 18, 14, 0)},
        {u"Thu, 01-Jan-70 00:00:01 GMT", EncodeDateTime(1970, 1, 1, 0, 0, 1, 0)},
        {u"Fri, 31 dec 99 23:59:59 GMT", EncodeDateTime(1999, 12, 31, 23, 59, 59, 0)},
        {u"Sat, 01 Jan 69 00:00:00 GMT", EncodeDateTime(2069, 1, 1, 0, 0, 0, 0)},
        {u"Sun, 10 Oct 10 10:10:10", EncodeDateTime(2010, 10, 10, 10, 10, 10, 0)},
        {u"Mon, 11 Jan 2021 02:30:00 PM GMT", EncodeDateTime(2021, 1, 11, 14, 30, 0, 0)},
        {u"Mon, 11 Jan 2021 12:30:00AM", EncodeDateTime(2021, 1, 11, 0, 30, 0, 0)},
        {u"Mon, 11 Jan 2021 12:00:00 +0130", EncodeDateTime(2021, 1, 11, 10, 30, 0, 0)},
        {u"Mon, 11-Jan-2021 12:00:00 -0500", EncodeDateTime(2021, 1, 11, 17, 0, 0, 0)},
        {u"29 Feb 2024 00:00:00 GMT", EncodeDateTime(2024, 2, 29, 0, 0, 0, 0)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(StringToUtf8(c.Text));
        TDateTime local = 0;
        // TryParseCookieDate returns the moment in local time, so the expected UTC value is
        // converted the same way.
        ASSERT_TRUE(TryParseCookieDate(c.Text, local));
        EXPECT_DOUBLE_EQ(local, UniversalTimeToLocal(c.Utc));
    }
}

// Dates that do not exist are no dates: never an exception, never a
// neighbouring day.
TEST(CookieDate, ImpossibleDatesAreNoDate) {
    // The last cases leave the range: 23:59:59 at -2359 on 31 Dec 9999 is past the end of year
    // 9999 in UTC, midnight at +2359 on 1 Jan 0001 falls before year 1, and the twelve-digit day
    // is too large.
    for (const char16_t* text :
         {u"Thu, 31 Feb 2030 10:00:00 GMT", u"Thu, 29 Feb 2023 10:00:00 GMT",
          u"Wed, 09 Jun 2021 25:00:00 GMT", u"Wed, 09 Jun 2021 10:60:00 GMT",
          u"Wed, 09 Jun 2021 10:00:61 GMT", u"Wed, 00 Jun 2021 10:00:00 GMT",
          u"Wed, 09 Foo 2021 10:00:00 GMT", u"Wed, 09 Jun 2021 10:00 GMT", u"Wed, 09 Jun",
          u"Wed, x9 Jun 2021", u"Wed, 09 Jun 20x1", u"Wed, 09 Jun 99999 10:00:00", u"",
          u"Fri, 31 Dec 9999 23:59:59 -2359", u"Mon, 01 Jan 0001 00:00:00 +2359",
          u"Wed, 999999999999 Jun 2021"}) {
        SCOPED_TRACE(StringToUtf8(text));
        // local starts nonzero; only the false result is checked, not what local holds afterwards.
        TDateTime local = 12345;
        EXPECT_FALSE(TryParseCookieDate(text, local));
    }
}

TEST(CookieMatch, DomainsOnLabelBoundaries) {
    // The first argument is the cookie's domain, the second the host; the leading dot is optional,
    // case is ignored, and a match must end on a label boundary.
    EXPECT_TRUE(CookieDomainMatches(u".example.test", u"example.test"));
    EXPECT_TRUE(CookieDomainMatches(u".example.test", u"api.example.test"));
    EXPECT_TRUE(CookieDomainMatches(u"example.test", u"A.B.EXAMPLE.TEST"));
    EXPECT_FALSE(CookieDomainMatches(u".example.test", u"badexample.test"));
    EXPECT_FALSE(CookieDomainMatches(u".example.test", u"example.test.evil"));
    // A cookie for a subdomain does not reach its parent, and an empty label as in ..test matches
    // nothing.
    EXPECT_FALSE(CookieDomainMatches(u".api.example.test", u"example.test"));
    EXPECT_FALSE(CookieDomainMatches(u"..test", u"a..test"));
    // Addresses match only as a whole.
    EXPECT_FALSE(CookieDomainMatches(u".0.0.1", u"127.0.0.1"));
    EXPECT_TRUE(CookieDomainMatches(u".127.0.0.1", u"127.0.0.1"));
    // The store's name for localhost is matched by localhost only.
    EXPECT_TRUE(CookieDomainMatches(u".local", u"localhost"));
    EXPECT_FALSE(CookieDomainMatches(u".local", u"example.test"));
    EXPECT_FALSE(CookieDomainMatches(u".local", u"printer.local"));

    // Paths match as prefixes without regard to case, but only where the cookie path is followed
    // by "/" or "?" in the request path, ends with "/" itself, or is equal to it.
    EXPECT_TRUE(CookiePathMatches(u"/", u"/anything"));
    EXPECT_TRUE(CookiePathMatches(u"/api", u"/API/x"));
    EXPECT_TRUE(CookiePathMatches(u"/api", u"/api?x=1"));
    EXPECT_TRUE(CookiePathMatches(u"/api?x=1", u"/api?x=1"));
    EXPECT_TRUE(CookiePathMatches(u"/api/", u"/api/x"));
    EXPECT_FALSE(CookiePathMatches(u"/api", u"/apix"));
    EXPECT_FALSE(CookiePathMatches(u"/api", u"/v2/api"));
    // A path with a query does not match the bare path.
    EXPECT_FALSE(CookiePathMatches(u"/api?x=1", u"/api"));
}

TEST(CookieStore, SelectionByDomainPathPortAndSecure) {
    TclCookieManager store;
    TclCookieList received;
    // Add takes name, value, domain and path; d's domain has a leading dot and a's does not, yet
    // both reach subdomains, as the first selection shows.
    received.Add(u"d", u"1", u".example.test", u"/");
    received.Add(u"a", u"1", u"example.test", u"/");
    received.Add(u"a", u"2", u"example.test", u"/sub");
    received.Add(u"s", u"1", u"example.test", u"/")->SetSecure(true);
    received.Add(u"p", u"1", u"example.test", u"/")->SetPort(u"80, 8443");
    // With a URL in place of domain and path, the cookie is placed by that URL; the localhost
    // selection below finds it.
    received.Add(u"l", u"1", u"http://localhost:8080/app/x");
    store.AddCookies(received);

    // Longer paths come first, then names in order: d was added before a yet follows it; s is left
    // out of a plain request, and port 80 is in p's list.
    EXPECT_EQ(CookieField(store, u"api.example.test", u"/sub/x"), u"a=2; a=1; d=1; p=1");
    EXPECT_EQ(CookieField(store, u"example.test", u"/", 8443, true), u"a=1; d=1; p=1; s=1");
    // Port 81 is not in p's list, and the secure s needs a secure request.
    EXPECT_EQ(CookieField(store, u"example.test", u"/", 81), u"a=1; d=1");
    EXPECT_EQ(CookieField(store, u"badexample.test", u"/"), u"");
    EXPECT_EQ(CookieField(store, u"localhost", u"/app/x"), u"l=1");
    EXPECT_EQ(CookieField(store, u"other.test", u"/app/x"), u"");

    // The handler has the last word, both ways.
    store.OnAcceptCookie = [](TclCookieManager*, TclCookieItem* c, StringView, StringView, int,
                              bool, bool& allow) {
        // allow arrives with the store's own decision; here l is forced in although its domain is
        // not example.test, d is forced out, and a=2 stays out because its /sub path did not
        // match.
        allow = c->GetName() == u"l" || (allow && c->GetName() != u"d");
    };
    EXPECT_EQ(CookieField(store, u"example.test", u"/"), u"a=1; l=1; p=1");
}

TEST(CookieStore, MergingAddsUpdatesAndDeletes) {
    TclCookieManager store;
    std::vector<std::string> events;
    // Events record each callback in order; refusing in OnAddCookie keeps the cookie out of the
    // store, so three remain after the first merge.
    store.OnAddCookie = [&](TclCookieManager*, TclCookieItem* c, bool& allow) {
        events.push_back("add " + StringToUtf8(c->GetName()));
        allow = c->GetName() != u"refused";
    };
    store.OnUpdateCookie = [&](TclCookieManager*, TclCookieItem* o, TclCookieItem* n, bool&) {
        events.push_back("update " + StringToUtf8(o->GetValue() + u"->" + n->GetValue()));
    };
    store.OnDeleteCookie = [&](TclCookieManager*, TclCookieItem* c, bool&) {
        events.push_back("delete " + StringToUtf8(c->GetName()));
    };
    store.AddCookies(TReceived({u"Set-Cookie: a=1", u"Set-Cookie: refused=1",
                                u"Set-Cookie: old=1; expires=Wed, 09-Jun-2021 10:18:14 GMT",
                                u"Set-Cookie: keep=1; Max-Age=600"})
                         .List);
    EXPECT_EQ(store.GetCookies().Count(), 3);
    // A=2 updates a because names compare without regard to case, and max-age=0 deletes keep; the
    // expired old leaves without a delete event.
    store.AddCookies(TReceived({u"Set-Cookie: A=2", u"Set-Cookie: keep=1; max-age=0"}).List);
    EXPECT_EQ(events, (std::vector<std::string>{"add a", "add refused", "add old", "add keep",
                                                "update 1->2", "delete keep"}));
    // The expired "old" went at the clean that started the second merge.
    ASSERT_EQ(store.GetCookies().Count(), 1);
    EXPECT_EQ(store.GetCookies().Items(0)->GetValue(), u"2");

    store.AddCookies(TReceived({u"Set-Cookie: p=1; Max-Age=600"}).List);
    // a has no expiry and goes; p has a Max-Age and stays.
    store.ClearNonPersistent();
    ASSERT_EQ(store.GetCookies().Count(), 1);
    EXPECT_EQ(store.GetCookies().Items(0)->GetName(), u"p");
    store.Clear();
    EXPECT_EQ(store.GetCookies().Count(), 0);
}

TEST(CookieList, SaveAndLoadKeepEveryProperty) {
    // The fields cover every attribute, a non-ASCII value and a Set-Cookie2 field, so each
    // property takes part in the save and load.
    TReceived r({u"Set-Cookie: a=1; Domain=example.test; Path=/p; Secure; Max-Age=600; "
                 u"Comment=c; CommentURL=u; Port=80; Discard; Version=1",
                 u"Set-Cookie2: b=\xe4\xf6; expires=Wed, 09-Jun-2021 10:18:14 GMT"},
                u"www.example.test");
    TMemoryStream stream;
    r.List.Save(stream);
    stream.SetPosition(0);
    TclCookieList loaded;
    // Load replaces the list: the item added here is gone afterwards.
    loaded.Add(u"gone", u"", u"h", u"/");
    loaded.Load(stream);
    ASSERT_EQ(loaded.Count(), 2);
    for (int i = 0; i < 2; ++i) {
        const TclCookieItem& a = r[i];
        const TclCookieItem& b = *loaded.Items(i);
        EXPECT_EQ(a.GetName(), b.GetName());
        EXPECT_EQ(a.GetValue(), b.GetValue());
        EXPECT_DOUBLE_EQ(a.GetExpires(), b.GetExpires());
        EXPECT_EQ(a.GetDomain(), b.GetDomain());
        EXPECT_EQ(a.GetPath(), b.GetPath());
        EXPECT_EQ(a.GetSecure(), b.GetSecure());
        EXPECT_EQ(a.GetComment(), b.GetComment());
        EXPECT_EQ(a.GetMaxAge(), b.GetMaxAge());
        EXPECT_EQ(a.GetVersion(), b.GetVersion());
        EXPECT_EQ(a.GetCommentURL(), b.GetCommentURL());
        EXPECT_EQ(a.GetDiscard(), b.GetDiscard());
        EXPECT_EQ(a.GetPort(), b.GetPort());
        EXPECT_EQ(a.GetCookieData(), b.GetCookieData());
        EXPECT_EQ(a.GetFormat(), b.GetFormat());
    }

    // A stream cut short leaves the list as it was.
    const TBytes whole(stream.Memory(), stream.Memory() + stream.GetSize());
    // Cuts at the start, after one byte, half way and one byte short; each must raise EReadError
    // and keep the two loaded items.
    for (std::size_t cut : {std::size_t(0), std::size_t(1), whole.size() / 2, whole.size() - 1}) {
        TMemoryStream part;
        part.WriteBuffer(whole.data(), static_cast<std::int64_t>(cut));
        part.SetPosition(0);
        EXPECT_THROW(loaded.Load(part), EReadError);
        EXPECT_EQ(loaded.Count(), 2);
    }
}

TEST(CookieList, RequestFieldReplacesOldOnes) {
    TclCookieList list;
    TStringList lines;
    // With an empty list, every Cookie field is removed whatever its case, and no new one is
    // added.
    lines.SetText(u"GET / HTTP/1.1\r\nCookie: x=1\r\nHost: h\r\ncookie: y=2\r\n\r\n");
    list.SetRequestCookies(lines);
    EXPECT_EQ(lines.GetText(), u"GET / HTTP/1.1\r\nHost: h\r\n\r\n");
    list.Add(u"a", u"1", u"h", u"");
    list.Add(u"b", u"", u"h", u"");
    // Both cookies go into one Cookie field placed before the empty line; an empty value is
    // written as b=.
    list.SetRequestCookies(lines);
    EXPECT_EQ(lines.GetText(), u"GET / HTTP/1.1\r\nHost: h\r\nCookie: a=1; b=\r\n\r\n");
    // Lookup by name ignores case; looking for a with 1 as the second argument gives null, a being
    // the first item.
    EXPECT_EQ(list.CookieByName(u"B")->GetValue(), u"");
    EXPECT_EQ(list.CookieByName(u"a", 1), nullptr);
}
