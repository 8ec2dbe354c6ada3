#pragma once
// The analysis settings of the analyser window's left column: the channel, frequency-range, high-pass,
// FFT-length, window and peak-label lists, the high-pass family and the log-scale box. It fills its
// lists from the preferences and answers their handlers, each storing its value at once under the
// key core/stored_values.h names.
//
// Every member function runs on the GUI thread.
#include "display/range_list.h"

class CVarnelApp;
class CVarnelDlg;
class QAbstractButton;
class QComboBox;

class SettingsColumn : public RangeListView {
  public:
    explicit SettingsColumn(CVarnelDlg& window);
    SettingsColumn(const SettingsColumn&) = delete;
    SettingsColumn& operator=(const SettingsColumn&) = delete;

    // Handlers answer what the user did (activated, clicked); lists and boxes that code sets run none.
    void ConnectHandlers();
    // The lists the settings initialisation fills before the devices, selected from the stored values:
    // channel, frequency range, FFT length, window, peak labels. Nothing opened, no handler run.
    void FillAnalysisLists();
    // The high-pass list, after the input device (the filter's design takes the analysed rate).
    void FillHighPassList();

    // ---- The frequency-range list (control 1011) as the sheet reads it ----
    void FillRangeList(int rate) override;
    const char* RangeListText(int index) const override;
    int RangeListCurrent() const override;

    // ---- Handlers ----
    void OnHighPassChange();
    void OnBessel();
    void OnButterworth();
    void OnChannelChange();
    void OnRangeChange();
    void OnLogFreqScale();
    void OnFftLengthChange();
    void OnWindowChange();
    void OnPeakLabelsChange();

  private:
    QComboBox* Combo(int id) const;
    QAbstractButton* Button(int id) const;

    CVarnelDlg& m_window;
    CVarnelApp& m_app;
    int m_rangeListRate = 0;  // the rate the range list was filled for, 0 while it is empty
};
