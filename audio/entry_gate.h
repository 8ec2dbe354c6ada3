#pragma once
// A gate between one thread that owns some state and the threads that use it without ever waiting.
// A user enters only while the gate is open and nobody else is inside, and never waits to find out;
// the owner shuts the gate and then waits for whoever is inside to leave, after which it may change
// or release what the gate guards. The owner's wait lasts at most one user's stay.
//
// Entering and shutting use sequentially consistent operations: either the user sees the gate shut,
// or the owner sees the user inside. What the owner wrote before Open is visible to a user inside,
// and what a user did inside is visible to the owner once Shut returns.
#include <atomic>
#include <thread>

class EntryGate {
  public:
    // Owner: publishes what the gate guards.
    void Open() { m_open.store(true, std::memory_order_seq_cst); }
    // Owner: no user enters from now on; returns once the last one has left.
    void Shut() {
        m_open.store(false, std::memory_order_seq_cst);
        while (m_inside.load(std::memory_order_seq_cst))
            std::this_thread::yield();
    }
    bool IsOpen() const { return m_open.load(std::memory_order_acquire); }

    // User, any thread; never waits. False when the gate is shut or another user is inside.
    bool TryEnter() {
        if (m_inside.exchange(true, std::memory_order_seq_cst)) return false;
        if (m_open.load(std::memory_order_seq_cst)) return true;
        m_inside.store(false, std::memory_order_release);
        return false;
    }
    // User: after a successful TryEnter.
    void Leave() { m_inside.store(false, std::memory_order_release); }

  private:
    std::atomic<bool> m_open{false};
    std::atomic<bool> m_inside{false};
};
