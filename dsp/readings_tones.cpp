#include <algorithm>
#include <cmath>
#include <numbers>

#include "dsp/bh7_window.h"
#include "dsp/readings_tones.h"
#include "dsp/tone_fit.h"

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
// A tone must stand this far above the mean bin power of the block (20 dB): pure noise peaks at about
// 10 dB above its mean in 32768 bins, so noise alone is never taken for a tone.
constexpr double kToneOverMeanBin = 100.0;
constexpr double kMinAmplitude = 1e-10;  // -200 dBFS: below this a block is silent
// A second tone counts only within 20 dB of the fundamental.
constexpr double kSecondToneRangeDb = 20.0;
// Bins kept clear round the fundamental and its harmonics when a second tone is sought.
constexpr int kClearBins = kBh7MainLobeBins + 3;

// The bin offset (-0.5..0.5) of the peak from the parabola through the log powers of its neighbours.
double ParabolicOffset(const double* power, int k) {
    const double a = std::log(power[k - 1] + 1e-300), b = std::log(power[k] + 1e-300),
                 c = std::log(power[k + 1] + 1e-300);
    const double denominator = a - 2.0 * b + c;
    return denominator < 0.0 ? std::clamp(0.5 * (a - c) / denominator, -0.5, 0.5) : 0.0;
}

TonePick FitTone(const double* y, int n, const double* power, int k, double windowSum) {
    TonePick tone;
    tone.omega = RefineToneFrequency(y, n, kTwoPi * (k + ParabolicOffset(power, k)) / n);
    std::complex<double> x;
    WindowedDtft(y, n, &tone.omega, 1, &x);
    tone.amplitude = 2.0 * x / windowSum;
    tone.found = true;
    return tone;
}

int StrongestBin(const double* power, int lo, int hi) {
    int best = lo;
    for (int k = lo + 1; k <= hi; ++k)
        if (power[k] > power[best]) best = k;
    return best;
}

double LevelDb(const TonePick& a, const TonePick& b) {
    return 20.0 * std::log10(std::abs(a.amplitude) / std::abs(b.amplitude));
}

}  // namespace

BlockTones FindTones(const double* y, int n, const double* power, int searchLo, int searchHi, double windowSum) {
    BlockTones tones;
    const int lo = kBh7MainLobeBins + 1, hi = n / 2 - kBh7MainLobeBins - 1;
    searchLo = std::max(searchLo, lo);
    searchHi = std::min(searchHi, hi);
    if (searchLo > searchHi) return tones;
    double mean = 0.0;
    for (int k = lo; k <= hi; ++k)
        mean += power[k];
    mean /= hi - lo + 1;

    const int k0 = StrongestBin(power, searchLo, searchHi);
    if (!(power[k0] > kToneOverMeanBin * mean) || 2.0 * std::sqrt(power[k0]) / windowSum < kMinAmplitude)
        return tones;
    tones.fundamental = FitTone(y, n, power, k0, windowSum);

    // The second tone: the strongest bin clear of the fundamental and of its harmonics up to H10.
    const double binOfFundamental = tones.fundamental.omega * n / kTwoPi;
    int k1 = -1;
    int from = lo;
    for (int h = 1; h <= kMaxHarmonicOrder + 1 && from <= hi; ++h) {
        // Bins from..to lie between harmonic h - 1 and harmonic h, clear of both.
        const double centre = h * binOfFundamental;
        const int to = h <= kMaxHarmonicOrder ? std::min(hi, static_cast<int>(std::ceil(centre - kClearBins)) - 1) : hi;
        const int best = to >= from ? StrongestBin(power, from, to) : -1;
        if (best >= 0 && (k1 < 0 || power[best] > power[k1])) k1 = best;
        from = std::max(from, static_cast<int>(std::floor(centre + kClearBins)) + 1);
    }
    // Scalloping of the window's main lobe is under 1 dB, so 22 dB on the bins keeps every candidate.
    if (k1 < 0 || power[k1] < power[k0] * std::pow(10.0, -(kSecondToneRangeDb + 2.0) / 10.0)) return tones;
    const TonePick second = FitTone(y, n, power, k1, windowSum);
    if (LevelDb(tones.fundamental, second) > kSecondToneRangeDb) return tones;
    tones.second = second;
    // Of two tones of equal level (within 3 dB, the CCIF pair) the lower one is the fundamental, whichever
    // is a hair stronger in this block: the choice must not flip from one reading to the next.
    if (std::abs(LevelDb(tones.fundamental, second)) <= 3.0 && second.omega < tones.fundamental.omega)
        std::swap(tones.fundamental, tones.second);
    return tones;
}

ImdMethod ClassifyPair(double lowOmega, double lowAmplitude, double highOmega, double highAmplitude) {
    if (!(lowOmega < highOmega) || !(lowAmplitude > 0.0) || !(highAmplitude > 0.0)) return ImdMethod::kNone;
    const double ratioDb = 20.0 * std::log10(lowAmplitude / highAmplitude);
    if (std::abs(ratioDb) <= 3.0) return ImdMethod::kCcif;
    // SMPTE/DIN's low tone is 4 times the high one (12 dB); 6 to 18 dB is taken as that signal.
    if (ratioDb >= 6.0 && ratioDb <= 18.0) return ImdMethod::kSmpte;
    return ImdMethod::kNone;
}

// SMPTE/DIN (low tone f1 at 4 times the amplitude of the high tone f2, e.g. 60 Hz + 7 kHz): the sidebands
// the low tone's modulation puts round the high tone, f2 +- n f1 for n = 1, 2, 3 (second to fourth
// order), as the RMS sum of their amplitudes relative to the high tone's amplitude:
//     IMD = sqrt(sum_n A(f2 - n f1)^2 + A(f2 + n f1)^2) / A(f2).
// CCIF/DFD (two equal tones f1 < f2, e.g. 19 + 20 kHz): the second-order difference tone f2 - f1 and
// the two third-order tones 2 f1 - f2 and 2 f2 - f1, as the RMS sum of their amplitudes relative to the
// sum of the two tones' amplitudes (the peak of the pair):
//     IMD = sqrt(A(f2 - f1)^2 + A(2 f1 - f2)^2 + A(2 f2 - f1)^2) / (A(f1) + A(f2)).
// A product at or beyond 0 Hz or the Nyquist frequency is left out.
int ImdProducts(ImdMethod method, double lowOmega, double highOmega, double lowAmplitude, double highAmplitude,
                double* omegas, double* reference) {
    double candidates[6];
    int count = 0;
    if (method == ImdMethod::kSmpte) {
        for (int order = 1; order <= 3; ++order) {
            candidates[count++] = highOmega - order * lowOmega;
            candidates[count++] = highOmega + order * lowOmega;
        }
        *reference = highAmplitude;
    } else if (method == ImdMethod::kCcif) {
        candidates[count++] = highOmega - lowOmega;
        candidates[count++] = 2.0 * lowOmega - highOmega;
        candidates[count++] = 2.0 * highOmega - lowOmega;
        *reference = lowAmplitude + highAmplitude;
    }
    int kept = 0;
    for (int i = 0; i < count; ++i)
        if (candidates[i] > 0.0 && candidates[i] < std::numbers::pi) omegas[kept++] = candidates[i];
    return kept;
}
