// The WAV reader against files built byte by byte: what opens, what is refused and with which message.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "audio/wave.h"
#include "platform/message.h"
#include "tests/audio/wav_fixture.h"
#include "tests/support/returns_within.h"

namespace {

// The refusal of a file the program cannot play: the reason, then what it plays.
constexpr char kRefused[] =
    "Could not cope with this File format\n"
    "Varnel plays 16 or 24-bit PCM, mono or stereo, at 44.1, 48, 96 or 192 kHz";

using namespace wav_fixture;

// Gives each test a fresh temporary folder, its own reader and a list of the messages shown, so a
// test can check both what an open returns and what the user would have been told.
class WavReaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the six X's in place with the name it
        // creates.
        char pattern[] = "/tmp/varnel-wav-XXXXXX";
        m_dir = ::mkdtemp(pattern);
        m_fft = std::make_unique<Cfft>();
        m_wave = std::make_unique<CWave>(m_settings, *m_fft);
        // The sink stores caption and text as one string, such as "Error: Empty File", which is
        // the form the tests compare. The sink it replaces is kept so that TearDown can put it
        // back.
        m_previousSink = SetMessageSink([this](const std::string& text, const std::string& caption) {
            m_messages.push_back(caption + ": " + text);
        });
    }
    void TearDown() override {
        // The reader goes first, while the capturing sink and the folder still exist. The sink is
        // then restored because the lambda holds this fixture's address and must not outlive it.
        m_wave.reset();
        SetMessageSink(m_previousSink);
        std::filesystem::remove_all(m_dir);
    }

    // Reusing a name replaces the earlier file, since WriteFile truncates. A failed write marks
    // the test as failed but doesn't stop it.
    std::string Write(const std::string& name, const Bytes& bytes) {
        const std::string path = m_dir + "/" + name;
        EXPECT_TRUE(WriteFile(path, bytes));
        return path;
    }

    std::string m_dir;
    AnalysisSettings m_settings;
    std::unique_ptr<Cfft> m_fft;
    std::unique_ptr<CWave> m_wave;
    // Grows with every message until a test clears it.
    std::vector<std::string> m_messages;
    MessageSink m_previousSink;
};

Bytes Data(size_t bytes) {
    return Chunk("data", Pattern(bytes));
}

// Each chunk takes 14 bytes, 8 of header and 6 of payload, so Chunks(9) moves whatever follows by
// 126 bytes.
Bytes Chunks(int count) {
    Bytes out;
    for (int i = 0; i < count; ++i)
        Append(out, Chunk("JUNK", Pattern(6)));
    return out;
}

