// Releasing a device's blocks stays bounded: a device that holds back its whole queue
// costs one round of retries in all (about a second), not a round per block, while a device that
// gives each block back at its second try is asked as long as it keeps answering.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "audio/device_release.h"

namespace {

// A device that answers "still playing" for a block until it has been asked holdFor times about it
// (never, with holdFor < 0).
struct HoldingDevice {
    int holdFor;
    std::vector<int> asked = std::vector<int>(256, 0);
    int calls = 0;
    WaveHeader* first = nullptr;

    AudioResult Unprepare(WaveHeader* header) {
        ++calls;
        int& n = asked[static_cast<size_t>(header - first)];
        return holdFor < 0 || n++ < holdFor ? kAudioStillPlaying : kAudioOk;
    }
};

TEST(DeviceRelease, RetriesAreBoundedOverTheWholeQueue) {
    struct Case {
        const char* name;
        int holdFor;
        int calls;  // Unprepare calls in all
    };
    constexpr int kBlocks = 32;
    const Case cases[] = {
        {"never gives a block back", -1, kBlocks + kReleaseRetries},  // the first block spends them
        {"gives nothing to hold", 0, kBlocks},
        {"gives each block back at the second try", 1, 2 * kBlocks},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::array<WaveHeader, kBlocks> headers;
        std::vector<uint8_t> samples(64);
        for (WaveHeader& h : headers) {
            h.m_data = samples.data();
            h.m_bufferLength = 64;
        }
        HoldingDevice device{c.holdFor};
        device.first = headers.data();
        UnprepareHeaders(device, headers.data(), kBlocks);
        EXPECT_EQ(device.calls, c.calls);
        for (const WaveHeader& h : headers)
            EXPECT_EQ(h.m_data, nullptr);
    }
}

}  // namespace
