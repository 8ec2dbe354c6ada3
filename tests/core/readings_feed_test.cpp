// The readings panel's feed without a window: the history read at the rate its layout holds, the
// clipping it reports, and the exponential average.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "core/readings_feed.h"
#include "core/readings_text.h"

namespace {

// A whole ring of a sine at hz, sampled at rate, of peak amplitude (16-bit units), clipped at 32767.
void FillRing(Cfft& fft, double hz, double rate, double amplitude) {
    for (int n = 0; n < kRingSize; ++n)
        StoreRingSample(fft.m_ringFull, n,
                        std::min(32767.0, amplitude * std::sin(2.0 * std::numbers::pi * hz * n / rate)));
    fft.m_ringPosFull.store(0);
}

// The ring holds the analysed rate in the logarithmic layout, that rate over D in the linear one.
TEST(ReadingsFeed, ReadsTheHistoryAtTheRateItsLayoutHolds) {
    struct Case {
        int log, factor;
        double ringRate;
    } cases[] = {{1, 4, 48000.0}, {0, 1, 48000.0}, {0, 4, 12000.0}, {0, 8, 6000.0}};
    auto fft = std::make_unique<Cfft>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.factor);
        AnalysisSettings settings;
        settings.m_sampleRate = 48000;
        settings.m_logFreqScale = c.log;
        settings.m_downSampling = c.factor;
        CReadingsFeed feed(settings, *fft);
        FillRing(*fft, 1000.0, c.ringRate, 16384.0);
        feed.Update();
        ReadingsFrame frame;
        ASSERT_TRUE(feed.Take(&frame));
        EXPECT_FALSE(feed.Take(&frame));  // nothing newer
        EXPECT_NEAR(frame.readings.fundamentalHz, 1000.0, 1e-3);
        EXPECT_NEAR(frame.readings.fundamentalDbfs, -6.02, 0.01);
        EXPECT_FALSE(frame.clipping);
    }
    AnalysisSettings settings;
    CReadingsFeed feed(settings, *fft);
    FillRing(*fft, 1000.0, 48000.0, 40000.0);
    feed.Update();
    ReadingsFrame frame;
    ASSERT_TRUE(feed.Take(&frame));
    EXPECT_TRUE(frame.clipping);
}

// Each new reading weighs 1/8 of the power; a reading that appears or goes starts afresh.
TEST(ReadingsFeed, TheExponentialAverageWeighsPowers) {
    Readings a, b;
    a.blocks = b.blocks = 1;
    a.hasFundamental = b.hasFundamental = true;
    a.rate = b.rate = 48000.0;
    a.fundamentalHz = 1000.0;
    b.fundamentalHz = 1008.0;
    a.thdnDb = -100.0;
    b.thdnDb = -90.0;  // ten times the power
    a.offsetPpm = b.offsetPpm = std::nan("");
    const Readings s = SmoothReadings(a, b, 1.0 / 8.0);
    EXPECT_NEAR(s.fundamentalHz, 1001.0, 1e-9);
    EXPECT_NEAR(s.thdnDb, 10.0 * std::log10((7.0 + 10.0) / 8.0) - 100.0, 1e-9);
    EXPECT_NEAR(s.sinadDb, -s.thdnDb, 1e-12);
    EXPECT_TRUE(std::isnan(s.offsetPpm));

    b.hasFundamental = false;
    EXPECT_EQ(SmoothReadings(a, b, 1.0 / 8.0).fundamentalHz, b.fundamentalHz);
}

// The loop's clock offset keeps its sign, and an offset that rounds to zero reads as a plain zero.
TEST(ReadingsText, TheClockOffsetReadsWithItsSignAndZeroWithout) {
    const struct {
        double ppm;
        const char* text;
    } cases[] = {{-0.0004, "+0.000 ppm"}, {0.0004, "+0.000 ppm"}, {-0.0006, "-0.001 ppm"}, {12.25, "+12.250 ppm"}};
    for (const auto& c : cases) {
        ReadingsFrame frame;
        frame.serial = 1;
        frame.readings.blocks = 1;
        frame.readings.hasFundamental = true;
        frame.readings.offsetPpm = c.ppm;
        std::string shown;
        for (const ReadingsRow& row : FormatReadings(frame, LoopInfo{true, 1.0}).rows)
            if (row.name == "Clock offset") shown = row.value;
        EXPECT_EQ(shown, c.text) << c.ppm;
    }
}

}  // namespace
