#pragma once
// The scope's picture without the window: a graticule (amplitude and time lines with their labels)
// cached in one image, and a composite image where the graticule is copied and the triggered trace of
// the newest analysis samples drawn on top. The scope panel derives from this class and shows
// m_hdcComposite; the command-line tool renders it to a PNG file.
//
// Geometry of the trace area (W x H, designed 1008 x 160 logical pixels): nine horizontal lines 16
// pixels apart, the fifth from the bottom the zero line, 128 pixels (m_unitPixels) per full scale at
// gain 1; the trace starts at x = 48 (m_traceX0) and takes f input samples per pixel.
//
// Everything here runs on the GUI thread (the tool's one thread). The acquisition tick writes
// m_samples from the timer thread; whoever paints holds the lock the tick copies under (the
// application's m_scopeLock), so a paint never reads samples half written.
//
// Names: the two "m_hdc" surfaces keep the names of drawing handles, but each is a plain QImage (RGB32,
// the trace area's size); a null image is an absent surface.
#include <QImage>
#include <cstdint>
#include <vector>

#include "display/pane_damage.h"
#include "display/surface_host.h"

class CVarnelApp;

inline constexpr int kScopeSampleCount = 16384;  // m_samples: the newest analysis samples
inline constexpr int kScopeAreaWidth = 1008, kScopeAreaHeight = 160;
inline constexpr int kScopeTraceX0 = 48;
inline constexpr int kScopeMaxTracePoints = 1024;
inline constexpr int kScopeTimeBases = 6, kScopeGains = 5;
inline constexpr int kScopeDefaultTimeBase = 2, kScopeDefaultGain = 4;  // f = 1, g = 1
inline constexpr int kScopeInterpTaps = 32;                             // per phase of the 4x interpolator

// 128 coefficients of the 4x interpolator: h[4t + p] is tap t of phase p.
extern const float s_scopeInterpKernel[4 * kScopeInterpTaps];

// The factors of the slider positions: f input samples per pixel (5 .. 0.125) and the gain g
// (20 .. 1); any other position gives 1.
float ScopeTimeBaseFactor(int position);
float ScopeGainFactor(int position);

// The text of the time label of v milliseconds: "5ms", "0.5ms", "0.25", "0.125". At most 31 chars.
void ScopeTimeLabelText(float v, char* text, int size);

class CScopeView {
  public:
    explicit CScopeView(CVarnelApp& app);
    virtual ~CScopeView() = default;
    CScopeView(const CScopeView&) = delete;
    CScopeView& operator=(const CScopeView&) = delete;

    // Settings: positions of the two sliders (factors set from them; out-of-range positions give the
    // default) and the interpolation box.
    void SetTimeBaseIndex(int position);
    void SetGainIndex(int position);

    // ---- Paint ----
    // Brings m_hdcComposite up to date: the graticule made or rebuilt when missing or asked for
    // (m_rebuildGraticule), copied in when it was, and the trace drawn when the tick left new samples
    // and TraceAllowed. False when a surface could not be made (nothing to show).
    bool Compose();
    // 1, or 0 when the surface cannot be made: m_hdcGraticule for the current settings, the rate and
    // D of the analysis; sets m_zeroLevel and m_traceLength.
    int DrawGraticule();
    // The graticule copied into m_hdcComposite and the trace of m_samples drawn on it; clears
    // m_scopeDataReady.
    void DrawTrace();
    // The composite of the current samples (a trace drawn whatever the ready flag), written to a PNG
    // file; false when it cannot be drawn or written.
    bool SaveScopePng(const QString& path);

    // ---- Trace ----
    // The trigger: the index before a rising zero crossing of m_samples, chosen from the newest four
    // below the top of the search range; 0 when there are fewer than four.
    int FindTrigger() const;
    // Fills m_tracePoints (pixel offsets from the zero line) from trigger d for the current time base
    // and interpolation; returns how many points hold values (at most kScopeMaxTracePoints; fewer
    // only when the samples after d run out).
    int ComputeTrace(int d);
    // The 4x interpolation of n inputs x into 4 (n - 31) outputs u; nothing when n <= 31.
    static void Interpolate4(const float* x, float* u, int n);
    // A value in sample units as a pixel offset at the current gain, rounded half away from zero.
    int32_t Scale(double v) const;
    // Scale of each of u[0..n-1] into w.
    void ScaleAll(const float* u, int n, int32_t* w) const;

    // Whether the trace may be drawn now; the panel answers from the main window.
    virtual bool TraceAllowed() const { return true; }

    CVarnelApp& m_app;

    // Surfaces, RGB32 W x H; a null image is an absent surface.
    QImage m_hdcComposite;
    SurfaceHost m_compositeHost;  // where the composite's pixels come from (display/surface_host.h)
    QImage m_hdcGraticule;
    int32_t m_measuredWidth = kScopeAreaWidth;  // W, H: the trace area in logical pixels
    int32_t m_measuredHeight = kScopeAreaHeight;

    int32_t m_traceX0 = kScopeTraceX0;
    int32_t m_zeroLevel = 86;  // height of the zero line above the bottom of the area
    int32_t m_traceLength = 942;
    int32_t m_unitPixels = 128;
    bool m_blit = false;
    bool m_rebuildGraticule = true;
    int32_t m_interpolation = 1;
    int32_t m_areaWidth = kScopeAreaWidth, m_areaHeight = kScopeAreaHeight;
    int32_t m_sampleCount = kScopeSampleCount;
    int32_t m_gainIndex = kScopeDefaultGain, m_timeBaseIndex = kScopeDefaultTimeBase;
    float m_timeBase = 1.0f, m_gain = 1.0f;

    // Work arrays, allocated once at their largest size, each a block of its own (so that a read
    // outside one is a fault the address sanitizer sees).
    std::vector<float> m_samples = std::vector<float>(kScopeSampleCount);  // oldest first, full scale 32768
    std::vector<float> m_interpOut = std::vector<float>(kScopeSampleCount);
    std::vector<float> m_interpStage = std::vector<float>(kScopeSampleCount);
    std::vector<int32_t> m_scaledPoints = std::vector<int32_t>(kScopeSampleCount);
    std::vector<int32_t> m_tracePoints = std::vector<int32_t>(kScopeMaxTracePoints);
    int32_t m_tracePointCount = 0;  // points of m_tracePoints the last trace filled

    // What changed on the composite since the panel last took it (ClearChanged), for its repaint.
    const PaneDamage& Changed() const { return m_changed; }
    void ClearChanged() { m_changed.Clear(); }

  private:
    void PutGraticuleBack();
    bool TraceKnown(QRgb colour) const;
    int ComputePlainTrace(int d);
    int ComputeInterpolatedTrace(int d);
    void DrawTracePoints(int count);
    void TraceRuns(int count, std::vector<PaneDamage::Rows>& runs) const;

    // The rows the last trace drew in each column (one run each), in m_traceColour, and whether the
    // composite holds just the graticule and them: known after a whole copy of the graticule, checked
    // against both images' buffers in case either was replaced since.
    std::vector<PaneDamage::Rows> m_traceRuns;
    std::vector<PaneDamage::Rows> m_newRuns;  // the next trace's, before it is drawn
    QRgb m_traceColour = 0;
    PaneDamage m_changed;
    bool m_traceKnown = false;
    const uchar* m_traceOnComposite = nullptr;
    const uchar* m_traceOnGraticule = nullptr;
};
