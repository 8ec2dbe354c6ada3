/*
 * Runs timer callbacks one after another on a single thread. ThreadMain sleeps on m_changed until
 * the earliest due time or a change to the list, then releases m_lock for the callback, so a
 * callback may start or kill timers itself. KillTimer waits on m_finished until a running callback
 * of that timer has returned. Due times are counted from a timer's start, so small delays do not
 * add up.
 */
#include "platform/timer_service.h"

#include <algorithm>

struct TimerService::Timer {
    uint32_t m_id;
    TimerCallback m_callback;
    uintptr_t m_user;
    bool m_periodic;
    Clock::duration m_period;
    Clock::time_point m_start;
    uint64_t m_calls = 0;  // the next call is number m_calls + 1, due (m_calls + 1) periods after start
    Clock::time_point m_due;
    bool m_killed = false;
    std::stop_source m_stop;
};

namespace {

thread_local std::stop_token t_currentStopToken;

constexpr uint32_t kMaxDelayMs = 1000000;

}  // namespace

TimerService::TimerService() {
    // Held until m_threadId is stored: ThreadMain takes the same lock first, so no callback runs
    // before that.
    std::lock_guard lock(m_lock);
    m_thread = std::thread([this] { ThreadMain(); });
    m_threadId = m_thread.get_id();
}

TimerService::~TimerService() {
    {
        std::lock_guard lock(m_lock);
        m_quit = true;
        for (const auto& timer : m_timers) {
            timer->m_killed = true;
            timer->m_stop.request_stop();
        }
    }
    m_changed.notify_all();
    m_thread.join();
}

uint32_t TimerService::StartTimer(uint32_t delayMs, uint32_t, TimerCallback callback, uintptr_t user,
                                  TimerMode mode) {
    if (callback == nullptr || delayMs == 0 || delayMs > kMaxDelayMs) return 0;
    auto timer = std::make_shared<Timer>();
    timer->m_callback = callback;
    timer->m_user = user;
    timer->m_periodic = mode == TimerMode::kPeriodic;
    timer->m_period = std::chrono::milliseconds(delayMs);
    timer->m_start = Clock::now();
    timer->m_due = timer->m_start + timer->m_period;
    {
        std::lock_guard lock(m_lock);
        if (m_quit) return 0;
        // Ids count up, skip 0 and never name two live timers.
        auto live = [this](uint32_t id) {
            return std::any_of(m_timers.begin(), m_timers.end(),
                               [id](const auto& t) { return t->m_id == id; });
        };
        // Matters once the counter has wrapped, when old timers may still hold low ids.
        while (m_nextId == 0 || live(m_nextId))
            ++m_nextId;
        timer->m_id = m_nextId++;
        m_timers.push_back(timer);
    }
    m_changed.notify_all();
    return timer->m_id;
}

bool TimerService::KillTimer(uint32_t timerId) {
    std::unique_lock lock(m_lock);
    const auto found = std::find_if(m_timers.begin(), m_timers.end(),
                                    [timerId](const auto& t) { return t->m_id == timerId; });
    if (timerId == 0 || found == m_timers.end()) return false;
    std::shared_ptr<Timer> timer = *found;
    // A second killer also waits for the callback, but reports that the timer was already gone.
    const bool first = !timer->m_killed;
    // Set before the lock is released, so NextDue passes this timer over from now on.
    timer->m_killed = true;
    // Release a callback that waits for this thread before waiting for the callback.
    lock.unlock();
    timer->m_stop.request_stop();
    lock.lock();
    // A callback that kills a timer must not wait here: it would be waiting for its own thread to
    // finish.
    if (!OnTimerThread()) m_finished.wait(lock, [&] { return m_runningId != timerId; });
    // Erased by value, since the list may have changed while unlocked and the timer may already be
    // gone.
    std::erase(m_timers, timer);
    lock.unlock();
    m_changed.notify_all();
    return first;
}

std::shared_ptr<TimerService::Timer> TimerService::NextDue(Clock::time_point* due) {
    std::shared_ptr<Timer> next;
    for (const auto& timer : m_timers)
        if (!timer->m_killed && (!next || timer->m_due < next->m_due)) next = timer;
    if (next) *due = next->m_due;
    return next;
}

void TimerService::Reschedule(Timer& timer, Clock::time_point now) {
    ++timer.m_calls;
    timer.m_due = timer.m_start + timer.m_period * static_cast<int64_t>(timer.m_calls + 1);
    // More than a whole period behind: skip to the latest call that is due, which runs at once.
    if (now - timer.m_due > timer.m_period) {
        // With a 10 ms period, a first call that ends at 47 ms makes 20 ms the next due time, 27
        // ms behind. m_calls becomes 4 - 1 = 3 and the due time 40 ms, so the calls for 20 and 30
        // ms are dropped.
        timer.m_calls = static_cast<uint64_t>((now - timer.m_start) / timer.m_period) - 1;
        timer.m_due = timer.m_start + timer.m_period * static_cast<int64_t>(timer.m_calls + 1);
    }
}

void TimerService::ThreadMain() {
    std::unique_lock lock(m_lock);
    while (!m_quit) {
        Clock::time_point due;
        std::shared_ptr<Timer> timer = NextDue(&due);
        if (!timer) {
            m_changed.wait(lock);
            continue;
        }
        if (Clock::now() < due) {
            m_changed.wait_until(lock, due);
            // Chooses again after waking, as an earlier timer may have been added or this one
            // killed.
            continue;
        }
        m_runningId = timer->m_id;
        lock.unlock();
        t_currentStopToken = timer->m_stop.get_token();
        timer->m_callback(timer->m_id, timer->m_user);
        t_currentStopToken = std::stop_token();
        lock.lock();
        m_runningId = 0;
        // A timer killed during its callback is not scheduled again. The local shared pointer has
        // kept it alive even if KillTimer erased it from the list.
        if (timer->m_periodic && !timer->m_killed)
            Reschedule(*timer, Clock::now());
        else
            std::erase(m_timers, timer);
        m_finished.notify_all();
    }
}

TimerService& Timers() {
    static TimerService service;
    return service;
}

std::stop_token CurrentTimerStopToken() {
    // Outside a callback this is an empty token, which never reports a stop.
    return t_currentStopToken;
}
