// The sheet under the spectrum: background, amplitude axis with dB or linear labels (and the zoom
// buttons of the linear scale), frequency axis with linear or logarithmic ticks and labels, and the
// grid. Built once into m_sheetSurface and kept until a setting changes its look.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "core/stored_values.h"
#include "display/drawing_objects.h"
#include "display/pane.h"
#include "display/pane_math.h"
#include "display/range_list.h"
#include "display/raster.h"

namespace {

const QColor kTextColour(0, 0, 240);
const QColor kBlack(0, 0, 0);
const QColor kWhite(255, 255, 255);

constexpr int kPlotHeight = 520;  // 130 dB at 4 pixels per dB

// The lowest analysed frequency of the linear layout, by range and FFT length: the lowest bins are
// left out because the window's main lobe round 0 Hz covers them.
int LowestAnalysedFrequency(int rangeHz, int fftLength) {
    static const int kTable[5][5] = {
        {20, 35, 75, 150, 250},   // 2048
        {15, 20, 35, 75, 150},    // 4096
        {10, 15, 25, 50, 100},    // 8192
        {5, 10, 15, 25, 50},      // 16384
        {50, 100, 150, 250, 500}  // 1024 and any other
    };
    int row = 4;
    switch (fftLength) {
        case 2048:
            row = 0;
            break;
        case 4096:
            row = 1;
            break;
        case 8192:
            row = 2;
            break;
        case 16384:
            row = 3;
            break;
        default:
            break;
    }
    const int column = rangeHz <= 2750    ? 0
                       : rangeHz <= 5500  ? 1
                       : rangeHz <= 11000 ? 2
                       : rangeHz <= 22000 ? 3
                                          : 4;
    return kTable[row][column];
}

// Frequency ticks and grid of the linear layout, per sampling rate (undecimated frequencies).
struct FrequencyGrid {
    int rate;
    int minorStep, minorCount;
    int labelStep, labelUpTo;
    int gridStep, gridCount;
};

const FrequencyGrid kGrids[] = {
    {44100, 200, 100, 1000, 20000, 200, 100},
    {48000, 200, 110, 1000, 22000, 200, 110},
    {96000, 400, 110, 2000, 44000, 400, 110},
    {192000, 800, 110, 4000, 88000, 800, 110},
};

const FrequencyGrid* GridForRate(int rate) {
    for (const FrequencyGrid& grid : kGrids)
        if (grid.rate == rate) return &grid;
    return nullptr;
}

// The frequency labels of the log axis, each text's cells on the axis (centred 2 pixels right of its
// x, as DrawFreqLabel draws it).
struct AxisLabels {
    struct Label {
        int x, freqHz, multiple;  // multiple 0: a decade
        int left, right;          // the text's first and one-past-last column
        bool accepted;
    };
    Label label[4 * 5];
    int count = 0;

    void Add(int x, int freqHz, int multiple) {
        if (count == static_cast<int>(std::size(label))) return;
        char text[32];
        FreqLabelText(freqHz, text, sizeof text);
        const int width = static_cast<int>(std::strlen(text)) * kFontCellWidth;
        const int left = x + 2 - width / 2;
        label[count++] = {x, freqHz, multiple, left, left + width, false};
    }
    // True when label i keeps a character's width from every label accepted so far.
    bool Fits(int i) const {
        for (int j = 0; j < count; ++j)
            if (label[j].accepted && label[i].left < label[j].right + kFontCellWidth &&
                label[j].left < label[i].right + kFontCellWidth)
                return false;
        return true;
    }
    void Accept(int i) { label[i].accepted = true; }
};

}  // namespace

void FreqLabelText(double freqHz, char* text, int size) {
    if (freqHz < 1000.0) {
        std::snprintf(text, size, "%dHz", TruncToInt(freqHz));
        return;
    }
    const double k = freqHz / 1000.0;
    const double hundreds = freqHz / 100.0;
    if (k - std::floor(k) < 1e-8)
        std::snprintf(text, size, "%dKHz", TruncToInt(k));
    else if (hundreds - std::floor(hundreds) < 1e-8)
        std::snprintf(text, size, "%2.1lfK", k);
    else
        std::snprintf(text, size, "%2.2lfK", k);
}

void CSpectrumPane::DrawFreqLabel(QPainter& surface, int x, int a, double freqHz) {
    char text[32];
    FreqLabelText(freqHz, text, sizeof text);
    DrawText(surface, x + 2, m_paneHeight - a, text, TextAlign::kCentreTop);
}

