// Helpers for tests of the network transport. Header only: the suites that
// include it link the transport themselves.
#pragma once

#include "clSocketUtils.h"

namespace testing_support {

// Runs `f` and returns the code of the EclSocketError it raised, 0 when it
// raised none. Other exceptions pass on.
template <class F> int SocketErrorCode(F&& f) {
    try {
        f();
    } catch (const EclSocketError& e) {
        return e.ErrorCode();
    }
    return 0;
}

} // namespace testing_support
