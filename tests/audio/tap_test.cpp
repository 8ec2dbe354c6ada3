// The analysis tap: decoding, channel reduction, block limits, ring positions and the layouts.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "audio/wave.h"
#include "dsp/analysis_lock.h"
#include "dsp/highpass.h"
#include "tests/support/on_dirty_memory.h"

namespace {

// The engines are built on reused memory: the rings and the decimator banks start cleared by their
// constructors' promise, not by fresh pages.
class TapTest : public ::testing::Test {
  protected:
    // The wave is built on m_fft, so the order of these two lines matters. The tests change
    // m_settings after this and expect the next block to follow, so the wave has to read the
    // fixture's settings at each feed.
    void SetUp() override {
        m_fft = MakeOnDirtyMemory<Cfft>();
        m_wave = MakeOnDirtyMemory<CWave>(m_settings, *m_fft);
        // Marks capture as running; with this at 0 and no WAV file open the tap ignores every
        // block.
        m_wave->m_inRunning = 1;
    }

    void SetFormat(int channels, int bits) {
        m_settings.m_channels = channels;
        m_settings.m_bits = bits;
    }

    // A block of frames frames of one repeated frame.
    static std::vector<uint8_t> Repeat(const std::vector<uint8_t>& frame, int frames) {
        std::vector<uint8_t> block;
        for (int i = 0; i < frames; ++i)
            block.insert(block.end(), frame.begin(), frame.end());
        return block;
    }

    // Only the address and byte count are passed, so the frame size follows from m_settings: call
    // SetFormat first.
    void Feed(const std::vector<uint8_t>& block) {
        m_wave->FeedAnalysis(block.data(), static_cast<int32_t>(block.size()));
    }

    // A position is the next slot to be written; the newest sample lies one slot before it.
    int PosFull() const { return m_fft->m_ringPosFull; }
    int PosDiv4() const { return m_fft->m_ringPosDiv4; }
    int PosDiv16() const { return m_fft->m_ringPosDiv16; }

