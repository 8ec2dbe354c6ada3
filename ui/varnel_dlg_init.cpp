// The analyser window's set-up: initialisation, layout, the reset of the analysis display and the
// sheet's repaint.
#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QScreen>
#include <algorithm>
#include <cstring>

#include "core/analysis_control.h"
#include "core/stored_values.h"
#include "res/control_ids.h"
#include "res/help_table.h"
#include "ui/help_mode.h"
#include "ui/help_relay.h"
#include "ui/main_layout.h"
#include "ui/sheet_menu.h"
#include "ui/sheet_widget.h"
#include "ui/varnel_dlg.h"

// In order: requests cleared, the window marked ready, the tick's period, the engine's formats, the
// analysis display reset, the layout, the transport buttons, the settings lists, the high-pass family,
// the noise-floor box, the help table, the log layout, and last the tick; then the window is placed and
// shown.
int CVarnelDlg::OnInitDialog() {
    analysis::PrepareTick(m_app, 33);

    // Nothing is open yet: the devices start from their default formats.
    const CWave& wave = m_app.m_wave;
    if (!wave.WavFileOpen() && !wave.OutputOpen() && !wave.InputOpen()) {
        m_app.m_transport.ChooseInput(wave.m_inDevice, 16, 48000, 2);
        m_app.m_transport.ChooseOutput(wave.m_outDevice, 16, 48000);
    }

    m_display.ResetAnalysisDisplay();
    m_pane.m_paneSurface = QImage();
    g_hMainWnd = this;
    InitHelpCursors(m_app);
    LayoutControls();

    Control(kIdPlay)->setEnabled(false);
    Control(kIdRecord)->setEnabled(false);
    Control(kIdStartSpectrum)->setEnabled(false);

    OnSettingsInit();

    CPreferences& prefs = m_app.m_preferences;
    const int32_t highPassType = std::clamp(prefs.ReadInt(stored_key::kHighPassType, 2), 1, 2);
    SetChecked(kIdBessel, highPassType == 1);
    SetChecked(kIdButterworth, highPassType == 2);

    analysis::SetNoiseFloorDisplay(m_app, prefs.ReadInt(stored_key::kNoiseFloorDisp, 0) != 0);
    const bool dynamicBox = m_app.m_noiseFloorDisp != 0;
    Control(kIdLinearAmp)->setVisible(!dynamicBox);
    Control(kIdDynNoiseFloor)->setVisible(dynamicBox);
    if (dynamicBox) {
        m_pane.m_dynNoiseFloor = prefs.ReadInt(stored_key::kDynNoiseFloor, 1);
        SetChecked(kIdDynNoiseFloor, m_pane.m_dynNoiseFloor != 0);
        analysis::SetLinearAmplitude(m_app, false);
    } else {
        analysis::SetLinearAmplitude(m_app, prefs.ReadInt(stored_key::kLinearAmp, 0) != 0);
        SetChecked(kIdLinearAmp, m_app.m_linearAmp != 0);
        m_pane.m_dynNoiseFloor = 1;
    }

    BuildHelpTable();

    m_sheet->Actions().LoadStored();

    analysis::SetRange(m_app, m_app.m_downSampling, prefs.ReadInt(stored_key::kLogFreqScale, 0) != 0);
    SetChecked(kIdLogFreqScale, m_app.m_logFreqScale != 0);
    if (m_app.m_logFreqScale != 0) Combo(kIdRangeList)->setCurrentIndex(4);

    StartAcquisitionTick(m_tick, m_timers);

    move(48, 0);
    show();
    const QRect frame = frameGeometry();
    m_app.m_mainRect = {frame.left(), frame.top(), frame.right() + 1, frame.bottom() + 1};
    return 1;
}

// The window is sized round the fixed sheet; the frame and caption sizes are what the window system
// reports now (nothing before the window is first shown, as the client size is what Qt sets).
void CVarnelDlg::LayoutControls() {
    const QRect outer = frameGeometry(), client = geometry();
    m_pane.m_paneWidth = kSheetWidth;
    m_pane.m_paneHeight = kSheetHeight;
    MainLayoutInput in;
    in.frameWidth = std::max(0, outer.width() - client.width());
    in.captionHeight = std::max(0, outer.height() - in.frameWidth - client.height());
    in.noiseFloorDisp = m_app.m_noiseFloorDisp != 0;
    for (const auto& [id, widget] : m_controls)
        in.placed[id] = widget->geometry();
    const MainLayout layout = ComputeMainLayout(in);

    m_frameWidth = in.frameWidth;
    m_captionHeight = in.captionHeight;
    m_buttonWidth = layout.buttonWidth;
    m_buttonHeight = layout.buttonHeight;
    m_windowWidth = layout.windowWidth;
    m_windowHeight = layout.windowHeight;
    m_sheetFrameWidth = m_pane.m_paneWidth + 12;
    m_sheetFrameHeight = m_pane.m_paneHeight + 6;
    setFixedSize(layout.clientSize);
    for (const auto& [id, rect] : layout.moved)
        Control(id)->setGeometry(rect);
    std::vector<TopRowItem> row;
    for (QWidget* w : m_topRow)
        row.push_back({w->geometry(), qobject_cast<QComboBox*>(w) == nullptr});
    FitTopRow(row, layout.moved.at(kIdHelpMode).left() - 8);
    for (size_t i = 0; i < row.size(); ++i)
        m_topRow[i]->setGeometry(row[i].rect);
    Control(kIdDummy)->hide();
}

// The sheet's text shows only 100 pixels inside its edges (nearer them the pointer is reading the
// scales). The caption bar belongs to the window manager, which passes no moves on: the client strip
// above the top row (the topmost control with help) stands for it and shows the title.
void CVarnelDlg::BuildHelpTable() {
    delete m_helpRelay;
    m_helpRelay = new HelpRelay(this, m_app, HelpTip::kMainMaxWidth);
    m_helpRelay->AddTable(
        MainHelpTable(m_app.m_noiseFloorDisp != 0), [this](int id) { return Control(id); }, kIdSheet,
        QMargins(100, 100, 100, 100));
    int top = height();
    for (const HelpTool& tool : m_helpRelay->Tools())
        if (!tool.rect.isEmpty()) top = std::min(top, tool.rect.top());
    m_helpRelay->SetCaptionTool(QRect(0, 0, width(), top), QString::fromStdString(m_app.m_title));
}

