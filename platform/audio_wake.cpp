#include "platform/audio_wake.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>

AudioWake::AudioWake() : m_fd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

AudioWake::~AudioWake() {
    if (m_fd >= 0) close(m_fd);
}

void AudioWake::Signal() const {
    if (m_pending.exchange(true, std::memory_order_acq_rel)) return;  // already readable
    const uint64_t one = 1;
    // A full counter (never in practice) still leaves the descriptor readable, so a failed write
    // loses nothing.
    [[maybe_unused]] ssize_t n = write(m_fd, &one, sizeof one);
}

// The flag is set from a Signal's exchange until a Drain has taken its write, so without it the
// counter is empty and the Drain costs nothing. It is cleared before the counter is read; a signal
// that comes between the two has its write read here, and the flag it left set is turned back into a
// readable counter. A counter found empty while the flag was set means the signal's write is still on
// its way: the flag stays set so that the next Drain, which its write wakes, takes it. At worst the
// waiter wakes once for nothing.
void AudioWake::Drain() const {
    if (!m_pending.load(std::memory_order_acquire)) return;
    m_pending.exchange(false, std::memory_order_acq_rel);
    uint64_t count;
    if (read(m_fd, &count, sizeof count) < 0) {
        m_pending.store(true, std::memory_order_release);
        return;
    }
    if (m_pending.load(std::memory_order_acquire)) {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = write(m_fd, &one, sizeof one);
    }
}

int64_t SteadyNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int WaitForEvents(pollfd* fds, int count, int64_t deadlineNs) {
    for (;;) {
        timespec timeout{};
        timespec* limit = nullptr;
        if (deadlineNs >= 0) {
            const int64_t left = deadlineNs - SteadyNowNs();
            if (left <= 0) return 0;
            timeout.tv_sec = static_cast<time_t>(left / 1000000000);
            timeout.tv_nsec = static_cast<long>(left % 1000000000);
            limit = &timeout;
        }
        const int ready = ppoll(fds, static_cast<nfds_t>(count), limit, nullptr);
        if (ready >= 0 || errno != EINTR) return ready < 0 ? 0 : ready;
    }
}
