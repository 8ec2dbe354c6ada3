// The transport buttons of the analyser window: the input device or a WAV file as the source,
// playback, the spectrum display and the recording. Each handler calls one operation of the
// transport (audio/transport.h), follows the analysed format it reports, and shows the buttons as
// the transport's state says (ui/transport_view.h).
#include <QAbstractButton>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <cstring>

#include "core/stored_values.h"
#include "platform/path_text.h"
#include "res/control_ids.h"
#include "ui/file_dialogs.h"
#include "ui/message_box.h"
#include "ui/transport_view.h"
#include "ui/varnel_dlg.h"

namespace {

constexpr char kNoSource[] = "No Audio File or Audio Input Peripheral openned";

void Apply(QAbstractButton* button, const ButtonLook& look) {
    if (!look.text.empty()) button->setText(QString::fromStdString(look.text));
    if (button->isChecked() != look.checked) button->setChecked(look.checked);
    button->setEnabled(look.enabled);
}

}  // namespace

void CVarnelDlg::SetButton(int id, const char* text, bool checked) {
    Button(id)->setText(QString::fromUtf8(text));
    SetChecked(id, checked);
}

// The buttons of both windows as the transport's state says.
void CVarnelDlg::ShowTransport() {
    const TransportLook look = LookOf(m_app.m_transport.State(), m_app.m_spectrumRunning != 0);
    Apply(Button(kIdOpenAudioInput), look.openInput);
    Apply(Button(kIdOpenInputWavFile), look.openFile);
    Apply(Button(kIdPlay), look.play);
    Apply(Button(kIdStartSpectrum), look.spectrum);
    Apply(Button(kIdRecord), look.record);
    Control(kIdOutputFormat)->setEnabled(look.outputFormatEnabled);
    Control(kIdInputFormat)->setEnabled(look.inputFormatEnabled);
    m_generator.ShowRunState(look);
    WatchInput(m_app.m_wave.InputOpen());
}

void CVarnelDlg::WatchInput(bool on) {
    if (on == m_inputWatch.isActive()) return;
    if (on) {
        if (m_plainTitle.isEmpty()) m_plainTitle = windowTitle();
        m_inputWatch.setInterval(250);
        m_inputWatch.start();
    } else {
        m_inputWatch.stop();
        if (!m_plainTitle.isEmpty()) setWindowTitle(m_plainTitle);
    }
}

void CVarnelDlg::OnInputWatch() {
    const TransportState s = m_app.m_transport.State();
    QString title = m_plainTitle;
    if (s.inputGoneMs > 0)
        title += QString(" - Input device gone for %1 s%2")
                     .arg(static_cast<double>(s.inputGoneMs) / 1000.0, 0, 'f', 1)
                     .arg(s.recording ? ": the recording goes on when it returns" : "");
    if (windowTitle() != title) setWindowTitle(title);
}

// Shows what a failed operation says (the engine may have shown its own message already); true when
// it succeeded.
bool CVarnelDlg::Report(const TransportResult& result) {
    if (!result.Ok() && !result.message.empty())
        ShowMessageBox(this, QString::fromStdString(result.message), QString::fromStdString(result.caption));
    return result.Ok();
}

// The analysed format changed: the filter, the range list, the sheet and the scope follow it.
void CVarnelDlg::FollowAnalysedFormat() {
    m_settings.OnHighPassChange();
    m_settings.FillRangeList(m_app.m_sampleRate);
    m_display.RedrawSheet();
    RefreshScope();
}

// Stops every stream (and, when asked, closes the output); the spectrum display stops and is started
// again by RestartStreams.
void CVarnelDlg::SuspendStreams(bool releaseOutput) {
    m_display.m_reqStartSpectrum = m_app.m_spectrumRunning != 0;
    m_app.m_transport.StopAll(releaseOutput);
    if (m_app.m_spectrumRunning) m_display.StopSheetDisplay();
    ShowTransport();
}

// Starts the spectrum display again if a suspend stopped it and a source is left; 0 without a source.
int CVarnelDlg::RestartStreams() {
    const bool source = m_app.m_transport.State().source != SourceKind::kNone;
    if (m_display.m_reqStartSpectrum && source) m_display.StartSheetDisplay();
    m_display.m_reqStartSpectrum = false;
    ShowTransport();
    return source ? 1 : 0;
}

void CVarnelDlg::CloseInputFile() {
    if (!m_app.m_wave.WavFileOpen()) return;
    if (m_app.m_spectrumRunning) m_display.StopSheetDisplay();
    m_app.m_transport.CloseSource();
    m_inputWavName.clear();
    m_display.SetGroupTitle("Spectrum");
    m_display.RedrawSheet();
    ShowTransport();
}

void CVarnelDlg::OnOpenAudioInput() {
    if (m_app.m_wave.InputOpen()) {
        CloseAudioInput();
        return;
    }
    CloseInputFile();  // the file, its name and its check mark go first
    m_devices.FillInFormatList();
    const bool opened = Report(m_app.m_transport.OpenInput());
    if (opened) {
        FollowAnalysedFormat();
        if (!m_app.m_spectrumRunning) m_display.StartSheetDisplay();
        m_display.SetGroupTitle("Spectrum of the Audio Input Signal");
    }
    ShowTransport();  // after a failure: the buttons as they were before the click
}

