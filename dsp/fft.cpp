#include "dsp/fft.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <mutex>
#include <numbers>
#include <vector>

#include "dsp/analysis_lock.h"
#include "dsp/fft_passes.h"
#include "dsp/log_power.h"

namespace {

bool IsSupportedLength(int n) {
    return n >= 4 && n <= kMaxFftLength && (n & (n - 1)) == 0;
}

}  // namespace

int SpectrumReference(int n) {
    switch (n) {
        case 1024:
            return 48;
        case 2048:
            return 50;
        case 4096:
            return 52;
        case 8192:
            return 54;
        default:
            return 56;
    }
}

Cfft::Cfft() : m_log2Size(std::countr_zero(unsigned{kMaxFftLength})) {}

std::unique_lock<std::mutex> Cfft::LockHistory() {
    return m_historyGuard ? std::unique_lock<std::mutex>(*m_historyGuard) : std::unique_lock<std::mutex>();
}

void Cfft::Setup(int n) {
    const std::unique_lock<std::mutex> lock = LockHistory();
    SetupUnlocked(n);
}

void Cfft::SetupUnlocked(int n) {
    if (!IsSupportedLength(n)) return;
    m_log2Size = std::countr_zero(static_cast<unsigned>(n));
    UpdateWindowInUse();
    ClearHistoryUnlocked();
    if (m_resetDecimators) m_resetDecimators();
}

void Cfft::EnsureTables() {
    if (m_tablesLog2Size == m_log2Size) return;
    BuildBitReversal(Length());
    BuildCosTable(Length());
    m_tablesLog2Size = m_log2Size;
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
        for (int j = 0; j < d / 2; ++j)
            m_cosTable[d / 2 + j] = std::cos(std::numbers::pi * j / d);
    }
}

void Cfft::ComputeWindow(int windowType, int n) {
    if (!IsSupportedLength(n)) return;
    const std::unique_lock<std::mutex> lock = LockHistory();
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
    for (int i = 0; i < n; ++i)
        m_window[i] *= scale;
    if (n == Length()) UpdateWindowInUse();  // otherwise the set-up for n that follows does it
}

void Cfft::ClearHistory() {
    const std::unique_lock<std::mutex> lock = LockHistory();
    ClearHistoryUnlocked();
}

void Cfft::ClearHistoryUnlocked() {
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
    // The readings feed reads the rings without this lock, sample by sample: clear them the same way.
    for (double* ring : {m_ringFull, m_ringDiv4, m_ringDiv16})
        for (int i = 0; i < kRingSize; ++i)
            StoreRelaxed(ring[i], 0.0);
    m_ringPosFull.store(0, std::memory_order_release);
    m_ringPosDiv4.store(0, std::memory_order_release);
    m_ringPosDiv16.store(0, std::memory_order_release);
}

// The first passes and the combining passes whose blocks fit in kChunk values run chunk by chunk, so
// that a chunk goes through them while it sits in the first-level cache; the larger passes then sweep
// the whole buffers. The first passes make blocks of 16 in registers (of 4 below 128 points); passes go
// two at a time where they can. They alternate between the two work buffers, starting on the one that
// makes the last pass land in m_work0.
void Cfft::Transform(const double* in, int n) {
    if (n != Length()) return;  // the tables are for another length
    EnsureTables();
    constexpr int kChunk = 1024;
    const int chunk = n < kChunk ? n : kChunk;
    const int firstBlock = n >= 128 ? 16 : 4;
    double* const buffers[2] = {m_work0, m_work1};

    int passes = 1;  // the first passes, then the combining steps
    for (int d = firstBlock; 2 * d <= chunk; d *= (4 * d <= chunk ? 4 : 2))
        ++passes;
    for (int d = chunk; d <= n / 2; d *= (2 * d <= n / 2 ? 4 : 2))
        ++passes;
    const int first = (passes % 2 == 1) ? 0 : 1;

    // The first passes take the input in bit-reversed order: from 128 points they gather it tile by
    // tile themselves; below, it is windowed and reordered through the two buffers first.
    if (n >= 128) {
        FirstPassesFromInput(in, m_windowInUse, m_bitRev, n, m_cosTable + 4, buffers[first]);
    } else {
        for (int i = 0; i < n; ++i)
            buffers[first][i] = m_windowInUse[i] * in[i];
        BitReverseCopy(buffers[first], m_bitRev, n, buffers[first ^ 1]);
        FirstPass(buffers[first ^ 1], 0, n, buffers[first]);
    }
    int current = first;
    for (int begin = 0; begin < n; begin += chunk) {
        current = first;
        for (int d = firstBlock; 2 * d <= chunk; current ^= 1) {
            d = CombineStep(buffers[current] + begin, chunk, d, 4 * d <= chunk, buffers[current ^ 1] + begin);
        }
    }
    for (int d = chunk; d <= n / 2; current ^= 1) {
        d = CombineStep(buffers[current], n, d, 2 * d <= n / 2, buffers[current ^ 1]);
    }
}

void Cfft::TransformReference(const double* in, int n, double* out) {
    if (n != Length()) return;
    EnsureTables();
    std::vector<double> windowed(n), ordered(n), work(n);
    for (int i = 0; i < n; ++i)
        windowed[i] = m_windowInUse[i] * in[i];
    BitReverseCopy(windowed.data(), m_bitRev, n, ordered.data());
    FirstPass(ordered.data(), 0, n, work.data());
    for (int d = 4; d <= n / 2; d *= 2) {
        CombineStep(work.data(), n, d, false, out);
        std::copy(out, out + n, work.begin());
    }
    std::copy(work.begin(), work.end(), out);
}

// Combines blocks of d into blocks of 2d, or of 4d when two passes go at once; returns the new block
// size. The pass making blocks of 8 uses sqrt(2)/2 for its one twiddle, the others read their
// quarter-wave cosine tables.
int Cfft::CombineStep(const double* in, int n, int d, bool twoPasses, double* out) const {
    static const double kRoot[2] = {std::sqrt(2.0) * 0.5, std::sqrt(2.0) * 0.5};
    const double* cosines1 = d == 4 ? kRoot : m_cosTable + d / 2;
    const double* sinesEnd1 = d == 4 ? kRoot + 2 : m_cosTable + d;
    if (!twoPasses) {
        CombinePass(in, n, d, out, cosines1, sinesEnd1);
        return 2 * d;
    }
    CombineTwoPasses(in, n, d, out, cosines1, sinesEnd1, m_cosTable + d, m_cosTable + 2 * d);
    return 4 * d;
}

void Cfft::UpdateWindowInUse() {
    EnsureTables();
    std::copy(m_window, m_window + Length(), m_windowInUse);
}

void Cfft::ComputeSpectrum(int n, const double* in, double* out) {
    if (n != Length()) return;
    Transform(in, n);
    LogPowerToDisplay(m_work0, n, SpectrumReference(n), m_logPower, out);
}
