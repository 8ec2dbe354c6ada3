// Frequency scales: the two tables, the snap of a frequency to a slider position, the edit text, and
// the range each scale offers at each output rate.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "gen/freq_scale.h"
#include "gen_rig.h"

namespace {

// Two groups of tests pin down how a frequency is fitted to a scale. The FrequencyTables tests
// fill the two tables first and then check the free functions that look up, snap and format
// frequencies. The ScaleLimits tests go through a GenRig: a tone's scale and frequency are stored
// in the settings, then ApplyScaleLimits or Prepare writes back the slider range, the top
// frequency and the snapped frequency. The engine needs its rate before either has an effect.
// GeneratorSettings also stands in for FrequencyTables when a stored frequency is turned back into
// a position.
TEST(FrequencyTables, RoundedStepsAndTemperedSemitones) {
    FrequencyTables t;
    BuildRoundedTable(t.m_roundedTable);
    BuildTemperedTable(t.m_temperedTable);
    // The chosen entries sit where the step size changes. Steps are 25 Hz up to 100, 50 up to 250,
    // 100 between 300 and 800, 200 up to 2000, 400 up to 4000, 500 up to 10000 and 1000 from there
    // on: entry 69 is 10000 + 34 * 1000 = 44000.
    const struct {
        int index;
        double hz;
    } rounded[] = {{0, 25},    {2, 75},    {3, 100},   {6, 250},   {7, 300},   {11, 700},   {12, 800},
                   {17, 1800}, {18, 2000}, {22, 3600}, {23, 4000}, {34, 9500}, {35, 10000}, {69, 44000}};
    for (const auto& r : rounded)
        EXPECT_EQ(t.m_roundedTable[r.index], r.hz) << r.index;
    // A strict rise also rules out duplicates, so no two positions share a frequency.
    for (int i = 1; i < kRoundedCount; ++i)
        EXPECT_GT(t.m_roundedTable[i], t.m_roundedTable[i - 1]) << i;

    // Entry i is 27.5 * 2^(i/12). Entry 48 is four octaves up, 27.5 * 16 = 440; the power is
    // rounded, so entries other than the first get a tolerance.
    EXPECT_EQ(t.m_temperedTable[0], 27.5);
    EXPECT_NEAR(t.m_temperedTable[48], 440.0, 1e-9);
    EXPECT_NEAR(t.m_temperedTable[87], 4186.01, 0.005);
    EXPECT_NEAR(t.m_temperedTable[127], 42192.33, 0.005);
}

TEST(FrequencyTables, FrequencyToPositionSnaps) {
    FrequencyTables t;
    BuildRoundedTable(t.m_roundedTable);
    BuildTemperedTable(t.m_temperedTable);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // On the tempered scale 1000 Hz lies between 987.767 (position 62) and 1046.50 (position 63)
    // and takes the nearer. Values outside a scale go to its nearest end, and NaN goes to the
    // bottom.
    const struct {
        double x;
        int32_t scale, position;
        double hz;
    } cases[] = {
        {1000, kScaleRounded, 13, 1000},
        {1000, kScaleTempered, 62, 987.767},
        {1100, kScaleRounded, 14, 1200},  // an exact tie goes up
        {10, kScaleLinear, 20, 20},
        {10, kScaleRounded, 0, 25},
        {10, kScaleTempered, 0, 27.5},
        {50000, kScaleLinear, 44000, 44000},
        {50000, kScaleRounded, 69, 44000},
        {50000, kScaleTempered, 127, 42192.33},
        {987.77, kScaleLinear, 988, 988},
        {20.5, kScaleLinear, 21, 21},
        {44000.4, kScaleLinear, 44000, 44000},
        {-5, kScaleLinear, 20, 20},
        {1e300, kScaleLinear, 44000, 44000},
        {nan, kScaleLinear, 20, 20},
        {nan, kScaleTempered, 0, 27.5},
        {1000, 7, 1000, 1000},  // an unknown scale is Linear
    };
    for (const auto& c : cases) {
        const ScalePosition p = FrequencyToPosition(t, c.x, c.scale);
        EXPECT_EQ(p.position, c.position) << c.x << " Hz, scale " << c.scale;
        // The expected tempered values are typed to a few decimals, hence the tolerance; positions
        // must match exactly.
        EXPECT_NEAR(p.frequency, c.hz, 0.005) << c.x << " Hz, scale " << c.scale;
    }
    EXPECT_EQ(PositionToFrequency(t, 62, kScaleTempered), t.m_temperedTable[62]);
    // Positions outside a table are clamped, never used as an index: 500 reads entry 69 and -3
    // reads entry 0.
    EXPECT_EQ(PositionToFrequency(t, 500, kScaleRounded), 44000.0);
    EXPECT_EQ(PositionToFrequency(t, -3, kScaleTempered), 27.5);
    EXPECT_EQ(PositionToFrequency(t, 1234, kScaleLinear), 1234.0);
}

TEST(FrequencyTables, EditText) {
    EXPECT_EQ(FrequencyText(1000.0, kScaleLinear), "1000 Hz");
    // Linear and Rounded text drops the fraction instead of rounding it, while Tempered text
    // rounds to two decimals.
    EXPECT_EQ(FrequencyText(999.9, kScaleRounded), "999 Hz");
    EXPECT_EQ(FrequencyText(987.7666, kScaleTempered), "987.77 Hz");
    EXPECT_EQ(FrequencyText(27.5, kScaleTempered), "27.50 Hz");
    // A value too large for a 32-bit integer shows the largest one.
    EXPECT_EQ(FrequencyText(1e12, kScaleLinear), "2147483647 Hz");
}

TEST(ScaleLimits, RangeOfEachScaleAtEachRate) {
    // Each rate runs the scales in the order Linear, Rounded, Tempered on one tone, so a range left
    // over from the scale before would show.
    const struct {
        // The top is not simply half the rate: at 48000 Hz the Linear scale stops at 20000, while
        // Rounded goes on to position 47, 22000 Hz.
        int rate;
        int32_t scale, sliderMin, sliderMax;
        double maxHz;
    } cases[] = {
        {44100, kScaleLinear, 20, 20000, 20000},
        {44100, kScaleRounded, 0, 45, 20000},
        {44100, kScaleTempered, 0, 114, 19912.13},
        {48000, kScaleLinear, 20, 20000, 20000},
        {48000, kScaleRounded, 0, 47, 22000},
        {48000, kScaleTempered, 0, 115, 21096.16},
        {96000, kScaleLinear, 20, 44000, 44000},
        {96000, kScaleRounded, 0, 69, 44000},
        {96000, kScaleTempered, 0, 127, 42192.33},
        {88200, kScaleLinear, 20, 44000, 44000},
        {88200, kScaleRounded, 0, 69, 44000},
        {88200, kScaleTempered, 0, 127, 42192.33},
        // 192000 Hz offers the ranges of 96000 Hz on every scale.
        {192000, kScaleLinear, 20, 44000, 44000},
        {192000, kScaleRounded, 0, 69, 44000},
        {192000, kScaleTempered, 0, 127, 42192.33},
    };
    GenRig rig;
    GeneratorSettings& s = *rig.settings;
    for (const auto& c : cases) {
        // Setting the rate directly bypasses Prepare, so the results come from the single
        // ApplyScaleLimits call below.
        rig.gen->m_rate = c.rate;
        s.m_genScale[1] = c.scale;
        // The call lowers the stored frequency, so it must be raised again for each case, far
        // above any range.
        s.m_genFreq[1] = 1e6;
        rig.gen->ApplyScaleLimits(1);
        EXPECT_EQ(s.m_genSliderMin[1], c.sliderMin) << c.rate << " Hz, scale " << c.scale;
        EXPECT_EQ(s.m_genSliderMax[1], c.sliderMax) << c.rate << " Hz, scale " << c.scale;
        EXPECT_NEAR(s.m_genMaxFreq[1], c.maxHz, 0.005) << c.rate << " Hz, scale " << c.scale;
        // A frequency above the range comes down to its top, at the top slider position.
        EXPECT_EQ(s.m_genFreq[1], s.m_genMaxFreq[1]) << c.rate << " Hz, scale " << c.scale;
        EXPECT_EQ(FrequencyToPosition(s, s.m_genFreq[1], c.scale).position, c.sliderMax)
            << c.rate << " Hz, scale " << c.scale;
    }
}

TEST(ScaleLimits, PrepareSnapsStoredFrequenciesIntoTheRange) {
    GenRig rig;
    GeneratorSettings& s = *rig.settings;
    const int32_t scales[kGenTones] = {kScaleLinear, kScaleRounded, kScaleTempered, kScaleRounded};
    // The first three tones lie above the 44100 Hz range; the last is inside it but off the grid,
    // and as an exact tie between 1000 and 1200 it moves up.
    const double stored[kGenTones] = {30000, 30000, 30000, 1100};
    const double expected[kGenTones] = {20000, 20000, 19912.13, 1200};
    for (int t = 0; t < kGenTones; ++t) {
        s.m_genScale[t] = scales[t];
        s.m_genFreq[t] = stored[t];
    }
    // No ApplyScaleLimits call is made here: Prepare has to limit all the tones itself.
    rig.gen->Prepare(44100);
    for (int t = 0; t < kGenTones; ++t)
        EXPECT_NEAR(s.m_genFreq[t], expected[t], 0.005) << "tone " << t;

    // Linear 1000 Hz to Tempered and back.
    rig.gen->Prepare(48000);
    s.m_genScale[0] = kScaleLinear;
    s.m_genFreq[0] = 1000;
    rig.gen->ApplyScaleLimits(0);
    s.m_genScale[0] = kScaleTempered;
    // The snapped 987.767 replaces the stored 1000, so the original value is gone.
    rig.gen->ApplyScaleLimits(0);
    EXPECT_EQ(FrequencyText(s.m_genFreq[0], kScaleTempered), "987.77 Hz");
    EXPECT_EQ(FrequencyToPosition(s, s.m_genFreq[0], kScaleTempered).position, 62);
    s.m_genScale[0] = kScaleLinear;
    // Linear now rounds 987.767 to 988, which is why the round trip does not return to 1000.
    rig.gen->ApplyScaleLimits(0);
    EXPECT_EQ(FrequencyText(s.m_genFreq[0], kScaleLinear), "988 Hz");
    EXPECT_EQ(FrequencyToPosition(s, s.m_genFreq[0], kScaleLinear).position, 988);
}

TEST(ScaleLimits, NoRateLeavesEverythingAsItIs) {
    GenRig rig;
    GeneratorSettings& s = *rig.settings;
    s.m_genScale[0] = kScaleTempered;
    // 50000 Hz is above every range and 7 is no scale's top position, so any limiting at rate 0
    // would show.
    s.m_genFreq[0] = 50000;
    s.m_genSliderMax[0] = 7;
    rig.gen->Prepare(0);
    EXPECT_EQ(s.m_genFreq[0], 50000.0);
    EXPECT_EQ(s.m_genSliderMax[0], 7);
    EXPECT_EQ(rig.gen->m_lastWave[0], CWavGen::kInvalid);  // no table was built
}

}  // namespace
