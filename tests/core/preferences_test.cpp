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

#include "core/preferences.h"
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
    other.WriteInt("FFT_LENGTH", 7);  // the caller's range rule applies later; the store keeps 7
    EXPECT_EQ(m_prefs.ReadInt("FFT_LENGTH", 3), 7);
}

TEST_F(PreferencesTest, IntegersThatAreNotThirtyTwoBitNumbersCountAsMissing) {
    struct Case {
        const char* stored;
        int32_t expected;
    };
    for (Case c :
         {Case{"-2147483648", INT32_MIN}, Case{"2147483647", INT32_MAX}, Case{"0", 0}, Case{"2147483648", 11},
          Case{"abc", 11}, Case{"1.5", 11}, Case{"", 11}, Case{"12 ", 11}, Case{"99999999999", 11}}) {
        StoreRaw("DownSampling", c.stored);
        EXPECT_EQ(m_prefs.ReadInt("DownSampling", 11), c.expected) << '"' << c.stored << '"';
        if (c.expected == 11) {
            EXPECT_EQ(m_prefs.ReadInt("DownSampling", 99), 11) << "the default was written back";
        }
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
}

TEST_F(PreferencesTest, WritersOnSeveralThreads) {
    std::thread other([this] {
        for (int i = 0; i < 50; ++i)
            m_prefs.WriteInt("SCOPE_GAIN", i);
    });
    for (int i = 0; i < 50; ++i)
        m_prefs.WriteInt("SCOPE_TIMEBASE", i);
    other.join();
    EXPECT_EQ(m_prefs.ReadInt("SCOPE_GAIN", -1), 49);
    EXPECT_EQ(m_prefs.ReadInt("SCOPE_TIMEBASE", -1), 49);
}

}  // namespace

// The store closes and opens again while another thread reads and writes: a call finds the store
// either open or closed, never released under it.
TEST_F(PreferencesTest, CloseWhileAnotherThreadUsesTheStore) {
    std::atomic<bool> stop{false};
    std::thread user([this, &stop] {
        char text[kPathBytes];
        while (!stop) {
            m_prefs.WriteInt("SCOPE_GAIN", 3);
            m_prefs.ReadString("LAST_DIR", text, "/home");
            m_prefs.ReadInt("SCOPE_GAIN", 1);
        }
    });
    for (int i = 0; i < 30; ++i) {
        m_prefs.Close();
        ASSERT_TRUE(m_prefs.Open(m_dir));
    }
    stop = true;
    user.join();
    m_prefs.WriteInt("SCOPE_GAIN", 5);  // the store reopened last is the one in use
    EXPECT_EQ(m_prefs.ReadInt("SCOPE_GAIN", -1), 5);
}
