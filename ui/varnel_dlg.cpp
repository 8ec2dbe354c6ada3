// The analyser window: construction, window events and control lookup.
#include "ui/varnel_dlg.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>

#include "res/control_ids.h"
#include "res/string_table.h"
#include "ui/about_dlg.h"
#include "ui/app_icons.h"
#include "ui/handler_wiring.h"
#include "ui/help_mode.h"
#include "ui/message_box.h"
#include "ui/readings_dlg.h"
#include "ui/scope.h"
#include "ui/sheet_widget.h"
#include "ui/template_builder.h"

CVarnelDlg* g_hMainWnd = nullptr;

CVarnelDlg::CVarnelDlg(CVarnelApp& app, TimerService& timers)
    : QDialog(nullptr),
      m_app(app),
      m_timers(timers),
      m_pane(app),
      m_tickHost(
          app, this, [this] { m_display.PaintPane(); },
          [this](bool enable) { Control(kIdHighPassList)->setEnabled(enable); }),
      m_tick(app, m_tickHost),
      m_generator(*this),
      m_settings(*this),
      m_display(*this),
      m_devices(*this) {
    // Run by the application's event loop (not an application-modal exec, which would block the panels).
    MakeTopLevelWindow(this);
    const BuiltTemplate built = BuildTemplate(this, MainDialogTemplate(),
                                              [this](const DialogControl& c, QWidget* parent) -> QWidget* {
                                                  if (c.id != kIdSheet) return nullptr;
                                                  m_sheet = new SheetWidget(*this, parent);
                                                  return m_sheet;
                                              });
    m_controls = built.controls;
    if (m_sheet != nullptr) m_pane.m_surfaceHost = m_sheet->Host();
    for (const auto& [control, widget] : built.all)
        if (control->y < FindControl(MainDialogTemplate(), kIdSpectrumGroup)->y && control->id != kIdHelpMode)
            m_topRow.push_back(widget);
    m_group = static_cast<QGroupBox*>(Control(kIdSpectrumGroup));
    setWindowIcon(ProgramIcon());
    RegisterHelpButton(Button(kIdHelpMode));
    m_pane.SetRangeList(&m_settings);
    ConnectHandlers();
    connect(&m_inputWatch, &QTimer::timeout, this, &CVarnelDlg::OnInputWatch);
}

CVarnelDlg::~CVarnelDlg() {
    // The tick must not outlive the window it paints.
    StopAcquisitionTick(m_tick, m_timers);
    UnregisterHelpButton(Button(kIdHelpMode));
    if (g_hMainWnd == this) g_hMainWnd = nullptr;
}

QWidget* CVarnelDlg::Control(int id) const {
    const auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

QComboBox* CVarnelDlg::Combo(int id) const {
    return qobject_cast<QComboBox*>(Control(id));
}

QAbstractButton* CVarnelDlg::Button(int id) const {
    return qobject_cast<QAbstractButton*>(Control(id));
}

void CVarnelDlg::SetChecked(int id, bool checked) {
    if (QAbstractButton* b = Button(id); b != nullptr && b->isChecked() != checked) b->setChecked(checked);
}

// Handlers answer what the user did (activated, clicked); lists and boxes that code sets run none.
void CVarnelDlg::ConnectHandlers() {
    auto click = [this](int id, void (CVarnelDlg::*handler)()) {
        OnClicked(Button(id), this, this, handler);
    };
    m_settings.ConnectHandlers();
    m_devices.ConnectHandlers();
    m_display.ConnectHandlers();
    click(kIdQuit, &CVarnelDlg::EndRun);
    click(kIdOpenAudioInput, &CVarnelDlg::OnOpenAudioInput);
    click(kIdOpenInputWavFile, &CVarnelDlg::OnOpenInputWavFile);
    click(kIdPlay, &CVarnelDlg::OnPlay);
    click(kIdStartSpectrum, &CVarnelDlg::OnStartSpectrum);
    click(kIdRecord, &CVarnelDlg::OnRecord);
    click(kIdHelpMode, &CVarnelDlg::OnHelpMode);
    click(kIdGenerator, &CVarnelDlg::OnGenerator);
    click(kIdScope, &CVarnelDlg::OnScope);
    connect(Button(kIdReadings), &QAbstractButton::clicked, this,
            [this] { CReadingsDlg::OpenOrRaise(m_app, this, [this] { ShowTransport(); }); });
}

// ---- Window events ----

void CVarnelDlg::closeEvent(QCloseEvent* event) {
    EndRun();
    event->accept();
}

void CVarnelDlg::reject() {
    EndRun();
}

// Enter goes to the hidden default button, whose click does nothing, so it never closes the window.
void CVarnelDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// The window's menu carries the About entry (string 81) when the string table has it.
void CVarnelDlg::contextMenuEvent(QContextMenuEvent* event) {
    const char* text = LoadResString(kStrAboutMenu);
    if (text == nullptr || *text == '\0') return;
    QMenu menu(this);
    menu.addAction(QString::fromUtf8(text), this, &CVarnelDlg::ShowAboutBox);
    menu.exec(event->globalPos());
}

void CVarnelDlg::OnHelpMode() {
    OnHelpModeToggle(m_app, Button(kIdHelpMode));
}

// The panel has no Qt parent: it is a window of its own beside the main window.
void CVarnelDlg::OnScope() {
    if (m_app.m_scopeActive && m_tickHost.Scope() != nullptr) {
        m_tickHost.Scope()->OnRestore();
        return;
    }
    auto* scope = new CScope(m_app, this);
    m_tickHost.AttachScope(scope);
    scope->OnInitDialog();
    scope->show();
}

void CVarnelDlg::ShowAboutBox() {
    AboutBox::Open(this, m_app);
}
