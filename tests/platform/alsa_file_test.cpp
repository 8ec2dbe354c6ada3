// The ALSA backend's real alsa-lib paths without hardware: ALSA's file plugin, defined in a test-only
// configuration, writes what the output plays to a file and feeds the input from another.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "audio_test_util.h"
#include "platform/alsa_pcm.h"
#include "platform/audio_devices.h"
#include "platform/virtual_devices.h"

namespace {

namespace fs = std::filesystem;

class AlsaFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("varnel_alsa_" + std::to_string(getpid()));
        fs::create_directories(m_dir);
        const fs::path config = fs::path(__FILE__).parent_path() / "alsa_test.conf";
        ASSERT_TRUE(fs::exists(config)) << config;
        setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
        setenv("VARNEL_TEST_PCM_OUT", OutFile().c_str(), 1);
        setenv("VARNEL_TEST_PCM_IN", InFile().c_str(), 1);
    }
    void TearDown() override {
        if (!m_home.empty()) {
            setenv("HOME", m_home.c_str(), 1);
            unsetenv("XDG_CONFIG_HOME");
            setenv("ALSA_CONFIG_PATH", TestConfig().c_str(), 1);
            RescanAudioDevices();
        }
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    static fs::path TestConfig() { return fs::path(__FILE__).parent_path() / "alsa_test.conf"; }

    // The test configuration plus systemText (as the system's own files would add it) and userText as
    // the user's ~/.asoundrc, in a home folder of the test's own; the lists are scanned again.
    void UseConfig(const std::string& systemText, const std::string& userText = "") {
        if (m_home.empty()) m_home = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "/";
        // A new folder each time, in this test or an earlier one of the same process: alsa-lib reloads
        // its configuration when the list of files changes.
        static int configs = 0;
        const fs::path home = m_dir / ("home" + std::to_string(++configs));
        const fs::path system = home / "system.conf";
        fs::create_directories(home);
        std::ofstream(system) << systemText << "\n";
        std::ofstream(home / ".asoundrc") << userText << "\n";
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_dir / "config").c_str(), 1);
        const std::string path =
            TestConfig().string() + ":" + system.string() + ":" + (home / ".asoundrc").string();
        setenv("ALSA_CONFIG_PATH", path.c_str(), 1);
        RescanAudioDevices();
    }

    static std::vector<AudioDeviceEntry> DeviceList(AudioDirection direction) {
        std::vector<AudioDeviceEntry> list;
        AudioDeviceEntry entry;
        for (uint32_t id = 0; FindAudioDevice(direction, id, &entry); ++id)
            list.push_back(entry);
        return list;
    }

    fs::path OutFile() const { return m_dir / "played.raw"; }
    fs::path InFile() const { return m_dir / "captured.raw"; }

    static std::vector<uint8_t> ReadFile(const fs::path& path) {
        std::ifstream file(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

    fs::path m_dir;
    std::string m_home;  // HOME before the test changed it; empty while unchanged
};

TEST_F(AlsaFileTest, TheOutputWritesExactlyTheQueuedBytes) {
    const int32_t id = AddAlsaPcmDevice(AudioDirection::kOutput, "varnel_test_out");
    ASSERT_GE(id, 0);
    AudioDeviceCaps caps;
    ASSERT_EQ(AudioOutDeviceCaps(static_cast<uint32_t>(id), &caps), kAudioOk);
    EXPECT_STREQ(caps.m_name, "varnel_test_out");
    EXPECT_NE(caps.m_formats & kFormat48k16, 0u);
    ASSERT_EQ(AudioOutDeviceCaps(static_cast<uint32_t>(id) + 1, &caps), kAudioOk);
    EXPECT_STREQ(caps.m_name, kVirtualOutputName) << "the virtual output is no longer last";

    const WaveFormat formats[] = {MakePcmFormat(2, 48000, 16), MakePcmFormat(1, 44100, 24),
                                  MakePcmFormat(2, 96000, 24)};
    for (const WaveFormat& format : formats) {
        SCOPED_TRACE(testing::Message() << format.m_channels << " x " << format.m_bitsPerSample << " bits at "
                                        << format.m_samplesPerSec);
        CallbackLog log;
        AudioOut* out = nullptr;
        ASSERT_EQ(AudioOut::Open(&out, static_cast<uint32_t>(id), format, &LogOut,
                                 reinterpret_cast<uintptr_t>(&log)),
                  kAudioOk);
        // 40 blocks of 64 frames, then one of 40 frames.
        HeaderSet headers(41, 64u * format.m_blockAlign);
        headers[40].m_bufferLength = 40u * format.m_blockAlign;
        std::vector<uint8_t>& bytes = headers.Memory();
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
        for (size_t i = 0; i < headers.size(); ++i) {
            ASSERT_EQ(out->Prepare(&headers[i]), kAudioOk);
            ASSERT_EQ(out->Write(&headers[i]), kAudioOk);
        }
        ASSERT_TRUE(log.WaitFor(AudioMessage::kDone, headers.size()));
        ASSERT_EQ(out->Close(), kAudioOk);

        const std::vector<uint8_t> written = ReadFile(OutFile());
        const size_t expected = 40u * 64 * format.m_blockAlign + 40u * format.m_blockAlign;
        ASSERT_EQ(written.size(), expected);
        EXPECT_TRUE(std::equal(written.begin(), written.end(), bytes.begin()));
    }
}

TEST_F(AlsaFileTest, TheInputDeliversTheFileInBlocksOfSixtyFourFrames) {
    // 1000 frames of 2 x 16 bits: 15 whole blocks and 40 frames.
    std::vector<uint8_t> source(1000 * 4);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<uint8_t>(i * 13 + i / 256);
    std::ofstream(InFile(), std::ios::binary)
        .write(reinterpret_cast<const char*>(source.data()), static_cast<std::streamsize>(source.size()));

    const int32_t id = AddAlsaPcmDevice(AudioDirection::kInput, "varnel_test_in");
    ASSERT_GE(id, 0);
    CallbackLog log;
    AudioIn* in = nullptr;
    ASSERT_EQ(AudioIn::Open(&in, static_cast<uint32_t>(id), MakePcmFormat(2, 48000, 16), &LogIn,
                            reinterpret_cast<uintptr_t>(&log)),
              kAudioOk);
    HeaderSet headers(20, 64 * 4);
    for (size_t i = 0; i < headers.size(); ++i) {
        ASSERT_EQ(in->Prepare(&headers[i]), kAudioOk);
        ASSERT_EQ(in->AddBuffer(&headers[i]), kAudioOk);
    }
    ASSERT_EQ(in->Start(), kAudioOk);
    ASSERT_TRUE(log.WaitFor(AudioMessage::kData, headers.size()));
    ASSERT_EQ(in->Stop(), kAudioOk);
    ASSERT_EQ(in->Close(), kAudioOk);

    size_t block = 0;
    for (const CallbackLog::Entry& e : log.Entries()) {
        if (e.m_message != AudioMessage::kData) continue;
        EXPECT_EQ(e.m_header, &headers[block]);
        EXPECT_EQ(e.m_bytes, 256u);
        ++block;
    }
    // Past the end of the file the frames are undefined; the file's own bytes come first, in order.
    const std::vector<uint8_t> captured = log.Captured();
    ASSERT_GE(captured.size(), source.size());
    EXPECT_TRUE(std::equal(source.begin(), source.end(), captured.begin()));
}

// The mapper opens whatever the configuration calls "default"; a default that cannot be opened is
// reported with its code and nothing else is opened in its place.
TEST_F(AlsaFileTest, TheMapperOpensTheSystemDefaultOrReportsWhyNot) {
    struct Case {
        const char* m_what;
        const char* m_defaultPcm;  // the configuration's default, null for none
        AudioResult m_result;
    };
    const Case cases[] = {
        {"a default that plays into the file", "pcm.!default varnel_test_out", kAudioOk},
        {"a default on a card the machine does not have", "pcm.!default { type hw card 31 }", kAudioNoDriver},
        {"no default at all", nullptr, kAudioNoDriver},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_what);
        UseConfig(c.m_defaultPcm == nullptr ? std::string() : c.m_defaultPcm);
        CallbackLog log;
        AudioOut* mapper = nullptr;
        ASSERT_EQ(AudioOut::Open(&mapper, kAudioMapper, MakePcmFormat(2, 48000, 16), &LogOut,
                                 reinterpret_cast<uintptr_t>(&log)),
                  c.m_result);
        if (c.m_result != kAudioOk) {
            EXPECT_EQ(mapper, nullptr);
            AudioOut* virtualOut = nullptr;  // no fallback holds the virtual output
            ASSERT_EQ(AudioOut::Open(&virtualOut, VirtualOutputId(), MakePcmFormat(2, 48000, 16), nullptr, 0),
                      kAudioOk);
            EXPECT_EQ(virtualOut->Close(), kAudioOk);
            continue;
        }
        HeaderSet headers(1, 64 * 4);
        std::fill(headers.Memory().begin(), headers.Memory().end(), uint8_t{0x5A});
        ASSERT_EQ(mapper->Prepare(&headers[0]), kAudioOk);
        ASSERT_EQ(mapper->Write(&headers[0]), kAudioOk);
        ASSERT_TRUE(log.WaitFor(AudioMessage::kDone, 1));
        ASSERT_EQ(mapper->Close(), kAudioOk);
        EXPECT_EQ(ReadFile(OutFile()), headers.Memory());
    }
}

