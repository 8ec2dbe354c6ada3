// The readings' edge cases and the two-tone readings: perfect dithered sines against their theory,
// silence, DC, tones at the band's edges, a hard-clipped sine, a clock offset, the IMD pairs and the
// choice of the fundamental between two equal tones.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <numbers>
#include <vector>

#include "dsp/a_weighting.h"
#include "dsp/readings.h"
#include "tests/dsp/readings_signal.h"

namespace {

Readings Read(const TestSignal& s, double nominalHz = 0.0) {
    const std::vector<double> x = Synthesise(s);
    ReadingsOptions options;
    options.nominalHz = nominalHz;
    return MeasureReadings(x.data(), s.n, s.rate, options);
}

TestSignal OneTone(double rate, int bits, double hz, double dbfs, int blocks) {
    TestSignal s;
    s.rate = rate;
    s.bits = bits;
    s.n = static_cast<long>(blocks) * kReadingsBlock;
    s.tones.push_back({hz, dbfs});
    return s;
}

// A full-scale sine, dithered and rounded, has nothing but the converter's noise: THD+N and SNR are the
// dither's and the rounding's power in the band, the program adding nothing of its own.
TEST(Readings, PerfectDitheredSinesReadTheirTheory) {
    const struct {
        double rate;
        int bits;
    } cases[] = {{44100, 16}, {48000, 24}, {96000, 24}, {192000, 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.bits << " bits");
        // Two steps below full scale, so that the dither never clips.
        const double dbfs = 20.0 * std::log10(1.0 - 2.0 * Lsb(c.bits));
        const TestSignal s = OneTone(c.rate, c.bits, 1000.0, dbfs, 4);
        const Readings r = Read(s);
        const double theory = 10.0 * std::log10(BandNoiseRatio(s, 20.0, std::min(20000.0, c.rate / 2))) - dbfs;
        EXPECT_NEAR(r.thdnDb, theory, 0.2);
        EXPECT_NEAR(r.snrDb, -theory, 0.2);
        EXPECT_NEAR(r.enob, (r.sinadDb - 1.76) / 6.02, 1e-12);
        EXPECT_NEAR(r.noiseDbfs, theory + dbfs, 0.2);
        std::printf("%6.0f Hz %d bits: THD+N %.3f dB, theory %.3f dB\n", c.rate, c.bits, r.thdnDb, theory);
    }
}

TEST(Readings, SilenceAndDcHaveNoFundamental) {
    std::vector<double> silence(kReadingsBlock, 0.0);
    const Readings quiet = MeasureReadings(silence.data(), kReadingsBlock, 48000);
    EXPECT_FALSE(quiet.hasFundamental);
    EXPECT_EQ(quiet.blocks, 1);
    EXPECT_TRUE(std::isinf(quiet.noiseDbfs) && quiet.noiseDbfs < 0);
    EXPECT_TRUE(std::isnan(quiet.thdDb) && std::isnan(quiet.thdnDb) && std::isnan(quiet.fundamentalHz));

    std::vector<double> dc(kReadingsBlock, 0.25);
    const Readings offset = MeasureReadings(dc.data(), kReadingsBlock, 48000);
    EXPECT_FALSE(offset.hasFundamental);
    EXPECT_NEAR(offset.dcDbfs, 20.0 * std::log10(0.25) + 10.0 * std::log10(2.0), 1e-9);  // power over 1/2
    EXPECT_LT(offset.noiseDbfs, -250.0);

    const Readings tooShort = MeasureReadings(dc.data(), 1000, 48000);
    EXPECT_EQ(tooShort.blocks, 0);
    EXPECT_FALSE(tooShort.hasFundamental);
}

// At the top of the band no harmonic is left to read (THD does not exist, THD+N is the noise); at the
// bottom the fit still finds the tone 27 bins from DC.
TEST(Readings, FundamentalNearTheBandEdges) {
    TestSignal top = OneTone(44100, 24, 19500.0, -1.0, 2);
    const Readings high = Read(top);
    ASSERT_TRUE(high.hasFundamental);
    EXPECT_EQ(high.harmonicCount, 0);
    EXPECT_TRUE(std::isnan(high.thdDb));
    EXPECT_NEAR(high.fundamentalHz, 19500.0, 1e-4);
    EXPECT_NEAR(high.fundamentalDbfs, -1.0, 0.001);
    EXPECT_NEAR(high.thdnDb, 10.0 * std::log10(BandNoiseRatio(top, 20.0, 20000.0)) + 1.0, 0.2);

    TestSignal bottom = OneTone(48000, 24, 20.0, -1.0, 2);
    bottom.tones.push_back({40.0, -61.0});
    bottom.tones.push_back({60.0, -71.0});
    const Readings low = Read(bottom);
    ASSERT_TRUE(low.hasFundamental);
    EXPECT_EQ(low.harmonicCount, 9);
    EXPECT_NEAR(low.fundamentalHz, 20.0, 1e-4);
    EXPECT_NEAR(low.harmonics[0].levelDb, -60.0, 0.1);
    EXPECT_NEAR(low.harmonics[1].levelDb, -70.0, 0.1);
}

// A sine of twice full scale clipped hard, 32 samples a period: the signal is periodic in 32 samples, so
// one period's DFT (long double) gives every line exactly, the aliased harmonics included.
TEST(Readings, HardClippedSineAgainstItsDft) {
    constexpr int period = 32;
    const double rate = 48000, hz = rate / period;
    std::vector<double> x(2 * kReadingsBlock);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = std::clamp(2.0 * std::sin(2.0 * std::numbers::pi * static_cast<double>(i % period) / period + 0.3),
                          -1.0, 1.0);
    long double line[period / 2 + 1] = {};
    for (int h = 1; h <= period / 2; ++h) {
        std::complex<long double> sum = 0;
        for (int i = 0; i < period; ++i)
            sum += static_cast<long double>(x[i]) *
                   std::polar(1.0L, -2.0L * std::numbers::pi_v<long double> * h * i / period);
        line[h] = std::norm(sum) * (h == period / 2 ? 1.0L : 4.0L) / (period * period) / 2.0L;  // power
    }
    long double harmonics = 0, inBand = 0;
    for (int h = 2; h <= 10; ++h)
        harmonics += line[h];
    for (int h = 2; h * hz < 20000; ++h)
        inBand += line[h];

    const Readings r = MeasureReadings(x.data(), static_cast<long>(x.size()), rate);
    ASSERT_TRUE(r.hasFundamental);
    EXPECT_NEAR(r.fundamentalHz, hz, 1e-6);
    EXPECT_NEAR(r.fundamentalDbfs, 10.0 * std::log10(static_cast<double>(line[1]) / 0.5), 0.001);
    for (int h = 3; h <= 9; h += 2)
        EXPECT_NEAR(r.harmonics[h - 2].levelDb, 10.0 * std::log10(static_cast<double>(line[h] / line[1])), 0.1)
            << "H" << h;
    EXPECT_LT(r.harmonics[0].levelDb, -200.0);  // a symmetric clip makes no even harmonic
    EXPECT_NEAR(r.thdDb, 10.0 * std::log10(static_cast<double>(harmonics / line[1])), 0.1);
    EXPECT_NEAR(r.thdnDb, 10.0 * std::log10(static_cast<double>(inBand / line[1])), 0.2);
    EXPECT_EQ(r.imd.method, ImdMethod::kNone);  // the high harmonics are not a second tone
}

// A source whose clock runs 37 ppm fast: its 1 kHz tone arrives at 1000.037 Hz. Read as floats too (a
// 24-bit sample is exact in a float).
TEST(Readings, ClockOffsetInPpm) {
    const TestSignal s = OneTone(48000, 24, 1000.0 * (1.0 + 37e-6), -3.0, 2);
    const std::vector<double> x = Synthesise(s);
    ReadingsOptions options;
    options.nominalHz = 1000.0;
    ReadingsAnalyser analyser;
    const Readings r = analyser.Measure(x.data(), s.n, s.rate, options);
    EXPECT_NEAR(r.offsetPpm, 37.0, 0.001);
    std::printf("offset %.6f ppm\n", r.offsetPpm);
    const std::vector<float> f(x.begin(), x.end());
    EXPECT_EQ(analyser.Measure(f.data(), s.n, s.rate, options).fundamentalHz, r.fundamentalHz);
    EXPECT_TRUE(std::isnan(MeasureReadings(x.data(), s.n, s.rate).offsetPpm));
}

// The nominal frequency also steers the search: a stronger tone elsewhere is not taken.
TEST(Readings, NominalFrequencyPicksTheTone) {
    TestSignal s = OneTone(48000, 24, 1000.0, -20.0, 1);
    s.tones.push_back({5000.0, -3.0});
    EXPECT_NEAR(Read(s).fundamentalHz, 5000.0, 1e-4);
    EXPECT_NEAR(Read(s, 1000.0).fundamentalHz, 1000.0, 1e-4);
}

// CCIF/DFD: 19 + 20 kHz of equal level with a difference tone and two third-order tones of known level;
// SMPTE/DIN: 60 Hz + 7 kHz at 4:1 with sidebands at 7 kHz +- 60 and +- 120 Hz.
TEST(Readings, IntermodulationOfTheStandardPairs) {
    const double a = Amplitude(-7.0);
    TestSignal ccif = OneTone(48000, 24, 19000.0, -7.0, 2);
    ccif.tones.push_back({20000.0, -7.0});
    ccif.tones.push_back({1000.0, -95.0});
    ccif.tones.push_back({18000.0, -100.0});
    ccif.tones.push_back({21000.0, -103.0});
    const double ccifExpected =
        std::sqrt(std::pow(Amplitude(-95), 2) + std::pow(Amplitude(-100), 2) + std::pow(Amplitude(-103), 2)) / (2 * a);
    const Readings c = Read(ccif);
    EXPECT_EQ(c.imd.method, ImdMethod::kCcif);
    EXPECT_NEAR(c.imd.lowHz, 19000.0, 1e-4);
    EXPECT_NEAR(c.imd.highHz, 20000.0, 1e-4);
    EXPECT_NEAR(c.imd.db, 20.0 * std::log10(ccifExpected), 0.2);
    EXPECT_NEAR(c.imd.percent, 100.0 * ccifExpected, 100.0 * ccifExpected * 0.03);

    TestSignal smpte = OneTone(96000, 24, 60.0, -2.3, 2);
    const double high = -2.3 - 20.0 * std::log10(4.0);
    smpte.tones.push_back({7000.0, high});
    const double sidebands[][2] = {{6940, -80}, {7060, -82}, {6880, -90}, {7120, -91}};
    double sum = 0.0;
    for (const auto& sb : sidebands) {
        smpte.tones.push_back({sb[0], high + sb[1]});
        sum += std::pow(10.0, sb[1] / 10.0);
    }
    const Readings m = Read(smpte);
    EXPECT_EQ(m.imd.method, ImdMethod::kSmpte);
    EXPECT_NEAR(m.imd.ratioDb, 20.0 * std::log10(4.0), 0.001);
    EXPECT_NEAR(m.imd.db, 10.0 * std::log10(sum), 0.2);
    std::printf("IMD errors: CCIF %.4f dB, SMPTE %.4f dB\n", c.imd.db - 20.0 * std::log10(ccifExpected),
                m.imd.db - 10.0 * std::log10(sum));
}

// Of two tones within 3 dB of each other, the lower is the fundamental, whichever is stronger; a pair
// further apart gives the stronger one.
TEST(Readings, LowerOfTwoEqualTonesIsTheFundamental) {
    const struct {
        double dbLow, dbHigh, expectedHz;
    } cases[] = {{-6.0, -6.0, 19000}, {-6.5, -6.0, 19000}, {-6.0, -6.5, 19000}, {-9.5, -6.0, 20000}};
    for (const auto& c : cases) {
        TestSignal s = OneTone(48000, 24, 19000.0, c.dbLow, 1);
        s.tones.push_back({20000.0, c.dbHigh});
        EXPECT_NEAR(Read(s).fundamentalHz, c.expectedHz, 1e-4) << c.dbLow << " / " << c.dbHigh;
    }
}

// The A-weighting curve against the standard's table at exact frequencies, and the weighted noise of white noise against
// the curve integrated over the band.
TEST(Readings, AWeighting) {
    // The table's nominal frequencies stand for exact tenth-decades (31.5 Hz is 10^1.5 Hz); its values
    // are rounded to 0.1 dB.
    const double table[][2] = {{1.5, -39.4}, {2.0, -19.1}, {3.0, 0.0}, {3.6, 1.0}, {4.0, -2.5}, {4.3, -9.3}};
    for (const auto& row : table)
        EXPECT_NEAR(10.0 * std::log10(AWeightingPower(std::pow(10.0, row[0]))), row[1], 0.051) << row[0];

    TestSignal s;
    s.n = 4 * kReadingsBlock;
    s.noiseDbfs = -60.0;
    const Readings r = Read(s);
    double integral = 0.0;
    for (double f = 20.0; f < 20000.0; f += 1.0)
        integral += AWeightingPower(f + 0.5);
    const double expected = -60.0 + 10.0 * std::log10(integral / 24000.0);
    EXPECT_NEAR(r.noiseAWeightedDbfs, expected, 0.2);
    EXPECT_NEAR(r.noiseDbfs, -60.0 + 10.0 * std::log10(19980.0 / 24000.0), 0.2);
}

}  // namespace

