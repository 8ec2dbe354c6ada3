// The scope's trace: the trigger on a rising zero crossing, the 4x interpolator, the trace points of
// every time base with and without interpolation, and their drawing.
//
// Each trace point is one pixel. Without interpolation a point takes f samples (f = 5 and 2: the
// largest excursion of them, so peaks between pixels stay visible; f <= 1: one sample held for 1/f
// pixels). With interpolation the samples from 64 before the trigger are upsampled 4x (16x in two
// stages at f = 0.125), scaled to pixels, re-triggered on the first rising crossing j of the
// upsampled values, and each point combines the a = 4f (two stages: 16f) values it covers.
//
// Every read stays inside the arrays: the interpolator gets no input before the first sample or after
// the newest, and a trace is only as long as the values computed for it.
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/app.h"
#include "display/drawing_objects.h"
#include "display/pane_math.h"
#include "display/raster.h"
#include "display/scope_view.h"

namespace {

constexpr int kTriggerSlots = 4;
constexpr int kTriggerLead = 64;       // the interpolator starts this many samples before the trigger
constexpr int kCrossingSearch = 1024;  // the re-trigger looks at the first 1024 upsampled values

// How one interpolated time base builds a point from a values of the upsampled, scaled trace.
struct InterpolatedStep {
    int valuesPerPoint;  // a
    bool twoStages;      // 16x instead of 4x
};

// f = 2, 1, 0.5, 0.25, 0.125 (f = 5 averages the samples themselves).
constexpr InterpolatedStep kInterpolatedSteps[kScopeTimeBases] = {
    {0, false}, {8, false}, {4, false}, {2, false}, {1, false}, {2, true},
};

// The inputs the interpolator needs to produce outputs values, and the outputs n inputs give.
int InputsFor(int outputs) {
    return (outputs + 3) / 4 + kScopeInterpTaps - 1;
}

int OutputsOf(int inputs) {
    return inputs < kScopeInterpTaps ? 0 : 4 * (inputs - kScopeInterpTaps + 1);
}

// Starting at 0, each value that lies further from zero on its own side than the result so far.
template <typename T>
T Pick(const T* values, int count) {
    T result = 0;
    for (int i = 0; i < count; ++i)
        if ((values[i] > 0 && values[i] > result) || (values[i] < 0 && values[i] < result))
            result = values[i];
    return result;
}

// The first i of 1 .. count - 1 with w[i - 1] < 0 <= w[i], or 0.
int Crossing(const int32_t* w, int count) {
    for (int i = 1; i < count; ++i)
        if (w[i - 1] < 0 && w[i] >= 0) return i;
    return 0;
}

}  // namespace

int32_t CScopeView::Scale(double v) const {
    return static_cast<int32_t>(RoundHalfAway(v * m_gain * m_unitPixels / 65536.0));
}

// The four phases of an output step in one vector: each lane sums its taps in the same order as a
// phase alone would, so the values are those of the sums done one phase at a time. Four steps at once
// keep four independent chains of additions in flight (an addition's latency, not its rate, bounds one).
void CScopeView::Interpolate4(const float* x, float* u, int n) {
    typedef float Phases __attribute__((vector_size(16)));
    Phases kernel[kScopeInterpTaps];
    std::memcpy(kernel, s_scopeInterpKernel, sizeof kernel);
    const int steps = n - kScopeInterpTaps + 1;
    int m = 0;
    for (; m + 4 <= steps; m += 4) {
        Phases sum0 = {}, sum1 = {}, sum2 = {}, sum3 = {};
        const float* newest = x + m + kScopeInterpTaps - 1;
        for (int t = 0; t < kScopeInterpTaps; ++t) {
            sum0 += kernel[t] * newest[-t];
            sum1 += kernel[t] * newest[1 - t];
            sum2 += kernel[t] * newest[2 - t];
            sum3 += kernel[t] * newest[3 - t];
        }
        std::memcpy(u + 4 * m, &sum0, sizeof sum0);
        std::memcpy(u + 4 * m + 4, &sum1, sizeof sum1);
        std::memcpy(u + 4 * m + 8, &sum2, sizeof sum2);
        std::memcpy(u + 4 * m + 12, &sum3, sizeof sum3);
    }
    for (; m < steps; ++m) {
        Phases sum = {};
        const float* newest = x + m + kScopeInterpTaps - 1;
        for (int t = 0; t < kScopeInterpTaps; ++t)
            sum += kernel[t] * newest[-t];
        std::memcpy(u + 4 * m, &sum, sizeof sum);
    }
}

