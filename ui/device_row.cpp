#include "ui/device_row.h"

#include <QAbstractButton>
#include <QComboBox>
#include <chrono>
#include <thread>

#include "audio/device_errors.h"
#include "audio/format_codes.h"
#include "core/stored_values.h"
#include "res/control_ids.h"
#include "ui/format_text.h"
#include "ui/gen_dlg.h"
#include "ui/handler_wiring.h"
#include "ui/message_box.h"
#include "ui/varnel_dlg.h"

namespace {

QString DeviceName(const AudioDeviceCaps& caps) {
    return QString::fromUtf8(caps.m_name);
}

// The entry index whose name equals name ignoring case (the last match wins). Without a match: entry
// 0, or when it offers no format (a system default whose sound server is not running), the first
// entry that does, so that a first start on a machine without a sound card plays on the virtual device.
int MatchingEntry(const QComboBox* list, const char* name, const AudioDeviceCaps* caps) {
    for (int i = list->count() - 1; i >= 0; --i)
        if (list->itemText(i).compare(QString::fromUtf8(name), Qt::CaseInsensitive) == 0) return i;
    for (int i = 0; i < list->count(); ++i)
        if (caps[i].m_formats != 0) return i;
    return 0;
}

void SelectCode(QComboBox* list, uint32_t code) {
    const int i = list->findData(code);
    list->setCurrentIndex(i >= 0 ? i : (list->count() > 0 ? 0 : -1));
}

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
    if (count > 0) devices->setCurrentIndex(index);
    return index;
}

}  // namespace

DeviceRow::DeviceRow(CVarnelDlg& window) : m_window(window), m_app(window.m_app) {}

QComboBox* DeviceRow::Combo(int id) const {
    return m_window.Combo(id);
}

void DeviceRow::ConnectHandlers() {
    auto list = [this](int id, void (DeviceRow::*handler)()) {
        OnActivated(Combo(id), &m_window, this, handler);
    };
    list(kIdInputDevice, &DeviceRow::OnInDeviceChange);
    list(kIdInputFormat, &DeviceRow::OnInFormatChange);
    list(kIdOutputDevice, &DeviceRow::OnOutDeviceChange);
    list(kIdOutputFormat, &DeviceRow::OnOutFormatChange);
}

// The device steps of the settings initialisation: the input list first, then the output list.
void DeviceRow::InitInputDevices() {
    const CWave& wave = m_app.m_wave;
    m_app.m_preferences.ReadString(stored_key::kCurAudioDevIn, m_app.m_curAudioDevIn, "");
    m_app.m_transport.EnumInputDevices();
    QComboBox* devices = Combo(kIdInputDevice);
    m_inDeviceIndex = FillDeviceList(devices, wave.m_inCaps, wave.m_numInDevices, m_app.m_curAudioDevIn);
    if (devices->currentIndex() >= 0 && devices->currentIndex() != wave.m_inDevice) ApplyInputDevice();
    FillInFormatList();
}

void DeviceRow::InitOutputDevices() {
    const CWave& wave = m_app.m_wave;
    m_app.m_preferences.ReadString(stored_key::kCurAudioDevOut, m_app.m_curAudioDevOut, "");
    m_app.m_transport.EnumOutputDevices();
    m_outDeviceIndex =
        FillDeviceList(Combo(kIdOutputDevice), wave.m_outCaps, wave.m_numOutDevices, m_app.m_curAudioDevOut);
    if (Combo(kIdOutputDevice)->count() > 0) OnOutDeviceChange();
    FillOutFormatList();
}

// The formats of the chosen input device; the stored one selected and chosen.
void DeviceRow::FillInFormatList() {
    const CWave& wave = m_app.m_wave;
    QComboBox* formats = Combo(kIdInputFormat);
    const int s = Combo(kIdInputDevice)->currentIndex();
    if (s >= 0 && s < wave.m_numInDevices) {
        formats->clear();
        CopyName(m_app.m_curAudioDevIn, Combo(kIdInputDevice)->itemText(s));
        m_app.m_preferences.WriteString(stored_key::kCurAudioDevIn, m_app.m_curAudioDevIn);
        for (const FormatCode& f : kFormatCodes)
            if (wave.m_inCaps[s].m_formats & f.m_code)
                formats->addItem(FormatListText(f.m_code, true), f.m_code);
    }
    SelectCode(formats, static_cast<uint32_t>(ReadStoredInt(m_app.m_preferences, stored_key::kInFormat)));
    ParseInFormat();
}

// The formats of the chosen output device; the stored one selected and chosen.
void DeviceRow::FillOutFormatList() {
    const CWave& wave = m_app.m_wave;
    const int s = Combo(kIdOutputDevice)->currentIndex();
    if (s < 0 || s >= wave.m_numOutDevices) return;
    QComboBox* formats = Combo(kIdOutputFormat);
    formats->clear();
    CopyName(m_app.m_curAudioDevOut, Combo(kIdOutputDevice)->itemText(s));
    m_app.m_preferences.WriteString(stored_key::kCurAudioDevOut, m_app.m_curAudioDevOut);
    for (const FormatCode& f : kFormatCodes)
        if (wave.m_outCaps[s].m_formats & f.m_code)
            formats->addItem(FormatListText(f.m_code, false), f.m_code);
    m_outFormatCode = static_cast<uint32_t>(ReadStoredInt(m_app.m_preferences, stored_key::kOutFormat));
    SelectCode(formats, m_outFormatCode);
    ParseOutFormat();
}

