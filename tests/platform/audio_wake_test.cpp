// The wake-up of a device thread under a storm of signals from another thread: every signal wakes the
// waiter (none is lost between its Drain and its next wait), and once the signals stop the waiter
// sleeps (no descriptor is left readable, which would make it spin).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/audio_wake.h"

namespace {

TEST(AudioWake, EverySignalWakesTheWaiterAndTheWaiterSleepsOnceTheyStop) {
    constexpr int kSignals = 50000;
    constexpr int64_t kLostNs = 2'000'000'000;  // a wait this long for a signal already sent: it was lost
    AudioWake wake;
    ASSERT_TRUE(wake.Valid());
    std::atomic<int> state{0};
    std::thread signaller([&] {
        for (int i = 1; i <= kSignals; ++i) {
            state.store(i, std::memory_order_release);
            wake.Signal();
            if (i % 64 == 0) std::this_thread::yield();  // let the waiter catch up now and then
        }
    });
    int seen = 0;
    while (seen < kSignals) {
        pollfd fd{wake.Fd(), POLLIN, 0};
        if (WaitForEvents(&fd, 1, SteadyNowNs() + kLostNs) == 0) break;
        wake.Drain();
        seen = state.load(std::memory_order_acquire);
    }
    signaller.join();
    ASSERT_EQ(seen, kSignals) << "a signal was lost";

    // A write still on its way may wake the waiter once more; after that it sleeps.
    int extra = 0;
    for (;;) {
        pollfd fd{wake.Fd(), POLLIN, 0};
        if (WaitForEvents(&fd, 1, SteadyNowNs() + 50'000'000) == 0) break;
        wake.Drain();
        ASSERT_LE(++extra, 1) << "the descriptor stays readable: the waiter would spin";
    }
}

}  // namespace
