#pragma once
// The application state: one record that holds every setting, flag and long-lived object of the
// program. Every subsystem reads and writes its members directly. Qt needs its own application object
// created in main(), so this record is a plain object, not a Qt class; it knows no window (the windows
// know it), and the start-up that runs them is ui/app_startup.h.
#include <cstdint>
#include <mutex>
#include <string>

#include "audio/transport.h"
#include "audio/wave.h"
#include "core/preferences.h"
#include "core/version_info.h"
#include "dsp/analysis_settings.h"
#include "dsp/fft.h"
#include "gen/generator_settings.h"
#include "gen/wavgen.h"
#include "platform/relaxed.h"

struct ScreenRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

class CVarnelApp : public AnalysisSettings, public GeneratorSettings {
  public:
    CVarnelApp();
    virtual ~CVarnelApp() = default;
    CVarnelApp(const CVarnelApp&) = delete;
    CVarnelApp& operator=(const CVarnelApp&) = delete;

    // The engine's settings and flags as the program starts, before the stored values are read.
    void SetStartDefaults();

    // The generator's start-up: the scale tables, the stored settings, the harmonic tables, and the
    // engine prepared with no output rate known yet. GUI thread, preferences open.
    void PrepareSynthesis();

    // Paths and device names, 260 bytes each (core/preferences.h: kPathBytes).
    char m_moduleDir[kPathBytes] = {};   // the program's directory
    char m_defaultDir[kPathBytes] = {};  // where the file dialogs start by default: the user's home
    char m_curAudioFileInPath[kPathBytes] = {};
    char m_curAudioDevIn[kPathBytes] = {};
    char m_curAudioFileOutPath[kPathBytes] = {};
    char m_curAudioDevOut[kPathBytes] = {};

    // Version texts (from the version block) and the title composed from them at start-up.
    std::string m_productVersion, m_legalNotice, m_productName, m_companyName, m_contactLine, m_title;
    std::string m_regKeyPath, m_prefKeyPath;
    // Where the preferences live; empty: the user's XDG config folder. Tests point it elsewhere.
    std::string m_configDir;

    ScreenRect m_mainRect;  // the main window's place on the screen after its set-up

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
    // Lock order, for any thread that holds more than one: the scope's samples (LockScopeSamples),
    // then m_spectrumLock, then the analysis lock (AnalysisLock); never the other way round.
    std::mutex m_spectrumLock;
    // The scope's samples: the tick holds it while it copies into the panel (LockScopeSamples), the
    // panel while it paints, and the GUI thread while it hands the tick a panel or takes it back and
    // while it clears m_scopeActive.
    // Nobody waits for another thread while holding it.
    std::mutex m_scopeLock;

    // Member objects, in construction order. The audio engine's tap writes the FFT engine's rings, and
    // its output plays the synthesis engine: both are declared before it, so that it is destroyed
    // first and its threads have stopped before the objects they use go.
    CPreferences m_preferences;
    Cfft m_fft;
    CWavGen m_wavGen{*this};
    CWave m_wave;
    // The one owner of the sound path: the windows and the command-line tool call its operations and
    // read its state; it writes the engine's transport flags and the generator's run flags.
    CTransport m_transport{m_wave, *this, m_fft, m_wavGen, m_genRunning, m_genActive};
    CAboutDlg m_aboutDlg;  // reads the version block at start-up
};

extern CVarnelApp theApp;
