// Reading responses from a scripted peer: interim answers, heads ending in
// bare LFs, status lines without a reason, bodies delimited by length, by
// chunks or by the close, gzip, bodies cut short, and bytes beyond the body.
// Every response is also fed split at every byte and with one-byte reads:
// the outcome must not depend on how the bytes arrive.
#include "clHttpHeader.h"
#include "clHttpUtils.h"

#include "InflateOracle.h"
#include "ScriptedConnection.h"
#include "SocketErrors.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Everything one exchange shows, gathered so that a run fed the bytes one way can be compared with
// a run fed them another way; Body holds the bytes the body stream received, after any decoding.
struct TOutcome {
    int Status = 0;
    TclHttpVersion Version = hvHttp1_1;
    String StatusText;
    String Header;
    std::string Body;
    bool InStep = false;
    // The EclSocketError code that ended the exchange; 0 for none.
    int Error = 0;

    // Compares every field, Header and InStep included; SplitInvariant overwrites InStep first,
    // since that field depends on how the reads fall.
    bool operator==(const TOutcome&) const = default;
};

std::ostream& operator<<(std::ostream& os, const TOutcome& o) {
    return os << "status " << o.Status << " text '" << StringToUtf8(o.StatusText) << "' body '"
              << o.Body << "' error " << o.Error;
}

// Runs one response through the code under test. The scripted peer hands over pieces in turn,
// readSize goes to ReadResponseHeader and method to ReceiveBody. The request version is what an
// unrecognised response version falls back to. With peerCloses false, the peer goes silent after
// its last piece instead of closing.
TOutcome Exchange(std::vector<std::string> pieces, int readSize = 8192, StringView method = u"GET",
                  TclHttpVersion request = hvHttp1_1, bool peerCloses = true) {
    TScriptedConnection connection(std::move(pieces), peerCloses);
    TOutcome o;
    TStringList lines;
    TclHttpResponseHeader header;
    TBytesStream body;
    // Only EclSocketError is caught and recorded; any other exception leaves Exchange and fails
    // the test.
    try {
        const TclResponseHead head =
            TclHttpUtils::ReadResponseHeader(connection, readSize, request, lines, header);
        o.Status = head.StatusCode;
        o.Version = head.Version;
        o.StatusText = head.StatusText;
        o.Header = lines.GetText();
        o.InStep = TclHttpUtils::ReceiveBody(connection, head, method, header, body);
    } catch (const EclSocketError& e) {
        o.Error = e.ErrorCode();
    }
    // The body is taken even after an error, so a body cut short still shows the bytes that did
    // arrive.
    const TBytes b = body.DataBytes();
    o.Body.assign(b.begin(), b.end());
    return o;
}

TOutcome Whole(const std::string& wire, StringView method = u"GET") {
    return Exchange({wire}, 8192, method);
}

// The outcome of one read for the whole response, checked against every
// split into two pieces and against one-byte reads. Whether bytes beyond the
// body are seen depends on the reads, so only the whole read reports it.
TOutcome SplitInvariant(const std::string& wire, StringView method = u"GET") {
    const TOutcome whole = Whole(wire, method);
    auto same = [&](TOutcome other, const std::string& how) {
        other.InStep = whole.InStep;
        EXPECT_EQ(other, whole) << how << " of " << wire;
    };
    // Each cut gives two non-empty pieces, so a wire of n bytes costs n - 1 exchanges here plus
    // the one-byte run.
    for (std::size_t cut = 1; cut < wire.size(); ++cut)
        same(Exchange(TScriptedConnection::Cut(wire, {cut}), 8192, method),
             "cut at " + std::to_string(cut));
    same(Exchange({wire}, 1, method), "one-byte reads");
    return whole;
}

// Compresses with the gzip wrapper, as a Content-Encoding: gzip body is sent, and returns the
// bytes as a string.
std::string Gzip(const std::string& text) {
    using namespace inflate_oracle;
    inflate_oracle::DeflateOptions options;
    options.Wrap = Wrapper::Gzip;
    const Bytes z = Deflate(Bytes(text.begin(), text.end()), options);
    return std::string(z.begin(), z.end());
}

