// The spectrum's bars, one per plot column from the baseline up, kept on the pane surface from one
// spectrum to the next: each column's bar grows or shrinks from the height it had to its new one, and
// only what else the last spectrum drew (floor line, markers, labels) is put back from the sheet. Under
// a noisy spectrum that changes a few rows round each bar's top instead of every bar from the baseline
// up. The peak-hold trace stays on the pane as the bars do (display/pane_shown.cpp).
#include <algorithm>
#include <cmath>

#include "display/bar_painter.h"
#include "display/drawing_objects.h"
#include "display/pane.h"
#include "display/pane_math.h"
#include "display/raster.h"

// Bar heights of columns firstColumn..lastColumn (clipped to the surface) into m_barHeight, and the
// heights of the first peaks' marks into m_markHeight. A mark stands on its column's pixel, the one
// left of the column's bar, from the baseline up to the peak's level: drawn after the bars, it joins
// them as one more bar and changes with them.
void CSpectrumPane::MeasureBars(int firstColumn, int lastColumn, int peaks) {
    const int x0 = m_plotLeft + 1;  // bars stand one pixel right of their column
    m_barFirst = std::max({firstColumn, 0, -x0});
    m_barLast = std::min({lastColumn, kPaneColumns - 1, m_paneSurface.width() - 1 - x0});
    const bool linear = m_app.m_linearAmp != 0;
    const int zoom = Zoom();
    for (int c = m_barFirst; c <= m_barLast; ++c) {
        const int b = linear ? LinearHeight(m_column[c].value, zoom) : m_column[c].height;
        m_barHeight[c] = std::min(b, kMaxBarHeight);
    }
    m_markHeight.assign(m_paneSurface.width(), 0);
    for (int i = 0; i < std::clamp(peaks, 0, kMaxPeaks); ++i) {
        const SpectrumPeak& peak = m_peak[i];
        const int b = linear ? TruncToInt(std::pow(10.0, peak.level / 20.0) * 520.0 * zoom) : peak.height;
        const int x = m_plotLeft + peak.column;
        if (x >= 0 && x < m_paneSurface.width())
            m_markHeight[x] = std::max(m_markHeight[x], std::min(b, kMaxBarHeight));
    }
}

// In order:
//  1. a whole copy of the sheet when the pane holds anything else than the sheet, the bars of
//     m_barOnPane, the hold trace of m_holdOnPane and what m_drawn records; all bars are then drawn
//     from the baseline;
//  2. the rectangles the last spectrum drew (labels, marker letters) put back; where they lay over a
//     bar, the bar's rows there count as drawn over;
//  3. per pixel column, the rows between the old bar's top and the new one's, then the rows the last
//     spectrum drew over: each pixel becomes the new bar's red or the sheet's. Column by column: those
//     rows are few, and consecutive columns share their cache lines and memory pages. While a hold
//     trace stands on the pane, the rows each column had put back are kept in m_repainted, where the
//     trace is drawn again.
// m_drawn then starts empty for what the new spectrum draws over its bars.
void CSpectrumPane::PutBarsOnSheet() {
    const int width = m_paneSurface.width();
    const int baseline = m_paneHeight - m_plotBottom - 1;
    if (!PaneHoldsSheetAndDrawn() || m_drawn.Whole() || static_cast<int>(m_barOnPane.size()) != width)
        CopySheetToPane();
    // A sheet that could not be copied in as one block (none, or of another size) is not read here:
    // the bars are drawn whole over what the pane holds.
    const bool sheetKept = PaneHoldsSheetAndDrawn();
    if (!sheetKept) {
        m_barOnPane.assign(width, 0);
        ForgetHoldTrace();
        m_drawn.Clear();
    }
    const bool traceShown = m_holdShown;
    if (traceShown) m_repainted.assign(width, PaneDamage::kNoRows);
    auto topOf = [&](int height) { return std::max(baseline - height + 1, 0); };

    for (const QRect* r = m_drawn.RectsBegin(); r != m_drawn.RectsEnd(); ++r) {
        if (sheetKept) CopyArea(m_paneSurface, m_sheetSurface, *r);
        m_changed.AddRect(*r);
        for (int x = std::max(r->left(), 0); x <= std::min(r->right(), width - 1); ++x) {
            if (m_barOnPane[x] > 0)
                m_drawn.AddSpan(x, x, std::max(r->top(), topOf(m_barOnPane[x])), r->bottom());
            if (traceShown) m_repainted[x] = PaneDamage::Hull(m_repainted[x], {r->top(), r->bottom()});
        }
    }

    // The new heights, and the rows between each column's old top and its new one.
    m_barTop.resize(width);
    m_barMoved.resize(width);
    const int x0 = m_plotLeft + 1;
    for (int x = 0; x < width; ++x) {
        const int c = x - x0;
        const int bar = c >= m_barFirst && c <= m_barLast ? m_barHeight[c] : 0;
        const int height = std::clamp(std::max(bar, m_markHeight[x]), 0, baseline + 1);
        const int oldTop = topOf(m_barOnPane[x]);
        m_barOnPane[x] = height;
        m_barTop[x] = topOf(height);
        m_barMoved[x] = {std::min(oldTop, m_barTop[x]), std::max(oldTop, m_barTop[x]) - 1};
        if (!m_barMoved[x].Empty())
            m_changed.AddSpan(x, x, m_barMoved[x].top, m_barMoved[x].bottom, PaneDamage::kBars);
    }

    const BarPainter bars = MakeBarPainter();
    for (int x = 0; x < width; ++x) {
        if (!m_barMoved[x].Empty()) bars.Paint(x, m_barMoved[x]);
        const PaneDamage::Rows over = m_drawn.Column(x);
        if (!over.Empty()) bars.Paint(x, over);
        if (traceShown)
            m_repainted[x] = PaneDamage::Hull(PaneDamage::Hull(m_repainted[x], m_barMoved[x]), over);
    }
    m_changed.Merge(m_drawn);
    m_drawn.Clear();
}

BarPainter CSpectrumPane::MakeBarPainter() {
    const int baseline = m_paneHeight - m_plotBottom - 1;
    const bool sheetKept = PaneHoldsSheetAndDrawn();
    if (sheetKept && !m_sheetColumns.Holds(m_sheetSurface, baseline + 1))
        m_sheetColumns.Build(m_sheetSurface, baseline + 1);
    const QRgb red = SharedDrawingObjects().m_pens[kSlotCurve].color().rgb();
    return BarPainter(m_paneSurface, sheetKept ? &m_sheetSurface : nullptr, m_sheetColumns, m_barTop.data(),
                      baseline, red);
}
