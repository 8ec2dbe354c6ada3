/*
 * Carries out the commands on the shown spectrum, whether they come from a shortcut or from the
 * context menu, and draws the text readout above it. The pane holds the averaging, hold, freeze
 * and marker state; the setters change it there and then store it, and the menu takes its check
 * marks from it. Marker and peak-hold changes go through Redraw, which redraws the pane, queues
 * the changed area for painting and refreshes the readout. Exports read the pane too, with the
 * JSON form adding a description of source and settings gathered from the application.
 */
#include "ui/sheet_menu.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QShortcut>

#include "core/stored_values.h"
#include "display/drawing_objects.h"
#include "display/sheet_export.h"
#include "dsp/highpass.h"
#include "ui/file_dialogs.h"
#include "ui/message_box.h"
#include "ui/sheet_widget.h"
#include "ui/varnel_dlg.h"

namespace {

// The position is the averaging value that is passed to the pane and stored, so reordering the
// texts would change what stored settings mean.
const char* const kAveragingTexts[kSpectrumAveragingChoices] = {"Off", "4 Spectra", "16 Spectra", "64 Spectra",
                                                                "Exponential"};
constexpr int kReadoutRightMargin = 10;

}  // namespace

// The shortcuts belong to window but their handlers use this object, so it has to live as long as
// the keys can fire. The strip takes the window's background colour so that it blends in with the
// title line.
SheetActions::SheetActions(CVarnelDlg& dlg, QWidget* window)
    : m_dlg(dlg), m_strip(window->palette().color(QPalette::Window)) {
    auto* save = new QShortcut(QKeySequence::Save, window);
    QObject::connect(save, &QShortcut::activated, window, [this] { AskAndSave(QStringLiteral("png")); });
    auto* copy = new QShortcut(QKeySequence::Copy, window);
    QObject::connect(copy, &QShortcut::activated, window, [this] { CopyPeakTable(); });
    // Escape otherwise ends the program: it clears the markers only while there are some.
    m_escape = new QShortcut(Qt::Key_Escape, window);
    // RefreshReadout enables it once the marker count is above zero.
    m_escape->setEnabled(false);
    QObject::connect(m_escape, &QShortcut::activated, window, [this] { ClearMarkers(); });
}

SheetActions::~SheetActions() = default;

// Calls the pane's setters directly rather than the ones below, so loading writes nothing back to
// the preferences.
void SheetActions::LoadStored() {
    CPreferences& prefs = m_dlg.m_app.m_preferences;
    m_dlg.m_pane.SetAveraging(ReadStoredInt(prefs, stored_key::kSpectrumAveraging));
    m_dlg.m_pane.SetPeakHold(ReadStoredInt(prefs, stored_key::kPeakHold) != 0);
    m_dlg.m_pane.SetFrozen(ReadStoredInt(prefs, stored_key::kFreeze) != 0);
}

void SheetActions::SetAveraging(int averaging) {
    m_dlg.m_pane.SetAveraging(averaging);
    // The value is read back from the pane, so the store holds the averaging in use even if it
    // differs from the argument.
    m_dlg.m_app.m_preferences.WriteInt(stored_key::kSpectrumAveraging, m_dlg.m_pane.m_shown.Averaging());
}

// Redraws from the spectrum already held, so the change shows without waiting for the next one.
void SheetActions::SetPeakHold(bool on) {
    m_dlg.m_pane.SetPeakHold(on);
    m_dlg.m_app.m_preferences.WriteInt(stored_key::kPeakHold, on ? 1 : 0);
    Redraw();
}

void SheetActions::SetFrozen(bool on) {
    m_dlg.m_pane.SetFrozen(on);
    m_dlg.m_app.m_preferences.WriteInt(stored_key::kFreeze, on ? 1 : 0);
}

void SheetActions::PlaceMarker(QPoint panePos) {
    // Redrawn only when the pane reports that the click changed its markers.
    if (m_dlg.m_pane.PlaceMarker(panePos)) Redraw();
}

void SheetActions::ClearMarkers() {
    m_dlg.m_pane.ClearMarkers();
    // The redraw ends in RefreshReadout, which turns the Escape shortcut off again now that no
    // marker is left.
    Redraw();
}

