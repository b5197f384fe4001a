// TCursor: the screen cursors a control can ask for, by the framework's
// numbers (crDefault 0 leaves the window class's cursor alone).
#pragma once

#include "Windows.h"

using TCursor = int;

inline constexpr TCursor crDefault = 0, crNone = -1, crArrow = -2, crCross = -3, crIBeam = -4,
                         crSizeNESW = -6, crSizeNS = -7, crSizeNWSE = -8, crSizeWE = -9,
                         crUpArrow = -10, crHourGlass = -11, crNo = -18, crAppStart = -19,
                         crHelp = -20, crHandPoint = -21, crSizeAll = -22;

// The platform cursor of a screen cursor; null for crDefault, crNone and
// numbers the framework does not know.
HCURSOR ScreenCursor(TCursor cursor);
