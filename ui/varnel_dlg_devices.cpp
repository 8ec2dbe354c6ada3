// The top row of the analyser window: input and output devices and their formats, and the opening of
// the devices they choose.
#include <QAbstractButton>
#include <QComboBox>
#include <chrono>
#include <thread>

#include "audio/device_errors.h"
#include "audio/format_codes.h"
#include "res/control_ids.h"
#include "ui/format_text.h"
#include "ui/message_box.h"
#include "ui/varnel_dlg.h"

namespace {

// Fills the device and format lists from the enumerated devices and the stored preferences, and
// opens the devices they choose. The lists hold the choice: rate, channels and bits are parsed
// back from the selected text into the wave object, and again just before a device is opened. A
// device must be selected before its formats are listed, because its m_formats mask decides which
// ones appear. While neither a file nor the input is open, the output's format is also the
// analysed one; a newly opened input puts its own in place. Changes to a running stream follow the
// order stop, change, restart.
QString DeviceName(const AudioDeviceCaps& caps) {
    return QString::fromUtf8(caps.m_name);
}

// The entry index whose name equals name ignoring case (the last match wins). Without a match: entry
// 0, or when it offers no format (a system default whose sound server is not running), the first
// entry that does, so that a first start on a machine without a sound card plays on the virtual device.
int MatchingEntry(const QComboBox* list, const char* name, const AudioDeviceCaps* caps) {
    // Runs backwards so that the first hit is the last match: with entries A, B, A the name "a"
    // gives 2.
    for (int i = list->count() - 1; i >= 0; --i)
        if (list->itemText(i).compare(QString::fromUtf8(name), Qt::CaseInsensitive) == 0) return i;
    for (int i = 0; i < list->count(); ++i)
        if (caps[i].m_formats != 0) return i;
    // Also the result for an empty list, where 0 names no entry; the caller has to check the
    // count.
    return 0;
}

// Selects the entry whose data is code. A code the list lacks falls back to the first entry, and
// an empty list gets no selection (-1).
void SelectCode(QComboBox* list, uint32_t code) {
    const int i = list->findData(code);
    list->setCurrentIndex(i >= 0 ? i : (list->count() > 0 ? 0 : -1));
}

// Cuts the UTF-8 form to kPathBytes - 1 bytes. strncpy writes no terminator when the source fills
// the space, so the last byte is set by hand.
void CopyName(char (&dest)[kPathBytes], const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::strncpy(dest, bytes.constData(), kPathBytes - 1);
    dest[kPathBytes - 1] = '\0';
}

// Fills a device list with the entries' names and selects the one the store names (see
// MatchingEntry); returns its index.
int FillDeviceList(QComboBox* devices, const AudioDeviceCaps* caps, int count, const char* storedName) {
    devices->clear();
    for (int i = 0; i < count; ++i)
        devices->addItem(DeviceName(caps[i]));
    const int index = MatchingEntry(devices, storedName, caps);
    // With no devices the list stays without a selection although the returned index is 0.
    if (count > 0) devices->setCurrentIndex(index);
    return index;
}

}  // namespace

// The device steps of the settings initialisation: the input list first, then the output list.
void CVarnelDlg::InitInputDevices() {
    CWave& wave = m_app.m_wave;
    m_app.m_preferences.ReadString("CurAudioDevIn", m_app.m_curAudioDevIn, "");
    wave.m_numInDevices = wave.EnumInputDevices();
    QComboBox* devices = Combo(kIdInputDevice);
    // The index is kept as the fallback for OpenInputDevice, for when the list has no valid
    // selection.
    m_inDeviceIndex = FillDeviceList(devices, wave.m_inCaps, wave.m_numInDevices, m_app.m_curAudioDevIn);
    if (devices->currentIndex() >= 0 && devices->currentIndex() != wave.m_inDevice) ApplyInputDevice();
    FillInFormatList();
}

void CVarnelDlg::InitOutputDevices() {
    CWave& wave = m_app.m_wave;
    m_app.m_preferences.ReadString("CurAudioDevOut", m_app.m_curAudioDevOut, "");
    wave.m_numOutDevices = wave.EnumOutputDevices();
    m_outDeviceIndex =
        FillDeviceList(Combo(kIdOutputDevice), wave.m_outCaps, wave.m_numOutDevices, m_app.m_curAudioDevOut);
    // Runs the change handler by hand, since selecting from code triggers none. It stores the name
    // and, if the index differs from the current device, moves what is playing.
    if (Combo(kIdOutputDevice)->count() > 0) OnOutDeviceChange();
    FillOutFormatList();
}