void CVarnelDlg::CloseAudioInput() {
    if (m_app.m_spectrumRunning) m_display.StopSheetDisplay();
    m_app.m_transport.CloseSource();
    m_display.SetGroupTitle("Spectrum");
    m_display.RedrawSheet();
    ShowTransport();
}

void CVarnelDlg::OnOpenInputWavFile() {
    if (m_app.m_wave.InputOpen()) CloseAudioInput();
    m_app.m_transport.StopRecording();
    CloseInputFile();
    if (PrintableLength(m_app.m_curAudioFileInPath) == 0)
        std::memcpy(m_app.m_curAudioFileInPath, m_app.m_defaultDir, kPathBytes);

    const std::optional<QString> chosen =
        AskOpenWavFile(this, QString::fromLocal8Bit(m_app.m_curAudioFileInPath));
    if (chosen) {
        const QByteArray path = chosen->toLocal8Bit();
        const TransportResult result = m_app.m_transport.OpenFile(path.constData());
        if (m_app.m_wave.WavFileOpen()) {
            StartFilePlayback(*chosen);
            Report(result);  // the file is open; its output may not be
            ShowTransport();
            return;
        }
        Report(result);
    }
    ShowTransport();  // cancelled or refused: the generator, if it ran, runs on
}

// A file just opened: its folder remembered, its name as the group title, the analysis following
// its format.
void CVarnelDlg::StartFilePlayback(const QString& path) {
    const QByteArray local = path.toLocal8Bit();
    std::strncpy(m_app.m_curAudioFileInPath, GetPathDirectory(local.constData()), kPathBytes - 1);
    m_app.m_preferences.WriteString(stored_key::kCurAudioFileInPath, m_app.m_curAudioFileInPath);
    // The name without folder and extension; a name whose only dot leads it is kept whole.
    QString name = QFileInfo(path).fileName();
    if (name.isEmpty()) name = path;
    const int dot = name.lastIndexOf('.');
    if (dot > 0) name.truncate(dot);
    m_inputWavName = name;
    m_display.SetGroupTitle(QString("Spectrum of the file \"%1\"").arg(name));
    const CWave& wave = m_app.m_wave;
    m_devices.LockOutFormat(wave.m_fileBits, wave.m_fileRate);
    FollowAnalysedFormat();
    m_display.StartSheetDisplay();
}

void CVarnelDlg::OnPlay() {
    const TransportState state = m_app.m_transport.State();
    if (state.playing && !state.paused) {
        m_app.m_transport.StopPlaying();
    } else if (Report(m_app.m_transport.Play()) && !m_app.m_spectrumRunning) {
        m_display.StartSheetDisplay();
    }
    ShowTransport();
}

void CVarnelDlg::OnStartSpectrum() {
    if (m_app.m_spectrumRunning) {
        m_display.StopSheetDisplay();
        ShowTransport();
        return;
    }
    if (m_app.m_transport.State().source == SourceKind::kNone) {
        m_display.ResetAnalysisDisplay();
        ShowMessageBox(this, kNoSource, "Error");
        SetButton(kIdStartSpectrum, "Start Spectrum", false);  // nothing started
        return;
    }
    m_app.m_fft.ComputeWindow(m_app.m_windowType, m_app.m_fftLength);
    m_app.m_fft.Setup(m_app.m_fftLength);
    m_display.StartSheetDisplay();
    ShowTransport();
}

// ---- Recording ----

void CVarnelDlg::OnRecord() {
    if (m_app.m_transport.State().recording) {
        StopRecording();
        return;
    }
    m_app.m_preferences.ReadString(stored_key::kCurAudioFileOutPath, m_app.m_curAudioFileOutPath, m_app.m_defaultDir);
    const std::optional<QString> chosen =
        AskSaveWavFile(this, QString::fromLocal8Bit(m_app.m_curAudioFileOutPath));
    if (!chosen) {
        ShowTransport();
        return;
    }
    const QByteArray path = chosen->toLocal8Bit();
    if (PrintableLength(path.constData()) > 0) {
        std::strncpy(m_app.m_curAudioFileOutPath, GetPathDirectory(path.constData()), kPathBytes - 1);
        m_app.m_preferences.WriteString(stored_key::kCurAudioFileOutPath, m_app.m_curAudioFileOutPath);
    }
    if (PrintableLength(path.constData()) == 0 || PrintableLength(path.constData()) != path.size()) {
        ShowMessageBox(this, "No valid File Name", "Varnel");
        ShowTransport();
        return;
    }
    Report(m_app.m_transport.StartRecording(path.constData()));
    ShowTransport();
}

// A recording the input's device interrupted says so when it ends: it lacks that stretch.
void CVarnelDlg::StopRecording() {
    const RecordingReport report = m_app.m_transport.StopRecording();
    ShowTransport();
    if (report.inputGoneMs > 0)
        ShowMessageBox(this,
                       QString("The input device was gone for %1 s during the recording: the file holds what "
                               "was captured before it went and after it came back.")
                           .arg(static_cast<double>(report.inputGoneMs) / 1000.0, 0, 'f', 1),
                       "Recording");
}
