// The timer service: period without drift, one-shot timers, and kills that never deadlock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "audio_test_util.h"
#include "platform/timer_clock.h"
#include "platform/timer_service.h"
#include "platform/timer_wait.h"

namespace {

using Clock = std::chrono::steady_clock;

// Waits (bounded) until done() holds.
template <typename Done>
bool Eventually(Done done, std::chrono::milliseconds timeout = 5s) {
    // The condition is tested before the deadline, so one that already holds returns true without
    // sleeping.
    const auto limit = Clock::now() + timeout;
    while (!done()) {
        if (Clock::now() > limit) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Shared by the timer's callback and the test thread. The lock guards m_calls; the atomics can be
// polled without it.
struct CallLog {
    std::mutex m_lock;
    std::vector<Clock::time_point> m_calls;
    std::atomic<int> m_count{0};
    std::atomic<int> m_inside{0};
    std::atomic<int> m_overlaps{0};
};

void RecordCall(uint32_t, uintptr_t user) {
    auto* log = reinterpret_cast<CallLog*>(user);
    // fetch_add returns the old value, so anything but 0 means another call has not yet left the
    // callback.
    if (log->m_inside.fetch_add(1) != 0) log->m_overlaps.fetch_add(1);
    {
        std::lock_guard lock(log->m_lock);
        log->m_calls.push_back(Clock::now());
    }
    // Raised after the time is stored, so a test that sees m_count at 1 can read m_calls[0].
    log->m_count.fetch_add(1);
    log->m_inside.fetch_sub(1);
}

TEST(TimerService, APeriodicTimerKeepsItsPeriodWithoutDrift) {
    TimerService timers;
    CallLog log;
    const uint32_t id =
        timers.StartTimer(33, 1, &RecordCall, reinterpret_cast<uintptr_t>(&log), TimerMode::kPeriodic);
    ASSERT_NE(id, 0u);
    std::this_thread::sleep_for(3s);
    ASSERT_TRUE(timers.KillTimer(id));

    std::lock_guard lock(log.m_lock);
    // Three seconds at 33 ms make about 90 calls; 60 leaves room for a loaded machine.
    ASSERT_GE(log.m_calls.size(), 60u);
    const std::chrono::duration<double, std::milli> span = log.m_calls.back() - log.m_calls.front();
    // N calls span N - 1 periods. Only the first and last times count, so jitter in between
    // cancels out, while lateness that adds up at each period, say 2 ms, would raise the mean to
    // 35.
    EXPECT_NEAR(span.count() / static_cast<double>(log.m_calls.size() - 1), 33.0, 1.0);
    EXPECT_EQ(log.m_overlaps.load(), 0);
}

TEST(TimerService, AOneShotTimerFiresOnceAfterItsDelay) {
    TimerService timers;
    CallLog log;
    const auto start = Clock::now();
    const uint32_t id =
        timers.StartTimer(50, 10, &RecordCall, reinterpret_cast<uintptr_t>(&log), TimerMode::kOneShot);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(Eventually([&] { return log.m_count.load() == 1; }));
    // More than twice the 50 ms delay, so a timer that wrongly repeated would have fired again by
    // now.
    std::this_thread::sleep_for(120ms);
    EXPECT_EQ(log.m_count.load(), 1);
    {
        std::lock_guard lock(log.m_lock);
        // The start time was taken before StartTimer, so a shorter span proves that the callback
        // came early.
        EXPECT_GE(log.m_calls[0] - start, 50ms);
    }
    EXPECT_FALSE(timers.KillTimer(id)) << "a fired one-shot timer still exists";
}

TEST(TimerService, StartRefusesWhatCannotRun) {
    TimerService timers;
    // A refused start returns 0, which is why the other tests take a nonzero id as success. The
    // null user value is never dereferenced, because none of these timers may run.
    EXPECT_EQ(timers.StartTimer(0, 1, &RecordCall, 0, TimerMode::kPeriodic), 0u);
    EXPECT_EQ(timers.StartTimer(33, 1, nullptr, 0, TimerMode::kPeriodic), 0u);
    EXPECT_EQ(timers.StartTimer(1000001, 1, &RecordCall, 0, TimerMode::kOneShot), 0u);
    EXPECT_FALSE(timers.KillTimer(0));
    EXPECT_FALSE(timers.KillTimer(12345));
}

// A slow callback: it is inside for 50 ms at each call.
void SlowCall(uint32_t, uintptr_t user) {
    auto* log = reinterpret_cast<CallLog*>(user);
    log->m_inside.fetch_add(1);
    std::this_thread::sleep_for(50ms);
    log->m_inside.fetch_sub(1);
    // Raised last, after m_inside has dropped, so the count is final after a kill only if
    // KillTimer waited for the whole callback to return.
    log->m_count.fetch_add(1);
}

TEST(TimerService, AfterAKillFromAnotherThreadTheCallbackNeitherRunsNorRunsAgain) {
    TimerService timers;
    CallLog log;
    const uint32_t id =
        timers.StartTimer(5, 1, &SlowCall, reinterpret_cast<uintptr_t>(&log), TimerMode::kPeriodic);
    // The kill has to land while a call is in progress; the 50 ms sleep holds that window open.
    ASSERT_TRUE(Eventually([&] { return log.m_inside.load() == 1; }));
    ASSERT_TRUE(ReturnsWithin(5s, [&] { EXPECT_TRUE(timers.KillTimer(id)); }));
    EXPECT_EQ(log.m_inside.load(), 0) << "the callback still runs after the kill";
    const int calls = log.m_count.load();
    // Twenty periods of 5 ms, enough for a surviving timer to show itself.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(log.m_count.load(), calls) << "the callback ran after the kill";
}

struct SelfKill {
    TimerService* m_timers = nullptr;
    std::atomic<uint32_t> m_id{0};
    std::atomic<int> m_calls{0};
    // -1 until the kill has returned, then KillTimer's result as 0 or 1.
    std::atomic<int> m_killResult{-1};
};

void KillMyselfOnThirdCall(uint32_t id, uintptr_t user) {
    auto* state = reinterpret_cast<SelfKill*>(user);
    // fetch_add returns the old count, so the sum is this call's number. The kill uses the id
    // passed in, as m_id is only assigned once StartTimer has returned. It happens just once, so a
    // timer that outlived it would push m_calls past 3.
    if (state->m_calls.fetch_add(1) + 1 == 3) state->m_killResult = state->m_timers->KillTimer(id);
}

TEST(TimerService, ACallbackCanKillItsOwnTimer) {
    TimerService timers;
    SelfKill state;
    state.m_timers = &timers;
    state.m_id = timers.StartTimer(5, 1, &KillMyselfOnThirdCall, reinterpret_cast<uintptr_t>(&state),
                                   TimerMode::kPeriodic);
    // A kill that waited for the running callback would here wait for itself, and m_killResult
    // would stay at -1.
    ASSERT_TRUE(Eventually([&] { return state.m_killResult.load() != -1; }));
    EXPECT_EQ(state.m_killResult.load(), 1);
    std::this_thread::sleep_for(60ms);
    EXPECT_EQ(state.m_calls.load(), 3);
    EXPECT_FALSE(timers.KillTimer(state.m_id));
}

// The acquisition tick's pattern: post a request to the GUI thread, wait until it is served.
struct Tick {
    TimerHandshake m_paint;
    std::atomic<bool> m_requested{false};
    std::atomic<int> m_waitResult{-1};
};

void TickWaitingForPaint(uint32_t, uintptr_t user) {
    auto* tick = reinterpret_cast<Tick*>(user);
    // Armed before the request is announced, because the other thread may complete it as soon as
    // it sees m_requested.
    tick->m_paint.Arm();
    tick->m_requested = true;
    // The 30 s are far longer than the 5 s the tests allow, so a wait that is not released fails
    // them instead of passing by its own timeout.
    tick->m_waitResult = tick->m_paint.Wait(30s);
}

TEST(TimerService, AKillReleasesACallbackThatWaitsForTheKillingThread) {
    TimerService timers;
    Tick tick;
    const uint32_t id = timers.StartTimer(33, 1, &TickWaitingForPaint, reinterpret_cast<uintptr_t>(&tick),
                                          TimerMode::kPeriodic);
    // The "GUI thread" (this one) never serves the request: it kills the timer instead.
    ASSERT_TRUE(Eventually([&] { return tick.m_requested.load(); }));
    ASSERT_TRUE(ReturnsWithin(5s, [&] { EXPECT_TRUE(timers.KillTimer(id)); }));
    // Still -1 here would mean that KillTimer returned before the callback had stored its result.
    EXPECT_EQ(tick.m_waitResult.load(), 0) << "the wait did not end by the kill";
}

TEST(TimerService, AServedRequestEndsTheWaitWithSuccess) {
    TimerService timers;
    Tick tick;
    const uint32_t id = timers.StartTimer(10, 1, &TickWaitingForPaint, reinterpret_cast<uintptr_t>(&tick),
                                          TimerMode::kOneShot);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(Eventually([&] { return tick.m_requested.load(); }));
    tick.m_paint.Complete();
    ASSERT_TRUE(Eventually([&] { return tick.m_waitResult.load() != -1; }));
    EXPECT_EQ(tick.m_waitResult.load(), 1);
}

TEST(MillisecondClock, CountsMilliseconds) {
    const uint32_t before = ClockMs();
    std::this_thread::sleep_for(50ms);
    const uint32_t elapsed = ClockMs() - before;  // unsigned difference: right across the wrap too
    // Holds for whole milliseconds too: 10.9 ms and 60.9 ms read as 10 and 60, still 50 apart.
    EXPECT_GE(elapsed, 50u);
    // Loose enough for a slow machine, yet a clock counting microseconds would give at least 50000
    // and fail.
    EXPECT_LT(elapsed, 5000u);
}

}  // namespace
