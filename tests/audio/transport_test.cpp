// The transport on the virtual devices, without a window: each source with each action, on devices
// that open and on devices that refuse, checked through the state it reports, what reaches the
// output (the file's read position, the generator's run flags as the output thread reads them) and
// what the recordings hold.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/transport.h"
#include "dsp/pcm_decode.h"
#include "dsp/readings.h"
#include "platform/audio_devices.h"
#include "platform/message.h"
#include "platform/virtual_devices.h"
#include "tests/audio/wav_fixture.h"
#include "tests/gen/gen_rig.h"
#include "tests/support/wait_until.h"

namespace {

// The refusal of a file the program cannot play: the reason, then what it plays.
constexpr char kRefused[] =
    "Could not cope with this File format\n"
    "Varnel plays 16 or 24-bit PCM, mono or stereo, at 44.1, 48, 96 or 192 kHz";

using namespace std::chrono_literals;
using wav_fixture::Bytes;
using wav_fixture::operator+;

uint32_t Le32(const Bytes& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// The header of a recording: rate, bits, channels and the data size it states.
struct Header {
    uint32_t rate = 0, bits = 0, channels = 0, dataBytes = 0, fileBytes = 0;
};

Header ReadHeader(const std::string& path) {
    const Bytes b = wav_fixture::ReadWholeFile(path);
    Header h;
    h.fileBytes = static_cast<uint32_t>(b.size());
    if (b.size() < 44) return h;
    h.channels = b[22] | b[23] << 8;
    h.rate = Le32(b, 24);
    h.bits = b[34] | b[35] << 8;
    h.dataBytes = Le32(b, 40);
    return h;
}

class TransportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        VirtualOutputFaults().Clear();
        VirtualInputFaults().Clear();
        m_previousSink = SetMessageSink(
            [this](const std::string& text, const std::string&) { m_messages.push_back(text); });
        char pattern[] = "/tmp/varnel-transport-XXXXXX";
        m_dir = ::mkdtemp(pattern);
        m_fft = std::make_unique<Cfft>();
        m_wave = std::make_unique<CWave>(m_settings, *m_fft);
        m_wave->m_numOutDevices = static_cast<int32_t>(AudioOutDeviceCount()) + 1;  // the mapper entry last
        m_wave->m_numInDevices = static_cast<int32_t>(AudioInDeviceCount());
        m_virtualOut = static_cast<int>(AudioOutDeviceCount()) - 1;
        m_virtualIn = static_cast<int>(AudioInDeviceCount()) - 1;
        m_rig.Tone(0, 1000.0, kWaveSine, kOutBoth, -6);
        m_transport =
            std::make_unique<CTransport>(*m_wave, m_settings, *m_fft, *m_rig.gen, m_genRunning, m_genActive);
        m_transport->ChooseOutput(m_virtualOut, 16, 48000);
        m_transport->ChooseInput(m_virtualIn, 16, 48000, 2);
    }
    void TearDown() override {
        m_transport->StopAll(true);
        m_transport->CloseSource();
        m_transport.reset();
        m_wave.reset();
        SetMessageSink(m_previousSink);
        VirtualOutputFaults().Clear();
        VirtualInputFaults().Clear();
        std::filesystem::remove_all(m_dir);
    }

    // A stereo file of the given rate and width holding seconds of a counting pattern.
    std::string File(const char* name, int rate, int bits = 16, double seconds = 1.0) {
        const std::string path = m_dir + "/" + name;
        const auto bytes = static_cast<size_t>(seconds * rate) * 2 * (bits / 8);
        EXPECT_TRUE(wav_fixture::WriteFile(
            path, wav_fixture::Riff(wav_fixture::Fmt(2, bits, rate) +
                                    wav_fixture::Chunk("data", wav_fixture::Pattern(bytes)))));
        return path;
    }

    TransportState State() const { return m_transport->State(); }

    // Opens the input and records it to take until a quarter of a second (48 kHz, 16-bit stereo) has
    // come in.
    void RecordAQuarterSecond(const std::string& take) {
        ASSERT_TRUE(m_transport->OpenInput().Ok());
        ASSERT_TRUE(m_transport->StartRecording(take.c_str()).Ok());
        ASSERT_TRUE(WaitUntil([&] { return m_wave->m_recBytes > 48000u * 4 / 4; }, 2000ms));
    }

