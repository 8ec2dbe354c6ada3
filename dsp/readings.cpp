#include "dsp/readings.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "dsp/a_weighting.h"
#include "dsp/bh7_window.h"
#include "dsp/readings_tones.h"
#include "dsp/tone_fit.h"

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kFullScaleSinePower = 0.5;  // mean square of a sine of peak 1
// Bins either side of a fitted tone taken out of the residual's spectrum: beyond them the window's
// far sidelobes of a full-scale tone sum to under -165 dB.
constexpr int kSubtractBins = 256;

double PowerDb(double ratio) {
    return 10.0 * std::log10(ratio);  // 0 gives -infinity, 0/0 NaN
}

}  // namespace

double ReadingsBandHighHz(double rate) {
    return std::min(kReadingsBandHighHz, rate / 2.0);
}

ReadingsAnalyser::ReadingsAnalyser(int blockLength)
    : m_length(blockLength),
      m_fft(blockLength),
      m_window(Bh7Window(blockLength)),
      m_signal(static_cast<size_t>(blockLength)),
      m_windowed(static_cast<size_t>(blockLength)),
      m_power(static_cast<size_t>(blockLength / 2 + 1)),
      m_spectrum(static_cast<size_t>(blockLength / 2 + 1)),
      m_aWeight(static_cast<size_t>(blockLength / 2 + 1)) {
    for (const double w : m_window) {
        m_windowSum += w;
        m_windowSumSquares += w * w;
    }
}

Readings ReadingsAnalyser::Measure(const double* x, long n, double rate, const ReadingsOptions& options) {
    return MeasureBlocks(x, n, rate, options);
}

Readings ReadingsAnalyser::Measure(const float* x, long n, double rate, const ReadingsOptions& options) {
    return MeasureBlocks(x, n, rate, options);
}

namespace {

// Sums of block readings; the tone readings only over the blocks that found a fundamental, the pair's
// over those that read the same method as the first of them.
class BlockSum {
  public:
    void Add(const ReadingsBlock& block) {
        ++m_blocks;
        m_sum.dc += block.dc;
        m_sum.noise += block.noise;
        m_sum.noiseAWeighted += block.noiseAWeighted;
        if (!block.hasFundamental) return;
        ++m_toned;
        m_sum.frequencyHz += block.frequencyHz;
        m_sum.fundamental += block.fundamental;
        m_sum.harmonicCount = block.harmonicCount;
        for (int h = 0; h < block.harmonicCount; ++h)
            m_sum.harmonic[h] += block.harmonic[h];
        if (m_toned == 1) m_sum.imd = block.imd;
        if (block.imd != ImdMethod::kNone && block.imd == m_sum.imd) {
            ++m_imdBlocks;
            m_sum.lowHz += block.lowHz;
            m_sum.highHz += block.highHz;
            m_sum.lowPower += block.lowPower;
            m_sum.highPower += block.highPower;
            m_sum.imdRatio += block.imdRatio * block.imdRatio;
        }
    }

    // The readings from the averaged powers; r already holds the block length, rate and band.
    void Finish(Readings& r, double nominalHz) const;

  private:
    ReadingsBlock m_sum;
    int m_blocks = 0, m_toned = 0, m_imdBlocks = 0;
};

void BlockSum::Finish(Readings& r, double nominalHz) const {
    const ReadingsBlock& sum = m_sum;
    const int blocks = m_blocks, toned = m_toned, imdBlocks = m_imdBlocks;
    r.blocks = blocks;
    const double noise = sum.noise / blocks;
    const double dc = sum.dc / blocks;
    r.noiseDbfs = PowerDb(noise / kFullScaleSinePower);
    r.noiseAWeightedDbfs = PowerDb(sum.noiseAWeighted / blocks / kFullScaleSinePower);
    r.dcDbfs = PowerDb(dc * dc / kFullScaleSinePower);
    r.offsetPpm = kNaN;
    if (toned == 0) {
        r.fundamentalHz = r.fundamentalDbfs = kNaN;
        r.thdDb = r.thdPercent = r.thdnDb = r.thdnPercent = r.sinadDb = r.snrDb = r.enob = kNaN;
        return;
    }

    r.hasFundamental = true;
    r.fundamentalHz = sum.frequencyHz / toned;
    const double s = sum.fundamental / toned;
    r.fundamentalDbfs = PowerDb(s / kFullScaleSinePower);
    double distortion = 0.0;
    r.harmonicCount = sum.harmonicCount;
    for (int h = 0; h < sum.harmonicCount; ++h) {
        const double p = sum.harmonic[h] / toned;
        distortion += p;
        r.harmonics[h] = {h + 2, r.fundamentalHz * (h + 2), PowerDb(p / s)};
    }
    const bool haveHarmonics = sum.harmonicCount > 0;
    r.thdDb = haveHarmonics ? PowerDb(distortion / s) : kNaN;
    r.thdPercent = haveHarmonics ? 100.0 * std::sqrt(distortion / s) : kNaN;
    r.thdnDb = PowerDb((noise + distortion) / s);
    r.thdnPercent = 100.0 * std::sqrt((noise + distortion) / s);
    r.sinadDb = PowerDb((s + noise + distortion) / (noise + distortion));
    r.snrDb = PowerDb(s / noise);
    r.enob = (r.sinadDb - 1.76) / 6.02;
    if (nominalHz > 0.0) r.offsetPpm = (r.fundamentalHz / nominalHz - 1.0) * 1e6;
    if (imdBlocks > 0) {
        r.imd.method = sum.imd;
        r.imd.lowHz = sum.lowHz / imdBlocks;
        r.imd.highHz = sum.highHz / imdBlocks;
        r.imd.ratioDb = PowerDb(sum.lowPower / sum.highPower);
        const double ratio = std::sqrt(sum.imdRatio / imdBlocks);
        r.imd.db = 20.0 * std::log10(ratio);
        r.imd.percent = 100.0 * ratio;
    }
}

}  // namespace