// Scale of each of n values, eight at a time where all eight land within +-2^30 pixels: there the
// truncation to 32 bits equals the 64-bit one and the rounding is Scale's, in a loop the compiler
// vectorises. Other groups (and the last few values) go through Scale itself.
void CScopeView::ScaleAll(const float* u, int n, int32_t* w) const {
    constexpr int kGroup = 8;
    constexpr double kLimit = 0x1p30;
    const double gain = m_gain, unit = m_unitPixels;
    int i = 0;
    for (; i + kGroup <= n; i += kGroup) {
        double x[kGroup];
        bool inRange = true;
        for (int j = 0; j < kGroup; ++j) {
            x[j] = static_cast<double>(u[i + j]) * gain * unit / 65536.0;
            inRange &= x[j] > -kLimit && x[j] < kLimit;
        }
        if (!inRange) {
            for (int j = 0; j < kGroup; ++j)
                w[i + j] = Scale(u[i + j]);
            continue;
        }
        for (int j = 0; j < kGroup; ++j) {
            const int32_t whole = static_cast<int32_t>(x[j]);
            const double rest = x[j] - static_cast<double>(whole);
            w[i + j] = whole + (rest >= 0.5) - (rest <= -0.5);
        }
    }
    for (; i < n; ++i)
        w[i] = Scale(u[i]);
}

// The newest four rising crossings below the top of the range, each with its step s[j - 1] - s[j];
// the slot with the largest step wins, empty slots holding (0, 0).
int CScopeView::FindTrigger() const {
    const float* s = m_samples.data();
    const int n = m_sampleCount;
    const int span = static_cast<int>(m_timeBase * 1024.0f + 0.5f);
    int index[kTriggerSlots] = {};
    float step[kTriggerSlots] = {};
    int found = 0;
    for (int j = n - span - 65; j > n / 2 && found < kTriggerSlots; --j)
        if (s[j - 1] < 0.0f && s[j] >= 0.0f) {
            index[found] = j - 1;
            step[found] = s[j - 1] - s[j];
            ++found;
        }
    int chosen = 0;
    for (int slot = 1; slot < kTriggerSlots; ++slot)
        if (step[chosen] < step[slot]) chosen = slot;
    return index[chosen];
}

int CScopeView::ComputeTrace(int d) {
    const bool interpolated =
        m_interpolation != 0 && m_timeBaseIndex > 0 && m_timeBaseIndex < kScopeTimeBases;
    m_tracePointCount = interpolated ? ComputeInterpolatedTrace(d) : ComputePlainTrace(d);
    return m_tracePointCount;
}

// Straight from the samples: f = 5 and 2 take the pick of their samples (f = 5 with interpolation:
// their mean), f <= 1 hold each sample for 1/f pixels.
int CScopeView::ComputePlainTrace(int d) {
    const float* s = m_samples.data() + d;
    const int remaining = m_sampleCount - d;
    int32_t* y = m_tracePoints.data();
    switch (m_timeBaseIndex) {
        case 0: {
            const int points = std::min(remaining / 5, kScopeMaxTracePoints);
            for (int k = 0; k < points; ++k) {
                const float* group = s + 5 * k;
                if (m_interpolation != 0)
                    y[k] = Scale((static_cast<double>(group[0]) + group[1] + group[2] + group[3] + group[4]) /
                                 5.0);
                else
                    y[k] = Scale(Pick(group, 5));
            }
            return points;
        }
        case 1: {
            const int points = std::min(remaining / 2, kScopeMaxTracePoints);
            for (int k = 0; k < points; ++k)
                y[k] = Scale(Pick(s + 2 * k, 2));
            return points;
        }
        default: {
            // Pixels per sample: 1 (also for a position out of range), 2, 4 or 8.
            const int hold =
                m_timeBaseIndex >= 3 && m_timeBaseIndex < kScopeTimeBases ? 1 << (m_timeBaseIndex - 2) : 1;
            const int points =
                static_cast<int>(std::min<long>(static_cast<long>(remaining) * hold, kScopeMaxTracePoints));
            for (int k = 0; k < points; ++k)
                y[k] = Scale(s[k / hold]);
            return points;
        }
    }
}

// Upsampled from 64 samples before d (or from the first sample), as far as the longest trace can
// reach from the latest re-trigger and the samples allow.
int CScopeView::ComputeInterpolatedTrace(int d) {
    const InterpolatedStep step = kInterpolatedSteps[m_timeBaseIndex];
    const int a = step.valuesPerPoint;
    const int start = std::max(d - kTriggerLead, 0);
    const int available = m_sampleCount - start;
    const int wanted = kCrossingSearch + a * kScopeMaxTracePoints;
    const float* u = m_interpOut.data();
    int count = 0;
    if (step.twoStages) {
        const int stageInputs = std::min(InputsFor(InputsFor(wanted)), available);
        Interpolate4(m_samples.data() + start, m_interpStage.data(), stageInputs);
        const int inputs = std::min(InputsFor(wanted), OutputsOf(stageInputs));
        Interpolate4(m_interpStage.data(), m_interpOut.data(), inputs);
        count = OutputsOf(inputs);
    } else {
        const int inputs = std::min(InputsFor(wanted), available);
        Interpolate4(m_samples.data() + start, m_interpOut.data(), inputs);
        count = OutputsOf(inputs);
    }
    int32_t* w = m_scaledPoints.data();
    ScaleAll(u, count, w);

    const int j = Crossing(w, std::min(count, kCrossingSearch));
    const int points = std::min((count - j) / a, kScopeMaxTracePoints);
    int32_t* y = m_tracePoints.data();
    for (int k = 0; k < points; ++k) {
        const int32_t* v = w + j + a * k;
        switch (a) {
            case 8:  // the mean of four picks of two
                y[k] = (Pick(v, 2) + Pick(v + 2, 2) + Pick(v + 4, 2) + Pick(v + 6, 2)) / 4;
                break;
            case 4:
                y[k] = (v[0] + v[1] + v[2] + v[3]) / 4;
                break;
            case 2:
                y[k] = (v[0] + v[1]) / 2;
                break;
            default:
                y[k] = v[0];
                break;
        }
    }
    return points;
}

