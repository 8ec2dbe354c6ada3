// The scope's picture without a window: graticule labels and lines probed on the image, the trigger,
// the trace of every time base with and without interpolation, and the interpolator's kernel.
#include <complex>
#include <limits>
#include <random>
#include <vector>

#include "display/scope_view.h"
#include "pane_fixture.h"

namespace {

const QColor kGrid(235, 215, 190);
const QColor kWhite(255, 255, 255);
constexpr int kN = kScopeSampleCount;
constexpr int kZeroY = 74;  // the zero line at H = 160
constexpr int kAllTimeBases[] = {0, 1, 2, 3, 4, 5};

// The pane fixture's application state and text probe, with a scope view on it.
class ScopeViewTest : public PaneTest {
  protected:
    void SetUp() override {
        PaneTest::SetUp();
        view = std::make_unique<CScopeView>(*app);
    }

    void Settings(int timeBase, int gain, bool interpolation, int rate = 48000, int downSampling = 1) {
        view->SetTimeBaseIndex(timeBase);
        view->SetGainIndex(gain);
        view->m_interpolation = interpolation ? 1 : 0;
        app->m_sampleRate = rate;
        app->m_downSampling = downSampling;
        view->m_rebuildGraticule = true;
    }

    // The picture of the current samples, as a tick's paint draws it.
    void Paint() {
        app->m_scopeDataReady = 1;
        ASSERT_TRUE(view->Compose());
        EXPECT_EQ(app->m_scopeDataReady, 0);
    }

    void Fill(float value) { std::fill(view->m_samples.begin(), view->m_samples.end(), value); }

    void Sine(double cyclesPerSample, double amplitude, double phase = 0.3) {
        for (int i = 0; i < kN; ++i)
            view->m_samples[i] =
                static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * cyclesPerSample * i + phase));
    }

    // Leftovers of an earlier, louder trace in every work array.
    void Soil() {
        std::fill(view->m_interpOut.begin(), view->m_interpOut.end(), 30000.0f);
        std::fill(view->m_interpStage.begin(), view->m_interpStage.end(), 30000.0f);
        std::fill(view->m_scaledPoints.begin(), view->m_scaledPoints.end(), 999);
        std::fill(view->m_tracePoints.begin(), view->m_tracePoints.end(), 999);
    }

    bool Shows(int x, int y, const char* text, TextAlign align) const {
        return ShowsText(view->m_hdcGraticule, x, y, text, align);
    }
    QColor At(int x, int y) const { return view->m_hdcComposite.pixelColor(x, y); }
    // The red rows of column x, top to bottom.
    std::vector<int> RedRows(int x) const {
        std::vector<int> rows;
        for (int y = 0; y < view->m_hdcComposite.height(); ++y)
            if (At(x, y) == kCurveRed) rows.push_back(y);
        return rows;
    }

    std::unique_ptr<CScopeView> view;
};

TEST_F(ScopeViewTest, AmplitudeLabelsFollowTheGain) {
    struct Case {
        int gain;
        const char* labels[9];  // bottom line to top line
    };
    const Case cases[] = {
        {0, {"-0.050", "-0.038", "-0.025", "-0.013", " 0.000", " 0.013", " 0.025", " 0.038", " 0.050"}},
        {4, {"-1.000", "-0.750", "-0.500", "-0.250", " 0.000", " 0.250", " 0.500", " 0.750", " 1.000"}},
    };
    const int lineY[9] = {138, 122, 106, 90, 74, 58, 42, 26, 10};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gain);
        Settings(kScopeDefaultTimeBase, c.gain, true);
        ASSERT_EQ(view->DrawGraticule(), 1);
        EXPECT_EQ(view->m_zeroLevel, 86);
        for (int i = 0; i < 9; ++i) {
            EXPECT_TRUE(Shows(3, lineY[i] + 4, c.labels[i], TextAlign::kLeftBaseline)) << c.labels[i];
            EXPECT_EQ(view->m_hdcGraticule.pixelColor(46, lineY[i]), kGrid);
            EXPECT_EQ(view->m_hdcGraticule.pixelColor(1001, lineY[i]), kGrid);
            EXPECT_NE(view->m_hdcGraticule.pixelColor(1002, lineY[i]), kGrid);
        }
    }
}

