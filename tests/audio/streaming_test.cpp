// The output and input streams on the virtual devices: file blocks, the loop-back ring, the generator
// through the virtual cable into the analysis, the watchdog, recordings and a shutdown that never hangs.
#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "audio/pcm_convert.h"
#include "audio/wave.h"
#include "platform/audio_devices.h"
#include "platform/message.h"
#include "platform/timer_clock.h"
#include "platform/virtual_devices.h"
#include "tests/audio/wav_fixture.h"
#include "tests/gen/gen_rig.h"
#include "tests/support/wait_until.h"
#include "tests/support/wave_test_access.h"

namespace {

using namespace std::chrono_literals;
using wav_fixture::Bytes;
using wav_fixture::operator+;

// CPU time of the whole test program, in seconds.
double ProcessCpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The /proc folder of this process's thread named name; empty when there is none.
std::filesystem::path ThreadFolder(const std::string& name) {
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::string comm;
        std::getline(std::ifstream(task.path() / "comm"), comm);
        if (comm == name) return task.path();
    }
    return {};
}

// Minor page faults so far of this process's thread named name; -1 when there is none.
long ThreadPageFaults(const std::string& name) {
    const std::filesystem::path folder = ThreadFolder(name);
    if (folder.empty()) return -1;
    std::string stat;
    std::getline(std::ifstream(folder / "stat"), stat);
    // Field 10 (minflt), counted from field 3, the first after the parenthesised name.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    for (int i = 3; i <= 10; ++i)
        fields >> field;
    return std::stol(field);
}

// Times this process's thread named name went to sleep of its own accord so far; -1 when there is none.
long ThreadSleeps(const std::string& name) {
    const std::filesystem::path folder = ThreadFolder(name);
    if (folder.empty()) return -1;
    std::ifstream status(folder / "status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(line.find(':') + 1));
    return -1;
}

class StreamingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        VirtualOutputFaults().Clear();
        VirtualInputFaults().Clear();
        char pattern[] = "/tmp/varnel-stream-XXXXXX";
        m_dir = ::mkdtemp(pattern);
        m_fft = std::make_unique<Cfft>();
        m_wave = std::make_unique<CWave>(m_settings, *m_fft);
        m_wave->ConnectGenerator(m_rig.gen.get(), &m_genRunning, &m_genActive);
        m_wave->m_numOutDevices = static_cast<int32_t>(AudioOutDeviceCount()) + 1;  // the mapper entry last
        m_virtualOut = static_cast<int>(AudioOutDeviceCount()) - 1;
        m_virtualIn = static_cast<int>(AudioInDeviceCount()) - 1;
        m_wave->m_outDevice = m_virtualOut;
    }
    void TearDown() override {
        m_wave.reset();
        VirtualOutputFaults().Clear();
        VirtualInputFaults().Clear();
        std::filesystem::remove_all(m_dir);
    }

    // A generator tone on both channels, streamed by the output thread to the virtual output.
    void StartGenerator(int bits, int rate, double frequency, int32_t db) {
        m_rig.Tone(0, frequency, kWaveSine, kOutBoth, db);
        m_rig.Start(rate);
        m_wave->m_outBits = bits;
        m_wave->m_outRate = rate;
        ASSERT_EQ(m_wave->OpenOutput(bits, m_virtualOut, rate), kAudioOk);
        m_genRunning = 1;
        m_genActive = 1;
        m_wave->StartOutput();
    }

    // A 16-bit stereo file of the given payload bytes at 48 kHz, playing on the virtual output.
    std::string PlayFile(uint32_t payloadBytes) {
        const std::string path = m_dir + "/play.wav";
        EXPECT_TRUE(wav_fixture::WriteFile(
            path, wav_fixture::Riff(wav_fixture::Fmt(2, 16, 48000) +
                                    wav_fixture::Chunk("data", wav_fixture::Pattern(payloadBytes)))));
        EXPECT_EQ(m_wave->OpenWavFile(path.c_str()), 1);
        EXPECT_EQ(m_wave->OpenOutput(16, m_virtualOut, 48000), kAudioOk);
        CWaveTestAccess::SetPlaying(*m_wave, 1);
        m_wave->StartOutput();
        return path;
    }

    // Blocks the output has queued since the last call (moves of the refill cursor).
    int Progress() {
        const int now = m_wave->m_curOutBuffer;
        const int moved = (now - m_lastCursor + kQueueBlocks) % kQueueBlocks;
        m_lastCursor = now;
        return moved;
    }

    std::string m_dir;
    AnalysisSettings m_settings;
    std::unique_ptr<Cfft> m_fft;
    std::unique_ptr<CWave> m_wave;
    GenRig m_rig;
    Relaxed<int32_t> m_genRunning{0}, m_genActive{0};
    int m_virtualOut = 0, m_virtualIn = 0;
    int m_lastCursor = 0;
};

