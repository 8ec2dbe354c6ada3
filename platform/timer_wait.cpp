#include "platform/timer_wait.h"

#include "platform/timer_service.h"

void TimerHandshake::Arm() {
    std::lock_guard lock(m_lock);
    m_completed = false;
}

void TimerHandshake::Complete() {
    {
        std::lock_guard lock(m_lock);
        m_completed = true;
    }
    m_changed.notify_all();
}

bool TimerHandshake::Wait(std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_lock);
    return m_changed.wait_for(lock, CurrentTimerStopToken(), timeout, [this] { return m_completed; });
}
