#pragma once
// A single-producer, single-consumer ring of bytes, allocated once. The producer copies a block in
// whole or not at all and never waits; the consumer takes what is there in contiguous runs. The
// positions count bytes since the start and are published after the bytes they cover (release), so
// each side sees the other's bytes complete (acquire).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/resident_pages.h"

class ByteRing {
  public:
    // capacity: a power of two.
    explicit ByteRing(size_t capacity) : m_bytes(new uint8_t[capacity]), m_capacity(capacity) {}
    ByteRing(const ByteRing&) = delete;
    ByteRing& operator=(const ByteRing&) = delete;

    size_t Capacity() const { return m_capacity; }
    // Producer: the bytes pushed and not yet consumed (perhaps fewer by now).
    size_t Waiting() const {
        return static_cast<size_t>(m_write.load(std::memory_order_relaxed) -
                                   m_read.load(std::memory_order_acquire));
    }

    // Producer. False, with nothing copied, when the block does not fit.
    bool Push(const uint8_t* data, size_t bytes) {
        const uint64_t write = m_write.load(std::memory_order_relaxed);
        if (bytes > m_capacity - (write - m_read.load(std::memory_order_acquire))) return false;
        const size_t at = static_cast<size_t>(write) & (m_capacity - 1);
        const size_t first = bytes < m_capacity - at ? bytes : m_capacity - at;
        std::memcpy(m_bytes.get() + at, data, first);
        std::memcpy(m_bytes.get(), data + first, bytes - first);
        m_write.store(write + bytes, std::memory_order_release);
        return true;
    }

    // Consumer: the longest contiguous run of waiting bytes (its length; *data points at it).
    size_t Peek(const uint8_t** data) const {
        const uint64_t read = m_read.load(std::memory_order_relaxed);
        const size_t waiting = static_cast<size_t>(m_write.load(std::memory_order_acquire) - read);
        const size_t at = static_cast<size_t>(read) & (m_capacity - 1);
        *data = m_bytes.get() + at;
        return waiting < m_capacity - at ? waiting : m_capacity - at;
    }
    // Consumer: the first bytes of the run Peek gave are done with.
    void Consume(size_t bytes) {
        m_read.store(m_read.load(std::memory_order_relaxed) + bytes, std::memory_order_release);
    }

    // Empties the ring; only while neither side runs. Also makes the whole ring resident, so that the
    // producer, an audio thread, takes no page fault as it first goes round it.
    void Clear() {
        MakePagesResident(m_bytes.get(), m_capacity);
        m_read.store(m_write.load(std::memory_order_relaxed), std::memory_order_relaxed);
    }

  private:
    std::unique_ptr<uint8_t[]> m_bytes;
    const size_t m_capacity;
    std::atomic<uint64_t> m_write{0};  // bytes pushed since the start
    std::atomic<uint64_t> m_read{0};   // bytes consumed since the start
};