void SheetActions::PointerAt(const std::optional<QPoint>& panePos) {
    // The position is remembered because a new spectrum changes the readout under a pointer that
    // has not moved; the paint then refreshes it from here. An empty value means the pointer has
    // left the sheet.
    m_pointer = panePos;
    RefreshReadout();
}

// The strip is as wide as its text and stands right-aligned in the group box's title line, over the
// box's frame as the title does; without text it is hidden.
void SheetActions::RefreshReadout() {
    // Done before the early return below, so the key follows the marker count even when the text
    // stays the same.
    m_escape->setEnabled(m_dlg.m_pane.m_markers.Count() > 0);
    const std::string text = m_dlg.m_pane.ReadoutText(m_pointer);
    // The label test matters on the first call: an empty text equals the initial m_readoutText,
    // yet the label still has to be made.
    if (text == m_readoutText && m_readout != nullptr) return;
    m_readoutText = text;
    QGroupBox* group = m_dlg.m_group;
    if (group == nullptr) return;
    if (m_readout == nullptr) {
        // The group box is the label's Qt parent and deletes it.
        m_readout = new QLabel(group);
        m_readout->setObjectName(QStringLiteral("spectrumReadout"));
    }
    if (text.empty()) {
        m_readout->hide();
        return;
    }
    // A space of background either side keeps the text off the frame line.
    const std::string padded = " " + text + " ";
    // Each byte of the text takes one fixed-width cell, so a 20-character readout with its two
    // spaces is 22 cells wide.
    const int width = static_cast<int>(padded.size()) * kFontCellWidth;
    const QImage& strip = m_strip.Render(padded, width);
    m_readout->setPixmap(QPixmap::fromImage(strip));
    // The left edge is counted back from the right: in a box 600 wide, a strip of 176 starts at
    // 600 - 176 - 10 = 414.
    m_readout->setGeometry(group->width() - width - kReadoutRightMargin, 0, width, strip.height());
    m_readout->show();
    m_readout->raise();
}

// The pane drawn again from the spectrum it holds, and what changed shown.
void SheetActions::Redraw() {
    m_dlg.m_pane.RedrawShown();
    // Taken after the redraw, so it covers what that redraw changed. update() only queues the
    // paint, unlike the immediate repaint of the spectrum paint.
    const QRegion changed = m_dlg.m_pane.TakeChangedRegion();
    if (m_dlg.m_sheet != nullptr && !changed.isEmpty()) m_dlg.m_sheet->update(changed);
    RefreshReadout();
}

// The suffix is only the default offered to the dialog. The name that comes back decides the
// format, so a .json name typed after choosing CSV is saved as JSON.
bool SheetActions::AskAndSave(const QString& defaultSuffix) {
    const std::optional<QString> path =
        AskSaveSpectrumFile(&m_dlg, QString::fromLocal8Bit(m_dlg.m_app.m_defaultDir), defaultSuffix);
    // Cancelling is silent; only a failed write shows a message, though both return false.
    if (!path) return false;
    if (SaveTo(*path)) return true;
    ShowMessageBox(&m_dlg, QStringLiteral("Could not write %1").arg(*path), QStringLiteral("Save Spectrum"),
                   QMessageBox::Warning);
    return false;
}

bool SheetActions::SaveTo(const QString& path) {
    // Only the part after the last dot counts, in any letter case: "run.2.CSV" is saved as CSV.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("csv")) return WriteTextFile(path, SpectrumCsv(m_dlg.m_pane));
    if (suffix == QLatin1String("json")) return WriteTextFile(path, AnalysisJson(m_dlg.m_pane, Context()).dump(2) + "\n");
    return SavePaneSurface(m_dlg.m_pane, path);
}

void SheetActions::CopyPeakTable() {
    QApplication::clipboard()->setText(QString::fromStdString(PeakTableText(m_dlg.m_pane)));
}

