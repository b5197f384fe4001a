/*
 * Runs interval timers on one hidden window shared by all of them. Each TSimpleTimer registers
 * with the handler when constructed and gets a nonzero id, which it passes to SetTimer as the
 * Win32 timer id. WM_TIMER carries that id in wParam, and DispatchTimer maps it back to the timer
 * and fires OnTimer. The first timer creates the handler and the last one's destructor deletes it,
 * so timer methods rely on it existing.
 */
#include "uSimpleTimer.h"

#include "FrmApplication.h"

#include <unordered_map>

namespace {

constexpr const char16_t* kHandlerClass = u"TSimpleTimerHandler";

LRESULT HandlerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The hidden window shared by every timer, and the registry of their
// identities. It exists from the first timer to the last one's end.
class TSimpleTimerHandler {
public:
    TSimpleTimerHandler() {
        WNDCLASSW existing{};
        // The class stays registered after a handler is deleted, so a later handler reuses it
        // instead of registering it again.
        if (!GetClassInfoW(nullptr, kHandlerClass, &existing)) {
            WNDCLASSW wc{};
            wc.lpfnWndProc = HandlerProc;
            wc.lpszClassName = kHandlerClass;
            RegisterClassW(&wc);
        }
        FWindowHandle = CreateWindowExW(0, kHandlerClass, u"", WS_POPUP, 0, 0, 0, 0, nullptr,
                                        nullptr, nullptr, nullptr);
    }
    ~TSimpleTimerHandler() {
        if (FWindowHandle) DestroyWindow(FWindowHandle);
    }

    std::uint32_t AddTimer(TSimpleTimer* timer) {
        ++RefCount;
        // Identities count up and skip 0 and any still in use, so an id is
        // not handed out again while a timer holds it.
        do {
            ++FNextId;
        } while (FNextId == 0 || FTimers.count(FNextId));
        FTimers[FNextId] = timer;
        return FNextId;
    }
    void RemoveTimer(std::uint32_t id) {
        FTimers.erase(id);
        --RefCount;
    }
    TSimpleTimer* Find(std::uint32_t id) const {
        const auto it = FTimers.find(id);
        return it == FTimers.end() ? nullptr : it->second;
    }

    unsigned RefCount = 0;
    // RefCount counts registered timers and ActiveCount counts started ones; a paused timer still
    // counts as active.
    unsigned ActiveCount = 0;
    HWND FWindowHandle = nullptr;

private:
    std::unordered_map<std::uint32_t, TSimpleTimer*> FTimers;
    std::uint32_t FNextId = 0;
};

TSimpleTimerHandler* Handler = nullptr;

LRESULT HandlerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_TIMER) return DefWindowProcW(hwnd, msg, wParam, lParam);
    try {
        TSimpleTimer::DispatchTimer(static_cast<std::uint32_t>(wParam));
    } catch (...) {
        HandleFrameworkException();
    }
    return 0;
}

} // namespace

TSimpleTimer::TSimpleTimer() {
    if (!Handler) Handler = new TSimpleTimerHandler();
    FId = Handler->AddTimer(this);
}

TSimpleTimer::TSimpleTimer(unsigned AInterval, TNotifyEvent AOnTimer) : TSimpleTimer() {
    FInterval = AInterval;
    FOnTimer = std::move(AOnTimer);
}

TSimpleTimer::~TSimpleTimer() {
    if (FEnabled) Stop();
    Handler->RemoveTimer(FId);
    if (Handler->RefCount == 0) {
        delete Handler;
        Handler = nullptr;
    }
}

unsigned TSimpleTimer::RefCount() {
    return Handler ? Handler->RefCount : 0;
}

unsigned TSimpleTimer::ActiveCount() {
    return Handler ? Handler->ActiveCount : 0;
}

void TSimpleTimer::DispatchTimer(std::uint32_t id) {
    TSimpleTimer* timer = Handler ? Handler->Find(id) : nullptr;
    if (!timer) return; // a stale tick of a freed timer
    // Disabling before the handler runs lets OnTimer re-enable the timer for another tick.
    if (timer->FAutoDisable) timer->SetEnabled(false);
    if (timer->FOnTimer) timer->FOnTimer(timer);
}

void TSimpleTimer::Start() {
    if (FInterval == 0) return;
    // Stopping first keeps ActiveCount from counting one timer twice; if SetTimer then fails, the
    // timer ends disabled.
    if (FEnabled) Stop();
    if (SetTimer(Handler->FWindowHandle, FId, FInterval, nullptr) != 0) {
        FEnabled = true;
        ++Handler->ActiveCount;
    }
}

void TSimpleTimer::Stop() {
    FEnabled = false;
    KillTimer(Handler->FWindowHandle, FId); // fails harmlessly when paused
    if (Handler->ActiveCount > 0) --Handler->ActiveCount;
}

// Pauses only the platform timer: FEnabled and ActiveCount stay set, so a later Start or Stop
// still treats the timer as running.
void TSimpleTimer::KillPlatformTimer() {
    KillTimer(Handler->FWindowHandle, FId);
}

void TSimpleTimer::SetEnabled(bool value) {
    if (value)
        Start();
    else if (FEnabled)
        Stop();
}

void TSimpleTimer::SetInterval(unsigned value) {
    if (FInterval == value) return;
    FInterval = value;
    if (!FEnabled) return;
    if (value == 0)
        KillPlatformTimer();
    else
        Start();
}

void TSimpleTimer::SetOnTimer(TNotifyEvent value) {
    FOnTimer = std::move(value);
    // Clearing the handler while enabled pauses the ticks, and assigning a handler again does not
    // restart them.
    if (FEnabled && !FOnTimer) KillPlatformTimer();
}
