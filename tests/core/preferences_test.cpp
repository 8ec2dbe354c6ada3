// The preferences store on a real INI file in a temporary config folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "core/preferences.h"
#include "platform/message.h"
#include "platform/settings_medium.h"

namespace {

class PreferencesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/varnel-prefs-XXXXXX";
        m_dir = ::mkdtemp(pattern);
        ASSERT_TRUE(m_prefs.Open(m_dir));
    }
    void TearDown() override {
        m_prefs.Close();
        std::filesystem::remove_all(m_dir);
    }

    // Stores raw text under name, bypassing the store's own rules.
    void StoreRaw(const char* name, const std::string& text) {
        ASSERT_TRUE(m_prefs.m_hPrefKey->Write(name, text));
    }

    std::string FileText() const {
        std::ifstream in(m_prefs.FilePath());
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::string m_dir;
    CPreferences m_prefs;
};

TEST_F(PreferencesTest, OpensTheFileOfTheOrganisationAndApplication) {
    EXPECT_NE(m_prefs.m_hRootKey, nullptr);
    EXPECT_NE(m_prefs.m_hPrefKey, nullptr);
    EXPECT_EQ(m_prefs.FilePath(), m_dir + "/Malvo/Varnel.ini");
    m_prefs.WriteInt("FFTChannel", 2);
    EXPECT_NE(FileText().find("[Preferences]\nFFTChannel=2"), std::string::npos) << FileText();
}

TEST_F(PreferencesTest, MissingValuesGiveTheDefaultAndStoreIt) {
    EXPECT_EQ(m_prefs.ReadInt("FFT_LENGTH", 3), 3);
    EXPECT_EQ(m_prefs.ReadInt("GEN_FREQ_ATT0", -6), -6);
    char text[kPathBytes] = "untouched";
    m_prefs.ReadString("CurAudioDevIn", text, "");
    EXPECT_STREQ(text, "");
    m_prefs.ReadString("CurAudioFileInPath", text, "/home/user");
    EXPECT_STREQ(text, "/home/user");

    // A second store on the same file sees what the first wrote back, whatever default it passes.
    CPreferences other;
    ASSERT_TRUE(other.Open(m_dir));
    EXPECT_EQ(other.ReadInt("FFT_LENGTH", 0), 3);
    EXPECT_EQ(other.ReadInt("GEN_FREQ_ATT0", 0), -6);
    other.ReadString("CurAudioFileInPath", text, "elsewhere");
    EXPECT_STREQ(text, "/home/user");
    other.WriteInt("FFT_LENGTH", 2);
    EXPECT_EQ(m_prefs.ReadInt("FFT_LENGTH", 3), 2);
}

TEST_F(PreferencesTest, IntegersThatAreNotThirtyTwoBitNumbersCountAsMissing) {
    struct Case {
        const char* stored;
        int32_t expected;
    };
    for (Case c :
         {Case{"-2147483648", INT32_MIN}, Case{"2147483647", INT32_MAX}, Case{"0", 0}, Case{"2147483648", 11},
          Case{"abc", 11}, Case{"1.5", 11}, Case{"", 11}, Case{"12 ", 11}, Case{"99999999999", 11}}) {
        StoreRaw("GEN_FREQ0", c.stored);  // a key whose range is the whole 32 bits
        EXPECT_EQ(m_prefs.ReadInt("GEN_FREQ0", 11), c.expected) << '"' << c.stored << '"';
        if (c.expected == 11) {
            EXPECT_EQ(m_prefs.ReadInt("GEN_FREQ0", 99), 11) << "the default was written back";
        }
    }
}

// Every stored number reads inside the range of its key, and the store then holds what was read.
TEST_F(PreferencesTest, StoredNumbersReadInsideTheRangeOfTheirKey) {
    struct Case {
        const char* name;
        int32_t stored, expected;
    };
    const Case cases[] = {
        {"DownSampling", INT32_MIN, 1},
        {"DownSampling", INT32_MAX, 1},
        {"DownSampling", 3, 1},
        {"DownSampling", 16, 1},
        {"DownSampling", 8, 8},
        {"FFT_LENGTH", 7, 4},
        {"FFT_LENGTH", -1, 0},
        {"HighPass", INT32_MAX, 15},
        {"SCOPE_GAIN", 9, 4},
        {"SCOPE_TIMEBASE", -2, 2},
        {"GEN0_OUT_MODE", 7, 0},
        {"GEN_FREQ_ATT5", INT32_MIN, -100},
        {"GEN_FREQ_ATT0", INT32_MAX, 0},
        {"GEN2_WAVEFORM", 9, 4},
        {"OUT_WAVE_FORMAT", 12345, 1 << 15},
        {"IN_WAVE_FORMAT", 1 << 27, 1 << 27},
        {"LogFreqScale", 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + std::to_string(c.stored));
        StoreRaw(c.name, std::to_string(c.stored));
        EXPECT_EQ(m_prefs.ReadInt(c.name, 0), c.expected);
        EXPECT_EQ(m_prefs.m_hPrefKey->Read(c.name), std::to_string(c.expected));
    }
}

