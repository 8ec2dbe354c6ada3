/*
 * Moves analysis settings between the widgets, the application state behind the analysis
 * functions, and the preferences. The fill methods go from stored value to state to list
 * selection, while the handlers go from widget to state to store, in several cases storing what
 * the state holds after the call rather than the raw index. Range, log-scale and filter-family
 * changes also run OnHighPassChange, which designs the filter again for the current rate.
 * Selections set from code do not emit the signals the handlers answer, so code that needs a
 * handler's effect calls it directly.
 */
#include "ui/settings_column.h"

#include <QAbstractButton>
#include <QComboBox>
#include <algorithm>

#include "core/analysis_control.h"
#include "core/stored_values.h"
#include "display/range_list.h"
#include "dsp/highpass.h"
#include "res/control_ids.h"
#include "ui/handler_wiring.h"
#include "ui/varnel_dlg.h"

namespace {

constexpr int kFftLengthChoices = 5;  // 1024 .. 16384
// The list runs from 0 to kMaxPeakLabels inclusive, so an index in it is also the label count.
constexpr int kPeakLabelChoices = kMaxPeakLabels + 1;

// Clearing first lets a list be filled more than once without doubling its entries. Qt makes the
// first entry current when items go into an empty list, so callers select the wanted one
// afterwards.
void Refill(QComboBox* list, const QStringList& entries) {
    list->clear();
    list->addItems(entries);
}

}  // namespace

// Only references are kept: the window and its application object must outlive this column.
SettingsColumn::SettingsColumn(CVarnelDlg& window) : m_window(window), m_app(window.m_app) {}

QComboBox* SettingsColumn::Combo(int id) const {
    return m_window.Combo(id);
}

QAbstractButton* SettingsColumn::Button(int id) const {
    return m_window.Button(id);
}

void SettingsColumn::ConnectHandlers() {
    // The widgets are looked up once, while wiring, so the controls must already exist when this
    // runs.
    auto list = [this](int id, void (SettingsColumn::*handler)()) {
        OnActivated(Combo(id), &m_window, this, handler);
    };
    auto click = [this](int id, void (SettingsColumn::*handler)()) {
        OnClicked(Button(id), &m_window, this, handler);
    };
    list(kIdChannelList, &SettingsColumn::OnChannelChange);
    list(kIdRangeList, &SettingsColumn::OnRangeChange);
    list(kIdHighPassList, &SettingsColumn::OnHighPassChange);
    list(kIdFftLengthList, &SettingsColumn::OnFftLengthChange);
    list(kIdWindowList, &SettingsColumn::OnWindowChange);
    list(kIdPeakLabelsList, &SettingsColumn::OnPeakLabelsChange);
    click(kIdBessel, &SettingsColumn::OnBessel);
    click(kIdButterworth, &SettingsColumn::OnButterworth);
    click(kIdLogFreqScale, &SettingsColumn::OnLogFreqScale);
}

void SettingsColumn::FillAnalysisLists() {
    CPreferences& prefs = m_app.m_preferences;

    Refill(Combo(kIdChannelList), {"Left Channel", "Right Channel", "Left + Right", "Differential"});
    analysis::SetChannel(m_app, ReadStoredInt(prefs, stored_key::kFftChannel));
    // The selection comes from the state, not from the stored number, so the list shows the
    // channel the analysis is using.
    Combo(kIdChannelList)->setCurrentIndex(m_app.m_fftChannel);

    // Besides the texts, this restores the stored range and log layout into the analysis state.
    FillRangeList(m_app.m_wave.m_inRate);

    QStringList lengths;
    for (int i = 0; i < kFftLengthChoices; ++i)
        lengths << QString::number(1024 << i);
    Refill(Combo(kIdFftLengthList), lengths);
    // The stored value is an index, not a length: 2 means 1024 << 2 = 4096. The unsigned cast
    // sends negative values to the upper limit too, so -1 becomes 4294967295, then 4, which is
    // 16384.
    const uint32_t lengthIndex =
        std::min<uint32_t>(static_cast<uint32_t>(ReadStoredInt(prefs, stored_key::kFftLength)), 4);
    const int storedLength = 1024 << lengthIndex;
    Combo(kIdFftLengthList)->setCurrentIndex(static_cast<int>(lengthIndex));

    Refill(Combo(kIdWindowList), {"Gauss", "Blackman"});
    const int32_t storedWindow = ReadStoredInt(prefs, stored_key::kWindowType);
    analysis::SetWindowType(m_app, storedWindow);
    // Written back only when the state ended up with another window type than the stored one, so
    // the store and the analysis agree from here on.
    if (m_app.m_windowType != storedWindow) prefs.WriteInt(stored_key::kWindowType, m_app.m_windowType);
    Combo(kIdWindowList)->setCurrentIndex(m_app.m_windowType);

    // Window type and length are both handed over before the explicit set-up. It runs when
    // SetFftLength returns false, so start-up gets its transform whatever length was stored.
    if (!analysis::SetFftLength(m_app, storedLength)) analysis::SetUpTransform(m_app);

    QStringList labelCounts;
    for (int i = 0; i < kPeakLabelChoices; ++i)
        labelCounts << QString::number(i);
    Refill(Combo(kIdPeakLabelsList), labelCounts);
    m_window.m_pane.m_nbPeakLabels = ReadStoredInt(prefs, stored_key::kPeakLabels);
    // A stored count outside 0..kMaxPeakLabels leaves the list with no selection (-1).
    Combo(kIdPeakLabelsList)
        ->setCurrentIndex(m_window.m_pane.m_nbPeakLabels >= 0 &&
                                  m_window.m_pane.m_nbPeakLabels < kPeakLabelChoices
                              ? m_window.m_pane.m_nbPeakLabels
                              : -1);
}