// Labels at x = 48 + n * spacing (truncated), the minor lines between them, and the trace length
// that follows from the label count.
TEST_F(ScopeViewTest, TimeLabelsFollowRateDecimationAndTimeBase) {
    struct Case {
        int rate, downSampling, timeBase;
        double spacing;
        std::vector<std::pair<int, const char*>> labels;  // n, text
        int lastN, traceLength;
    };
    const Case cases[] = {
        {48000, 1, 2, 48.0, {{1, "1ms"}, {2, "2ms"}, {10, "10ms"}, {19, "19ms"}}, 19, 942},
        {48000, 1, 4, 48.0, {{1, "0.25"}, {2, "0.5ms"}, {3, "0.75"}, {4, "1ms"}, {19, "4.75"}}, 19, 942},
        {48000, 1, 0, 48.0, {{1, "5ms"}, {2, "10ms"}, {19, "95ms"}}, 19, 942},
        {48000, 1, 5, 48.0, {{1, "0.125"}, {4, "0.5ms"}, {8, "1ms"}}, 19, 942},
        {44100, 1, 2, 44.1, {{1, "1ms"}, {21, "21ms"}}, 21, 956},
        {96000, 1, 2, 48.0, {{1, "0.5ms"}, {2, "1ms"}}, 19, 942},
        {96000, 2, 2, 48.0, {{1, "1ms"}, {2, "2ms"}}, 19, 942},
        {192000, 1, 1, 48.0, {{1, "0.5ms"}, {2, "1ms"}}, 19, 942},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.rate << " Hz, D " << c.downSampling << ", time base " << c.timeBase);
        Settings(c.timeBase, kScopeDefaultGain, true, c.rate, c.downSampling);
        ASSERT_EQ(view->DrawGraticule(), 1);
        EXPECT_TRUE(Shows(48, 144, "0", TextAlign::kCentreTop));
        for (const auto& [n, text] : c.labels)
            EXPECT_TRUE(Shows(static_cast<int>(48 + n * c.spacing), 144, text, TextAlign::kCentreTop))
                << text;
        EXPECT_EQ(view->m_traceLength, c.traceLength);
        EXPECT_LT(48 + c.lastN * c.spacing, 1002);
        EXPECT_GE(48 + (c.lastN + 1) * c.spacing, 1002);
        // Major lines in the graticule colour, four white minor lines between, from y = 3 to 144.
        const double minor = c.spacing / 5;
        for (int i = 0; i < 10; ++i) {
            const int x = static_cast<int>(std::lround(48 + i * minor));
            EXPECT_EQ(view->m_hdcGraticule.pixelColor(x, 100), i % 5 == 0 ? kGrid : kWhite) << i;
            EXPECT_EQ(view->m_hdcGraticule.pixelColor(x, 3), i % 5 == 0 ? kGrid : kWhite) << i;
            EXPECT_NE(view->m_hdcGraticule.pixelColor(x, 2), i % 5 == 0 ? kGrid : kWhite) << i;
        }
    }
}

TEST(ScopeTimeLabel, TextsOfFractionsAndWholeMilliseconds) {
    const std::pair<float, const char*> cases[] = {
        {1.0f, "1ms"},   {19.0f, "19ms"},   {0.5f, "0.5ms"}, {2.5f, "2.5ms"},
        {0.25f, "0.25"}, {0.125f, "0.125"}, {12.5f, "12.5"}, {0.99999994f, "1ms"},
    };
    for (const auto& [v, text] : cases) {
        char label[32];
        ScopeTimeLabelText(v, label, sizeof label);
        EXPECT_STREQ(label, text) << v;
    }
}