TEST_F(WavReaderTest, OpensWhatIsPlayableAndRefusesTheRest) {
    // The offset and length are compared only for files that open; refused cases leave both at 0.
    struct Case {
        const char* name;
        Bytes file;
        const char* message;  // nullptr: opens
        size_t dataOffset;
        uint32_t dataLength;
    };
    const Bytes fmt = Fmt(2, 16, 48000);
    const Bytes lower = Riff(Fmt(1, 24, 96000) + Chunk("data", Pattern(30)), {}, "riff", "wave");
    // Cut to 30 bytes in the truncated case: 12 of RIFF header, 8 of chunk header and only 10 of
    // the 16 format bytes.
    const Bytes whole = Riff(fmt + Data(8));
    // Offsets count from the start of the file to the first audio byte. The plain case is 12 (RIFF
    // header) + 24 (fmt chunk) + 8 (data header) = 44. An odd LIST of 5 bytes adds 8 + 5 + 1 for
    // its pad, giving 58; the 40-byte fmt gives 12 + 48 + 8 = 68. The pairs with nine and ten
    // extra chunks pin both sides of the limit on how many are searched.
    const Case cases[] = {
        {"canonical", Riff(fmt + Data(400)), nullptr, 44, 400},
        {"fmt 18", Riff(Fmt(1, 16, 44100, 18) + Data(10)), nullptr, 46, 10},
        {"lower-case ids", lower, nullptr, 44, 30},
        {"upper-case fmt and data", Riff(Fmt(2, 16, 48000, 16, "FMT ") + Chunk("DATA", Pattern(8))), nullptr,
         44, 8},
        {"format tag not PCM", Riff(Fmt(2, 24, 192000, 16, "fmt ", 3) + Data(60)), nullptr, 44, 60},
        {"odd LIST with its pad byte", Riff(fmt + Chunk("LIST", Pattern(5)) + Data(64)), nullptr, 58, 64},
        {"nine chunks before data", Riff(fmt + Chunks(9) + Data(64)), nullptr, 44 + 9 * 14, 64},
        {"data longer than the file", Riff(fmt + Chunk("data", Pattern(100), 1000u)), nullptr, 44, 100},
        // Recorders and editors: chunks before "fmt ", the extensible format for PCM.
        {"JUNK before fmt", Riff(Chunk("JUNK", Pattern(28)) + fmt + Data(64)), nullptr, 44 + 36, 64},
        {"bext and odd LIST before fmt",
         Riff(Chunk("bext", Pattern(602)) + Chunk("LIST", Pattern(9)) + fmt + Data(64)), nullptr,
         44 + 610 + 18, 64},
        {"extensible 24-bit stereo", Riff(Extensible(2, 24, 24) + Data(60)), nullptr, 68, 60},
        {"extensible 16-bit mono after JUNK",
         Riff(Chunk("JUNK", Pattern(4)) + Extensible(1, 16, 16) + Data(8)), nullptr, 80, 8},
        {"ten chunks before fmt", Riff(Chunks(10) + fmt + Data(64)), "Corrupted file", 0, 0},
        {"data before fmt", Riff(Data(8) + fmt + Data(64)), "Corrupted file", 0, 0},
        {"chunk before fmt past the end", Riff(Chunk("JUNK", Pattern(4), 0xFFFFFF00u) + fmt + Data(8)),
         "Corrupted file", 0, 0},
        {"fmt 40 not extensible", Riff(Fmt(2, 16, 48000, 40) + Data(8)), kRefused, 0, 0},
        {"extensible float", Riff(Extensible(2, 24, 24, 3) + Data(60)), kRefused, 0, 0},
        {"extensible 20 valid bits", Riff(Extensible(2, 24, 20) + Data(60)), kRefused, 0, 0},
        {"extensible 32-bit", Riff(Extensible(2, 32, 32) + Data(64)), kRefused, 0, 0},
        {"extensible 6 channels", Riff(Extensible(6, 16, 16) + Data(60)), kRefused, 0, 0},
        {"ten chunks before data", Riff(fmt + Chunks(10) + Data(64)), "Could not decode this Wav file...", 0,
         0},
        {"chunk size past the end", Riff(fmt + Chunk("LIST", Pattern(4), 0xFFFFFF00u) + Data(64)),
         "Could not decode this Wav file...", 0, 0},
        {"no data chunk at all", Riff(fmt), "Could not decode this Wav file...", 0, 0},
        {"RIFF size 0", Riff(fmt + Data(8), 0u), "Empty File", 0, 0},
        {"data size 0", Riff(fmt + Data(0)), "No valid Audio Data", 0, 0},
        {"8 bits", Riff(Fmt(2, 8, 48000) + Data(8)), kRefused, 0, 0},
        {"3 channels", Riff(Fmt(3, 16, 48000) + Data(12)), kRefused, 0, 0},
        {"truncated fmt", Bytes(whole.begin(), whole.begin() + 30), "Corrupted file", 0, 0},
        {"only RIFF", {'R', 'I', 'F', 'F'}, "Empty File", 0, 0},
        {"not a WAV", Pattern(50), "Corrupted file", 0, 0},
        {"empty file", {}, "Could not access File", 0, 0},
    };
    // One reader serves all the cases in turn, so anything left over from an earlier file would
    // show in a later one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_messages.clear();
        const std::string path = Write("case.wav", c.file);
        const int result = m_wave->OpenWavFile(path.c_str());
        if (c.message == nullptr) {
            // Stops the whole test on failure, since the checks below read through the reader's
            // data pointer.
            ASSERT_EQ(result, 1) << (m_messages.empty() ? "" : m_messages[0]);
            EXPECT_TRUE(m_messages.empty());
            EXPECT_EQ(m_wave->m_pData - m_wave->m_pFileView, static_cast<ptrdiff_t>(c.dataOffset));
            EXPECT_EQ(m_wave->m_dataLength, c.dataLength);
            // The pattern starts 3, 10, 17, so audio taken even one byte off its place fails here.
            EXPECT_EQ(std::memcmp(m_wave->m_pData, Pattern(c.dataLength).data(), c.dataLength), 0);
            EXPECT_STREQ(m_wave->m_wavFileName, path.c_str());
            EXPECT_TRUE(m_wave->WavFileOpen());
        } else {
            EXPECT_EQ(result, 0);
            // Exactly one message per refusal; the assertion also guards the index below.
            ASSERT_EQ(m_messages.size(), 1u);
            EXPECT_EQ(m_messages[0], std::string("Error: ") + c.message);
            EXPECT_EQ(m_wave->m_pData, nullptr);
            EXPECT_FALSE(m_wave->WavFileOpen());
            EXPECT_STREQ(m_wave->m_wavFileName, "");
        }
        m_wave->CloseWavFile();
    }
}

