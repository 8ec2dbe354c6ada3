// The analysis settings of the analyser window's left column: the lists filled from the preferences,
// and one handler per control, each storing its value at once.
#include <QAbstractButton>
#include <QComboBox>
#include <algorithm>

#include "core/stored_values.h"
#include "display/range_list.h"
#include "dsp/highpass.h"
#include "res/control_ids.h"
#include "ui/scope.h"
#include "ui/varnel_dlg.h"

namespace {

constexpr int kFftLengthChoices = 5;  // 1024 .. 16384
constexpr int kPeakLabelChoices = kMaxPeakLabels + 1;

void Refill(QComboBox* list, const QStringList& entries) {
    list->clear();
    list->addItems(entries);
}

}  // namespace

// Every list filled and selected from the stored values; nothing opened, no handler run.
void CVarnelDlg::OnSettingsInit() {
    CPreferences& prefs = m_app.m_preferences;

    Refill(Combo(kIdChannelList), {"Left Channel", "Right Channel", "Left + Right", "Differential"});
    m_app.m_fftChannel = std::clamp(ReadStoredInt(prefs, "FFTChannel"), 0, 3);
    Combo(kIdChannelList)->setCurrentIndex(m_app.m_fftChannel);

    FillRangeList(m_app.m_wave.m_inRate);

    QStringList lengths;
    for (int i = 0; i < kFftLengthChoices; ++i)
        lengths << QString::number(1024 << i);
    Refill(Combo(kIdFftLengthList), lengths);
    const uint32_t lengthIndex =
        std::min<uint32_t>(static_cast<uint32_t>(ReadStoredInt(prefs, "FFT_LENGTH")), 4);
    m_app.m_fftLength = 1024 << lengthIndex;
    Combo(kIdFftLengthList)->setCurrentIndex(static_cast<int>(lengthIndex));

    Refill(Combo(kIdWindowList), {"Gauss", "Blackman"});
    const int32_t storedWindow = ReadStoredInt(prefs, "WindowType");
    m_app.m_windowType = std::clamp(storedWindow, 0, 1);
    if (m_app.m_windowType != storedWindow) prefs.WriteInt("WindowType", m_app.m_windowType);
    Combo(kIdWindowList)->setCurrentIndex(m_app.m_windowType);

    m_app.m_fft.ComputeWindow(m_app.m_windowType, m_app.m_fftLength);
    m_app.m_fft.Setup(m_app.m_fftLength);

    QStringList labelCounts;
    for (int i = 0; i < kPeakLabelChoices; ++i)
        labelCounts << QString::number(i);
    Refill(Combo(kIdPeakLabelsList), labelCounts);
    m_nbPeakLabels = ReadStoredInt(prefs, "m_nbPeakLabels");
    Combo(kIdPeakLabelsList)
        ->setCurrentIndex(m_nbPeakLabels >= 0 && m_nbPeakLabels < kPeakLabelChoices ? m_nbPeakLabels : -1);

    InitInputDevices();

    QStringList cutOffs{"No Filtering"};
    for (int i = 1; i < kHighPassChoices; ++i)
        cutOffs << QString::asprintf("%d Hz", HighPassCutoffHz(i));
    Refill(Combo(kIdHighPassList), cutOffs);
    m_app.m_highPassSel = std::clamp(ReadStoredInt(prefs, "HighPass"), 0, kHighPassChoices - 1);
    Combo(kIdHighPassList)->setCurrentIndex(m_app.m_highPassSel);
    OnHighPassChange();

    InitOutputDevices();
}

void CVarnelDlg::FillRangeList(int rate) {
    CPreferences& prefs = m_app.m_preferences;
    int32_t d = ReadStoredInt(prefs, "DownSampling");
    m_app.m_logFreqScale = ReadStoredInt(prefs, "LogFreqScale");
    int selection = kRangeLogEntry;
    if (m_app.m_logFreqScale == 0) {
        const bool known = d == 1 || d == 2 || d == 4 || d == 8;
        if (!known) {
            d = 1;
            prefs.WriteInt("DownSampling", 1);
        }
        selection = RangeListSelection(d, false);
    }
    m_app.m_downSampling = d;

    QComboBox* list = Combo(kIdRangeList);
    list->clear();
    m_rangeListRate = 0;
    if (RangeListEntry(rate, 0) == nullptr) return;
    for (int i = 0; i < kRangeEntries; ++i)
        list->addItem(QString::fromLatin1(RangeListEntry(rate, i)));
    m_rangeListRate = rate;
    list->setCurrentIndex(selection);
}

const char* CVarnelDlg::RangeListText(int index) const {
    if (index < 0 || index >= Combo(kIdRangeList)->count()) return nullptr;
    return RangeListEntry(m_rangeListRate, index);
}