    std::string m_dir;
    AnalysisSettings m_settings;
    std::unique_ptr<Cfft> m_fft;
    std::unique_ptr<CWave> m_wave;
    GenRig m_rig;
    Relaxed<int32_t> m_genRunning{0}, m_genActive{0};
    std::unique_ptr<CTransport> m_transport;
    int m_virtualOut = 0, m_virtualIn = 0;
    std::vector<std::string> m_messages;
    MessageSink m_previousSink;
};

// A file plays only at one of the program's four rates, at its own rate; any other is refused at the
// open with the reader's format message and leaves nothing open.
TEST_F(TransportTest, AFilePlaysAtItsOwnRateOrIsRefused) {
    struct Case {
        int rate, bits;
        bool plays;
    } cases[] = {
        {8000, 16, false}, {22050, 16, false}, {44100, 16, true},
        {48000, 24, true}, {96000, 16, true},  {192000, 24, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        const std::string path = File("f.wav", c.rate, c.bits, 0.2);
        const TransportResult result = m_transport->OpenFile(path.c_str());
        const TransportState s = State();
        if (!c.plays) {
            EXPECT_FALSE(result.Ok());
            EXPECT_EQ(result.message, kRefused);
            EXPECT_FALSE(s.fileOpen);
            EXPECT_EQ(s.source, SourceKind::kNone);
            continue;
        }
        ASSERT_TRUE(result.Ok()) << result.message;
        EXPECT_EQ(s.source, SourceKind::kFile);
        EXPECT_TRUE(s.playing);
        EXPECT_EQ(s.output, (StreamFormat{c.rate, c.bits, 2}));
        EXPECT_EQ(s.analysed, (StreamFormat{c.rate, c.bits, 2}));
        EXPECT_TRUE(WaitUntil([&] { return m_wave->m_readOffset > 0u; }, 1000ms));
        m_transport->CloseSource();
        EXPECT_FALSE(State().fileOpen);
        EXPECT_TRUE(State().outputOpen);  // closing a source keeps the output device
    }
}

// Pause holds the read position; resume goes on from it. A new output device or format while the
// file plays, or while it is held, goes on at the same frame and keeps it held and silent.
TEST_F(TransportTest, AFileKeepsItsPlaceAcrossPauseAndOutputChanges) {
    const std::string path = File("f.wav", 48000, 16, 4.0);
    ASSERT_TRUE(m_transport->OpenFile(path.c_str()).Ok());
    ASSERT_TRUE(WaitUntil([&] { return m_wave->m_readOffset > 100000u; }, 3000ms));

    m_transport->SelectOutput(m_virtualOut, 16, 48000);  // the same device again: closed and reopened
    const uint32_t moved = m_wave->m_readOffset;
    EXPECT_GT(moved, 100000u);  // on from where it was, not from the beginning

    m_transport->StopPlaying();
    EXPECT_TRUE(State().paused);
    const uint32_t held = m_wave->m_readOffset;
    ASSERT_TRUE(m_transport->SelectOutput(m_virtualOut, 16, 48000).Ok());
    std::this_thread::sleep_for(150ms);
    EXPECT_TRUE(State().paused);
    EXPECT_EQ(m_wave->m_readOffset, held);  // nothing read, nothing heard while held

    ASSERT_TRUE(m_transport->Play().Ok());
    EXPECT_FALSE(State().paused);
    ASSERT_TRUE(WaitUntil([&] { return m_wave->m_readOffset > held; }, 1000ms));
    EXPECT_LT(m_wave->m_readOffset - held, 200000u);  // resumed at the same place
    EXPECT_EQ(m_wave->m_watchdogReopens, 0u);
}

// The output device refuses: Play reports it and nothing shows as playing; a file stays open.
TEST_F(TransportTest, AnOutputThatRefusesIsReportedNotShownAsPlaying) {
    VirtualOutputFaults().FailNextOpen(kAudioNoDriver);
    const TransportResult result = m_transport->OpenFile(File("f.wav", 48000).c_str());
    EXPECT_EQ(result.code, kAudioNoDriver);
    EXPECT_NE(result.message.find("Could Not Open the Audio Output Device"), std::string::npos);
    EXPECT_TRUE(State().fileOpen);
    EXPECT_FALSE(State().playing);
    EXPECT_FALSE(State().outputOpen);
    EXPECT_EQ(State().lastError, kAudioNoDriver);
    ASSERT_TRUE(m_transport->Play().Ok());  // the next Play tries the device again
    EXPECT_TRUE(State().playing);
}

// The input: opened it is captured and analysed in its format; a device that refuses leaves nothing
// open; opening it closes a file.
TEST_F(TransportTest, TheInputOpensInItsFormatOrReportsWhy) {
    ASSERT_TRUE(m_transport->OpenFile(File("f.wav", 44100).c_str()).Ok());
    VirtualInputFaults().FailNextOpen(kAudioAllocated);
    const TransportResult refused = m_transport->OpenInput();
    EXPECT_EQ(refused.code, kAudioAllocated);
    EXPECT_NE(refused.message.find("Could Not Open the Audio Input Device"), std::string::npos);
    EXPECT_FALSE(State().inputOpen);
    EXPECT_FALSE(State().fileOpen);  // the file went first
    EXPECT_EQ(State().source, SourceKind::kNone);

    m_transport->ChooseInput(m_virtualIn, 24, 96000, 2);
    ASSERT_TRUE(m_transport->OpenInput().Ok());
    EXPECT_EQ(State().source, SourceKind::kInput);
    EXPECT_EQ(State().analysed, (StreamFormat{96000, 24, 2}));
    EXPECT_FALSE(State().outputOpen);  // the input alone needs no output
}

// A new input format while the input is open (nothing else running): the capture is reopened in it,
// the history starts again, and a recording ends with a header that states what it holds.
TEST_F(TransportTest, AnInputFormatChangeReopensAndEndsTheRecordingTruly) {
    ASSERT_TRUE(m_transport->OpenInput().Ok());
    const std::string first = m_dir + "/first.wav";
    ASSERT_TRUE(m_transport->StartRecording(first.c_str()).Ok());
    EXPECT_EQ(State().recordingFormat, (StreamFormat{48000, 16, 2}));
    std::this_thread::sleep_for(400ms);

    ASSERT_TRUE(m_transport->SelectInput(m_virtualIn, 24, 96000, 2).Ok());
    EXPECT_FALSE(State().recording);
    EXPECT_TRUE(State().inputOpen);
    EXPECT_EQ(State().analysed, (StreamFormat{96000, 24, 2}));
    EXPECT_EQ(m_wave->m_inFormat.m_samplesPerSec, 96000u);

    const Header h = ReadHeader(first);
    EXPECT_EQ(h.rate, 48000u);
    EXPECT_EQ(h.bits, 16u);
    EXPECT_EQ(h.dataBytes + 44, h.fileBytes);
    const double seconds = h.dataBytes / (48000.0 * 4);
    EXPECT_GT(seconds, 0.3);
    EXPECT_LT(seconds, 0.6);

    const std::string second = m_dir + "/second.wav";
    ASSERT_TRUE(m_transport->StartRecording(second.c_str()).Ok());
    std::this_thread::sleep_for(300ms);
    m_transport->StopRecording();
    const Header h2 = ReadHeader(second);
    EXPECT_EQ(h2.rate, 96000u);
    EXPECT_EQ(h2.bits, 24u);
    EXPECT_NEAR(h2.dataBytes / (96000.0 * 6), 0.3, 0.15);
}

// The input's loop-back: Play opens the output in the input's format; Play during a recording leaves
// the recording running; stopping the loop-back keeps the output open and the capture going.
TEST_F(TransportTest, TheLoopBackPlaysTheInputAndLeavesItsRecordingAlone) {
    m_transport->ChooseInput(m_virtualIn, 24, 96000, 2);
    ASSERT_TRUE(m_transport->OpenInput().Ok());
    const std::string take = m_dir + "/take.wav";
    ASSERT_TRUE(m_transport->StartRecording(take.c_str()).Ok());
    ASSERT_TRUE(m_transport->Play().Ok());
    EXPECT_TRUE(State().playing);
    EXPECT_TRUE(State().recording);
    EXPECT_EQ(State().output, (StreamFormat{96000, 24, 2}));
    ASSERT_TRUE(WaitUntil([&] { return m_wave->m_recBytes > 96000u * 6 / 10; }, 2000ms));
    m_transport->StopPlaying();
    EXPECT_FALSE(State().playing);
    EXPECT_TRUE(State().outputOpen);
    EXPECT_TRUE(State().inputOpen);
}

// What a recording takes from each source, in that source's format; with no source, nothing.
TEST_F(TransportTest, ARecordingTakesTheSourceInItsOwnFormat) {
    const std::string none = m_dir + "/none.wav";
    const TransportResult refused = m_transport->StartRecording(none.c_str());
    EXPECT_FALSE(refused.Ok());
    EXPECT_FALSE(std::filesystem::exists(none));

    // A playing file is recorded as it plays, in the file's format: consecutive frames of it, as the
    // file's left channel counts its frames.
    const std::string path = m_dir + "/count.wav";
    Bytes payload;
    const int frames = 44100 * 4;
    for (int f = 0; f < frames; ++f) {
        wav_fixture::AppendLe(payload, static_cast<uint32_t>(f), 3);
        wav_fixture::AppendLe(payload, static_cast<uint32_t>(-f), 3);
    }
    ASSERT_TRUE(wav_fixture::WriteFile(
        path, wav_fixture::Riff(wav_fixture::Fmt(2, 24, 44100) + wav_fixture::Chunk("data", payload))));
    ASSERT_TRUE(m_transport->OpenFile(path.c_str()).Ok());
    const std::string take = m_dir + "/file-take.wav";
    ASSERT_TRUE(m_transport->StartRecording(take.c_str()).Ok());
    ASSERT_TRUE(WaitUntil([&] { return m_wave->m_recBytes > 44100u * 6 / 4; }, 2000ms));
    m_transport->StopRecording();
    const Header h = ReadHeader(take);
    EXPECT_EQ(h.rate, 44100u);
    EXPECT_EQ(h.bits, 24u);
    ASSERT_GT(h.dataBytes, 6u * 1000);
    EXPECT_EQ(h.dataBytes % 6, 0u);
    const Bytes recorded = wav_fixture::ReadWholeFile(take);
    auto left = [&](size_t frame) {
        const size_t at = 44 + 6 * frame;
        return recorded[at] | recorded[at + 1] << 8 | recorded[at + 2] << 16;
    };
    const size_t count = h.dataBytes / 6;
    int breaks = 0;
    for (size_t i = 1; i < count; ++i)
        breaks += left(i) != (left(i - 1) + 1) % frames;
    EXPECT_EQ(breaks, 0);

    // The generator's output, in the output's format.
    ASSERT_TRUE(m_transport->StartGenerator().Ok());
    const std::string gen = m_dir + "/gen-take.wav";
    ASSERT_TRUE(m_transport->StartRecording(gen.c_str()).Ok());
    std::this_thread::sleep_for(200ms);
    m_transport->StopRecording();
    EXPECT_EQ(ReadHeader(gen).rate, static_cast<uint32_t>(State().output.rate));
    EXPECT_GT(ReadHeader(gen).dataBytes, 0u);
}

// The generator: Ready takes the output, Running plays and is analysed at the output's rate and
// width whatever the input was; opening the input while it is Ready never lets it sound.
TEST_F(TransportTest, TheGeneratorTakesTheOutputAndGivesWayWithoutSounding) {
    m_transport->ChooseInput(m_virtualIn, 24, 96000, 2);
    ASSERT_TRUE(m_transport->OpenInput().Ok());
    ASSERT_TRUE(m_transport->StartGenerator().Ok());
    TransportState s = State();
    EXPECT_FALSE(s.inputOpen);
    EXPECT_TRUE(s.genRunning);
    EXPECT_EQ(s.source, SourceKind::kGenerator);
    EXPECT_EQ(s.analysed, (StreamFormat{48000, 16, 2}));  // not the input's 96 kHz

    m_transport->StopGenerator();
    EXPECT_TRUE(State().genReady);
    EXPECT_FALSE(State().genRunning);

    // A watcher reads the two flags the output thread reads before each block, throughout the open.
    std::atomic<bool> done{false}, sounded{false};
    std::thread watcher([&] {
        while (!done) {
            if (m_wave->GeneratorRuns()) sounded = true;
            std::this_thread::yield();
        }
    });
    m_transport->ChooseInput(m_virtualIn, 16, 48000, 2);
    const TransportResult opened = m_transport->OpenInput();
    done = true;
    watcher.join();
    ASSERT_TRUE(opened.Ok());
    EXPECT_FALSE(sounded);
    EXPECT_FALSE(State().genReady);
    EXPECT_TRUE(State().outputOpen);  // the generator's device stays open

    m_transport->ReleaseGenerator();
    ASSERT_TRUE(m_transport->ReadyGenerator().Ok());
    EXPECT_FALSE(State().inputOpen);
    EXPECT_TRUE(State().genReady);
    EXPECT_FALSE(State().genRunning);
}

// The output refuses a new format while the generator runs: the old format is opened again with the
// generator stopped (Ready), its recording ended; Start plays again. A file is held where it was.
TEST_F(TransportTest, AnOutputThatFailsUnderTheGeneratorStopsIt) {
    ASSERT_TRUE(m_transport->StartGenerator().Ok());
    const std::string gen = m_dir + "/gen.wav";
    ASSERT_TRUE(m_transport->StartRecording(gen.c_str()).Ok());
    VirtualOutputFaults().FailNextOpen(kAudioNoDriver);
    const TransportResult failed = m_transport->SelectOutput(m_virtualOut, 24, 96000);
    EXPECT_EQ(failed.code, kAudioNoDriver);
    const TransportState s = State();
    EXPECT_FALSE(s.genRunning);
    EXPECT_TRUE(s.genReady);
    EXPECT_EQ(s.output, (StreamFormat{48000, 16, 2}));
    EXPECT_FALSE(s.recording);
    EXPECT_EQ(ReadHeader(gen).rate, 48000u);
    ASSERT_TRUE(m_transport->StartGenerator().Ok());
    EXPECT_TRUE(State().genRunning);

    m_transport->ReleaseGenerator();
    ASSERT_TRUE(m_transport->OpenFile(File("f.wav", 48000, 16, 4.0).c_str()).Ok());
    ASSERT_TRUE(WaitUntil([&] { return m_wave->m_readOffset > 20000u; }, 2000ms));
    VirtualOutputFaults().FailNextOpen(kAudioNoDriver);
    EXPECT_FALSE(m_transport->SelectOutput(m_virtualOut, 16, 48000).Ok());
    EXPECT_TRUE(State().paused);
    const uint32_t held = m_wave->m_readOffset;
    EXPECT_GT(held, 20000u);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(m_wave->m_readOffset, held);
}

// Many device and format changes while a file plays and while the generator runs: every one ends in a
// consistent state, and the streams still run afterwards (also a ThreadSanitizer check).
TEST_F(TransportTest, AStormOfOutputChangesLeavesTheStreamsRunning) {
    ASSERT_TRUE(m_transport->OpenFile(File("f.wav", 48000, 16, 4.0).c_str()).Ok());
    const int bits[] = {16, 24};
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(m_transport->SelectOutput(m_virtualOut, bits[i % 2], 48000).Ok());
        if (i % 5 == 0) m_transport->StopPlaying();
        if (i % 5 == 2) {
            ASSERT_TRUE(m_transport->Play().Ok());
        }
        m_transport->SelectInput(m_virtualIn, bits[i % 2], 96000, 2);
    }
    ASSERT_TRUE(m_transport->Play().Ok());
    const uint32_t before = m_wave->m_readOffset;
    EXPECT_TRUE(WaitUntil([&] { return m_wave->m_readOffset != before; }, 1000ms));

    ASSERT_TRUE(m_transport->StartGenerator().Ok());
    for (int i = 0; i < 10; ++i) {
        const TransportResult r =
            m_transport->SelectOutput(m_virtualOut, bits[i % 2], i % 3 == 0 ? 96000 : 48000);
        ASSERT_TRUE(r.Ok()) << i << " " << r.code << " " << r.message;
        EXPECT_TRUE(State().genRunning);
        EXPECT_EQ(State().analysed.rate, State().output.rate);
    }
    const int32_t cursor = m_wave->m_curOutBuffer;
    EXPECT_TRUE(WaitUntil([&] { return m_wave->m_curOutBuffer != cursor; }, 1000ms));
}

