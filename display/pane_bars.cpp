// The spectrum's bars, one per plot column from the baseline up, kept on the pane surface from one
// spectrum to the next: each column's bar grows or shrinks from the height it had to its new one, and
// only what else the last spectrum drew (peak marks, floor line, hold trace, markers, labels) is put
// back from the sheet. Under a noisy spectrum that changes a few rows round each bar's top instead of
// every bar from the baseline up.
#include <algorithm>
#include <cmath>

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
//     m_barOnPane and what m_drawn records; all bars are then drawn from the baseline;
//  2. the rectangles the last spectrum drew (labels, marker letters) put back; where they lay over a
//     bar, the bar's rows there count as drawn over;
//  3. per pixel column, the rows between the old bar's top and the new one's, then the rows the last
//     spectrum drew over: each pixel becomes the new bar's red or the sheet's. Column by column: those
//     rows are few, and consecutive columns share their cache lines and memory pages.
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
        m_drawn.Clear();
    }
    auto topOf = [&](int height) { return std::max(baseline - height + 1, 0); };

    for (const QRect* r = m_drawn.RectsBegin(); r != m_drawn.RectsEnd(); ++r) {
        if (sheetKept) CopyArea(m_paneSurface, m_sheetSurface, *r);
        m_changed.AddRect(*r);
        for (int x = std::max(r->left(), 0); x <= std::min(r->right(), width - 1); ++x)
            if (m_barOnPane[x] > 0)
                m_drawn.AddSpan(x, x, std::max(r->top(), topOf(m_barOnPane[x])), r->bottom());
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

    const QRgb red = SharedDrawingObjects().m_pens[kSlotCurve].color().rgb();
    if (sheetKept && !m_sheetColumns.Holds(m_sheetSurface, baseline + 1))
        m_sheetColumns.Build(m_sheetSurface, baseline + 1);
    const PixelRows pane(m_paneSurface);
    // Below the baseline the sheet's rows are copied as they are.
    const uchar* const sheetBits = sheetKept ? m_sheetSurface.constBits() : nullptr;
    const qsizetype sheetStride = sheetKept ? m_sheetSurface.bytesPerLine() : 0;
    const int sheetLastRow = sheetKept ? m_sheetSurface.height() - 1 : -1;
    const int sheetWidth = sheetKept ? m_sheetSurface.width() : 0;
    // Rows of column x become the new bar's red or the sheet's; the sheet's down to the baseline come
    // from its distinct columns: those above the bar's top first, then the bar's.
    auto paint = [&](int x, PaneDamage::Rows rows) {
        const int top = std::max(rows.top, 0), bottom = std::min(rows.bottom, pane.height - 1);
        if (top > bottom) return;
        const int barTop = m_barTop[x], aboveBase = std::min(bottom, baseline);
        uchar* out = pane.bits + top * pane.stride + static_cast<qsizetype>(x) * 4;
        int y = top;
        if (sheetKept) {
            const QRgb* sheet = m_sheetColumns.Column(x);
            for (const int end = std::min(aboveBase, barTop - 1); y <= end; ++y, out += pane.stride)
                *reinterpret_cast<QRgb*>(out) = sheet[y];
        } else if (y < barTop) {  // the sheet's pixels are not known here: those rows stay as they are
            const int to = std::min(aboveBase + 1, barTop);
            out += (to - y) * pane.stride;
            y = to;
        }
        for (; y <= aboveBase; ++y, out += pane.stride)
            *reinterpret_cast<QRgb*>(out) = red;
        const int end = std::min(bottom, sheetLastRow);
        if (x >= sheetWidth || y > end) return;
        const uchar* in = sheetBits + y * sheetStride + static_cast<qsizetype>(x) * 4;
        for (; y <= end; ++y, out += pane.stride, in += sheetStride)
            *reinterpret_cast<QRgb*>(out) = *reinterpret_cast<const QRgb*>(in);
    };
    for (int x = 0; x < width; ++x) {
        if (!m_barMoved[x].Empty()) paint(x, m_barMoved[x]);
        const PaneDamage::Rows over = m_drawn.Column(x);
        if (!over.Empty()) paint(x, over);
    }
    m_changed.Merge(m_drawn);
    m_drawn.Clear();
}
