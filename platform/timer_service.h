#pragma once
// Periodic and one-shot timers on the steady clock.
//
// Contract
// - StartTimer returns the timer's id, 0 on failure (no callback, a delay outside 1..1000000 ms).
//   Every callback of a service runs on the service's one timer thread, one at a time, so a
//   periodic callback never overlaps itself, and callbacks of different timers never run at once.
// - A periodic timer's n-th call is due n periods after the start, on the steady clock: late calls
//   do not shift later ones. A call that finds itself more than a whole period late runs at once
//   and the calls it overtook are skipped.
// - After KillTimer returns, the callback is not running and will not run again; the exception is a
//   kill from inside the timer's own callback, which returns at once (the callback then simply
//   finishes). KillTimer never waits for a callback that waits in its turn for the killing thread,
//   provided the callback waits through CurrentTimerStopToken (see TimerHandshake, timer_wait.h):
//   the kill requests a stop on that token before it waits.
// - The resolution argument is accepted for callers written against coarser timers; every timer
//   is as precise as the scheduler allows.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

using TimerCallback = void (*)(uint32_t timerId, uintptr_t user);

enum class TimerMode { kOneShot, kPeriodic };

class TimerService {
  public:
    TimerService();
    // Kills every timer and ends the timer thread. Not from a callback.
    ~TimerService();
    TimerService(const TimerService&) = delete;
    TimerService& operator=(const TimerService&) = delete;

    // Any thread, callbacks included.
    uint32_t StartTimer(uint32_t delayMs, uint32_t resolutionMs, TimerCallback callback, uintptr_t user,
                        TimerMode mode);
    // Any thread, callbacks included. False when no such timer exists (a one-shot timer that has
    // already fired no longer does).
    bool KillTimer(uint32_t timerId);

  private:
    struct Timer;
    using Clock = std::chrono::steady_clock;

    void ThreadMain();
    std::shared_ptr<Timer> NextDue(Clock::time_point* due);
    void Reschedule(Timer& timer, Clock::time_point now);
    bool OnTimerThread() const { return std::this_thread::get_id() == m_threadId; }

    std::mutex m_lock;
    std::condition_variable m_changed;   // the timer thread waits on it for the next due time
    std::condition_variable m_finished;  // killers wait on it for a running callback to end
    std::vector<std::shared_ptr<Timer>> m_timers;
    uint32_t m_nextId = 1;
    uint32_t m_runningId = 0;  // the timer whose callback runs now, 0 when none
    bool m_quit = false;
    std::thread::id m_threadId;
    std::thread m_thread;
};

// The program's timers.
TimerService& Timers();

// Inside a timer callback: the stop token that the timer's kill triggers. Elsewhere: a token that
// never stops.
std::stop_token CurrentTimerStopToken();
