// Multipart bodies checked against independent parsers and producers: our
// bodies must read the same in Python's email parser and in Node's fetch
// FormData, and bodies that curl writes must load through our loader.
#include "clHttpRequest.h"
#include "clMultipartReader.h"
#include "clStreams.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using testing_support::ReadFileBytes;
using testing_support::RunCommand;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

// Writes two lower-case hex digits per byte, high nibble first, so byte 0x7F gives "7f". This
// matches the hex output of the Python and Node readers, so all outputs can be compared as plain
// text.
std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Every part as one line "name filename-or-dash hex-of-content".
const char* const kPythonReader = R"(import email.parser, email.policy, sys
body = open(sys.argv[1], "rb").read()
head = b"Content-Type: " + open(sys.argv[2], "rb").read() + b"\r\n\r\n"
msg = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(head + body)
assert msg.is_multipart() and not msg.defects, msg.defects
for part in msg.iter_parts():
    assert not part.defects, part.defects
    name = part.get_param("name", header="content-disposition")
    print(name, part.get_filename() or "-", part.get_payload(decode=True).hex())
)";

// String values are re-encoded as UTF-8 before hex. File parts print their file name, and any
// error exits with status 1 so the status check fails.
const char* const kNodeReader = R"(const fs = require("fs");
(async () => {
  const body = fs.readFileSync(process.argv[2]);
  const type = fs.readFileSync(process.argv[3], "latin1");
  const form = await new Response(body, { headers: { "content-type": type } }).formData();
  for (const [name, value] of form.entries()) {
    if (typeof value === "string")
      console.log(name, "-", Buffer.from(value, "utf8").toString("hex"));
    else
      console.log(name, value.name, Buffer.from(await value.arrayBuffer()).toString("hex"));
  }
})().catch((e) => { console.error(e); process.exit(1); });
)";

// One expected form part; the file name "-" marks a plain field instead of a file.
struct TPart {
    std::string Name;
    std::string FileName; // "-" for a form field
    std::string Content;
};

// Builds a request from the parts; file contents come from OnLoadData.
std::string BuildBody(const std::vector<TPart>& parts, std::string& contentType) {
    TclHttpRequest request;
    // Maps each file item to its bytes for OnLoadData. The map and the lambda that captures it by
    // reference live only in this function, so the body must be read before it returns.
    std::map<TclHttpRequestItem*, std::string> contents;
    for (const TPart& part : parts) {
        if (part.FileName == "-") {
            request.AddFormField(Utf8ToString(part.Name), Utf8ToString(part.Content));
        } else {
            auto* item =
                request.AddSubmitFile(Utf8ToString(part.Name), Utf8ToString(part.FileName));
            contents[item] = part.Content;
        }
    }
    // Fields alone would make a URL-encoded body.
    request.GetHeader().SetContentType(u"multipart/form-data");
    request.OnLoadData = [&](TclHttpRequest*, TclHttpRequestItem* item,
                             std::unique_ptr<TStream>& data) {
        // The map lookup with [] gives an empty content for an item that is not in the map.
        const std::string& content = contents[item];
        data = std::make_unique<TBytesStream>(TBytes(content.begin(), content.end()));
    };
    // The total size must equal the bytes actually produced, because it is what a Content-Length
    // would announce.
    const TBytes body = request.GetRequestStream()->ReadAll();
    EXPECT_EQ(request.GetTotalSize(), static_cast<std::int64_t>(body.size()));
    // The content type handed to the external readers is rebuilt from the header's boundary after
    // the body has been read.
    contentType =
        "multipart/form-data; boundary=" + StringToUtf8(request.GetHeader().GetBoundary());
    return std::string(body.begin(), body.end());
}

// The parts as the loader reads them back, in the same line form.
std::string LoadBody(const std::string& body) {
    TclHttpRequest request;
    std::string lines;
    // Gives each file part an in-memory stream to receive its bytes.
    request.OnSaveData = [](TclHttpRequest*, TclHttpRequestItem*, std::unique_ptr<TStream>& data) {
        data = std::make_unique<TBytesStream>();
    };
    // Runs once for each item the loader finishes, and turns it into the same line form as
    // Expected.
    request.OnDataAdded = [&](TclHttpRequest*, TclHttpRequestItem* item, TStream* data) {
        if (auto* field = dynamic_cast<TclFormFieldRequestItem*>(item)) {
            lines += StringToUtf8(field->GetFieldName()) + " - " +
                     Hex(StringToUtf8(field->GetFieldValue())) + "\n";
        } else if (auto* file = dynamic_cast<TclSubmitFileRequestItem*>(item)) {
            // The stream was just written to its end, so it is rewound before it is read.
            data->SetPosition(0);
            const TBytes bytes = data->ReadAll();
            lines += StringToUtf8(file->GetFieldName()) + " " + StringToUtf8(file->GetFileName()) +
                     " " + Hex(std::string(bytes.begin(), bytes.end())) + "\n";
        }
    };
    TBytesStream stream(TBytes(body.begin(), body.end()));
    // Setting the request stream loads the whole body, so the lines are complete by the time this
    // returns.
    request.SetRequestStream(&stream);
    return lines;
}