// The input's device vanishes for 1.5 s during a recording: the capture is reopened when it returns,
// the recording goes on, and the time it was gone is shown while it lasts and reported at the end.
TEST_F(TransportTest, AVanishedInputIsReopenedAndItsGapReported) {
    const std::string take = m_dir + "/take.wav";
    ASSERT_NO_FATAL_FAILURE(RecordAQuarterSecond(take));
    VirtualInputFaults().Vanish(1500);
    ASSERT_TRUE(WaitUntil([&] { return State().inputGoneMs > 0; }, 1000ms));
    EXPECT_TRUE(State().inputOpen);  // gone for now, not closed
    const uint32_t during = m_wave->m_recBytes;
    ASSERT_TRUE(WaitUntil([&] { return m_wave->m_recBytes > during + 48000u * 4 / 2; }, 4000ms));
    EXPECT_EQ(State().inputGoneMs, 0);
    EXPECT_GE(m_wave->m_inReopens, 1u);
    const RecordingReport report = m_transport->StopRecording();
    EXPECT_GT(report.inputGoneMs, 1300);
    EXPECT_LT(report.inputGoneMs, 2500);
    const Header h = ReadHeader(take);
    EXPECT_EQ(h.dataBytes + 44, h.fileBytes);
    EXPECT_EQ(h.rate, 48000u);
}

