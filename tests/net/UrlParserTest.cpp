/*
 * Tests for TclUrlParser, which splits a URL into scheme, user name, password, host, port, path,
 * query and fragment, filling in a default scheme and port when the text leaves them out. It
 * rebuilds the full URI and the request path, percent-encoding the path in the parser's character
 * set and writing international hosts in ASCII form. Each test parses a URL, either through Parsed
 * or through Parse with a base URL, and reads the parts back, sometimes after a setter has changed
 * one. The last test covers the mapping between local file names and URLs.
 */
#include "clIdnTranslator.h"
#include "clUriUtils.h"

#include <gtest/gtest.h>

namespace {

// Builds a parser with the given character set (empty by default), parses the URL and returns the
// parser by value, so one expression gives every part of the URL.
TclUrlParser Parsed(StringView url, const String& charSet = {}) {
    TclUrlParser parser(charSet);
    parser.Parse(url);
    return parser;
}

} // namespace

TEST(UrlParser, SplitsAbsoluteAndHostRelativeUrls) {
    // The scheme comes out in lower case and sets the port to 443. The query runs from the first
    // '?' up to '#', and a '?' after '#' stays in the fragment.
    TclUrlParser url = Parsed(u"HTTPS://h/api?a=1&b=2#frag?x");
    EXPECT_EQ(url.GetScheme(), u"https");
    EXPECT_EQ(url.GetHost(), u"h");
    EXPECT_EQ(url.GetPort(), 443);
    EXPECT_EQ(url.GetPath(), u"/api");
    EXPECT_EQ(url.GetQueryString(), u"?a=1&b=2");
    EXPECT_EQ(url.GetFragment(), u"#frag?x");
    EXPECT_EQ(url.GetUrlType(), utHTTPS);
    EXPECT_EQ(url.GetAbsolutePath(), u"/api?a=1&b=2#frag?x");

    // With no "://" in the text, it is read as a host followed by a path, and http with port 80 is
    // assumed.
    url = Parsed(u"h/a");
    EXPECT_EQ(url.GetScheme(), u"http");
    EXPECT_EQ(url.GetHost(), u"h");
    EXPECT_EQ(url.GetPort(), 80);
    EXPECT_EQ(url.GetPath(), u"/a");
    EXPECT_EQ(url.GetUrlType(), utHTTP);

    // A scheme holding '+', '.' and digits after its first letter is kept whole; an unknown scheme
    // gets port 0.
    url = Parsed(u"svn+ssh.2://h/x");
    EXPECT_EQ(url.GetScheme(), u"svn+ssh.2");
    EXPECT_EQ(url.GetPort(), 0);
    EXPECT_EQ(url.GetUrlType(), utUnknown);

    // mailto has no "//": the text before '@' becomes the user name, and the rebuilt URI keeps the
    // scheme without slashes.
    url = Parsed(u"MailTo:someone@h");
    EXPECT_EQ(url.GetScheme(), u"mailto");
    EXPECT_EQ(url.GetUserName(), u"someone");
    EXPECT_EQ(url.GetHost(), u"h");
    EXPECT_EQ(url.GetAbsoluteUri(), u"mailto:someone@h");
}

TEST(UrlParser, UserInformationAndPortRoundTrip) {
    const String text = u"http://user:secret@h:8080/x#top";
    TclUrlParser url = Parsed(text);
    EXPECT_EQ(url.GetUserName(), u"user");
    EXPECT_EQ(url.GetPassword(), u"secret");
    EXPECT_EQ(url.GetHost(), u"h");
    EXPECT_EQ(url.GetPort(), 8080);
    EXPECT_EQ(url.GetFragment(), u"#top");
    EXPECT_EQ(url.GetAbsoluteUri(), text);
    // Once the port equals the scheme's default, ":80" is left out of the rebuilt URI.
    url.SetPort(80);
    EXPECT_EQ(url.GetAbsoluteUri(), u"http://user:secret@h/x#top");
    EXPECT_EQ(Parsed(u"http://h").GetAbsolutePath(), u"/");
    // With the host "*", the request path is just "*".
    url.SetHost(u"*");
    EXPECT_EQ(url.GetAbsolutePath(), u"*");
}

TEST(UrlParser, PortIsDecimalDigitsOrNone) {
    EXPECT_EQ(Parsed(u"h:8080/x").GetPort(), 8080);
    // An empty port, letters, a sign, a space, hex, a symbol or a value too big for an int all
    // leave the host as "h" and the port at http's 80; none of them raises an error.
    for (const char16_t* url : {u"h:/x", u"h:8o/x", u"h:+81/x", u"h:-81/x", u"h: 81/x", u"h:0x51/x",
                                u"h:$51/x", u"h:99999999999/x"}) {
        SCOPED_TRACE(StringToUtf8(url));
        const TclUrlParser parsed = Parsed(url);
        EXPECT_EQ(parsed.GetHost(), u"h");
        EXPECT_EQ(parsed.GetPort(), 80);
    }
}

