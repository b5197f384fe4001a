// The pop-up menu hook: while any skinned form lives, the platform's menu
// selection fade is off and every pop-up menu window ("#32768") the window
// system creates loses its drop shadow and gets the skin's window procedure,
// which leaves frame and background to the skinned menu's own drawing. The
// fade setting lives inside this process: nothing system-wide changes.
#pragma once

#include "WinTypes.h"

// Counted: the first call installs the hook, the last release removes it
// and puts the fade setting back.
void AcquireMenuHook();
void ReleaseMenuHook();
bool MenuHookInstalled();

// Set while the platform paints pop-up menus itself; a skinned pop-up menu
// clears it when it measures an item and sets it again once it has drawn
// one. It starts set, so without skinned menus every menu looks as usual.
bool MenuPaintedByPlatform();
void SetMenuPaintedByPlatform(bool value);

// The skin's procedure for pop-up menu windows (exposed for tests).
LRESULT SkinMenuWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
