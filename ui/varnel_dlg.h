#pragma once
// The analyser window: the main window of the program. Its left column holds the transport buttons and
// the analysis settings, the top row the device and format lists, the rest is the spectrum sheet,
// which shows the spectrum pane the window holds. The window keeps the widgets, wires their handlers
// and answers the window's events; its parts do the rest: the settings column owns the analysis
// settings' lists, the device row the device and format lists, the tick host answers the acquisition
// tick, and the generator control runs the generator with the generator panel.
//
// Every member function runs on the GUI thread unless its comment says otherwise.
#include <QDialog>
#include <QString>
#include <QTimer>
#include <map>
#include <vector>

#include "audio/transport.h"
#include "core/acquisition_tick.h"
#include "display/pane.h"
#include "ui/device_row.h"
#include "ui/generator_control.h"
#include "ui/settings_column.h"
#include "ui/sheet_display.h"
#include "ui/window_tick_host.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class HelpRelay;
class SheetWidget;
class TimerService;

class CVarnelDlg : public QDialog {
  public:
    // The window of app (not shown yet); timers run the acquisition tick.
    explicit CVarnelDlg(CVarnelApp& app, TimerService& timers);
    ~CVarnelDlg() override;

    // ---- Set-up and layout ----
    // Initialises the window in its fixed order and starts the acquisition tick last; 1.
    int OnInitDialog();
    void LayoutControls();

    // ---- Analysis settings ----
    // Every list of the left column and the top row filled and selected from the stored values;
    // nothing opened, no handler run.
    void OnSettingsInit();
    // Asks an open scope panel to rebuild its graticule and repaint.
    void RefreshScope();

    // ---- Transport ----
    void SuspendStreams(bool releaseOutput);
    int RestartStreams();
    void CloseInputFile();
    void OnOpenAudioInput();
    void OnOpenInputWavFile();
    void OnPlay();
    void OnStartSpectrum();
    void OnRecord();
    void StopRecording();
    // The transport buttons of both windows as the transport's state says.
    void ShowTransport();
    // Shows the message of a failed transport operation; true when it succeeded.
    bool Report(const TransportResult& result);
    // While the input is open: the window's title says when its device is gone and for how long.
    void OnInputWatch();
    // The analysed format changed: the filter, the range list, the sheet and the scope follow it.
    void FollowAnalysedFormat();

    // The Help Mode button: switches help mode for the three windows.
    void OnHelpMode();
    // The help table and its tooltip, from the controls where the layout placed them.
    void BuildHelpTable();
    // A new About box over this window, window-modal; returns at once.
    void ShowAboutBox();

    // ---- The generator ----
    // The Generator button: opens the panel (or raises the open one) and hands it the output device.
    void OnGenerator();
    // The file gives way (to the generator), and the input unless keepInput (the loop mode keeps it).
    void CloseSources(bool keepInput);
    // The Scope button: opens the scope panel, or brings the open one to the front.
    void OnScope();

    // ---- Shut-down ----
    // Ends the run: the shut-down order once, then the application's event loop ends. Quit, Escape and
    // the close box all come here.
    void EndRun();
    // Stops every activity in order: timers, streams, file, recording, surfaces, panels.
    void OnDestroy();

    // Controls by id, and typed views of them.
    QWidget* Control(int id) const;
    QComboBox* Combo(int id) const;
    QAbstractButton* Button(int id) const;
    void SetChecked(int id, bool checked);

    CVarnelApp& m_app;
    TimerService& m_timers;
    CSpectrumPane m_pane;  // the spectrum sheet's picture, shown by m_sheet
    WindowTickHost m_tickHost;
    CAcquisitionTick m_tick;
    GeneratorControl m_generator;
    SettingsColumn m_settings;
    SheetDisplay m_display;
    DeviceRow m_devices;
    SheetWidget* m_sheet = nullptr;
    QGroupBox* m_group = nullptr;
    std::map<int, QWidget*> m_controls;
    std::vector<QWidget*> m_topRow;  // the device and format lists and their labels

    // Layout, pixels.
    int m_frameWidth = 0, m_captionHeight = 0;
    int m_buttonHeight = 0, m_buttonWidth = 0;
    int m_windowWidth = 0, m_windowHeight = 0;
    int m_sheetFrameWidth = 0, m_sheetFrameHeight = 0;

    HelpRelay* m_helpRelay = nullptr;  // the help table and tooltip, from the initialisation on

    QString m_inputWavName;  // the open file's name without folder and extension

    bool m_ended = false;  // the run has ended: nothing is shown any more

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void reject() override;

  private:
    void ConnectHandlers();
    void WatchInput(bool on);
    void CloseAudioInput();
    void StartFilePlayback(const QString& path);
    void SetButton(int id, const char* text, bool checked);

    QTimer m_inputWatch;   // 4 times a second while the input is open
    QString m_plainTitle;  // the window's title while the input delivers
};

// The main window while it exists, for the engine's messages; null otherwise. GUI thread.
extern CVarnelDlg* g_hMainWnd;