TEST_F(StreamingTest, FileBlocksLoopAtTheLastWholeFrame) {
    struct Case {
        Bytes payload;
        int fullBlocks;
        uint32_t lastBlockBytes;
    };
    const Case cases[] = {
        {wav_fixture::Pattern(1000 * 4), 15, 40 * 4},    // 1000 frames: the 16th block holds 40
        {wav_fixture::Pattern(100 * 4 + 1), 1, 36 * 4},  // a stray byte after 100 frames
    };
    ASSERT_EQ(m_wave->OpenOutput(16, m_virtualOut, 48000), kAudioOk);
    for (const Case& c : cases) {
        const std::string path = m_dir + "/f.wav";
        ASSERT_TRUE(wav_fixture::WriteFile(
            path, wav_fixture::Riff(wav_fixture::Fmt(2, 16, 48000) + wav_fixture::Chunk("data", c.payload))));
        ASSERT_EQ(m_wave->OpenWavFile(path.c_str()), 1);
        m_wave->m_readOffset = 0;
        for (int pass = 0; pass < 2; ++pass) {  // the file starts over after the refusal
            for (int i = 0; i <= c.fullBlocks; ++i) {
                WaveHeader& header = m_wave->m_outHeaders[i];
                ASSERT_TRUE(WaitUntil([&] { return (header.m_flags & kInQueue) == 0; }, 1000ms));
                ASSERT_EQ(m_wave->FillFromFile(i), 1) << "block " << i;
                EXPECT_EQ(header.m_bufferLength, i < c.fullBlocks ? 256u : c.lastBlockBytes);
                EXPECT_EQ(
                    std::memcmp(m_wave->m_outBuffers[i], c.payload.data() + i * 256, header.m_bufferLength),
                    0);
            }
            EXPECT_EQ(m_wave->FillFromFile(c.fullBlocks + 1), 0);
            EXPECT_EQ(m_wave->m_readOffset, 0u);
        }
        m_wave->m_hWaveOut.load()->Reset();
    }
}

TEST_F(StreamingTest, LoopBackTakesWholeBlocksAcrossTheRingsWrap) {
    m_wave->m_inBits = 16;
    m_wave->m_inChannels = 2;
    m_wave->m_outBits = 16;
    m_wave->m_loopRead = 65534;
    m_wave->m_loopWrite = 65534;
    Bytes input(63 * 4);
    for (size_t b = 0; b < input.size(); ++b)
        input[b] = static_cast<uint8_t>(b + 1);
    m_wave->WriteLoopRing(input.data(), static_cast<uint32_t>(input.size()));
    EXPECT_EQ(m_wave->FillFromInput(0), 0);  // 63 frames wait: nothing is queued
    m_wave->WriteLoopRing(input.data(), 4);
    ASSERT_EQ(m_wave->FillFromInput(0), 1);
    EXPECT_EQ(m_wave->m_outHeaders[0].m_bufferLength, 256u);
    EXPECT_EQ(std::memcmp(m_wave->m_outBuffers[0], input.data(), input.size()),
              0);  // bytes 65534, 65535, 0, 1 ...
    EXPECT_EQ(m_wave->m_loopRead, (65534 + 256) % 65536);
    EXPECT_EQ(m_wave->m_loopCount.load(), 0);
}

