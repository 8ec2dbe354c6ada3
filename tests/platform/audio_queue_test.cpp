// Queue semantics of the device service on the virtual devices: order, one callback per header,
// reset, the still-playing and unprepared codes, open errors, faults, and the input's hand-back.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

#include "audio_test_util.h"
#include "platform/audio_wake.h"
#include "platform/realtime.h"
#include "platform/virtual_devices.h"

namespace {

// Drives the virtual output and input through open, prepare, queue, reset and close, and checks
// the result codes, header flags and callback log. Callbacks run on a device thread, so a test
// waits on its log before it judges what has played, or relies on Reset having returned. Headers
// must be prepared before they are queued, and Close succeeds only once the queue is empty. Faults
// are injected through objects shared by the whole process, which the fixture clears around its
// tests.
constexpr WaveFormat kStereo48k16 = MakePcmFormat(2, 48000, 16);
// A block is 256 bytes and lasts 64 / 48000 s, about 1.33 ms, so a wait of 20 ms spans some 15
// blocks.
constexpr uint32_t kBlockBytes = 64 * 4;  // 64 frames of 2 x 16 bits

// The output gets the raw address of m_log as its callback instance, so a test must close the
// device before the fixture is destroyed.
class VirtualDeviceTest : public ::testing::Test {
  protected:
    // Clearing before the test as well as after it keeps a fault set elsewhere in the process from
    // changing the first open.
    void SetUp() override {
        VirtualOutputFaults().Clear();
        VirtualInputFaults().Clear();
    }
    // Some tests end with a fault still set, such as the 10-second stall or a refused format;
    // without this it would reach the next user of the virtual devices.
    void TearDown() override {
        VirtualOutputFaults().Clear();
        VirtualInputFaults().Clear();
    }

    // A gtest ASSERT needs a function that returns void, so a failed open is only recorded here
    // and callers check the pointer for null themselves.
    AudioOut* OpenOutput(const WaveFormat& format = kStereo48k16) {
        AudioOut* out = nullptr;
        EXPECT_EQ(
            AudioOut::Open(&out, VirtualOutputId(), format, &LogOut, reinterpret_cast<uintptr_t>(&m_log)),
            kAudioOk);
        return out;
    }

    // A failed ASSERT leaves this helper but not the test that called it: the test is marked
    // failed and runs on.
    static void PrepareAll(AudioOut* out, HeaderSet& headers) {
        for (size_t i = 0; i < headers.size(); ++i)
            ASSERT_EQ(out->Prepare(&headers[i]), kAudioOk);
    }

