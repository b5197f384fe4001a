/*
 * Maps the framework's negative cursor numbers to the platform's shared system cursors, loading
 * each by its predefined IDC_ identifier with no module handle. Numbers without a case, crDefault
 * and crNone among them, give null, so the caller keeps the window class's cursor.
 */
#include "FrmCursor.h"

HCURSOR ScreenCursor(TCursor cursor) {
    LPCWSTR shape = nullptr;
    switch (cursor) {
    case crArrow:
        shape = IDC_ARROW;
        break;
    case crCross:
        shape = IDC_CROSS;
        break;
    case crIBeam:
        shape = IDC_IBEAM;
        break;
    case crSizeNESW:
        shape = IDC_SIZENESW;
        break;
    case crSizeNS:
        shape = IDC_SIZENS;
        break;
    case crSizeNWSE:
        shape = IDC_SIZENWSE;
        break;
    case crSizeWE:
        shape = IDC_SIZEWE;
        break;
    case crUpArrow:
        shape = IDC_UPARROW;
        break;
    case crHourGlass:
        shape = IDC_WAIT;
        break;
    case crNo:
        shape = IDC_NO;
        break;
    case crAppStart:
        shape = IDC_APPSTARTING;
        break;
    case crHelp:
        shape = IDC_HELP;
        break;
    case crHandPoint:
        shape = IDC_HAND;
        break;
    case crSizeAll:
        shape = IDC_SIZEALL;
        break;
    default:
        // Returns before LoadCursorW, which would otherwise be given a null shape.
        return nullptr;
    }
    return LoadCursorW(nullptr, shape);
}
