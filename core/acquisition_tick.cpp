#include "core/acquisition_tick.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "core/app.h"
#include "platform/timer_service.h"

namespace {

constexpr uint32_t kTickResolutionMs = 1;

uint16_t LoadPosition(const std::atomic<int32_t>& position) {
    return static_cast<uint16_t>(position.load(std::memory_order_acquire));
}

// The n samples of ring before position (the newest last) into dest[0..n-1], as converted by
// convert: two straight runs, up to the ring's end and on from its start, with no wrap per sample.
template <typename T>
void CopyNewestAs(const double* ring, uint16_t position, int n, T* dest) {
    const int start = (position - n) & (kRingSize - 1);
    const int toEnd = std::min(n, kRingSize - start);
    for (int k = 0; k < toEnd; ++k)
        dest[k] = static_cast<T>(LoadRingSample(ring, start + k));
    for (int k = toEnd; k < n; ++k)
        dest[k] = static_cast<T>(LoadRingSample(ring, k - toEnd));
}

void CopyNewest(const double* ring, uint16_t position, int n, double* dest) {
    CopyNewestAs(ring, position, n, dest);
}

// The same into the scope's single-precision array.
void CopyNewestAsFloat(const double* ring, uint16_t position, int n, float* dest) {
    CopyNewestAs(ring, position, n, dest);
}

// Posts one paint request and waits for it. False when the timer's kill released the wait: the tick
// must then end at once. A paint that only times out lets the tick go on.
bool PaintAndWait(TimerHandshake& done, std::chrono::milliseconds timeout, auto request) {
    done.Arm();
    request(done);
    if (done.Wait(timeout)) return true;
    return !CurrentTimerStopToken().stop_requested();
}

}  // namespace

void CAcquisitionTick::Run() {
    CVarnelApp& app = m_app;
    if (!app.m_mainReady || !app.m_spectrumRunning) return;
    // The timer service never overlaps a callback with itself; this turns away any other caller.
    if (app.m_tickBusy.Atomic().exchange(1, std::memory_order_acquire) != 0) return;
    struct ClearBusy {
        CVarnelApp& app;
        ~ClearBusy() { app.m_tickBusy.Atomic().store(0, std::memory_order_release); }
    } clearBusy{app};

    Cfft& fft = app.m_fft;

    // Scope feed: the newest samples of the full-rate ring, oldest first, then the panel's paint.
    if (app.m_scopeActive) {
        int32_t count = 0;
        if (float* samples = m_host.LockScopeSamples(&count)) {
            count = std::clamp<int32_t>(count, 0, kRingSize);
            {
                std::lock_guard lock(app.m_spectrumLock);
                CopyNewestAsFloat(fft.m_ringFull, LoadPosition(fft.m_ringPosFull), count, samples);
            }
            app.m_scopeDataReady = 1;
            m_host.UnlockScopeSamples();
            if (!PaintAndWait(m_scopePainted, m_paintTimeout,
                              [this](TimerHandshake& done) { m_host.RequestScopePaint(done); }))
                return;
        }
    }

    // Spectrum input and spectra. The positions are read now, after the scope's paint, during which
    // the audio threads went on appending. A ring holds four times the longest input, so what they
    // append during the copy never reaches the part being copied.
    const int32_t n = app.m_fftLength;
    if (n >= 2 && n <= kMaxFftLength) {
        const bool logLayout = app.m_logFreqScale != 0;
        std::lock_guard lock(app.m_spectrumLock);
        CopyNewest(fft.m_ringFull, LoadPosition(fft.m_ringPosFull), n, fft.m_fftInFull);
        if (logLayout) {
            CopyNewest(fft.m_ringDiv4, LoadPosition(fft.m_ringPosDiv4), n, fft.m_fftInDiv4);
            CopyNewest(fft.m_ringDiv16, LoadPosition(fft.m_ringPosDiv16), n, fft.m_fftInDiv16);
        }
        fft.ComputeSpectrum(n, fft.m_fftInFull, fft.m_specFull);
        if (logLayout) {
            fft.ComputeSpectrum(n, fft.m_fftInDiv4, fft.m_specDiv4);
            fft.ComputeSpectrum(n, fft.m_fftInDiv16, fft.m_specDiv16);
        }
    }

    // The generator's feed bypasses the high-pass step, so the list is off while the generator
    // streams without an input device.
    const bool highPassUsable = app.m_wave.m_waveInIsOpen != 0 || app.m_genRunning == 0;
    if (m_host.HighPassListEnabled() != highPassUsable) m_host.EnableHighPassList(highPassUsable);

    app.m_spectrumUpdated = 1;
    PaintAndWait(m_mainPainted, m_paintTimeout,
                 [this](TimerHandshake& done) { m_host.RequestMainPaint(done); });
}

void AcquisitionTick(uint32_t, uintptr_t user) {
    reinterpret_cast<CAcquisitionTick*>(user)->Run();
}

void StartAcquisitionTick(CAcquisitionTick& tick, TimerService& timers) {
    const int32_t period = tick.m_app.m_tickPeriod;
    const uint32_t id =
        period > 0 ? timers.StartTimer(static_cast<uint32_t>(period), kTickResolutionMs, &AcquisitionTick,
                                       reinterpret_cast<uintptr_t>(&tick), TimerMode::kPeriodic)
                   : 0;
    tick.m_app.m_tickTimer = static_cast<int32_t>(id);
}

void StopAcquisitionTick(CAcquisitionTick& tick, TimerService& timers) {
    const int32_t id = tick.m_app.m_tickTimer;
    if (id == 0) return;
    timers.KillTimer(static_cast<uint32_t>(id));
    tick.m_app.m_tickTimer = 0;
}
