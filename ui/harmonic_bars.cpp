/*
 * Keeps the last set of levels and repaints the chart when they change; one mapping from dB to
 * pixels places both the grid lines and the bar tops, so they agree.
 */
#include "ui/harmonic_bars.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kLeft = 44, kRight = 6, kTop = 16, kBottom = 18;  // the plot inside the widget
constexpr double kGridStepDb = 40.0;
const QColor kBackground(16, 16, 24), kGrid(60, 60, 72), kText(200, 200, 210), kBar(80, 170, 255);

}  // namespace

HarmonicBars::HarmonicBars(QWidget* parent) : QWidget(parent) {
    setFixedSize(kWidth, kHeight);
}

void HarmonicBars::SetLevels(const std::vector<double>& levels) {
    if (levels == m_levels) return;
    m_levels = levels;
    update();
}

// 1. the background; 2. the dB grid and its labels; 3. one bar per harmonic with its name below and
// its value above.
void HarmonicBars::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), kBackground);
    const QRect plot(kLeft, kTop, width() - kLeft - kRight, height() - kTop - kBottom);
    const auto yOf = [&](double db) {
        // The floor is negative, so lower levels give larger ratios: -40 dB gives 0.25, which over
        // a plot 116 pixels high is 29 below its top, at y = 45. Levels outside the scale stick to
        // its edge.
        const double t = std::clamp(db / kFloorDb, 0.0, 1.0);
        return plot.top() + static_cast<int>(std::lround(t * plot.height()));
    };

    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.8);
    p.setFont(small);
    for (double db = 0.0; db >= kFloorDb; db -= kGridStepDb) {
        const int y = yOf(db);
        p.setPen(kGrid);
        p.drawLine(plot.left(), y, plot.right(), y);
        p.setPen(kText);
        p.drawText(QRect(0, y - 7, kLeft - 4, 14), Qt::AlignRight | Qt::AlignVCenter, QString::number(db, 'f', 0));
    }

    const int count = kMaxHarmonicOrder - 1;
    const double slot = static_cast<double>(plot.width()) / count;
    for (int h = 0; h < count; ++h) {
        const int x = plot.left() + static_cast<int>(h * slot);
        const int w = static_cast<int>(slot);
        p.setPen(kText);
        p.drawText(QRect(x, plot.bottom() + 2, w, kBottom - 2), Qt::AlignCenter, QString("H%1").arg(h + 2));
        // The name is already drawn, so a harmonic without a usable level keeps its place on the
        // axis.
        if (h >= static_cast<int>(m_levels.size()) || !std::isfinite(m_levels[h])) continue;
        const int top = yOf(m_levels[h]);
        // A fifth of the slot stays free on each side: w = 34 leaves 6 and a bar of 22. At the
        // floor yOf gives 132 and plot.bottom() is 131, so the height is 0.
        p.fillRect(QRect(x + w / 5, top, w - 2 * (w / 5), plot.bottom() - top + 1), kBar);
        p.drawText(QRect(x - 4, top - 14, w + 8, 13), Qt::AlignCenter, QString::number(m_levels[h], 'f', 0));
    }
}