// Frames payload in chunks of at most chunk bytes with sizes in lowercase hex, then the zero chunk
// and an empty trailer: abcdefghij in sevens gives 7, abcdefg, 3, hij, 0 and a blank line, each
// ended by CRLF.
std::string Chunked(const std::string& payload, std::size_t chunk) {
    std::string out;
    for (std::size_t i = 0; i < payload.size(); i += chunk) {
        const std::string piece = payload.substr(i, chunk);
        char size[16];
        std::snprintf(size, sizeof size, "%zx", piece.size());
        out += std::string(size) + "\r\n" + piece + "\r\n";
    }
    return out + "0\r\n\r\n";
}

// The error code expected whenever the peer closes before a response is complete, whether in the
// head or in the body.
constexpr int kClosed = 10038;

} // namespace

TEST(HttpResponseRead, InterimAnswersAreSkipped) {
    // 100 and the final answer in one packet; 103 with fields of its own.
    TOutcome o = SplitInvariant(
        "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello");
    EXPECT_EQ(o.Status, 200);
    EXPECT_EQ(o.Body, "hello");
    EXPECT_TRUE(o.InStep);
    // Header keeps only the final head; the interim 100 and its blank line are dropped.
    EXPECT_EQ(o.Header, u"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n");

    o = SplitInvariant("HTTP/1.1 103 Early Hints\r\nLink: </a.css>\r\n\r\nHTTP/1.1 100 Go\r\n\r\n"
                       "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\ngone");
    EXPECT_EQ(o.Status, 404);
    EXPECT_EQ(o.StatusText, u"Not Found");
    EXPECT_EQ(o.Body, "gone");
    EXPECT_EQ(o.Header.find(u"Link"), String::npos);

    // 101 is final: the connection now speaks another protocol.
    o = SplitInvariant("HTTP/1.1 101 Switching Protocols\r\nUpgrade: x\r\n\r\n");
    // No body is read after 101, even though the peer closes right after the head.
    EXPECT_EQ(o.Status, 101);
    EXPECT_EQ(o.Body, "");
}

TEST(HttpResponseRead, StatusLineForms) {
    // Bare LFs throughout, and mixed line ends.
    TOutcome o = SplitInvariant("HTTP/1.0 200 OK\nContent-Length: 3\n\nabc");
    EXPECT_EQ(o.Status, 200);
    EXPECT_EQ(o.Version, hvHttp1_0);
    EXPECT_EQ(o.Body, "abc");
    o = SplitInvariant("HTTP/1.1 200 OK\r\nContent-Length: 3\n\r\nabc");
    EXPECT_EQ(o.Body, "abc");

    // No reason phrase, not even the space before it.
    o = SplitInvariant("HTTP/1.1 200\r\nContent-Length: 2\r\n\r\nok");
    EXPECT_EQ(o.Status, 200);
    // A status line with no reason gives an empty StatusText rather than an error.
    EXPECT_EQ(o.StatusText, u"");
    EXPECT_EQ(o.Body, "ok");
    // A 204 head made of bare LFs only: the blank line must be found though no CRLF appears.
    o = SplitInvariant("HTTP/1.1 204\n\n");
    EXPECT_EQ(o.Status, 204);

    // An unknown version keeps the request's.
    o = Exchange({"HTTP/2 200 OK\r\nContent-Length: 0\r\n\r\n"}, 8192, u"GET", hvHttp1_0);
    // HTTP/2 is not recognised, so the version reported is the request's; that is why Exchange is
    // called directly with an HTTP/1.0 request.
    EXPECT_EQ(o.Version, hvHttp1_0);
    EXPECT_EQ(o.Status, 200);
}

TEST(HttpResponseRead, BodiesDelimitedByTheClose) {
    // Neither a length nor chunking is given, so the body runs until the peer closes, in both
    // versions.
    for (const char* version : {"HTTP/1.0", "HTTP/1.1"}) {
        const TOutcome o =
            SplitInvariant(std::string(version) + " 200 OK\r\nServer: x\r\n\r\nuntil the close");
        EXPECT_EQ(o.Body, "until the close") << version;
        EXPECT_FALSE(o.InStep);
        EXPECT_EQ(o.Error, 0);
    }
    // An error answer keeps its body too, whatever its code.
    for (const char* status : {"404 Not Found", "208 Already Reported", "500 Oops"}) {
        const TOutcome o = SplitInvariant(std::string("HTTP/1.1 ") + status + "\r\n\r\nwhy");
        EXPECT_EQ(o.Body, "why") << status;
    }
    // A peer that goes silent instead of closing: the time-out ends the wait.
    const TOutcome o = Exchange({"HTTP/1.1 200 OK\r\n\r\npart"}, 8192, u"GET", hvHttp1_1, false);
    EXPECT_EQ(o.Error, TimeoutErrorCode);
    EXPECT_EQ(o.Body, "part");
}

