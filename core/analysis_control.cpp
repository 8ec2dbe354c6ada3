/*
 * Applies the GUI thread's setting changes to the application record and, for a new length or
 * window, to the FFT engine as well. Only the channel and the window type are clamped, so callers
 * pass a usable length and decimation themselves.
 */
#include "core/analysis_control.h"

#include <algorithm>

#include "core/app.h"

namespace analysis {

void SetChannel(CVarnelApp& app, int channel) {
    app.m_fftChannel = std::clamp(channel, 0, 3);
}

void SetHighPass(CVarnelApp& app, int selection) {
    app.m_highPassSel = selection;
}

void SetRange(CVarnelApp& app, int downSampling, bool logLayout) {
    app.m_downSampling = downSampling;
    app.m_logFreqScale = logLayout ? 1 : 0;
}

bool SetFftLength(CVarnelApp& app, int n) {
    // An unchanged length skips the set-up, which would also reset the tap's decimators.
    if (n == app.m_fftLength) return false;
    app.m_fftLength = n;
    SetUpTransform(app);
    return true;
}

void SetWindowType(CVarnelApp& app, int type) {
    app.m_windowType = std::clamp(type, 0, 1);
    app.m_fft.ComputeWindow(app.m_windowType, app.m_fftLength);
}

void SetUpTransform(CVarnelApp& app) {
    app.m_fft.ComputeWindow(app.m_windowType, app.m_fftLength);
    app.m_fft.Setup(app.m_fftLength);
}

void SetLinearAmplitude(CVarnelApp& app, bool on) {
    app.m_linearAmp = on ? 1 : 0;
}

void SetNoiseFloorDisplay(CVarnelApp& app, bool on) {
    app.m_noiseFloorDisp = on ? 1 : 0;
}

void StartSpectrumRun(CVarnelApp& app) {
    // The decimators start again before the flag opens the tick's gate.
    app.m_wave.ResetDecimators();
    app.m_spectrumRunning = 1;
}

void StopSpectrumRun(CVarnelApp& app) {
    app.m_spectrumRunning = 0;
    app.m_spectrumUpdated = 0;
}

void DropPendingSpectrum(CVarnelApp& app) {
    app.m_spectrumUpdated = 0;
}

void PrepareTick(CVarnelApp& app, int periodMs) {
    app.m_mainReady = 1;
    app.m_tickPeriod = periodMs;
}

void SetScopeFeed(CVarnelApp& app, bool on) {
    app.m_scopeActive = on ? 1 : 0;
    // Under the caller's m_scopeLock the tick can't copy samples between these two writes.
    if (on) app.m_scopeDataReady = 0;
}

}  // namespace analysis