void SettingsColumn::FillHighPassList() {
    CPreferences& prefs = m_app.m_preferences;
    // Entry 0 stands for no filter, so cut-offs are asked for from index 1 on and list index and
    // high-pass choice stay equal.
    QStringList cutOffs{"No Filtering"};
    for (int i = 1; i < kHighPassChoices; ++i)
        cutOffs << QString::asprintf("%d Hz", HighPassCutoffHz(i));
    Refill(Combo(kIdHighPassList), cutOffs);
    // Clamping keeps the choice inside the list: a stored -3 becomes 0, and one past the end
    // becomes the last cut-off.
    analysis::SetHighPass(m_app,
                          std::clamp(ReadStoredInt(prefs, stored_key::kHighPass), 0, kHighPassChoices - 1));
    Combo(kIdHighPassList)->setCurrentIndex(m_app.m_highPassSel);
    // Setting the index runs no handler, so the filter is designed by this direct call, which also
    // stores the clamped choice. The family buttons must be set before it, because the design
    // reads them.
    OnHighPassChange();
}

// Applies the stored range to the analysis first, then fills the list for rate. The log layout has
// its own entry; the linear ones are selected from the down-sampling factor.
void SettingsColumn::FillRangeList(int rate) {
    CPreferences& prefs = m_app.m_preferences;
    int32_t d = ReadStoredInt(prefs, stored_key::kDownSampling);
    const bool logLayout = ReadStoredInt(prefs, stored_key::kLogFreqScale) != 0;
    int selection = kRangeLogEntry;
    if (!logLayout) {
        // Only the factors the linear entries can produce (1 << 0 to 1 << 3) are accepted. A
        // stored 3, for example, is replaced by 1 both here and in the preferences.
        const bool known = d == 1 || d == 2 || d == 4 || d == 8;
        if (!known) {
            d = 1;
            prefs.WriteInt(stored_key::kDownSampling, 1);
        }
        selection = RangeListSelection(d, false);
    }
    analysis::SetRange(m_app, d, logLayout);

    QComboBox* list = Combo(kIdRangeList);
    list->clear();
    m_rangeListRate = 0;
    // A rate without texts leaves the list empty and m_rangeListRate at 0, but the range set above
    // still applies.
    if (RangeListEntry(rate, 0) == nullptr) return;
    for (int i = 0; i < kRangeEntries; ++i)
        list->addItem(QString::fromLatin1(RangeListEntry(rate, i)));
    m_rangeListRate = rate;
    list->setCurrentIndex(selection);
}

// The bounds come from the list itself, so an empty list answers nullptr for every index. The text
// is fetched again for the rate the list was filled with, not for the current one.
const char* SettingsColumn::RangeListText(int index) const {
    if (index < 0 || index >= Combo(kIdRangeList)->count()) return nullptr;
    return RangeListEntry(m_rangeListRate, index);
}

int SettingsColumn::RangeListCurrent() const {
    return Combo(kIdRangeList)->currentIndex();
}

// Also called when the range, the log box or the family changes, with the list untouched: it takes
// the current choice again and redesigns for the current m_sampleRate. Choice 0 is stored, but no
// design is made for it.
void SettingsColumn::OnHighPassChange() {
    analysis::SetHighPass(m_app, Combo(kIdHighPassList)->currentIndex());
    m_app.m_preferences.WriteInt(stored_key::kHighPass, m_app.m_highPassSel);
    if (m_app.m_highPassSel <= 0) return;
    const int cutoff = HighPassCutoffHz(m_app.m_highPassSel);
    // The family is read from the buttons, not from the store. With neither checked, the choice is
    // kept but no filter is designed.
    int family = 0;
    if (Button(kIdBessel)->isChecked())
        family = kHighPassBessel;
    else if (Button(kIdButterworth)->isChecked())
        family = kHighPassButterworth;
    else
        return;
    DesignHighPass(family, cutoff, m_app.m_sampleRate);
}