TEST(HttpResponseRead, AnswersWithoutBody) {
    // Bytes after such an answer are not its body: they put the connection
    // out of step.
    const struct {
        const char* Wire;
        const char16_t* Method;
    } cases[] = {
        {"HTTP/1.1 204 No Content\r\nContent-Length: 4\r\n\r\n", u"GET"},
        {"HTTP/1.1 304 Not Modified\r\nContent-Length: 4\r\n\r\n", u"GET"},
        {"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n", u"head"},
        {"HTTP/1.1 200 Connection established\r\n\r\n", u"CONNECT"},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", u"HEAD"},
        {"HTTP/1.1 304 Not Modified\r\nTransfer-Encoding: chunked\r\n\r\n", u"GET"},
    };
    // Each answer carries a length or a chunked marker that must be ignored: 204 and 304, HEAD in
    // either letter case, and a 200 to CONNECT.
    for (const auto& k : cases) {
        TOutcome o = SplitInvariant(k.Wire, k.Method);
        EXPECT_EQ(o.Body, "") << k.Wire;
        EXPECT_EQ(o.Error, 0);
        EXPECT_TRUE(o.InStep);
        // The same head with bytes after it: the bytes are not read as body, and the connection is
        // reported out of step.
        o = Whole(std::string(k.Wire) + "junk", k.Method);
        EXPECT_EQ(o.Body, "");
        EXPECT_FALSE(o.InStep) << k.Wire;
    }
    // A refused tunnel has its body.
    EXPECT_EQ(Whole("HTTP/1.1 407 Auth\r\nContent-Length: 2\r\n\r\nno", u"CONNECT").Body, "no");
}

TEST(HttpResponseRead, BytesBeyondTheBodyAreNotTaken) {
    const std::string next = "HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nz";
    TOutcome o = Whole("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok" + next);
    EXPECT_EQ(o.Body, "ok");
    // The single read took in the next response too, so those bytes are left over and InStep is
    // false.
    EXPECT_FALSE(o.InStep);
    o = Whole("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n" + next);
    EXPECT_EQ(o.Body, "ok");
    EXPECT_FALSE(o.InStep);

    // Read piece by piece, the reader stops at the body's end and leaves the
    // rest in the connection.
    TScriptedConnection connection(
        TScriptedConnection::Cut("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok" + next, {38}));
    TStringList lines;
    TclHttpResponseHeader header;
    TBytesStream body;
    // The first piece is exactly the 38-byte head (17 for the status line, 19 for the length
    // field, 2 for the blank line), so the body and the next response arrive together in the
    // second piece.
    const TclResponseHead head =
        TclHttpUtils::ReadResponseHeader(connection, 8192, hvHttp1_1, lines, header);
    // The body read takes exactly its two bytes, and Unread then shows all of the next response
    // still waiting.
    EXPECT_TRUE(TclHttpUtils::ReceiveBody(connection, head, u"GET", header, body));
    EXPECT_EQ(connection.Unread(), next);
    EXPECT_EQ(connection.FBytesToProceed, -1);
}

TEST(HttpResponseRead, BodiesCutShortRaise) {
    const std::string gz = Gzip("a gzip body that loses its trailer");
    // Each case ends early: a short length, a missing zero chunk, a gzip body without its last 4
    // bytes, a length that matches a gzip body missing its 8-byte trailer of CRC and size, and a
    // head cut inside a field name.
    const std::string cases[] = {
        "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nshort",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n",
        "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n\r\n" + gz.substr(0, gz.size() - 4),
        "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(gz.size() - 8) +
            "\r\nContent-Encoding: gzip\r\n\r\n" + gz.substr(0, gz.size() - 8),
        "HTTP/1.1 200 OK\r\nContent-Len",
    };
    for (const std::string& wire : cases) {
        const TOutcome o = SplitInvariant(wire);
        // A body cut short by its length, its chunks or its compressed stream raises the same
        // error as a cut head, however the bytes arrive.
        EXPECT_EQ(o.Error, kClosed) << wire;
    }
}

