#pragma once
// What the user does with the spectrum on the sheet beyond looking at it: the sheet's context menu
// (averaging, peak hold, freeze, clearing the markers, saving and copying), its keys (Ctrl+S saves,
// Ctrl+C copies the peak table, Escape clears the markers while there are any) and the readout strip
// in the title line of the spectrum's group box. The choices are stored as they are made.
#include <QString>
#include <optional>
#include <string>

#include "display/sheet_cursor.h"

class CVarnelDlg;
class QLabel;
class QMenu;
class QPoint;
class QShortcut;
class QWidget;
struct AnalysisContext;

class SheetActions {
  public:
    // The keys act in window (the analyser window).
    SheetActions(CVarnelDlg& dlg, QWidget* window);
    ~SheetActions();

    // Averaging, peak hold and freeze as the store has them.
    void LoadStored();
    void SetAveraging(int averaging);
    void SetPeakHold(bool on);
    void SetFrozen(bool on);

    // A click on the sheet away from the zoom buttons: the next marker.
    void PlaceMarker(QPoint panePos);
    void ClearMarkers();
    // The pointer over the sheet at panePos, or gone from it.
    void PointerAt(const std::optional<QPoint>& panePos);
    // The readout shown again for the spectrum drawn now.
    void RefreshReadout();

    // The file dialog, then the spectrum saved in the format of the name's extension; false when
    // cancelled or not written.
    bool AskAndSave(const QString& defaultSuffix);
    // PNG, CSV or JSON by path's extension (PNG for any other); false when it cannot be written.
    bool SaveTo(const QString& path);
    void CopyPeakTable();

    void FillMenu(QMenu& menu);
    // The readout's text as shown now.
    const std::string& ReadoutText() const { return m_readoutText; }
    QLabel* Readout() const { return m_readout; }

  private:
    void Redraw();
    AnalysisContext Context() const;

    CVarnelDlg& m_dlg;
    std::optional<QPoint> m_pointer;
    QLabel* m_readout = nullptr;  // made at first use, in the group box's title line
    ReadoutStrip m_strip;
    std::string m_readoutText;
    QShortcut* m_escape = nullptr;
};