// An IPv6 literal keeps its brackets, and only a colon after them starts
// the port.
TEST(UrlParser, Ipv6LiteralHostsKeepTheirColons) {
    TclUrlParser url = Parsed(u"http://[2001:db8::1]:8080/x");
    EXPECT_EQ(url.GetHost(), u"[2001:db8::1]");
    EXPECT_EQ(url.GetPort(), 8080);
    EXPECT_EQ(url.GetAbsoluteUri(), u"http://[2001:db8::1]:8080/x");
    url = Parsed(u"https://[::1]/");
    EXPECT_EQ(url.GetHost(), u"[::1]");
    EXPECT_EQ(url.GetPort(), 443);
}

// Each text holds "://" with no valid scheme in front of it (it starts with a slash, has a space,
// starts with a digit, or has nothing there). It is therefore resolved against the base, and the
// scheme and host stay the base's.
TEST(UrlParser, SchemeSeparatorNeedsAValidSchemeInFrontOfIt) {
    for (const char16_t* text : {u"/go/http://other/x", u"a b://c/d", u"1x://c/d", u"://c/d"}) {
        SCOPED_TRACE(StringToUtf8(text));
        TclUrlParser url;
        url.Parse(u"http://h/base/", text);
        EXPECT_EQ(url.GetScheme(), u"http");
        EXPECT_EQ(url.GetHost(), u"h");
    }
    TclUrlParser url = Parsed(u"h/redirect/http://other/x");
    EXPECT_EQ(url.GetHost(), u"h");
    EXPECT_EQ(url.GetPath(), u"/redirect/http://other/x");
}

TEST(UrlParser, RequestTargetIsPercentEncodedInTheCharSet) {
    // With utf-8, the space and '~' become escapes, the existing %41 is kept, and a '%' with no
    // hex digits after it becomes %25. Non-ASCII characters become their UTF-8 bytes.
    TclUrlParser url = Parsed(u"http://h/a b~/%41/100%/caf\u00E9?q=\u4E2D#s p", u"utf-8");
    EXPECT_EQ(url.GetAbsolutePath(), u"/a%20b%7E/%41/100%25/caf%C3%A9?q=%E4%B8%AD#s%20p");
    // Changing the character set re-encodes the same text, so only the escapes for non-ASCII
    // characters differ.
    url.SetCharSet(u"gbk");
    EXPECT_EQ(url.GetAbsolutePath(), u"/a%20b%7E/%41/100%25/caf%A8%A6?q=%D6%D0#s%20p");
    // A path set without a leading slash gets one, a query set without '?' gets it, and an empty
    // fragment drops '#'.
    url.SetPath(u"rel");
    url.SetQueryString(u"x=1");
    url.SetFragment({});
    EXPECT_EQ(url.GetAbsolutePath(), u"/rel?x=1");
}

TEST(UrlParser, InternationalHostsGoOutInAsciiForm) {
    TclUrlParser url = Parsed(u"http://www.b\u00FCcher.example:81/");
    // GetHost keeps the Unicode form; only the rebuilt URI carries the xn-- form.
    EXPECT_EQ(url.GetHost(), u"www.b\u00FCcher.example");
    EXPECT_EQ(url.GetAbsoluteUri(), u"http://www.xn--bcher-kva.example:81/");
    // The error comes when the URI is rebuilt, not when the host is set.
    url.SetHost(String(3000, u'a') + u"\U0010FFFF");
    EXPECT_THROW(url.GetAbsoluteUri(), EclIdnError);
}

TEST(UrlParser, ClearAndAssignKeepTheCharSet) {
    TclUrlParser source = Parsed(u"ftp://u:p@h:2121/f?q#g", u"utf-8");
    TclUrlParser copy(u"gbk");
    // Assign copies every part of the URL but keeps the target's own character set; Clear keeps it
    // as well.
    copy.Assign(source);
    EXPECT_EQ(copy.GetAbsoluteUri(), u"ftp://u:p@h:2121/f?q#g");
    EXPECT_EQ(copy.GetCharSet(), u"gbk");
    copy.Clear();
    EXPECT_EQ(copy.GetAbsoluteUri(), u"");
    EXPECT_EQ(copy.GetPort(), 0);
    EXPECT_EQ(copy.GetCharSet(), u"gbk");
}

TEST(UrlParser, LocalFilesAndUrlsMapByTheirLastSegment) {
    TclUrlParser url;
    // The URL's last segment is replaced by the file's name, whichever of '/' or '\\' separates
    // the path; a URL ending in '/' gains the name.
    EXPECT_EQ(url.GetURLByLocalFile(u"http://h/dir/old.txt", u"/home/u/new.txt"),
              u"http://h/dir/new.txt");
    EXPECT_EQ(url.GetURLByLocalFile(u"http://h/dir/", u"C:\\data\\x.bin"), u"http://h/dir/x.bin");
    // The URL's last segment is appended to the folder, with a separator added only when the
    // folder lacks one; an empty URL gives the folder itself.
    EXPECT_EQ(url.GetLocalFileByURL(u"http://h/dir/file.txt", u"/tmp"), u"/tmp/file.txt");
    EXPECT_EQ(url.GetLocalFileByURL(u"http://h/dir/file.txt", u"/tmp/"), u"/tmp/file.txt");
    EXPECT_EQ(url.GetLocalFileByURL(u"", u"/tmp"), u"/tmp");
}
