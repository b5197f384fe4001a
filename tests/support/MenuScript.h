// Drives a modal menu loop from the inside: while the loop waits, a thread
// timer runs one step per tick (a key press, a pointer move, a check). When
// the steps run out and a menu is still open, it is closed and the script
// reports it, so a test that expected the menu to close fails instead of
// hanging.
#pragma once

#include "FrmMenus.h"
#include "Windows.h"

#include <deque>
#include <functional>
#include <utility>
#include <vector>

class MenuScript {
public:
    using Step = std::function<void()>;
    explicit MenuScript(std::deque<Step> steps, UINT intervalMs = 20) : FSteps(std::move(steps)) {
        Current() = this;
        FTimer = SetTimer(nullptr, 0, intervalMs, &MenuScript::Tick);
    }
    ~MenuScript() {
        KillTimer(nullptr, FTimer);
        Current() = nullptr;
    }
    MenuScript(const MenuScript&) = delete;
    MenuScript& operator=(const MenuScript&) = delete;

    // A menu was still open after the last step.
    bool ForcedClose() const { return FForcedClose; }
    int Ticks() const { return FTicks; }

private:
    static MenuScript*& Current() {
        static MenuScript* current = nullptr;
        return current;
    }
    static void Tick(HWND, UINT, UINT_PTR, DWORD) {
        MenuScript* self = Current();
        if (!self) return;
        ++self->FTicks;
        if (!self->FSteps.empty()) {
            Step step = std::move(self->FSteps.front());
            self->FSteps.pop_front();
            step();
            return;
        }
        if (GetOpenMenuWindow()) {
            self->FForcedClose = true;
            EndMenu();
        }
    }
    std::deque<Step> FSteps;
    UINT_PTR FTimer = 0;
    int FTicks = 0;
    bool FForcedClose = false;
};

// A menu item owned by `owner` under `parent` whose click appends its
// caption to `clicks`.
inline TMenuItem* AddRecordingItem(TComponent* owner, TMenuItem* parent, StringView caption,
                                   std::vector<String>& clicks) {
    auto* item = new TMenuItem(owner);
    item->SetCaption(caption);
    item->OnClick = [&clicks, item](TPersistent*) { clicks.push_back(item->GetCaption()); };
    parent->Add(item);
    return item;
}
