// The body-length decision and the body reader behind it, on arbitrary
// responses. The first byte seeds the pieces, the second picks the method;
// whole, in pieces or one byte per read, the status, the body and the error
// (if any) are the same, and a body is never longer than its length says.
#include "http_exchange.h"

#include "clStreams.h"
#include "clZLibBase.h"

#include <cstdlib>

namespace {

struct TRun {
    http_fuzz::THead Head;
    std::int64_t Length = 0;
    TBytes Body;
    // 1: socket error, 2: chunked framing, 3: gzip data; with the code.
    int ErrorKind = 0;
    int Error = 0;
};

TRun Run(const std::uint8_t* AData, std::size_t ASize, std::uint32_t ASeed, int AReadSize,
         StringView AMethod) {
    TScriptedConnection connection(http_fuzz::Pieces(AData, ASize, ASeed));
    TclHttpResponseHeader header;
    TRun r;
    r.Head = http_fuzz::ReadHead(connection, AReadSize, header);
    if (r.Head.Error != 0) return r;
    r.Length = TclHttpUtils::GetResponseLength(AMethod, r.Head.Head.StatusCode, header);
    if (r.Length < -1) std::abort();
    TBytesStream body;
    try {
        TclHttpUtils::ReceiveBody(connection, r.Head.Head, AMethod, header, body);
    } catch (const EclSocketError& e) {
        r.ErrorKind = 1;
        r.Error = e.ErrorCode();
    } catch (const EclStreamError&) {
        r.ErrorKind = 2;
    } catch (const EclZLibError& e) {
        r.ErrorKind = 3;
        r.Error = e.ErrorCode();
    }
    r.Body = body.DataBytes();
    const bool plain = !SameText(header.GetTransferEncoding(), u"chunked") &&
                       LowerCase(header.GetContentEncoding()).find(u"gzip") == String::npos;
    if (plain && r.Length >= 0 && static_cast<std::int64_t>(r.Body.size()) > r.Length) std::abort();
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::uint32_t seed = data[0] | 0x100u;
    static const char16_t* const kMethods[] = {u"GET", u"HEAD", u"CONNECT", u"POST"};
    const StringView method = kMethods[data[1] % 4];
    data += 2;
    size -= 2;
    const TRun whole = Run(data, size, 0, 8192, method);
    const TRun split = Run(data, size, seed, 8192, method);
    const TRun single = Run(data, size, 0, 1, method);
    for (const TRun* other : {&split, &single}) {
        if (!http_fuzz::SameHead(whole.Head, other->Head)) std::abort();
        if (whole.Length != other->Length || whole.ErrorKind != other->ErrorKind ||
            whole.Error != other->Error)
            std::abort();
        // Output still inside the gzip window when an error is found depends
        // on the split.
        if (whole.ErrorKind == 0 && whole.Body != other->Body) std::abort();
    }
    return 0;
}