    CallbackLog m_log;
};

TEST_F(VirtualDeviceTest, OutputReturnsHeadersInOrderWithOneCallbackEach) {
    AudioOut* out = OpenOutput();
    ASSERT_NE(out, nullptr);
    HeaderSet headers(8, kBlockBytes);
    PrepareAll(out, headers);
    for (size_t i = 0; i < headers.size(); ++i)
        ASSERT_EQ(out->Write(&headers[i]), kAudioOk);
    // Close is refused while headers are queued, so the last one must be back first.
    ASSERT_TRUE(m_log.WaitFor(AudioMessage::kDone, headers.size()));
    ASSERT_EQ(out->Close(), kAudioOk);

    const std::vector<CallbackLog::Entry> log = m_log.Entries();
    // 8 headers give 10 entries: opened at index 0, done at 1 to 8, closed at 9. That is why
    // header i is looked up at i + 1 below.
    ASSERT_EQ(log.size(), headers.size() + 2);
    EXPECT_EQ(log.front().m_message, AudioMessage::kOpened);
    EXPECT_EQ(log.back().m_message, AudioMessage::kClosed);
    for (size_t i = 0; i < headers.size(); ++i) {
        EXPECT_EQ(log[i + 1].m_message, AudioMessage::kDone);
        EXPECT_EQ(log[i + 1].m_header, &headers[i]) << "header " << i << " out of order";
        // Comparing the whole flag word also proves that kInQueue is cleared and that kPrepared
        // survives playing, so a header can be written again without another Prepare.
        EXPECT_EQ(headers[i].m_flags.load(), kDone | kPrepared);
    }
}

TEST_F(VirtualDeviceTest, ResetReturnsEveryQueuedHeaderAndLeavesTheDeviceIdleAndUnpaused) {
    AudioOut* out = OpenOutput();
    ASSERT_NE(out, nullptr);
    HeaderSet headers(16, kBlockBytes);
    PrepareAll(out, headers);
    // Pausing before the writes keeps all 16 headers queued, so Reset has a full queue to return
    // whatever the timing of the device thread.
    ASSERT_EQ(out->Pause(), kAudioOk);
    for (size_t i = 0; i < headers.size(); ++i)
        ASSERT_EQ(out->Write(&headers[i]), kAudioOk);
    EXPECT_EQ(m_log.Count(AudioMessage::kDone), 0u) << "a paused device played";

    ASSERT_EQ(out->Reset(), kAudioOk);
    // Reset has returned: every header is back, in order, with its callback.
    const std::vector<CallbackLog::Entry> log = m_log.Entries();
    // 16 done entries after the opened one make 17; there is no closed entry because the device is
    // still open.
    ASSERT_EQ(log.size(), headers.size() + 1);
    for (size_t i = 0; i < headers.size(); ++i) {
        EXPECT_EQ(log[i + 1].m_header, &headers[i]);
        EXPECT_TRUE(headers[i].Done());
        EXPECT_FALSE(headers[i].m_flags.load() & kInQueue);
    }

    // Unpaused: a new block plays.
    ASSERT_EQ(out->Write(&headers[0]), kAudioOk);
    // Reset already logged 16 done messages, so only the 17th shows that the new block was played.
    EXPECT_TRUE(m_log.WaitFor(AudioMessage::kDone, headers.size() + 1));
    EXPECT_EQ(out->Close(), kAudioOk);
}

TEST_F(VirtualDeviceTest, QueuedHeadersBlockUnprepareAndClose) {
    AudioOut* out = OpenOutput();
    ASSERT_NE(out, nullptr);
    HeaderSet headers(2, kBlockBytes);
    // Must run before PrepareAll: the header has no kPrepared flag yet, and the refused write
    // leaves it free to be prepared and queued afterwards.
    EXPECT_EQ(out->Write(&headers[0]), kAudioUnprepared);
    PrepareAll(out, headers);
    // The pause holds header 0 in the queue; a running device could finish its 1.33 ms before the
    // refusals below are checked.
    ASSERT_EQ(out->Pause(), kAudioOk);
    ASSERT_EQ(out->Write(&headers[0]), kAudioOk);

    EXPECT_EQ(out->Write(&headers[0]), kAudioStillPlaying);
    EXPECT_EQ(out->Unprepare(&headers[0]), kAudioStillPlaying);
    EXPECT_EQ(out->Close(), kAudioStillPlaying);
    EXPECT_EQ(out->Unprepare(&headers[1]), kAudioOk);  // the other one is not queued

    // Reset takes header 0 off the queue, which is what lets the same Unprepare and Close calls
    // succeed now.
    ASSERT_EQ(out->Reset(), kAudioOk);
    EXPECT_EQ(out->Unprepare(&headers[0]), kAudioOk);
    EXPECT_EQ(headers[0].m_flags.load() & kPrepared, 0u);
    EXPECT_EQ(out->Close(), kAudioOk);
}

TEST_F(VirtualDeviceTest, OpenReportsTheCodeOfEachFailure) {
    struct Case {
        const char* what;
        uint32_t device;
        WaveFormat format;
        AudioResult expected;
    };
    // Stereo at 16 bits needs 4 bytes a frame. Setting 2 makes the format contradict itself while
    // its rate, depth and channel count stay supported.
    WaveFormat badAlign = kStereo48k16;
    badAlign.m_blockAlign = 2;
    WaveFormat notPcm = kStereo48k16;
    notPcm.m_formatTag = 3;
    const Case cases[] = {
        {"past the list", AudioOutDeviceCount(), kStereo48k16, kAudioBadDeviceId},
        {"far past the list", 1000, kStereo48k16, kAudioBadDeviceId},
        {"rate", VirtualOutputId(), MakePcmFormat(2, 22050, 16), kAudioBadFormat},
        {"8 bits", VirtualOutputId(), MakePcmFormat(2, 48000, 8), kAudioBadFormat},
        {"3 channels", VirtualOutputId(), MakePcmFormat(3, 48000, 16), kAudioBadFormat},
        {"block align", VirtualOutputId(), badAlign, kAudioBadFormat},
        {"not PCM", VirtualOutputId(), notPcm, kAudioBadFormat},
    };
    for (const Case& c : cases) {
        // Starts from a non-null dummy so that the null check below proves a failed Open
        // overwrites the caller's pointer.
        AudioOut* out = reinterpret_cast<AudioOut*>(1);
        EXPECT_EQ(AudioOut::Open(&out, c.device, c.format, nullptr, 0), c.expected) << c.what;
        EXPECT_EQ(out, nullptr) << c.what;
    }
    AudioIn* in = nullptr;
    // Ids run from 0 to the count less one, so the count itself is the first bad id.
    EXPECT_EQ(AudioIn::Open(&in, AudioInDeviceCount(), kStereo48k16, nullptr, 0), kAudioBadDeviceId);
    EXPECT_EQ(AudioIn::Open(&in, kAudioMapper, kStereo48k16, nullptr, 0), kAudioBadDeviceId)
        << "no input mapper";
}

TEST_F(VirtualDeviceTest, InjectedFaultsAndABusyDeviceFailTheOpen) {
    AudioOut* out = nullptr;
    // The refusal matches rate and depth but not channels, and it outlasts one attempt: the stereo
    // open and then the mono open both fail.
    VirtualOutputFaults().RefuseFormat(96000, 24);
    EXPECT_EQ(AudioOut::Open(&out, VirtualOutputId(), MakePcmFormat(2, 96000, 24), nullptr, 0),
              kAudioBadFormat);
    EXPECT_EQ(AudioOut::Open(&out, VirtualOutputId(), MakePcmFormat(1, 96000, 24), nullptr, 0),
              kAudioBadFormat);

    // The refused format is still in force here, but 48 kHz at 16 bits does not match it, so the
    // result comes from this fault alone.
    VirtualOutputFaults().FailNextOpen(kAudioNoDriver);
    EXPECT_EQ(AudioOut::Open(&out, VirtualOutputId(), kStereo48k16, nullptr, 0), kAudioNoDriver);
    EXPECT_EQ(out, nullptr);

    // The fault was for one open only; a second open of the same device finds it busy.
    out = OpenOutput();
    ASSERT_NE(out, nullptr);
    AudioOut* second = nullptr;
    EXPECT_EQ(AudioOut::Open(&second, VirtualOutputId(), kStereo48k16, nullptr, 0), kAudioAllocated);
    EXPECT_EQ(out->Close(), kAudioOk);
    // The same call that just reported kAudioAllocated succeeds once the first owner has closed.
    // It also shows that an output opens without a callback.
    EXPECT_EQ(AudioOut::Open(&second, VirtualOutputId(), kStereo48k16, nullptr, 0), kAudioOk) << "released";
    EXPECT_EQ(second->Close(), kAudioOk);

    // Input faults are held apart from output faults, so the input needs its own injection.
    VirtualInputFaults().FailNextOpen(kAudioAllocated);
    AudioIn* in = nullptr;
    EXPECT_EQ(AudioIn::Open(&in, VirtualInputId(), kStereo48k16, nullptr, 0), kAudioAllocated);
}

TEST_F(VirtualDeviceTest, AStalledDeviceReturnsNothingUntilTheStallEndsButStillResets) {
    AudioOut* out = OpenOutput();
    ASSERT_NE(out, nullptr);
    HeaderSet headers(4, kBlockBytes);
    PrepareAll(out, headers);

    VirtualOutputFaults().Stall(400);
    for (size_t i = 0; i < 2; ++i)
        ASSERT_EQ(out->Write(&headers[i]), kAudioOk);
    // The 100 ms wait ends well inside the 400 ms stall, whereas an unstalled device would return
    // the first block after about 1.33 ms.
    EXPECT_FALSE(m_log.WaitFor(AudioMessage::kDone, 1, 100ms)) << "a block came back during the stall";
    EXPECT_TRUE(m_log.WaitFor(AudioMessage::kDone, 2)) << "the device did not resume after the stall";

    // This stall is far longer than the test should take, so the two headers can only come back
    // through Reset.
    VirtualOutputFaults().Stall(10000);
    for (size_t i = 2; i < 4; ++i)
        ASSERT_EQ(out->Write(&headers[i]), kAudioOk);
    ASSERT_EQ(out->Reset(), kAudioOk);
    // Read without waiting, because Reset returns only after the callbacks have run: 2 blocks
    // played earlier plus 2 returned now.
    EXPECT_EQ(m_log.Count(AudioMessage::kDone), 4u);
    EXPECT_EQ(out->Close(), kAudioOk);
}

// Each block carries the device's own time for its last frame, not the time its callback ran: blocks
// the output played while the input was held up come back late through the cable, stamped exactly
// as the output played them, a block's time apart; their bytes are the output's, in order.
TEST_F(VirtualDeviceTest, BlocksThroughTheCableKeepTheTimeTheOutputPlayedThem) {
    CallbackLog inLog;
    AudioIn* in = nullptr;
    ASSERT_EQ(AudioIn::Open(&in, VirtualInputId(), kStereo48k16, &LogIn, reinterpret_cast<uintptr_t>(&inLog)),
              kAudioOk);
    HeaderSet captured(8, kBlockBytes);
    for (size_t i = 0; i < captured.size(); ++i) {
        ASSERT_EQ(in->Prepare(&captured[i]), kAudioOk);
        ASSERT_EQ(in->AddBuffer(&captured[i]), kAudioOk);
    }
    AudioOut* out = OpenOutput();
    ASSERT_NE(out, nullptr);
    HeaderSet played(8, kBlockBytes);
    // Block i is filled with i + 1, so the first block holds 1 and none can be mistaken for
    // silence or for another block.
    for (size_t i = 0; i < played.size(); ++i)
        std::memset(played[i].m_data, static_cast<int>(i + 1), kBlockBytes);
    PrepareAll(out, played);

    // The stall is set before Start so that the input is held up from its first block, while the
    // output plays its 8 blocks in about 11 ms.
    VirtualInputFaults().Stall(400);
    ASSERT_EQ(in->Start(), kAudioOk);
    for (size_t i = 0; i < played.size(); ++i)
        ASSERT_EQ(out->Write(&played[i]), kAudioOk);
    ASSERT_TRUE(m_log.WaitFor(AudioMessage::kDone, played.size()));
    ASSERT_TRUE(inLog.WaitFor(AudioMessage::kData, captured.size()));
    // Taken once the last captured block has arrived, so its distance from that block's stamp
    // shows how late the input delivered.
    const int64_t handedBackNs = SteadyNowNs();

    // Integer division gives 1333333 ns where the exact length is a third of a nanosecond more,
    // hence the tolerance of 1 in the comparison below.
    const int64_t blockNs = 64 * 1000000000LL / 48000;
    for (size_t i = 0; i < captured.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(captured[i].m_data[0], i + 1);
        // The stamps must be equal, not just close: the time travels with the block instead of
        // being measured again on the input side.
        EXPECT_EQ(captured[i].m_doneNs, played[i].m_doneNs);
        if (i > 0) EXPECT_NEAR(played[i].m_doneNs - played[i - 1].m_doneNs, blockNs, 1);
    }
    EXPECT_GT(handedBackNs - captured[7].m_doneNs, 100'000'000) << "the input was not held up";
    // All 8 buffers have been delivered and none was given back, so Close needs no Reset before
    // it.
    EXPECT_EQ(in->Stop(), kAudioOk);
    EXPECT_EQ(in->Close(), kAudioOk);
    EXPECT_EQ(out->Close(), kAudioOk);
}

TEST_F(VirtualDeviceTest, AVanishedOutputReturnsItsQueueRefusesMoreAndCanBeReplaced) {
    AudioOut* out = OpenOutput();
    ASSERT_NE(out, nullptr);
    HeaderSet headers(3, kBlockBytes);
    PrepareAll(out, headers);
    ASSERT_EQ(out->Pause(), kAudioOk);
    for (size_t i = 0; i < headers.size(); ++i)
        ASSERT_EQ(out->Write(&headers[i]), kAudioOk);
    // The device is still paused with 3 headers queued when it vanishes. Restart then sets it
    // going, and the headers must come back although there is no device to play them.
    VirtualOutputFaults().Vanish();
    ASSERT_EQ(out->Restart(), kAudioOk);
    ASSERT_TRUE(m_log.WaitFor(AudioMessage::kDone, headers.size())) << "the queue of a vanished device hangs";
    EXPECT_EQ(out->Write(&headers[0]), kAudioNoDriver);
    EXPECT_EQ(out->Reset(), kAudioOk);
    // Closing the vanished device is still required: it frees the id so that the open below does
    // not find it busy.
    ASSERT_EQ(out->Close(), kAudioOk);

    // What the streaming watchdog does: open the device again.
    out = OpenOutput();
    ASSERT_NE(out, nullptr);
    // The header was prepared on the closed device and goes to the new one as it is, since the
    // prepared mark is in the header's own flags.
    ASSERT_EQ(out->Write(&headers[0]), kAudioOk);
    // Both opens log to m_log, so the count goes on from the 3 headers returned earlier and the
    // replayed block is the fourth.
    EXPECT_TRUE(m_log.WaitFor(AudioMessage::kDone, headers.size() + 1));
    EXPECT_EQ(out->Close(), kAudioOk);
}

TEST_F(VirtualDeviceTest, AQueueThatRanDryCountsAnUnderrunButAResetDoesNot) {
    AudioOut* out = OpenOutput();
    ASSERT_NE(out, nullptr);
    HeaderSet headers(1, kBlockBytes);
    PrepareAll(out, headers);
    size_t done = 0;
    // The log's count is cumulative, so done grows by one with each call and the wait is for this
    // block, not an earlier one.
    auto playOnce = [&] {
        ASSERT_EQ(out->Write(&headers[0]), kAudioOk);
        ASSERT_TRUE(m_log.WaitFor(AudioMessage::kDone, ++done));
    };
    playOnce();
    std::this_thread::sleep_for(20ms);  // the block took 1.3 ms; the next one comes late
    playOnce();
    // Exactly one: the first block after opening is not late for anything, while the second
    // follows a queue that had run dry.
    EXPECT_EQ(out->UnderrunCount(), 1u);

    std::this_thread::sleep_for(20ms);
    ASSERT_EQ(out->Reset(), kAudioOk);  // an idle device by request is no underrun
    playOnce();
    // Pausing with an empty queue must excuse the gap just as Reset does; the count checked below
    // has to stay at 1.
    ASSERT_EQ(out->Pause(), kAudioOk);
    std::this_thread::sleep_for(20ms);
    ASSERT_EQ(out->Restart(), kAudioOk);
    playOnce();
    EXPECT_EQ(out->UnderrunCount(), 1u);
    EXPECT_EQ(out->Close(), kAudioOk);
}

// The input callback gives blocks back, as the capture code does, until it has given back
// m_giveBack of them, and records where it ran.
struct HandBack {
    CallbackLog m_log;
    // Set before Open and only read by the callback afterwards, so it is not atomic like the
    // fields the callback writes.
    int m_giveBack = 0;
    std::atomic<int> m_delivered{0};
    std::atomic<bool> m_flushToZero{false};
    // Starts as kAudioOk, so a test that expects the refusal also fails if the callback never got
    // as far as calling Reset.
    std::atomic<AudioResult> m_resetFromCallback{kAudioOk};
};

// Serves the input tests that recycle buffers. It logs a block before giving it back, because a
// queued buffer belongs to the device again and may be refilled.
void HandBackCallback(AudioIn* device, AudioMessage message, uintptr_t instance, WaveHeader* header) {
    auto* state = reinterpret_cast<HandBack*>(instance);
    // Flush-to-zero is a setting of the running thread, so it has to be read inside the callback;
    // asking from the test thread would say nothing about the device.
    if (message == AudioMessage::kOpened) state->m_flushToZero = FlushToZeroEnabled();
    state->m_log.Add(message, header);
    if (message != AudioMessage::kData) return;
    // With m_giveBack at 36, deliveries 1 to 36 are queued again, and 37 to 40 are kept and try
    // the Reset instead.
    if (++state->m_delivered <= state->m_giveBack)
        device->AddBuffer(header);
    else
        state->m_resetFromCallback = device->Reset();  // refused: it would wait for this very thread
}

TEST_F(VirtualDeviceTest, InputCapturesPacedSilenceAndTheCallbackGivesBlocksBack) {
    HandBack state;
    state.m_giveBack = 36;  // with the 4 queued at first, 40 blocks in all
    AudioIn* in = nullptr;
    ASSERT_EQ(AudioIn::Open(&in, VirtualInputId(), kStereo48k16, &HandBackCallback,
                            reinterpret_cast<uintptr_t>(&state)),
              kAudioOk);
    HeaderSet headers(4, kBlockBytes);
    // Filled with a non-zero byte so that zeros found later must have been written by the device.
    std::memset(headers.Memory().data(), 0x5A, headers.Memory().size());
    for (size_t i = 0; i < headers.size(); ++i) {
        ASSERT_EQ(in->Prepare(&headers[i]), kAudioOk);
        ASSERT_EQ(in->AddBuffer(&headers[i]), kAudioOk);
    }
    // The 4 buffers are already queued, so this shows that queuing alone does not start the
    // capture.
    EXPECT_FALSE(state.m_log.WaitFor(AudioMessage::kData, 1, 50ms)) << "captured before Start";
    ASSERT_EQ(in->Start(), kAudioOk);
    ASSERT_TRUE(state.m_log.WaitFor(AudioMessage::kData, 40));
    // After block 40 the 4 headers are all out of the queue and the device has nothing left to
    // fill.
    EXPECT_FALSE(state.m_log.WaitFor(AudioMessage::kData, 41, 30ms)) << "a block that was not given back";
    EXPECT_EQ(in->Stop(), kAudioOk);

    const std::vector<CallbackLog::Entry> log = state.m_log.Entries();
    size_t block = 0;
    for (const CallbackLog::Entry& e : log) {
        if (e.m_message != AudioMessage::kData) continue;
        // The 4 headers are refilled in the order they were given back, so block 5 is in header 1
        // again (5 % 4).
        EXPECT_EQ(e.m_header, &headers[block % headers.size()]) << "block " << block;
        EXPECT_EQ(e.m_bytes, kBlockBytes);
        ++block;
    }
    EXPECT_EQ(block, 40u);
    const std::vector<uint8_t> captured = state.m_log.Captured();
    EXPECT_EQ(std::count(captured.begin(), captured.end(), 0), static_cast<long>(captured.size()))
        << "not silence";
    EXPECT_EQ(state.m_resetFromCallback.load(), kAudioError);
    EXPECT_TRUE(state.m_flushToZero.load()) << "the device thread computes with denormals";
    // The callback kept the last 4 blocks, so the queue is empty and Close succeeds without Reset.
    EXPECT_EQ(in->Close(), kAudioOk);
}

TEST_F(VirtualDeviceTest, AVanishedInputEndsItsQueueEvenWhenTheCallbackGivesBlocksBack) {
    HandBack state;
    // At 1.33 ms a block this would last some 22 minutes, so within the test only the vanished
    // device can end the cycle.
    state.m_giveBack = 1000000;
    AudioIn* in = nullptr;
    ASSERT_EQ(AudioIn::Open(&in, VirtualInputId(), kStereo48k16, &HandBackCallback,
                            reinterpret_cast<uintptr_t>(&state)),
              kAudioOk);
    HeaderSet headers(4, kBlockBytes);
    for (size_t i = 0; i < headers.size(); ++i) {
        ASSERT_EQ(in->Prepare(&headers[i]), kAudioOk);
        ASSERT_EQ(in->AddBuffer(&headers[i]), kAudioOk);
    }
    ASSERT_EQ(in->Start(), kAudioOk);
    // Two delivered blocks show that the cycle is running before the device is taken away.
    ASSERT_TRUE(state.m_log.WaitFor(AudioMessage::kData, 2));
    VirtualInputFaults().Vanish();
    // Every block comes back once more, the callback's hand-back is refused, and the flow stops.
    const size_t before = state.m_log.Count(AudioMessage::kData);
    std::this_thread::sleep_for(100ms);
    const size_t after = state.m_log.Count(AudioMessage::kData);
    // At most 4 + 1 = 5 more blocks; a cycle still running at its normal pace would add about 75
    // in 100 ms.
    EXPECT_LE(after, before + headers.size() + 1);
    std::this_thread::sleep_for(50ms);
    // A second look after another 50 ms catches blocks that still trickle through within the limit
    // above.
    EXPECT_EQ(state.m_log.Count(AudioMessage::kData), after)
        << "blocks still cycle through a vanished device";
    EXPECT_EQ(in->Start(), kAudioNoDriver);
    // Close is accepted without Reset, which shows that no header was left in the queue.
    EXPECT_EQ(in->Close(), kAudioOk);
}

TEST(AudioDeviceLists, TheVirtualDevicesAreListedLastWithEveryFormat) {
    // One bit for each pairing of four rates with two sample depths, eight in all; the equality
    // checks below fail on a missing bit and on an extra one.
    constexpr uint32_t kAllFormats = kFormat44k16 | kFormat48k16 | kFormat96k16 | kFormat192k16 |
                                     kFormat44k24 | kFormat48k24 | kFormat96k24 | kFormat192k24;
    const uint32_t outputs = AudioOutDeviceCount(), inputs = AudioInDeviceCount();
    // These must stop the test on an empty list: the counts are unsigned, so subtracting 1 from 0
    // below would wrap to a huge id.
    ASSERT_GE(outputs, 1u);
    ASSERT_GE(inputs, 1u);
    EXPECT_LE(outputs, kMaxOutputDevices);
    EXPECT_LE(inputs, kMaxInputDevices);

    AudioDeviceCaps caps;
    // The devices before the last depend on the machine, so the virtual one is found from the end
    // of the list, not by a fixed id.
    ASSERT_EQ(AudioOutDeviceCaps(outputs - 1, &caps), kAudioOk);
    EXPECT_STREQ(caps.m_name, kVirtualOutputName);
    EXPECT_EQ(caps.m_formats, kAllFormats);
    EXPECT_EQ(caps.m_channels, 2);
    ASSERT_EQ(AudioInDeviceCaps(inputs - 1, &caps), kAudioOk);
    EXPECT_STREQ(caps.m_name, kVirtualInputName);
    EXPECT_EQ(caps.m_formats, kAllFormats);

    EXPECT_EQ(AudioOutDeviceCaps(outputs, &caps), kAudioBadDeviceId);
    EXPECT_EQ(AudioInDeviceCaps(inputs, &caps), kAudioBadDeviceId);
    for (uint32_t id = 0; id < outputs; ++id) {
        ASSERT_EQ(AudioOutDeviceCaps(id, &caps), kAudioOk);
        // Strictly less than the array size leaves room for the terminating zero, for the
        // machine's real outputs as well as the virtual one.
        EXPECT_LT(std::strlen(caps.m_name), sizeof caps.m_name);
    }
}

}  // namespace
