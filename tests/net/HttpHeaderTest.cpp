/*
 * Parses HTTP header blocks into typed properties, writes them back with AssignHeader, and checks
 * that both directions agree. Captured response blocks and randomly generated values each go
 * through parse, write and parse again, and the second write must equal the first. FieldsOf
 * compares blocks as multisets of lower-cased fields, so the writer's field order and name case do
 * not matter, while repeated fields keep their order. The other tests cover request defaults,
 * refusal of line breaks when writing, change notices batched by BeginUpdate and EndUpdate, and
 * Assign between response and request headers.
 */
#include "clHttpHeader.h"

#include "RtlException.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace {

// Response header blocks as a real server sent them (captured with curl -sD-
// from a local nginx with a few extra fields configured).
const char16_t* const kServerBlocks[] = {
    u"HTTP/1.1 200 OK\r\nServer: nginx/1.22.1\r\nDate: Wed, 09 Dec 2026 06:11:36 GMT\r\n"
    u"Content-Type: text/plain\r\nContent-Length: 3\r\nConnection: keep-alive\r\n"
    u"Set-Cookie: a=1; Path=/; HttpOnly\r\nSet-Cookie: b=\"x y\"; Max-Age=60\r\n"
    u"Cache-Control: no-cache, no-store\r\n\r\n",

    u"HTTP/1.1 401 Unauthorized\r\nServer: nginx/1.22.1\r\nDate: Wed, 09 Dec 2026 06:11:36 GMT\r\n"
    u"Content-Type: text/html; charset=utf-8\r\nContent-Length: 179\r\nConnection: keep-alive\r\n"
    u"WWW-Authenticate: Basic realm=\"r\"\r\n"
    u"WWW-Authenticate: Digest realm=\"r\", nonce=\"n\", qop=\"auth\"\r\n\r\n",

    u"HTTP/1.1 301 Moved Permanently\r\nServer: nginx/1.22.1\r\n"
    u"Date: Wed, 09 Dec 2026 06:11:36 GMT\r\nContent-Type: text/html\r\nContent-Length: 169\r\n"
    u"Location: http://127.0.0.1:18931/index.html\r\nConnection: keep-alive\r\n\r\n",

    u"HTTP/1.1 200 OK\r\nServer: nginx/1.22.1\r\nDate: Wed, 09 Dec 2026 06:11:36 GMT\r\n"
    u"Content-Type: text/plain\r\nContent-Length: 1\r\nConnection: keep-alive\r\n"
    u"Accept-Ranges: bytes\r\nRetry-After: 120\r\n"
    u"Content-Disposition: attachment; filename=\"a b.txt\"\r\nX-Multi: one\r\nX-Multi: "
    u"two\r\n\r\n",

    u"HTTP/1.1 206 Partial Content\r\nServer: nginx/1.22.1\r\n"
    u"Date: Wed, 09 Dec 2026 06:11:36 GMT\r\nContent-Type: text/html; charset=utf-8\r\n"
    u"Content-Length: 3\r\nLast-Modified: Wed, 09 Dec 2026 06:11:32 GMT\r\n"
    u"Connection: keep-alive\r\nETag: \"6b18f114-6\"\r\nContent-Range: bytes 0-2/6\r\n\r\n",

    u"HTTP/1.1 200 OK\r\nServer: nginx/1.22.1\r\nDate: Wed, 09 Dec 2026 06:11:36 GMT\r\n"
    u"Content-Type: application/json; charset=utf-8\r\nContent-Length: 8\r\n"
    u"Last-Modified: Wed, 09 Dec 2026 06:11:32 GMT\r\nConnection: keep-alive\r\n"
    u"ETag: \"6b18f114-8\"\r\nAccept-Ranges: bytes\r\n\r\n",
};

// Splits a header text into one list entry per line through SetText. It returns a unique_ptr so a
// caller can write ParseHeader(*Lines(...)): the temporary lives until the end of that full
// expression.
std::unique_ptr<TStringList> Lines(StringView text) {
    auto list = std::make_unique<TStringList>();
    list->SetText(text);
    return list;
}

// Renders any header type into a fresh list and returns its text, so two headers can be compared
// by their written form. An exception from AssignHeader passes straight out, which the line-break
// test relies on.
template <class Header> String Written(const Header& header) {
    TStringList lines;
    header.AssignHeader(lines);
    return lines.GetText();
}

