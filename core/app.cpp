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

void CVarnelApp::PrepareSynthesis() {
    BuildRoundedTable(m_roundedTable);
    BuildTemperedTable(m_temperedTable);
    LoadGeneratorSettings(m_preferences, *this);
    m_wavGen.BuildHarmonicTables();
    m_wavGen.Prepare(0.0);
    // Whether the generator may keep the output while the input is analysed: a stored choice.
    m_transport.SetLoopMode(ReadStoredInt(m_preferences, "LOOP_MODE") != 0);
}
