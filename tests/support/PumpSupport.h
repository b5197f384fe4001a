// Running the message loop from a test that waits on a real display: until
// a condition holds or the time is up, dispatching whatever arrives.
#pragma once

#include "Windows.h"

#include <algorithm>

namespace testing_support {

template <class Pred> bool PumpUntil(Pred done, DWORD ms = 5000) {
    const DWORD start = GetTickCount();
    while (!done()) {
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed >= ms) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, std::min<DWORD>(50, ms - elapsed),
                                  QS_ALLINPUT);
        platform::DispatchReadyMessages();
    }
    return true;
}

} // namespace testing_support
