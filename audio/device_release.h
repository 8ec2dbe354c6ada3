#pragma once
// Releasing an audio device the bounded way, for both directions: every retry sleeps 10 ms and gives
// up after 100 attempts, so a device that stopped answering cannot hold up a shutdown.
#include <chrono>
#include <thread>

#include "platform/audio_types.h"

inline void SleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

inline constexpr int kReleaseRetries = 100;

// Unprepares every header that has samples, retrying while the device still holds the block, then
// clears it. Call after the device's reset, which returns every queued block. The retries run out
// while the device gives nothing back and start afresh when it gives a block back: one that stopped
// answering costs one round of retries for its whole queue, not one per block.
template <typename Device>
void UnprepareHeaders(Device& device, WaveHeader* headers, int count) {
    int retries = kReleaseRetries;
    for (int i = 0; i < count; ++i) {
        WaveHeader& header = headers[i];
        if (header.m_data == nullptr) continue;
        AudioResult result;
        while ((result = device.Unprepare(&header)) == kAudioStillPlaying && retries > 0) {
            --retries;
            SleepMs(10);
        }
        if (result != kAudioStillPlaying) retries = kReleaseRetries;
        header.Clear();
    }
}

// Closes the device, retrying while it refuses. Once Close succeeds the handle is gone.
template <typename Device>
void CloseDevice(Device& device) {
    for (int attempt = 0; attempt < kReleaseRetries; ++attempt) {
        if (device.Close() == kAudioOk) return;
        SleepMs(10);
    }
}
