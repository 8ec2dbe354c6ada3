#pragma once
// The analysis settings and the display switches, as the windows change them. The tap, the acquisition
// tick and the display read these fields from other threads; each operation writes them in the order
// those readers need and sets the engine up for the new value. The windows keep their lists and
// boxes and the stored values; they change the analysis only through these operations.
//
// Every function runs on the GUI thread.
class CVarnelApp;

namespace analysis {

// ---- Settings ----
// The analysed channel (FftChannel, clamped to 0..3); the tap takes it with its next block.
void SetChannel(CVarnelApp& app, int channel);
// The high-pass list's entry; 0 filters nothing.
void SetHighPass(CVarnelApp& app, int selection);
// The frequency range: the linear layout at decimation downSampling, or the logarithmic layout, which
// reads no D (the stored one is kept).
void SetRange(CVarnelApp& app, int downSampling, bool logLayout);
// The FFT length n, with its window and transform set up; false when it was already the length.
bool SetFftLength(CVarnelApp& app, int n);
// The window (WindowType, clamped to 0..1), computed for the current length; the history stays.
void SetWindowType(CVarnelApp& app, int type);
// The window and the transform set up again for the current window and length.
void SetUpTransform(CVarnelApp& app);

// ---- Display ----
void SetLinearAmplitude(CVarnelApp& app, bool on);
// Which of the two display boxes the window shows: the dynamic noise floor's (on) or linear amplitude's.
void SetNoiseFloorDisplay(CVarnelApp& app, bool on);
// The spectrum display on: the decimators start again and the tick computes spectra.
void StartSpectrumRun(CVarnelApp& app);
// The spectrum display off; a spectrum waiting for its paint is dropped.
void StopSpectrumRun(CVarnelApp& app);
// A spectrum waiting for its paint is dropped; the display runs on.
void DropPendingSpectrum(CVarnelApp& app);

// ---- The acquisition tick ----
// The main window is ready and the tick runs every periodMs.
void PrepareTick(CVarnelApp& app, int periodMs);
// The scope panel takes samples from the next tick on (none waiting yet), or no longer. The caller
// holds the application's m_scopeLock.
void SetScopeFeed(CVarnelApp& app, bool on);

}  // namespace analysis
