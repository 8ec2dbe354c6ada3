#include "platform/timer_wait.h"

#include <stop_token>

#include "platform/timer_service.h"

void TimerHandshake::Arm() {
    std::lock_guard lock(m_lock);
    m_completed = false;
}

// The notification goes out after the lock is let go, so the woken tick finds it free and does not
// sleep a second time on it.
void TimerHandshake::Complete() {
    {
        std::lock_guard lock(m_lock);
        m_completed = true;
    }
    m_changed.notify_all();
}

bool TimerHandshake::Wait(std::chrono::milliseconds timeout) {
    const std::stop_token stop = CurrentTimerStopToken();
    // Registered before the lock is taken: a kill that came first runs the callback here, at once.
    // Taking the lock in it means a waiter either sees the stop before it sleeps or is woken.
    const std::stop_callback wake(stop, [this] {
        { std::lock_guard lock(m_lock); }
        m_changed.notify_all();
    });
    std::unique_lock lock(m_lock);
    m_changed.wait_for(lock, timeout, [&] { return m_completed || stop.stop_requested(); });
    return m_completed;
}
