#pragma once
// The generator's run control, one object that the analyser window and the generator panel both call:
// the Generator button hands the output device to the generator and opens the panel; the panel's
// Start, Stop and close come here to switch the analyser to the generator's signal and back. The
// transport does the hand-over; the window shows the result.
//
// Every member function runs on the GUI thread.
class CGenDlg;
class CVarnelApp;
class CVarnelDlg;
struct TransportLook;

class GeneratorControl {
  public:
    explicit GeneratorControl(CVarnelDlg& window);
    // A panel that still names this control (closed, its deletion pending) stops calling it.
    ~GeneratorControl();
    GeneratorControl(const GeneratorControl&) = delete;
    GeneratorControl& operator=(const GeneratorControl&) = delete;

    // The open panel, null when there is none.
    CGenDlg* Panel() const { return m_panel; }
    // The generator streams or is switched on.
    bool On() const;

    // ---- The window's side ----
    // The Generator button: opens the panel (or raises the open one) and hands it the output device.
    void OpenPanel();
    // The panel made elsewhere (a test's) becomes the open one.
    void Adopt(CGenDlg* panel) { m_panel = panel; }
    // The generator takes the output device in the chosen output format (Ready) and the analyser
    // follows it. A device that refuses leaves it Ready without a device; Start tries again.
    void StartGeneratorOutput();
    // The output rate changed: the open panel's tone scales take the new limits.
    void RefreshToneScales();
    // Start/Stop and the lamp of the open panel as the transport's state says.
    void ShowRunState(const TransportLook& look);
    // The shut-down: the lamp stops with the other timers; later the panel closes and goes at once.
    void StopLamp();
    void ClosePanel();

    // ---- The panel's side ----
    // Start: the input and the file give way, the generator plays and is analysed. False when the
    // device refused: its message was shown, during which the panel may have closed, so the caller
    // must not touch the panel afterwards unless it still exists.
    bool RunGenerator();
    // Stop: the synthesis goes quiet, the analyser starts again from nothing.
    void HaltGenerator();
    // The panel's close sequence: the output stays open, the analyser and Record return to the main
    // window.
    void OnGeneratorClosed(const CGenDlg* panel);
    // The panel object goes: when it is the open one, the generator lets the output go.
    void PanelDestroyed(const CGenDlg* panel);

  private:
    // The analyser shows the generator's own signal, at the output format.
    void AnalyseGenerator();

    CVarnelDlg& m_window;
    CVarnelApp& m_app;
    CGenDlg* m_panel = nullptr;
};