// The format fields must follow the last file that opened, not the last one tried.
TEST_F(WavReaderTest, KeepsTheFormatOfTheFileItOpened) {
    const std::string path = Write("mono24.wav", Riff(Fmt(1, 24, 96000) + Data(30)));
    ASSERT_EQ(m_wave->OpenWavFile(path.c_str()), 1);
    EXPECT_EQ(m_wave->m_fileChannels, 1);
    EXPECT_EQ(m_wave->m_fileBits, 24);
    EXPECT_EQ(m_wave->m_fileRate, 96000);

    // A refused file leaves nothing open and the last good format in place.
    const std::string bad = Write("bad.wav", Riff(Fmt(4, 16, 8000) + Data(8)));
    // Opened without closing the mono file first, so the check that follows shows that a refused
    // open also ends the previous one.
    EXPECT_EQ(m_wave->OpenWavFile(bad.c_str()), 0);
    EXPECT_FALSE(m_wave->WavFileOpen());
    EXPECT_EQ(m_wave->m_fileRate, 96000);
}

TEST_F(WavReaderTest, ReportsFilesThatCannotBeOpenedOrMapped) {
    // A null path fails silently, unlike the paths below, which each add a message.
    EXPECT_EQ(m_wave->OpenWavFile(nullptr), 0);
    EXPECT_TRUE(m_messages.empty());
    EXPECT_EQ(m_wave->OpenWavFile((m_dir + "/missing.wav").c_str()), 0);
    EXPECT_EQ(m_wave->OpenWavFile(m_dir.c_str()), 0);  // a folder
    // A named pipe that nobody writes to is refused at once, not waited for.
    const std::string fifo = m_dir + "/pipe.wav";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a pipe for reading normally blocks until a writer appears, so the time limit turns a
    // hang into a failure.
    ReturnsWithin(std::chrono::seconds(5), [&] { EXPECT_EQ(m_wave->OpenWavFile(fifo.c_str()), 0); });
    const std::vector<std::string> expected = {"Error: Could not open File", "Error: Could not access File",
                                               "Error: Could not access File"};
    // Compares the whole list in call order: the missing file, the folder, then the pipe. An extra
    // or repeated message fails too.
    EXPECT_EQ(m_messages, expected);
}

}  // namespace