TEST_F(PreferencesTest, TextsMustBeShortAndHoldSomethingPrintable) {
    struct Case {
        std::string stored;
        bool kept;
    };
    const Case cases[] = {
        {"USB Audio: PCM", true},       {std::string(127, 'p'), true},  {"  x", true}, {"   ", false},
        {std::string(128, 'p'), false}, {std::string(150, 'p'), false}, {"", false},   {"\tname", false},
    };
    for (const Case& c : cases) {
        StoreRaw("CurAudioDevOut", c.stored);
        char text[kPathBytes] = {};
        m_prefs.ReadString("CurAudioDevOut", text, "default device");
        EXPECT_EQ(text, c.kept ? c.stored : std::string("default device")) << '"' << c.stored << '"';
        char again[kPathBytes] = {};
        m_prefs.ReadString("CurAudioDevOut", again, "other");
        EXPECT_STREQ(again, text) << "what was read is what is stored now";
    }
}

TEST_F(PreferencesTest, WritesStoreThePrintableStartOfATextOnly) {
    m_prefs.WriteString("CurAudioFileOutPath", "/home/user/rec\nings");
    char text[kPathBytes] = {};
    m_prefs.ReadString("CurAudioFileOutPath", text, "");
    EXPECT_STREQ(text, "/home/user/rec");
}

TEST_F(PreferencesTest, AClosedStoreReadsNothingAndWritesNothing) {
    m_prefs.Close();
    EXPECT_EQ(m_prefs.m_hPrefKey, nullptr);
    EXPECT_EQ(m_prefs.ReadInt("HighPass", 5), 0);
    char text[kPathBytes] = "kept";
    m_prefs.ReadString("CurAudioDevIn", text, "default");
    EXPECT_STREQ(text, "kept");
    m_prefs.WriteInt("HighPass", 3);
    ASSERT_TRUE(m_prefs.Open(m_dir));
    EXPECT_EQ(m_prefs.ReadInt("HighPass", 0), 0);
}

TEST_F(PreferencesTest, OpenFailsWhenTheStoreCannotBeCreated) {
    const std::string notAFolder = m_dir + "/plain-file";
    std::ofstream(notAFolder) << "x";
    CPreferences prefs;
    EXPECT_FALSE(prefs.Open(notAFolder));
    EXPECT_EQ(prefs.m_hRootKey, nullptr);
    EXPECT_EQ(prefs.m_hPrefKey, nullptr);
    EXPECT_EQ(prefs.ReadInt("FFTChannel", 1), 0);
    EXPECT_EQ(prefs.OpenFailure(), notAFolder + "/Malvo: Not a directory");
}

// A store that cannot be written names the file and the system's reason, so a user can fix it.
TEST_F(PreferencesTest, AStoreThatCannotBeWrittenNamesTheFileAndTheReason) {
    const std::string config = m_dir + "/blocked";
    std::filesystem::create_directories(config + "/Malvo/Varnel.ini");  // a folder where the file goes
    CPreferences prefs;
    EXPECT_FALSE(prefs.Open(config));
    EXPECT_EQ(prefs.OpenFailure(), config + "/Malvo/Varnel.ini: Is a directory");
    std::filesystem::remove(config + "/Malvo/Varnel.ini");
    EXPECT_TRUE(prefs.Open(config));
    EXPECT_EQ(prefs.OpenFailure(), "");

    if (::geteuid() == 0) return;  // permissions do not bind the super-user
    prefs.Close();
    std::filesystem::permissions(config + "/Malvo",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    std::filesystem::remove(config + "/Malvo/Varnel.ini");
    EXPECT_FALSE(prefs.Open(config));
    EXPECT_EQ(prefs.OpenFailure(), config + "/Malvo/Varnel.ini: Permission denied");
    std::filesystem::permissions(config + "/Malvo", std::filesystem::perms::owner_all);
}

class UnusableStoreTest : public PreferencesTest {
  protected:
    void SetUp() override {
        PreferencesTest::SetUp();
        m_prefs.Close();
        m_previousSink = SetMessageSink([this](const std::string& text, const std::string& caption) {
            m_messages.push_back(caption + ": " + text);
        });
    }
    void TearDown() override {
        SetMessageSink(m_previousSink);
        PreferencesTest::TearDown();
    }

    std::string Ini() const { return m_dir + "/Malvo/Varnel.ini"; }
    void WriteIni(const std::string& text) { std::ofstream(Ini(), std::ios::binary) << text; }
    std::vector<std::string> SetAside() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir + "/Malvo"))
            if (entry.path().extension() == ".bad") names.push_back(entry.path().string());
        return names;
    }

    MessageSink m_previousSink;
    std::vector<std::string> m_messages;
};