TEST(HttpResponseRead, ChunkedAndGzipBodies) {
    const std::string text = "{\"city\":\"somewhere\",\"wea\":\"sunny\"}\n";
    const std::string gz = Gzip(text);
    // The same text arrives chunked, as gzip with a length, as x-gzip inside chunking spelled
    // Chunked, and as gzip delimited by the close in HTTP/1.0.
    const std::string cases[] = {
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + Chunked(text, 7),
        "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " +
            std::to_string(gz.size()) + "\r\n\r\n" + gz,
        "HTTP/1.1 200 OK\r\nContent-Encoding: x-gzip\r\nTransfer-Encoding: Chunked\r\n\r\n" +
            Chunked(gz, 5),
        "HTTP/1.0 200 OK\r\nContent-Encoding: gzip\r\n\r\n" + gz,
    };
    for (const std::string& wire : cases) {
        const TOutcome o = SplitInvariant(wire);
        EXPECT_EQ(o.Body, text) << wire;
        EXPECT_EQ(o.Error, 0);
    }
    // Only the whole value "chunked" means chunked; deflate is passed on.
    TOutcome o = Whole("HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n3\r\nabc\r\n");
    // Not taken as chunked, so the chunk framing stays in the body exactly as sent, and the gzip
    // coding is not undone either.
    EXPECT_EQ(o.Body, "3\r\nabc\r\n");
    o = Whole("HTTP/1.1 200 OK\r\nContent-Encoding: deflate\r\nContent-Length: 3\r\n\r\nxyz");
    EXPECT_EQ(o.Body, "xyz");
}

TEST(HttpResponseRead, HeadSizeIsCappedAndOneByteReadsStayLinear) {
    // A quarter of the cap read one byte at a time: searching the whole
    // buffer after every byte would take minutes.
    std::string fields;
    while (fields.size() < MaxResponseHeadSize / 4)
        fields += "X-Filler: 0123456789abcdef0123456789abcdef\r\n";
    const std::string wire = "HTTP/1.1 200 OK\r\n" + fields + "Content-Length: 1\r\n\r\n!";
    // One-byte reads across the whole head; this must finish quickly for the test to end in time.
    TOutcome o = Exchange({wire}, 1);
    EXPECT_EQ(o.Status, 200);
    EXPECT_EQ(o.Body, "!");

    std::string huge = "HTTP/1.1 200 OK\r\n";
    // Appends blocks of filler until the head is larger than the cap; with no blank line, the head
    // never ends on its own.
    while (huge.size() <= MaxResponseHeadSize)
        huge += fields;
    // The peer stays silent instead of closing, so the error has to come from the size cap.
    TScriptedConnection connection({huge}, false);
    TStringList lines;
    TclHttpResponseHeader header;
    try {
        TclHttpUtils::ReadResponseHeader(connection, 8192, hvHttp1_1, lines, header);
        ADD_FAILURE() << "no error";
    } catch (const EclTcpClientError& e) {
        EXPECT_EQ(e.ErrorCode(), ResponseHeadTooLargeCode);
    }
}

TEST(HttpResponseRead, ReadLimitIsRestoredAndReadsAreBounded) {
    const std::string wire = "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc";
    TScriptedConnection connection({wire});
    // A read limit set before the call, to check that ReadResponseHeader puts it back.
    connection.FBytesToProceed = 77;
    TStringList lines;
    TclHttpResponseHeader header;
    const TclResponseHead head =
        TclHttpUtils::ReadResponseHeader(connection, 1, hvHttp1_1, lines, header);
    // With one-byte reads, nothing past the blank line is taken, so no extra bytes come back with
    // the head and the body stays in the connection.
    EXPECT_TRUE(head.Extra.empty());
    EXPECT_EQ(connection.Unread(), "abc");
    EXPECT_EQ(connection.FBytesToProceed, 77);
    EXPECT_EQ(header.GetContentLength(), u"3");

    TScriptedConnection failing({"HTTP/1.1 200"});
    failing.FBytesToProceed = 5;
    EXPECT_EQ(testing_support::SocketErrorCode(
                  [&] { TclHttpUtils::ReadResponseHeader(failing, 4, hvHttp1_1, lines, header); }),
              kClosed);
    EXPECT_EQ(failing.FBytesToProceed, 5);
}