// A capture that stalls (the device stays, nothing comes) is reopened like one that vanished: the old
// device gives its blocks back on its reset and closes at once, and the new one takes them.
TEST_F(TransportTest, AStalledInputIsReopenedAndTheOldDeviceReleased) {
    const std::string take = m_dir + "/take.wav";
    ASSERT_NO_FATAL_FAILURE(RecordAQuarterSecond(take));
    VirtualInputFaults().Stall(600);
    ASSERT_TRUE(WaitUntil([&] { return m_wave->m_inReopens >= 1u; }, 5000ms));
    const uint32_t after = m_wave->m_recBytes;
    ASSERT_TRUE(WaitUntil([&] { return m_wave->m_recBytes > after + 48000u * 4 / 2; }, 4000ms));
    EXPECT_EQ(State().inputGoneMs, 0);
    const RecordingReport report = m_transport->StopRecording();
    EXPECT_GT(report.inputGoneMs, 150);
}

// The left channel of a 16-bit stereo recording, in 16-bit units.
std::vector<double> LeftChannel(const std::string& path) {
    const Bytes b = wav_fixture::ReadWholeFile(path);
    std::vector<double> x;
    for (size_t at = 44; at + 4 <= b.size(); at += 4)
        x.push_back(DecodePcm16(&b[at]));
    return x;
}

