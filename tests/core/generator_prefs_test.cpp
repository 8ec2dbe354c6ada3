// The generator's settings through the preferences store: defaults written back
// on first use, the range rules on read, millihertz storage, and a closed
// store.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>

#include "core/generator_prefs.h"

namespace {

class GeneratorPrefsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/varnel-genprefs-XXXXXX";
        m_dir = ::mkdtemp(pattern);
        ASSERT_TRUE(m_prefs.Open(m_dir));
    }
    void TearDown() override {
        m_prefs.Close();
        std::filesystem::remove_all(m_dir);
    }

    // What the store holds under name (a missing value would come back as 123456789).
    int32_t Stored(const char* name) { return m_prefs.ReadInt(name, 123456789); }

    std::string m_dir;
    CPreferences m_prefs;
    GeneratorSettings m_s;
};

TEST_F(GeneratorPrefsTest, FirstUseGivesTheDefaultsAndStoresThem) {
    LoadGeneratorSettings(m_prefs, m_s);
    for (int t = 0; t < kGenTones; ++t) {
        EXPECT_EQ(m_s.m_genFreq[t], 1000.0) << t;
        EXPECT_EQ(m_s.m_genScale[t], kScaleRounded) << t;
        EXPECT_EQ(m_s.m_genOutMode[t], t == 0 ? kOutLeft : kOutNone) << t;
        EXPECT_EQ(m_s.m_genWaveform[t], kWaveSine) << t;
    }
    EXPECT_EQ(m_s.m_genOutMode[kGenNoise], kOutNone);
    for (int i = 0; i < kGenLevels; ++i)
        EXPECT_EQ(m_s.m_genAtt[i], -6) << i;
    EXPECT_NEAR(m_s.m_genAmp[0], 0.25, 1e-6);  // -6 dB and -6 dB global
    EXPECT_EQ(m_s.m_gen20kFilter, 1);
    EXPECT_EQ(m_s.m_genPinkNoise, 0);

    const struct {
        const char* name;
        int32_t value;
    } stored[] = {{"GEN_FREQ0", 1000000},   {"GEN_FREQ3", 1000000}, {"GEN_FREQ_SCALE2", 1},
                  {"GEN0_OUT_MODE", 1},     {"GEN3_OUT_MODE", 0},   {"GEN4_OUT_MODE", 0},
                  {"GEN1_WAVEFORM", 0},     {"GEN_FREQ_ATT0", -6},  {"GEN_FREQ_ATT5", -6},
                  {"GEN0_20KHZ_FILTER", 1}, {"GEN_PINK_NOISE", 0}};
    for (const auto& v : stored)
        EXPECT_EQ(Stored(v.name), v.value) << v.name;
}

TEST_F(GeneratorPrefsTest, SaveAndLoadAgain) {
    LoadGeneratorSettings(m_prefs, m_s);
    m_s.m_genFreq[1] = 987.7666;
    m_s.m_genScale[1] = kScaleTempered;
    m_s.m_genOutMode[1] = kOutOpposite;
    m_s.m_genWaveform[1] = kWaveEven;
    m_s.m_genOutMode[kGenNoise] = kOutBoth;
    m_s.m_genAtt[4] = -40;
    m_s.m_genAtt[5] = 0;
    SaveGeneratorSettings(m_prefs, m_s);
    EXPECT_EQ(Stored("GEN_FREQ1"), 987766);  // millihertz, truncated

    GeneratorSettings again;
    LoadGeneratorSettings(m_prefs, again);
    EXPECT_EQ(again.m_genFreq[1], 987.766);
    EXPECT_EQ(again.m_genScale[1], kScaleTempered);
    EXPECT_EQ(again.m_genOutMode[1], kOutOpposite);
    EXPECT_EQ(again.m_genWaveform[1], kWaveEven);
    EXPECT_EQ(again.m_genOutMode[kGenNoise], kOutBoth);
    EXPECT_EQ(again.m_genAtt[4], -40);
    EXPECT_NEAR(again.m_genAmp[4], std::pow(2.0, -40.0 / 6), 1e-8);
}