// Lists the formats the selected input device offers and takes over the stored one. Without a
// valid selection the entries stay as they are, but the selection and the parsed format are still
// renewed.
void CVarnelDlg::FillInFormatList() {
    CWave& wave = m_app.m_wave;
    QComboBox* formats = Combo(kIdInputFormat);
    const int s = Combo(kIdInputDevice)->currentIndex();
    if (s >= 0 && s < wave.m_numInDevices) {
        formats->clear();
        wave.m_inDevice = s;
        CopyName(m_app.m_curAudioDevIn, Combo(kIdInputDevice)->itemText(s));
        m_app.m_preferences.WriteString("CurAudioDevIn", m_app.m_curAudioDevIn);
        // m_formats is a bit mask with one bit per format code; the code travels as the entry's
        // data so that SelectCode can find it again.
        for (const FormatCode& f : kFormatCodes)
            if (wave.m_inCaps[s].m_formats & f.m_code)
                formats->addItem(FormatListText(f.m_code, true), f.m_code);
    }
    SelectCode(formats, static_cast<uint32_t>(m_app.m_preferences.ReadInt("IN_WAVE_FORMAT", kFormat48k16)));
    ParseInFormat();
}

void CVarnelDlg::FillOutFormatList() {
    CWave& wave = m_app.m_wave;
    const int s = Combo(kIdOutputDevice)->currentIndex();
    if (s < 0 || s >= wave.m_numOutDevices) return;
    QComboBox* formats = Combo(kIdOutputFormat);
    formats->clear();
    wave.m_outDevice = s;
    CopyName(m_app.m_curAudioDevOut, Combo(kIdOutputDevice)->itemText(s));
    m_app.m_preferences.WriteString("CurAudioDevOut", m_app.m_curAudioDevOut);
    for (const FormatCode& f : kFormatCodes)
        if (wave.m_outCaps[s].m_formats & f.m_code)
            formats->addItem(FormatListText(f.m_code, false), f.m_code);
    // Keeps the stored code even when the device does not offer it and SelectCode falls back to
    // the first entry.
    m_outFormatCode = static_cast<uint32_t>(m_app.m_preferences.ReadInt("OUT_WAVE_FORMAT", kFormat48k16));
    SelectCode(formats, m_outFormatCode);
    ParseOutFormat();
    // The analysis follows the output only while no file or input supplies the samples, and here
    // only for 16 or 24 bits.
    if ((wave.m_outBits == 16 || wave.m_outBits == 24) && !wave.WavFileOpen() && !wave.InputOpen()) {
        m_app.m_sampleRate = wave.m_outRate;
        m_app.m_channels = wave.m_outChannels;
        m_app.m_bits = wave.m_outBits;
    }
}

// Shows the output format that fits the given bits and rate and disables the list. Channels are
// not compared, so the last fitting code in the table wins. Without a fit, as with 16 bits at
// 192000, code stays 0; no listed entry carries 0, so the first entry is selected.
void CVarnelDlg::LockOutFormat(int bits, int rate) {
    uint32_t code = 0;
    for (const FormatCode& f : kFormatCodes)
        if (static_cast<int>(f.m_bits) == bits && static_cast<int>(f.m_rate) == rate && rate != 192000)
            code = f.m_code;
    SelectCode(Combo(kIdOutputFormat), code);
    Control(kIdOutputFormat)->setEnabled(false);
}

// Reads the format from the entry's text, not its code, so the texts FormatListText makes must
// stay readable for ParseFormatText.
ParsedFormat CVarnelDlg::SelectedFormat(int listId) const {
    return ParseFormatText(Combo(listId)->currentText().toUtf8().constData());
}

void CVarnelDlg::ParseInFormat() {
    const ParsedFormat f = SelectedFormat(kIdInputFormat);
    CWave& wave = m_app.m_wave;
    wave.m_inRate = f.rate;
    wave.m_inChannels = f.channels;
    wave.m_inBits = f.bits;
}

void CVarnelDlg::ParseOutFormat() {
    const ParsedFormat f = SelectedFormat(kIdOutputFormat);
    CWave& wave = m_app.m_wave;
    wave.m_outRate = f.rate;
    wave.m_outChannels = f.channels;
    wave.m_outBits = f.bits;
}

void CVarnelDlg::OnInDeviceChange() {
    const int s = Combo(kIdInputDevice)->currentIndex();
    if (s < 0 || s == m_app.m_wave.m_inDevice) return;
    ApplyInputDevice();
}

