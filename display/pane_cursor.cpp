// The pointer readout and the markers on the spectrum the pane last drew.
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "display/drawing_objects.h"
#include "display/pane.h"
#include "display/pane_math.h"
#include "display/raster.h"

namespace {

const QColor kMarkerColour[2] = {QColor(0, 150, 0), QColor(150, 0, 200)};
const char* const kMarkerLetter[2] = {"A", "B"};

double DbOf(double units) {
    return units / 4.0 - 130.0;
}

}  // namespace

// Columns are the bars': bin k of the linear layout's spectrum stands on column k * 2048 / N, the log
// layout's columns run from 20 Hz to the range's top.
std::optional<double> CSpectrumPane::FrequencyAt(int x) const {
    const int c = x - m_plotLeft;
    const int rate = m_app.m_sampleRate;
    if (rate <= 0 || c < 0) return std::nullopt;
    if (m_app.m_logFreqScale) {
        if (c >= kLogColumns || m_rangeHz <= 20) return std::nullopt;
        return 20.0 * std::pow(10.0, c * std::log10(m_rangeHz / 20.0) / kLogColumns);
    }
    if (c < m_firstColumn || c >= std::min(m_plotColumns, kPaneColumns)) return std::nullopt;
    return c * double(rate) / (2048.0 * std::max<int>(m_app.m_downSampling, 1));
}

// The log layout reads each band from the spectrum that draws it, as the stitch does.
std::optional<double> CSpectrumPane::LevelAt(double frequencyHz, double* binHz) const {
    const int half = m_shown.Half();
    const int rate = m_app.m_sampleRate;
    if (half < 2 || rate <= 0 || !(frequencyHz >= 0.0)) return std::nullopt;
    int spectrum = 0;
    double decimation = std::max<int>(m_app.m_downSampling, 1);
    if (m_app.m_logFreqScale) {
        const double r16 = m_rangeHz / 16;
        spectrum = frequencyHz < r16 ? 2 : frequencyHz < 4.0 * r16 ? 1 : 0;
        decimation = std::pow(4.0, spectrum);
    }
    *binHz = rate / (2.0 * half * decimation);
    return LevelAtBin(m_shown.Spectrum(spectrum), half, frequencyHz / *binHz);
}

std::optional<SpectrumReading> CSpectrumPane::ReadAt(QPoint pos) const {
    if (pos.y() < 0 || pos.y() >= m_paneHeight - m_plotBottom) return std::nullopt;
    const std::optional<double> hz = FrequencyAt(pos.x());
    if (!hz) return std::nullopt;
    double binHz = 0.0;
    const std::optional<double> level = LevelAt(*hz, &binHz);
    if (!level) return std::nullopt;
    return SpectrumReading{*hz, DbOf(*level)};
}

bool CSpectrumPane::PlaceMarker(QPoint pos) {
    const std::optional<SpectrumReading> under = ReadAt(pos);
    if (!under) return false;
    int nearest = -1;
    for (int i = 0; i < std::clamp(m_peakCount, 0, kMaxPeaks); ++i)
        if (nearest < 0 || std::abs(m_peak[i].column + m_plotLeft - pos.x()) <
                               std::abs(m_peak[nearest].column + m_plotLeft - pos.x()))
            nearest = i;
    m_markers.Place(nearest >= 0 ? m_peak[nearest].frequencyHz : under->frequencyHz);
    return true;
}

void CSpectrumPane::ClearMarkers() {
    m_markers.Clear();
}

// A drawn peak within half a bin of the marker is the marker's reading, window correction and all,
// so A and B on two labelled peaks read what their labels say, to finer steps.
std::optional<SpectrumReading> CSpectrumPane::MarkerReading(int marker) const {
    if (marker < 0 || marker >= m_markers.Count()) return std::nullopt;
    const double hz = m_markers.FrequencyHz(marker);
    double binHz = 0.0;
    const std::optional<double> level = LevelAt(hz, &binHz);
    if (!level) return std::nullopt;
    const int peak = PeakAt(hz, binHz);
    return SpectrumReading{hz, peak >= 0 ? m_peak[peak].level : DbOf(*level)};
}

int CSpectrumPane::PeakAt(double frequencyHz, double binHz) const {
    for (int i = 0; i < std::clamp(m_peakCount, 0, kMaxPeaks); ++i)
        if (std::abs(m_peak[i].frequencyHz - frequencyHz) < binHz / 2.0) return i;
    return -1;
}

std::string CSpectrumPane::ReadoutText(const std::optional<QPoint>& pos) const {
    return ReadoutLine(pos ? ReadAt(*pos) : std::nullopt, MarkerReading(0), MarkerReading(1),
                       m_app.m_linearAmp != 0);
}

// A one-pixel line from the top of the tallest bar to the baseline on the column of the marker's peak
// mark (of the column its frequency falls on when its peak is gone), and its letter right of the
// line's top.
void CSpectrumPane::DrawMarkers() {
    if (m_markers.Count() == 0) return;
    const int baseline = m_paneHeight - m_plotBottom - 1;
    const int top = baseline - kMaxBarHeight + 1;
    QPainter painter(&m_paneSurface);
    painter.setFont(SharedDrawingObjects().m_hFont);
    for (int m = 0; m < m_markers.Count(); ++m) {
        const double hz = m_markers.FrequencyHz(m);
        double binHz = 0.0;
        if (!LevelAt(hz, &binHz)) continue;
        const int peak = PeakAt(hz, binHz);
        const int x = m_plotLeft + (peak >= 0 ? m_peak[peak].column : PeakColumn(hz / binHz, hz));
        FillColumn(m_paneSurface, x, top, baseline, kMarkerColour[m].rgb());
        painter.setPen(kMarkerColour[m]);
        DrawText(painter, x + 2, top, kMarkerLetter[m], TextAlign::kLeftTop);
        m_drawn.AddSpan(x, x, top, baseline);
        m_drawn.AddRect(QRect(x + 2, top, kFontCellWidth, kFontCellHeight));
    }
}
