// The output's TPDF dither and rounding: exact samples of the output width, and a tone whose spectrum
// carries neither the DC nor the spurs that truncation leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "audio/pcm_convert.h"
#include "dsp/readings.h"
#include "gen_rig.h"

namespace {

// A 1 kHz sine at -12 dB on the left at 48 kHz, through the 16-bit output path, as analysis samples
// (16-bit units).
std::vector<double> SixteenBitTone(bool dither, int frames) {
    GenRig rig;
    rig.settings->m_genAtt[kGenGlobal] = 0;
    rig.Tone(0, 1000, kWaveSine, kOutLeft, -12);
    rig.Start(48000);
    rig.gen->SetDither(dither);
    rig.gen->SetOutputBits(16);
    std::vector<double> x(static_cast<size_t>(frames));
    uint8_t pcm[4];
    for (double& v : x)
        v = EncodeGeneratorFrame(rig.gen->NextFrame(), 16, 0, pcm);
    return x;
}

TEST(Dither, IsOnUnlessTurnedOff) {
    GeneratorSettings settings;
    CWavGen gen(settings);
    EXPECT_TRUE(gen.Dither());
    EXPECT_EQ(gen.OutputBits(), 24);
    gen.SetOutputBits(16);
    EXPECT_EQ(gen.OutputBits(), 16);
}

// Truncation leaves -0.48 LSB of DC and spurs at harmonics of the tone from -103 to -108 dBFS; dither and
// rounding leave neither above the dithered floor.
TEST(Dither, SixteenBitToneHasNoDcAndNoSpurs) {
    constexpr int frames = 2 * kReadingsBlock;
    ReadingsOptions options;
    options.fullScale = 32768.0;
    ReadingsAnalyser analyser;
    const std::vector<double> plain = SixteenBitTone(false, frames);
    const Readings truncated = analyser.Measure(plain.data(), frames, 48000, options);
    const std::vector<double> dithered = SixteenBitTone(true, frames);
    const Readings rounded = analyser.Measure(dithered.data(), frames, 48000, options);

    const auto worstSpurDbfs = [](const Readings& r) {
        double worst = -400.0;
        for (int h = 0; h < r.harmonicCount; ++h)
            worst = std::max(worst, r.harmonics[h].levelDb + r.fundamentalDbfs);
        return worst;
    };
    ASSERT_TRUE(truncated.hasFundamental && rounded.hasFundamental);
    EXPECT_GT(truncated.dcDbfs, -95.0);       // -0.48 LSB, -93.7 dBFS
    EXPECT_GT(worstSpurDbfs(truncated), -110.0);
    EXPECT_LT(rounded.dcDbfs, -120.0);        // under 0.03 LSB
    EXPECT_LT(worstSpurDbfs(rounded), -120.0);  // the dithered floor is near -134 dBFS a bin
    EXPECT_NEAR(rounded.fundamentalDbfs, -12.0, 0.05);
    std::printf("truncated: DC %.1f dBFS, worst spur %.1f dBFS; dithered: DC %.1f dBFS, worst spur %.1f dBFS, "
                "noise %.1f dBFS\n",
                truncated.dcDbfs, worstSpurDbfs(truncated), rounded.dcDbfs, worstSpurDbfs(rounded),
                rounded.noiseDbfs);
}

// Every dithered frame is a sample of the output width within its range, even where two full-scale tones
// clip; the dither itself is +-1 step, triangular (variance 1/6 of a step squared, plus 1/12 rounding).
TEST(Dither, FramesAreSamplesOfTheOutputWidth) {
    for (const int bits : {16, 24}) {
        SCOPED_TRACE(bits);
        GenRig rig;
        rig.settings->m_genAtt[kGenGlobal] = 0;
        rig.Tone(0, 1000, kWaveSine, kOutLeft, 0);
        rig.Tone(1, 1000, kWaveSine, kOutLeft, 0);
        rig.Tone(2, 440, kWaveSine, kOutRight, -60);
        rig.Start(48000);
        rig.gen->SetDither(true);
        rig.gen->SetOutputBits(bits);
        const double step = bits == 16 ? 256.0 : 1.0;
        const double highest = bits == 16 ? 32767.0 * 256.0 : 8388607.0;
        const double lowest = bits == 16 ? -32768.0 * 256.0 : -8388608.0;
        double errorSum = 0.0, errorSquares = 0.0;
        GenRig plain;
        plain.settings->m_genAtt[kGenGlobal] = 0;
        plain.Tone(2, 440, kWaveSine, kOutRight, -60);
        plain.Start(48000);
        constexpr int frames = 48000;
        for (int i = 0; i < frames; ++i) {
            const GenFrame f = rig.gen->NextFrame();
            const GenFrame p = plain.gen->NextFrame();
            for (const double v : {f.left, f.right}) {
                ASSERT_EQ(v, std::round(v / step) * step) << i;
                ASSERT_GE(v, lowest) << i;
                ASSERT_LE(v, highest) << i;
            }
            const double e = (f.right - p.right) / step;
            ASSERT_LT(std::abs(e), 1.5) << i;  // +-1 step of dither, then at most half a step of rounding
            errorSum += e;
            errorSquares += e * e;
        }
        EXPECT_NEAR(errorSum / frames, 0.0, 0.01);
        EXPECT_NEAR(errorSquares / frames, 0.25, 0.01);
    }
}

}  // namespace