Readings ReadingsAnalyser::Empty(double rate) const {
    Readings r;
    r.blockLength = m_length;
    r.rate = rate;
    r.bandLowHz = kReadingsBandLowHz;
    r.bandHighHz = ReadingsBandHighHz(rate);
    return r;
}

template <typename T>
ReadingsBlock ReadingsAnalyser::ReadScaled(const T* in, double rate, const ReadingsOptions& options) {
    const double scale = 1.0 / options.fullScale;
    for (int i = 0; i < m_length; ++i)
        m_signal[static_cast<size_t>(i)] = static_cast<double>(in[i]) * scale;
    return ReadBlock(rate, options.nominalHz);
}

template <typename T>
Readings ReadingsAnalyser::MeasureBlocks(const T* x, long n, double rate, const ReadingsOptions& options) {
    Readings r = Empty(rate);
    // Enough blocks to cover every sample (at most maxBlocks), spread evenly from the first sample to the
    // last: they overlap where n is not a whole number of blocks, and sit end to end where it is.
    const long cover = n >= m_length ? (n + m_length - 1) / m_length : 0;
    const long blocks = std::min<long>(cover, std::max(1, options.maxBlocks));
    if (blocks <= 0 || !(rate > 0.0) || !(options.fullScale > 0.0)) return r;
    BlockSum sum;
    for (long b = 0; b < blocks; ++b)
        sum.Add(ReadScaled(x + (blocks == 1 ? 0 : b * (n - m_length) / (blocks - 1)), rate, options));
    sum.Finish(r, options.nominalHz);
    return r;
}

Readings ReadingsAnalyser::MeasureAveraged(const double* block, double rate, const ReadingsOptions& options,
                                           int average) {
    Readings r = Empty(rate);
    if (!(rate > 0.0) || !(options.fullScale > 0.0)) return r;
    if (rate != m_recentRate || options.nominalHz != m_recentNominal || options.fullScale != m_recentFullScale)
        ForgetAveraged();
    m_recentRate = rate;
    m_recentNominal = options.nominalHz;
    m_recentFullScale = options.fullScale;
    m_recent[m_recentNext] = ReadScaled(block, rate, options);
    m_recentNext = (m_recentNext + 1) % kMaxAveragedBlocks;
    m_recentCount = std::min(m_recentCount + 1, kMaxAveragedBlocks);
    const int count = std::clamp(average, 1, m_recentCount);
    BlockSum sum;
    for (int i = 1; i <= count; ++i)
        sum.Add(m_recent[(m_recentNext - i + kMaxAveragedBlocks) % kMaxAveragedBlocks]);
    sum.Finish(r, options.nominalHz);
    return r;
}

void ReadingsAnalyser::ForgetAveraged() {
    m_recentCount = 0;
    m_recentNext = 0;
}

