/*
 * Carries what one device thread plays to the thread that captures it, without a lock. Deliver
 * copies a block into the ring, stamps its end and then publishes the new write position; Read
 * copies bytes out and works back from the stamp to the time its last byte was played. Positions
 * count bytes and keep growing; only their remainder is an index into the ring.
 */
#include "platform/virtual_cable.h"

#include <algorithm>
#include <cstring>

VirtualCable& VirtualCable::Instance() {
    static VirtualCable cable;
    return cable;
}

void VirtualCable::Deliver(uint32_t key, const uint8_t* bytes, uint32_t count, int64_t endNs) {
    if (count == 0 || m_listenKey.load(std::memory_order_acquire) != key) return;
    const uint64_t write = m_writePos.load(std::memory_order_relaxed);
    const uint64_t read = m_readPos.load(std::memory_order_acquire);
    if (kRingBytes - (write - read) < count) {
        m_dropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    const uint32_t at = static_cast<uint32_t>(write % kRingBytes);
    // A block that crosses the ring's end is split: with 100 bytes left there, a count of 300 puts
    // 100 at the end and 200 at the start.
    const uint32_t first = std::min(count, kRingBytes - at);
    std::memcpy(m_ring + at, bytes, first);
    std::memcpy(m_ring, bytes + first, count - first);
    // Stamped before the write position is published, so an input that sees these bytes also finds
    // a stamp that covers them.
    Stamp(write + count, endNs);
    m_writePos.store(write + count, std::memory_order_release);
    m_data.Signal();
}

void VirtualCable::Listen(uint32_t key) {
    m_readPos.store(m_writePos.load(std::memory_order_acquire), std::memory_order_release);
    m_listenKey.store(key, std::memory_order_release);
}

uint32_t VirtualCable::Read(uint8_t* dest, uint32_t max, uint32_t bytesPerSecond, int64_t* endNs) {
    const uint64_t read = m_readPos.load(std::memory_order_relaxed);
    const uint64_t available = m_writePos.load(std::memory_order_acquire) - read;
    const auto count = static_cast<uint32_t>(std::min<uint64_t>(available, max));
    if (count == 0) return 0;
    const uint32_t at = static_cast<uint32_t>(read % kRingBytes);
    const uint32_t first = std::min(count, kRingBytes - at);
    std::memcpy(dest, m_ring + at, first);
    std::memcpy(dest + first, m_ring, count - first);
    // Moved only after the copy, since the output may overwrite this space from here on.
    m_readPos.store(read + count, std::memory_order_release);
    // The stamp is at least as new as the bytes taken; the bytes after them were played later.
    uint64_t stampPos = 0;
    int64_t stampNs = 0;
    ReadStamp(&stampPos, &stampNs);
    // With 1,920 newer bytes behind the last one taken, at 192,000 bytes per second, that byte was
    // played 10 ms before the stamp.
    const uint64_t after = stampPos >= read + count ? stampPos - (read + count) : 0;
    *endNs = stampNs - FramesToNs(after, std::max(bytesPerSecond, 1u));
    return count;
}

void VirtualCable::Stamp(uint64_t pos, int64_t ns) {
    const uint32_t seq = m_stampSeq.load(std::memory_order_relaxed);
    m_stampSeq.store(seq + 1, std::memory_order_relaxed);
    // Keeps the odd count ahead of both stores; without it the input could pair a new position
    // with an old time.
    std::atomic_thread_fence(std::memory_order_release);
    m_stampPos.store(pos, std::memory_order_relaxed);
    m_stampNs.store(ns, std::memory_order_relaxed);
    m_stampSeq.store(seq + 2, std::memory_order_release);
}

// The writer holds the pair for a few stores at most, so the retry ends at once.
void VirtualCable::ReadStamp(uint64_t* pos, int64_t* ns) const {
    for (;;) {
        const uint32_t before = m_stampSeq.load(std::memory_order_acquire);
        *pos = m_stampPos.load(std::memory_order_relaxed);
        *ns = m_stampNs.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if ((before & 1) == 0 && m_stampSeq.load(std::memory_order_relaxed) == before) return;
    }
}