// When the output falls a whole ring behind, new input is dropped instead of written over unread
// bytes, and the reader then drops the stale bytes and follows the newest input on a frame boundary.
TEST_F(StreamingTest, LoopBackResynchronisesWhenTheOutputFallsBehind) {
    m_wave->m_inBits = 24;
    m_wave->m_inChannels = 2;
    m_wave->m_openOutBits = 24;  // as if the output were open in 24 bits
    const Bytes block(384, 0x5A);
    for (int i = 0; i < 200; ++i)
        m_wave->WriteLoopRing(block.data(), 384);
    EXPECT_LE(m_wave->m_loopCount.load(), kLoopRingBytes);
    EXPECT_GT(m_wave->m_loopDropped, 0u);
    EXPECT_EQ(m_wave->FillFromInput(0), 0);  // resynchronises
    EXPECT_EQ(m_wave->m_loopCount.load(), 0);
    EXPECT_EQ(m_wave->m_loopRead.operator uint16_t() % 6, m_wave->m_loopWrite.operator uint16_t() % 6);
    Bytes fresh(384);
    for (size_t b = 0; b < fresh.size(); ++b)
        fresh[b] = static_cast<uint8_t>(b);
    m_wave->WriteLoopRing(fresh.data(), 384);
    ASSERT_EQ(m_wave->FillFromInput(1), 1);
    EXPECT_EQ(std::memcmp(m_wave->m_outBuffers[1], fresh.data(), 384), 0);
}

// The generator plays a tone to the virtual output; the virtual input captures it like a cable; the
// capture feeds the tap; the spectrum of the newest samples peaks at the tone at its level.
TEST_F(StreamingTest, GeneratorThroughTheVirtualCableReachesTheSpectrum) {
    constexpr int kRate = 48000, kN = 4096;
    const double frequency = 85 * double(kRate) / kN;  // on bin 85
    m_settings.m_channels = 2;
    m_settings.m_bits = 16;
    m_settings.m_fftChannel = 0;
    ASSERT_EQ(m_wave->OpenInput(16, m_virtualIn, kRate, 2), kAudioOk);
    ASSERT_EQ(m_wave->PrepareInputBuffers(), 1);
    ASSERT_EQ(m_wave->StartInputThread(), 1);
    StartGenerator(16, kRate, frequency, -6);
    ASSERT_TRUE(WaitUntil([&] { return m_fft->m_ringPosFull.load() > 3 * kN; }, 5000ms));

    m_fft->ComputeWindow(kWindowGauss, kN);
    m_fft->Setup(kN);  // clears the rings: take the samples that come after
    ASSERT_TRUE(WaitUntil([&] { return m_fft->m_ringPosFull.load() > 2 * kN; }, 5000ms));
    const int newest = m_fft->m_ringPosFull.load(std::memory_order_acquire);
    std::copy(m_fft->m_ringFull + newest - kN, m_fft->m_ringFull + newest, m_fft->m_fftInFull);
    m_fft->ComputeSpectrum(kN, m_fft->m_fftInFull, m_fft->m_specFull);
    const double* peak = std::max_element(m_fft->m_specFull + 2, m_fft->m_specFull + kN / 2);
    EXPECT_EQ(peak - m_fft->m_specFull, 85);
    EXPECT_NEAR(*peak, 520.0 - 4 * 6.02, 0.5);  // -6 dB re full scale
    m_wave->StopInputThread();
    m_wave->StopOutputThread();
}

// The file goes away under the output thread, while it plays the file and while it plays the
// generator: the thread has always left the file before its view is unmapped.
TEST_F(StreamingTest, FileClosedOrReplacedWhileTheOutputStreams) {
    const std::string path = PlayFile(48000 * 4);
    for (int cycle = 0; cycle < 10; ++cycle) {
        std::this_thread::sleep_for(20ms);
        m_wave->CloseWavFile();
        ASSERT_EQ(m_wave->OpenWavFile(path.c_str()), 1);
        CWaveTestAccess::SetPlaying(*m_wave,
                                    1);  // the open stopped the stream; the thread plays on regardless
    }
    m_wave->StopOutputThread();
    CWaveTestAccess::SetPlaying(*m_wave, 0);
    m_wave->CloseWavFile();

    StartGenerator(16, 48000, 1000.0, -20);
    for (int cycle = 0; cycle < 10; ++cycle) {
        std::this_thread::sleep_for(20ms);
        ASSERT_EQ(m_wave->OpenWavFile(path.c_str()), 1);  // the thread analyses the file at once
        std::this_thread::sleep_for(5ms);
        m_wave->CloseWavFile();
    }
    Progress();
    EXPECT_TRUE(WaitUntil([&] { return Progress() > 0; }, 2000ms));
    m_wave->StopOutputThread();
}