// Builds the lines the readers should print for the parts, in the same order.
std::string Expected(const std::vector<TPart>& parts) {
    std::string lines;
    for (const TPart& part : parts)
        lines += part.Name + " " + part.FileName + " " + Hex(part.Content) + "\n";
    return lines;
}

// The cases cover an empty field, CR LF inside a value, non-ASCII text and file names, binary
// bytes with a NUL and boundary-like dashes, an empty file, and a 20000-byte file. Strings with an
// embedded NUL need their length given explicitly.
const std::vector<std::vector<TPart>>& Forms() {
    static const std::vector<std::vector<TPart>> forms = {
        {{"a", "-", "hello world"}, {"b", "-", ""}, {"c", "-", "line1\r\nline2\r\n"}},
        {{"text", "-", "\xE4\xB8\xAD\xE6\x96\x87 \"quoted\" & more"},
         {"file", "data.bin", std::string("\0\x01\xFF\r\n--\r\n-", 10)},
         {"empty", "empty.txt", ""}},
        {{"upload", "r\xC3\xA9sum\xC3\xA9.pdf", std::string(20000, '\x7F') + "end"},
         {"z", "-", "last"}},
    };
    return forms;
}

} // namespace

TEST(HttpRequestMultipart, PythonEmailParserReadsOurBodies) {
    TempDir dir;
    WriteFileBytes(dir.File("read.py"), kPythonReader);
    for (const auto& form : Forms()) {
        std::string contentType;
        WriteFileBytes(dir.File("body"), BuildBody(form, contentType));
        WriteFileBytes(dir.File("type"), contentType);
        // Starting at -1 means a command that never set the status still fails.
        int status = -1;
        // Merging stderr into the output puts a reader's error text into the failure message.
        const std::string out = RunCommand("python3 " + dir.File("read.py") + " " +
                                               dir.File("body") + " " + dir.File("type") + " 2>&1",
                                           &status);
        EXPECT_EQ(status, 0) << out;
        EXPECT_EQ(out, Expected(form));
    }
}

TEST(HttpRequestMultipart, NodeFormDataReadsOurBodies) {
    TempDir dir;
    WriteFileBytes(dir.File("read.js"), kNodeReader);
    for (const auto& form : Forms()) {
        std::string contentType;
        WriteFileBytes(dir.File("body"), BuildBody(form, contentType));
        WriteFileBytes(dir.File("type"), contentType);
        int status = -1;
        const std::string out = RunCommand("node " + dir.File("read.js") + " " + dir.File("body") +
                                               " " + dir.File("type") + " 2>&1",
                                           &status);
        EXPECT_EQ(status, 0) << out;
        EXPECT_EQ(out, Expected(form));
    }
}

// A round trip through our own builder and loader, with no external tool.
TEST(HttpRequestMultipart, OurLoaderReadsOurBodies) {
    for (const auto& form : Forms()) {
        std::string contentType;
        EXPECT_EQ(LoadBody(BuildBody(form, contentType)), Expected(form));
    }
}

// The boundary comes from the loaded body's first line and stays in the
// header, so the request writes out with the same one.
TEST(HttpRequestMultipart, LoadedBodyKeepsItsBoundary) {
    // The boundary contains dashes and a dot, and the file part ends with the closing delimiter.
    const std::string body =
        "--Xy-Z.42\r\nContent-Disposition: form-data; name=\"f\"; filename=\"a.txt\"\r\n\r\n1\r\n"
        "--Xy-Z.42--\r\n";
    TclHttpRequest request;
    TBytesStream stream(TBytes(body.begin(), body.end()));
    request.SetRequestStream(&stream);
    ASSERT_EQ(request.GetItems().Count(), 1);
    // The boundary is taken from the first line without its leading "--".
    EXPECT_EQ(request.GetHeader().GetBoundary(), u"Xy-Z.42");
    TStringList lines;
    request.GetHeader().AssignHeader(lines);
    EXPECT_NE(lines.GetText().find(u"boundary=Xy-Z.42"), String::npos)
        << StringToUtf8(lines.GetText());
}

