#pragma once
// Settings and flags that one thread writes and others read at each use, where a reader is content
// with either the old or the new value. Reads and writes look like plain ones but are relaxed atomics,
// so a setting changed by the GUI thread while an audio thread reads it is not a data race.
#include <atomic>
#include <type_traits>

template <typename T>
class Relaxed {
  public:
    constexpr Relaxed(T value = T{}) noexcept : m_value(value) {}
    Relaxed(const Relaxed&) = delete;
    Relaxed& operator=(const Relaxed&) = delete;

    operator T() const noexcept { return m_value.load(std::memory_order_relaxed); }
    Relaxed& operator=(T value) noexcept {
        m_value.store(value, std::memory_order_relaxed);
        return *this;
    }

    // The underlying atomic, for the few places that need an exchange or another ordering.
    std::atomic<T>& Atomic() noexcept { return m_value; }

  private:
    std::atomic<T> m_value;
};

// The same relaxed access to an element of a plain array: for tables too large to construct element by
// element, which live in zeroed memory instead (platform/zeroed_block.h).
template <typename T>
inline void StoreRelaxed(T& slot, std::type_identity_t<T> value) noexcept {
    std::atomic_ref<T>(slot).store(value, std::memory_order_relaxed);
}
template <typename T>
inline T LoadRelaxed(const T& slot) noexcept {
    return std::atomic_ref<T>(const_cast<T&>(slot)).load(std::memory_order_relaxed);
}