// Another program cuts the file short while it plays: playback goes on in what is left, and a file
// cut into its header plays nothing. Nothing past the new end is touched (that would raise SIGBUS).
TEST_F(StreamingTest, AFileCutShortWhilePlayingEndsWhereItNowEnds) {
    const std::string path = PlayFile(4 << 20);
    ASSERT_TRUE(WaitUntil([&] { return Progress() > 0; }, 2000ms));
    std::this_thread::sleep_for(100ms);
    ASSERT_EQ(::truncate(path.c_str(), 44 + 64000), 0);
    std::this_thread::sleep_for(500ms);  // longer than the 64000 bytes last: playback starts over
    Progress();
    EXPECT_TRUE(WaitUntil([&] { return Progress() > 0; }, 2000ms));

    ASSERT_EQ(::truncate(path.c_str(), 20), 0);
    std::this_thread::sleep_for(500ms);
    Progress();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(Progress(), 0);
    m_wave->StopOutputThread();
}

// An output device that vanishes (unplugged) is closed and opened again once it is back. While it is
// gone the thread sleeps, and the recording of the generator gains no more than real time.
TEST_F(StreamingTest, AVanishedOutputIsReopenedWhenItReturns) {
    const std::string path = m_dir + "/gone.wav";
    ASSERT_EQ(m_wave->CreateWavFile(2, 16, path.c_str(), 48000), 1);
    CWaveTestAccess::SetRecording(*m_wave, 1);
    StartGenerator(16, 48000, 1000.0, -20);
    ASSERT_TRUE(WaitUntil([&] { return Progress() > 0; }, 2000ms));

    const uint32_t recordedBefore = m_wave->m_recBytes;
    const auto gone = std::chrono::steady_clock::now();
    VirtualOutputFaults().Vanish(1500);
    std::this_thread::sleep_for(300ms);  // the watchdog has closed the device by now
    const double cpuFrom = ProcessCpuSeconds();
    std::this_thread::sleep_for(1000ms);
    const double cpuShare = (ProcessCpuSeconds() - cpuFrom) / 1.0;
    EXPECT_LT(cpuShare, 0.15) << "the output thread spins while the device is gone";
    EXPECT_EQ(m_wave->m_watchdogReopens, 0u);

    ASSERT_TRUE(WaitUntil([&] { return m_wave->m_watchdogReopens > 0u; }, 3000ms));
    Progress();
    ASSERT_TRUE(WaitUntil([&] { return Progress() > 0; }, 2000ms));
    EXPECT_TRUE(m_wave->OutputOpen());
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - gone).count();
    const double realTime = 48000.0 * 4 * elapsed + kQueueBlocks * 256.0;  // plus the queue primed anew
    EXPECT_LE(m_wave->m_recBytes - recordedBefore, realTime);
    m_wave->StopOutputThread();
    CWaveTestAccess::SetRecording(*m_wave, 0);
    m_wave->FinishWavFile();
}

// The watchdog reopens the device in the format it was opened with, whatever the selection says now.
TEST_F(StreamingTest, WatchdogReopensInTheFormatTheDeviceWasOpenedWith) {
    StartGenerator(24, 96000, 1000.0, -20);
    ASSERT_TRUE(WaitUntil([&] { return Progress() > 0; }, 2000ms));
    m_wave->m_outBits = 16;  // another selection, not opened
    m_wave->m_outRate = 44100;
    VirtualOutputFaults().RefuseFormat(44100, 16);
    VirtualOutputFaults().Stall(300);
    ASSERT_TRUE(WaitUntil([&] { return m_wave->m_watchdogReopens > 0u; }, 3000ms));
    Progress();
    EXPECT_TRUE(WaitUntil([&] { return Progress() > 0; }, 3000ms));
    EXPECT_EQ(m_wave->m_openOutBits, 24);
    EXPECT_EQ(m_wave->m_openOutRate, 96000);
    m_wave->StopOutputThread();
}

// Opening a file releases an input device left open, so that it can be opened again.
TEST_F(StreamingTest, OpeningAFileReleasesTheInputDevice) {
    ASSERT_EQ(m_wave->OpenInput(16, m_virtualIn, 48000, 2), kAudioOk);
    ASSERT_EQ(m_wave->PrepareInputBuffers(), 1);
    const std::string path = m_dir + "/in.wav";
    ASSERT_TRUE(wav_fixture::WriteFile(
        path, wav_fixture::Riff(wav_fixture::Fmt(2, 16, 48000) +
                                wav_fixture::Chunk("data", wav_fixture::Pattern(64)))));
    ASSERT_EQ(m_wave->OpenWavFile(path.c_str()), 1);
    EXPECT_FALSE(m_wave->InputOpen());
    AudioIn* again = nullptr;
    ASSERT_EQ(AudioIn::Open(
                  &again, static_cast<uint32_t>(m_virtualIn), MakePcmFormat(2, 48000, 16),
                  [](AudioIn*, AudioMessage, uintptr_t, WaveHeader*) {}, 0),
              kAudioOk);
    EXPECT_EQ(again->Close(), kAudioOk);
}