TEST(HttpResponseRead, ResponseLength) {
    TclHttpResponseHeader h;
    // Sets only Content-Length and asks for the length; -1 marks a missing or unusable value.
    auto length = [&](int status, const char16_t* contentLength, const char16_t* method = u"GET") {
        h.SetContentLength(contentLength);
        return TclHttpUtils::GetResponseLength(method, status, h);
    };
    EXPECT_EQ(length(200, u""), -1);
    EXPECT_EQ(length(208, u""), -1);
    EXPECT_EQ(length(226, u""), -1);
    EXPECT_EQ(length(404, u""), -1);
    EXPECT_EQ(length(200, u" 12 "), 12);
    // Trailing letters, a sign and a value too large for the result all count as no length.
    EXPECT_EQ(length(200, u"12abc"), -1);
    EXPECT_EQ(length(200, u"-3"), -1);
    EXPECT_EQ(length(200, u"99999999999999999999"), -1);
    // 204, 304 and 1xx answers have length 0, whatever the field says.
    EXPECT_EQ(length(204, u"5"), 0);
    EXPECT_EQ(length(304, u"5"), 0);
    EXPECT_EQ(length(102, u""), 0);
    EXPECT_EQ(length(200, u"5", u"Head"), 0);
    EXPECT_EQ(length(200, u"", u"connect"), 0);
    // A 200 to CONNECT has no body, while a 403 to it keeps its length; the method matches in any
    // letter case.
    EXPECT_EQ(length(403, u"9", u"CONNECT"), 9);
}

TEST(HttpResponseRead, KeepAlive) {
    // With an empty field, the connection stays open when both versions are HTTP/1.1 but not where
    // one is HTTP/1.0; keep-alive holds it open anyway, and Close ends it.
    EXPECT_TRUE(TclHttpUtils::IsKeepAlive(u"", hvHttp1_1, hvHttp1_1));
    EXPECT_FALSE(TclHttpUtils::IsKeepAlive(u"Close", hvHttp1_1, hvHttp1_1));
    EXPECT_FALSE(TclHttpUtils::IsKeepAlive(u"", hvHttp1_1, hvHttp1_0));
    EXPECT_TRUE(TclHttpUtils::IsKeepAlive(u"keep-alive", hvHttp1_0, hvHttp1_1));
    EXPECT_FALSE(TclHttpUtils::IsKeepAlive(u"", hvHttp1_0, hvHttp1_0));
}

TEST(HttpResponseRead, HeaderListHelpers) {
    TStringList lines;
    lines.SetText(u"GET / HTTP/1.1\r\nAuthorization: old\r\nHost: h\r\n\r\n\r\n");
    TclHttpUtils::RemoveRequestLine(lines);
    EXPECT_EQ(lines.Get(0), u"Authorization: old");
    TclHttpUtils::RemoveRequestLine(lines); // a field stays
    EXPECT_EQ(lines.Get(0), u"Authorization: old");
    // The old Authorization line goes, the new one is appended, and no blank line is left.
    TclHttpUtils::SetAuthorizationField(u"Authorization", u"Basic eA==", lines);
    EXPECT_EQ(lines.GetText(), u"Host: h\r\nAuthorization: Basic eA==\r\n");

    TBytesStream stream(TBytes{'a', 'b', 'c'});
    stream.SetPosition(1);
    // The whole buffer comes back whatever the position, and the position is not moved.
    EXPECT_EQ(TclHttpUtils::GetRawBuffer(stream), (TBytes{'a', 'b', 'c'}));
    EXPECT_EQ(stream.GetPosition(), 1);

    // An empty body leaves the list as it was: its two lines from above are still there.
    TclHttpUtils::LoadBodyText(TBytes{}, u"utf-8", lines);
    EXPECT_EQ(lines.Count(), 2);
    TclHttpUtils::LoadBodyText(TBytes{'o', 'n', 'e', '\n', 't', 'w', 'o'}, u"utf-8", lines);
    EXPECT_EQ(lines.GetText(), u"one\r\ntwo\r\n");
}
