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
    AppPath = CachePath = Utf8ToString(dir.Path() + "/");
    Application()->CreateForm(MainFrm);
    std::vector<String> names;
    for (int i = 0; i < MainFrm->ZuSkinPanel1->ControlCount(); ++i)
        names.push_back(MainFrm->ZuSkinPanel1->Controls(i)->GetName());
    EXPECT_EQ(names,
              (std::vector<String>{u"Label1", u"Label2", u"lblLow", u"lblHigh", u"lblPM25"}));
    CloseWindowSystem();
    AppPath.clear();
    CachePath.clear();
}
