// The generator's run control on the main window's side: the Generator button hands the output
// device to the generator and opens its panel; Start, Stop and the panel's close come back here to
// switch the analyser to the generator's signal and back.
#include <QAbstractButton>
#include <QComboBox>
#include <chrono>
#include <cstring>
#include <thread>

#include "res/control_ids.h"
#include "ui/gen_dlg.h"
#include "ui/sheet_widget.h"
#include "ui/varnel_dlg.h"

namespace {

constexpr char kGeneratorTitle[] = "Spectrum of the Audio Generator";

}  // namespace

void CVarnelDlg::OnGenerator() {
    if (m_app.m_pGenDlg != nullptr) {
        m_app.m_pGenDlg->BringToFront();
        return;
    }
    CWave& wave = m_app.m_wave;
    if (wave.InputOpen()) {
        ReleaseSourceForGenerator();
    } else if (wave.WavFileOpen()) {
        CloseFileForGenerator();
        ReleaseSourceForGenerator();
    }
    auto* panel = new CGenDlg(m_app, this);
    m_app.m_pGenDlg = panel;
    panel->OnInitDialog();
    panel->show();
    if (wave.OutputOpen() && wave.m_paused) {
        if (AudioOut* out = wave.m_hWaveOut.load()) out->Restart();
        wave.m_paused = 0;
    }
    StartGeneratorOutput();
}

// The playback stops before the file it reads is closed.
void CVarnelDlg::CloseFileForGenerator() {
    CWave& wave = m_app.m_wave;
    if (wave.m_hInThread.joinable()) wave.StopInputThread();
    if (wave.m_hOutThread.joinable()) wave.StopOutputThread();
    wave.m_streaming = 0;
    wave.CloseWavFile();
}

// The input device or file gives way: nothing plays, the history is cleared, the input is closed.
void CVarnelDlg::ReleaseSourceForGenerator() {
    CloseAudioInput();
    SetChecked(kIdOpenAudioInput, false);
}

void CVarnelDlg::StartGeneratorOutput() {
    CWave& wave = m_app.m_wave;
    if (wave.WavFileOpen()) CloseFileForGenerator();
    if (wave.OutputOpen() && m_app.m_wavGen.m_rate == static_cast<double>(wave.m_outRate)) {
        ClearOutputMemory();
    } else {
        wave.m_outChannels = 2;
        FillOutFormatList();
        // The output thread stops before the device it writes to is closed.
        if (wave.m_hOutThread.joinable()) wave.StopOutputThread();
        if (wave.OutputOpen()) wave.CloseOutput();
        if (wave.OutputOpen())
            ClearOutputMemory();
        else
            OpenOutputDevice();
    }
    if (!wave.OutputOpen()) return;

    PrepareGenerator();
    m_app.m_genRunning = 1;
    if (!wave.InputOpen()) AnalyseGenerator();
    Control(kIdPlay)->setEnabled(false);
    wave.m_playing = 0;
    Control(kIdRecord)->setEnabled(true);
    SetChecked(kIdOpenInputWavFile, false);
}

// The output queue's memory is cleared while no thread plays from it.
void CVarnelDlg::ClearOutputMemory() {
    CWave& wave = m_app.m_wave;
    if (wave.m_hOutThread.joinable()) wave.StopOutputThread();
    std::memset(wave.m_outBuffers, 0, sizeof wave.m_outBuffers);
}

// The engine takes the output rate; an open panel's sliders take the limits of that rate.
void CVarnelDlg::PrepareGenerator() {
    m_app.m_wavGen.Prepare(m_app.m_wave.m_outRate);
    if (m_app.m_pGenDlg != nullptr) m_app.m_pGenDlg->RefreshAllToneScales();
}

// The analyser shows the generator's own signal, at the output format.
void CVarnelDlg::AnalyseGenerator() {
    CWave& wave = m_app.m_wave;
    m_app.m_sampleRate = wave.m_outRate;
    m_app.m_bits = wave.m_outBits;
    m_reqStartSpectrum = false;
    m_app.m_spectrumRunning = 0;
    FillRangeList(wave.m_outRate);
    m_app.m_fft.ComputeWindow(m_app.m_windowType, m_app.m_fftLength);
    m_app.m_fft.Setup(m_app.m_fftLength);
    StartSpectrumDisplay();
    RedrawSheet();
    SetGroupTitle(kGeneratorTitle);
    RefreshScope();
}

// Start's first half: the input device and the file give way and the output device is ready. False
// when the device would not open (its message was shown).
bool CVarnelDlg::TakeOutputForGenerator() {
    CWave& wave = m_app.m_wave;
    if (wave.InputOpen()) {
        OnOpenAudioInput();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    if (wave.WavFileOpen()) CloseInputFile();
    if (wave.OutputOpen()) {
        if (wave.m_paused) {
            if (AudioOut* out = wave.m_hWaveOut.load()) out->Restart();
            wave.m_paused = 0;
        }
        return true;
    }
    return OpenOutputDevice() != 0;
}

// Start's last half: the analyser follows the generator and the output thread runs.
void CVarnelDlg::ShowGeneratorRunning() {
    CWave& wave = m_app.m_wave;
    Control(kIdOutputFormat)->setEnabled(true);
    StartSpectrumDisplay();
    SetGroupTitle(kGeneratorTitle);
    if (m_app.m_genRunning && wave.OutputOpen() && !wave.m_hOutThread.joinable()) wave.StartOutput();
}

// Stop: the analyser starts again from nothing, for the current window and length.
void CVarnelDlg::ResetAfterGeneratorStop() {
    m_sheetSurface = QImage();
    m_app.m_spectrumUpdated = 0;
    ClearDisplayState();
    m_app.m_fft.ComputeWindow(m_app.m_windowType, m_app.m_fftLength);
    m_app.m_fft.Setup(m_app.m_fftLength);
    m_app.m_wave.ResetDecimators();
    m_blitSheet = true;
    m_app.m_spectrumUpdated = 0;
    FlushRepaint();
}

// The pending paints finish before the caller goes on: the sheet is rebuilt and shown at once.
void CVarnelDlg::FlushRepaint() {
    if (m_ended) return;
    RedrawSheet();
    if (m_sheet != nullptr) m_sheet->update();
}

void CVarnelDlg::OnGeneratorClosed() {
    CWave& wave = m_app.m_wave;
    m_app.m_genRunning = 0;
    if (wave.InputOpen()) {
        Control(kIdPlay)->setEnabled(true);
    } else {
        StopRecording();
        Control(kIdRecord)->setEnabled(false);
    }
    m_sheetSurface = QImage();
    m_app.m_spectrumUpdated = 0;
    FlushRepaint();
}