// A save is one write of the file, and a save that changes nothing (the second of a close) none.
TEST_F(GeneratorPrefsTest, ASaveWritesTheFileOnceAndOnlyWhenSomethingChanged) {
    LoadGeneratorSettings(m_prefs, m_s);
    const std::filesystem::path file = m_prefs.FilePath();
    SaveGeneratorSettings(m_prefs, m_s);
    const auto written = std::filesystem::last_write_time(file);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    SaveGeneratorSettings(m_prefs, m_s);
    EXPECT_EQ(std::filesystem::last_write_time(file), written);
    m_s.m_genAtt[2] = -33;
    SaveGeneratorSettings(m_prefs, m_s);
    EXPECT_NE(std::filesystem::last_write_time(file), written);
    CPreferences other;  // another store on the same file reads what reached it
    ASSERT_TRUE(other.Open(m_dir));
    EXPECT_EQ(other.ReadInt("GEN_FREQ_ATT2", 0), -33);
}

TEST_F(GeneratorPrefsTest, ValuesOutOfRange) {
    const struct {
        const char* name;
        int32_t stored;
    } values[] = {{"GEN0_OUT_MODE", 7},    {"GEN1_OUT_MODE", -1}, {"GEN4_OUT_MODE", 5},
                  {"GEN0_WAVEFORM", 9},    {"GEN1_WAVEFORM", -3}, {"GEN_FREQ_SCALE0", 3},
                  {"GEN_FREQ_SCALE1", -1}, {"GEN_FREQ2", -5000},  {"GEN_FREQ3", 2147483647}};
    for (const auto& v : values)
        m_prefs.WriteInt(v.name, v.stored);
    LoadGeneratorSettings(m_prefs, m_s);
    EXPECT_EQ(m_s.m_genOutMode[0], kOutNone);
    EXPECT_EQ(m_s.m_genOutMode[1], kOutNone);
    EXPECT_EQ(m_s.m_genOutMode[kGenNoise], kOutNone);
    EXPECT_EQ(m_s.m_genWaveform[0], kWaveEven);
    EXPECT_EQ(m_s.m_genWaveform[1], kWaveSine);
    EXPECT_EQ(m_s.m_genScale[0], kScaleLinear);
    EXPECT_EQ(m_s.m_genScale[1], kScaleLinear);
    EXPECT_EQ(m_s.m_genFreq[2],
              -5.0);  // no check here: the scale limits bring it into range
    EXPECT_EQ(m_s.m_genFreq[3], 2147483.647);
    EXPECT_EQ(Stored("GEN0_OUT_MODE"), kOutNone);  // the correction is what the store holds now

    // A frequency beyond what millihertz can hold stores the top.
    m_s.m_genFreq[0] = 1e9;
    SaveGeneratorSettings(m_prefs, m_s);
    EXPECT_EQ(Stored("GEN_FREQ0"), 2147483647);
}

// Levels at the ends of the 32-bit range read as the ends of the attenuation range: the sum of a
// source's and the global attenuation cannot overflow, and every derived level is a gain of 0..1.
TEST_F(GeneratorPrefsTest, LevelsStoredAtTheEndsOfTheIntegerRangeReadAsTheirLimits) {
    for (int i = 0; i < kGenLevels; ++i)
        m_prefs.WriteInt(GenValueName("GEN_FREQ_ATT%d", i).text, i % 2 == 0 ? INT32_MAX : INT32_MIN);
    LoadGeneratorSettings(m_prefs, m_s);
    for (int i = 0; i < kGenLevels; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m_s.m_genAtt[i], i % 2 == 0 ? 0 : kGenMinAttDb);
        EXPECT_EQ(Stored(GenValueName("GEN_FREQ_ATT%d", i).text), m_s.m_genAtt[i]);
    }
    for (int i = 0; i < kGenSources; ++i) {
        EXPECT_TRUE(std::isfinite(m_s.m_genAmp[i]));
        EXPECT_GE(m_s.m_genAmp[i], 0.0);
        EXPECT_LE(m_s.m_genAmp[i], 1.0);
    }
}

TEST(GeneratorPrefsClosed, ReadsZeroAndWritesNothing) {
    CPreferences closed;
    GeneratorSettings s;
    s.m_genFreq[0] = 440.0;
    s.m_genAtt[2] = -20;
    s.m_gen20kFilter = 1;
    LoadGeneratorSettings(closed, s);
    EXPECT_EQ(s.m_genFreq[0], 0.0);
    EXPECT_EQ(s.m_genScale[0], kScaleLinear);
    EXPECT_EQ(s.m_genOutMode[0], kOutNone);
    EXPECT_EQ(s.m_genAtt[2], 0);
    EXPECT_EQ(s.m_gen20kFilter, 0);
    EXPECT_EQ(s.m_genAmp[2], 1.0);
    SaveGeneratorSettings(closed, s);  // nothing to write to, nothing happens
    EXPECT_EQ(closed.m_hPrefKey, nullptr);
}

}  // namespace