TEST_F(ScopeViewTest, AFullScaleSampleLiesFourDivisionsAboveTheZeroLineAtGainOne) {
    Settings(kScopeDefaultTimeBase, kScopeDefaultGain, false);
    EXPECT_EQ(view->Scale(32768.0), 64);
    EXPECT_EQ(view->Scale(-32768.0), -64);
    Fill(32768.0f);
    Paint();
    EXPECT_EQ(At(200, kZeroY - 64), kCurveRed);
    EXPECT_EQ(RedRows(200), std::vector<int>{kZeroY - 64});
    // The run up from the zero line to the first point, rows 74 to 10.
    EXPECT_EQ(RedRows(48).size(), 65u);
}

// With fewer than four crossings (silence, DC, a low tone: here one step up late in the first
// thousand upsampled values) the trace starts at the first sample, with no read before it, and every
// point of every time base is computed for this trace, none left over from an earlier one.
TEST_F(ScopeViewTest, FewerThanFourCrossingsDrawFromTheFirstSampleWithNothingStale) {
    struct Signal {
        const char* name;
        float before, after;  // levels before and from sample 240
        int lowest, highest;  // the trace points lie in this range
    };
    const Signal cases[] = {{"silence", 0, 0, 0, 0}, {"dc", 4096, 4096, 8, 8}, {"step", -1000, 1000, -3, 3}};
    for (const Signal& signal : cases)
        for (int timeBase : kAllTimeBases)
            for (bool interpolation : {false, true}) {
                SCOPED_TRACE(testing::Message() << signal.name << " time base " << timeBase
                                                << " interpolation " << interpolation);
                Settings(timeBase, kScopeDefaultGain, interpolation);
                Fill(signal.after);
                std::fill_n(view->m_samples.begin(), 240, signal.before);
                Soil();
                EXPECT_EQ(view->FindTrigger(), 0);
                ASSERT_EQ(view->ComputeTrace(0), kScopeMaxTracePoints);
                for (int k = 0; k < kScopeMaxTracePoints; ++k) {
                    ASSERT_GE(view->m_tracePoints[k], signal.lowest) << k;
                    ASSERT_LE(view->m_tracePoints[k], signal.highest) << k;
                }
            }
}

// A ramp from 0 has no crossing either: the trace is the ramp from its first sample.
TEST_F(ScopeViewTest, WithoutACrossingTheTraceStartsAtTheFirstSample) {
    Settings(kScopeDefaultTimeBase, 0, false);  // f = 1, g = 20
    for (int i = 0; i < kN; ++i)
        view->m_samples[i] = static_cast<float>(i);
    ASSERT_EQ(view->FindTrigger(), 0);
    view->ComputeTrace(0);
    for (int k : {0, 1, 100, 1023})
        EXPECT_EQ(view->m_tracePoints[k], view->Scale(k)) << k;
}

// Four crossings with the top one the gentlest: it wins, and every time base draws a whole trace
// from it without reading past the newest sample.
TEST_F(ScopeViewTest, ATriggerAtTheTopOfTheSearchRangeDrawsAWholeTrace) {
    for (int timeBase : kAllTimeBases)
        for (bool interpolation : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << "time base " << timeBase << " interpolation " << interpolation);
            Settings(timeBase, kScopeDefaultGain, interpolation);
            Fill(20000.0f);
            const int span = static_cast<int>(ScopeTimeBaseFactor(timeBase) * 1024 + 0.5f);
            const int top = kN - span - 65;
            view->m_samples[top - 1] = -20000.0f;
            view->m_samples[top] = 0.0f;
            for (int j : {top - 300, top - 600, top - 900}) {
                view->m_samples[j - 1] = -30000.0f;
                view->m_samples[j] = 30000.0f;
            }
            Soil();
            ASSERT_EQ(view->FindTrigger(), top - 1);
            Paint();
            EXPECT_GE(view->m_tracePointCount, view->m_traceLength);
            EXPECT_FALSE(RedRows(48 + view->m_traceLength - 2).empty());
        }
}