namespace {

// One second at 44.1 kHz: two 32768-point blocks, overlapping, cover every sample and keep the accuracy.
TEST(Readings, ARecordShorterThanTwoBlocksIsCoveredByOverlappingOnes) {
    TestSignal s = OneTone(44100, 16, 1000.0, -1.0, 1);
    s.n = 44100;
    s.tones.push_back({3000.0, -81.0});
    const Readings r = Read(s);
    EXPECT_EQ(r.blockLength, 32768);
    EXPECT_EQ(r.blocks, 2);
    EXPECT_NEAR(r.fundamentalHz, 1000.0, 1e-4);
    EXPECT_NEAR(r.fundamentalDbfs, -1.0, 0.001);
    EXPECT_NEAR(r.harmonics[1].levelDb, -80.0, 0.1);
    const double noise = BandNoiseRatio(s, 20.0, 20000.0) / Amplitude(-1.0) / Amplitude(-1.0);
    EXPECT_NEAR(r.thdnDb, 10.0 * std::log10(noise + 1e-8), 0.2);
}

}  // namespace

namespace {

// The running reading of a display: four calls on consecutive blocks average to the reading of the four
// blocks at once; a new nominal frequency starts the average afresh.
TEST(Readings, RunningAverageOfTheNewestBlocks) {
    TestSignal s = OneTone(48000, 16, 1000.0, -1.0, 4);
    s.tones.push_back({3000.0, -81.0});
    const std::vector<double> x = Synthesise(s);
    ReadingsOptions options;
    ReadingsAnalyser whole, running;
    const Readings all = whole.Measure(x.data(), s.n, s.rate, options);
    Readings r;
    for (int b = 0; b < 4; ++b)
        r = running.MeasureAveraged(x.data() + b * kReadingsBlock, s.rate, options, 4);
    EXPECT_EQ(r.blocks, 4);
    EXPECT_NEAR(r.thdnDb, all.thdnDb, 1e-9);
    EXPECT_NEAR(r.harmonics[1].levelDb, all.harmonics[1].levelDb, 1e-9);
    EXPECT_NEAR(r.fundamentalHz, all.fundamentalHz, 1e-9);
    EXPECT_EQ(running.MeasureAveraged(x.data(), s.rate, options, 2).blocks, 2);
    options.nominalHz = 1000.0;
    EXPECT_EQ(running.MeasureAveraged(x.data(), s.rate, options, 4).blocks, 1);
}

}  // namespace