// Every field of a block as (lower-cased name, value), repeated fields in order.
std::multimap<String, String> FieldsOf(const TStrings& lines) {
    std::multimap<String, String> fields;
    for (int i = 0; i < lines.Count(); ++i) {
        const String line = lines[i];
        const std::size_t colon = line.find(u':');
        // The blank line after the fields ends the block, so nothing after it is read. This check
        // has to come before the colon check, because an empty line has no colon either and would
        // otherwise just be skipped.
        if (line.empty()) break;
        // A status line such as "HTTP/1.1 200 OK" or "GET / HTTP/1.1" has no colon and is skipped,
        // so only real fields are compared.
        if (colon == String::npos) continue;
        fields.emplace(LowerCase(line.substr(0, colon)), Trim(line.substr(colon + 1)));
    }
    return fields;
}

} // namespace

TEST(HttpHeader, ReadsServerResponses) {
    TclHttpResponseHeader header;
    header.ParseHeader(*Lines(kServerBlocks[0]));
    EXPECT_EQ(header.GetServer(), u"nginx/1.22.1");
    EXPECT_EQ(header.GetContentLength(), u"3");
    EXPECT_EQ(header.GetCacheControl(), u"no-cache, no-store");
    // This block's Content-Type has no charset item, so CharSet stays empty.
    EXPECT_EQ(header.GetCharSet(), u"");
    // Set-Cookie fills no typed property here, so both lines go to the extra fields as written and
    // in their original order.
    EXPECT_EQ(header.GetExtraFields().GetText(),
              u"Set-Cookie: a=1; Path=/; HttpOnly\r\nSet-Cookie: b=\"x y\"; Max-Age=60\r\n");

    // Parsing into the same object replaces everything from the previous block: the Set-Cookie
    // extra fields are gone, as the count of 0 below shows.
    header.ParseHeader(*Lines(kServerBlocks[1]));
    EXPECT_EQ(header.GetContentType(), u"text/html");
    // Content-Type is split at its items: "text/html; charset=utf-8" gives the bare media type and
    // "utf-8" as the charset.
    EXPECT_EQ(header.GetCharSet(), u"utf-8");
    // Each WWW-Authenticate field becomes one line of the authenticate list, holding only the
    // challenge without the field name.
    EXPECT_EQ(header.GetAuthenticate().GetText(),
              u"Basic realm=\"r\"\r\nDigest realm=\"r\", nonce=\"n\", qop=\"auth\"\r\n");
    EXPECT_EQ(header.GetExtraFields().Count(), 0);

    header.ParseHeader(*Lines(kServerBlocks[3]));
    EXPECT_EQ(header.GetContentDisposition(), u"attachment; filename=\"a b.txt\"");
    EXPECT_EQ(header.GetRetryAfter(), u"120");
    // The list filled from the previous block is emptied by this parse.
    EXPECT_EQ(header.GetAuthenticate().Count(), 0);
    // A repeated unknown field keeps both of its lines, in order.
    EXPECT_EQ(header.GetExtraFields().GetText(), u"X-Multi: one\r\nX-Multi: two\r\n");

    header.ParseHeader(*Lines(kServerBlocks[4]));
    EXPECT_EQ(header.GetETag(), u"\"6b18f114-6\"");
    EXPECT_EQ(header.GetContentRange(), u"bytes 0-2/6");

    // The field name "content-length" is matched in any case. The tab-led line continues X-Custom,
    // so "  a" and "b" join into "ab". Content-Type items lose both double and single quotes.
    header.ParseHeader(*Lines(u"content-length: 5\r\nX-Custom:  a\r\n\tb\r\nContent-Type: "
                              u"multipart/form-data; boundary=\"b c\"; charset='x'\r\n"));
    EXPECT_EQ(header.GetContentLength(), u"5");
    EXPECT_EQ(header.GetExtraFields().GetText(), u"X-Custom: ab\r\n");
    EXPECT_EQ(header.GetBoundary(), u"b c");
    EXPECT_EQ(header.GetCharSet(), u"x");
    // This block has no Server field, so the value from the earlier parse is cleared.
    EXPECT_EQ(header.GetServer(), u"");

    // A repeated field: the first one fills the property, in any case.
    header.ParseHeader(*Lines(u"SERVER: a\r\nServer: b\r\nDate: d\r\ndate: e\r\n"));
    // Only "SERVER: a" fills the property. The second Server line is dropped, not moved to the
    // extra fields, which is why the count below is 0.
    EXPECT_EQ(header.GetServer(), u"a");
    EXPECT_EQ(header.GetDate(), u"d");
    EXPECT_EQ(header.GetContentLength(), u"");
    EXPECT_EQ(header.GetExtraFields().Count(), 0);
}