// A 1 kHz sine at 48 kHz, 32 pixels high: at x = 48 the trace leaves the zero line upwards, a
// quarter period later it is near its top, three quarters later near its bottom.
TEST_F(ScopeViewTest, ASineIsTriggeredOnARisingZeroCrossing) {
    for (int timeBase : {1, 2, 3, 4, 5})
        for (bool interpolation : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << "time base " << timeBase << " interpolation " << interpolation);
            Settings(timeBase, kScopeDefaultGain, interpolation);
            Sine(1000.0 / 48000.0, 16384.0);
            Paint();
            const std::vector<int> start = RedRows(48);
            ASSERT_FALSE(start.empty());
            EXPECT_LE(start.front(), kZeroY);
            EXPECT_LE(start.back(), kZeroY + 4);
            const double pixelsPerPeriod = 48.0 / ScopeTimeBaseFactor(timeBase);
            const std::vector<int> top = RedRows(48 + static_cast<int>(pixelsPerPeriod / 4));
            const std::vector<int> bottom = RedRows(48 + static_cast<int>(pixelsPerPeriod * 3 / 4));
            ASSERT_FALSE(top.empty());
            ASSERT_FALSE(bottom.empty());
            EXPECT_LE(top.front(), kZeroY - 28);
            EXPECT_GE(bottom.back(), kZeroY + 28);
        }
}

