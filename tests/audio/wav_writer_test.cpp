// The WAV writer: the header's figures, the block append, the size limit and a recording that survives
// the death of its process.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "audio/wave.h"
#include "tests/audio/wav_fixture.h"
#include "tests/support/wave_test_access.h"

namespace {

using wav_fixture::Bytes;
using wav_fixture::Pattern;

uint32_t Le32(const Bytes& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t{b[at + 3]} << 24);
}
uint32_t Le16(const Bytes& b, size_t at) {
    return b[at] | (b[at + 1] << 8);
}

class WavWriterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/varnel-rec-XXXXXX";
        m_dir = ::mkdtemp(pattern);
        m_path = m_dir + "/rec.wav";
        m_fft = std::make_unique<Cfft>();
        m_wave = std::make_unique<CWave>(m_settings, *m_fft);
    }
    void TearDown() override {
        m_wave.reset();
        std::filesystem::remove_all(m_dir);
    }

    std::string m_dir, m_path;
    AnalysisSettings m_settings;
    std::unique_ptr<Cfft> m_fft;
    std::unique_ptr<CWave> m_wave;
};

TEST_F(WavWriterTest, HeaderFigures) {
    struct Case {
        int channels, bits, rate;
        uint32_t bytesPerSecond, blockAlign;
    };
    for (Case c : {Case{2, 16, 48000, 192000, 4}, Case{2, 24, 44100, 264600, 6}, Case{1, 16, 44100, 88200, 2},
                   Case{1, 24, 192000, 576000, 3}}) {
        ASSERT_EQ(m_wave->CreateWavFile(c.channels, c.bits, m_path.c_str(), c.rate), 1);
        m_wave->FinishWavFile();
        const Bytes file = wav_fixture::ReadWholeFile(m_path);
        ASSERT_EQ(file.size(), 44u);
        EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
        EXPECT_EQ(Le32(file, 4), 36u);
        EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 16), "WAVEfmt ");
        EXPECT_EQ(Le32(file, 16), 16u);
        EXPECT_EQ(Le16(file, 20), 1u);
        EXPECT_EQ(Le16(file, 22), static_cast<uint32_t>(c.channels));
        EXPECT_EQ(Le32(file, 24), static_cast<uint32_t>(c.rate));
        EXPECT_EQ(Le32(file, 28), c.bytesPerSecond);
        EXPECT_EQ(Le16(file, 32), c.blockAlign);
        EXPECT_EQ(Le16(file, 34), static_cast<uint32_t>(c.bits));
        EXPECT_EQ(std::string(file.begin() + 36, file.begin() + 40), "data");
        EXPECT_EQ(Le32(file, 40), 0u);
    }
}

TEST_F(WavWriterTest, AppendsWholeBlocksOnlyWhileRecording) {
    ASSERT_EQ(m_wave->CreateWavFile(2, 24, m_path.c_str(), 48000), 1);
    const Bytes block = Pattern(384);            // 64 stereo 24-bit frames
    m_wave->AppendRecording(block.data(), 384);  // not recording yet
    CWaveTestAccess::SetRecording(*m_wave, 1);
    m_wave->AppendRecording(block.data(), 384);
    EXPECT_EQ(m_wave->m_recBytes, 384u);
    CWaveTestAccess::SetRecording(*m_wave, 0);
    m_wave->FinishWavFile();
    m_wave->FinishWavFile();  // nothing left to finish

    const Bytes file = wav_fixture::ReadWholeFile(m_path);
    ASSERT_EQ(file.size(), 44u + 384u);
    EXPECT_EQ(Le32(file, 40), 384u);
    EXPECT_EQ(Le32(file, 4), 420u);
    EXPECT_TRUE(std::equal(block.begin(), block.end(), file.begin() + 44));

    // The reader takes what the writer wrote.
    ASSERT_EQ(m_wave->OpenWavFile(m_path.c_str()), 1);
    EXPECT_EQ(m_wave->m_dataLength, 384u);
    EXPECT_EQ(m_wave->m_fileBits, 24);
}

TEST_F(WavWriterTest, RefusesAPathItCannotCreate) {
    EXPECT_EQ(m_wave->CreateWavFile(2, 16, (m_dir + "/no/such/folder.wav").c_str(), 48000), 0);
    EXPECT_EQ(m_wave->m_recFile, nullptr);
    EXPECT_EQ(m_wave->CreateWavFile(2, 16, nullptr, 48000), 0);
}

