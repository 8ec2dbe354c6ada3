// The scope's graticule and the composition of its picture.
#include "display/scope_view.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/app.h"
#include "display/drawing_objects.h"
#include "display/raster.h"

namespace {

const QColor kTextColour(0, 0, 240);

constexpr float kTimeBaseFactors[kScopeTimeBases] = {5.0f, 2.0f, 1.0f, 0.5f, 0.25f, 0.125f};
constexpr float kGainFactors[kScopeGains] = {20.0f, 10.0f, 5.0f, 2.0f, 1.0f};

constexpr int kLevelCount = 9;
constexpr int kLevelStep = 16;  // pixels between the horizontal lines
constexpr int kZeroLevelIndex = 4;
constexpr int kLabelsBelowLines = 4;  // baseline of an amplitude label below its line
constexpr int kAmplitudeLabelX = 3;
constexpr int kLineLeft = 46;    // the horizontal lines start here
constexpr int kRightMargin = 6;  // lines and labels stop short of the right edge
constexpr int kVerticalTop = 2, kVerticalBottom = 144;
constexpr int kTimeLabelTop = 144;
constexpr int kMinorLinesPerMajor = 5;
constexpr int kTraceLengthExtra = 30;  // points drawn past the last time label

// Rates whose millisecond is 44.1 samples (per unit of the multiplier) get their own spacing.
bool IsCdFamily(int rate) {
    return rate == 44100 || rate == 88200;
}

// Milliseconds per label step at f = 1 before D: the label step is 48 (or 44.1) samples.
float RateMultiplier(int rate) {
    switch (rate) {
        case 88200:
        case 96000:
            return 0.5f;
        case 192000:
            return 0.25f;
        default:
            return 1.0f;
    }
}

}  // namespace

float ScopeTimeBaseFactor(int position) {
    return position >= 0 && position < kScopeTimeBases ? kTimeBaseFactors[position] : 1.0f;
}

float ScopeGainFactor(int position) {
    return position >= 0 && position < kScopeGains ? kGainFactors[position] : 1.0f;
}

void ScopeTimeLabelText(float v, char* text, int size) {
    const float whole = std::trunc(v);
    if (v - whole < 0.00001f) {
        std::snprintf(text, size, "%dms", static_cast<int>(whole));
        return;
    }
    char number[32];
    std::snprintf(number, sizeof number, "%.3f", v);
    size_t length = std::strlen(number);
    while (length > 0 && number[length - 1] == '0')
        number[--length] = '\0';
    if (length > 0 && number[length - 1] == '.') number[--length] = '\0';
    if (length <= 3)
        std::snprintf(text, size, "%sms", number);
    else
        std::snprintf(text, size, "%s", number);
}

CScopeView::CScopeView(CVarnelApp& app) : m_app(app) {}

void CScopeView::SetTimeBaseIndex(int position) {
    m_timeBaseIndex = position;
    m_timeBase = ScopeTimeBaseFactor(position);
}

void CScopeView::SetGainIndex(int position) {
    m_gainIndex = position;
    m_gain = ScopeGainFactor(position);
}

// In order:
//  1. without a composite: the graticule is drawn and the composite made (filled as a framed
//     background); it then takes the graticule as below;
//  2. the graticule rebuilt when missing or asked for, and then copied into the composite;
//  (m_changed gathers what changed on the composite, for the panel's next repaint)
//  3. with new samples from the tick (and the trace allowed): the trace over the graticule;
//  4. the rebuild request is done; the panel shows m_hdcComposite.
bool CScopeView::Compose() {
    m_compositeHost.BeforeWriting();
    if (m_hdcComposite.isNull()) {
        if (!DrawGraticule()) return false;
        m_hdcComposite = m_compositeHost.NewSurface(m_measuredWidth, m_measuredHeight);
        if (m_hdcComposite.isNull()) return false;
        const CDrawingObjects& objects = SharedDrawingObjects();
        QPainter painter(&m_hdcComposite);
        DrawRectangle(painter, objects.m_pens[kSlotFrame].color(), objects.m_brushes[kSlotBackground].color(),
                      0, 0, m_measuredWidth, m_measuredHeight);
        m_rebuildGraticule = false;
        m_blit = true;
    }
    if (m_hdcGraticule.isNull() || m_rebuildGraticule) {
        if (!DrawGraticule()) return false;
        m_blit = true;
    }
    if (m_blit) {
        PutGraticuleBack();
        m_blit = false;
    }
    if (m_app.m_scopeDataReady && TraceAllowed()) DrawTrace();
    m_rebuildGraticule = false;
    return true;
}

