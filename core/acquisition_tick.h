#pragma once
// The acquisition tick: every m_tickPeriod (33) ms, on the timer thread, it copies the newest samples
// of the sample-history rings to the scope panel and into the FFT inputs, computes one spectrum (three
// in the logarithmic layout) and has the main window paint them, waiting for each paint so that the
// arrays never change under a paint it asked for.
//
// The windows take part through TickHost; the tick itself touches no widget.
#include <chrono>
#include <cstdint>

#include "platform/timer_wait.h"

class CVarnelApp;
class TimerService;

// What the tick asks of the windows. The main window and the scope panel implement it.
class TickHost {
  public:
    virtual ~TickHost() = default;

    // Called on the timer thread. While the scope panel exists and takes samples, lends its sample
    // array (the panel's m_samples, count entries) and returns it; the panel is neither painted nor
    // destroyed until UnlockScopeSamples. Returns null, lending nothing, when there is no panel.
    // First in the lock order: the tick takes the spectrum lock while it holds the scope's samples.
    virtual float* LockScopeSamples(int32_t* count) = 0;
    // Called on the timer thread, after a LockScopeSamples that returned an array.
    virtual void UnlockScopeSamples() = 0;

    // Called on the timer thread. Asks the GUI thread to paint the scope panel, or the main window's
    // spectrum pane; the GUI thread calls done.Complete() once the paint is finished. The tick waits
    // for it (a kill of the timer releases the wait).
    virtual void RequestScopePaint(TimerHandshake& done) = 0;
    virtual void RequestMainPaint(TimerHandshake& done) = 0;

    // Called on the timer thread. The enabled state of the high-pass list (control 1012) as last
    // requested, and a request to change it, which the host carries out on the GUI thread.
    virtual bool HighPassListEnabled() const = 0;
    virtual void EnableHighPassList(bool enable) = 0;
};

// Everything one running tick needs: the application state, the windows and the two paint handshakes.
// It must outlive the timer (StopAcquisitionTick before it is destroyed).
class CAcquisitionTick {
  public:
    CAcquisitionTick(CVarnelApp& app, TickHost& host) : m_app(app), m_host(host) {}
    CAcquisitionTick(const CAcquisitionTick&) = delete;
    CAcquisitionTick& operator=(const CAcquisitionTick&) = delete;

    // One tick. Called on the timer thread (tests call it on their own thread).
    void Run();

    CVarnelApp& m_app;
    TickHost& m_host;
    TimerHandshake m_scopePainted;
    TimerHandshake m_mainPainted;
    // The longest wait for a paint; a GUI thread that takes longer only delays its own picture.
    std::chrono::milliseconds m_paintTimeout{1000};
};

// The timer callback: user is the CAcquisitionTick. Runs on the timer thread.
void AcquisitionTick(uint32_t timerId, uintptr_t user);

// GUI thread. Starts the periodic tick (period m_tickPeriod ms, resolution 1 ms) on timers and stores
// its id in m_tickTimer (0 when the timer could not be created; then no tick runs).
void StartAcquisitionTick(CAcquisitionTick& tick, TimerService& timers);
// GUI thread. Kills the tick when m_tickTimer is non-zero and clears m_tickTimer; on return the tick
// is not running and will not run again. A tick waiting for a paint is released, so the GUI thread
// may call this while a paint request is pending, as long as it holds no lock the tick takes
// (m_spectrumLock).
void StopAcquisitionTick(CAcquisitionTick& tick, TimerService& timers);