bool CSpectrumPane::CreateSheetSurface() {
    m_drawnKnown = false;
    m_hold.Reset();  // a new sheet may put the frequencies on other columns
    m_sheetSurface = QImage();
    if (m_paneWidth <= 0 || m_paneHeight <= 0) return false;
    m_sheetSurface = QImage(m_paneWidth, m_paneHeight, QImage::Format_RGB32);
    return !m_sheetSurface.isNull();
}

// The top frequency: the leading number of the current entry of the frequency-range list (the first
// entry in the logarithmic layout). A list without a current entry is refilled for the analysed rate
// first; a text without a number leaves the range as it was.
void CSpectrumPane::ReadRange(bool firstEntry) {
    int entry = firstEntry ? 0 : RangeListCurrent();
    if (entry < 0) {
        FillRangeList(m_app.m_sampleRate);
        entry = RangeListCurrent();
    }
    if (entry >= 0) m_rangeHz = LeadingNumber(RangeListText(entry), m_rangeHz);
}

int CSpectrumPane::BuildSheet() {
    if (m_app.m_logFreqScale) return BuildLogSheet();
    if (!CreateSheetSurface()) return 0;
    if (m_app.m_downSampling < 1) {
        const int32_t stored = m_app.m_preferences.ReadInt(stored_key::kDownSampling, 1);
        m_app.m_downSampling = stored >= 1 ? stored : 1;  // a closed store answers 0
    }
    const int downSampling = std::max<int>(m_app.m_downSampling, 1);

    ReadRange(false);
    m_minFreqHz = LowestAnalysedFrequency(m_rangeHz, m_app.m_fftLength);
    const int rate = m_app.m_sampleRate;
    const bool wide = rate == 48000 || rate == 96000 || rate == 192000;
    m_plotColumns = wide ? 939 : 929;
    m_colsPerHz = downSampling * 1024.0 / (wide ? rate / 2 : 22050);
    m_plotLeft = 50;
    m_plotBottom = 25;

    const int axisX = TruncToInt(std::min(m_minFreqHz * m_colsPerHz + 0.5, 1e6)) + 50;
    BuildSheetLayers(axisX, false);
    return 1;
}

int CSpectrumPane::BuildLogSheet() {
    if (!CreateSheetSurface()) return 0;
    ReadRange(true);
    m_plotColumns = kLogColumns;
    m_plotLeft = 50;
    m_plotBottom = 25;
    BuildSheetLayers(52, true);
    return 1;
}

// In order:
//  1. background with its frame;
//  2. amplitude axis with its arrowhead;
//  3. dB or linear amplitude scale: ticks, labels, fine grid (and the zoom buttons);
//  4. frequency axis with its arrowhead;
//  5. frequency ticks, labels and vertical grid, linear or logarithmic;
//  6. major horizontal grid lines over everything.
void CSpectrumPane::BuildSheetLayers(int axisX, bool logLayout) {
    const CDrawingObjects& objects = SharedDrawingObjects();
    const int h = m_paneHeight, base = h - m_plotBottom, columns = m_plotColumns;
    QPainter surface(&m_sheetSurface);
    surface.setFont(objects.m_hFont);
    surface.setPen(kTextColour);

    DrawRectangle(surface, objects.m_pens[kSlotFrame].color(), objects.m_brushes[kSlotBackground].color(), 0,
                  0, m_paneWidth, h);

    // The log layout's axis stands 3 pixels taller.
    const int lift = logLayout ? 3 : 0;
    DrawLine(surface, kBlack, axisX, base + 5, axisX, base - 538 - lift);
    const int arrow = base - 532 - lift;
    for (int side : {-2, 2})
        DrawLine(surface, kBlack, axisX + side, arrow, axisX + side, arrow - 2);
    for (int side : {-1, 1})
        DrawLine(surface, kBlack, axisX + side, arrow, axisX + side, arrow - 4);

    DrawAmplitudeScale(surface, axisX, logLayout ? 25 + 557 : 25 + 554);

    const int axisEnd = (logLayout ? axisX : 50) + columns + 15;
    DrawLine(surface, kBlack, axisX, base, axisEnd + 6, base);
    for (int side : {-2, 2})
        DrawLine(surface, kBlack, axisEnd, base + side, axisEnd + 2, base + side);
    for (int side : {-1, 1})
        DrawLine(surface, kBlack, axisEnd, base + side, axisEnd + 4, base + side);

    if (logLayout)
        DrawLogFrequencyScale(surface);
    else
        DrawLinearFrequencyScale(surface, axisX);

    const QColor& major = objects.m_pens[kSlotGrid].color();
    if (m_app.m_linearAmp) {
        for (int u = 6; u <= 51; u += 5) {
            const int y = TruncToInt((u - 1) * 10.4 + 25 + 0.5);
            DrawLine(surface, major, axisX + 1, h - y, columns + axisX, h - y);
        }
    } else {
        for (int y = 40; y <= kPlotHeight; y += 40)
            DrawLine(surface, major, axisX + 1, base - y, columns + axisX, base - y);
    }
}

