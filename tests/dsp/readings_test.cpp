// The distortion and noise readings against signals built in the test: sines with known harmonics and
// noise, quantised to 16 or 24 bits with TPDF dither, at 44.1 to 192 kHz. Expected values come from the
// construction (or, for the clipped sine, from a long-double DFT of one period), never from the unit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <numbers>
#include <vector>

#include "dsp/readings.h"
#include "tests/dsp/readings_signal.h"

namespace {

// Turns each table row into a synthetic record, has MeasureReadings analyse it, and holds
// frequency, level, THD, THD+N, SNR and the single harmonics to tolerances. Expected distortion is
// the power sum from DbSum; expected noise is BandNoiseRatio scaled to the fundamental. One
// TestSignal feeds both Synthesise and BandNoiseRatio, so the record and its prediction share
// rate, width and noise level. Worst carries the largest errors across the rows to the last line
// printed.
struct KnownHarmonic {
    int order;
    double dbc;  // relative to the fundamental
};

struct HarmonicCase {
    const char* name;
    double rate;
    int bits;
    double hz, dbfs;
    std::vector<KnownHarmonic> harmonics;
    // At -400 the Gaussian part has a power ratio of 1e-40, which leaves dither and rounding as
    // the only noise that counts.
    double noiseDbfs;
    int blocks;
};

// Adds powers, not decibels: -20.5 and -30.0 give 0.00891 + 0.00100 = 0.00991, which is -20.04 dB.
// An empty list would give minus infinity.
double DbSum(const std::vector<KnownHarmonic>& harmonics) {
    double sum = 0.0;
    for (const KnownHarmonic& h : harmonics)
        sum += std::pow(10.0, h.dbc / 10.0);
    return 10.0 * std::log10(sum);
}

// The worst error of each reading over the table, printed at the end for the record.
struct Worst {
    double hz = 0, level = 0, harmonic = 0, thd = 0, thdn = 0, snr = 0;
};

TEST(Readings, SinesWithKnownHarmonicsAndNoise) {
    const HarmonicCase cases[] = {
        {"48k 24-bit THD -20", 48000, 24, 1000.0, -1.0, {{2, -20.5}, {3, -30.0}}, -400, 4},
        {"48k 24-bit THD -130", 48000, 24, 1000.3, -1.0, {{2, -131.0}, {3, -137.0}}, -400, 4},
        {"44.1k 16-bit", 44100, 16, 997.0, -1.0, {{3, -80.0}, {5, -90.0}}, -400, 4},
        {"48k 16-bit low level", 48000, 16, 1000.0, -20.0, {{2, -40.0}}, -400, 4},
        {"88.2k 16-bit", 88200, 16, 1000.0, -0.5, {{2, -90.0}, {7, -95.0}}, -400, 4},
        {"96k 24-bit with noise", 96000, 24, 1000.0, -6.0, {{2, -100.0}, {4, -110.0}}, -120.0, 4},
        {"176.4k 24-bit 3 kHz", 176400, 24, 3000.0, -1.0, {{2, -60.0}, {3, -70.0}, {6, -100.0}}, -400, 4},
        {"192k 24-bit THD -110", 192000, 24, 1000.0, -1.0, {{2, -111.0}, {3, -118.0}, {9, -121.0}}, -400, 8},
        {"192k 16-bit", 192000, 16, 1000.0, -3.0, {{2, -70.0}, {10, -85.0}}, -400, 8},
    };
    Worst worst;
    for (const HarmonicCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestSignal s;
        s.rate = c.rate;
        s.n = static_cast<long>(c.blocks) * kReadingsBlock;
        s.bits = c.bits;
        s.noiseDbfs = c.noiseDbfs;
        s.tones.push_back({c.hz, c.dbfs});
        // Harmonic levels are relative to the fundamental, so -20.5 dBc under a -1.0 dBFS tone is
        // synthesised at -21.5 dBFS.
        for (const KnownHarmonic& h : c.harmonics)
            s.tones.push_back({c.hz * h.order, c.dbfs + h.dbc, 1.0 + h.order});
        const std::vector<double> x = Synthesise(s);
        ReadingsOptions options;
        options.maxBlocks = c.blocks;
        const Readings r = MeasureReadings(x.data(), s.n, c.rate, options);

        ASSERT_TRUE(r.hasFundamental);
        EXPECT_EQ(r.blocks, c.blocks);
        const double hi = std::min(20000.0, c.rate / 2);
        // Both powers are relative to a full-scale sine, so the quotient is noise relative to the
        // fundamental. For the 16-bit row at -20 dBFS, 3.88e-10 / 0.01 = 3.88e-8, or -74.1 dB,
        // hence an expected SNR of 74.1 dB.
        const double noise = BandNoiseRatio(s, 20.0, hi) / std::pow(10.0, c.dbfs / 10.0);
        const double distortion = std::pow(10.0, DbSum(c.harmonics) / 10.0);
        // SNR is signal over noise, the inverse of the noise ratio, so its entry adds the
        // logarithm where the others subtract. The indices below depend on this order.
        const double errors[] = {
            std::abs(r.fundamentalHz - c.hz),
            std::abs(r.fundamentalDbfs - c.dbfs),
            std::abs(r.thdDb - DbSum(c.harmonics)),
            std::abs(r.thdnDb - 10.0 * std::log10(noise + distortion)),
            std::abs(r.snrDb + 10.0 * std::log10(noise)),
        };
        EXPECT_LT(errors[0], 1e-4) << r.fundamentalHz;
        EXPECT_LT(errors[1], 0.001) << r.fundamentalDbfs;
        EXPECT_LT(errors[2], 0.1) << r.thdDb;
        EXPECT_LT(errors[3], 0.2) << r.thdnDb;
        EXPECT_LT(errors[4], 0.2) << r.snrDb;
        worst.hz = std::max(worst.hz, errors[0]);
        worst.level = std::max(worst.level, errors[1]);
        worst.thd = std::max(worst.thd, errors[2]);
        worst.thdn = std::max(worst.thdn, errors[3]);
        worst.snr = std::max(worst.snr, errors[4]);
        for (const KnownHarmonic& h : c.harmonics) {
            // The array starts at the second harmonic, so order 2 sits at index 0. The assertion
            // must come before the access, to keep the index below harmonicCount.
            ASSERT_LE(h.order - 2, r.harmonicCount - 1);
            const HarmonicReading& got = r.harmonics[h.order - 2];
            EXPECT_EQ(got.order, h.order);
            EXPECT_NEAR(got.levelDb, h.dbc, 0.1) << "H" << h.order;
            worst.harmonic = std::max(worst.harmonic, std::abs(got.levelDb - h.dbc));
        }
        std::printf("%-24s hz %.2e  level %.2e dB  THD %.3f dB  THD+N %.3f dB  SNR %.3f dB\n", c.name,
                    errors[0], errors[1], errors[2], errors[3], errors[4]);
    }
    std::printf("worst: hz %.2e  level %.2e dB  harmonic %.3f dB  THD %.3f dB  THD+N %.3f dB  SNR %.3f dB\n",
                worst.hz, worst.level, worst.harmonic, worst.thd, worst.thdn, worst.snr);
}

}  // namespace
