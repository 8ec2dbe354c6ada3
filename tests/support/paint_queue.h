#pragma once
// Paint requests of the acquisition tick, queued for the thread that plays the GUI.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "platform/timer_wait.h"

class PaintQueue {
  public:
    // Timer thread: a paint request whose handshake the GUI side completes.
    void Post(TimerHandshake& done) {
        {
            std::lock_guard lock(m_lock);
            m_pending.push_back(&done);
        }
        m_posted.notify_all();
    }
    // GUI side: the next request within the timeout, or null.
    TimerHandshake* Next(std::chrono::milliseconds timeout) {
        std::unique_lock lock(m_lock);
        if (!m_posted.wait_for(lock, timeout, [&] { return !m_pending.empty(); })) return nullptr;
        TimerHandshake* done = m_pending.front();
        m_pending.pop_front();
        return done;
    }

  private:
    std::mutex m_lock;
    std::condition_variable m_posted;
    std::deque<TimerHandshake*> m_pending;
};
