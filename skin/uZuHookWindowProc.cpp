/*
 * Swaps the owner form's window procedure for this component's, and swaps it back once.
 */
#include "uZuHookWindowProc.h"

TZuHookWindowProc::TZuHookWindowProc(TComponent* owner) : TComponent(owner) {
    if (ComponentState().Contains(csDesigning)) return;
    FDestForm = dynamic_cast<TCustomForm*>(owner);
    if (!FDestForm) return;
    FOldWindowProc = FDestForm->WindowProc;
    FDestForm->WindowProc = [this](TMessage& message) { WindowProc(message); };
}

TZuHookWindowProc::~TZuHookWindowProc() {
    Unhook();
}

void TZuHookWindowProc::Unhook() {
    // Empty when the form was never hooked or is already unhooked, so repeat calls do nothing.
    if (!FOldWindowProc) return;
    FDestForm->WindowProc = std::move(FOldWindowProc);
    FOldWindowProc = nullptr;
}