// Selects the entry of a source's width and rate (any of the four rates) and disables the list.
void DeviceRow::LockOutFormat(int bits, int rate) {
    uint32_t code = 0;
    for (const FormatCode& f : kFormatCodes)
        if (static_cast<int>(f.m_bits) == bits && static_cast<int>(f.m_rate) == rate) code = f.m_code;
    SelectCode(Combo(kIdOutputFormat), code);
    m_window.Control(kIdOutputFormat)->setEnabled(false);
}

// Every entry carries its format code; the code, not the text, says the format. An empty list gives a
// rate and width of 0.
ParsedFormat DeviceRow::SelectedFormat(int listId) const {
    const uint32_t code = Combo(listId)->currentData().toUInt();
    ParsedFormat f;
    for (const FormatCode& entry : kFormatCodes)
        if (entry.m_code == code) {
            f.rate = static_cast<int32_t>(entry.m_rate);
            f.bits = entry.m_bits;
        }
    return f;
}

// The selected input device and format become the transport's choice for its next open.
void DeviceRow::ParseInFormat() {
    const ParsedFormat f = SelectedFormat(kIdInputFormat);
    m_app.m_transport.ChooseInput(InputIndex(), f.bits, f.rate, f.channels);
}

void DeviceRow::ParseOutFormat() {
    const ParsedFormat f = SelectedFormat(kIdOutputFormat);
    m_app.m_transport.ChooseOutput(Combo(kIdOutputDevice)->currentIndex(), f.bits, f.rate);
}

int DeviceRow::InputIndex() const {
    const int index = Combo(kIdInputDevice)->currentIndex();
    return index >= 0 && index < m_app.m_wave.m_numInDevices ? index : m_inDeviceIndex;
}

void DeviceRow::OnInDeviceChange() {
    const int s = Combo(kIdInputDevice)->currentIndex();
    if (s < 0 || s == m_app.m_wave.m_inDevice) return;
    ApplyInputDevice();
}

// A new input device: its formats listed, and an open input moved to it.
void DeviceRow::ApplyInputDevice() {
    FillInFormatList();
    ApplyInputChoice();
}

void DeviceRow::OnInFormatChange() {
    const QComboBox* formats = Combo(kIdInputFormat);
    m_app.m_preferences.WriteInt(stored_key::kInFormat,
                                 static_cast<int32_t>(formats->currentData().toUInt()));
    ApplyInputChoice();
}

// The input list's choice applied: an open input is reopened on it with an empty history (the
// old device and format again when the new ones refuse); the analysis follows.
void DeviceRow::ApplyInputChoice() {
    const ParsedFormat f = SelectedFormat(kIdInputFormat);
    const bool open = m_app.m_wave.InputOpen();
    if (!m_window.Report(m_app.m_transport.SelectInput(InputIndex(), f.bits, f.rate, f.channels))) {
        const StreamFormat now = m_app.m_transport.State().analysed;
        SelectCode(Combo(kIdInputFormat),
                   FormatCodeOf(static_cast<uint32_t>(now.rate), static_cast<uint16_t>(now.bits)));
    }
    if (open) m_window.FollowAnalysedFormat();
    m_window.ShowTransport();
}

void DeviceRow::OnOutDeviceChange() {
    const int s = Combo(kIdOutputDevice)->currentIndex();
    if (s < 0) return;
    const bool changed = s != m_app.m_wave.m_outDevice;
    CopyName(m_app.m_curAudioDevOut, Combo(kIdOutputDevice)->itemText(s));
    m_app.m_preferences.WriteString(stored_key::kCurAudioDevOut, m_app.m_curAudioDevOut);
    if (!changed) return;
    const CWave& wave = m_app.m_wave;
    const int previous = wave.m_outDevice;
    const bool generator = m_window.m_generator.On();
    // A file goes on where it was, the generator goes on, on the new device; a device that refuses
    // gives way to the previous one again, with nothing sounding on it unasked.
    if (!m_window.Report(m_app.m_transport.SelectOutput(s, wave.m_outBits, wave.m_outRate))) {
        Combo(kIdOutputDevice)->setCurrentIndex(previous);
        CopyName(m_app.m_curAudioDevOut, Combo(kIdOutputDevice)->itemText(previous));
        m_app.m_preferences.WriteString(stored_key::kCurAudioDevOut, m_app.m_curAudioDevOut);
        if (generator && !wave.InputOpen()) m_window.m_display.EmptySpectrum();
    }
    m_window.ShowTransport();
}

void DeviceRow::OnOutFormatChange() {
    const CWave& wave = m_app.m_wave;
    const int32_t oldRate = wave.m_outRate, oldBits = wave.m_outBits;
    m_outFormatCode = Combo(kIdOutputFormat)->currentData().toUInt();
    const ParsedFormat f = SelectedFormat(kIdOutputFormat);
    const int device = Combo(kIdOutputDevice)->currentIndex();
    const bool generator = m_window.m_generator.On();
    if (!m_window.Report(m_app.m_transport.SelectOutput(device, f.bits, f.rate))) {
        // The previous format again, on the list and on the device.
        SelectCode(Combo(kIdOutputFormat),
                   FormatCodeOf(static_cast<uint32_t>(oldRate), static_cast<uint16_t>(oldBits)));
        if (generator && !wave.InputOpen()) m_window.m_display.EmptySpectrum();
        m_window.ShowTransport();
        return;
    }
    if (generator) {
        m_window.m_generator.RefreshToneScales();
        if (!wave.InputOpen()) m_window.FollowAnalysedFormat();
    }
    m_app.m_preferences.WriteInt(stored_key::kOutFormat, static_cast<int32_t>(m_outFormatCode));
    m_window.RefreshScope();
    m_window.ShowTransport();
}