// Writing a parsed block and parsing it again gives the same header, and the
// written block holds the same fields as the server's.
TEST(HttpHeader, ServerBlocksSurviveWritingAndReading) {
    for (const char16_t* block : kServerBlocks) {
        const auto original = Lines(block);
        TclHttpResponseHeader first;
        first.ParseHeader(*original);
        TStringList written;
        first.AssignHeader(written);
        TclHttpResponseHeader second;
        second.ParseHeader(written);
        // Comparing two writes, rather than the captured block with a write, keeps the check free
        // of the writer's own order and spelling.
        EXPECT_EQ(Written(second), written.GetText());

        auto expected = FieldsOf(*original);
        // This catches fields the writer drops or invents. On failure the captured block is
        // printed as UTF-8.
        EXPECT_EQ(FieldsOf(written), expected) << StringToUtf8(block);
    }
}

TEST(HttpHeader, GeneratedHeadersSurviveWritingAndReading) {
    // A fixed seed makes all 200 rounds identical on every run, so any failure can be reproduced.
    std::mt19937 random(7);
    // The values cover the empty string, commas, semicolons, quotes, an apostrophe, a space and a
    // non-ASCII character, so both quoting and empty fields are exercised.
    const std::vector<String> words = {u"a",    u"x-y",   u"text/html", u"b c",
                                       u"1, 2", u"q=0.5", u"\"etag\"",  u"utf-8",
                                       u"it's", u"a;b",   u"",          u"\u4E2D"};
    auto pick = [&] { return words[random() % words.size()]; };
    // Item values may need quoting but hold no quotes of their own.
    const std::vector<String> itemWords = {u"a", u"b c", u"1, 2", u"q=0.5", u"it's", u"a;b", u""};
    auto pickItem = [&] { return itemWords[random() % itemWords.size()]; };
    for (int round = 0; round < 200; ++round) {
        TclHttpResponseHeader response;
        TclHttpRequestHeader request;
        response.SetServer(pick());
        response.SetETag(pick());
        response.SetLocation(pick());
        response.GetAuthenticate().Add(u"Basic realm=" + pick());
        response.SetCacheControl(pick());
        request.SetHost(pick());
        request.SetAccept(pick());
        request.SetRange(pick());
        request.SetContentLength(pick());
        // Both headers are handled through their shared entity base, so the content type, items
        // and extra fields are set the same way for each.
        for (TclHttpEntityHeader* header : {static_cast<TclHttpEntityHeader*>(&response),
                                            static_cast<TclHttpEntityHeader*>(&request)}) {
            // Content types are tokens; their items may need quoting.
            header->SetContentType(random() % 2 ? u"multipart/form-data" : u"");
            // Items are written on the Content-Type line, as the request test shows, so they are
            // only set when a content type exists.
            header->SetBoundary(header->GetContentType().empty() ? u"" : pickItem());
            header->SetCharSet(header->GetContentType().empty() ? u"" : pickItem());
            if (random() % 2) header->GetExtraFields().Add(u"X-Extra: " + pick());
        }
        TStringList lines;
        response.AssignHeader(lines);
        TclHttpResponseHeader response2;
        response2.ParseHeader(lines);
        // The reparsed response has to write exactly the same text as the original.
        EXPECT_EQ(Written(response2), lines.GetText());
        // The items are also compared directly, because values such as "b c" or "a;b" must lose
        // their quoting again when parsed.
        EXPECT_EQ(response2.GetBoundary(), response.GetBoundary()) << StringToUtf8(lines.GetText());
        EXPECT_EQ(response2.GetCharSet(), response.GetCharSet()) << StringToUtf8(lines.GetText());

        // AssignHeader appends to the lines already in the list, so without this Clear the request
        // fields would follow the response's.
        lines.Clear();
        request.AssignHeader(lines);
        TclHttpRequestHeader request2;
        request2.ParseHeader(lines);
        EXPECT_EQ(Written(request2), lines.GetText());
        EXPECT_EQ(request2.GetBoundary(), request.GetBoundary()) << StringToUtf8(lines.GetText());
    }
}

TEST(HttpHeader, RequestHeaderWritesOnlyWhatIsSet) {
    TclHttpRequestHeader header;
    // A fresh request writes only the default Accept; empty properties produce no field at all.
    EXPECT_EQ(Written(header), u"Accept: */*\r\n");
    header.SetContentType(u"Application/json");
    header.SetCharSet(u"UTF-8");
    // The charset goes on the Content-Type line as an item, and the case of both values is kept as
    // given.
    EXPECT_EQ(Written(header), u"Accept: */*\r\nContent-Type: Application/json; charset=UTF-8\r\n");

    // A parsed request without Accept has none; Clear brings the default back.
    header.ParseHeader(*Lines(u"GET / HTTP/1.1\r\nHost: h\r\n\r\n"));
    // A parsed request with no Accept field leaves Accept empty rather than falling back to the
    // default.
    EXPECT_EQ(header.GetAccept(), u"");
    EXPECT_EQ(header.GetHost(), u"h");
    header.Clear();
    EXPECT_EQ(header.GetAccept(), u"*/*");

    // Written fields follow the lines already there; items go on the new line.
    auto lines = Lines(u"POST / HTTP/1.1\r\nContent-Type: text/old\r\n");
    header.SetContentType(u"text/plain");
    header.SetCharSet(u"utf-8");
    header.GetExtraFields().Add(u"X-A: 1");
    // The written fields are appended after the existing lines, so the old Content-Type stays and
    // a second one follows it.
    header.AssignHeader(*lines);
    EXPECT_EQ(lines->GetText(), u"POST / HTTP/1.1\r\nContent-Type: text/old\r\nAccept: */*\r\n"
                                u"Content-Type: text/plain; charset=utf-8\r\nX-A: 1\r\n");
}

