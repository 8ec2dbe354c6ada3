#pragma once
// The top row of the analyser window: the input and output device lists and their format lists. It
// fills them from the devices found and the stored choices, answers their handlers, and hands each
// choice to the transport, which opens the devices. Every entry of a format list carries its format
// code; the code, not the text, says the format.
//
// Every member function runs on the GUI thread.
#include <cstdint>

#include "ui/format_text.h"

class CVarnelApp;
class CVarnelDlg;
class QComboBox;

class DeviceRow {
  public:
    explicit DeviceRow(CVarnelDlg& window);
    DeviceRow(const DeviceRow&) = delete;
    DeviceRow& operator=(const DeviceRow&) = delete;

    // Handlers answer what the user picked; lists that code sets run none.
    void ConnectHandlers();

    // The device steps of the settings initialisation: the input list and its formats, then the
    // output's.
    void InitInputDevices();
    void InitOutputDevices();
    void FillInFormatList();
    void FillOutFormatList();
    // Selects the output format of a source's width and rate and disables the list.
    void LockOutFormat(int bits, int rate);
    // The rate, channels and bits of a format list's selected entry, from the code it carries.
    ParsedFormat SelectedFormat(int listId) const;

    // ---- Handlers ----
    void OnInDeviceChange();
    void OnInFormatChange();
    void OnOutDeviceChange();
    void OnOutFormatChange();

  private:
    void ParseInFormat();
    void ParseOutFormat();
    void ApplyInputDevice();
    void ApplyInputChoice();
    int InputIndex() const;
    QComboBox* Combo(int id) const;

    CVarnelDlg& m_window;
    CVarnelApp& m_app;
    int m_inDeviceIndex = 0, m_outDeviceIndex = 0;  // the entries that matched the stored names
    uint32_t m_outFormatCode = 0;
};
