// The transport of the analyser window: the input device or a WAV file as the source, playback, the
// spectrum display, and restarting the streams after a change.
#include <QAbstractButton>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <chrono>
#include <cstring>
#include <thread>

#include "audio/path_text.h"
#include "platform/timer_clock.h"
#include "res/control_ids.h"
#include "ui/file_dialogs.h"
#include "ui/gen_dlg.h"
#include "ui/message_box.h"
#include "ui/varnel_dlg.h"

namespace {

constexpr char kNoSource[] = "No Audio File or Audio Input Peripheral openned";

void Pause(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

void CVarnelDlg::SetButton(int id, const char* text, bool checked) {
    Button(id)->setText(QString::fromUtf8(text));
    SetChecked(id, checked);
}

void CVarnelDlg::SetGroupTitle(const QString& title) {
    m_group->setTitle(title);
}

bool CVarnelDlg::GeneratorOn() const {
    return m_app.m_genRunning || m_app.m_genActive;
}

// Reopens and restarts what the request flags ask for; 0 when a device would not open or there is
// no source.
int CVarnelDlg::RestartStreams() {
    CWave& wave = m_app.m_wave;
    if (!m_reqOpenInput && !wave.WavFileOpen() && !wave.InputOpen()) {
        m_reqOpenInput = true;
        m_reqOpenOutput = m_reqStartSpectrum = false;
        m_app.m_spectrumRunning = 0;
        return 0;
    }
    if (!wave.InputOpen() && !wave.WavFileOpen()) m_reqOpenInput = true;
    if (wave.WavFileOpen()) m_reqOpenInput = false;
    if (m_reqOpenInput) {
        m_reqOpenInput = false;
        if (!OpenInputDevice()) {
            m_reqOpenOutput = m_reqStartSpectrum = false;
            m_app.m_spectrumRunning = 0;
            return 0;
        }
        Control(kIdPlay)->setEnabled(m_app.m_genRunning == 0);
        Control(kIdStartSpectrum)->setEnabled(true);
        wave.StartInputThread();
    }
    if (m_reqOpenOutput) {
        if (wave.InputOpen()) {
            ParseInFormat();
            LockOutFormat(wave.m_inBits, wave.m_inRate);
            ParseOutFormat();
        } else if (wave.WavFileOpen()) {
            LockOutFormat(wave.m_fileBits, wave.m_fileRate);
            ParseOutFormat();
        }
        m_reqOpenOutput = false;
        if (!OpenOutputDevice()) return 0;
        if (wave.m_hOutThread.joinable()) wave.StopOutputThread();
    }
    if (wave.OutputOpen() && !wave.m_hOutThread.joinable()) wave.StartOutput();
    if (m_reqStartSpectrum) {
        m_reqStartSpectrum = false;
        if (!wave.WavFileOpen() && !wave.InputOpen())
            ShowMessageBox(this, kNoSource, "Error");
        else
            StartSpectrumDisplay();
    }
    if (m_reqPause) {
        m_reqPause = false;
        if (AudioOut* out = wave.m_hWaveOut.load()) out->Pause();
    }
    if (!m_app.m_genRunning && wave.m_playing) SetButton(kIdPlay, "Stop Playing", true);
    return 1;
}

// A source going away: nothing plays, the output format is free again, and its history is cleared.
void CVarnelDlg::EndSourcePlayback() {
    m_app.m_wave.m_playing = 0;
    SetButton(kIdPlay, "Play", false);
    Control(kIdPlay)->setEnabled(false);
    Control(kIdOutputFormat)->setEnabled(true);
    m_app.m_fft.ClearHistory();
    RedrawSheet();
}

void CVarnelDlg::CloseInputFile() {
    CWave& wave = m_app.m_wave;
    if (!wave.WavFileOpen()) return;
    SuspendStreams(false);
    EndSourcePlayback();
    wave.CloseWavFile();
    Pause(200);
}

void CVarnelDlg::OnOpenAudioInput() {
    CWave& wave = m_app.m_wave;
    if (wave.InputOpen()) {
        CloseAudioInput();
        return;
    }
    Control(kIdOpenInputWavFile)->setEnabled(false);
    StopRecording();
    SuspendStreams(m_app.m_genRunning == 0);
    StopGeneratorForSource();
    SetButton(kIdPlay, "Play", false);
    Control(kIdPlay)->setEnabled(false);
    Control(kIdOutputFormat)->setEnabled(true);
    SetButton(kIdStartSpectrum, "Start Spectrum", false);
    Control(kIdStartSpectrum)->setEnabled(false);
    Control(kIdInputFormat)->setEnabled(true);
    FillInFormatList();
    m_app.m_channels = wave.m_inChannels;
    m_app.m_bits = wave.m_inBits;
    m_app.m_sampleRate = wave.m_inRate;
    FillRangeList(wave.m_inRate);
    if (OpenInputDevice()) {
        OnHighPassChange();
        RedrawSheet();
        RefreshScope();
        FillRangeList(m_app.m_sampleRate);
        Control(kIdPlay)->setEnabled(m_app.m_genRunning == 0);
        Control(kIdStartSpectrum)->setEnabled(true);
        wave.m_paused = 0;
        if (!m_app.m_spectrumRunning) OnStartSpectrum();
        SetButton(kIdOpenAudioInput, "Close Audio Input", true);
        Control(kIdOutputFormat)->setEnabled(true);
    } else {
        SetChecked(kIdOpenAudioInput, false);
    }
    SetGroupTitle("Spectrum of the Audio Input Signal");
    Control(kIdRecord)->setEnabled(true);
}

// The close branch; a call from code (the button still checked) keeps the group title.
void CVarnelDlg::CloseAudioInput() {
    CWave& wave = m_app.m_wave;
    Control(kIdOpenInputWavFile)->setEnabled(true);
    SuspendStreams(m_app.m_genRunning == 0);
    EndSourcePlayback();
    if (wave.InputOpen()) wave.CloseInput();
    Button(kIdOpenAudioInput)->setText("Open Audio Input");
    if (Button(kIdOpenAudioInput)->isChecked()) {
        SetChecked(kIdOpenAudioInput, false);
        return;
    }
    SetGroupTitle("Spectrum");
}

void CVarnelDlg::OnOpenInputWavFile() {
    CWave& wave = m_app.m_wave;
    if (wave.InputOpen()) {
        SetChecked(kIdOpenAudioInput, false);  // as the user's own close would leave it
        CloseAudioInput();
        SetGroupTitle("Spectrum");
    }
    SuspendStreams(true);
    SetButton(kIdRecord, "Record", false);
    wave.m_recording = 0;
    wave.FinishWavFile();
    if (wave.WavFileOpen()) CloseInputFile();
    Control(kIdRecord)->setEnabled(false);
    m_app.m_fft.ClearHistory();
    RedrawSheet();
    if (PrintableLength(m_app.m_curAudioFileInPath) == 0)
        std::memcpy(m_app.m_curAudioFileInPath, m_app.m_defaultDir, kPathBytes);

    const std::optional<QString> chosen =
        AskOpenWavFile(this, QString::fromLocal8Bit(m_app.m_curAudioFileInPath));
    if (chosen) {
        m_reqPause = false;
        SetButton(kIdPlay, "Play", false);
        Control(kIdPlay)->setEnabled(false);
        wave.m_playing = 0;
        SetButton(kIdStartSpectrum, "Start Spectrum", false);
        Control(kIdStartSpectrum)->setEnabled(false);
        Control(kIdOutputFormat)->setEnabled(true);
        const QByteArray path = chosen->toLocal8Bit();
        if (wave.OpenWavFile(path.constData()) == 1) {
            StartFilePlayback(*chosen);
            return;
        }
    }
    SetChecked(kIdOpenInputWavFile, false);
    Control(kIdOpenInputWavFile)->setEnabled(true);
    if (m_app.m_pGenDlg != nullptr && m_app.m_genActive) {
        m_app.m_genActive = 0;
        RestartGenerator();
        Control(kIdRecord)->setEnabled(true);
    }
}

// A file just opened: its folder remembered, its name as the group title, its format analysed and
// played at once.
void CVarnelDlg::StartFilePlayback(const QString& path) {
    CWave& wave = m_app.m_wave;
    SetChecked(kIdOpenInputWavFile, true);
    const QByteArray local = path.toLocal8Bit();
    std::strncpy(m_app.m_curAudioFileInPath, GetPathDirectory(local.constData()), kPathBytes - 1);
    m_app.m_preferences.WriteString("CurAudioFileInPath", m_app.m_curAudioFileInPath);
    // The name without folder and extension; a name whose only dot leads it is kept whole.
    QString name = QFileInfo(path).fileName();
    if (name.isEmpty()) name = path;
    const int dot = name.lastIndexOf('.');
    if (dot > 0) name.truncate(dot);
    m_inputWavName = name;
    // The generator stops first: its Stop puts back the plain title.
    StopGeneratorForSource();
    SetGroupTitle(QString("Spectrum of the file \"%1\"").arg(name));
    m_app.m_channels = wave.m_fileChannels;
    m_app.m_bits = wave.m_fileBits;
    m_app.m_sampleRate = wave.m_fileRate;
    LockOutFormat(wave.m_fileBits, wave.m_fileRate);
    OnHighPassChange();
    FillRangeList(wave.m_fileRate);
    m_app.m_fft.ClearHistory();
    RedrawSheet();
    Control(kIdPlay)->setEnabled(true);
    Control(kIdStartSpectrum)->setEnabled(true);
    wave.m_paused = 0;
    wave.m_playing = 0;
    wave.m_streaming = 0;
    OnPlay();
    StopRecording();
    Control(kIdRecord)->setEnabled(true);
    RefreshScope();
}

void CVarnelDlg::OnPlay() {
    CWave& wave = m_app.m_wave;
    if (wave.m_paused) {  // resume
        wave.m_lastWriteTime = ClockMs();
        wave.m_paused = 0;
        if (AudioOut* out = wave.m_hWaveOut.load()) out->Restart();
        SetButton(kIdPlay, "Stop Playing", true);
        Control(kIdOutputFormat)->setEnabled(false);
        return;
    }
    if (wave.m_streaming && wave.m_playing) {  // stop
        if (wave.InputOpen()) {
            wave.m_playing = 0;
        } else if (wave.WavFileOpen() && wave.OutputOpen()) {
            wave.m_paused = 1;
            Pause(10);
            if (AudioOut* out = wave.m_hWaveOut.load()) out->Pause();
        }
        SetButton(kIdPlay, "Play", false);
        Control(kIdOutputFormat)->setEnabled(true);
        if (!m_app.m_genRunning) StopRecording();
        return;
    }
    // start
    if (wave.InputOpen()) {
        if ((wave.m_outRate != wave.m_inRate || wave.m_outBits != wave.m_inBits) && wave.OutputOpen())
            CloseOutputForNewFormat();
    } else if (wave.WavFileOpen()) {
        const bool differs = wave.m_outRate != wave.m_fileRate || wave.m_outBits != wave.m_fileBits;
        if (differs && wave.OutputOpen()) CloseOutputForNewFormat();
        if (differs || !wave.OutputOpen()) {
            StopRecording();
            Control(kIdRecord)->setEnabled(false);
        }
    }
    wave.m_paused = 0;
    m_reqStartSpectrum = m_reqOpenOutput = true;
    RestartStreams();
    wave.m_paused = 0;
    wave.m_streaming = 1;
    wave.m_playing = 1;
    SetButton(kIdPlay, "Stop Playing", true);
    StopGeneratorForSource();
    Control(kIdOutputFormat)->setEnabled(false);
    if (wave.InputOpen() && wave.OutputOpen() && !wave.WavFileOpen()) {
        SetButton(kIdRecord, "Record", false);
        Control(kIdRecord)->setEnabled(true);
    }
}

void CVarnelDlg::CloseOutputForNewFormat() {
    CWave& wave = m_app.m_wave;
    if (wave.m_hOutThread.joinable()) wave.StopOutputThread();
    wave.CloseOutput();
}

void CVarnelDlg::OnStartSpectrum() {
    CWave& wave = m_app.m_wave;
    if (m_app.m_spectrumRunning) {
        StopSpectrumDisplay();
        return;
    }
    if (!wave.WavFileOpen() && !wave.InputOpen() && !m_app.m_genRunning) {
        ResetAnalysisDisplay();
        ShowMessageBox(this, kNoSource, "Error");
    } else {
        StartSpectrumDisplay();
    }
    if (wave.InputOpen() && !wave.m_hInThread.joinable()) {
        wave.StartInputThread();
        m_app.m_fft.ComputeWindow(m_app.m_windowType, m_app.m_fftLength);
        m_app.m_fft.Setup(m_app.m_fftLength);
        wave.ResetDecimators();
        m_app.m_spectrumRunning = 1;
    }
}

// ---- Recording ----

void CVarnelDlg::OnRecord() {
    CWave& wave = m_app.m_wave;
    if (wave.m_recording) {
        wave.m_recording = 0;
        wave.FinishWavFile();
        SetButton(kIdRecord, "Record", false);
        return;
    }
    m_app.m_preferences.ReadString("CurAudioFileOutPath", m_app.m_curAudioFileOutPath, m_app.m_defaultDir);
    const std::optional<QString> chosen =
        AskSaveWavFile(this, QString::fromLocal8Bit(m_app.m_curAudioFileOutPath));
    if (!chosen) {
        SetButton(kIdRecord, "Record", false);
        return;
    }
    const QByteArray path = chosen->toLocal8Bit();
    if (PrintableLength(path.constData()) > 0) {
        std::strncpy(m_app.m_curAudioFileOutPath, GetPathDirectory(path.constData()), kPathBytes - 1);
        m_app.m_preferences.WriteString("CurAudioFileOutPath", m_app.m_curAudioFileOutPath);
    }
    if (PrintableLength(path.constData()) == 0 || PrintableLength(path.constData()) != path.size()) {
        ShowMessageBox(this, "No valid File Name", "Varnel");
        SetButton(kIdRecord, "Record", false);
        return;
    }
    const bool input = wave.InputOpen();
    const int channels = input ? wave.m_inChannels : wave.m_outChannels;
    const int bits = input ? wave.m_inBits : wave.m_outBits;
    const int rate = input ? wave.m_inRate : wave.m_outRate;
    if (wave.CreateWavFile(channels, bits, path.constData(), rate) != 1) {
        ShowMessageBox(this, "Could Not Open the Output WAV File", "Varnel");
        SetButton(kIdRecord, "Record", false);
        return;
    }
    StartRecordingUi();
}

void CVarnelDlg::StartRecordingUi() {
    m_app.m_wave.m_recording = 1;
    SetButton(kIdRecord, "Stop Recording", true);
}

void CVarnelDlg::StopRecording() {
    SetButton(kIdRecord, "Record", false);
    m_app.m_wave.m_recording = 0;
    m_app.m_wave.FinishWavFile();
}

// ---- The generator as a source ----

// Another source takes over: a running generator stops through its panel's Stop, and both flags end
// clear.
void CVarnelDlg::StopGeneratorForSource() {
    if (!GeneratorOn()) return;
    if (m_app.m_pGenDlg != nullptr) {
        m_app.m_genActive = 1;
        m_app.m_pGenDlg->OnStartStop();
    }
    m_app.m_genActive = 0;
    m_app.m_genRunning = 0;
}

// The file dialog was cancelled: the generator the dialog interrupted starts again.
void CVarnelDlg::RestartGenerator() {
    if (m_app.m_pGenDlg != nullptr) m_app.m_pGenDlg->OnStartStop();
}