// One block in m_signal, full scale 1. Method of each reading:
// - DC: the window-weighted mean, removed before anything else.
// - fundamental: the strongest bin of the windowed spectrum, then the weighted least-squares sine fit
//   (Newton steps on |X(w)|^2 at exact frequencies); its level from the fitted amplitude.
// - harmonics: the amplitudes fitted at exact multiples of the fundamental's frequency.
// - noise: the fitted fundamental and harmonics taken out of the windowed spectrum (their exact window
//   transforms), the rest summed over the bins of the band (20 Hz to min(20 kHz, Nyquist)), plain and
//   A-weighted.
// - IMD: the two tones' and the products' amplitudes fitted at their exact frequencies.
ReadingsBlock ReadingsAnalyser::ReadBlock(double rate, double nominalHz) {
    const int n = m_length;
    double* x = m_signal.data();
    double* y = m_windowed.data();
    const double* w = m_window.data();
    ReadingsBlock block;

    double weighted = 0.0;
    for (int i = 0; i < n; ++i)
        weighted += w[i] * x[i];
    block.dc = weighted / m_windowSum;
    for (int i = 0; i < n; ++i) {
        x[i] -= block.dc;
        y[i] = w[i] * x[i];
    }
    m_fft.Forward(y, m_spectrum.data());
    for (int k = 0; k <= n / 2; ++k)
        m_power[static_cast<size_t>(k)] = std::norm(m_spectrum[static_cast<size_t>(k)]);

    const double binHz = rate / n;
    int searchLo = 0, searchHi = n / 2;
    if (nominalHz > 0.0) {
        const double spread = std::max(0.01 * nominalHz, 16.0 * binHz);
        searchLo = static_cast<int>(std::floor((nominalHz - spread) / binHz));
        searchHi = static_cast<int>(std::ceil((nominalHz + spread) / binHz));
    }
    const BlockTones tones = FindTones(y, n, m_power.data(), searchLo, searchHi, m_windowSum);

    // The fundamental and its harmonics below the band's upper edge, fitted at exact multiples.
    double omegas[kMaxFitTones];
    std::complex<double> amplitudes[kMaxFitTones];
    int fitted = 0;
    if (tones.fundamental.found) {
        const double omega = tones.fundamental.omega;
        block.hasFundamental = true;
        block.frequencyHz = omega * rate / kTwoPi;
        block.fundamental = std::norm(tones.fundamental.amplitude) / 2.0;
        omegas[fitted] = omega;
        amplitudes[fitted++] = tones.fundamental.amplitude;
        const double edge = std::min(ReadingsBandHighHz(rate), rate / 2.0 - kBh7MainLobeBins * binHz);
        for (int h = 2; h <= kMaxHarmonicOrder && block.frequencyHz * h < edge; ++h)
            omegas[fitted++] = h * omega;
        WindowedDtft(y, n, omegas + 1, fitted - 1, amplitudes + 1);
        block.harmonicCount = fitted - 1;
        for (int h = 1; h < fitted; ++h) {
            amplitudes[h] *= 2.0 / m_windowSum;
            block.harmonic[h - 1] = std::norm(amplitudes[h]) / 2.0;
        }
    }
    if (tones.second.found) ReadPair(tones, rate, block);

    // What is left once the fitted tones are gone: the noise (and any tone the fit does not name). Each
    // tone's window transform is taken out of the spectrum in closed form, the same as subtracting the
    // tone before the window, up to the leakage beyond kSubtractBins, far below any noise floor.
    for (int t = 0; t < fitted; ++t) {
        SubtractWindowedTone(m_spectrum.data(), n, omegas[t], amplitudes[t], kSubtractBins);
        SubtractWindowedTone(m_spectrum.data(), n, -omegas[t], std::conj(amplitudes[t]), kSubtractBins);
    }
    const int kLo = std::max(1, static_cast<int>(std::ceil(kReadingsBandLowHz / binHz)));
    const int kHi = std::min(n / 2, static_cast<int>(std::floor(ReadingsBandHighHz(rate) / binHz)));
    if (rate != m_aWeightRate) {
        for (int k = 0; k <= n / 2; ++k)
            m_aWeight[static_cast<size_t>(k)] = AWeightingPower(k * binHz);
        m_aWeightRate = rate;
    }
    double plain = 0.0, aWeighted = 0.0;
    for (int k = kLo; k <= kHi; ++k) {
        // Each bin below the Nyquist bin stands for its negative-frequency twin as well.
        const double p = std::norm(m_spectrum[static_cast<size_t>(k)]) * (k == n / 2 ? 1.0 : 2.0);
        plain += p;
        aWeighted += p * m_aWeight[static_cast<size_t>(k)];
    }
    // A white noise of variance v gives each bin v * sum(w^2) on average, and n bins span the whole band.
    const double perBin = 1.0 / (n * m_windowSumSquares);
    block.noise = plain * perBin;
    block.noiseAWeighted = aWeighted * perBin;
    return block;
}

void ReadingsAnalyser::ReadPair(const BlockTones& tones, double rate, ReadingsBlock& block) {
    const TonePick& a = tones.fundamental;
    const TonePick& b = tones.second;
    const TonePick& low = a.omega < b.omega ? a : b;
    const TonePick& high = a.omega < b.omega ? b : a;
    const double lowAmplitude = std::abs(low.amplitude), highAmplitude = std::abs(high.amplitude);
    block.imd = ClassifyPair(low.omega, lowAmplitude, high.omega, highAmplitude);
    if (block.imd == ImdMethod::kNone) return;
    double omegas[kMaxFitTones], reference = 0.0;
    const int count = ImdProducts(block.imd, low.omega, high.omega, lowAmplitude, highAmplitude, omegas, &reference);
    std::complex<double> products[kMaxFitTones];
    WindowedDtft(m_windowed.data(), m_length, omegas, count, products);
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
        sum += std::norm(2.0 * products[i] / m_windowSum);
    block.lowHz = low.omega * rate / kTwoPi;
    block.highHz = high.omega * rate / kTwoPi;
    block.lowPower = lowAmplitude * lowAmplitude / 2.0;
    block.highPower = highAmplitude * highAmplitude / 2.0;
    block.imdRatio = std::sqrt(sum) / reference;
}

Readings MeasureReadings(const double* x, long n, double rate, const ReadingsOptions& options) {
    int length = 1024;
    while (length < kReadingsBlock && 2L * length <= n)
        length *= 2;
    ReadingsAnalyser analyser(length);
    return analyser.Measure(x, n, rate, options);
}
