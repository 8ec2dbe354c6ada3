#pragma once
// Helpers of the device tests: a log of callback messages that tests wait on, header sets with
// their sample memory, and a bounded wait for calls that might deadlock.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio_service.h"
#include "tests/support/returns_within.h"

using namespace std::chrono_literals;

// Every message a device delivers, in order, with the captured bytes of input blocks.
class CallbackLog {
  public:
    struct Entry {
        AudioMessage m_message;
        WaveHeader* m_header;
        uint32_t m_bytes;
    };

    void Add(AudioMessage message, WaveHeader* header) {
        {
            std::lock_guard lock(m_lock);
            m_entries.push_back({message, header, header != nullptr ? header->m_bytesRecorded : 0});
            if (header != nullptr && message == AudioMessage::kData)
                m_captured.insert(m_captured.end(), header->m_data, header->m_data + header->m_bytesRecorded);
        }
        m_changed.notify_all();
    }

    // Waits until count messages of the kind have arrived; false after the timeout.
    bool WaitFor(AudioMessage message, size_t count, std::chrono::milliseconds timeout = 5s) {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, timeout, [&] { return CountLocked(message) >= count; });
    }

    size_t Count(AudioMessage message) {
        std::lock_guard lock(m_lock);
        return CountLocked(message);
    }
    std::vector<Entry> Entries() {
        std::lock_guard lock(m_lock);
        return m_entries;
    }
    std::vector<uint8_t> Captured() {
        std::lock_guard lock(m_lock);
        return m_captured;
    }

  private:
    size_t CountLocked(AudioMessage message) const {
        size_t n = 0;
        for (const Entry& e : m_entries)
            n += e.m_message == message;
        return n;
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Entry> m_entries;
    std::vector<uint8_t> m_captured;
};

inline void LogOut(AudioOut*, AudioMessage message, uintptr_t instance, WaveHeader* header) {
    reinterpret_cast<CallbackLog*>(instance)->Add(message, header);
}
inline void LogIn(AudioIn*, AudioMessage message, uintptr_t instance, WaveHeader* header) {
    reinterpret_cast<CallbackLog*>(instance)->Add(message, header);
}

// count headers of bytes bytes each, over one block of memory, unprepared.
class HeaderSet {
  public:
    HeaderSet(size_t count, uint32_t bytes) : m_memory(count * bytes), m_headers(count) {
        for (size_t i = 0; i < count; ++i) {
            m_headers[i].m_data = m_memory.data() + i * bytes;
            m_headers[i].m_bufferLength = bytes;
            m_headers[i].m_user = i;
        }
    }
    WaveHeader& operator[](size_t i) { return m_headers[i]; }
    size_t size() const { return m_headers.size(); }
    std::vector<uint8_t>& Memory() { return m_memory; }

  private:
    std::vector<uint8_t> m_memory;
    std::vector<WaveHeader> m_headers;
};

// The ids of the virtual devices: always the last entries of the lists.
inline uint32_t VirtualOutputId() {
    return AudioOutDeviceCount() - 1;
}
inline uint32_t VirtualInputId() {
    return AudioInDeviceCount() - 1;
}