// Refilling the formats also parses the new device's format, so it must come before the restart.
// The output is released only when the generator is not running on it.
void CVarnelDlg::ApplyInputDevice() {
    CWave& wave = m_app.m_wave;
    wave.m_inDevice = Combo(kIdInputDevice)->currentIndex();
    FillInFormatList();
    if ((wave.m_streaming || m_app.m_spectrumRunning) && wave.InputOpen()) {
        SuspendStreams(m_app.m_genRunning == 0);
        RestartStreams();
    }
}

void CVarnelDlg::OnInFormatChange() {
    CWave& wave = m_app.m_wave;
    const QComboBox* formats = Combo(kIdInputFormat);
    // Stored before the comparison, so the choice is kept even when it changes nothing now.
    m_app.m_preferences.WriteInt("IN_WAVE_FORMAT", static_cast<int32_t>(formats->currentData().toUInt()));
    const ParsedFormat f = SelectedFormat(kIdInputFormat);
    if (f.rate == wave.m_inRate && f.channels == wave.m_inChannels && f.bits == wave.m_inBits) return;
    // Makes the format both the input's and the analysed one, then lets the filter, range list,
    // sheet and scope follow.
    auto apply = [&] {
        wave.m_inRate = f.rate;
        wave.m_inChannels = f.channels;
        wave.m_inBits = f.bits;
        m_app.m_sampleRate = f.rate;
        m_app.m_channels = f.channels;
        m_app.m_bits = f.bits;
        OnHighPassChange();
        FillRangeList(f.rate);
        RedrawSheet();
        RefreshScope();
    };
    // When something runs without the input, neither branch applies and the old values stay;
    // OpenInputDevice parses the list again, so the choice counts from the next opening.
    if (!wave.m_streaming && !m_app.m_spectrumRunning) {
        apply();
    } else if (wave.InputOpen()) {
        SuspendStreams(m_app.m_genRunning == 0);
        apply();
        RestartStreams();
    }
}

void CVarnelDlg::OnOutDeviceChange() {
    CWave& wave = m_app.m_wave;
    const int s = Combo(kIdOutputDevice)->currentIndex();
    if (s < 0) return;
    const bool changed = s != wave.m_outDevice;
    if (changed) wave.m_outDevice = s;
    CopyName(m_app.m_curAudioDevOut, Combo(kIdOutputDevice)->itemText(s));
    m_app.m_preferences.WriteString("CurAudioDevOut", m_app.m_curAudioDevOut);
    if (!changed) return;

    // Without the generator only running streams have to move; otherwise the new index simply
    // waits for the next opening.
    if (!m_app.m_genRunning && !m_app.m_genActive) {
        if (!wave.m_streaming) return;
        const uint32_t offset = wave.m_readOffset;
        SuspendStreams(true);
        RestartStreams();
        wave.m_curOutBuffer = 0;
        wave.m_readOffset = offset;  // a file goes on where it was
        // A paused playback is paused again on the new device, after a wait that holds up the GUI
        // thread for 200 ms.
        if (wave.m_paused) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            if (AudioOut* out = wave.m_hWaveOut.load()) out->Pause();
        }
        return;
    }
    // The generator owns the output: it moves to the new device. A recording of it ends first, so
    // the file never takes samples of another format than its header's.
    StopGeneratorRecording();
    // Cleared while the output is exchanged and set again only after the new device is open and
    // the tones are prepared, so a failed opening leaves the generator stopped.
    m_app.m_genRunning = 0;
    const bool threadStopped = wave.m_hOutThread.joinable();
    if (threadStopped) wave.StopOutputThread();
    if (wave.OutputOpen()) wave.CloseOutput();
    if (OpenOutputDevice() && wave.OutputOpen()) {
        PrepareGenerator();
        m_app.m_wavGen.RefreshAllTones();
        m_app.m_genRunning = 1;
    }
    if (threadStopped) wave.StartOutput();
}

