// The scope panel: its template, settings, layout, paints and its one close sequence.
#include "ui/scope.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QPaintEvent>
#include <QSignalBlocker>
#include <QSlider>
#include <algorithm>
#include <map>
#include <mutex>

#include "core/analysis_control.h"
#include "core/app.h"
#include "res/control_ids.h"
#include "ui/app_icons.h"
#include "ui/changed_pixels_widget.h"
#include "ui/help_mode.h"
#include "ui/help_relay.h"
#include "ui/template_builder.h"
#include "ui/varnel_dlg.h"

namespace {

// The group box's frame round the trace area, pixels.
constexpr int kAreaLeftInGroup = 8, kAreaTopInGroup = 18;
constexpr int kGroupWidth = 1024, kGroupHeight = 186;
constexpr int kPanelMargin = 8;  // kept right of and below the group box when the font is large

// The trace area (1145): shows the panel's composite and paints nothing of its own, so a repaint is
// a copy of the areas asked for, or of the pixels that changed.
class ScopeArea : public ChangedPixelsWidget {
  public:
    ScopeArea(CScope& scope, QWidget* parent) : ChangedPixelsWidget(parent), m_scope(scope) {}

  protected:
    const QImage& ShownSurface() const override { return m_scope.m_hdcComposite; }
    // A paint the window system asks for shows the picture as it stands; only a missing one is
    // composed first.
    void paintEvent(QPaintEvent* event) override {
        if (m_scope.m_hdcComposite.isNull()) {
            std::lock_guard lock(m_scope.m_app.m_scopeLock);
            m_scope.Compose();
        }
        if (m_scope.m_hdcComposite.isNull()) return;
        PaintFrom(*event, m_scope.m_hdcComposite);
    }

  private:
    CScope& m_scope;
};

}  // namespace

CScope::CScope(CVarnelApp& app, CVarnelDlg* parent) : QDialog(nullptr), CScopeView(app), m_pParent(parent) {
    MakeTopLevelWindow(this);
    const BuiltTemplate built =
        BuildTemplate(this, ScopeDialogTemplate(), [this](const DialogControl& c, QWidget* p) -> QWidget* {
            return c.id == kIdScopeArea ? new ScopeArea(*this, p) : nullptr;
        });
    const auto& controls = built.controls;
    m_timeBaseSlider = static_cast<QSlider*>(controls.at(kIdScopeTimeBase));
    m_gainSlider = static_cast<QSlider*>(controls.at(kIdScopeGain));
    m_interpolationBox = static_cast<QCheckBox*>(controls.at(kIdScopeInterpolation));
    m_helpButton = static_cast<QAbstractButton*>(controls.at(kIdHelpMode));
    m_closeButton = static_cast<QAbstractButton*>(controls.at(kIdScopeClose));
    m_group = static_cast<QGroupBox*>(controls.at(kIdScopeGroup));
    m_area = static_cast<ChangedPixelsWidget*>(controls.at(kIdScopeArea));
    m_compositeHost = m_area->Host();
    setFixedSize(built.clientSize);

    // The sliders report every position change; code sets them under a signal blocker.
    connect(m_timeBaseSlider, &QSlider::valueChanged, this, [this] { OnTimeBaseSlider(); });
    connect(m_gainSlider, &QSlider::valueChanged, this, [this] { OnGainSlider(); });
    connect(m_interpolationBox, &QCheckBox::clicked, this, [this] { OnInterpolation(); });
    connect(m_helpButton, &QAbstractButton::clicked, this, [this] { OnHelpMode(); });
    connect(m_closeButton, &QAbstractButton::clicked, this, [this] { CloseFromPanel(); });
}

// A panel deleted without its close sequence is let go by the tick host too; a panel opened while this
// one was closing is left alone.
CScope::~CScope() {
    UnregisterHelpButton(m_helpButton);
    if (!m_closed && m_pParent != nullptr) m_pParent->m_tickHost.DetachScope(this);
}

int CScope::OnInitDialog() {
    RegisterHelpButton(m_helpButton);

    SetGainIndex(ReadPosition("SCOPE_GAIN", kScopeDefaultGain, kScopeGains));
    SetTimeBaseIndex(ReadPosition("SCOPE_TIMEBASE", kScopeDefaultTimeBase, kScopeTimeBases));
    {
        const QSignalBlocker quietTimeBase(m_timeBaseSlider), quietGain(m_gainSlider);
        m_timeBaseSlider->setRange(0, kScopeTimeBases - 1);
        m_timeBaseSlider->setTickPosition(QSlider::TicksBelow);
        m_timeBaseSlider->setTickInterval(1);
        m_timeBaseSlider->setPageStep(1);
        m_timeBaseSlider->setValue(m_timeBaseIndex);
        m_gainSlider->setRange(0, kScopeGains - 1);
        m_gainSlider->setTickPosition(QSlider::TicksRight);
        m_gainSlider->setTickInterval(1);
        m_gainSlider->setPageStep(1);
        m_gainSlider->setValue(m_gainIndex);
    }
    m_interpolation = m_app.m_preferences.ReadInt("SCOPE_INTERPOLATION", 1);
    m_interpolationBox->setChecked(m_interpolation != 0);

    LayoutTraceArea();
    setWindowIcon(ScopeIcon());
    ResetCursorsForPanel(m_app, m_helpButton);
    BuildHelpTable();

    std::fill(m_samples.begin(), m_samples.end(), 0.0f);
    m_sampleCount = kScopeSampleCount;
    std::lock_guard lock(m_app.m_scopeLock);
    analysis::SetScopeFeed(m_app, true);
    return 1;
}

