// The per-frame path of the engine: oscillators, noise and the mix. Runs on the output thread, once
// per output frame: table look-ups and a few filters, no allocation and no trigonometry.
#include <algorithm>
#include <atomic>
#include <cmath>

#include "gen/noise_filters.h"
#include "gen/wavgen.h"

namespace {

constexpr double kMinLevel = 0.00001;     // a source at or below this level is skipped
constexpr double kNoiseMid = 1073741823;  // the middle of the generator's range 1..2^31-2
constexpr double kNoiseScale = 0.005;     // 0 dB noise peaks at 5368709, 64 % of full scale

// The signs each routing gives a source on the left and on the right: None, Left, Right, L+R, L-R.
// Adding v * -1 is subtracting v, and v * 0 adds nothing, exactly.
constexpr Pair kRouteSigns[5] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {1, -1}};

inline bool IsRouting(int32_t mode) {
    return static_cast<uint32_t>(mode) < 5u;
}

}  // namespace

[[gnu::always_inline]] inline float CWavGen::ToneSample(int tone) {
    const int32_t sel = m_tableSel[tone].load(std::memory_order_acquire) & 1;
    const float* table = m_waveTables[tone + kGenTones * sel];
    double p = m_phase[tone];
    const int i = static_cast<int>(p);
    const float a = LoadRelaxed(table[i]);
    const float b = LoadRelaxed(table[i + 1]);
    const float v = a + (b - a) * static_cast<float>(p - i);
    p += m_phaseInc[tone];
    if (p >= kTableLen) p -= kTableLen;
    m_phase[tone] = p;
    return v * 8388352.0f;  // 32767 * 256: the same rounding, the factor 256 being exact
}

float CWavGen::NextToneSample(int tone) {
    return ToneSample(tone);
}

// seed' = 16807 seed mod (2^31 - 1) in 32-bit arithmetic: split the seed into 16-bit halves and fold
// the bits of the product above bit 31 back in (2^31 = 1 modulo 2^31 - 1).
inline uint32_t MinimalStandardStep(uint32_t seed) {
    uint32_t lo = 16807u * (seed & 0xFFFFu);
    const uint32_t hi = 16807u * (seed >> 16);
    lo += (hi & 0x7FFFu) << 16;
    lo += hi >> 15;
    if (lo > 2147483647u) lo -= 2147483647u;
    return lo;
}

uint32_t CWavGen::NextRandom() {
    const uint32_t next = MinimalStandardStep(m_settings.m_noiseSeed);
    m_settings.m_noiseSeed = next;
    return next;
}

[[gnu::always_inline]] inline void CWavGen::NoiseSample(double level, double& left, double& right) {
    // Two draws, as two calls of NextRandom would make them: independent noise on the two channels,
    // filtered as one pair.
    const uint32_t r1 = MinimalStandardStep(m_settings.m_noiseSeed);
    const uint32_t r2 = MinimalStandardStep(r1);
    m_settings.m_noiseSeed = r2;
    Pair x = {(r1 - kNoiseMid) * kNoiseScale * level, (r2 - kNoiseMid) * kNoiseScale * level};
    if (m_settings.m_gen20kFilter) {
        switch (m_noiseLowPass) {
            case 3:
                x = LowPass3Step<Pair>(x, {m_lp3In}, {m_lp3Out});
                break;
            case 12:
                x = LowPass12Step<Pair>(x, {m_lp12In}, {m_lp12Out});
                break;
            case 10:
                x = LowPass10Step<Pair>(x, {m_lp10State});
                break;
            default:
                break;
        }
    }
    if (m_settings.m_genPinkNoise) x = PinkStep<Pair>(x, {m_pink});
    left = x[0];
    right = x[1];
}

namespace {

// One channel's TPDF value in (-1, 1) steps: the difference of the two 32-bit halves of a draw.
inline double Triangular(uint64_t draw) {
    constexpr double kHalfScale = 1.0 / 4294967296.0;
    return (static_cast<double>(draw >> 32) - static_cast<double>(draw & 0xFFFFFFFFu)) * kHalfScale;
}

inline uint64_t XorShiftStar(uint64_t& state) {
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 0x2545F4914F6CDD1Dull;
}

}  // namespace

[[gnu::always_inline]] inline GenFrame CWavGen::Quantise(double left, double right) {
    const bool narrow = m_outputBits == 16;
    const double step = narrow ? 256.0 : 1.0, inverse = narrow ? 1.0 / 256.0 : 1.0;
    const double lowest = narrow ? -32768.0 * 256.0 : -8388608.0;
    const double highest = narrow ? 32767.0 * 256.0 : 8388607.0;
    uint64_t state = m_ditherState;
    const double dl = Triangular(XorShiftStar(state)), dr = Triangular(XorShiftStar(state));
    m_ditherState = state;
    // Rounding to nearest: the floor of the dithered value plus one half step.
    const double l = std::floor(left * inverse + dl + 0.5) * step;
    const double r = std::floor(right * inverse + dr + 0.5) * step;
    return {std::clamp(l, lowest, highest), std::clamp(r, lowest, highest)};
}

// Cloned for AVX2 where the processor has it (the three-operand forms spare the register moves of
// the default build); ThreadSanitizer and clang builds, whose clone resolvers misbehave, keep one.
#if defined(__SANITIZE_THREAD__) || defined(__clang__)
#define VARNEL_FRAME_CLONES
#else
#define VARNEL_FRAME_CLONES __attribute__((target_clones("avx2", "default")))
#endif

VARNEL_FRAME_CLONES GenFrame CWavGen::NextFrame() {
    GeneratorSettings& s = m_settings;
    if (s.m_genAtt[kGenGlobal] <= kGenMinAttDb) return {0.0, 0.0};

    Pair mix = {0.0, 0.0};  // left, right
#pragma GCC unroll 4
    for (int t = 0; t < kGenTones; ++t) {
        const int32_t mode = s.m_genOutMode[t];
        const double amp = s.m_genAmp[t];
        // A silent or unrouted tone is skipped: its phase stands still.
        if (mode == kOutNone || !IsRouting(mode) || !(amp > kMinLevel)) continue;
        mix += (ToneSample(t) * amp) * kRouteSigns[mode];
    }

    const int32_t noiseMode = s.m_genOutMode[kGenNoise];
    const double noiseAmp = s.m_genAmp[kGenNoise];
    if (noiseMode != kOutNone && IsRouting(noiseMode) && noiseAmp > kMinLevel) {
        double v = 0.0, u = 0.0;
        NoiseSample(noiseAmp, v, u);
        mix += Pair{v, u} * kRouteSigns[noiseMode];
    }

    // Clip both channels at once; a channel that changed was clipped.
    const Pair limit = {kGenFullScale, kGenFullScale};
    const Pair clipped = mix > limit ? limit : (mix < -limit ? -limit : mix);
    if (clipped[0] != mix[0] || clipped[1] != mix[1]) s.m_genSaturated = 1;
    if (m_dither) return Quantise(clipped[0], clipped[1]);
    return {clipped[0], clipped[1]};
}
