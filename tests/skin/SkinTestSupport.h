// A headless scene for the skin controls: a borderless form whose
// skinned form has a known background picture, so every pixel a
// transparent control shows can be computed.
#pragma once

#include "FrmApplication.h"
#include "GR32_Bindings_zu.h"
#include "WinCapture.h"
#include "WinHeadless.h"
#include "uZuSkinCtrls.h"
#include "uZuSkinForm.h"
#include "uZuSkinResDM.h"
#include "uZuSkinResManager.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace skintest {

// A pattern in which neighbouring pixels differ in every channel.
inline TColor32 Pattern(int x, int y) {
    return 0xFF000000u | static_cast<TColor32>((x * 5 + y * 3) & 0xFF) << 16 |
           static_cast<TColor32>((x * 11 + 40) & 0xFF) << 8 | static_cast<TColor32>((y * 7) & 0xFF);
}

inline void FillPattern(TBitmap32& bitmap, int width, int height) {
    bitmap.SetSize(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap.SetPixel(x, y, Pattern(x, y));
}

// The store's pictures live in drawing objects of the window system that
// was in place when they were loaded; a fresh window system has none, so
// the store is loaded again under each test's.
inline void FreeStore() {
    FreeSkinResManager();
    FreeZuSkinResDM();
}

// A fresh headless window system, picture store and application for each
// test, with the raster library's portable blending (exact pixels).
class SkinHeadless : public ::testing::Test {
protected:
    void SetUp() override {
        FreeStore();
        platform::headless::Install();
        ForcePortableBindings(true);
        CreateApplication();
    }
    void TearDown() override {
        ForcePortableBindings(false);
        DestroyApplication();
        FreeStore();
    }
};

class SkinScene : public ::testing::Test {
protected:
    static constexpr int kWidth = 320, kHeight = 200;

    void SetUp() override {
        FreeStore();
        platform::headless::Install();
        CreateApplication();
        Form = new TForm(Application());
        Form->SetBorderStyle(bsNone);
        Form->SetBounds(0, 0, kWidth, kHeight);
        // The skinned form registers itself; with no custom picture it keeps
        // the pattern put into its picture.
        Skin = new TZuSkinForm(Form);
        Skin->SetStyle(ssPicture);
        FillPattern(*Skin->BackgroundPicture(), kWidth, kHeight);
    }
    void TearDown() override {
        DestroyApplication();
        FreeStore();
    }
    // Shown, and past the skin's start-up hiding (the window stays fully
    // transparent until it has been painted once).
    void Show() {
        Form->ShowForm();
        platform::headless::PumpMessages();
        platform::headless::AdvanceClock(kStartHidingMs);
        platform::headless::PumpMessages();
    }
    static constexpr std::uint32_t kStartHidingMs = 30;
    // The control as the screen shows it (0xAARRGGBB, alpha 255).
    static platform::win::WindowPicture Capture(TWinControl* control) {
        platform::headless::PumpMessages();
        return platform::win::CaptureWindow(control->Handle());
    }
    static POINT Centre(TWinControl* control) {
        RECT rc;
        GetWindowRect(control->Handle(), &rc);
        return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    }
    static void MoveTo(POINT pt) {
        platform::headless::MouseMove(pt.x, pt.y);
        platform::headless::PumpMessages();
    }
    static void Press() {
        platform::headless::MouseDown();
        platform::headless::PumpMessages();
    }
    static void Release() {
        platform::headless::MouseUp();
        platform::headless::PumpMessages();
    }

    TForm* Form = nullptr;
    TZuSkinForm* Skin = nullptr;
};

} // namespace skintest