// The help table, once the trace area sits where the layout put it: the trace's text shows only well
// inside it.
void CScope::BuildHelpTable() {
    const std::map<int, QWidget*> controls = {{kIdScopeTimeBase, m_timeBaseSlider},
                                              {kIdScopeInterpolation, m_interpolationBox},
                                              {kIdScopeGain, m_gainSlider},
                                              {kIdScopeArea, m_area}};
    m_helpRelay = new HelpRelay(this, m_app, HelpTip::kPanelMaxWidth);
    m_helpRelay->AddTable(
        ScopeHelpTable(), [&controls](int id) { return controls.at(id); }, kIdScopeArea,
        QMargins(50, 20, 50, 20));
}

// A stored position outside the slider's range is the default, put back in the store, so the slider
// and the trace agree and the slider's first report stores nothing else.
int CScope::ReadPosition(const char* name, int defaultPosition, int count) {
    CPreferences& prefs = m_app.m_preferences;
    const int32_t stored = prefs.ReadInt(name, defaultPosition);
    if (stored >= 0 && stored < count) return stored;
    prefs.WriteInt(name, defaultPosition);
    return defaultPosition;
}

// The trace area takes its designed size at a fixed place in the group box; the area is measured in
// logical pixels, whatever the screen's scale.
void CScope::LayoutTraceArea() {
    const QPoint corner = m_group->geometry().topLeft();
    m_group->setGeometry(corner.x(), corner.y(), kGroupWidth, kGroupHeight);
    m_area->setGeometry(corner.x() + kAreaLeftInGroup, corner.y() + kAreaTopInGroup, m_areaWidth,
                        m_areaHeight);
    m_measuredWidth = m_area->width();
    m_measuredHeight = m_area->height();
    const QSize client = size();
    setFixedSize(std::max(client.width(), m_group->geometry().right() + 1 + kPanelMargin),
                 std::max(client.height(), m_group->geometry().bottom() + 1 + kPanelMargin));
}

void CScope::OnPaint() {
    if (isMinimized()) return;
    {
        std::lock_guard lock(m_app.m_scopeLock);
        if (!Compose()) return;
    }
    if (!isVisible()) return;
    m_area->RepaintChanged(Changed());
    ClearChanged();
}

bool CScope::TraceAllowed() const {
    return m_pParent != nullptr && !m_pParent->m_pane.m_paneSurface.isNull();
}

int CScope::OnRestore() {
    if (m_pParent == nullptr || m_pParent->m_tickHost.Scope() != this) return -1;
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
    m_rebuildGraticule = true;
    OnPaint();
    return 0;
}

void CScope::OnTimeBaseSlider() {
    SetTimeBaseIndex(m_timeBaseSlider->value());
    m_app.m_preferences.WriteInt("SCOPE_TIMEBASE", m_timeBaseIndex);
    m_rebuildGraticule = true;
    OnPaint();
}

void CScope::OnGainSlider() {
    SetGainIndex(m_gainSlider->value());
    m_app.m_preferences.WriteInt("SCOPE_GAIN", m_gainIndex);
    m_rebuildGraticule = true;
    OnPaint();
}

// The next trace uses it; nothing is repainted now.
void CScope::OnInterpolation() {
    m_interpolation = m_interpolationBox->isChecked() ? 1 : 0;
    m_app.m_preferences.WriteInt("SCOPE_INTERPOLATION", m_interpolation);
}

void CScope::OnHelpMode() {
    OnHelpModeToggle(m_app, m_helpButton);
}

void CScope::CloseScope() {
    if (m_closed) return;
    m_closed = true;
    if (m_pParent != nullptr) m_pParent->m_tickHost.DetachScope(this);
    UnregisterHelpButton(m_helpButton);
    if (m_app.m_helpMode != 0) EndHelpMode(m_app);
    hide();
    // The main window needs no word that the panel went: its tick host no longer holds the panel.
}

// Close, Escape and the close box: the close sequence, then the panel goes once its handler is done.
void CScope::CloseFromPanel() {
    if (m_closed) return;
    CloseScope();
    deleteLater();
}

void CScope::closeEvent(QCloseEvent* event) {
    CloseFromPanel();
    event->accept();
}

void CScope::reject() {
    CloseFromPanel();
}