void CScopeView::DrawTrace() {
    const int points = ComputeTrace(FindTrigger());
    DrawTracePoints(std::min(points, m_traceLength));
    m_app.m_scopeDataReady = 0;
}

// The rows of each column the trace of count points draws, clipped to the composite: from the zero
// line at x0 to the first point (a vertical run), then from point to point a column at a time. The
// parts that fall in one column join into one run through the point there.
void CScopeView::TraceRuns(int count, std::vector<PaneDamage::Rows>& runs) const {
    const int width = m_hdcComposite.width(), height = m_hdcComposite.height();
    runs.assign(width, PaneDamage::Rows{height, -1});
    if (count <= 0) return;
    auto add = [&](int column, int top, int bottom) {
        top = std::max(top, 0);
        bottom = std::min(bottom, height - 1);
        if (column < 0 || column >= width || top > bottom) return;
        runs[column] = PaneDamage::Hull(runs[column], {top, bottom});
    };
    auto yOf = [this](int32_t offset) { return m_areaHeight - (m_zeroLevel + offset); };
    const int zeroY = m_areaHeight - m_zeroLevel;
    const int firstY = yOf(m_tracePoints[0]);
    if (firstY != zeroY) add(m_traceX0, std::min(zeroY, firstY + 1), std::max(zeroY, firstY - 1));
    for (int k = 0; k + 1 < count; ++k)
        ColumnStep(m_traceX0 + k, yOf(m_tracePoints[k]), yOf(m_tracePoints[k + 1]), add);
}

// The new trace over the old one: in each column only the rows that only one of them covers change,
// to the trace's red or back to the graticule's pixel. A steady signal's trace changes few rows, and
// those are all that is written and repainted.
void CScopeView::DrawTracePoints(int count) {
    if (m_hdcComposite.isNull()) return;
    const QRgb red = SharedDrawingObjects().m_pens[kSlotCurve].color().rgb();
    if (!TraceKnown(red)) PutGraticuleBack();
    TraceRuns(count, m_newRuns);
    const PixelRows pixels(m_hdcComposite);
    const uchar* const graticule = m_hdcGraticule.constBits();
    const qsizetype graticuleStride = m_hdcGraticule.bytesPerLine();
    for (int x = 0; x < pixels.width; ++x) {
        const PaneDamage::Rows old = m_traceRuns[x], now = m_newRuns[x];
        if (old.Same(now)) continue;
        int first = pixels.height, last = -1;
        for (int y = std::min(old.top, now.top); y <= std::max(old.bottom, now.bottom); ++y) {
            const bool inOld = y >= old.top && y <= old.bottom, inNow = y >= now.top && y <= now.bottom;
            if (inOld == inNow) continue;
            QRgb* out = reinterpret_cast<QRgb*>(pixels.bits + y * pixels.stride) + x;
            *out = inNow ? red : reinterpret_cast<const QRgb*>(graticule + y * graticuleStride)[x];
            first = std::min(first, y);
            last = y;
        }
        m_changed.AddSpan(x, x, first, last);
    }
    std::swap(m_traceRuns, m_newRuns);
    m_traceColour = red;
}

// Whether the composite holds the graticule and the last trace's runs in colour: the same two images
// since the graticule was last copied in whole, of the current size.
bool CScopeView::TraceKnown(QRgb colour) const {
    return m_traceKnown && m_traceColour == colour && m_traceOnComposite == m_hdcComposite.constBits() &&
           m_traceOnGraticule == m_hdcGraticule.constBits() && m_hdcComposite.size() == m_hdcGraticule.size() &&
           m_hdcComposite.size() == QSize(m_measuredWidth, m_measuredHeight) &&
           static_cast<int>(m_traceRuns.size()) == m_hdcComposite.width();
}

// The composite back to the bare graticule, all of it, with no trace on it.
void CScopeView::PutGraticuleBack() {
    m_changed.Reset(m_measuredWidth, m_measuredHeight);
    CopyImage(m_hdcComposite, 0, 0, m_hdcGraticule);
    m_changed.AddAll();
    m_traceRuns.assign(m_hdcComposite.width(), PaneDamage::Rows{m_hdcComposite.height(), -1});
    m_traceKnown = true;
    m_traceOnComposite = m_hdcComposite.constBits();
    m_traceOnGraticule = m_hdcGraticule.constBits();
}