TEST_F(StreamingTest, WatchdogReopensAStalledDeviceButNotAPausedOne) {
    StartGenerator(16, 48000, 1000.0, -20);
    ASSERT_TRUE(WaitUntil([&] { return Progress() > 0; }, 2000ms));

    // A pause of more than a second is not a stall.
    CWaveTestAccess::SetPaused(*m_wave, 1);
    m_wave->m_hWaveOut.load()->Pause();
    std::this_thread::sleep_for(1200ms);
    m_wave->m_lastWriteTime = ClockMs();
    CWaveTestAccess::SetPaused(*m_wave, 0);
    m_wave->m_hWaveOut.load()->Restart();
    Progress();
    ASSERT_TRUE(WaitUntil([&] { return Progress() > 0; }, 2000ms));
    EXPECT_EQ(m_wave->m_watchdogReopens, 0u);

    // A device that stops returning blocks is closed and opened again, and the stream goes on.
    VirtualOutputFaults().Stall(300);
    ASSERT_TRUE(WaitUntil([&] { return m_wave->m_watchdogReopens > 0u; }, 3000ms));
    Progress();
    ASSERT_TRUE(WaitUntil([&] { return Progress() > 0; }, 3000ms));
    EXPECT_TRUE(m_wave->OutputOpen());
    m_wave->StopOutputThread();
    m_wave->CloseOutput();
}

// Recording the generator: the file holds exactly the frames the generator produced, which a second
// engine with the same settings produces again.
TEST_F(StreamingTest, RecordsTheGeneratorsBlocks) {
    const std::string path = m_dir + "/gen.wav";
    ASSERT_EQ(m_wave->CreateWavFile(2, 24, path.c_str(), 48000), 1);
    CWaveTestAccess::SetRecording(*m_wave, 1);
    StartGenerator(24, 48000, 1234.5, -3);
    ASSERT_TRUE(WaitUntil([&] { return m_wave->m_recBytes > 600u * 384u; }, 5000ms));
    m_wave->StopOutputThread();
    CWaveTestAccess::SetRecording(*m_wave, 0);
    m_wave->FinishWavFile();

    GenRig again;
    again.Tone(0, 1234.5, kWaveSine, kOutBoth, -3);
    again.Start(48000);
    const Bytes file = wav_fixture::ReadWholeFile(path);
    ASSERT_GT(file.size(), 44u);
    const size_t frames = (file.size() - 44) / 6;
    EXPECT_EQ(file.size() - 44, frames * 6);
    for (size_t f = 0; f < frames; ++f) {
        uint8_t expected[6];
        EncodeGeneratorFrame(again.gen->NextFrame(), 24, 0, expected);
        ASSERT_EQ(std::memcmp(file.data() + 44 + 6 * f, expected, 6), 0) << "frame " << f;
    }
}

