// Running the message loop from a test that waits on a real display: until
// a condition holds or the time is up, dispatching whatever arrives. And a
// quit request posted from inside a wait, as a closed main window makes it.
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

// Posts WM_QUIT from a timer `ms` from now, so it arrives while a wait runs.
inline void PostQuitAfter(UINT ms) {
    SetTimer(nullptr, 0, ms, [](HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        PostQuitMessage(0);
    });
}

// Takes a pending WM_QUIT off the queue; false when there is none. A wait
// that ends on the quit leaves it posted for the program's own loop.
inline bool TakeQuitMessage() {
    MSG msg;
    return PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
}

} // namespace testing_support
