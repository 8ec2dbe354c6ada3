#pragma once
// The FFT engine: windowed real radix-2 transform of N = 1024..16384 samples into a display-scale
// spectrum (quarter decibels, 0 dB full scale at 520, -130 dB and below at 0). It also owns the
// analysis data around it: the three sample-history rings, the FFT inputs and the spectra.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

#include "platform/relaxed.h"
#include "platform/zeroed_block.h"

inline constexpr int kMaxFftLength = 16384;
inline constexpr int kRingSize = 65536;

enum WindowType : int32_t { kWindowGauss = 0, kWindowBlackman = 1 };

class Cfft {
  public:
    // Set up for 16384 points, with a zero window (a transform gives zeros until a window is computed)
    // and a cleared history. Writes none of the arrays: they start as zeros (m_cleared) and the tables
    // are built at their first use.
    Cfft();
    virtual ~Cfft() = default;
    Cfft(const Cfft&) = delete;
    Cfft& operator=(const Cfft&) = delete;

    // The three changes of the analysis below run on the GUI thread while the tick may be computing a
    // spectrum on the timer thread. Each takes m_historyGuard (when set) for its whole length, the lock
    // the tick holds round its copy and transform, so no caller has to remember it; a caller must not
    // hold that lock itself.
    //
    // Builds the tables for n (a power of two from 4 to 16384; anything else leaves the engine as it
    // was), clears the history and resets the decimators.
    void Setup(int n);
    // Fills the window for n points, normalised to mean 1.
    void ComputeWindow(int windowType, int n);
    // Zeroes work buffers, FFT inputs, spectra, rings and their positions.
    void ClearHistory();

    // The lock that orders the changes above with the tick's reads; set once by the owner.
    std::mutex* m_historyGuard = nullptr;
    // Tick thread. Windowed transform of in[0..n-1] into m_work0 (packed real layout).
    void Transform(const double* in, int n);
    // The same transform one radix-2 pass at a time in plain loops, into out[0..n-1]: the reference the
    // fast passes are held to, which give the same bits. Allocates; for tests and benchmarks only.
    void TransformReference(const double* in, int n, double* out);
    // Tick thread. Transform plus display scale into out[2..n/2-1]; out[0] and out[1] are not written.
    // A length other than the one set up is refused (nothing is written).
    void ComputeSpectrum(int n, const double* in, double* out);

    int Length() const { return 1 << m_log2Size; }

    int32_t m_log2Size = 0;
    // The bit reversal and the cosines for the length set up, built when first needed (the set-up, a
    // window for that length, a transform): a program that never transforms never computes them.
    alignas(64) int32_t m_bitRev[kMaxFftLength];
    alignas(64) double m_cosTable[kMaxFftLength / 2];

  private:
    // Everything below that a new engine holds cleared. It lives in zeroed pages, not in the object, so
    // that constructing the engine writes none of its 2.6 MB; the members are references to its
    // arrays, so every use and every sizeof sees the arrays themselves.
    struct Cleared {
        alignas(64) double window[kMaxFftLength];
        alignas(64) double work0[kMaxFftLength];
        alignas(64) double work1[kMaxFftLength];
        alignas(64) double fftInFull[kMaxFftLength];
        alignas(64) double fftInDiv4[kMaxFftLength];
        alignas(64) double fftInDiv16[kMaxFftLength];
        alignas(64) double logPower[kMaxFftLength / 2];
        alignas(64) double specFull[kMaxFftLength / 2];
        alignas(64) double specDiv4[kMaxFftLength / 2];
        alignas(64) double specDiv16[kMaxFftLength / 2];
        alignas(64) double ringFull[kRingSize];
        alignas(64) double ringDiv4[kRingSize];
        alignas(64) double ringDiv16[kRingSize];
        alignas(64) double windowInUse[kMaxFftLength];
    };
    ZeroedBlock<Cleared> m_cleared;  // before the references into it

  public:
    double (&m_window)[kMaxFftLength] = m_cleared->window;
    double (&m_work0)[kMaxFftLength] = m_cleared->work0;
    double (&m_work1)[kMaxFftLength] = m_cleared->work1;
    double (&m_fftInFull)[kMaxFftLength] = m_cleared->fftInFull;
    double (&m_fftInDiv4)[kMaxFftLength] = m_cleared->fftInDiv4;
    double (&m_fftInDiv16)[kMaxFftLength] = m_cleared->fftInDiv16;
    double (&m_logPower)[kMaxFftLength / 2] = m_cleared->logPower;
    double (&m_specFull)[kMaxFftLength / 2] = m_cleared->specFull;
    double (&m_specDiv4)[kMaxFftLength / 2] = m_cleared->specDiv4;
    double (&m_specDiv16)[kMaxFftLength / 2] = m_cleared->specDiv16;

    // Sample-history rings, 16-bit full-scale units. A position is the next slot to write (0..65535);
    // the writer stores the samples first and publishes the position afterwards (release), the tick
    // loads it once (acquire) and copies the samples before it.
    double (&m_ringFull)[kRingSize] = m_cleared->ringFull;
    double (&m_ringDiv4)[kRingSize] = m_cleared->ringDiv4;
    double (&m_ringDiv16)[kRingSize] = m_cleared->ringDiv16;
    std::atomic<int32_t> m_ringPosFull{0};
    std::atomic<int32_t> m_ringPosDiv4{0};
    std::atomic<int32_t> m_ringPosDiv16{0};

    // The window the transform applies: m_window as it was for the length set up, kept in step by the
    // set-up and by a window computed for that length, so that a window computed ahead for a length
    // about to be set up does not reach a transform at the current one. Both start as zeros.
    double (&m_windowInUse)[kMaxFftLength] = m_cleared->windowInUse;

    // Set-up also resets the tap's decimators, which belong to the audio engine; the owner of both
    // objects connects them here.
    std::function<void()> m_resetDecimators;

  private:
    std::unique_lock<std::mutex> LockHistory();
    void SetupUnlocked(int n);
    void ClearHistoryUnlocked();
    // Builds the tables for the length set up unless they hold it already. Where the engine is shared,
    // every caller holds the history guard (the set-up, a window, the tick's transform).
    void EnsureTables();
    void BuildBitReversal(int n);
    void UpdateWindowInUse();
    int CombineStep(const double* in, int n, int d, bool twoPasses, double* out) const;
    void BuildCosTable(int n);

    int32_t m_tablesLog2Size = 0;  // the length the tables hold, log2; 0 before the first build
};

// A ring slot is written by the tap while the tick may still hold an older lap's reading of the same
// slot: each slot is stored and loaded as a relaxed atomic (a plain move on x86), so the two never form
// a data race. The positions order the samples themselves.
inline void StoreRingSample(double* ring, int slot, double s) {
    StoreRelaxed(ring[slot], s);
}
inline double LoadRingSample(const double* ring, int slot) {
    return LoadRelaxed(ring[slot]);
}

// log2 of the bin power of a full-scale 16-bit sine at FFT length n, rounded: the display reference.
int SpectrumReference(int n);
