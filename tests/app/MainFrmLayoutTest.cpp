// The main window's controls: the weather panel's labels are created, and so
// stacked, in the designed order, so the caption line lies under the numbers.
#include "FrmApplication.h"
#include "FrmLabel.h"
#include "GR32_Bindings_zu.h"
#include "TestSupport.h"
#include "WinCapture.h"
#include "WinHeadless.h"
#include "uZuSkinButton.h"
#include "uZuSkinPanel.h"
#include "uZuSkinResDM.h"
#include "uZuSkinResManager.h"
#include "unitMain.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The skin store's pictures belong to the window system they were loaded
// under: each test loads them under its own.
void FreshWindowSystem() {
    FreeSkinResManager();
    FreeZuSkinResDM();
    platform::headless::Install();
}

void CloseWindowSystem() {
    DestroyApplication();
    FreeSkinResManager();
    FreeZuSkinResDM();
}

} // namespace

TEST(MainFrmLayout, WeatherLabelsStackInTheDesignedOrder) {
    testing_support::TempDir dir;
    FreshWindowSystem();
    CreateApplication();
    Application()->MessageBoxHook = [](StringView, StringView, UINT) { return IDOK; };
    AppPath = Utf8ToString(dir.Path() + "/");
    Application()->CreateForm(MainFrm);
    std::vector<String> names;
    for (int i = 0; i < MainFrm->ZuSkinPanel1->ControlCount(); ++i)
        names.push_back(MainFrm->ZuSkinPanel1->Controls(i)->GetName());
    EXPECT_EQ(names,
              (std::vector<String>{u"Label1", u"Label2", u"lblLow", u"lblHigh", u"lblPM25"}));
    CloseWindowSystem();
    AppPath.clear();
}

// The buttons show the left half of their strips over the window, and the
// panels show only the window behind them and their labels.
TEST(MainFrmLayout, SkinControlsShowTheirPicturesOverTheWindow) {
    testing_support::TempDir dir;
    FreshWindowSystem();
    ForcePortableBindings(true); // the reference blending: opaque pixels replace
    CreateApplication();
    Application()->MessageBoxHook = [](StringView, StringView, UINT) { return IDOK; };
    Application()->OnException = [](TPersistent*, const std::exception&) {};
    AppPath = Utf8ToString(dir.Path() + "/");
    Application()->CreateForm(MainFrm);
    MainFrm->ShowForm();
    platform::headless::PumpMessages();
    const TColor32 face = WinColorToColor32(clBtnFace);
    for (TZuSkinImageButton* b : {MainFrm->ZuSkinImageButton1, MainFrm->btnReset, MainFrm->btnPrev,
                                  MainFrm->btnNext, MainFrm->btnAbout}) {
        const auto picture = platform::win::CaptureWindow(b->Handle());
        const TBitmap32& strip = *b->Pictures().SourceImage();
        ASSERT_EQ(picture.Width, 88);
        ASSERT_EQ(picture.Height, 84);
        for (int y = 0; y < 84; ++y)
            for (int x = 0; x < 88; ++x) {
                const TColor32 s = strip.GetPixel(x, y);
                ASSERT_EQ(picture.At(x, y), s >> 24 == 255 ? s : face)
                    << StringToUtf8(b->GetName()) << " " << x << "," << y;
            }
    }
    // Outside its labels the visible panel is the window's face.
    const auto panel = platform::win::CaptureWindow(MainFrm->ZuSkinPanel1->Handle());
    ASSERT_EQ(panel.Width, 479);
    for (int x = 0; x < 479; ++x) {
        EXPECT_EQ(panel.At(x, 0), face) << x;
        EXPECT_EQ(panel.At(x, 96), face) << x;
    }
    ForcePortableBindings(false);
    CloseWindowSystem();
    AppPath.clear();
}
