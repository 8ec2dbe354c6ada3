// The virtual devices in real time: the output plays at the rate of its format, and the input
// receives exactly what the output plays.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <utility>

#include "audio_test_util.h"

namespace {

constexpr WaveFormat kStereo48k16 = MakePcmFormat(2, 48000, 16);
constexpr uint32_t kBlockBytes = 64 * 4;

// The output plays at the rate of its format: between two points two seconds apart, the frames it
// completed match the time that passed. The device completes blocks in batches up to 20 ms late, and
// the test thread may wake late on a busy machine; both shift a point by tens of milliseconds, so the
// rate is taken over a long span with a 3 % margin. A wrong rate (44.1 for 48 kHz is 8 %) still fails.
TEST(VirtualPacing, PlaysAtTheRateOfItsFormat) {
    CallbackLog log;
    AudioOut* out = nullptr;
    ASSERT_EQ(
        AudioOut::Open(&out, VirtualOutputId(), kStereo48k16, &LogOut, reinterpret_cast<uintptr_t>(&log)),
        kAudioOk);
    HeaderSet headers(3 * 48000 / 64, kBlockBytes);  // three seconds
    for (size_t i = 0; i < headers.size(); ++i)
        ASSERT_EQ(out->Prepare(&headers[i]), kAudioOk);
    for (size_t i = 0; i < headers.size(); ++i)
        ASSERT_EQ(out->Write(&headers[i]), kAudioOk);

    // A point: the blocks done and the time, read together as soon as a quarter second has played.
    const auto point = [&](size_t atLeast) {
        EXPECT_TRUE(log.WaitFor(AudioMessage::kDone, atLeast, 10s));
        const size_t done = log.Count(AudioMessage::kDone);
        return std::make_pair(done, std::chrono::steady_clock::now());
    };
    const auto [blocksFrom, from] = point(48000 / 64 / 4);
    const auto [blocksTo, to] = point(blocksFrom + 2 * 48000 / 64);
    const double seconds = std::chrono::duration<double>(to - from).count();
    const double played = static_cast<double>((blocksTo - blocksFrom) * 64) / 48000.0;
    EXPECT_NEAR(played / seconds, 1.0, 0.03) << played << " s played in " << seconds << " s";
    ASSERT_TRUE(log.WaitFor(AudioMessage::kDone, headers.size(), 10s));
    EXPECT_EQ(out->Close(), kAudioOk);
}

TEST(VirtualLoopBack, TheInputReceivesExactlyTheBytesPlayedInOrder) {
    // The input gives every block back until the test is over.
    struct Capture {
        CallbackLog m_log;
        std::atomic<bool> m_giveBack{true};
    } capture;
    auto callback = [](AudioIn* device, AudioMessage message, uintptr_t instance, WaveHeader* header) {
        auto* c = reinterpret_cast<Capture*>(instance);
        c->m_log.Add(message, header);
        if (message == AudioMessage::kData && c->m_giveBack) device->AddBuffer(header);
    };
    AudioIn* in = nullptr;
    ASSERT_EQ(
        AudioIn::Open(&in, VirtualInputId(), kStereo48k16, callback, reinterpret_cast<uintptr_t>(&capture)),
        kAudioOk);
    HeaderSet inHeaders(32, kBlockBytes);
    for (size_t i = 0; i < inHeaders.size(); ++i) {
        ASSERT_EQ(in->Prepare(&inHeaders[i]), kAudioOk);
        ASSERT_EQ(in->AddBuffer(&inHeaders[i]), kAudioOk);
    }
    ASSERT_EQ(in->Start(), kAudioOk);

    // A pattern without zero bytes, so it stands out from the silence around it; blocks of odd
    // sizes, so the input's blocks do not line up with the output's.
    CallbackLog outLog;
    AudioOut* out = nullptr;
    ASSERT_EQ(
        AudioOut::Open(&out, VirtualOutputId(), kStereo48k16, &LogOut, reinterpret_cast<uintptr_t>(&outLog)),
        kAudioOk);
    HeaderSet outHeaders(120, 37 * 4);
    std::vector<uint8_t>& played = outHeaders.Memory();
    for (size_t i = 0; i < played.size(); ++i)
        played[i] = static_cast<uint8_t>(1 + i % 251);
    for (size_t i = 0; i < outHeaders.size(); ++i) {
        ASSERT_EQ(out->Prepare(&outHeaders[i]), kAudioOk);
        ASSERT_EQ(out->Write(&outHeaders[i]), kAudioOk);
    }
    ASSERT_TRUE(outLog.WaitFor(AudioMessage::kDone, outHeaders.size()));
    // Two more input blocks: what follows the pattern is captured as silence.
    const size_t blocksNow = capture.m_log.Count(AudioMessage::kData);
    ASSERT_TRUE(capture.m_log.WaitFor(AudioMessage::kData, blocksNow + 2));
    capture.m_giveBack = false;
    ASSERT_EQ(in->Reset(), kAudioOk);
    EXPECT_EQ(in->Close(), kAudioOk);
    EXPECT_EQ(out->Close(), kAudioOk);

    const std::vector<uint8_t> captured = capture.m_log.Captured();
    const auto first = std::find_if(captured.begin(), captured.end(), [](uint8_t b) { return b != 0; });
    ASSERT_GE(static_cast<size_t>(captured.end() - first), played.size()) << "bytes were lost";
    EXPECT_TRUE(std::equal(played.begin(), played.end(), first)) << "the bytes differ from those played";
    EXPECT_TRUE(std::all_of(first + static_cast<long>(played.size()), captured.end(), [](uint8_t b) {
        return b == 0;
    })) << "bytes after the pattern";
}

}  // namespace
