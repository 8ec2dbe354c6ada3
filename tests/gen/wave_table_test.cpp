// Harmonic amplitudes and the wave tables built from them: which harmonics a table holds (checked by
// correlating the table against sines computed here), the 20 kHz taper, and which change rebuilds
// which table.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "gen_rig.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr int kN = CWavGen::kTableLen;

TEST(HarmonicTables, AmplitudesOfTheFiveWaveforms) {
    GenRig rig;
    const auto& a = rig.gen->m_harmonics;
    EXPECT_EQ(rig.gen->m_tableLen, 12000.0);
    const struct {
        int32_t waveform;
        int h;
        double amplitude;
    } cases[] = {
        {kWaveSine, 1, 1.0},
        {kWaveSine, 2, 0.0},
        {kWaveSquare, 1, 0.99312675},
        {kWaveSquare, 2, 0.0},
        {kWaveSquare, 3, 0.78 * 4 / kPi / 3},
        {kWaveSquare, 2199, 0.78 * 4 / kPi / 2199},
        {kWaveSquare, 2200, 0.0},
        {kWaveTriangle, 1, 0.8125959},
        {kWaveTriangle, 3, -8.02 / (kPi * kPi * 9)},
        {kWaveTriangle, 5, 8.02 / (kPi * kPi * 25)},
        {kWaveTriangle, 4, 0.0},
        {kWaveSaw, 1, -0.49656337},
        {kWaveSaw, 2, 0.78 * 2 / (kPi * 2)},
        {kWaveSaw, 3, -0.78 * 2 / (kPi * 3)},
        {kWaveSaw, 2200, 0.78 * 2 / (kPi * 2200)},
        {kWaveEven, 1, 0.8148733},
        {kWaveEven, 2, -0.64 * 4 / kPi / 3},
        {kWaveEven, 3, 0.0},
        {kWaveEven, 2198, -0.64 * 4 / kPi / 2199},
        {kWaveEven, 2200, 0.0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(a[c.waveform][c.h - 1], c.amplitude, 2e-7) << "waveform " << c.waveform << ", h " << c.h;
}

// (2/N) sum of table[k] sin(2 pi k h / N): the amplitude of harmonic h in a one-period table.
double SineAmplitude(const float* table, int h) {
    double sum = 0.0;
    for (int k = 0; k < kN; ++k)
        sum += table[k] * std::sin(2.0 * kPi * k * h / kN);
    return 2.0 * sum / kN;
}

double CosineAmplitude(const float* table, int h) {
    double sum = 0.0;
    for (int k = 0; k < kN; ++k)
        sum += table[k] * std::cos(2.0 * kPi * k * h / kN);
    return 2.0 * sum / kN;
}

// A new engine's wave tables and harmonic amplitudes hold zeros until they are built: a tone played
// before its table is built is silent.
TEST(WaveTable, NewEngineHoldsSilence) {
    GeneratorSettings settings;
    const DirtyMemoryPtr<CWavGen> gen = MakeOnDirtyMemory<CWavGen>(settings);
    for (int t = 0; t < CWavGen::kTables; ++t) {
        for (int k = 0; k < CWavGen::kTableSize; ++k)
            ASSERT_EQ(gen->m_waveTables[t][k], 0.0f) << "table " << t << ", entry " << k;
    }
    for (int w = 0; w < kGenWaveforms; ++w) {
        for (int h = 0; h < CWavGen::kHarmonics; ++h)
            ASSERT_EQ(gen->m_harmonics[w][h], 0.0f) << "waveform " << w << ", harmonic " << h + 1;
    }
}

TEST(WaveTable, HoldsExactlyTheHarmonicsBelowNyquist) {
    struct Case {
        int32_t waveform;
        double hz;
        int rate;
        bool filter;
        std::vector<int> harmonics;  // harmonics to check, present or not
    };
    std::vector<int> first40;
    for (int h = 1; h <= 40; ++h)
        first40.push_back(h);
    const Case cases[] = {
        // Square at 1000 Hz and 44100 Hz: odd harmonics to 21 (21000 Hz); 23000 Hz is above Nyquist.
        {kWaveSquare, 1000, 44100, false, first40},
        // With the 20 kHz filtering, harmonic 21 fades to (22050 - 21000) / (22050 - 20000) = 0.512.
        {kWaveSquare, 1000, 44100, true, first40},
        {kWaveSaw, 3000, 48000, true, first40},
        {kWaveTriangle, 500, 96000, false, {1, 2, 3, 5, 93, 95, 97, 99, 120}},
        {kWaveEven, 20, 96000, false, {1, 2, 3, 4, 100, 2196, 2198, 2199, 2200}},
        {kWaveSine, 30000, 44100, false, {1, 2}},  // a fundamental above Nyquist: silence
    };
    for (const Case& c : cases) {
        GenRig rig;
        rig.settings->m_gen20kFilter = c.filter;
        rig.Tone(0, c.hz, c.waveform, kOutLeft, 0);
        rig.gen->Prepare(c.rate);
        rig.settings->m_genFreq[0] = c.hz;  // past the scale limits, as a bad stored value would be
        rig.gen->RefreshTone(0);
        const float* table = rig.Table(0);
        const double nyquist = c.rate / 2.0;
        for (int h : c.harmonics) {
            double expected = 0.0;
            if (h * c.hz < nyquist) {
                expected = rig.gen->m_harmonics[c.waveform][h - 1];
                if (c.filter && h >= 3 && h * c.hz >= 20000)
                    expected *= (nyquist - h * c.hz) / (nyquist - 20000);
            }
            EXPECT_NEAR(SineAmplitude(table, h), expected, 2e-6)
                << "waveform " << c.waveform << " at " << c.hz << " Hz, " << c.rate << " Hz, h " << h;
            EXPECT_NEAR(CosineAmplitude(table, h), 0.0, 2e-6) << "h " << h;
        }
        EXPECT_EQ(table[kN], table[0]);
        EXPECT_EQ(table[0], 0.0f);
    }
}

TEST(WaveTable, TaperOfHarmonic21) {
    GenRig rig;
    rig.settings->m_gen20kFilter = 1;
    rig.Tone(0, 1000, kWaveSquare, kOutLeft, 0);
    rig.Start(44100);
    // (22050 - 21000) / (22050 - 20000) = 0.512
    EXPECT_NEAR(SineAmplitude(rig.Table(0), 21) / rig.gen->m_harmonics[kWaveSquare][20], 1050.0 / 2050, 1e-5);
    EXPECT_NEAR(SineAmplitude(rig.Table(0), 19) / rig.gen->m_harmonics[kWaveSquare][18], 1.0, 1e-5);
}

TEST(WaveTable, PeaksOfTheBuiltTables) {
    const struct {
        int32_t waveform;
        double hz, low, high;
    } cases[] = {
        {kWaveSine, 1000, 1.0, 1.0},
        {kWaveSquare, 100, 0.90, 0.93},
        {kWaveSaw, 100, 0.88, 0.93},
        {kWaveEven, 100, 0.84, 0.88},
    };
    for (const auto& c : cases) {
        GenRig rig;
        rig.Tone(0, c.hz, c.waveform, kOutLeft, 0);
        rig.Start(48000);
        float peak = 0.0f;
        for (int k = 0; k <= kN; ++k)
            peak = std::max(peak, std::fabs(rig.Table(0)[k]));
        EXPECT_GE(peak, c.low) << "waveform " << c.waveform;
        EXPECT_LE(peak, c.high) << "waveform " << c.waveform;
    }
}

TEST(WaveTable, LowTriangleJustExceedsFullScale) {
    // At 20 Hz and 48000 Hz every odd harmonic up to 1199 adds at a quarter period: the peak is the
    // sum of their amplitudes, a little above 1.
    GenRig rig;
    rig.Tone(0, 20, kWaveTriangle, kOutLeft, 0);
    rig.Start(48000);
    double sum = 0.0;
    for (int h = 1; h < 1200; h += 2)
        sum += 8.02 / (kPi * kPi * h * h);
    EXPECT_NEAR(rig.Table(0)[kN / 4], sum, 2e-5);
    EXPECT_GT(rig.Table(0)[kN / 4], 1.0f);
}

TEST(WaveTable, AChangeRebuildsOnlyTheTablesItConcerns) {
    GenRig rig;
    GeneratorSettings& s = *rig.settings;
    for (int t = 0; t < kGenTones; ++t)
        rig.Tone(t, 500.0 * (t + 1), kWaveSquare, kOutLeft, -12);
    rig.Start(48000);
    auto selections = [&] {
        std::vector<int> sel;
        for (int t = 0; t < kGenTones; ++t)
            sel.push_back(rig.gen->m_tableSel[t]);
        return sel;
    };
    auto flipped = [&](const std::vector<int>& before) {
        std::vector<int> changed;
        const std::vector<int> after = selections();
        for (int t = 0; t < kGenTones; ++t)
            if (after[t] != before[t]) changed.push_back(t);
        return changed;
    };

    std::vector<int> before = selections();
    s.m_genWaveform[0] = kWaveSaw;
    rig.gen->RefreshAllTones();
    EXPECT_EQ(flipped(before), std::vector<int>({0})) << "Square to Saw";

    before = selections();
    rig.gen->RefreshAllTones();
    EXPECT_EQ(flipped(before), std::vector<int>()) << "nothing changed";

    before = selections();
    s.m_genFreq[2] = 1234.0;
    rig.gen->RefreshTone(2);
    EXPECT_EQ(flipped(before), std::vector<int>({2})) << "frequency";
    EXPECT_DOUBLE_EQ(rig.gen->m_phaseInc[2], kN * 1234.0 / 48000);

    before = selections();
    s.m_genOutMode[1] = kOutRight;
    s.m_genAtt[1] = -3;
    UpdateGenLevels(s);
    rig.gen->RefreshAllTones();
    EXPECT_EQ(flipped(before), std::vector<int>()) << "routing and level";

    before = selections();
    s.m_gen20kFilter = 1;
    rig.gen->RefreshAllTones();
    EXPECT_EQ(flipped(before), std::vector<int>({0, 1, 2, 3})) << "20 kHz filtering";

    // A rebuild writes the other table; the one being played stays as it was.
    std::vector<float> playing;
    for (int k = 0; k <= kN; ++k)
        playing.push_back(rig.Table(3)[k]);
    const float* played = rig.Table(3);
    s.m_genWaveform[3] = kWaveTriangle;
    rig.gen->RefreshTone(3);
    EXPECT_NE(rig.Table(3), played);
    for (int k = 0; k <= kN; ++k)
        ASSERT_EQ(played[k], playing[k]) << k;

    // A new rate rebuilds everything.
    rig.gen->Prepare(96000);
    for (int t = 0; t < kGenTones; ++t)
        EXPECT_EQ(rig.gen->m_lastRate[t], 96000.0) << t;
}

TEST(WaveTable, IncrementStaysInsideTheTableForAnyFrequency) {
    const double cases[] = {1000.0, 47999.0, 48000.0, 60000.0, 1e7, -440.0, 0.0};
    for (double hz : cases) {
        GenRig rig;
        rig.Tone(0, 1000, kWaveSquare, kOutLeft, 0);
        rig.Start(48000);
        rig.settings->m_genFreq[0] = hz;  // a stored value the scale limits have not seen
        rig.gen->RefreshTone(0);
        const double inc = rig.gen->m_phaseInc[0];
        EXPECT_GE(inc, 0.0) << hz;
        EXPECT_LT(inc, kN) << hz;
        EXPECT_NEAR(std::remainder(inc - kN * hz / 48000, kN), 0.0, 1e-6) << hz;
        for (int i = 0; i < 1000; ++i)
            rig.gen->NextToneSample(0);
        EXPECT_GE(rig.gen->m_phase[0], 0.0) << hz;
        EXPECT_LT(rig.gen->m_phase[0], kN) << hz;
    }
    // Not positive, or at or above Nyquist: a silent table.
    for (double hz : {-440.0, 0.0, 24000.0}) {
        GenRig rig;
        rig.Tone(0, hz, kWaveSaw, kOutLeft, 0);
        rig.gen->Prepare(48000);
        rig.settings->m_genFreq[0] = hz;
        rig.gen->RefreshTone(0);
        for (int k = 0; k <= kN; ++k)
            ASSERT_EQ(rig.Table(0)[k], 0.0f) << hz << " Hz, entry " << k;
    }
}

TEST(WaveTable, NoRateNoChange) {
    GenRig rig;
    rig.Tone(0, 1000, kWaveSine, kOutLeft, 0);
    rig.gen->m_phaseInc[0] = 17.0;
    rig.gen->RefreshTone(0);
    EXPECT_EQ(rig.gen->m_phaseInc[0], 17.0);
    EXPECT_EQ(rig.gen->m_tableSel[0], 0);
    EXPECT_EQ(rig.gen->m_lastWave[0], CWavGen::kInvalid);
}

}  // namespace