// Typed values reach the block through the field list, which refuses any line
// break: a lone LF or CR ends a line for many servers just as CR LF does.
TEST(HttpHeader, LineBreaksInValuesAreRefusedWhenWritten) {
    // Each of CR LF, a lone LF and a lone CR is tried separately.
    for (const char16_t* lineBreak : {u"\r\n", u"\n", u"\r"}) {
        const String evil = u"x" + String(lineBreak) + u"X-Evil: 1";
        TclHttpRequestHeader header;
        header.SetUserAgent(evil);
        // Setting the value is accepted; the refusal comes only when the header is written.
        EXPECT_THROW(Written(header), EAssertionFailed);
        header.SetUserAgent(u"agent");
        header.SetContentType(u"text/plain");
        // An item value on the Content-Type line is checked in the same way as a whole field
        // value.
        header.SetCharSet(evil);
        EXPECT_THROW(Written(header), EAssertionFailed);
        header.SetCharSet(u"utf-8");
        header.GetExtraFields().Add(u"X-A: " + evil);
        EXPECT_THROW(Written(header), EAssertionFailed);

        TclHttpResponseHeader response;
        // The challenges in the authenticate list pass through the same check.
        response.GetAuthenticate().Add(u"Basic " + evil);
        EXPECT_THROW(Written(response), EAssertionFailed);
    }
}

TEST(HttpHeader, NotifiesOnlyRealChangesAndOncePerUpdate) {
    TclHttpResponseHeader header;
    int changes = 0;
    header.OnChanged = [&](TPersistent* sender) {
        EXPECT_EQ(sender, &header);
        ++changes;
    };
    header.SetServer(u"s");
    // Setting the same value a second time sends no notice.
    header.SetServer(u"s");
    EXPECT_EQ(changes, 1);
    // The comparison is case-sensitive, so "S" counts as a change from "s".
    header.SetServer(u"S");
    EXPECT_EQ(changes, 2);

    // Between BeginUpdate and EndUpdate no notice is sent, even for changes to the owned lists.
    // EndUpdate then sends one notice for the whole batch, taking the count from 2 to 3.
    header.BeginUpdate();
    header.SetAge(u"1");
    header.SetAllow(u"GET");
    header.SetDate(u"d");
    header.GetAuthenticate().Add(u"Basic");
    header.GetExtraFields().Add(u"X: 1");
    EXPECT_EQ(changes, 2);
    header.EndUpdate();
    EXPECT_EQ(changes, 3);

    // A parse sends a single notice for the whole block, however many fields it changes.
    header.ParseHeader(*Lines(kServerBlocks[1]));
    EXPECT_EQ(changes, 4);
    // Outside an update, a change to an owned list notifies the header directly.
    header.GetExtraFields().Add(u"Y: 2");
    EXPECT_EQ(changes, 5);
}

TEST(HttpHeader, AssignCopiesTheSharedPartsOnly) {
    TclHttpResponseHeader response;
    response.ParseHeader(*Lines(kServerBlocks[1]));
    response.GetExtraFields().Add(u"X: 1");

    TclHttpResponseHeader copy;
    copy.Assign(&response);
    // A copy between headers of the same type is compared by its written form, so every field is
    // covered.
    EXPECT_EQ(Written(copy), Written(response));

    TclHttpRequestHeader request;
    request.SetHost(u"h");
    // Assign from a response copies only the shared entity parts: Host, which only a request has,
    // keeps its value, while the charset and extra fields are copied.
    request.Assign(&response);
    EXPECT_EQ(request.GetHost(), u"h");
    EXPECT_EQ(request.GetCharSet(), u"utf-8");
    EXPECT_EQ(request.GetExtraFields().GetText(), u"X: 1\r\n");

    TStringList notAHeader;
    // A source that is not a header, or a null one, raises EConvertError.
    EXPECT_THROW(request.Assign(&notAHeader), EConvertError);
    EXPECT_THROW(request.Assign(nullptr), EConvertError);
}