// Recording the capture: what another player sends through the virtual cable lands in the file byte
// for byte, in order, between the silence captured before and after it.
TEST_F(StreamingTest, RecordsTheCapturedInput) {
    constexpr int kBlocks = 200;
    Bytes sent(kBlocks * 256);
    for (size_t b = 0; b < sent.size(); ++b)
        sent[b] = static_cast<uint8_t>(1 + b % 251);  // never 0, so it stands out from silence
    const std::string path = m_dir + "/in.wav";
    ASSERT_EQ(m_wave->OpenInput(16, m_virtualIn, 48000, 2), kAudioOk);
    ASSERT_EQ(m_wave->PrepareInputBuffers(), 1);
    ASSERT_EQ(m_wave->CreateWavFile(2, 16, path.c_str(), 48000), 1);
    CWaveTestAccess::SetRecording(*m_wave, 1);
    ASSERT_EQ(m_wave->StartInputThread(), 1);

    AudioOut* player = nullptr;
    ASSERT_EQ(AudioOut::Open(
                  &player, static_cast<uint32_t>(m_virtualOut), MakePcmFormat(2, 48000, 16),
                  [](AudioOut*, AudioMessage, uintptr_t, WaveHeader*) {}, 0),
              kAudioOk);
    std::vector<WaveHeader> headers(kBlocks);
    for (int i = 0; i < kBlocks; ++i) {
        headers[i].m_data = sent.data() + i * 256;
        headers[i].m_bufferLength = 256;
        ASSERT_EQ(player->Prepare(&headers[i]), kAudioOk);
        ASSERT_EQ(player->Write(&headers[i]), kAudioOk);
    }
    ASSERT_TRUE(WaitUntil([&] { return headers.back().Done(); }, 5000ms));
    std::this_thread::sleep_for(50ms);
    m_wave->StopInputThread();
    CWaveTestAccess::SetRecording(*m_wave, 0);
    m_wave->FinishWavFile();
    for (WaveHeader& header : headers)
        player->Unprepare(&header);
    ASSERT_EQ(player->Close(), kAudioOk);

    const Bytes file = wav_fixture::ReadWholeFile(path);
    const auto start = std::find_if(file.begin() + 44, file.end(), [](uint8_t b) { return b != 0; });
    ASSERT_GE(file.end() - start, static_cast<ptrdiff_t>(sent.size()));
    EXPECT_TRUE(std::equal(sent.begin(), sent.end(), start));
    EXPECT_FALSE(m_wave->InputOpen());
}

// The capture's device thread runs at real-time priority: while it records it must not take page
// faults, each a stop in the kernel to find and map a page, as it first goes round the recording's 4 MiB
// ring (at 48 kHz, 16-bit stereo, about 47 new pages a second) or the loop-back ring.
TEST_F(StreamingTest, RecordingTakesNoPageFaultsOnTheCaptureThread) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer maps its shadow of the memory on first use, on whichever thread";
#endif
    ASSERT_EQ(m_wave->OpenInput(16, m_virtualIn, 48000, 2), kAudioOk);
    ASSERT_EQ(m_wave->PrepareInputBuffers(), 1);
    ASSERT_EQ(m_wave->CreateWavFile(2, 16, (m_dir + "/in.wav").c_str(), 48000), 1);
    CWaveTestAccess::SetRecording(*m_wave, 1);
    ASSERT_EQ(m_wave->StartInputThread(), 1);
    ASSERT_TRUE(WaitUntil([&] { return m_wave->m_recBytes > 48000u * 4 / 10; }, 2000ms));  // settled
    const long before = ThreadPageFaults("varnel-in");
    const uint32_t recordedBefore = m_wave->m_recBytes;
    std::this_thread::sleep_for(600ms);
    const long after = ThreadPageFaults("varnel-in");
    EXPECT_GT(m_wave->m_recBytes - recordedBefore, 48000u * 4 / 4) << "the capture stalled";
    m_wave->StopInputThread();
    CWaveTestAccess::SetRecording(*m_wave, 0);
    m_wave->FinishWavFile();
    ASSERT_GE(before, 0) << "no capture thread";
    EXPECT_EQ(after - before, 0);
}

// The output thread is woken for a batch of returned blocks that lasts about a tick of the display
// (32 ms) at every rate: at 192 kHz a batch counted as at 48 kHz (24 blocks, 8 ms) woke it at every
// turn of the device, some 50 times a second.
TEST_F(StreamingTest, TheOutputThreadWakesAboutOnceATickAtEveryRate) {
    for (const int rate : {48000, 192000}) {
        SCOPED_TRACE(rate);
        StartGenerator(16, rate, 997.0, -6);
        std::this_thread::sleep_for(300ms);  // past the queue's first fill
        Progress();
        const long before = ThreadSleeps("varnel-output");
        int queued = 0;  // looked at every 50 ms, less than a queue's length at 192 kHz
        for (int i = 0; i < 20; ++i) {
            std::this_thread::sleep_for(50ms);
            queued += Progress();
        }
        const long after = ThreadSleeps("varnel-output");
        EXPECT_GT(queued, 0) << "the output stalled";
        m_wave->StopOutputThread();
        m_wave->CloseOutput();
        m_genRunning = 0;
        m_genActive = 0;
        ASSERT_GE(before, 0) << "no output thread";
        EXPECT_LE(after - before, 40);  // about 31 a second, one per 32 ms
    }
}

