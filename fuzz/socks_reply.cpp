// SOCKS server replies of arbitrary bytes, read the way the stream reads
// them: each step takes only the bytes still missing. A reply that is
// accepted must end exactly where its address type says, so no byte of the
// tunnel behind it is consumed; a refusal is the only failure allowed.
#include "clSocketUtils.h"
#include "clSocks.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

template <class F> bool Accepts(F&& check) {
    try {
        check();
        return true;
    } catch (const EclSocksFirewallError&) {
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The fixed-length replies.
    Accepts([&] { CheckSocks4Reply(data, size < 8 ? size : 8); });
    Accepts([&] { CheckSocks5MethodReply(data, size < 2 ? size : 2); });
    Accepts([&] { CheckSocks5AuthReply(data, size < 2 ? size : 2); });

    // The command reply, delimited step by step.
    std::size_t have = 0;
    for (;;) {
        const std::size_t expected = Socks5ReplyLength(data, have);
        if (expected == 0 || have >= expected || have == size) break;
        const std::size_t step = expected - have;
        have += step < size - have ? step : size - have;
    }
    if (have > size) std::abort();
    if (Accepts([&] { CheckSocks5CommandReply(data, have); })) {
        const std::size_t length = data[3] == 1 ? 10 : data[3] == 4 ? 22 : 7 + data[4];
        if (data[3] != 1 && data[3] != 3 && data[3] != 4) std::abort();
        if (have != length) std::abort();
    }
    return 0;
}
