/*
 * Converts between shortcut values, their text and key messages, and reads accelerators from
 * captions. A shortcut keeps the virtual key in its low byte and the Shift, Ctrl and Alt bits
 * above it. KeyToText names the key byte, and ShortCutToText puts the modifier names in front of
 * that name. TextToShortCut strips modifier prefixes, then searches key codes 8 to 255 for a name
 * equal to the rest.
 */
#include "FrmShortCut.h"

#include "RtlConvert.h"

#include <array>
#include <cwctype>

namespace {

struct KeyName {
    WORD Key;
    const char16_t* Name;
};

// The keys whose names are not their own character.
constexpr std::array<KeyName, 17> kKeyNames{{
    {VK_BACK, u"BkSp"},
    {VK_TAB, u"Tab"},
    {VK_RETURN, u"Enter"},
    {VK_ESCAPE, u"Esc"},
    {VK_SPACE, u"Space"},
    {VK_PRIOR, u"PgUp"},
    {VK_NEXT, u"PgDn"},
    {VK_END, u"End"},
    {VK_HOME, u"Home"},
    {VK_LEFT, u"Left"},
    {VK_UP, u"Up"},
    {VK_RIGHT, u"Right"},
    {VK_DOWN, u"Down"},
    {VK_INSERT, u"Ins"},
    {VK_DELETE, u"Del"},
    {VK_ADD, u"Num +"},
    {VK_SUBTRACT, u"Num -"},
}};

struct Modifier {
    TShortCut Bit;
    const char16_t* Name;
};
constexpr std::array<Modifier, 3> kModifiers{
    {{scShift, u"Shift+"}, {scCtrl, u"Ctrl+"}, {scAlt, u"Alt+"}}};

// Digits and letters name themselves, and F1 to F24 read as "F" with their number (VK_F1 + 4 gives
// "F5"). Other keys come from the table, and an unnamed key gives an empty string.
String KeyToText(WORD key) {
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'))
        return String(1, static_cast<char16_t>(key));
    if (key >= VK_F1 && key < VK_F1 + 24) return u"F" + IntToStr(key - VK_F1 + 1);
    for (const KeyName& each : kKeyNames)
        if (each.Key == key) return each.Name;
    return String();
}

// Compares only the length of the prefix, case-insensitively.
bool StartsWithNoCase(StringView text, StringView prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::towupper(text[i]) != std::towupper(prefix[i])) return false;
    return true;
}

} // namespace

TShortCut ShortCut(WORD key, TShiftState shift) {
    // A key code above the low byte would overlap the modifier bits, so it gives scNone.
    if (key & 0xFF00) return scNone;
    TShortCut result = key;
    if (shift & ssShift) result |= scShift;
    if (shift & ssCtrl) result |= scCtrl;
    if (shift & ssAlt) result |= scAlt;
    return result;
}

String ShortCutToText(TShortCut shortCut) {
    // An unnamed key byte gives empty text even with modifiers set; the names always come in the
    // order Shift, Ctrl, Alt, so scCtrl | 'O' gives "Ctrl+O".
    const String key = KeyToText(shortCut & 0xFF);
    if (key.empty()) return String();
    String text;
    for (const Modifier& m : kModifiers)
        if (shortCut & m.Bit) text += m.Name;
    return text + key;
}

TShortCut TextToShortCut(StringView text) {
    TShortCut modifiers = 0;
    // Passes repeat until one finds no prefix, so modifiers may come in any order: "ctrl+shift+F5"
    // gives scCtrl | scShift | VK_F5.
    for (bool found = true; found;) {
        found = false;
        for (const Modifier& m : kModifiers) {
            const StringView name = m.Name;
            if (StartsWithNoCase(text, name)) {
                modifiers |= m.Bit;
                text.remove_prefix(name.size());
                found = true;
            }
        }
    }
    // The rest must equal a key name exactly, in any case, so "o" gives 'O'. The lowest key code
    // with that name wins.
    for (WORD key = 8; key <= 255; ++key) {
        const String name = KeyToText(key);
        if (!name.empty() && name.size() == text.size() && StartsWithNoCase(text, name))
            return static_cast<TShortCut>(modifiers | key);
    }
    return scNone;
}

TShortCut ShortCutFromKeyMessage(const TMessage& message) {
    TShiftState shift = 0;
    // A negative GetKeyState means the key was down as the message was taken.
    if (GetKeyState(VK_SHIFT) < 0) shift |= ssShift;
    if (GetKeyState(VK_CONTROL) < 0) shift |= ssCtrl;
    // Bit 29 of the key data: Alt was held (a WM_SYSKEYDOWN).
    if (GetKeyState(VK_MENU) < 0 || (message.LParam & 0x20000000)) shift |= ssAlt;
    return ShortCut(static_cast<WORD>(message.WParam), shift);
}

// An "&" with a character after it is dropped and that character kept, so "Save &As" gives "Save
// As" and "&&" gives "&"; a trailing "&" stays.
String StripHotkey(StringView caption) {
    String result;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&' && i + 1 < caption.size()) ++i;
        result.push_back(caption[i]);
    }
    return result;
}

char16_t GetHotkey(StringView caption) {
    return static_cast<char16_t>(std::towupper(platform::win::AcceleratorOf(caption)));
}

bool IsAccel(char16_t ch, StringView caption) {
    const char16_t hotkey = GetHotkey(caption);
    // A caption with no accelerator gives 0, which never matches, even for a ch of 0.
    return hotkey != 0 && hotkey == static_cast<char16_t>(std::towupper(ch));
}
