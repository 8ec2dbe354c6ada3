// The spectrum the pane holds: averaging, peak hold and freeze, around the curve's drawing.
#include <QColor>
#include <algorithm>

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
void CSpectrumPane::DrawHoldTrace(int first, int last) {
    if (!m_peakHold || !m_hold.Holds()) return;
    const int x0 = m_plotLeft + 1;
    first = std::max({first, 0, -x0});
    last = std::min({last, kPaneColumns - 2, m_paneSurface.width() - 2 - x0});
    const bool linear = m_app.m_linearAmp != 0;
    const int zoom = m_ampZoom[std::clamp(m_zoomIndex, 0, kZoomSteps - 1)];
    const int baseline = m_paneHeight - m_plotBottom - 1;
    auto yOf = [&](int c) {
        const double v = m_hold.Level(c);
        const int h = linear ? LinearHeight(v, zoom) : TruncToInt(v + 0.5);
        return baseline - std::clamp(h, 0, kMaxBarHeight);
    };
    const PixelRows pixels(m_paneSurface);
    for (int c = first; c < last; ++c) {
        const int from = yOf(c), to = yOf(c + 1);
        DrawColumnStepAbove(pixels, x0 + c, from, to, kHoldColour, m_barTop.data());
        m_drawn.AddSpan(x0 + c, x0 + c + 1, std::min(from, to), std::max(from, to));
    }
}