// Steps: the surface; the nine levels with their amplitude labels; the vertical lines in groups of
// five (a graticule-coloured major line, four white minor ones); the horizontal lines over them; the
// time labels, whose count sets the trace length.
int CScopeView::DrawGraticule() {
    const int w = m_measuredWidth, h = m_measuredHeight;
    QImage surface(w, h, QImage::Format_RGB32);
    if (surface.isNull()) return 0;
    const CDrawingObjects& objects = SharedDrawingObjects();
    const QColor grid = objects.m_pens[kSlotGrid].color();
    const QColor white = objects.m_pens[kSlotWhite].color();
    QPainter painter(&surface);
    DrawRectangle(painter, grid, objects.m_brushes[kSlotBackground].color(), 0, 0, w, h);
    painter.setFont(objects.m_hFont);
    painter.setPen(kTextColour);

    // Levels and their amplitude labels: 0 and above with a leading space, below with the sign.
    const int m = (h - 20) / 2;
    int levelY[kLevelCount];
    const float step = 0.25f / m_gain;
    for (int i = 0; i < kLevelCount; ++i) {
        levelY[i] = m_areaHeight - (m - 48 + kLevelStep * i);
        const int multiple = i - kZeroLevelIndex;
        char text[32];
        std::snprintf(text, sizeof text, multiple >= 0 ? " %1.3f" : "%1.3f", multiple * step);
        DrawText(painter, kAmplitudeLabelX, levelY[i] + kLabelsBelowLines, text, TextAlign::kLeftBaseline);
    }

    const int rate = m_app.m_sampleRate;
    const double minor = IsCdFamily(rate) ? 8.82 : 9.6;
    for (double x = kScopeTraceX0; x < w - kRightMargin;)
        for (int line = 0; line < kMinorLinesPerMajor; ++line, x += minor)
            DrawLine(painter, line == 0 ? grid : white, static_cast<int>(std::lround(x)), kVerticalBottom,
                     static_cast<int>(std::lround(x)), kVerticalTop);

    m_zeroLevel = m + kLevelStep;
    for (int i = 0; i < kLevelCount; ++i)
        DrawLine(painter, grid, kLineLeft, levelY[i], w - kRightMargin, levelY[i]);

    const double spacing = IsCdFamily(rate) ? 44.1 : 48.0;
    const float multiplier = RateMultiplier(rate) * static_cast<float>(m_app.m_downSampling);
    m_traceX0 = kScopeTraceX0;
    DrawText(painter, kScopeTraceX0, kTimeLabelTop, "0", TextAlign::kCentreTop);
    int labels = 0;
    for (int n = 1; kScopeTraceX0 + n * spacing < w - kRightMargin; ++n, ++labels) {
        char text[32];
        ScopeTimeLabelText(static_cast<float>(n) * m_timeBase * multiplier, text, sizeof text);
        DrawText(painter, static_cast<int>(kScopeTraceX0 + n * spacing), kTimeLabelTop, text,
                 TextAlign::kCentreTop);
    }
    // Never more points than the trace holds, whatever the width.
    m_traceLength = std::min(static_cast<int>(spacing * labels) + kTraceLengthExtra,
                             static_cast<int>(kScopeMaxTracePoints));
    painter.end();
    m_hdcGraticule = surface;
    m_traceKnown = false;
    return 1;
}

bool CScopeView::SaveScopePng(const QString& path) {
    m_rebuildGraticule = true;
    if (!Compose()) return false;
    DrawTrace();
    return m_hdcComposite.save(path, "PNG");
}