// The loop mode is off by default: opening the input silences the generator as it always did. On, the
// generator plays on while the input is open; on the virtual devices its tone comes back through the
// cable into the input's recording, at its frequency and level, and the loop's latency is what the
// cable adds: nothing but the input's block (the cable hands each played block on at once).
TEST_F(TransportTest, TheLoopModeSendsTheGeneratorThroughTheVirtualCable) {
    EXPECT_FALSE(State().loopMode);
    ASSERT_TRUE(m_transport->StartGenerator().Ok());
    ASSERT_TRUE(m_transport->OpenInput().Ok());
    EXPECT_FALSE(State().genReady);
    EXPECT_FALSE(State().loop);
    m_transport->CloseSource();

    m_transport->SetLoopMode(true);
    ASSERT_TRUE(m_transport->StartGenerator().Ok());
    ASSERT_TRUE(m_transport->OpenInput().Ok());
    TransportState s = State();
    EXPECT_TRUE(s.loop);
    EXPECT_TRUE(s.genRunning);
    EXPECT_EQ(s.source, SourceKind::kInput);
    EXPECT_EQ(s.analysed, (StreamFormat{48000, 16, 2}));

    ASSERT_TRUE(WaitUntil([&] { return std::isfinite(State().latencyMs); }, 2000ms));
    const double blockMs = 1000.0 * kBlockFrames / 48000;
    EXPECT_NEAR(State().latencyMs, 0.0, blockMs);

    // The recording takes the input: the generator's tone as the cable brought it back.
    const std::string take = m_dir + "/loop.wav";
    ASSERT_TRUE(m_transport->StartRecording(take.c_str()).Ok());
    EXPECT_EQ(State().recordingFormat, (StreamFormat{48000, 16, 2}));
    ASSERT_TRUE(WaitUntil([&] { return m_wave->m_recBytes > 4u * 70000; }, 3000ms));
    m_transport->StopRecording();
    const std::vector<double> x = LeftChannel(take);
    ReadingsOptions options;
    options.fullScale = 32768.0;
    options.nominalHz = 1000.0;
    const Readings r = MeasureReadings(x.data(), static_cast<long>(x.size()), 48000.0, options);
    ASSERT_TRUE(r.hasFundamental);
    EXPECT_NEAR(r.fundamentalHz, 1000.0, 0.001);
    EXPECT_NEAR(r.fundamentalDbfs, -6.0, 0.1);

    // Stopping the generator leaves the input analysed; closing the input gives the analysis back to
    // the generator, still Ready on its output.
    m_transport->StopGenerator();
    EXPECT_TRUE(State().inputOpen);
    EXPECT_TRUE(State().genReady);
    m_transport->CloseSource();
    EXPECT_TRUE(State().genReady);
    EXPECT_EQ(State().source, SourceKind::kGenerator);
    EXPECT_TRUE(std::isnan(State().latencyMs));

    // The option turned off while a loop runs: the generator gives way, the input stays.
    ASSERT_TRUE(m_transport->OpenInput().Ok());
    ASSERT_TRUE(m_transport->StartGenerator().Ok());
    EXPECT_TRUE(State().loop);
    m_transport->SetLoopMode(false);
    EXPECT_FALSE(State().genReady);
    EXPECT_TRUE(State().inputOpen);
    EXPECT_FALSE(State().loop);
}