void CVarnelDlg::OnOutFormatChange() {
    CWave& wave = m_app.m_wave;
    const int32_t oldRate = wave.m_outRate, oldChannels = wave.m_outChannels, oldBits = wave.m_outBits;
    m_outFormatCode = Combo(kIdOutputFormat)->currentData().toUInt();
    // Must come before ParseOutFormat changes the format, so the recording is finished in the one
    // it was made with.
    if (GeneratorOn()) StopGeneratorRecording();
    ParseOutFormat();
    if (wave.OutputOpen()) {
        const bool threadStopped = wave.m_hOutThread.joinable();
        if (threadStopped) wave.StopOutputThread();
        wave.CloseOutput();
        if (!OpenOutputDevice()) {
            // Restoring the fields alone would not do: OpenOutputDevice parses the list again, so
            // the list must be back on the stored format before the second attempt. That works
            // because the preference is written only at the end of this method.
            wave.m_outRate = oldRate;
            wave.m_outChannels = oldChannels;
            wave.m_outBits = oldBits;
            FillOutFormatList();  // selects the stored, previous format again
            OpenOutputDevice();
        }
        if (wave.OutputOpen() && threadStopped) wave.StartOutput();
    }
    // With no other source the analysis takes the output's format, so the range list, window, FFT
    // and decimators are set up anew.
    if (!wave.WavFileOpen() && !wave.InputOpen()) {
        m_app.m_sampleRate = wave.m_outRate;
        m_app.m_channels = wave.m_outChannels;
        m_app.m_bits = wave.m_outBits;
        FillRangeList(wave.m_outRate);
        m_app.m_fft.ComputeWindow(m_app.m_windowType, m_app.m_fftLength);
        m_app.m_fft.Setup(m_app.m_fftLength);
        wave.ResetDecimators();
        RedrawSheet();
    }
    if (m_app.m_pGenDlg != nullptr || m_app.m_genRunning) {
        m_app.m_wavGen.ApplyScaleLimitsAll();
        PrepareGenerator();
        m_app.m_genRunning = 0;
        // The spectrum display is marked as stopped and started again, but only when no file or
        // input feeds it.
        if (!wave.WavFileOpen() && !wave.InputOpen()) {
            m_reqStartSpectrum = false;
            m_app.m_spectrumRunning = 0;
            StartSpectrumDisplay();
        }
        // An open panel alone does not restart the generator; m_genActive must be set.
        if (m_app.m_genActive) {
            PrepareGenerator();
            m_app.m_wavGen.RefreshAllTones();
            m_app.m_genRunning = 1;
        }
    }
    // After a refused format FillOutFormatList has put the stored code back into m_outFormatCode,
    // so the refused one is never saved.
    m_app.m_preferences.WriteInt("OUT_WAVE_FORMAT", static_cast<int32_t>(m_outFormatCode));
    RefreshScope();
}

// Opens the output with what the lists show at this moment, overwriting the format fields. Returns
// 1, or 0 after showing the error itself, so callers add no message.
int CVarnelDlg::OpenOutputDevice() {
    CWave& wave = m_app.m_wave;
    wave.m_outDevice = Combo(kIdOutputDevice)->currentIndex();
    ParseOutFormat();
    const int32_t r = wave.OpenOutput(wave.m_outBits, wave.m_outDevice, wave.m_outRate);
    if (r != 0) {
        ShowMessageBox(this, QString::fromStdString(OutputOpenErrorText(static_cast<AudioResult>(r))),
                       "Varnel");
        return 0;
    }
    if (AudioOut* out = wave.m_hWaveOut.load()) out->Reset();
    return 1;
}

// Returns 1 at once when the input is already open, leaving its format alone; 0 means a message
// was shown and the input is closed.
int CVarnelDlg::OpenInputDevice() {
    CWave& wave = m_app.m_wave;
    if (wave.InputOpen()) return 1;
    int index = Combo(kIdInputDevice)->currentIndex();
    if (index < 0 || index >= wave.m_numInDevices) index = m_inDeviceIndex;
    wave.m_inDevice = index;
    ParseInFormat();
    const int32_t r = wave.OpenInput(wave.m_inBits, wave.m_inDevice, wave.m_inRate, wave.m_inChannels);
    if (r != 0) {
        ShowMessageBox(this, QString::fromStdString(InputOpenErrorText(static_cast<AudioResult>(r))),
                       "Varnel");
        return 0;
    }
    // Success is 1 here, unlike the 0 of OpenInput. The device is already open at this point and
    // has to be closed again on failure.
    if (wave.PrepareInputBuffers() != 1) {
        ShowMessageBox(this, "Not enough Heap memory", "Varnel");
        wave.CloseInput();
        return 0;
    }
    // Set only after both steps succeeded, so a failed opening leaves the analysed format as it
    // was.
    m_app.m_sampleRate = wave.m_inRate;
    m_app.m_bits = wave.m_inBits;
    m_app.m_channels = wave.m_inChannels;
    RefreshScope();
    return 1;
}

// The generator's signal is being recorded (no input device is open): the file is finished.
void CVarnelDlg::StopGeneratorRecording() {
    // While the input is open the recording runs on through a change of the output.
    if (m_app.m_wave.m_recording && !m_app.m_wave.InputOpen()) StopRecording();
}