void CSpectrumPane::DrawAmplitudeScale(QPainter& surface, int axisX, int zoomDistance) {
    const int h = m_paneHeight, base = h - m_plotBottom, columns = m_plotColumns;
    char text[32];
    if (!m_app.m_linearAmp) {
        for (int y = 0; y <= kPlotHeight; y += 8)
            DrawLine(surface, kBlack, axisX - 2, base - y, axisX, base - y);
        for (int y = 0, v = 130; y <= kPlotHeight; y += 40, v -= 10) {
            DrawLine(surface, kBlack, axisX - 5, base - y, axisX, base - y);
            if (v > 0)
                std::snprintf(text, sizeof text, "-%ddB", v);
            else
                std::snprintf(text, sizeof text, "0dB");
            DrawText(surface, axisX - 7, base - y + 3, text, TextAlign::kRightBaseline);
        }
        for (int y = 8; y <= kPlotHeight; y += 8)
            if (y % 40 != 0) DrawLine(surface, kWhite, axisX + 1, base - y, columns + axisX, base - y);
        return;
    }

    DrawZoomButtons(surface, QPoint(axisX - 11, zoomDistance));
    for (int i = 0; i <= 50; ++i) {
        const int y = TruncToInt(i * 10.4 + 25 + 0.5);
        DrawLine(surface, kBlack, axisX - 2, h - y, axisX, h - y);
    }
    // The values are accumulated, so the top label reads 1/zoom of full scale as the sum of ten steps.
    const double step = 1.0 / (Zoom() * 10.0);
    double value = 0.0;
    for (int y = 0; y <= kPlotHeight; y += 52, value += step) {
        DrawLine(surface, kBlack, axisX - 5, base - y, axisX, base - y);
        std::snprintf(text, sizeof text, "%1.3lf", value);
        DrawText(surface, axisX - 7, base - y + 3, text, TextAlign::kRightBaseline);
    }
    for (int u = 2; u <= 51; ++u) {
        if (u % 5 == 1) continue;
        const int y = TruncToInt((u - 1) * 10.4 + 25 + 0.5);
        DrawLine(surface, kWhite, axisX + 1, h - y, columns + axisX, h - y);
    }
}

// Ticks at x = 50 + floor(f * 1024 / (fs / 2)) for the undecimated frequency f, labelled f / D; only
// those right of the amplitude axis. A rate outside the four listed gets none.
void CSpectrumPane::DrawLinearFrequencyScale(QPainter& surface, int axisX) {
    const int h = m_paneHeight, base = h - m_plotBottom;
    const int fftLength = m_app.m_fftLength;
    char text[32];
    std::snprintf(text, sizeof text, "%dHz", m_minFreqHz);
    DrawText(surface, fftLength == 1024 ? axisX - 8 : axisX, base + 7, text, TextAlign::kCentreTop);

    const FrequencyGrid* grid = GridForRate(m_app.m_sampleRate);
    if (grid == nullptr) return;
    const double columnsPerHz = 1024.0 / (grid->rate / 2.0);
    const int downSampling = std::max<int>(m_app.m_downSampling, 1);
    auto xOf = [columnsPerHz](int f) { return 50 + static_cast<int>(std::floor(f * columnsPerHz)); };

    for (int i = 0; i <= grid->minorCount; ++i) {
        const int x = xOf(i * grid->minorStep);
        if (x > axisX) DrawLine(surface, kBlack, x, base + 2, x, base);
    }
    for (int f = 0; f <= grid->labelUpTo; f += grid->labelStep) {
        const int x = xOf(f);
        if (x <= axisX) continue;
        DrawLine(surface, kBlack, x, base + 5, x, base);
        DrawFreqLabel(surface, x, m_plotBottom - 7, double(f) / downSampling);
    }
    const CDrawingObjects& objects = SharedDrawingObjects();
    for (int i = 1; i <= grid->gridCount; ++i) {
        const int x = xOf(i * grid->gridStep);
        if (x <= axisX) continue;
        DrawLine(surface, i % 5 == 0 ? objects.m_pens[kSlotGrid].color() : kWhite, x, base - 1, x,
                 base - kPlotHeight);
    }
}

