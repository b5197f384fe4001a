// skin_demo: the skin engine's features on one window (see SkinDemo.h).
#include "FrmApplication.h"
#include "SkinDemo.h"
#include "uZuSkinResDM.h"
#include "uZuSkinResManager.h"

int main() {
    CreateApplication();
    ZuSkinResDM();
    Application()->Initialize();
    TSkinDemoForm* form = nullptr;
    Application()->CreateForm(form);
    Application()->Run();
    DestroyApplication();
    FreeSkinResManager();
    FreeZuSkinResDM();
    return 0;
}
