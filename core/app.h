#pragma once
// The application state: one record that holds every setting, flag and long-lived object of the
// program. Every subsystem reads and writes its members directly. Qt needs its own application object
// created in main(), so this record is a plain object, not a Qt class.
#include <cstdint>
#include <mutex>

#include "audio/wave.h"
#include "core/preferences.h"
#include "dsp/analysis_settings.h"
#include "dsp/fft.h"
#include "gen/generator_settings.h"
#include "gen/wavgen.h"
#include "platform/relaxed.h"

class CVarnelApp : public AnalysisSettings, public GeneratorSettings {
  public:
    CVarnelApp();
    virtual ~CVarnelApp() = default;
    CVarnelApp(const CVarnelApp&) = delete;
    CVarnelApp& operator=(const CVarnelApp&) = delete;

    Relaxed<int32_t> m_helpMode{0};  // help mode, shared by the three windows

    // State flags, 0 = off.
    Relaxed<int32_t> m_mainReady{1};        // the main window is initialised; gates the tick
    Relaxed<int32_t> m_spectrumUpdated{0};  // a new spectrum waits for the paint
    Relaxed<int32_t> m_spectrumRunning{0};  // the spectrum display runs; gates the tick
    Relaxed<int32_t> m_genRunning{0};       // the generator streams to the output device
    Relaxed<int32_t> m_genActive{0};        // the generator is switched on
    Relaxed<int32_t> m_scopeActive{0};      // the scope panel exists and takes samples
    Relaxed<int32_t> m_scopeDataReady{0};   // new samples wait in the scope's array
    Relaxed<int32_t> m_noiseFloorDisp{0};   // noise-floor display mode
    Relaxed<int32_t> m_linearAmp{0};        // linear amplitude scale
    Relaxed<int32_t> m_tickBusy{0};         // the tick is running

    // Orders the tick's reads of the rings and its writes of the FFT inputs and spectra with the GUI
    // thread: every paint that reads the spectra holds it while it reads, whatever triggered the paint,
    // and so may a handler that clears or sets up the history. The tick never holds it while it waits
    // for the GUI thread, so the GUI thread waits at most one copy and transform.
    std::mutex m_spectrumLock;

    // Member objects, in construction order. The audio engine's tap writes the FFT engine's rings, and
    // its output plays the synthesis engine.
    CPreferences m_preferences;
    CWave m_wave;
    Cfft m_fft;
    CWavGen m_wavGen{*this};
};

extern CVarnelApp theApp;