    // Members are destroyed in reverse order, so the wave goes before the engine and settings it
    // was built on.
    AnalysisSettings m_settings;
    DirtyMemoryPtr<Cfft> m_fft;
    DirtyMemoryPtr<CWave> m_wave;
};

TEST_F(TapTest, DecodesAndReducesEveryLayout) {
    struct Case {
        int channels, bits, fftChannel;
        std::vector<uint8_t> frame;
        double expected;
    };
    // Values are in 16-bit units with bytes low first, so 24-bit samples are divided by 256:
    // 0x7FFFFF is 8388607, giving 32767.99609375. Stereo choice 0 is left, 1 right, 2 the sum and
    // 3 left minus right, as in 16 - 32 = -16.
    const Case cases[] = {
        {1, 16, 1, {0x34, 0x12}, 0x1234},
        {1, 16, 3, {0x00, 0x80}, -32768.0},  // mono ignores the channel choice
        {1, 24, 0, {0x00, 0x00, 0x80}, -32768.0},
        {1, 24, 0, {0xFF, 0xFF, 0x7F}, 32767.99609375},
        {1, 24, 0, {0x00, 0x01, 0x00}, 1.0},
        {2, 16, 0, {0x10, 0x00, 0x20, 0x00}, 16.0},
        {2, 16, 1, {0x10, 0x00, 0x20, 0x00}, 32.0},
        {2, 16, 2, {0xFF, 0x7F, 0xFF, 0x7F}, 65534.0},  // plain sum, no halving
        {2, 16, 3, {0x10, 0x00, 0x20, 0x00}, -16.0},
        {2, 16, 3, {0x55, 0x05, 0x55, 0x05}, 0.0},
        {2, 16, -1, {0x10, 0x00, 0x20, 0x00}, 16.0},  // below 0 means left
        {2, 24, 0, {0x00, 0x00, 0x80, 0x00, 0x01, 0x00}, -32768.0},
        {2, 24, 1, {0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F}, 32767.99609375},
        {2, 24, 2, {0x00, 0x01, 0x00, 0x00, 0x01, 0x00}, 2.0},
        {2, 24, 3, {0x00, 0x00, 0x80, 0x00, 0x01, 0x00}, -32769.0},
    };
    for (const Case& c : cases) {
        SetFormat(c.channels, c.bits);
        m_settings.m_fftChannel = c.fftChannel;
        // The ring is not cleared between cases, so each case checks the slot that was next before
        // its single frame. The exact comparison works because these values all fit a double
        // without rounding.
        const int before = PosFull();
        Feed(c.frame);
        ASSERT_EQ(PosFull(), before + 1);
        EXPECT_EQ(m_fft->m_ringFull[before], c.expected)
            << c.channels << " ch, " << c.bits << " bits, channel " << c.fftChannel;
    }
}

TEST_F(TapTest, TakesAtMost64WholeFrames) {
    SetFormat(2, 16);
    Feed(std::vector<uint8_t>(1000, 0));  // 250 frames offered
    EXPECT_EQ(PosFull(), 64);
    Feed(std::vector<uint8_t>(10, 0));  // 2 frames and 2 trailing bytes
    EXPECT_EQ(PosFull(), 66);
    SetFormat(2, 24);
    // Trailing bytes are dropped, not carried over: joined to the 2 left from the block before,
    // these 17 would make 3 frames and end at 69.
    Feed(std::vector<uint8_t>(17, 0));  // 2 frames of 6 bytes
    EXPECT_EQ(PosFull(), 68);
}

TEST_F(TapTest, LeavesRingsAloneWithoutAUsableBlockOrSource) {
    SetFormat(2, 16);
    // The bytes are nonzero, so a wrongly accepted block would show in slot 0 as well as in the
    // position.
    const std::vector<uint8_t> block(256, 1);
    m_wave->FeedAnalysis(nullptr, 256);
    m_wave->FeedAnalysis(block.data(), 0);
    m_wave->FeedAnalysis(block.data(), -4);
    SetFormat(1, 8);
    Feed(block);
    SetFormat(3, 16);
    Feed(block);
    SetFormat(2, 32);
    Feed(block);
    SetFormat(2, 16);
    m_wave->m_inRunning = 0;  // neither capture nor a WAV file
    Feed(block);
    EXPECT_EQ(PosFull(), 0);
    EXPECT_EQ(m_fft->m_ringFull[0], 0.0);

    m_wave->m_hWavFile = 3;  // a WAV file is open
    Feed(block);
    EXPECT_EQ(PosFull(), 64);
}

TEST_F(TapTest, PositionsAdvanceByLayout) {
    SetFormat(1, 16);
    const std::vector<uint8_t> block(128, 0);
    struct Case {
        int logScale, downSampling, full, div4, div16;
    };
    // The 128 bytes are 64 mono frames, so D = 8 leaves 8. In the log layout the down-sampling is
    // ignored: the full ring takes all 64 and the others 64 / 4 = 16 and 64 / 16 = 4.
    for (Case c : {Case{0, 1, 64, 0, 0}, Case{0, 2, 32, 0, 0}, Case{0, 4, 16, 0, 0}, Case{0, 8, 8, 0, 0},
                   Case{1, 4, 64, 16, 4}}) {
        m_fft->ClearHistory();
        // Clearing the rings is not enough: a decimator left partway through its count would shift
        // the next case's outputs.
        m_wave->ResetDecimators();
        m_settings.m_logFreqScale = c.logScale;
        m_settings.m_downSampling = c.downSampling;
        Feed(block);
        EXPECT_EQ(PosFull(), c.full) << "log " << c.logScale << ", D " << c.downSampling;
        EXPECT_EQ(PosDiv4(), c.div4);
        EXPECT_EQ(PosDiv16(), c.div16);
    }
}

TEST_F(TapTest, PositionWrapsAt65536) {
    SetFormat(1, 16);
    // Starts at the last slot, so two samples are enough to cross the end of the ring.
    m_fft->m_ringPosFull = 65535;
    Feed({0x07, 0x00, 0x09, 0x00});
    EXPECT_EQ(m_fft->m_ringFull[65535], 7.0);
    EXPECT_EQ(m_fft->m_ringFull[0], 9.0);
    EXPECT_EQ(PosFull(), 1);
}

TEST_F(TapTest, DcPassesEveryRingWithUnityGain) {
    SetFormat(1, 16);
    const std::vector<uint8_t> block = Repeat({0x39, 0x30}, 64);  // 12345
    struct Case {
        int logScale, downSampling;
        const double* ring;
        const std::atomic<int32_t>* pos;
    };
    const Case cases[] = {
        {0, 2, m_fft->m_ringFull, &m_fft->m_ringPosFull}, {0, 8, m_fft->m_ringFull, &m_fft->m_ringPosFull},
        {1, 1, m_fft->m_ringDiv4, &m_fft->m_ringPosDiv4}, {1, 1, m_fft->m_ringDiv16, &m_fft->m_ringPosDiv16},
        {1, 1, m_fft->m_ringFull, &m_fft->m_ringPosFull},
    };
    for (const Case& c : cases) {
        m_fft->ClearHistory();
        m_wave->ResetDecimators();
        m_settings.m_logFreqScale = c.logScale;
        m_settings.m_downSampling = c.downSampling;
        for (int i = 0; i < 400; ++i)
            Feed(block);  // fills the delay lines of the divide-by-16 cascade
        // Adding 65535 and masking steps back one slot modulo 65536, which also holds at position
        // 0. Here 25600 samples give 1600 outputs in the divide-by-16 ring, so its newest slot is
        // 1599.
        const int newest = (c.pos->load() + 65535) & 65535;
        EXPECT_NEAR(c.ring[newest], 12345.0, 12345.0 * 1e-6)
            << "log " << c.logScale << ", D " << c.downSampling;
    }
}

TEST_F(TapTest, HighPassStepRemovesDcOnlyWhenSelected) {
    SetFormat(1, 16);
    const std::vector<uint8_t> block = Repeat({0x39, 0x30}, 64);
    DesignHighPass(kHighPassButterworth, 1000.0, 48000.0);
    m_settings.m_highPassSel = 9;
    // 6400 samples, about 133 ms at 48 kHz, let the 1000 Hz filter's start-up transient die away
    // before the output is compared with zero.
    for (int i = 0; i < 100; ++i)
        Feed(block);
    EXPECT_NEAR(m_fft->m_ringFull[PosFull() - 1], 0.0, 1e-6);

    m_settings.m_highPassSel = 0;
    Feed(block);
    // Exact equality, since with the step off the samples must arrive unfiltered, with no trace of
    // the filter's state.
    EXPECT_EQ(m_fft->m_ringFull[PosFull() - 1], 12345.0);
}

TEST_F(TapTest, BlockMeetingAResetIsLeftOutNotMixed) {
    SetFormat(1, 16);
    const std::vector<uint8_t> block = Repeat({0x01, 0x00}, 64);
    {
        // The lock is held by the very thread that feeds, so FeedAnalysis may only try it and must
        // give up when it is taken; waiting would hang here.
        std::lock_guard<std::mutex> resetInProgress(AnalysisLock());
        Feed(block);
    }
    EXPECT_EQ(PosFull(), 0);
    Feed(block);
    // 64 rather than 128: the block refused above is lost, not queued for later.
    EXPECT_EQ(PosFull(), 64);
}

// A writer feeding blocks while the GUI thread clears, resets and redesigns: a block is either in the
// ring whole or left out, never half-published, and ThreadSanitizer sees the ordering.
TEST_F(TapTest, ResetsFromAnotherThreadKeepPositionsValid) {
    SetFormat(2, 24);
    m_settings.m_logFreqScale = 1;
    m_settings.m_highPassSel = 3;
    // 384 bytes are 64 stereo frames of 6 bytes. As 65536 is a multiple of 64, whole blocks keep
    // the position a multiple of 64 even after the ring wraps.
    const std::vector<uint8_t> block(384, 0x11);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; i < 20000 && !stop; ++i)
            Feed(block);
    });
    for (int i = 0; i < 200; ++i) {
        m_fft->ClearHistory();
        m_wave->ResetDecimators();
        DesignHighPass(i % 2 ? kHighPassBessel : kHighPassButterworth, 150.0, 48000.0);
        ASSERT_EQ(PosFull() % 64, 0) << "a block of 64 frames was cut by a reset";
    }
    stop = true;
    writer.join();
}

}  // namespace