TEST_F(StreamingTest, InputPausedStillFeedsTheAnalysisButNotTheLoopBack) {
    m_settings.m_channels = 2;
    m_settings.m_bits = 16;
    ASSERT_EQ(m_wave->OpenInput(16, m_virtualIn, 48000, 2), kAudioOk);
    ASSERT_EQ(m_wave->PrepareInputBuffers(), 1);
    EXPECT_EQ(m_wave->m_inBufferBytes, 256);
    EXPECT_EQ(m_wave->m_inBlockBytes, 65536);
    CWaveTestAccess::SetPaused(*m_wave, 1);
    ASSERT_EQ(m_wave->StartInputThread(), 1);
    ASSERT_TRUE(WaitUntil([&] { return m_fft->m_ringPosFull.load() > 1024; }, 3000ms));
    EXPECT_EQ(m_wave->m_loopCount.load(), 0);
    m_wave->StopInputThread();
}

TEST_F(StreamingTest, OpenErrorsAndTheMapperEntry) {
    VirtualOutputFaults().RefuseFormat(96000, 24);
    EXPECT_EQ(m_wave->OpenOutput(24, m_virtualOut, 96000), kAudioBadFormat);
    EXPECT_FALSE(m_wave->OutputOpen());
    VirtualInputFaults().RefuseFormat(48000, 16);
    EXPECT_EQ(m_wave->OpenInput(16, m_virtualIn, 48000, 2), kAudioBadFormat);
    EXPECT_FALSE(m_wave->InputOpen());
    EXPECT_EQ(m_wave->OpenOutput(16, -1, 48000), 0);  // no selection: nothing is opened
    EXPECT_FALSE(m_wave->OutputOpen());

    // The last entry of the list, and anything past it, opens the system's default output.
    AudioOut* direct = nullptr;
    const int mapperEntry = m_wave->m_numOutDevices - 1;
    EXPECT_EQ(AudioOut::Open(
                  &direct, static_cast<uint32_t>(mapperEntry), MakePcmFormat(2, 48000, 16),
                  [](AudioOut*, AudioMessage, uintptr_t, WaveHeader*) {}, 0),
              kAudioBadDeviceId);
    // Whatever the default does on this machine (a sound server may not be running), the entry gets
    // the mapper's own answer, never another device.
    const AudioResult expected = AudioOut::Open(
        &direct, kAudioMapper, MakePcmFormat(2, 48000, 16),
        [](AudioOut*, AudioMessage, uintptr_t, WaveHeader*) {}, 0);
    if (direct != nullptr) direct->Close();
    for (int entry : {mapperEntry, mapperEntry + 3}) {
        EXPECT_EQ(m_wave->OpenOutput(16, entry, 48000), expected);
        EXPECT_EQ(m_wave->OutputOpen(), expected == kAudioOk);
        m_wave->CloseOutput();
    }
}

TEST_F(StreamingTest, StartingACaptureThatFailsIsReported) {
    ASSERT_EQ(m_wave->OpenInput(16, m_virtualIn, 48000, 2), kAudioOk);
    ASSERT_EQ(m_wave->PrepareInputBuffers(), 1);
    VirtualInputFaults().Vanish();
    m_wave->m_hWaveIn.load()->Stop();  // a command wakes the device, which then finds itself gone
    EXPECT_EQ(m_wave->StartInputThread(), 0);
    EXPECT_NE(m_wave->m_inStartResult, kAudioOk);
    EXPECT_EQ(m_wave->m_inRunning, 0);
    m_wave->CloseInput();
    EXPECT_FALSE(m_wave->InputOpen());
}

// A device that vanished or stalls never holds up the shutdown beyond the stop protocol's bounds.
TEST_F(StreamingTest, ShutdownNeverHangs) {
    ASSERT_EQ(m_wave->OpenInput(16, m_virtualIn, 48000, 2), kAudioOk);
    ASSERT_EQ(m_wave->PrepareInputBuffers(), 1);
    ASSERT_EQ(m_wave->StartInputThread(), 1);
    StartGenerator(16, 48000, 440.0, -10);
    std::this_thread::sleep_for(100ms);
    VirtualOutputFaults().Stall(10000);
    VirtualInputFaults().Vanish();
    std::this_thread::sleep_for(300ms);
    const auto start = std::chrono::steady_clock::now();
    m_wave.reset();  // stops both threads, closes both devices
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

}  // namespace
