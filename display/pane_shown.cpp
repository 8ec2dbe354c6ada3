// The spectrum the pane holds: averaging, peak hold and freeze, around the curve's drawing.
#include <QColor>
#include <algorithm>

#include "display/bar_painter.h"
#include "display/pane.h"
#include "display/pane_math.h"
#include "display/raster.h"

namespace {

const QRgb kHoldColour = qRgb(0, 140, 140);

}  // namespace

void CSpectrumPane::SetAveraging(int averaging) {
    m_shown.SetAveraging(averaging);
}

void CSpectrumPane::SetPeakHold(bool on) {
    m_peakHold = on;
    m_hold.Reset();
}

void CSpectrumPane::SetFrozen(bool on) {
    m_frozen = on;
}

void CSpectrumPane::RedrawShown() {
    if (m_paneSurface.isNull() || m_sheetSurface.isNull()) return;
    m_redrawing = true;
    DrawSpectrum();
    m_redrawing = false;
}

bool CSpectrumPane::TakesNewSpectrum() const {
    return !m_redrawing && !(m_frozen && m_shown.Count() > 0);
}

void CSpectrumPane::TakeShownSpectra(int used) {
    if (!TakesNewSpectrum()) return;
    const Cfft& fft = m_app.m_fft;
    const double* const spectra[ShownSpectra::kSpectra] = {fft.m_specFull, fft.m_specDiv4, fft.m_specDiv16};
    const int n = std::clamp<int>(m_app.m_fftLength, 0, kMaxFftLength);
    m_shown.Take(spectra, used, n / 2);
}

void CSpectrumPane::RaiseHold(int first, int last) {
    if (!m_peakHold || !TakesNewSpectrum()) return;
    for (int c = std::max(first, 0); c <= std::min(last, kPaneColumns - 1); ++c)
        m_hold.Raise(c, m_column[c].value);
}

// The held levels as a line one pixel above the tops their bars would have, joined column to column
// like the noise floor and standing where the bars stand (one pixel right of their column). It lies
// behind the bars: where the spectrum reaches the held level the line caps its bars.
//
// Like the bars it stays on the pane from one spectrum to the next, since a held level seldom moves:
//  1. the new trace's rows in each pixel column;
//  2. where a column's rows moved, the old ones put back to the sheet and bars and the new ones drawn
//     above the bar's top, both recorded as changed;
//  3. where they did not, the rows drawn again only when PutBarsOnSheet put back some of them (a bar's
//     top moved over them, a label or the floor line over them went); those pixels are recorded as
//     changed already, and the others keep what they show.
void CSpectrumPane::DrawHoldTrace(int first, int last) {
    const int width = m_paneSurface.width();
    if (!m_holdShown && !(m_peakHold && m_hold.Holds())) return;
    if (static_cast<int>(m_holdOnPane.size()) != width) ForgetHoldTrace();
    MeasureHoldTrace(first, last);
    const BarPainter bars = MakeBarPainter();
    const PixelRows pixels(m_paneSurface);
    bool shown = false;
    for (int x = 0; x < width; ++x) {
        const PaneDamage::Rows old = m_holdOnPane[x], now = m_holdRows[x];
        if (now.Empty() && old.Empty()) continue;
        shown = shown || !now.Empty();
        if (!now.Same(old)) {
            bars.Paint(x, old);
            for (const PaneDamage::Rows rows : {old, now})
                if (!rows.Empty()) m_changed.AddSpan(x, x, rows.top, rows.bottom);
            m_holdOnPane[x] = now;
        } else if (!now.Meets(m_repainted[x])) {
            continue;
        }
        FillColumn(pixels, x, now.top, std::min(now.bottom, m_barTop[x] - 1), kHoldColour);
    }
    m_holdShown = shown;
}

void CSpectrumPane::MeasureHoldTrace(int first, int last) {
    const int width = m_paneSurface.width();
    m_holdRows.assign(width, PaneDamage::kNoRows);
    if (!m_peakHold || !m_hold.Holds()) return;
    const int x0 = m_plotLeft + 1;
    first = std::max({first, 0, -x0});
    last = std::min({last, kPaneColumns - 2, width - 2 - x0});
    const bool linear = m_app.m_linearAmp != 0;
    const int zoom = m_ampZoom[std::clamp(m_zoomIndex, 0, kZoomSteps - 1)];
    const int baseline = m_paneHeight - m_plotBottom - 1;
    auto yOf = [&](int c) {
        const double v = m_hold.Level(c);
        const int h = linear ? LinearHeight(v, zoom) : TruncToInt(v + 0.5);
        return baseline - std::clamp(h, 0, kMaxBarHeight);
    };
    if (first >= last) return;
    for (int c = first, from = yOf(first); c < last; ++c) {
        const int to = yOf(c + 1);
        ColumnStep(x0 + c, from, to, [&](int column, int top, int bottom) {
            m_holdRows[column] = PaneDamage::Hull(m_holdRows[column], {top, bottom});
        });
        from = to;
    }
}

void CSpectrumPane::ForgetHoldTrace() {
    m_holdOnPane.assign(m_paneSurface.width(), PaneDamage::kNoRows);
    m_holdShown = false;
}
