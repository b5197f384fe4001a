// A compositing manager (xcompmgr) for display tests of layered windows:
// started on the display unless one runs already, ready once it owns the
// compositing selection, stopped with the returned process (null when one
// was running before). The test links Xlib.
#pragma once

#include "PeerProcess.h"

#include <X11/Xlib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

inline void StartCompositor(Display* display, std::unique_ptr<PeerProcess>& compositor) {
    const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
    const Atom selection = XInternAtom(display, name.c_str(), False);
    if (XGetSelectionOwner(display, selection)) return;
    compositor = std::make_unique<PeerProcess>(std::vector<std::string>{"/usr/bin/xcompmgr"});
    ASSERT_TRUE(compositor->Running());
    for (int i = 0; i < 200 && !XGetSelectionOwner(display, selection); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    ASSERT_NE(XGetSelectionOwner(display, selection), 0u) << "xcompmgr did not start";
}

} // namespace testing_support
