#pragma once
// Storage for large arrays that must read as zero from their owner's construction on, at no cost until
// they are used. calloc hands out a large request as fresh pages that the kernel zeroes when they are
// first touched, so nothing is written at construction. In-object arrays would be cleared by every
// constructor page by page, the application state's static ones included, and a program that never
// uses them (the command-line tool's play and record never transform or synthesise) would pay for
// megabytes of zeros at every start.
//
// Allocates once, in the constructor: an owner made before streaming starts allocates nothing on the
// audio threads.
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>

// T: a struct of arrays of plain values. Zeroed bytes are valid values of such a type, and calloc's
// memory holds one from the start without a constructor.
template <typename T>
class ZeroedBlock {
    static_assert(std::is_trivially_default_constructible_v<T> && std::is_trivially_destructible_v<T>);

  public:
    // calloc aligns to 16 bytes; the block asks for T's alignment more and starts at the first address
    // with T's alignment (64 for arrays that start on a cache line).
    ZeroedBlock() : m_raw(std::calloc(1, kRawBytes)) {
        if (m_raw == nullptr) throw std::bad_alloc();
        void* at = m_raw;
        size_t space = kRawBytes;
        m_block = static_cast<T*>(std::align(alignof(T), sizeof(T), at, space));
    }
    ~ZeroedBlock() { std::free(m_raw); }
    ZeroedBlock(const ZeroedBlock&) = delete;
    ZeroedBlock& operator=(const ZeroedBlock&) = delete;

    T* operator->() const noexcept { return m_block; }
    T& operator*() const noexcept { return *m_block; }

  private:
    static constexpr size_t kRawBytes = sizeof(T) + alignof(T);
    void* m_raw;
    T* m_block;
};
