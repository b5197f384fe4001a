// The shared window-message timer: starting and stopping, ticks through
// the message queue, and identities that never reach a freed timer.
#include "WinHeadless.h"
#include "uSimpleTimer.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class SimpleTimer : public ::testing::Test {
protected:
    void SetUp() override { platform::headless::Install(); }
    static void Wait(unsigned ms) {
        platform::headless::AdvanceClock(ms);
        platform::headless::PumpMessages();
    }
};

} // namespace

TEST_F(SimpleTimer, TicksWhileEnabledAndStopsWhenDisabled) {
    int ticks = 0;
    TSimpleTimer timer(50, [&](TPersistent*) { ++ticks; });
    EXPECT_FALSE(timer.GetEnabled());
    Wait(200);
    EXPECT_EQ(ticks, 0);
    timer.SetEnabled(true);
    EXPECT_EQ(TSimpleTimer::ActiveCount(), 1u);
    Wait(60);
    EXPECT_EQ(ticks, 1);
    Wait(60);
    EXPECT_EQ(ticks, 2);
    timer.SetEnabled(false);
    EXPECT_EQ(TSimpleTimer::ActiveCount(), 0u);
    Wait(200);
    EXPECT_EQ(ticks, 2);
}

TEST_F(SimpleTimer, IntervalZeroNeverStartsAndPausesARunningTimer) {
    int ticks = 0;
    TSimpleTimer timer;
    EXPECT_EQ(timer.GetInterval(), 1000u);
    timer.SetOnTimer([&](TPersistent*) { ++ticks; });
    timer.SetInterval(0);
    timer.SetEnabled(true);
    EXPECT_FALSE(timer.GetEnabled());
    timer.SetInterval(20);
    EXPECT_FALSE(timer.GetEnabled()); // a new interval does not start a stopped timer
    timer.SetEnabled(true);
    timer.SetInterval(0); // paused, still Enabled
    EXPECT_TRUE(timer.GetEnabled());
    Wait(100);
    EXPECT_EQ(ticks, 0);
    timer.SetInterval(30); // runs again
    Wait(40);
    EXPECT_EQ(ticks, 1);
}

TEST_F(SimpleTimer, AutoDisableStopsBeforeTheHandlerRuns) {
    int ticks = 0;
    std::unique_ptr<TSimpleTimer> timer;
    timer = std::make_unique<TSimpleTimer>(10, [&](TPersistent* sender) {
        ++ticks;
        EXPECT_EQ(sender, timer.get());
        EXPECT_FALSE(timer->GetEnabled());
    });
    timer->SetAutoDisable(true);
    timer->SetEnabled(true);
    Wait(15);
    Wait(50);
    EXPECT_EQ(ticks, 1);
}

TEST_F(SimpleTimer, IdentitiesAreRegisteredAndStaleOnesIgnored) {
    int ticks = 0;
    auto first = std::make_unique<TSimpleTimer>(10, [&](TPersistent*) { ++ticks; });
    TSimpleTimer second(10, [&](TPersistent*) { ticks += 100; });
    EXPECT_NE(first->TimerId(), 0u);
    EXPECT_NE(first->TimerId(), second.TimerId());
    EXPECT_EQ(TSimpleTimer::RefCount(), 2u);
    const std::uint32_t stale = first->TimerId();
    first->SetEnabled(true);
    first.reset(); // freed while running: stopped and unregistered
    EXPECT_EQ(TSimpleTimer::RefCount(), 1u);
    EXPECT_EQ(TSimpleTimer::ActiveCount(), 0u);
    TSimpleTimer::DispatchTimer(stale); // a tick still in the queue
    Wait(50);
    EXPECT_EQ(ticks, 0);
    // A new timer never takes an identity that is still in use.
    TSimpleTimer third;
    EXPECT_NE(third.TimerId(), second.TimerId());
    EXPECT_NE(third.TimerId(), stale);
}

TEST_F(SimpleTimer, ClearingTheHandlerPausesTheTimer) {
    int ticks = 0;
    TSimpleTimer timer(10, [&](TPersistent*) { ++ticks; });
    timer.SetEnabled(true);
    timer.SetOnTimer(nullptr);
    EXPECT_TRUE(timer.GetEnabled());
    Wait(50);
    EXPECT_EQ(ticks, 0);
}
