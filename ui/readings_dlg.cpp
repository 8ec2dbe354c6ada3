// The readings panel: its widgets, its feed and timer, the loop mode's box, and its one close sequence.
#include "ui/readings_dlg.h"

#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>
#include <cmath>

#include "core/app.h"
#include "core/stored_values.h"
#include "ui/app_icons.h"
#include "ui/harmonic_bars.h"
#include "ui/template_builder.h"
#include "ui/window_placement.h"

namespace {

// BuildRows makes this many label pairs once, and ShowFrame fills or blanks them; a row beyond the
// limit would not be shown.
constexpr int kMaxRows = 8;  // THD, THD+N, SINAD, SNR, noise, IMD, clock offset, latency
constexpr int kGapFromMain = 8;
constexpr double kBigFontScale = 2.4;
constexpr char kAveragingKey[] = "READINGS_AVERAGE";
constexpr char kPlaceXKey[] = "READINGS_X";
constexpr char kPlaceYKey[] = "READINGS_Y";

// Turns null by itself when the panel is deleted. A closed panel still waiting for its deferred
// deletion is told apart by m_closed, so both are tested.
QPointer<CReadingsDlg> g_panel;

QLabel* SelectableLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

// The first tone the generator sends out: the one the readings look for while the loop runs.
double GeneratorToneHz(const CVarnelApp& app) {
    // A tone switched off, or attenuated to kGenMinAttDb or below, is passed over: with tone 0 off
    // and tone 1 sounding, the result is tone 1's frequency. With none sounding it is 0.
    for (int t = 0; t < kGenTones; ++t)
        if (app.m_genOutMode[t] != kOutNone && app.m_genAtt[t] > kGenMinAttDb) return app.m_genFreq[t];
    return 0.0;
}

}  // namespace

void CReadingsDlg::OpenOrRaise(CVarnelApp& app, QWidget* mainWindow, std::function<void()> transportChanged) {
    if (g_panel != nullptr && !g_panel->m_closed) {
        g_panel->OnRestore();
        return;
    }
    auto* panel = new CReadingsDlg(app);
    g_panel = panel;
    panel->m_transportChanged = std::move(transportChanged);
    panel->PlaceBeside(mainWindow);
    // The panel goes with the main window, before the state its feed reads.
    QObject::connect(mainWindow, &QObject::destroyed, panel, [panel] {
        // The panel is the connection's context, so one deleted earlier never gets this call. It
        // is deleted directly, as deleteLater would leave it alive until the event loop ran again.
        panel->CloseReadings();
        delete panel;
    });
    panel->show();
    // Shows the current state now instead of after the timer's first period.
    panel->Refresh();
}

CReadingsDlg* CReadingsDlg::Open() {
    return g_panel != nullptr && !g_panel->m_closed ? g_panel.data() : nullptr;
}

