// The high-pass designer and its filter step.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <numbers>

#include "dsp/highpass.h"

namespace {

// |H| of the installed filter at f (cycles per sample), from its difference equation.
double Magnitude(double f) {
    // Reads the global state, so it describes whichever design was installed last; call
    // DesignHighPass first.
    const HighPassState& st = g_highPassState;
    const std::complex<double> zInv = std::polar(1.0, -2.0 * std::numbers::pi * f);
    const std::complex<double> numerator = st.inputGain * std::pow(1.0 - zInv, 4);
    std::complex<double> denominator = 1.0;
    // feedback[k] weights the output 4 - k samples back, so feedback[3] goes with the newest
    // output and feedback[0] with the oldest. Reversing the order would give another response.
    for (int k = 0; k < 4; ++k)
        denominator -= st.feedback[k] * std::pow(zInv, 4 - k);
    return std::abs(numerator / denominator);
}

TEST(HighPass, CoefficientsOfKnownDesigns) {
    struct Case {
        int family;
        double gain, feedback[4];
    };
    const Case cases[] = {
        {kHighPassButterworth, 0.8426766272, {-0.7101038983, 3.0832283018, -5.0314335334, 3.6580603024}},
        {kHighPassBessel, 0.8718109832, {-0.7579734131, 3.2460884820, -5.2165389314, 3.7283749046}},
    };
    for (const Case& c : cases) {
        DesignHighPass(c.family, 1000.0, 48000.0);
        EXPECT_NEAR(g_highPassState.inputGain, c.gain, 1e-9) << "family " << c.family;
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(g_highPassState.feedback[k], c.feedback[k], 1e-9) << k;
    }
}

TEST(HighPass, EveryCutOffIs3dBDownAndUnityAtNyquist) {
    for (int family : {kHighPassBessel, kHighPassButterworth}) {
        for (int rate : {44100, 48000, 96000, 192000}) {
            // Index 0 is skipped because its entry is 0 Hz, which has no -3 dB point to measure.
            for (int index = 1; index < kHighPassChoices; ++index) {
                const double cutoff = HighPassCutoffHz(index);
                DesignHighPass(family, cutoff, rate);
                // Half power is 10 * log10(0.5) = -3.0103 dB, and cutoff / rate turns hertz into
                // the cycles per sample that Magnitude takes.
                EXPECT_NEAR(20.0 * std::log10(Magnitude(cutoff / rate)), -3.0103, 0.005)
                    << "family " << family << ", " << cutoff << " Hz at " << rate;
                EXPECT_NEAR(Magnitude(0.5), 1.0, 1e-12);
                // A decade below the cut-off, a fourth-order Butterworth slope leaves about 0.1^4
                // = 1e-4; the wider bound also has room for the Bessel's gentler knee.
                EXPECT_LT(Magnitude(cutoff / rate / 10.0), 1e-3);
            }
        }
    }
}

TEST(HighPass, CutOffList) {
    const int expected[] = {0,   50,   100,  150,  200,  300,  400,  500,
                            750, 1000, 1250, 1500, 2000, 3000, 4000, 5000};
    for (int index = 0; index < kHighPassChoices; ++index)
        EXPECT_EQ(HighPassCutoffHz(index), expected[index]);
    // The list has 16 entries, so 16 is the first index past its end; both out-of-range sides give
    // 0.
    EXPECT_EQ(HighPassCutoffHz(16), 0);
    EXPECT_EQ(HighPassCutoffHz(-1), 0);
}

TEST(HighPass, ConstantDecaysAndNyquistPassesWithItsAmplitude) {
    for (int family : {kHighPassBessel, kHighPassButterworth}) {
        DesignHighPass(family, 50.0, 48000.0);
        double y = 0.0;
        // One second at 48 kHz, long enough for the step's transient to die out even at this low
        // 50 Hz cut-off.
        for (int i = 0; i < 48000; ++i)
            y = FilterHighPassSample(1000.0);
        EXPECT_NEAR(y, 0.0, 1e-6);

        DesignHighPass(family, 5000.0, 44100.0);
        for (int i = 0; i < 2000; ++i)
            y = FilterHighPassSample(i % 2 ? -250.0 : 250.0);
        // The last input, at i = 1999, is odd and so -250; matching its sign as well as its size
        // shows that the gain at Nyquist is +1, not -1.
        EXPECT_NEAR(y, -250.0, 1e-9);
    }
}

TEST(HighPass, RedesignClearsHistoriesAndBadRequestsChangeNothing) {
    DesignHighPass(kHighPassButterworth, 200.0, 48000.0);
    for (int i = 0; i < 10; ++i)
        FilterHighPassSample(i * 100.0);
    DesignHighPass(kHighPassButterworth, 200.0, 48000.0);  // the same choice again starts from rest
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(g_highPassState.inputHistory[k], 0.0);
        EXPECT_EQ(g_highPassState.outputHistory[k], 0.0);
    }

    // Makes the histories non-zero, so a rejected request that still cleared them would show in
    // the comparison.
    FilterHighPassSample(42.0);
    HighPassState before;
    // Copied as bytes because memcmp below also compares any padding, which a plain assignment
    // need not preserve.
    std::memcpy(&before, &g_highPassState, sizeof before);
    DesignHighPass(3, 1000.0, 48000.0);                 // unknown family
    DesignHighPass(kHighPassBessel, 30000.0, 48000.0);  // above Nyquist
    DesignHighPass(kHighPassBessel, 1000.0, 0.0);
    // Each list spoils one thing: no -Hp, an order other than 4, or an -a with no value before the
    // terminating nullptr.
    const char* noBand[] = {"-Bu", "-o", "4", "-a", "0.02", nullptr};
    const char* thirdOrder[] = {"-Bu", "-Hp", "-o", "3", "-a", "0.02", nullptr};
    const char* missingValue[] = {"-Be", "-Hp", "-o", "4", "-a", nullptr};
    RunFilterDesigner(noBand);
    RunFilterDesigner(thirdOrder);
    RunFilterDesigner(missingValue);
    RunFilterDesigner(nullptr);
    EXPECT_EQ(std::memcmp(&before, &g_highPassState, sizeof before), 0);
}

TEST(HighPass, OptionLettersTakeTheirValuesInTurn) {
    DesignHighPass(kHighPassBessel, 1000.0, 48000.0);
    HighPassState expected;
    std::memcpy(&expected, &g_highPassState, sizeof expected);
    // The joined -oa takes 4 for o, then 0.0208333 = 1000 / 48000 for a; the stray word is passed
    // over, and the later -Be wins over -Bu.
    const char* combined[] = {"stray", "-Hp", "-oa", "4", "0.020833333333333", "-Bu", "-Be", nullptr};
    // Installs a different design first, so the check cannot pass on coefficients left over from
    // the expected one.
    DesignHighPass(kHighPassButterworth, 100.0, 48000.0);
    RunFilterDesigner(combined);
    EXPECT_NEAR(g_highPassState.inputGain, expected.inputGain, 1e-12);
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(g_highPassState.feedback[k], expected.feedback[k], 1e-12);
}

}  // namespace
