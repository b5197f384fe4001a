// The response head reader on arbitrary bytes. However the bytes arrive
// (whole, in seeded pieces, one byte per read) the head is the same, and
// nothing after it is lost or taken twice: the bytes the reader kept as the
// body's start and those it left unread always make up the rest of the input.
#include "http_exchange.h"

#include <cstdlib>

namespace {

struct TRun {
    http_fuzz::THead Head;
    std::string After; // kept bytes, then unread ones
};

TRun Run(const std::uint8_t* AData, std::size_t ASize, std::uint32_t ASeed, int AReadSize) {
    TScriptedConnection connection(http_fuzz::Pieces(AData, ASize, ASeed));
    TclHttpResponseHeader header;
    TRun r;
    r.Head = http_fuzz::ReadHead(connection, AReadSize, header);
    r.After.assign(r.Head.Head.Extra.begin(), r.Head.Head.Extra.end());
    r.After += connection.Unread();
    if (connection.FBytesToProceed != -1) std::abort();
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint32_t seed = data[0] | 0x100u;
    const TRun whole = Run(data + 1, size - 1, 0, 8192);
    const TRun split = Run(data + 1, size - 1, seed, 8192);
    const TRun single = Run(data + 1, size - 1, 0, 1);
    for (const TRun* other : {&split, &single}) {
        if (!http_fuzz::SameHead(whole.Head, other->Head)) std::abort();
        if (whole.Head.Error == 0 && whole.After != other->After) std::abort();
    }
    if (whole.Head.Error == 0 && !single.Head.Head.Extra.empty()) std::abort();
    return 0;
}
