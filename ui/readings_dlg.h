#pragma once
// The readings panel: a top-level window (no Qt parent) beside the main window with the readings of
// the analysed channel: the fundamental's frequency and level large, then THD, THD+N, SINAD, SNR, the
// noise (plain and A-weighted), IMD when two tones are present, the harmonics H2..H10 as a bar chart,
// and, while the loop runs, the clock offset and the loop's latency. Its own feed reads the tick's
// history about five times a second on a thread of its own (core/readings_feed.h). The values can be
// selected; Ctrl+C copies every reading as text. It also carries the loop mode's box.
//
// Every member function runs on the GUI thread.
#include <QDialog>
#include <QTimer>
#include <functional>

#include "core/readings_feed.h"
#include "core/readings_text.h"

class CVarnelApp;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class HarmonicBars;

class CReadingsDlg : public QDialog {
  public:
    // The Readings button: opens the panel beside mainWindow (or where it was last), or brings the
    // open one to the front, restored from minimised. The panel closes when mainWindow goes.
    // transportChanged runs when the panel's loop box changed what the transport does, so the main
    // window's buttons follow at once.
    static void OpenOrRaise(CVarnelApp& app, QWidget* mainWindow, std::function<void()> transportChanged);
    // The open panel, null when there is none.
    static CReadingsDlg* Open();

    explicit CReadingsDlg(CVarnelApp& app);
    ~CReadingsDlg() override;

    // Takes the feed's newest readings (and the transport's loop state) and shows them.
    void Refresh();
    // Shows frame as the readings of the moment.
    void ShowFrame(const ReadingsFrame& frame, const LoopInfo& loop);
    void OnRestore();
    void OnAveraging();
    void OnLoopMode();
    void CopyAll();
    // The one close sequence: the feed stops, the place is stored, the window hides.
    void CloseReadings();

    CReadingsFeed& Feed() { return m_feed; }
    const ReadingsTexts& Texts() const { return m_texts; }

    QLabel* m_frequency = nullptr;
    QLabel* m_level = nullptr;
    QLabel* m_status = nullptr;
    QComboBox* m_averaging = nullptr;
    QCheckBox* m_loopMode = nullptr;
    HarmonicBars* m_bars = nullptr;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

  private:
    void BuildRows();
    void PlaceBeside(QWidget* mainWindow);

    CVarnelApp& m_app;
    CReadingsFeed m_feed;
    QTimer m_timer;
    ReadingsFrame m_frame;
    ReadingsTexts m_texts;
    QGridLayout* m_grid = nullptr;
    std::vector<std::pair<QLabel*, QLabel*>> m_rowLabels;
    bool m_closed = false;
    std::function<void()> m_transportChanged;
};
