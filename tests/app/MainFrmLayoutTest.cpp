// The main window's controls: the weather panel's labels are created, and so
// stacked, in the designed order, so the caption line lies under the numbers.
#include "FrmApplication.h"
#include "FrmLabel.h"
#include "TestSupport.h"
#include "WinHeadless.h"
#include "uZuSkinPanel.h"
#include "unitMain.h"

#include <gtest/gtest.h>

#include <vector>

TEST(MainFrmLayout, WeatherLabelsStackInTheDesignedOrder) {
    testing_support::TempDir dir;
    platform::headless::Install();
    CreateApplication();
    Application()->MessageBoxHook = [](StringView, StringView, UINT) { return IDOK; };
    AppPath = Utf8ToString(dir.Path() + "/");
    Application()->CreateForm(MainFrm);
    std::vector<String> names;
    for (int i = 0; i < MainFrm->ZuSkinPanel1->ControlCount(); ++i)
        names.push_back(MainFrm->ZuSkinPanel1->Controls(i)->GetName());
    EXPECT_EQ(names,
              (std::vector<String>{u"Label1", u"Label2", u"lblLow", u"lblHigh", u"lblPM25"}));
    DestroyApplication();
    AppPath.clear();
}