CReadingsDlg::CReadingsDlg(CVarnelApp& app) : QDialog(nullptr), m_app(app), m_feed(app, app.m_fft) {
    MakeTopLevelWindow(this);
    setWindowTitle("Varnel Readings");
    setWindowIcon(ScopeIcon());

    auto* column = new QVBoxLayout(this);
    QFont big = font();
    big.setPointSizeF(big.pointSizeF() * kBigFontScale);
    big.setBold(true);
    auto* top = new QHBoxLayout;
    m_frequency = SelectableLabel("", this);
    m_level = SelectableLabel("", this);
    for (QLabel* label : {m_frequency, m_level}) {
        label->setFont(big);
        // Room for a long reading, so the label does not change width as digits come and go.
        label->setMinimumWidth(QFontMetrics(big).horizontalAdvance("00000.000 Hz") + 8);
        top->addWidget(label);
    }
    m_level->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    column->addLayout(top);
    m_status = SelectableLabel("", this);
    column->addWidget(m_status);

    // The readings on the left, the harmonics' chart on the right.
    auto* middle = new QHBoxLayout;
    m_grid = new QGridLayout;
    m_grid->setHorizontalSpacing(16);
    m_grid->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    BuildRows();
    middle->addLayout(m_grid);
    middle->addStretch();
    auto* chart = new QVBoxLayout;
    chart->addWidget(new QLabel("Harmonics, dB relative to the fundamental", this));
    m_bars = new HarmonicBars(this);
    chart->addWidget(m_bars);
    middle->addLayout(chart);
    column->addLayout(middle);

    auto* controls = new QHBoxLayout;
    controls->addWidget(new QLabel("Averaging", this));
    m_averaging = new QComboBox(this);
    // The entry's index is both the stored preference and the value cast to ReadingsAveraging, so
    // this order must match that enum.
    m_averaging->addItems({"Off", "4", "16", "Exponential"});
    controls->addWidget(m_averaging);
    controls->addStretch();
    m_loopMode = new QCheckBox("Loop: the generator plays while the input is analysed", this);
    controls->addWidget(m_loopMode);
    column->addLayout(controls);
    // The window follows the layout's size hint and the user cannot resize it; the labels' minimum
    // widths thus keep it from jumping with each reading.
    column->setSizeConstraint(QLayout::SetFixedSize);

    const int32_t averaging = ReadStoredInt(m_app.m_preferences, kAveragingKey);
    m_averaging->setCurrentIndex(averaging);
    m_feed.SetAveraging(static_cast<ReadingsAveraging>(averaging));
    m_loopMode->setChecked(m_app.m_transport.LoopMode());
    // The activated and clicked signals come from the user only, so setting either control from
    // code, as above and in Refresh, neither stores a preference nor switches the loop.
    connect(m_averaging, &QComboBox::activated, this, [this] { OnAveraging(); });
    connect(m_loopMode, &QCheckBox::clicked, this, [this] { OnLoopMode(); });
    auto* copy = new QShortcut(QKeySequence::Copy, this);
    connect(copy, &QShortcut::activated, this, [this] { CopyAll(); });

    // Fills m_texts before the timer runs, so Refresh has a row count to compare and CopyAll has
    // texts to copy.
    ShowFrame(m_frame, {});
    m_feed.Start();
    m_timer.setInterval(CReadingsFeed::kPeriodMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { Refresh(); });
    m_timer.start();
}

// Covers a panel deleted without CloseReadings, whose place is then not stored. After a normal
// close this is the feed's second Stop.
CReadingsDlg::~CReadingsDlg() {
    m_timer.stop();
    m_feed.Stop();
}

void CReadingsDlg::BuildRows() {
    for (int i = 0; i < kMaxRows; ++i) {
        QLabel* name = new QLabel(this);
        QLabel* value = SelectableLabel("", this);
        value->setMinimumWidth(QFontMetrics(font()).horizontalAdvance("-000.00 dBFS   -000.00 dBFS(A)"));
        m_grid->addWidget(name, i, 0);
        m_grid->addWidget(value, i, 1);
        m_rowLabels.emplace_back(name, value);
    }
}

// Where the panel was last, or beside the main window the first time; on the screen's free area
// either way (a screen narrower than both windows, a stored place on a screen no longer there).
void CReadingsDlg::PlaceBeside(QWidget* mainWindow) {
    const int32_t x = ReadStoredInt(m_app.m_preferences, kPlaceXKey);
    const int32_t y = ReadStoredInt(m_app.m_preferences, kPlaceYKey);
    // Both coordinates must be present; a single one counts as no stored place.
    const bool stored = x != kNoStoredPlace && y != kNoStoredPlace;
    if (!stored && mainWindow == nullptr) return;
    const QScreen* screen = mainWindow != nullptr ? mainWindow->screen() : QGuiApplication::primaryScreen();
    // Without a screen to measure, or where the platform places windows, a stored place is passed
    // on without fitting it to the free area.
    if (screen == nullptr || PlatformPlacesWindows()) {
        if (stored) move(x, y);
        return;
    }
    const QRect area = screen->availableGeometry();
    // The panel's frame is not known before it is shown: the main window's decorations stand for it.
    QSize panelSize = sizeHint().expandedTo(size());
    // Adds the borders and caption: a 1036 x 620 frame round a 1028 x 582 client area adds 8 x 38.
    if (mainWindow != nullptr) panelSize += mainWindow->frameGeometry().size() - mainWindow->geometry().size();
    move(stored ? KeepInside(QPoint(x, y), panelSize, area)
                : ::PlaceBeside(mainWindow->frameGeometry(), panelSize, area, kGapFromMain));
}

