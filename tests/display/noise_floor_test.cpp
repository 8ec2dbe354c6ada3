// The noise floor: the dynamic floor's shape, and the flat floor's restart and smoothing.
#include <algorithm>
#include <climits>
#include <cmath>
#include <random>
#include <vector>

#include "pane_fixture.h"

namespace {

using NoiseFloor = PaneTest;

void SetColumns(CSpectrumPane& pane, double (*level)(int)) {
    for (int c = 0; c < kPaneColumns; ++c) {
        pane.m_column[c].value = level(c);
        pane.m_column[c].height = static_cast<int>(level(c) + 0.5);
    }
}

TEST_F(NoiseFloor, TheDynamicFloorIsFlatOverTheTopThirdAndFromColumnZeroToItsMaximum) {
    pane->m_dynNoiseFloor = 1;
    // A hump at column 300 over a floor that rises again towards the top.
    SetColumns(*pane,
               [](int c) { return 250.0 + 150.0 * std::exp(-std::pow((c - 300) / 40.0, 2)) + 0.1 * c; });
    const int columns = 929;
    pane->ComputeNoiseFloor(columns);

    const int* floor = pane->m_noiseFloor;
    const int flatFrom = 2 * (columns / 3);
    EXPECT_TRUE(
        std::all_of(floor + flatFrom, floor + columns + 1, [&](int f) { return f == floor[flatFrom]; }));
    const int highest = *std::max_element(floor, floor + flatFrom + 1);
    const int heldTo =
        static_cast<int>(std::find_if(floor, floor + columns, [&](int f) { return f != highest; }) - floor);
    EXPECT_GT(heldTo, 250) << "held at the maximum from column 0 to the hump";
    EXPECT_LT(heldTo, 350);
    EXPECT_LT(floor[500], highest) << "beyond the hump the floor follows the levels";
}

TEST_F(NoiseFloor, TheDynamicFloorAveragesWithTheWeightsThatFallInsideThePlot) {
    pane->m_dynNoiseFloor = 1;
    SetColumns(*pane, [](int) { return 300.5; });
    pane->ComputeNoiseFloor(939);
    EXPECT_TRUE(std::all_of(pane->m_noiseFloor, pane->m_noiseFloor + 940, [](int f) { return f == 300; }));

    SetColumns(*pane, [](int) { return 40.0; });  // -120 dB: the floor stays at -90 dB
    pane->ComputeNoiseFloor(939);
    EXPECT_TRUE(std::all_of(pane->m_noiseFloor, pane->m_noiseFloor + 940, [](int f) { return f == 160; }));
}

// Flat floor through whole drawings: every bin of the spectrum at one level gives bars of that height.
// The floor, column by column with the kernel's products added in order, as the reference for the
// four-columns-at-a-time sums: they must give the same bits, so no floor rounds differently.
std::vector<int> ReferenceDynamicFloor(const CSpectrumPane& pane, int columns) {
    const int last = std::clamp(columns, 0, kPaneColumns - 1), flatFrom = 2 * (last / 3);
    std::vector<int> floor(last + 1);
    int highest = INT_MIN, highestAt = 0;
    for (int i = 0; i <= last; ++i) {
        if (i > flatFrom) {
            floor[i] = floor[i - 1];
            continue;
        }
        double sum = 0.0, weight = 0.0;
        for (int t = std::max(0, 64 - i); t <= std::min(kNoiseKernelTaps - 1, last - i + 64); ++t) {
            sum += pane.m_noiseKernel[t] * pane.m_column[i - 64 + t].value;
            weight += pane.m_noiseKernel[t];
        }
        floor[i] = std::max(static_cast<int>(sum / weight), pane.m_floorMin);
        if (floor[i] > highest) {
            highest = floor[i];
            highestAt = i;
        }
    }
    std::fill(floor.begin(), floor.begin() + highestAt + 1, highest);
    return floor;
}

TEST_F(NoiseFloor, TheDynamicFloorEqualsTheColumnByColumnSums) {
    pane->m_dynNoiseFloor = 1;
    std::mt19937 rng(21);
    std::uniform_real_distribution<double> level(150.0, 400.0), tiny(-1e-12, 1e-12);
    for (const int columns : {20, 127, 130, 500, 929, 938}) {
        SCOPED_TRACE(columns);
        // Levels on and next to whole numbers, where a sum rounded differently would truncate to another
        // floor, and levels anywhere.
        for (int c = 0; c < kPaneColumns; ++c)
            pane->m_column[c].value = c % 2 ? std::round(level(rng)) + tiny(rng) : level(rng);
        pane->ComputeNoiseFloor(columns);
        const std::vector<int> reference = ReferenceDynamicFloor(*pane, columns);
        EXPECT_TRUE(std::equal(reference.begin(), reference.end(), pane->m_noiseFloor));
    }
    // A level field of one whole number: the average lands on it or a hair below, by the order of the
    // additions alone.
    for (int whole = 161; whole <= 400; whole += 7) {
        SCOPED_TRACE(whole);
        for (int c = 0; c < kPaneColumns; ++c) pane->m_column[c].value = whole;
        pane->ComputeNoiseFloor(929);
        const std::vector<int> reference = ReferenceDynamicFloor(*pane, 929);
        EXPECT_TRUE(std::equal(reference.begin(), reference.end(), pane->m_noiseFloor));
    }
}

TEST_F(NoiseFloor, TheFlatFloorRestartsAfterASettingsChangeThenMovesAQuarterOfTheWay) {
    Configure(48000, 2048);
    pane->m_dynNoiseFloor = 0;
    auto drawLevel = [&](double level) {
        std::fill(app->m_fft.m_specFull + 2, app->m_fft.m_specFull + 1024, level);
        Draw();
        return pane->m_noiseFloor[500];
    };
    pane->m_floorRestart = true;
    EXPECT_EQ(drawLevel(200.0), 250) << "1.25 times the mean, taken as it is";
    EXPECT_FALSE(pane->m_floorRestart);
    EXPECT_EQ(drawLevel(280.0), (350 + 3 * 250) / 4);
    EXPECT_EQ(drawLevel(280.0), (350 + 3 * 275) / 4);
    pane->m_floorRestart = true;  // a settings change
    EXPECT_EQ(drawLevel(100.0), 160) << "never below -90 dB";
    EXPECT_TRUE(
        std::all_of(pane->m_noiseFloor, pane->m_noiseFloor + kPaneColumns, [](int f) { return f == 160; }));
}

}  // namespace