// A store padded with comments to a size: the same values, whatever its length.
std::string PaddedStore(size_t bytes) {
    std::string text = "[Preferences]\nFFTChannel=2\n";
    while (text.size() + 66 <= bytes)
        text += ";" + std::string(62, 'c') + "\n";
    text += ";" + std::string(bytes - text.size() - 2, 'c') + "\n";
    return text;
}

// Too large or not an INI file: moved aside under a dated name before it is read, the program starts
// on its defaults and says so once; a store at the limit is kept.
TEST_F(UnusableStoreTest, AHugeOrUnparsableStoreIsSetAsideAndTheDefaultsApply) {
    struct Case {
        const char* what;
        std::string text;
        bool setAside;
    };
    const Case cases[] = {
        {"at the limit", PaddedStore(kMaxStoreBytes), false},
        {"one byte over", PaddedStore(kMaxStoreBytes + 1), true},
        {"50 MB", PaddedStore(50 << 20), true},
        {"binary", std::string("[Preferences]\nFFTChannel=2\n\0\x01\xff", 29), true},
        {"prose", "[Preferences]\nFFTChannel=2\nthis line is no setting\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(m_dir + "/Malvo");
        std::filesystem::create_directories(m_dir + "/Malvo");
        WriteIni(c.text);
        m_messages.clear();
        ASSERT_TRUE(m_prefs.Open(m_dir));
        EXPECT_EQ(m_prefs.ReadInt("FFTChannel", 0), c.setAside ? 0 : 2);
        const std::vector<std::string> aside = SetAside();
        if (!c.setAside) {
            EXPECT_TRUE(aside.empty());
            EXPECT_TRUE(m_messages.empty());
            continue;
        }
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(aside[0].rfind(Ini() + ".20", 0), 0u) << aside[0];  // Varnel.ini.<yyyyMMdd-HHmmss>.bad
        EXPECT_EQ(std::filesystem::file_size(aside[0]), c.text.size());
        ASSERT_EQ(m_messages.size(), 1u);
        EXPECT_NE(m_messages[0].find(aside[0]), std::string::npos) << m_messages[0];
        EXPECT_EQ(m_messages[0].rfind("REGISTER WARNING: ", 0), 0u) << m_messages[0];
        m_prefs.Close();
        ASSERT_TRUE(m_prefs.Open(m_dir));  // the store written since is a good one: no second message
        EXPECT_EQ(m_messages.size(), 1u);
        EXPECT_EQ(SetAside().size(), 1u);
    }
}

// Keys the program does not own stay in the file until its next write and no longer: a write keeps
// the program's own keys only, and a foreign name is never written.
TEST_F(UnusableStoreTest, TheNextWriteKeepsOnlyTheProgramsOwnKeys) {
    WriteIni("[General]\nstray=1\n[Preferences]\nFFTChannel=2\nForeignKey=junk\n[Other]\nx=1\n");
    ASSERT_TRUE(m_prefs.Open(m_dir));
    EXPECT_EQ(m_prefs.ReadInt("FFTChannel", 0), 2);
    EXPECT_NE(FileText().find("ForeignKey"), std::string::npos) << "a read writes nothing";
    m_prefs.WriteInt("ForeignKey", 5);
    m_prefs.WriteInt("HighPass", 3);
    m_prefs.WriteString("CurAudioDevIn", "USB Audio");
    EXPECT_EQ(FileText(), "[Preferences]\nCurAudioDevIn=USB Audio\nFFTChannel=2\nHighPass=3\n");
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(PreferencesTest, WritersOnSeveralThreads) {
    std::thread other([this] {
        for (int i = 0; i < 50; ++i)
            m_prefs.WriteInt("GEN_FREQ0", i);
    });
    for (int i = 0; i < 50; ++i)
        m_prefs.WriteInt("GEN_FREQ1", i);
    other.join();
    EXPECT_EQ(m_prefs.ReadInt("GEN_FREQ0", -1), 49);
    EXPECT_EQ(m_prefs.ReadInt("GEN_FREQ1", -1), 49);
}

}  // namespace

// The store closes and opens again while another thread reads and writes: a call finds the store
// either open or closed, never released under it.
TEST_F(PreferencesTest, CloseWhileAnotherThreadUsesTheStore) {
    std::atomic<bool> stop{false};
    std::thread user([this, &stop] {
        char text[kPathBytes];
        while (!stop) {
            m_prefs.WriteInt("GEN_FREQ0", 3);
            m_prefs.ReadString("LAST_DIR", text, "/home");
            m_prefs.ReadInt("GEN_FREQ0", 1);
        }
    });
    for (int i = 0; i < 30; ++i) {
        m_prefs.Close();
        ASSERT_TRUE(m_prefs.Open(m_dir));
    }
    stop = true;
    user.join();
    m_prefs.WriteInt("GEN_FREQ0", 5);  // the store reopened last is the one in use
    EXPECT_EQ(m_prefs.ReadInt("GEN_FREQ0", -1), 5);
}
