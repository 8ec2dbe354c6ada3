#include "platform/virtual_cable.h"

#include <algorithm>
#include <cstring>

VirtualCable& VirtualCable::Instance() {
    static VirtualCable cable;
    return cable;
}

void VirtualCable::Deliver(uint32_t key, const uint8_t* bytes, uint32_t count) {
    if (count == 0 || m_listenKey.load(std::memory_order_acquire) != key) return;
    const uint64_t write = m_writePos.load(std::memory_order_relaxed);
    const uint64_t read = m_readPos.load(std::memory_order_acquire);
    if (kRingBytes - (write - read) < count) {
        m_dropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    const uint32_t at = static_cast<uint32_t>(write % kRingBytes);
    const uint32_t first = std::min(count, kRingBytes - at);
    std::memcpy(m_ring + at, bytes, first);
    std::memcpy(m_ring, bytes + first, count - first);
    m_writePos.store(write + count, std::memory_order_release);
    m_data.Signal();
}

void VirtualCable::Listen(uint32_t key) {
    m_readPos.store(m_writePos.load(std::memory_order_acquire), std::memory_order_release);
    m_listenKey.store(key, std::memory_order_release);
}

uint32_t VirtualCable::Read(uint8_t* dest, uint32_t max) {
    const uint64_t read = m_readPos.load(std::memory_order_relaxed);
    const uint64_t available = m_writePos.load(std::memory_order_acquire) - read;
    const auto count = static_cast<uint32_t>(std::min<uint64_t>(available, max));
    if (count == 0) return 0;
    const uint32_t at = static_cast<uint32_t>(read % kRingBytes);
    const uint32_t first = std::min(count, kRingBytes - at);
    std::memcpy(dest, m_ring + at, first);
    std::memcpy(dest + first, m_ring, count - first);
    m_readPos.store(read + count, std::memory_order_release);
    return count;
}
