// Frames of the engine: tone values, routing, the level law, skipped sources, clipping and the
// saturation flag.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "gen_rig.h"

namespace {

// Sets up a GenRig, starts it at a sample rate and compares the frames drawn from its engine with
// values worked out by hand or with a second rig playing a simpler setup. Each frame drawn moves
// the phase of the tones that play, so Frames continues from where the engine stands, and two rigs
// compared frame by frame must be read in step. Some tests set m_phase after Start to place a tone
// at a known table position.
std::vector<GenFrame> Frames(CWavGen& gen, int count) {
    std::vector<GenFrame> frames;
    for (int i = 0; i < count; ++i)
        frames.push_back(gen.NextFrame());
    return frames;
}

TEST(Frame, FullScaleSineOnTheLeft) {
    GenRig rig;
    rig.settings->m_genAtt[kGenGlobal] = 0;
    rig.Tone(0, 1000, kWaveSine, kOutLeft, 0);
    rig.Start(48000);
    const std::vector<GenFrame> f = Frames(*rig.gen, 96);
    double peak = 0.0;
    for (int k = 0; k < 96; ++k) {
        EXPECT_NEAR(f[k].left, kGenFullScale * std::sin(2.0 * std::numbers::pi * k / 48), 2.0) << k;
        EXPECT_EQ(f[k].right, 0.0) << k;
        // The phase moves 1000 * 12000 / 48000 = 250 table entries a frame, so 48 frames cover the
        // 12000 entries exactly and the values repeat bit for bit.
        if (k >= 48) {
            EXPECT_EQ(f[k].left, f[k - 48].left) << "period of 48 frames, " << k;
        }
        peak = std::max(peak, std::fabs(f[k].left));
    }
    EXPECT_EQ(peak, kGenFullScale);
    // A peak of exactly full scale doesn't count as saturation; the flag is for sums beyond it.
    EXPECT_EQ(rig.settings->m_genSaturated, 0);
}

TEST(Frame, TwoIdenticalTonesClipAndFlag) {
    GenRig rig;
    rig.settings->m_genAtt[kGenGlobal] = 0;
    rig.Tone(0, 1000, kWaveSine, kOutLeft, 0);
    rig.Tone(1, 1000, kWaveSine, kOutLeft, 0);
    rig.Start(48000);
    const std::vector<GenFrame> f = Frames(*rig.gen, 48);
    EXPECT_EQ(f[12].left, kGenFullScale);   // a quarter period: twice full scale, clipped
    EXPECT_EQ(f[36].left, -kGenFullScale);  // three quarters
    // Frame 4 is at 30 degrees. The tolerance is twice that of the single sine above, since two
    // tones add their table errors.
    EXPECT_NEAR(f[4].left, 2 * kGenFullScale * std::sin(std::numbers::pi / 6), 4.0);  // 2 x 0.5: just fits
    EXPECT_EQ(rig.settings->m_genSaturated, 1);
}

TEST(Frame, RoutingOfATone) {
    const struct {
        int32_t mode;
        double left, right;  // multiples of the tone's value
    } cases[] = {
        {kOutLeft, 1, 0}, {kOutRight, 0, 1}, {kOutBoth, 1, 1}, {kOutOpposite, 1, -1}, {kOutNone, 0, 0},
    };
    // The reference has the same tone, level and rate on the left only, so the routing factor is
    // the sole difference and exact comparison holds. A factor of 0 times a negative sample gives
    // -0.0, which still compares equal to 0.0.
    GenRig reference;
    reference.Tone(0, 997, kWaveSaw, kOutLeft, -3);
    reference.Start(44100);
    const std::vector<GenFrame> tone = Frames(*reference.gen, 200);
    for (const auto& c : cases) {
        GenRig rig;
        rig.Tone(0, 997, kWaveSaw, c.mode, -3);
        rig.Start(44100);
        const std::vector<GenFrame> f = Frames(*rig.gen, 200);
        for (int k = 0; k < 200; ++k) {
            ASSERT_EQ(f[k].left, c.left * tone[k].left) << "mode " << c.mode << ", frame " << k;
            ASSERT_EQ(f[k].right, c.right * tone[k].left) << "mode " << c.mode << ", frame " << k;
        }
    }
}

TEST(Frame, OppositePhaseIsExactlyNegatedOnTheRight) {
    // Tone 0 on the left only, tone 1 in opposite phase: R is exactly minus tone 1's part of L.
    GenRig mix, alone;
    mix.Tone(0, 440, kWaveTriangle, kOutLeft, -6);
    mix.Tone(1, 1500, kWaveSquare, kOutOpposite, -6);
    alone.Tone(1, 1500, kWaveSquare, kOutLeft, -6);
    mix.Start(48000);
    alone.Start(48000);
    for (int k = 0; k < 500; ++k) {
        const GenFrame m = mix.gen->NextFrame();
        const GenFrame a = alone.gen->NextFrame();
        ASSERT_EQ(m.right, -a.left) << k;
    }
}

TEST(Frame, LevelLawHalvesEverySixDecibels) {
    GeneratorSettings s;
    const struct {
        int32_t db, global;
        double level;
    } cases[] = {{0, 0, 1.0}, {-6, 0, 0.5}, {-6, -6, 0.25}, {-12, -6, 0.125}, {-60, 0, 1.0 / 1024}};
    // The law is 2^((db + global) / 6), not 10^(dB / 20): -6 dB is exactly 0.5, where the usual
    // formula gives 0.5012 and would miss the relative tolerance of 1e-6.
    for (const auto& c : cases)
        EXPECT_NEAR(GenLevel(c.db, c.global), c.level, c.level * 1e-6) << c.db << " " << c.global;
    for (int i = 0; i < kGenLevels; ++i)
        s.m_genAtt[i] = -6;
    UpdateGenLevels(s);
    for (int i = 0; i < kGenSources; ++i)
        EXPECT_NEAR(s.m_genAmp[i], 0.25, 1e-6) << i;
}

TEST(Frame, QuietSourcesAreSkippedWithTheirPhase) {
    // With the global level at 0 dB, -100 dB lies below 0.00001 and -99 dB above it.
    const struct {
        int32_t db;
        bool plays;
    } cases[] = {{-100, false}, {-99, true}};
    // By the six-decibel law, -100 dB is 2^(-100 / 6) = 0.0000096 and -99 dB is 0.0000108, one on
    // each side of the threshold.
    for (const auto& c : cases) {
        GenRig rig;
        rig.settings->m_genAtt[kGenGlobal] = 0;
        rig.Tone(0, 1000, kWaveSine, kOutLeft, c.db);
        rig.Start(48000);
        // A marker the tone can't return to in ten frames: at 250 entries a frame a playing tone
        // ends at 2600, while a skipped one stays at 100.
        rig.gen->m_phase[0] = 100.0;
        double energy = 0.0;
        for (const GenFrame& f : Frames(*rig.gen, 10))
            energy += f.left * f.left;
        EXPECT_EQ(energy > 0.0, c.plays) << c.db;
        EXPECT_EQ(rig.gen->m_phase[0] != 100.0, c.plays) << c.db;
    }
}

TEST(Frame, GlobalSilenceFreezesTonesAndNoise) {
    GenRig rig;
    rig.Tone(0, 1000, kWaveSine, kOutBoth, 0);
    rig.settings->m_genOutMode[kGenNoise] = kOutBoth;
    rig.settings->m_genAtt[kGenNoise] = 0;
    rig.settings->m_genAtt[kGenGlobal] = -100;
    // m_genAtt holds only decibels; the amplitudes in m_genAmp follow when UpdateGenLevels runs,
    // so it comes after the direct writes.
    UpdateGenLevels(*rig.settings);
    rig.Start(48000);
    rig.gen->m_phase[0] = 100.0;
    for (const GenFrame& f : Frames(*rig.gen, 10)) {
        EXPECT_EQ(f.left, 0.0);
        EXPECT_EQ(f.right, 0.0);
    }
    EXPECT_EQ(rig.gen->m_phase[0], 100.0);
    // An unchanged seed shows that the noise source wasn't advanced, not merely that its output
    // was scaled to nothing.
    EXPECT_EQ(rig.settings->m_noiseSeed, 1u);
}

TEST(Frame, ToneValueInterpolatesTheTable) {
    GenRig rig;
    rig.Tone(0, 1000, kWaveSine, kOutLeft, 0);
    rig.Start(48000);
    const float* table = rig.Table(0);
    rig.gen->m_phase[0] = 2999.25;
    const float expected = table[2999] + (table[3000] - table[2999]) * 0.25f;
    // Compared exactly, so the expected value is worked out in float like the table; a different
    // order or precision could change the last bit. The sample is read at the old phase, and the
    // phase then moves on by 250.
    EXPECT_EQ(rig.gen->NextToneSample(0), expected * 32767.0f * 256.0f);
    EXPECT_EQ(rig.gen->m_phase[0], 3249.25);
    // 11900 + 250 = 12150 passes the table length of 12000, leaving 150. The remainder is kept
    // rather than the phase restarting at 0, which would shift the pitch.
    rig.gen->m_phase[0] = 11900.0;
    rig.gen->NextToneSample(0);
    EXPECT_EQ(rig.gen->m_phase[0], 150.0);  // wraps at N
}

}  // namespace