// A producer bound to no clock fills the ring far faster than a disk empties it: waiting for room
// before each block, it loses nothing of eight rings' worth, and the file holds every block in order.
TEST_F(WavWriterTest, AProducerThatWaitsForRoomLosesNothing) {
    ASSERT_EQ(m_wave->CreateWavFile(2, 16, m_path.c_str(), 48000), 1);
    CWaveTestAccess::SetRecording(*m_wave, 1);
    constexpr uint32_t kBlock = 256;
    constexpr uint32_t kBlocks = 8 * kRecRingBytes / kBlock;
    Bytes block(kBlock);
    for (uint32_t b = 0; b < kBlocks; ++b) {
        std::memcpy(block.data(), &b, sizeof b);  // each block numbered
        ASSERT_TRUE(m_wave->WaitForRecordingRoom(kBlock));
        m_wave->AppendRecording(block.data(), kBlock);
    }
    CWaveTestAccess::SetRecording(*m_wave, 0);
    EXPECT_FALSE(m_wave->WaitForRecordingRoom(kBlock));  // no recording to wait for
    EXPECT_EQ(m_wave->m_recDropped, 0u);
    m_wave->FinishWavFile();
    const Bytes file = wav_fixture::ReadWholeFile(m_path);
    ASSERT_EQ(file.size(), 44u + uint64_t{kBlocks} * kBlock);
    for (uint32_t b = 0; b < kBlocks; b += 997) {
        uint32_t number = 0;
        std::memcpy(&number, file.data() + 44 + uint64_t{b} * kBlock, sizeof number);
        ASSERT_EQ(number, b);
    }
}

// Near the limit of the size fields the last block is cut at the last whole frame that fits, and
// nothing follows it.
TEST_F(WavWriterTest, StopsAtTheLastWholeFrameThatFits) {
    m_wave->m_recMaxBytes = 1000;
    ASSERT_EQ(m_wave->CreateWavFile(2, 24, m_path.c_str(), 48000), 1);
    CWaveTestAccess::SetRecording(*m_wave, 1);
    const Bytes block = Pattern(384);
    for (int i = 0; i < 4; ++i)
        m_wave->AppendRecording(block.data(), 384);
    EXPECT_EQ(m_wave->m_recBytes, 996u);  // 384 + 384 + 228 (38 frames of 6 bytes)
    m_wave->FinishWavFile();
    const Bytes file = wav_fixture::ReadWholeFile(m_path);
    EXPECT_EQ(file.size(), 44u + 996u);
    EXPECT_EQ(Le32(file, 40), 996u);
    EXPECT_EQ(Le32(file, 4), 1032u);
}

// A child records without ever finishing and dies by SIGKILL after its writer has written two and a
// half seconds: the file still opens, holding everything up to the last once-a-second patch of the
// sizes.
TEST_F(WavWriterTest, RecordingSurvivesAKilledProcessUpToItsLastPatch) {
    constexpr int kBlock = 256;                          // 64 stereo 16-bit frames
    constexpr uint32_t kSecond = 48000 * 2 * 2;          // bytes of one second
    constexpr int kBlocks = (kSecond * 5 / 2) / kBlock;  // two and a half seconds
    const Bytes audio = Pattern(kBlocks * kBlock);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (m_wave->CreateWavFile(2, 16, m_path.c_str(), 48000) != 1) ::_exit(1);
        CWaveTestAccess::SetRecording(*m_wave, 1);
        for (int i = 0; i < kBlocks; ++i)
            m_wave->AppendRecording(audio.data() + i * kBlock, kBlock);
        // Audio comes in real time, far slower than the disk takes it: let the writer catch up.
        for (int waited = 0; m_wave->m_recWritten != m_wave->m_recBytes && waited < 5000; ++waited)
            ::usleep(1000);
        ::kill(::getpid(), SIGKILL);
        ::_exit(2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    ASSERT_EQ(m_wave->OpenWavFile(m_path.c_str()), 1);
    EXPECT_EQ(m_wave->m_dataLength, 2 * kSecond);
    EXPECT_EQ(std::memcmp(m_wave->m_pData, audio.data(), 2 * kSecond), 0);
}

}  // namespace