// Decades 20, 200, 2000, 20000 Hz up to the range, each with ticks at 2..9 times its start. The
// decades are labelled always; the labels of 2..5 times (nudged off their ticks a little) only where
// they keep a character's width from every label drawn, 2 times first, then 5, 3 and 4: towards the
// top of a decade the ticks crowd too closely for all of them.
void CSpectrumPane::DrawLogFrequencyScale(QPainter& surface) {
    if (m_rangeHz <= 20) return;
    const int h = m_paneHeight, base = h - m_plotBottom;
    const double columnsPerDecade = kLogColumns / std::log10(m_rangeHz / 20.0);
    auto xOf = [columnsPerDecade](int f) {
        return TruncToInt(std::log10(f / 20.0) * columnsPerDecade + 0.5) + 52;
    };
    const QColor& major = SharedDrawingObjects().m_pens[kSlotGrid].color();
    static const int kNudge[10] = {0, 0, 0, -1, -2, 3, 0, 0, 0, 0};
    AxisLabels labels;
    int decade = 20;
    for (int d = 0; d < 4 && decade <= m_rangeHz; ++d, decade *= 10) {
        const int x = xOf(decade);
        DrawLine(surface, kBlack, x, h - 24, x, h - 24 + 5);
        labels.Add(x, decade, 0);
        if (d > 0) DrawLine(surface, major, x, h - 26, x, base - kPlotHeight);
        for (int m = 2; m <= 9 && m * decade <= m_rangeHz; ++m) {
            const int xm = xOf(m * decade);
            DrawLine(surface, kBlack, xm, h - 24, xm, h - 22);
            DrawLine(surface, kWhite, xm, h - 26, xm, base - kPlotHeight);
            if (m <= 5) labels.Add(xm + kNudge[m], m * decade, m);
        }
    }
    for (int m : {0, 2, 5, 3, 4})
        for (int i = 0; i < labels.count; ++i)
            if (labels.label[i].multiple == m && (m == 0 || labels.Fits(i))) labels.Accept(i);
    for (int i = 0; i < labels.count; ++i)
        if (labels.label[i].accepted) DrawFreqLabel(surface, labels.label[i].x, 18, labels.label[i].freqHz);
}

void CSpectrumPane::DrawZoomButtons(QPainter& surface, QPoint base) {
    const CDrawingObjects& objects = SharedDrawingObjects();
    const QColor& frame = objects.m_pens[kSlotFrame].color();
    const int selected = std::clamp(m_zoomIndex, 0, kZoomSteps - 1);
    char text[16];
    for (int i = 0; i < kZoomSteps; ++i) {
        const int x = base.x() + 29 * i;
        QImage& button = m_zoomButton[i];
        if (button.isNull()) button = QImage(kZoomButtonWidth, kZoomButtonHeight, QImage::Format_RGB32);
        if (button.isNull()) continue;
        {
            QPainter painter(&button);
            painter.setFont(objects.m_hFont);
            DrawRectangle(painter, frame, objects.m_brushes[kSlotAxisText].color(), 0, 0, kZoomButtonWidth,
                          kZoomButtonHeight);
            painter.setPen(kTextColour);
            std::snprintf(text, sizeof text, "x%d", m_ampZoom[i]);
            DrawText(painter, i == selected ? 14 : 13, -1, text, TextAlign::kCentreTop);
            // The selected button looks pressed: dark upper-left edges, light lower-right ones.
            const QColor& lowerRight = i == selected ? kWhite : frame;
            const QColor& upperLeft = i == selected ? frame : kWhite;
            DrawLine(painter, lowerRight, 0, 12, 24, 12);
            DrawLine(painter, lowerRight, 24, 12, 24, 0);
            DrawLine(painter, upperLeft, 0, 0, 24, 0);
            DrawLine(painter, upperLeft, 0, 0, 0, 13);
        }
        const int top = m_paneHeight - base.y() + 1;
        m_zoomRect[i] = {x, top, x + kZoomButtonWidth, top + kZoomButtonHeight};
        surface.drawImage(x, top, button);
    }
}