// The window's source and settings in the terms of the command-line analysis.
AnalysisContext SheetActions::Context() const {
    const CVarnelApp& app = m_dlg.m_app;
    // The order matches the entries of the channel list, since m_fftChannel indexes both.
    const char* channels[] = {"left", "right", "sum", "diff"};
    const char* ranges[] = {"0", "1", "2", "3"};
    AnalysisContext c;
    const CWave& wave = app.m_wave;
    if (wave.WavFileOpen()) {
        c.path = (m_dlg.m_inputWavName + ".wav").toStdString();
        // Bytes per frame: 2 channels of 16 bits give 2 * 16 / 8 = 4, so 400000 data bytes are
        // 100000 frames. The lower limit of 1 prevents a division by zero when the format fields
        // are 0.
        const uint32_t frameBytes = static_cast<uint32_t>(std::max(1, wave.m_fileChannels * wave.m_fileBits / 8));
        c.frames = wave.m_dataLength / frameBytes;
    }
    c.channels = app.m_channels;
    c.bits = app.m_bits;
    c.rate = app.m_sampleRate;
    c.channel = channels[std::clamp<int>(app.m_fftChannel, 0, 3)];
    // Turns the down-sampling factor back into its exponent: for 4 the loop passes 1 and 2 and
    // stops at d = 2. It is capped at 3, the last entry of ranges.
    int d = 0;
    while (d < 3 && (1 << d) < app.m_downSampling)
        ++d;
    c.range = app.m_logFreqScale ? "log" : ranges[d];
    c.highpassHz = app.m_highPassSel > 0 ? HighPassCutoffHz(app.m_highPassSel) : 0;
    // Taken from the store, not the buttons; a value other than kHighPassBessel is reported as
    // Butterworth.
    c.family = m_dlg.m_app.m_preferences.ReadInt(stored_key::kHighPassType, 2) == kHighPassBessel ? "bessel"
                                                                                                 : "butterworth";
    c.fft = app.m_fftLength;
    c.window = app.m_windowType == kWindowGauss ? "gauss" : "blackman";
    c.labels = m_dlg.m_pane.m_nbPeakLabels;
    c.dynamicFloor = m_dlg.m_pane.m_dynNoiseFloor != 0;
    c.linearAmp = app.m_linearAmp != 0;
    // The clamp keeps the index inside the zoom table.
    c.zoom = m_dlg.m_pane.m_ampZoom[std::clamp(m_dlg.m_pane.m_zoomIndex, 0, kZoomSteps - 1)];
    c.averaging = m_dlg.m_pane.m_shown.Averaging();
    return c;
}

// Expects a fresh menu for each opening: check marks and enabled states are read from the pane
// once, here, and not updated afterwards.
void SheetActions::FillMenu(QMenu& menu) {
    QMenu* averaging = menu.addMenu(QStringLiteral("Averaging"));
    // An action group is exclusive by default, so one averaging choice is checked at a time. It is
    // freed with the submenu.
    auto* group = new QActionGroup(averaging);
    for (int i = 0; i < kSpectrumAveragingChoices; ++i) {
        // i is captured by value, because the action fires after the loop has ended.
        QAction* action = averaging->addAction(QString::fromLatin1(kAveragingTexts[i]), [this, i] { SetAveraging(i); });
        action->setCheckable(true);
        action->setChecked(m_dlg.m_pane.m_shown.Averaging() == i);
        group->addAction(action);
    }
    // Qt toggles a checkable action before reporting it, so on is already the new state.
    QAction* hold = menu.addAction(QStringLiteral("Peak Hold"), [this](bool on) { SetPeakHold(on); });
    hold->setCheckable(true);
    hold->setChecked(m_dlg.m_pane.m_peakHold);
    QAction* freeze = menu.addAction(QStringLiteral("Freeze"), [this](bool on) { SetFrozen(on); });
    freeze->setCheckable(true);
    freeze->setChecked(m_dlg.m_pane.m_frozen);
    QAction* clear = menu.addAction(QStringLiteral("Clear Markers"), [this] { ClearMarkers(); });
    // Shows the key beside the entry; with no menu open, the constructor's shortcuts answer the
    // keys.
    clear->setShortcut(Qt::Key_Escape);
    clear->setEnabled(m_dlg.m_pane.m_markers.Count() > 0);
    menu.addSeparator();
    QAction* png = menu.addAction(QStringLiteral("Save as PNG..."), [this] { AskAndSave(QStringLiteral("png")); });
    png->setShortcut(QKeySequence::Save);
    menu.addAction(QStringLiteral("Save as CSV..."), [this] { AskAndSave(QStringLiteral("csv")); });
    menu.addAction(QStringLiteral("Save as JSON..."), [this] { AskAndSave(QStringLiteral("json")); });
    QAction* copy = menu.addAction(QStringLiteral("Copy Peak Table"), [this] { CopyPeakTable(); });
    copy->setShortcut(QKeySequence::Copy);
}
