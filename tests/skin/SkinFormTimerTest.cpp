// The skinned form's one-shot timers: each ends only itself, so a frame
// repaint that falls due first cannot cancel the end of the start-up hiding.
#include "SkinTestSupport.h"

namespace {

TEST(SkinFormTimers, FormShowsEvenWhenARepaintFallsDueFirst) {
    skintest::FreeStore();
    platform::headless::Install();
    CreateApplication();
    auto* form = new TForm(Application());
    form->SetBorderStyle(bsSizeable);
    form->SetBounds(10, 10, 300, 200);
    new TZuSkinForm(form);
    form->HandleNeeded();
    // A size change starts the frame repaint (50 ms); the showing 45 ms
    // later starts the end of the hiding (30 ms), due after the repaint.
    form->SetBounds(10, 10, 320, 220);
    platform::headless::AdvanceClock(45);
    form->ShowForm();
    platform::headless::AdvanceClock(100);
    platform::headless::PumpMessages();
    BYTE alpha = 0;
    DWORD flags = 0;
    const bool layered = GetLayeredWindowAttributes(form->Handle(), nullptr, &alpha, &flags);
    EXPECT_TRUE(!layered || alpha == 255) << "the form stayed invisible";
    DestroyApplication();
    skintest::FreeStore();
}

} // namespace