int CVarnelDlg::RangeListCurrent() const {
    return Combo(kIdRangeList)->currentIndex();
}

void CVarnelDlg::OnHighPassChange() {
    m_app.m_highPassSel = Combo(kIdHighPassList)->currentIndex();
    m_app.m_preferences.WriteInt("HighPass", m_app.m_highPassSel);
    if (m_app.m_highPassSel <= 0) return;
    const int cutoff = HighPassCutoffHz(m_app.m_highPassSel);
    int family = 0;
    if (Button(kIdBessel)->isChecked())
        family = kHighPassBessel;
    else if (Button(kIdButterworth)->isChecked())
        family = kHighPassButterworth;
    else
        return;
    DesignHighPass(family, cutoff, m_app.m_sampleRate);
}

void CVarnelDlg::OnBessel() {
    m_app.m_preferences.WriteInt("HIGHPASSTYPE", kHighPassBessel);
    OnHighPassChange();
}

void CVarnelDlg::OnButterworth() {
    m_app.m_preferences.WriteInt("HIGHPASSTYPE", kHighPassButterworth);
    OnHighPassChange();
}

// The tap takes the new channel with its next block; nothing is cleared.
void CVarnelDlg::OnChannelChange() {
    m_app.m_fftChannel = Combo(kIdChannelList)->currentIndex();
    m_app.m_preferences.WriteInt("FFTChannel", m_app.m_fftChannel);
}

// A new range changes what the rings hold (another decimation, or the three rings of the log layout):
// the history is cleared with the decimators, so no spectrum of the old range is shown after it.
void CVarnelDlg::OnRangeChange() {
    const int selection = Combo(kIdRangeList)->currentIndex();
    if (selection >= 0 && selection < kRangeLogEntry) {
        m_app.m_downSampling = 1 << selection;
        m_app.m_preferences.WriteInt("DownSampling", m_app.m_downSampling);
        m_app.m_logFreqScale = 0;
    } else {
        m_app.m_downSampling = 1;
        m_app.m_logFreqScale = 1;
    }
    SetChecked(kIdLogFreqScale, m_app.m_logFreqScale != 0);
    m_app.m_preferences.WriteInt("LogFreqScale", m_app.m_logFreqScale);
    OnHighPassChange();
    m_app.m_fft.ClearHistory();
    m_floorRestart = true;
    RedrawSheet();
    RefreshScope();
    m_app.m_wave.ResetDecimators();
}

void CVarnelDlg::OnLogFreqScale() {
    if (Button(kIdLogFreqScale)->isChecked()) {
        m_app.m_logFreqScale = 1;
        m_app.m_preferences.WriteInt("LogFreqScale", 1);
        m_app.m_downSampling = 1;
        Combo(kIdRangeList)->setCurrentIndex(kRangeLogEntry);
    } else {
        m_app.m_logFreqScale = 0;
        m_app.m_preferences.WriteInt("LogFreqScale", 0);
        FillRangeList(m_app.m_sampleRate);  // back to the stored range
    }
    m_app.m_fft.ClearHistory();
    m_floorRestart = true;
    RedrawSheet();
    OnHighPassChange();
    RefreshScope();
    m_app.m_wave.ResetDecimators();
}

void CVarnelDlg::OnFftLengthChange() {
    const int index = Combo(kIdFftLengthList)->currentIndex();
    if (index < 0) return;
    const int n = 1024 << index;
    if (n != m_app.m_fftLength) {
        m_app.m_fftLength = n;
        m_app.m_fft.ComputeWindow(m_app.m_windowType, n);
        m_app.m_fft.Setup(n);
        RedrawSheet();
    }
    m_app.m_preferences.WriteInt("FFT_LENGTH", index);
}

// The history stays; the next tick uses the new window.
void CVarnelDlg::OnWindowChange() {
    m_app.m_windowType = Combo(kIdWindowList)->currentIndex();
    m_app.m_fft.ComputeWindow(m_app.m_windowType, m_app.m_fftLength);
    m_app.m_preferences.WriteInt("WindowType", m_app.m_windowType);
}

void CVarnelDlg::OnPeakLabelsChange() {
    m_nbPeakLabels = Combo(kIdPeakLabelsList)->currentIndex();
    m_app.m_preferences.WriteInt("m_nbPeakLabels", m_nbPeakLabels);
}

// The scope panel comes later; while there is none there is nothing to refresh.
void CVarnelDlg::RefreshScope() {
    if (CScope* scope = m_tickHost.Scope()) {
        scope->m_rebuildGraticule = true;
        scope->OnPaint();
    }
}
