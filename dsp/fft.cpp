#include "dsp/fft.h"

#include <cmath>
#include <numbers>
#include <cstring>
#include <mutex>

#include "dsp/analysis_lock.h"

namespace {

constexpr double kLog2E = 1.44269504088896;    // ln P times this is log2 P
constexpr double kUnitsPerLog2 = 12.04146;     // four times 10*log10(2): quarter decibels per log2 unit
constexpr double kFullScaleUnits = 520.0;      // a full-scale 16-bit sine
constexpr double kPowerFloor = 1e-7;

bool IsSupportedLength(int n) { return n >= 4 && n <= kMaxFftLength && (n & (n - 1)) == 0; }

// Pass 1 over outputs [begin, end): the input read in bit-reversed order and windowed, four points at
// a time. windowRev is the window in the same bit-reversed order, so only the input is gathered.
void FirstPass(const double* __restrict x, const double* __restrict windowRev, const int32_t* __restrict bitRev,
               int begin, int end, double* __restrict out) {
    for (int g = begin; g < end; g += 4) {
        const double c0 = windowRev[g] * x[bitRev[g]], c1 = windowRev[g + 1] * x[bitRev[g + 1]];
        const double c2 = windowRev[g + 2] * x[bitRev[g + 2]], c3 = windowRev[g + 3] * x[bitRev[g + 3]];
        const double s01 = c0 + c1, s23 = c2 + c3;
        out[g] = s01 + s23;
        out[g + 1] = c0 - c1;
        out[g + 2] = s01 - s23;
        out[g + 3] = c2 - c3;
    }
}

// Combines each pair of packed real blocks A, B of size d into one packed block of size 2d. For the
// twiddles, cosines[j] = cos(pi j / d) and sinesEnd[-j] = sin(pi j / d), j = 1..d/2-1: sines are the
// same quarter-wave table read backwards. Cloned for AVX2 where the processor has it.
__attribute__((target_clones("avx2", "default"))) void CombinePass(const double* __restrict in, int n, int d,
                                                                    double* __restrict out,
                                                                    const double* __restrict cosines,
                                                                    const double* __restrict sinesEnd) {
    const int h = d / 2;
    for (int base = 0; base < n; base += 2 * d) {
        const double* __restrict a = in + base;
        const double* __restrict b = in + base + d;
        double* __restrict o = out + base;
        o[0] = a[0] + b[0];
        o[d] = a[0] - b[0];
        o[h] = a[h];
        o[d + h] = b[h];
        for (int j = 1; j < h; ++j) {
            const double c = cosines[j], s = sinesEnd[-j];
            const double g = c * b[j] - s * b[h + j];
            const double hh = s * b[j] + c * b[h + j];
            o[j] = a[j] + g;
            o[d - j] = a[j] - g;
            o[d + j] = hh + a[h + j];
            o[2 * d - j] = hh - a[h + j];
        }
    }
}

}  // namespace

int SpectrumReference(int n) {
    switch (n) {
        case 1024: return 48;
        case 2048: return 50;
        case 4096: return 52;
        case 8192: return 54;
        default: return 56;
    }
}

Cfft::Cfft() {
    std::memset(m_window, 0, sizeof m_window);
    std::memset(m_windowRev, 0, sizeof m_windowRev);
    Setup(kMaxFftLength);
}

void Cfft::Setup(int n) {
    if (!IsSupportedLength(n)) return;
    m_log2Size = static_cast<int32_t>(std::floor(std::log(n) / std::log(2.0) + 0.5));
    BuildBitReversal(n);
    BuildCosTable(n);
    UpdateWindowOrder();
    ClearHistory();
    if (m_resetDecimators) m_resetDecimators();
}

// Entry k is entry k-1 after a bit-reversed increment: flip the top bit, and while the flipped bit
// came out 0 carry into the next lower one.
void Cfft::BuildBitReversal(int n) {
    m_bitRev[0] = 0;
    int value = 0;
    for (int k = 1; k < n; ++k) {
        int m = n / 2;
        value ^= m;
        while (!(value & m) && m > 1) {
            m >>= 1;
            value ^= m;
        }
        m_bitRev[k] = value;
    }
}

// A quarter period per pass: cos(pi j / d) for j < d/2 at index d/2 + j, for d = 8 .. n/2.
void Cfft::BuildCosTable(int n) {
    for (int d = 8; d <= n / 2; d *= 2) {
        for (int j = 0; j < d / 2; ++j) m_cosTable[d / 2 + j] = std::cos(std::numbers::pi * j / d);
    }
}

