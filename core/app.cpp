#include "core/app.h"

#include "core/generator_prefs.h"
#include "core/stored_values.h"

CVarnelApp theApp;

CVarnelApp::CVarnelApp() : m_wave(*this, m_fft) {
    // The GUI thread's changes of the history take the lock the tick holds round its transform.
    m_fft.m_historyGuard = &m_spectrumLock;
    // The FFT set-up also resets the tap's decimators.
    m_fft.m_resetDecimators = [this] { m_wave.ResetDecimators(); };
}

void CVarnelApp::SetStartDefaults() {
    m_sampleRate = 48000;
    m_bits = 16;
    m_channels = 2;
    m_fftLength = 8192;
    m_tickTimer = 0;
    m_highPassSel = 0;
    m_fftChannel = 1;
    m_downSampling = 1;
    m_mainReady = 1;
    m_noiseVariant = 1;
    m_helpMode = 0;
    m_genSaturated = 0;
    for (Relaxed<int32_t>* flag :
         {&m_spectrumUpdated, &m_spectrumRunning, &m_scopeActive, &m_scopeDataReady,
          &m_noiseFloorDisp, &m_linearAmp, &m_tickBusy, &m_gen20kFilter, &m_genPinkNoise,
          &m_logFreqScale})
        *flag = 0;
}

void CVarnelApp::PrepareSynthesis() {
    BuildRoundedTable(m_roundedTable);
    BuildTemperedTable(m_temperedTable);
    LoadGeneratorSettings(m_preferences, *this);
    m_wavGen.BuildHarmonicTables();
    m_wavGen.Prepare(0.0);
    // Whether the generator may keep the output while the input is analysed: a stored choice.
    m_transport.SetLoopMode(ReadStoredInt(m_preferences, stored_key::kLoopMode) != 0);
}