// curl posts a form to a one-shot server on the loopback interface, which
// keeps the body; the body must load into the same fields and file bytes.
TEST(HttpRequestMultipart, CurlBodiesLoad) {
    TempDir dir;
    // The file holds a NUL, CR LF and "--x", which resemble delimiter lines, plus 5000 more bytes.
    const std::string binary = std::string("\0\x01\x02\r\n--x\r\n", 10) + std::string(5000, 'b');
    WriteFileBytes(dir.File("one.bin"), binary);
    WriteFileBytes(dir.File("two.txt"), "second file\n");
    WriteFileBytes(dir.File("serve.py"), R"(import http.server, subprocess, sys, threading
out = sys.argv[1]
class Keep(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        body = self.rfile.read(int(self.headers["Content-Length"]))
        open(out + "/posted", "wb").write(body)
        self.send_response(204)
        self.end_headers()
    def log_message(self, *args): pass
server = http.server.HTTPServer(("127.0.0.1", 0), Keep)
threading.Thread(target=server.handle_request).start()
url = "http://127.0.0.1:%d/" % server.server_port
subprocess.run(["curl", "-s", "--noproxy", "*", "-H", "Expect:",
                "-F", "plain=hello world", "-F", "utf=\u00fc\u4e2d",
                "-F", "one=@" + out + "/one.bin;type=application/x-test",
                "-F", "two=@" + out + "/two.txt", url], check=True)
)");
    int status = -1;
    // The script serves one request, runs curl against it, and exits with an error if curl fails,
    // so a nonzero status stops the test.
    const std::string out =
        RunCommand("python3 " + dir.File("serve.py") + " " + dir.Path() + " 2>&1", &status);
    ASSERT_EQ(status, 0) << out;
    const std::string body = ReadFileBytes(dir.File("posted"));
    ASSERT_FALSE(body.empty());
    // The "one" part keeps only its field name and file name here; the content type curl sends is
    // not compared.
    EXPECT_EQ(LoadBody(body), "plain - " + Hex("hello world") + "\nutf - " +
                                  Hex("\xC3\xBC\xE4\xB8\xAD") + "\none one.bin " + Hex(binary) +
                                  "\ntwo two.txt " + Hex("second file\n") + "\n");
}

// A part whose header block never ends is refused once it passes the cap,
// however the bytes arrive; a large header below the cap still loads.
TEST(HttpRequestMultipart, PartHeaderBlockIsCapped) {
    // Each filler line is 1012 bytes.
    const std::string line = "X-Filler: " + std::string(1000, 'x') + "\r\n";
    std::string below;
    // The filled header stays under half the cap, so it is large but still accepted.
    while (below.size() + line.size() < MaxPartHeaderSize / 2)
        below += line;
    std::string headers;
    TclMultipartReader fine("b");
    fine.OnPartBegin = [&](const std::string& AHeader) { headers = AHeader; };
    const std::string body = "--b\r\n" + below + "\r\ndata\r\n--b--\r\n";
    fine.Write(reinterpret_cast<const std::uint8_t*>(body.data()), body.size());
    EXPECT_TRUE(fine.IsCompleted());
    // The header handed to OnPartBegin lacks the final CR LF of its last line, hence below.size()
    // - 2.
    EXPECT_EQ(headers.size(), below.size() - 2);

    // One large write and many 4096-byte writes each cross the cap: the loop sends more than
    // MaxPartHeaderSize bytes of header with no blank line.
    for (std::size_t piece : {std::size_t(1) << 20, std::size_t(4096)}) {
        TclMultipartReader endless("b");
        const std::string start = "--b\r\n";
        endless.Write(reinterpret_cast<const std::uint8_t*>(start.data()), start.size());
        // EXPECT_THROW wraps the whole loop, so a throw from any Write ends it and passes the
        // check.
        EXPECT_THROW(
            for (std::size_t sent = 0; sent <= MaxPartHeaderSize + piece; sent += piece) {
                const std::string chunk(piece, 'h');
                endless.Write(reinterpret_cast<const std::uint8_t*>(chunk.data()), chunk.size());
            },
            EclStreamError);
    }
}
