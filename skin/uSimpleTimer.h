// TSimpleTimer: a light timer without an owner, ticking through the
// platform's window-message timers on one hidden window that all timers
// share. The window lives while any timer exists.
//
// Each timer gets a 32-bit identity from a registry of live timers; the
// timer message carries it and the registry finds the timer again. A tick
// whose identity is no longer registered (a timer freed while its message
// was queued) is ignored.
#pragma once

#include "RtlPersistent.h"
#include "Windows.h"

#include <cstdint>

class TSimpleTimer : public TPersistent {
public:
    TSimpleTimer();
    TSimpleTimer(unsigned AInterval, TNotifyEvent AOnTimer);
    ~TSimpleTimer() override;
    String ClassName() const override { return u"TSimpleTimer"; }

    bool GetEnabled() const { return FEnabled; }
    // True starts the timer (nothing happens with interval 0); False stops it.
    void SetEnabled(bool value);
    unsigned GetInterval() const { return FInterval; }
    // 0 pauses a running timer (it stays Enabled); a later non-zero value
    // starts it again.
    void SetInterval(unsigned value);
    bool GetAutoDisable() const { return FAutoDisable; }
    // Set: the timer stops itself before each tick's handler runs.
    void SetAutoDisable(bool value) { FAutoDisable = value; }
    std::uint32_t TimerId() const { return FId; }
    const TNotifyEvent& GetOnTimer() const { return FOnTimer; }
    // Clearing the handler pauses a running timer, as interval 0 does.
    void SetOnTimer(TNotifyEvent value);
    int GetTag() const { return FTag; }
    void SetTag(int value) { FTag = value; }

    // Live timers and running timers of the process (for tests).
    static unsigned RefCount();
    static unsigned ActiveCount();
    // Dispatches a timer message carrying `id` as the shared window does.
    static void DispatchTimer(std::uint32_t id);

private:
    void Start();
    void Stop();
    void KillPlatformTimer();

    std::uint32_t FId = 0;
    bool FEnabled = false;
    unsigned FInterval = 1000;
    bool FAutoDisable = false;
    TNotifyEvent FOnTimer;
    int FTag = 0;
};
