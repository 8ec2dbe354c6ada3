// The noise source: the random generator, the frame values of white noise, the choice of the 20 kHz
// low-pass by output rate, the responses of the three low-passes and the slope of the pink noise.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "gen_rig.h"

namespace {

// Noise is checked at three levels: the bare random generator, whole frames from NextFrame, and
// each filter fed sample by sample. The seed lives in the settings and the filter histories in the
// engine, and both move on with every call, so results depend on the number and order of calls.
// Most tests therefore start from a new GenRig, and a comparison has to repeat the engine's calls
// in the same order. GainDb measures a filter with a sine, while BandPowerDb measures recorded
// noise.
constexpr double kPi = std::numbers::pi;

TEST(Noise, MinimalStandardGenerator) {
    GenRig rig;
    GeneratorSettings& s = *rig.settings;
    // A new rig starts at seed 1, so the first draw is the multiplier itself and the second its
    // square, still below the modulus 2147483647.
    EXPECT_EQ(rig.gen->NextRandom(), 16807u);
    EXPECT_EQ(rig.gen->NextRandom(), 282475249u);
    // The two draws above have moved the seed; the check value holds for 10000 draws counted from
    // 1.
    s.m_noiseSeed = 1;
    uint32_t v = 0;
    for (int i = 0; i < 10000; ++i)
        v = rig.gen->NextRandom();
    EXPECT_EQ(v, 1043618065u);  // the generator's published check value

    // Against 64-bit arithmetic, over the ends of the range and the 16-bit split.
    const uint32_t seeds[] = {1,      2,    0xFFFF,     0x10000,    0x1FFFF,
                              127773, 2836, 1043618065, 2147483646, 0x7FFF0000};
    for (uint32_t seed : seeds) {
        s.m_noiseSeed = seed;
        // The product can need 46 bits, so it is widened before the multiplication. Seed 127773
        // gives 2147480811, just 2836 short of the modulus, so nothing is reduced there; larger
        // seeds wrap.
        EXPECT_EQ(rig.gen->NextRandom(), static_cast<uint32_t>(uint64_t{16807} * seed % 2147483647u)) << seed;
    }
}

// White noise at 0 dB, no filter: the first frame from seed 1, left and right independent.
TEST(Noise, FirstFrameFromSeedOne) {
    GenRig rig;
    GeneratorSettings& s = *rig.settings;
    s.m_genOutMode[kGenNoise] = kOutOpposite;
    s.m_genAtt[kGenGlobal] = 0;
    UpdateGenLevels(s);
    rig.Start(48000);
    const GenFrame f = rig.gen->NextFrame();
    // Left takes the first draw and right the second, which opposite routing negates. Subtracting
    // the middle of the range centres the noise: left is -1073725016 * 0.005 = -5368625.08.
    EXPECT_EQ(f.left, (16807.0 - 1073741823.0) * 0.005);
    EXPECT_EQ(f.right, -(282475249.0 - 1073741823.0) * 0.005);
    double peak = 0.0;
    for (int i = 0; i < 100000; ++i) {
        const GenFrame g = rig.gen->NextFrame();
        peak = std::max({peak, std::fabs(g.left), std::fabs(g.right)});
    }
    // The largest draw, 2147483646, is 1073741823 above the middle; times 0.005 that is
    // 5368709.115, just under this bound.
    EXPECT_LE(peak, 5368709.12);
    EXPECT_GT(peak, 5300000.0);
    EXPECT_EQ(s.m_genSaturated, 0);
}

TEST(Noise, TwentyKilohertzFilterChosenByRate) {
    enum Filter { kNone, kLp3, kLp12, kLp10 };
    const struct {
        int rate;
        Filter filter;
    } cases[] = {{44100, kLp3},   {48000, kLp3},   {88200, kLp12}, {96000, kLp12},
                 {176400, kLp10}, {192000, kLp10}, {32000, kNone}};
    for (const auto& c : cases) {
        // The reference engine has its own seed and filter histories, both starting equal to those
        // of the engine under test, so the chain can be repeated by hand beside it.
        GenRig rig, reference;
        GeneratorSettings& s = *rig.settings;
        s.m_genOutMode[kGenNoise] = kOutBoth;
        s.m_gen20kFilter = 1;
        s.m_genPinkNoise = 1;
        s.m_genAtt[kGenNoise] = -3;
        UpdateGenLevels(s);
        rig.Start(c.rate);
        CWavGen& ref = *reference.gen;
        for (int i = 0; i < 300; ++i) {
            const GenFrame f = rig.gen->NextFrame();
            // The amplitude comes from the tested rig, whose levels were derived for -3 dB; the
            // reference's were not. Both draws are made before any filtering, left first.
            double v = (ref.NextRandom() - 1073741823.0) * 0.005 * s.m_genAmp[kGenNoise];
            double u = (ref.NextRandom() - 1073741823.0) * 0.005 * s.m_genAmp[kGenNoise];
            for (int ch = 0; ch < 2; ++ch) {
                // A reference, so that the filtered value ends up in v or u for the comparison
                // below.
                double& x = ch == 0 ? v : u;
                if (c.filter == kLp3) x = ref.LowPass3(x, ch);
                if (c.filter == kLp12) x = ref.LowPass12(x, ch);
                if (c.filter == kLp10) x = ref.LowPass10(x, ch);
                // Pink filtering comes after the low-pass and also runs at 32000 Hz, where no
                // low-pass applies.
                x = ref.PinkFilter(x, ch);
            }
            // Exact equality fixes the order of the operations too. The filters feed back, so one
            // wrong frame would spoil those after it, and the test stops at the first.
            ASSERT_EQ(f.left, v) << c.rate << " Hz, frame " << i;
            ASSERT_EQ(f.right, u) << c.rate << " Hz, frame " << i;
        }
    }
}

// Steady-state gain in dB of one channel of a filter at f Hz, from a unit sine.
template <typename Step>
double GainDb(Step step, double hz, double rate) {
    // The first 20000 samples let the filter's start-up transient die away and are not measured.
    const int settle = 20000, measure = 40000;
    double c = 0.0, s = 0.0;
    for (int n = 0; n < settle + measure; ++n) {
        const double phase = 2.0 * kPi * hz * n / rate;
        const double y = step(std::sin(phase));
        if (n >= settle) {
            // Correlating with both cosine and sine makes the result independent of the filter's
            // phase shift.
            c += y * std::cos(phase);
            s += y * std::sin(phase);
        }
    }
    // A sine of amplitude 1 sums to about measure / 2 = 20000, so 2 * 20000 / 40000 = 1, or 0 dB.
    return 20.0 * std::log10(2.0 * std::hypot(c, s) / measure);
}

TEST(Noise, LowPassResponses) {
    enum Which { kLp3, kLp12, kLp10 };
    const struct {
        Which filter;
        // In the stop band only highDb is a real limit; the -200 floor still fails a filter that
        // returns nothing at all, whose gain would be minus infinity.
        double rate, hz, lowDb, highDb;
    } cases[] = {
        {kLp3, 44100, 1000, -0.05, 0.05},    {kLp3, 44100, 18000, -0.05, 0.05},
        {kLp3, 44100, 20000, -0.44, -0.34},  {kLp3, 44100, 22000, -200, -90},
        {kLp12, 96000, 1000, -0.05, 0.05},   {kLp12, 96000, 22000, -0.2, -0.12},
        {kLp12, 96000, 24000, -200, -36},    {kLp12, 96000, 40000, -200, -90},
        {kLp10, 192000, 1000, -0.01, 0.11},  {kLp10, 192000, 20000, -0.01, 0.11},
        {kLp10, 192000, 22000, -0.01, 0.11}, {kLp10, 192000, 24000, -200, -60},
        {kLp10, 192000, 30000, -200, -60},   {kLp10, 192000, 90000, -200, -60},
        {kLp10, 176400, 20000, -0.01, 0.11}, {kLp10, 176400, 22050, -200, -59.5},
    };
    for (const auto& c : cases) {
        GenRig rig;
        CWavGen& g = *rig.gen;
        // Only channel 1 is fed, which leaves channel 0 untouched for the last check.
        auto step = [&](double x) {
            switch (c.filter) {
                case kLp3:
                    return g.LowPass3(x, 1);
                case kLp12:
                    return g.LowPass12(x, 1);
                default:
                    return g.LowPass10(x, 1);
            }
        };
        const double db = GainDb(step, c.hz, c.rate);
        EXPECT_GE(db, c.lowDb) << "filter " << c.filter << ", " << c.hz << " Hz at " << c.rate;
        EXPECT_LE(db, c.highDb) << "filter " << c.filter << ", " << c.hz << " Hz at " << c.rate;
        // Unity gain at 0 Hz, and the other channel untouched.
        for (int n = 0; n < 40000; ++n)
            step(1.0);
        EXPECT_NEAR(step(1.0), 1.0, 1e-9) << "filter " << c.filter;
        // A zero input gives exactly zero only if channel 0 has no history; state shared between
        // the channels would let the run of ones through.
        EXPECT_EQ(c.filter == kLp3    ? g.LowPass3(0, 0)
                  : c.filter == kLp12 ? g.LowPass12(0, 0)
                                      : g.LowPass10(0, 0),
                  0.0);
    }
}

TEST(Noise, LowPass12MatchesItsDifferenceEquation) {
    // y = sum b[k] x[k] + sum a[k] y[k], newest last, evaluated term by term in long double.
    const long double b[12] = {0.0025933525733,  0.01330421382917, 0.03967634292677, 0.08258030018726,
                               0.1308268067564,  0.16338564851415, 0.16338564851415, 0.1308268067564,
                               0.08258030018726, 0.03967634292677, 0.01330421382917, 0.0025933525733};
    const long double a[11] = {0.02376039844991, -0.184471744231,   0.75674212133643, -2.12012124714425,
                               4.42656548796742, -7.30174386201149, 9.52346314755884, -10.22665008188756,
                               8.47392978670268, -5.84816504656058, 2.61195771024552};
    GenRig rig;
    // Both histories start at zero, matching the filter in a new engine.
    std::vector<long double> x(12, 0.0L), y(11, 0.0L);
    uint32_t seed = 12345;
    for (int n = 0; n < 2000; ++n) {
        seed = seed * 1103515245u + 12345u;
        // The shift leaves 24 bits, so the input lies in [-0.5, 0.5); a seed of 0x80000000 gives
        // 0.
        const double in = static_cast<double>(seed >> 8) / (1 << 24) - 0.5;
        x.erase(x.begin());
        x.push_back(in);
        long double out = 0.0L;
        for (int k = 0; k < 12; ++k)
            out += b[k] * x[k];
        // The new output is stored only after this sum, so a[10] multiplies the previous output
        // and a[0] the one eleven samples back.
        for (int k = 0; k < 11; ++k)
            out += a[k] * y[k];
        y.erase(y.begin());
        y.push_back(out);
        ASSERT_NEAR(rig.gen->LowPass12(in, 0), static_cast<double>(out), 1e-9) << n;
    }
}

TEST(Noise, PinkFilterDelaysItsLastTerm) {
    // The seventh accumulator joins the sum one sample late.
    GenRig rig;
    // An impulse exposes each accumulator's input weight. The 0.115926 of the seventh is missing
    // from this sum, which comes to 0.2 * 1.6471856 = 0.3294.
    const double first = rig.gen->PinkFilter(1.0, 0);
    const double second = rig.gen->PinkFilter(0.0, 0);
    EXPECT_NEAR(first, 0.2 * (0.0555179 + 0.0750759 + 0.153852 + 0.3104856 + 0.5329522 - 0.016898 + 0.5362),
                1e-15);
    // With zero input only the decayed accumulators and the late term remain. The sixth changes
    // sign because its decay factor is negative: -0.7616 * -0.016898.
    EXPECT_NEAR(second,
                0.2 * (0.99886 * 0.0555179 + 0.99332 * 0.0750759 + 0.969 * 0.153852 + 0.8665 * 0.3104856 +
                       0.55 * 0.5329522 + 0.7616 * 0.016898 + 0.115926),
                1e-15);
}

// Average power of the noise on the left around f, by Goertzel on Hann-windowed segments.
double BandPowerDb(const std::vector<double>& x, double hz, double rate) {
    constexpr int kSegment = 4096;
    double total = 0.0;
    int count = 0;
    // A last partial segment is dropped. The input must hold at least one whole segment, or the
    // average divides zero by zero.
    for (size_t start = 0; start + kSegment <= x.size(); start += kSegment) {
        for (double bin = -1; bin <= 1; ++bin) {  // three neighbouring bins
            // The frequency is moved to a bin centre: 100 Hz at 48000 Hz is bin 8.53, so bins 8, 9
            // and 10 are averaged.
            const double w = 2.0 * kPi * (std::round(hz * kSegment / rate) + bin) / kSegment;
            double s1 = 0.0, s2 = 0.0;
            for (int n = 0; n < kSegment; ++n) {
                const double hann = 0.5 - 0.5 * std::cos(2.0 * kPi * n / kSegment);
                const double s0 = x[start + n] * hann + 2.0 * std::cos(w) * s1 - s2;
                s2 = s1;
                s1 = s0;
            }
            // Squared magnitude from the last two Goertzel states, with no need for the phase.
            total += s1 * s1 + s2 * s2 - 2.0 * std::cos(w) * s1 * s2;
            ++count;
        }
    }
    // The power is not normalised for window or segment length. That adds the same offset at every
    // frequency, so only differences between results mean anything.
    return 10.0 * std::log10(total / count);
}

TEST(Noise, PinkFallsThreeDecibelsPerOctave) {
    // White noise is the control: the same measurement has to find it flat.
    for (int pink : {0, 1}) {
        GenRig rig;
        GeneratorSettings& s = *rig.settings;
        s.m_genOutMode[kGenNoise] = kOutLeft;
        s.m_genPinkNoise = pink;
        UpdateGenLevels(s);
        rig.Start(48000);
        // 2^19 samples make 128 segments, enough averaging to hold the slope within 0.1 dB.
        std::vector<double> left(1 << 19);
        for (double& v : left)
            v = rig.gen->NextFrame().left;
        // Least-squares slope of power over the octaves from 100 Hz to 10 kHz (0 to 6.64 octaves).
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        int n = 0;
        // Half-octave steps give 14 points, the last near 9051 Hz, 6.5 octaves up.
        for (double hz = 100; hz <= 10000 * 1.01; hz *= std::sqrt(2.0), ++n) {
            const double octave = std::log2(hz / 100), db = BandPowerDb(left, hz, 48000);
            sx += octave;
            sy += db;
            sxx += octave * octave;
            sxy += octave * db;
        }
        const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
        // Pink noise halves its power per octave, and 10 * log10(0.5) is -3.01 dB.
        EXPECT_NEAR(slope, pink ? -3.01 : 0.0, 0.1) << (pink ? "pink" : "white");
    }
}

}  // namespace