// The user's own PCMs with a hint are offered under their descriptions, shortened at a word, with the
// formats a probe found; PCMs without a hint, or hidden by theirs, are not.
TEST_F(AlsaFileTest, TheUsersHintedPcmsAreListedUnderTheirDescriptions) {
    const char* kUserPcms = R"conf(
pcm.varnel_desk {
    type file
    slave.pcm { type null }
    file "/dev/null"
    infile "/dev/null"
    format raw
    hint { show on description "Desk monitors (left of the console, through the patch bay)" }
}
pcm.varnel_hidden { type file slave.pcm { type null } file "/dev/null" hint { show off description "Hidden" } }
pcm.varnel_plain { type file slave.pcm { type null } file "/dev/null" }
)conf";
    UseConfig("", kUserPcms);
    for (AudioDirection direction : {AudioDirection::kOutput, AudioDirection::kInput}) {
        SCOPED_TRACE(direction == AudioDirection::kOutput ? "outputs" : "inputs");
        const std::vector<AudioDeviceEntry> list = DeviceList(direction);
        const auto desk = std::find_if(
            list.begin(), list.end(), [](const AudioDeviceEntry& e) { return e.m_pcmName == "varnel_desk"; });
        ASSERT_NE(desk, list.end());
        EXPECT_STREQ(desk->m_caps.m_name, "Desk monitors");
        uint32_t all = 0;
        for (const FormatCode& f : kFormatCodes)
            all |= f.m_code;
        EXPECT_EQ(desk->m_caps.m_formats, all);  // the null slave takes every format
        for (const AudioDeviceEntry& e : list)
            EXPECT_TRUE(e.m_pcmName != "varnel_hidden" && e.m_pcmName != "varnel_plain") << e.m_pcmName;
        EXPECT_TRUE(list.back().m_virtual) << "the virtual device is no longer last";
    }
}

