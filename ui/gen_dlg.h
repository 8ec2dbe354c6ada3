#pragma once
// The generator panel: the four tones, the noise and the global level of the synthesis engine, its
// Start/Stop switch and the saturation lamp. A top-level window without a Qt parent, so that it does
// not stay pinned above the main window; the main window opens it and it lives until closed.
//
// Every member function runs on the GUI thread. Its timers (the 500 ms lamp and the one pending 1 s
// save) are GUI-thread timers owned by the panel, so none of them outlives it or holds its pointer.
#include <QDialog>
#include <QTimer>
#include <cstdint>
#include <map>

#include "gen/generator_settings.h"

class CVarnelApp;
class GeneratorControl;
struct TransportLook;
class HelpRelay;
class QAbstractButton;
class QComboBox;
class QLineEdit;
class QSlider;

// The routing radio columns "Left", "Right", "L+ R", "L- R", "None" and the modes they stand for.
inline constexpr int32_t kRoutingColumnMode[5] = {kOutLeft, kOutRight, kOutBoth, kOutOpposite, kOutNone};

class CGenDlg : public QDialog {
  public:
    // The panel of app, run through control (which also receives its close notice). Not shown yet.
    CGenDlg(CVarnelApp& app, GeneratorControl* control);
    ~CGenDlg() override;

    // Initialises the panel in its fixed order (settings loaded, engine prepared, controls filled,
    // lamp timer started); 1.
    int OnInitDialog();

    // ---- Tones and levels ----
    // A slider's value changed (or pos -1 was forced): acts only when the position differs from
    // the last one seen.
    void UpdateFrequencyFromSlider(int tone);
    void UpdateLevelFromSlider(int source);  // 0..3 tones, 4 noise, 5 global
    void OnScaleChange(int tone);
    // The tone's limits for the current rate: slider range and position, edit text, a save.
    void RefreshToneScale(int tone);
    // After the engine was prepared for another rate: every tone's slider takes the new limits.
    void RefreshAllToneScales();
    // Reads every edit box into the settings (Enter, or an edit losing the focus) and saves.
    void CommitAllEdits();
    void CommitToneEdits(int source);  // 0..3 tones (frequency and level), 4 noise (level)

    // ---- Routing, waveform, noise, filter ----
    void OnRouting(int source, int column);
    void OnWaveform(int tone, int waveform);
    void OnNoiseColour(bool pink);
    void On20kFilter();
    void OnDither();

    // ---- Run control ----
    void OnStartStop();
    void StopGenerator();
    // Start/Stop and the lamp as the transport's state says.
    void ShowRunState(const TransportLook& look);
    // The lamp's period: red after a clipped frame, green after a period without one.
    void OnSaturationTimer();
    void OnSaveTimer();
    // Restores the panel if minimised and raises it without moving it; 0.
    int BringToFront();

    // The close sequence, once, whichever way the panel is closed (Close, Escape, the close box, the
    // main window going): edits committed, timers stopped, settings saved, the main window told, the
    // flags cleared; the object is deleted later by the event loop.
    void ClosePanel();
    // The control goes before this panel (a panel closed but not yet deleted when the window goes):
    // the panel no longer calls it.
    void ForgetControl(const GeneratorControl* control) {
        if (m_control == control) m_control = nullptr;
    }
    // Stops the lamp timer (the main window's shut-down stops every timer first).
    void KillSaturationTimer();

    // Controls by id, and typed views of them.
    QWidget* Control(int id) const;
    QSlider* Slider(int id) const;
    QLineEdit* Edit(int id) const;
    QComboBox* Combo(int id) const;
    QAbstractButton* Button(int id) const;

    bool SaveTimerPending() const { return m_saveTimer.isActive(); }
    bool LampRed() const { return m_lampRed; }
    QTimer* LampTimer() { return &m_saturationTimer; }

    HelpRelay* m_helpRelay = nullptr;  // the help table and tooltip, from the initialisation on

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

  private:
    void ConnectHandlers();
    void GroupRadioRows();
    void StartSaveTimer();
    void ShowFrequencyText(int tone);
    // Sets a slider without its change notification.
    void SetSliderQuietly(int id, int min, int max, int pos);
    void SetLamp(bool red);
    void OnDestroy();

    CVarnelApp& m_app;
    GeneratorControl* m_control;
    std::map<int, QWidget*> m_controls;
    QTimer m_saturationTimer;
    QTimer m_saveTimer;
    bool m_closed = false;
    bool m_lampRed = false;
    // The slider positions last acted on; -1 makes the next look act whatever the position.
    int32_t m_freqSliderPos[kGenTones] = {};
    int32_t m_levelSliderPos[kGenLevels] = {};
};