void Cfft::ComputeWindow(int windowType, int n) {
    if (!IsSupportedLength(n)) return;
    const double last = n - 1;
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        double w = 1.0;
        if (windowType == kWindowGauss) {
            const double centre = last * 0.5, sigma = last * 0.2 * 0.5;
            const double t = (i - centre) / sigma;
            w = std::exp(-0.5 * t * t);
        } else if (windowType == kWindowBlackman) {
            const double p = 2.0 * std::numbers::pi * i / last;
            w = 0.35875 - 0.48829 * std::cos(p) + 0.14128 * std::cos(2.0 * p) - 0.01168 * std::cos(3.0 * p);
        }
        m_window[i] = w;
        sum += w;
    }
    const double scale = n / sum;
    for (int i = 0; i < n; ++i) m_window[i] *= scale;
    if (n == Length()) UpdateWindowOrder();  // otherwise the set-up for n that follows does it
}

void Cfft::ClearHistory() {
    std::lock_guard<std::mutex> lock(AnalysisLock());
    std::memset(m_work0, 0, sizeof m_work0);
    std::memset(m_work1, 0, sizeof m_work1);
    std::memset(m_fftInFull, 0, sizeof m_fftInFull);
    std::memset(m_fftInDiv4, 0, sizeof m_fftInDiv4);
    std::memset(m_fftInDiv16, 0, sizeof m_fftInDiv16);
    std::memset(m_logPower, 0, sizeof m_logPower);
    std::memset(m_specFull, 0, sizeof m_specFull);
    std::memset(m_specDiv4, 0, sizeof m_specDiv4);
    std::memset(m_specDiv16, 0, sizeof m_specDiv16);
    std::memset(m_ringFull, 0, sizeof m_ringFull);
    std::memset(m_ringDiv4, 0, sizeof m_ringDiv4);
    std::memset(m_ringDiv16, 0, sizeof m_ringDiv16);
    m_ringPosFull.store(0, std::memory_order_release);
    m_ringPosDiv4.store(0, std::memory_order_release);
    m_ringPosDiv16.store(0, std::memory_order_release);
}

// The passes alternate between the two work buffers, starting on the one that makes the last pass
// land in m_work0. Pass 1 and the passes whose blocks fit in kChunk values run chunk by chunk, so a
// chunk goes through them while it sits in the first-level cache; the larger passes then sweep the
// whole buffers. Each pass still reads and writes the same buffer as in plain pass order.
void Cfft::Transform(const double* in, int n) {
    constexpr int kChunk = 1024;
    double* const buffers[2] = {m_work0, m_work1};
    const int first = (m_log2Size % 2 == 0) ? 0 : 1;
    const int chunk = n < kChunk ? n : kChunk;
    int current = first;
    for (int begin = 0; begin < n; begin += chunk) {
        current = first;
        FirstPass(in, m_windowRev, m_bitRev, begin, begin + chunk, buffers[current]);
        for (int d = 4; 2 * d <= chunk; d *= 2, current ^= 1) {
            CombineStage(buffers[current] + begin, chunk, d, buffers[current ^ 1] + begin);
        }
    }
    for (int d = chunk; d <= n / 2; d *= 2, current ^= 1) {
        CombineStage(buffers[current], n, d, buffers[current ^ 1]);
    }
}

// One combining pass with its twiddles: the d = 4 pass uses sqrt(2)/2 for both, the others read the
// pass's quarter-wave cosine table.
void Cfft::CombineStage(const double* in, int n, int d, double* out) const {
    if (d == 4) {
        const double r[2] = {std::sqrt(2.0) * 0.5, std::sqrt(2.0) * 0.5};
        CombinePass(in, n, d, out, r, r + 2);
    } else {
        CombinePass(in, n, d, out, m_cosTable + d / 2, m_cosTable + d);
    }
}

void Cfft::UpdateWindowOrder() {
    const int n = Length();
    for (int k = 0; k < n; ++k) m_windowRev[k] = m_window[m_bitRev[k]];
}

void Cfft::ComputeSpectrum(int n, const double* in, double* out) {
    if (n != Length()) return;
    Transform(in, n);
    const int half = n / 2;
    const double* x = m_work0;
    for (int k = 1; k < half; ++k) {
        const double power = x[k] * x[k] + x[half + k] * x[half + k];
        double lambda = 0.0;
        if (power > kPowerFloor) {
            lambda = std::log(power) * kLog2E;
            if (lambda < 0.0) lambda = 0.0;
        }
        m_logPower[k] = lambda;
    }
    const double reference = SpectrumReference(n);
    for (int i = 2; i < half; ++i) {
        const double v = (m_logPower[i] - reference) * kUnitsPerLog2 + kFullScaleUnits;
        out[i] = v < 0.0 ? 0.0 : v;
    }
}
