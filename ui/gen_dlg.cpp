// The generator panel: construction, initialisation, the close sequence and control lookup.
#include "ui/gen_dlg.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include "core/stored_values.h"
#include "core/app.h"
#include "core/generator_prefs.h"
#include "res/control_ids.h"
#include "ui/gen_icons.h"
#include "ui/generator_control.h"
#include "ui/help_mode.h"
#include "ui/help_relay.h"
#include "ui/template_builder.h"

namespace {

constexpr int kLampPeriodMs = 500;
constexpr int kSaveDelayMs = 1000;

// The routing column of a mode; "None" for any other value.
int ColumnOfMode(int32_t mode) {
    for (int c = 0; c < 5; ++c)
        if (kRoutingColumnMode[c] == mode) return c;
    return 4;
}

}  // namespace

CGenDlg::CGenDlg(CVarnelApp& app, GeneratorControl* control)
    : QDialog(nullptr), m_app(app), m_control(control) {
    // Qt deletes it when the close sequence asks (deleteLater), not when it is merely hidden.
    MakeTopLevelWindow(this);
    const BuiltTemplate built = BuildTemplate(this, GenDialogTemplate());
    m_controls = built.controls;
    setFixedSize(built.clientSize);
    Control(kIdDummy)->hide();
    GroupRadioRows();
    m_saturationTimer.setInterval(kLampPeriodMs);
    m_saveTimer.setInterval(kSaveDelayMs);
    m_saveTimer.setSingleShot(true);
    connect(&m_saturationTimer, &QTimer::timeout, this, &CGenDlg::OnSaturationTimer);
    connect(&m_saveTimer, &QTimer::timeout, this, &CGenDlg::OnSaveTimer);
    RegisterHelpButton(Button(kIdHelpMode));
    ConnectHandlers();
}

CGenDlg::~CGenDlg() {
    UnregisterHelpButton(Button(kIdHelpMode));
    if (m_control != nullptr) m_control->PanelDestroyed(this);
}

// Qt makes every radio button exclusive with all its sibling radios; each row is a set of its own.
void CGenDlg::GroupRadioRows() {
    auto row = [this](int firstId, int count) {
        auto* group = new QButtonGroup(this);
        for (int k = 0; k < count; ++k)
            group->addButton(Button(firstId + k));
    };
    for (int t = 0; t < kGenSources; ++t)
        row(kIdGenRouting + 5 * t, 5);
    for (int t = 0; t < kGenTones; ++t)
        row(kIdGenWaveform + 5 * t, 5);
    row(kIdGenWhite, 2);
}

QWidget* CGenDlg::Control(int id) const {
    const auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

QSlider* CGenDlg::Slider(int id) const {
    return qobject_cast<QSlider*>(Control(id));
}

QLineEdit* CGenDlg::Edit(int id) const {
    return qobject_cast<QLineEdit*>(Control(id));
}

QComboBox* CGenDlg::Combo(int id) const {
    return qobject_cast<QComboBox*>(Control(id));
}

QAbstractButton* CGenDlg::Button(int id) const {
    return qobject_cast<QAbstractButton*>(Control(id));
}

int CGenDlg::OnInitDialog() {
    CPreferences& prefs = m_app.m_preferences;
    setWindowIcon(GeneratorIcon());
    ResetCursorsForPanel(m_app, Button(kIdHelpMode));

    LoadGeneratorSettings(prefs, m_app);

    // The lamp starts green and unlit: a panel closed while red must not hide the next clipping.
    m_app.ClearSaturation();
    SetLamp(false);
    Control(kIdGenSaturation)->setEnabled(false);

    m_app.Set20kFilter(prefs.ReadInt(stored_key::kGen20kFilter, 1) != 0);
    Button(kIdGenFilter20k)->setChecked(m_app.m_gen20kFilter != 0);
    m_app.m_wavGen.SetDither(prefs.ReadInt(stored_key::kGenDither, 1) != 0);
    Button(kIdGenDither)->setChecked(m_app.m_wavGen.Dither());
    for (int t = 0; t < kGenSources; ++t)
        Button(kIdGenRouting + 5 * t + ColumnOfMode(m_app.m_genOutMode[t]))->setChecked(true);
    for (int t = 0; t < kGenTones; ++t)
        Button(kIdGenWaveform + 5 * t + m_app.m_genWaveform[t])->setChecked(true);
    m_app.SetPinkNoise(prefs.ReadInt(stored_key::kGenPinkNoise, 0) != 0);
    Button(m_app.m_genPinkNoise ? kIdGenPink : kIdGenWhite)->setChecked(true);

    m_app.m_wavGen.Prepare(m_app.m_wave.m_outRate);

    for (int t = 0; t < kGenTones; ++t) {
        QComboBox* scales = Combo(kIdGenScaleCombo + t);
        scales->clear();
        scales->addItems({"Linear", "Rounded", "Tempered"});
        scales->setCurrentIndex(m_app.m_genScale[t]);
        RefreshToneScale(t);
        const ScalePosition at = FrequencyToPosition(m_app, m_app.m_genFreq[t], m_app.m_genScale[t]);
        SetSliderQuietly(kIdGenFreqSlider + t, m_app.m_genSliderMin[t], m_app.m_genSliderMax[t], at.position);
        m_freqSliderPos[t] = -1;
        UpdateFrequencyFromSlider(t);
    }
    for (int i = 0; i < kGenLevels; ++i) {
        SetSliderQuietly(kIdGenLevelSlider + i, 0, 100, m_app.m_genAtt[i] + 100);
        m_levelSliderPos[i] = -1;
        UpdateLevelFromSlider(i);
    }
    Button(kIdHelpMode)->setChecked(m_app.m_helpMode != 0);
    m_helpRelay = new HelpRelay(this, m_app, HelpTip::kPanelMaxWidth);
    m_helpRelay->AddTable(
        GenHelpTable(), [this](int id) { return Control(id); }, kIdGenOutputGroup);

    m_app.RestartNoise();
    m_saturationTimer.start();
    return 1;
}

// ---- Closing ----

void CGenDlg::closeEvent(QCloseEvent* event) {
    ClosePanel();
    event->accept();
}

// Escape: a dialog would only hide itself.
void CGenDlg::reject() {
    ClosePanel();
}

// Enter commits the edit boxes (the hidden default button's work); an edit that had the focus has
// committed already when it reported the end of its editing.
void CGenDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (qobject_cast<QLineEdit*>(focusWidget()) == nullptr) CommitAllEdits();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CGenDlg::ClosePanel() {
    if (m_closed) return;
    m_closed = true;
    CommitAllEdits();  // the close box takes no focus, so an edit being typed has not committed
    hide();
    OnDestroy();
    deleteLater();
}

void CGenDlg::KillSaturationTimer() {
    m_saturationTimer.stop();
}

void CGenDlg::OnDestroy() {
    KillSaturationTimer();
    m_saveTimer.stop();  // the save it stood for follows at once
    SaveGeneratorSettings(m_app.m_preferences, m_app);
    if (m_control != nullptr) m_control->OnGeneratorClosed(this);
    if (m_app.m_helpMode) EndHelpMode(m_app);
}

int CGenDlg::BringToFront() {
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
    return 0;
}
