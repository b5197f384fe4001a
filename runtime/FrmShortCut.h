// Keyboard shortcuts and accelerators of menu items: a shortcut is a virtual
// key with modifier bits (Ctrl+O is scCtrl | 'O'); an accelerator is the
// character after "&" in a caption.
#pragma once

#include "FrmMessages.h"
#include "RtlString.h"

#include <cstdint>

using TShortCut = std::uint16_t;
inline constexpr TShortCut scNone = 0, scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000;

TShortCut ShortCut(WORD key, TShiftState shift);
// "Ctrl+O", "Shift+F5", "Alt+Del"; empty for scNone.
String ShortCutToText(TShortCut shortCut);
// The reverse of ShortCutToText (modifier names in any case); scNone when the
// text names no key.
TShortCut TextToShortCut(StringView text);
// The shortcut a WM_KEYDOWN or WM_SYSKEYDOWN stands for, with the modifiers
// held as the message was taken.
TShortCut ShortCutFromKeyMessage(const TMessage& message);

// The caption without its "&" marks ("&&" stays one "&").
String StripHotkey(StringView caption);
// The accelerator of a caption, upper-cased; 0 when there is none.
char16_t GetHotkey(StringView caption);
// Whether `ch` (any case) is the caption's accelerator.
bool IsAccel(char16_t ch, StringView caption);