// An input held up past its watchdog while the mark is on its way is reopened, and what the old
// device held is gone, the mark perhaps with it: the latency stays unmeasured rather than taking the
// tone after it for the mark. The input stalls once the output has queued the mark, long enough for
// the mark to play during the stall.
TEST_F(TransportTest, AnInputReopenedWhileTheMarkIsOnItsWayLeavesTheLatencyUnmeasured) {
    m_transport->SetLoopMode(true);
    ASSERT_TRUE(m_transport->OpenInput().Ok());
    ASSERT_TRUE(m_transport->StartGenerator().Ok());
    ASSERT_TRUE(WaitUntil([&] { return m_wave->m_probe.outBlock.load() >= 0; }, 2000ms));
    VirtualInputFaults().Stall(700);
    // The mark plays a queue's length (341 ms) after it is queued: only a test thread held up that
    // long finds it back already, and then there is nothing to see.
    if (m_wave->m_probe.capturedNs.load() != 0) GTEST_SKIP() << "the mark came back before the stall";
    ASSERT_TRUE(WaitUntil([&] { return m_wave->m_inReopens > 0u; }, 3000ms));
    ASSERT_TRUE(WaitUntil([&] { return m_wave->m_probe.playedNs.load() != 0; }, 3000ms));
    std::this_thread::sleep_for(1000ms);  // the stall is over and the reopened input hears the tone
    EXPECT_TRUE(State().inputOpen);
    EXPECT_TRUE(std::isnan(State().latencyMs)) << State().latencyMs << " ms";

    // Starting the loop again measures afresh.
    m_transport->StopGenerator();
    ASSERT_TRUE(m_transport->StartGenerator().Ok());
    ASSERT_TRUE(WaitUntil([&] { return std::isfinite(State().latencyMs); }, 3000ms));
    EXPECT_NEAR(State().latencyMs, 0.0, 1000.0 * kBlockFrames / 48000);
}

}  // namespace