// Scaling a run of values gives each one's Scale at every gain: values at and beside the half-pixel
// steps, full scale, huge, infinite and not-a-number ones among ordinary ones, in runs of every length
// round the groups of eight.
TEST_F(ScopeViewTest, ScalingARunIsScalingEachValue) {
    std::mt19937 random(5);
    std::uniform_real_distribution<float> level(-40000.0f, 40000.0f);
    std::vector<float> values(203);
    for (float& v : values) v = level(random);
    const float odd[] = {0.0f, -0.0f, 256.0f, -256.0f, 255.99998f, 32768.0f, -32768.0f, 1e12f, -1e12f,
                         std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
    for (size_t i = 0; i < std::size(odd); ++i)
        values[7 + 17 * i] = odd[i];
    for (int gain = 0; gain < kScopeGains; ++gain) {
        view->SetGainIndex(gain);
        for (size_t i = 0; i < 40; ++i)  // 0.5 pixel and its neighbours at this gain
            values[160 + i] = (static_cast<float>(i / 2) + 0.5f) * 65536.0f / (view->m_gain * 128.0f) *
                              (i % 2 ? 1.0f : -1.0f) * (i % 4 < 2 ? 1.0f : 1.0000001f);
        for (int n : {0, 5, 8, 15, 16, 203}) {
            std::vector<int32_t> scaled(n + 1, -7);
            view->ScaleAll(values.data(), n, scaled.data());
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(scaled[i], view->Scale(values[i])) << "gain " << gain << " value " << values[i];
            EXPECT_EQ(scaled[n], -7);
        }
    }
}

// Trace after trace, each drawn over the last one: the composite is the one a view that never drew
// before gives for the same samples (tones in range and clipped at both edges, silence, a tone late in
// the samples), and the same samples drawn again change no pixel and leave nothing to repaint.
TEST_F(ScopeViewTest, EachTraceOverTheLastIsTheTraceDrawnAlone) {
    const struct {
        double cyclesPerSample, amplitude;
    } traces[] = {{0.021, 16384.0}, {0.0213, 15000.0}, {0.05, 32000.0}, {0.004, 900.0},
                  {0.021, 0.0},     {0.3, 30000.0},    {0.0011, 24000.0}};
    for (int timeBase : {0, 2, 5})
        for (bool interpolation : {false, true}) {
            SCOPED_TRACE(testing::Message() << "time base " << timeBase << " interpolation " << interpolation);
            Settings(timeBase, 2, interpolation);
            for (const auto& t : traces) {
                SCOPED_TRACE(t.cyclesPerSample);
                Sine(t.cyclesPerSample, t.amplitude);
                Paint();
                CScopeView alone(*app);
                alone.SetTimeBaseIndex(timeBase);
                alone.SetGainIndex(2);
                alone.m_interpolation = view->m_interpolation;
                alone.m_samples = view->m_samples;
                app->m_scopeDataReady = 1;
                ASSERT_TRUE(alone.Compose());
                ASSERT_EQ(view->m_hdcComposite, alone.m_hdcComposite);

                view->ClearChanged();
                Paint();
                EXPECT_TRUE(view->Changed().Empty());
                EXPECT_EQ(view->m_hdcComposite, alone.m_hdcComposite);
            }
        }
}

// The kernel as typed: each phase sums to 1.007 .. 1.019, and as one 128-tap filter at four times the
// input rate it is flat to 0.44 of the input rate, -9 dB at 0.5 and about 46 dB down (45.6 at worst)
// from 0.56.
TEST(ScopeInterpolator, KernelIsTheNyquistLowPass) {
    for (int p = 0; p < 4; ++p) {
        double sum = 0;
        for (int t = 0; t < kScopeInterpTaps; ++t)
            sum += s_scopeInterpKernel[4 * t + p];
        EXPECT_GE(sum, 1.007) << p;
        EXPECT_LE(sum, 1.019) << p;
    }
    auto gainDb = [](double fraction) {
        std::complex<double> h = 0;
        for (int n = 0; n < 4 * kScopeInterpTaps; ++n)
            h += double(s_scopeInterpKernel[n]) * std::polar(1.0, -2 * std::numbers::pi * n * fraction / 4);
        return 20 * std::log10(std::abs(h) / 4);
    };
    for (double f = 0; f <= 0.44; f += 0.01)
        EXPECT_NEAR(gainDb(f), 0.0, 0.12) << f;
    EXPECT_NEAR(gainDb(0.5), -9.0, 1.0);
    for (double f = 0.56; f < 2.0; f += 0.01)
        EXPECT_LT(gainDb(f), -45.5) << f;
}

TEST(ScopeInterpolator, FourValuesPerInputStepAndNothingForShortInputs) {
    std::vector<float> in(64, 1000.0f), out(4 * 64, -1.0f);
    CScopeView::Interpolate4(in.data(), out.data(), 31);
    EXPECT_EQ(out[0], -1.0f);
    CScopeView::Interpolate4(in.data(), out.data(), 40);
    for (int i = 0; i < 4 * 9; ++i)
        EXPECT_NEAR(out[i], 1013.0f, 7.0f) << i;
    EXPECT_EQ(out[4 * 9], -1.0f);
}

// The interpolator's values are the sums of each phase's taps taken one after another, whatever the
// input: random, full scale, alternating, tiny and denormal samples.
TEST(ScopeInterpolator, EachValueIsItsPhasesTapsSummedInTurn) {
    std::mt19937 random(3);
    std::uniform_real_distribution<float> level(-32768.0f, 32767.0f);
    std::vector<float> in(301);
    for (size_t i = 0; i < in.size(); ++i) {
        const float kinds[] = {level(random), 32767.0f, (i % 2 ? -1.0f : 1.0f) * 32768.0f, 1e-30f * level(random),
                               1e-41f};
        in[i] = kinds[(i / 37) % 5];
    }
    for (int n : {31, 32, 33, 34, 35, 38, 100, 301}) {
        std::vector<float> out(4 * n, -1.0f);
        CScopeView::Interpolate4(in.data(), out.data(), n);
        for (int m = 0; m + kScopeInterpTaps <= n; ++m)
            for (int p = 0; p < 4; ++p) {
                float sum = 0.0f;
                for (int t = 0; t < kScopeInterpTaps; ++t)
                    sum += s_scopeInterpKernel[4 * t + p] * in[m + kScopeInterpTaps - 1 - t];
                ASSERT_EQ(out[4 * m + p], sum) << n << " " << m << " " << p;
            }
        if (n >= kScopeInterpTaps) {
            ASSERT_EQ(out[4 * (n - kScopeInterpTaps + 1)], -1.0f) << n;
        }
    }
}

}  // namespace