// Qt updates a button's checked state before it emits clicked, so OnHighPassChange already sees
// the new family.
void SettingsColumn::OnBessel() {
    m_app.m_preferences.WriteInt(stored_key::kHighPassType, kHighPassBessel);
    OnHighPassChange();
}

void SettingsColumn::OnButterworth() {
    m_app.m_preferences.WriteInt(stored_key::kHighPassType, kHighPassButterworth);
    OnHighPassChange();
}

// The tap takes the new channel with its next block; nothing is cleared.
void SettingsColumn::OnChannelChange() {
    analysis::SetChannel(m_app, Combo(kIdChannelList)->currentIndex());
    m_app.m_preferences.WriteInt(stored_key::kFftChannel, m_app.m_fftChannel);
}

// A new range changes what the rings hold (another decimation, or the three rings of the log layout):
// the history is cleared with the decimators, so no spectrum of the old range is shown after it.
void SettingsColumn::OnRangeChange() {
    const int selection = Combo(kIdRangeList)->currentIndex();
    // The index is the exponent of the down-sampling factor: entry 0 gives 1, entry 2 gives 1 << 2
    // = 4. A missing selection (-1) takes the log branch.
    if (selection >= 0 && selection < kRangeLogEntry) {
        analysis::SetRange(m_app, 1 << selection, false);
        m_app.m_preferences.WriteInt(stored_key::kDownSampling, m_app.m_downSampling);
    } else {
        // The stored down-sampling factor is left alone here, so that leaving the log layout can
        // return to the last linear range.
        analysis::SetRange(m_app, 1, true);
    }
    // setChecked does not emit clicked, so bringing the box in line does not run OnLogFreqScale.
    if (Button(kIdLogFreqScale)->isChecked() != (m_app.m_logFreqScale != 0))
        Button(kIdLogFreqScale)->setChecked(m_app.m_logFreqScale != 0);
    m_app.m_preferences.WriteInt(stored_key::kLogFreqScale, m_app.m_logFreqScale);
    OnHighPassChange();
    m_app.m_fft.ClearHistory();
    m_window.m_pane.m_floorRestart = true;
    m_window.m_display.RedrawSheet();
    m_window.RefreshScope();
    m_app.m_wave.ResetDecimators();
}

// The box's way to the same switch as the log entry of the range list; list and box are kept in
// step from both sides.
void SettingsColumn::OnLogFreqScale() {
    if (Button(kIdLogFreqScale)->isChecked()) {
        analysis::SetRange(m_app, 1, true);
        m_app.m_preferences.WriteInt(stored_key::kLogFreqScale, 1);
        Combo(kIdRangeList)->setCurrentIndex(kRangeLogEntry);
    } else {
        analysis::SetRange(m_app, m_app.m_downSampling, false);
        // This must be written before FillRangeList, which reads the flag back to choose the
        // layout; a stale 1 would select the log entry again.
        m_app.m_preferences.WriteInt(stored_key::kLogFreqScale, 0);
        FillRangeList(m_app.m_sampleRate);  // back to the stored range
    }
    m_app.m_fft.ClearHistory();
    m_window.m_pane.m_floorRestart = true;
    m_window.m_display.RedrawSheet();
    OnHighPassChange();
    m_window.RefreshScope();
    m_app.m_wave.ResetDecimators();
}

void SettingsColumn::OnFftLengthChange() {
    const int index = Combo(kIdFftLengthList)->currentIndex();
    // Without a selection the index is -1, and shifting by a negative count is undefined. Index 3
    // gives 1024 << 3 = 8192.
    if (index < 0) return;
    const int n = 1024 << index;
    if (analysis::SetFftLength(m_app, n)) m_window.m_display.RedrawSheet();
    // The index is stored, not the length, because FillAnalysisLists reads it back as a shift
    // count.
    m_app.m_preferences.WriteInt(stored_key::kFftLength, index);
}

// The history stays; the next tick uses the new window.
void SettingsColumn::OnWindowChange() {
    analysis::SetWindowType(m_app, Combo(kIdWindowList)->currentIndex());
    m_app.m_preferences.WriteInt(stored_key::kWindowType, m_app.m_windowType);
}

void SettingsColumn::OnPeakLabelsChange() {
    // The list starts at 0, so the index is the count itself. No redraw is requested here.
    m_window.m_pane.m_nbPeakLabels = Combo(kIdPeakLabelsList)->currentIndex();
    m_app.m_preferences.WriteInt(stored_key::kPeakLabels, m_window.m_pane.m_nbPeakLabels);
}