// A list is built only as far as it is asked for: finding an entry to open it opens no device after it,
// nor the entry itself when it is listed whatever happens; its formats are probed when asked for.
TEST_F(AlsaFileTest, FindingAnEntryOpensNoDeviceAfterIt) {
    UseConfig("", R"conf(
pcm.!default { type file slave.pcm { type null } file "/dev/null" format raw }
pcm.varnel_desk { type file slave.pcm { type null } file "/dev/null" format raw hint { show on description "Desk" } }
)conf");
    const uint32_t defaultOpens = AlsaPcmOpenCount("default"), deskOpens = AlsaPcmOpenCount("varnel_desk");
    AudioDeviceEntry entry;
    uint32_t defaultId = 0;
    while (FindAudioDevice(AudioDirection::kOutput, defaultId, &entry, AudioEntryDetail::kHowToOpen) &&
           entry.m_pcmName != "default")
        ++defaultId;
    ASSERT_EQ(entry.m_pcmName, "default");
    EXPECT_EQ(entry.m_caps.m_formats, 0u);
    EXPECT_EQ(AlsaPcmOpenCount("default"), defaultOpens) << "the default was opened only to be found";
    EXPECT_EQ(AlsaPcmOpenCount("varnel_desk"), deskOpens) << "a device after the one asked for was opened";

    // The capability record probes the entry, and only it, once.
    AudioDeviceCaps caps;
    ASSERT_EQ(AudioOutDeviceCaps(defaultId, &caps), kAudioOk);
    EXPECT_NE(caps.m_formats & kFormat48k16, 0u);
    ASSERT_EQ(AudioOutDeviceCaps(defaultId, &caps), kAudioOk);
    EXPECT_EQ(AlsaPcmOpenCount("default"), defaultOpens + 1);
    EXPECT_EQ(AlsaPcmOpenCount("varnel_desk"), deskOpens);

    // The count lists the rest without opening what is listed whatever happens; the whole list is the
    // one a full scan gives, formats included.
    const uint32_t count = AudioOutDeviceCount();
    EXPECT_EQ(AlsaPcmOpenCount("varnel_desk"), deskOpens);
    const std::vector<AudioDeviceEntry> list = DeviceList(AudioDirection::kOutput);
    ASSERT_EQ(list.size(), count);
    EXPECT_EQ(AlsaPcmOpenCount("varnel_desk"), deskOpens + 1);
    ASSERT_GT(list.size(), defaultId + 1);
    EXPECT_EQ(list[defaultId + 1].m_pcmName, "varnel_desk");
    EXPECT_NE(list[defaultId + 1].m_caps.m_formats & kFormat48k16, 0u);
    EXPECT_TRUE(list.back().m_virtual);
    EXPECT_EQ(AlsaPcmOpenCount("default"), defaultOpens + 1);
}

TEST_F(AlsaFileTest, AnUnknownPcmIsNotListed) {
    EXPECT_EQ(AddAlsaPcmDevice(AudioDirection::kOutput, "varnel_no_such_pcm"), -1);
}

}  // namespace
