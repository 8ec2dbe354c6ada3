#pragma once
// A request that a timer callback hands to another thread and waits for: the acquisition tick asks
// the GUI thread for a paint and waits until it is done. Killing the timer releases the wait, so a
// GUI thread that kills the timer while the tick waits for it cannot deadlock.
//
//   timer callback:  handshake.Arm(); post the request; if (!handshake.Wait(timeout)) return;
//   serving thread:  do the work; handshake.Complete();
#include <chrono>
#include <condition_variable>
#include <mutex>

class TimerHandshake {
  public:
    // The timer callback, before it posts the request.
    void Arm();
    // The thread that served the request.
    void Complete();
    // The timer callback: waits until Complete, the timer's kill, or the timeout. True when the
    // request was completed.
    bool Wait(std::chrono::milliseconds timeout);

  private:
    std::mutex m_lock;
    // A plain condition variable: its notify wakes the waiter once, where one bound to its own
    // lock for stop tokens would wake it onto that lock still held.
    std::condition_variable m_changed;
    bool m_completed = false;
};