void CReadingsDlg::Refresh() {
    const TransportState state = m_app.m_transport.State();
    const LoopInfo loop{state.loop, state.latencyMs};
    // A nominal frequency is given only while the loop runs; otherwise 0 stands for none.
    m_feed.SetNominalHz(state.loop ? GeneratorToneHz(m_app) : 0.0);
    const bool fresh = m_feed.Take(&m_frame);
    // Two of the eight possible rows belong to the loop, so more than six on show means they are
    // there. A loop that starts or stops, or a mode changed elsewhere, thus redraws the panel even
    // without a new frame.
    if (fresh || loop.running != (m_texts.rows.size() > 6) || m_loopMode->isChecked() != state.loopMode) {
        m_loopMode->setChecked(state.loopMode);
        ShowFrame(m_frame, loop);
    }
}

void CReadingsDlg::ShowFrame(const ReadingsFrame& frame, const LoopInfo& loop) {
    // Kept as a member so that CopyAll copies the same texts that are on show.
    m_texts = FormatReadings(frame, loop);
    m_frequency->setText(QString::fromStdString(m_texts.frequency));
    m_level->setText(QString::fromStdString(m_texts.level));
    m_status->setText(QString::fromStdString(m_texts.status));
    m_status->setStyleSheet(m_texts.clipping ? "color: white; background: #c00000; font-weight: bold;" : "");
    for (int i = 0; i < kMaxRows; ++i) {
        // Unused rows are blanked, not hidden, so their labels stay in the grid for later frames.
        const bool shown = i < static_cast<int>(m_texts.rows.size());
        auto [name, value] = m_rowLabels[static_cast<size_t>(i)];
        name->setText(shown ? QString::fromStdString(m_texts.rows[static_cast<size_t>(i)].name) : QString());
        value->setText(shown ? QString::fromStdString(m_texts.rows[static_cast<size_t>(i)].value)
                             : QString());
    }
    std::vector<double> levels;
    const Readings& r = frame.readings;
    // The chart is relative to the fundamental, so before the first frame, or without a
    // fundamental, it gets an empty list and old bars do not linger.
    if (frame.serial != 0 && r.hasFundamental)
        for (int h = 0; h < r.harmonicCount; ++h)
            levels.push_back(r.harmonics[h].levelDb);
    m_bars->SetLevels(levels);
}

void CReadingsDlg::OnRestore() {
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
}

void CReadingsDlg::OnAveraging() {
    const int index = m_averaging->currentIndex();
    m_feed.SetAveraging(static_cast<ReadingsAveraging>(index));
    m_app.m_preferences.WriteInt(kAveragingKey, index);
}

void CReadingsDlg::OnLoopMode() {
    const bool on = m_loopMode->isChecked();
    // The transport changes before the callback runs, so the main window's buttons are updated
    // from the new mode.
    m_app.m_transport.SetLoopMode(on);
    m_app.m_preferences.WriteInt(stored_key::kLoopMode, on ? 1 : 0);
    if (m_transportChanged) m_transportChanged();
}

void CReadingsDlg::CopyAll() {
    QGuiApplication::clipboard()->setText(QString::fromStdString(ReadingsClipboardText(m_texts)));
}

void CReadingsDlg::CloseReadings() {
    // The close box, Escape and the main window's end all lead here; the guard keeps the place
    // from being stored twice.
    if (m_closed) return;
    m_closed = true;
    m_timer.stop();
    m_feed.Stop();
    m_app.m_preferences.WriteInts({{kPlaceXKey, pos().x()}, {kPlaceYKey, pos().y()}});
    hide();
}

void CReadingsDlg::closeEvent(QCloseEvent* event) {
    CloseReadings();
    event->accept();
    // Deferred because the panel is still inside its own event handler.
    deleteLater();
}

// QDialog calls this for Escape. Hiding the window sends no close event, so the deletion has to be
// asked for here as well.
void CReadingsDlg::reject() {
    CloseReadings();
    deleteLater();
}
