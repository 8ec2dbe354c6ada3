#pragma once
// Waking a device thread: an event counter (eventfd) that any thread signals and the device thread
// polls together with the device's own descriptors.
#include <poll.h>

#include <atomic>
#include <cstdint>

class AudioWake {
  public:
    AudioWake();
    ~AudioWake();
    AudioWake(const AudioWake&) = delete;
    AudioWake& operator=(const AudioWake&) = delete;

    bool Valid() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }
    // Any thread; never blocks. Signals that arrive while one is pending cost no system call.
    void Signal() const;
    // The waiting thread: forget the signals seen so far (no system call when there were none). The
    // waiter must look at the state the signals announce after Drain returns; a signal that comes
    // during or after Drain leaves the descriptor readable, so the next wait returns at once.
    void Drain() const;

  private:
    int m_fd;
    mutable std::atomic<bool> m_pending{false};  // a signal's write is in the counter or on its way
};

// The steady clock in nanoseconds, the time base of every device deadline.
int64_t SteadyNowNs();

// Waits until one of fds is ready or the steady clock reaches deadlineNs (a negative deadline waits
// without a time limit). Returns the number of ready descriptors, 0 at the deadline.
int WaitForEvents(pollfd* fds, int count, int64_t deadlineNs);
