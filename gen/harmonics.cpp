// Harmonic amplitudes of the five waveforms. The levels are scaled so that the built tables stay just
// below full scale: about 0.92 for the square and the saw, 0.85 to 0.87 for the even-harmonic wave;
// the triangle, with 8.02 in place of 8, peaks between 0.985 and 1.001.
#include <numbers>

#include "gen/wavgen.h"

void CWavGen::BuildHarmonicTables() {
    constexpr double pi = std::numbers::pi;
    m_tableLen = kTableLen;
    for (auto& row : m_harmonics)
        for (float& a : row)
            a = 0.0f;
    auto set = [this](int waveform, int h, double a) {
        m_harmonics[waveform][h - 1] = static_cast<float>(a);
    };

    set(kWaveSine, 1, 1.0);

    set(kWaveSquare, 1, 0.78 * (4.0 / pi));
    for (int h = 3; h <= 2199; h += 2)
        set(kWaveSquare, h, 0.78 * (4.0 / pi) / h);

    set(kWaveTriangle, 1, 8.02 / (pi * pi));
    double sign = -1.0;
    for (int h = 3; h <= 2199; h += 2, sign = -sign)
        set(kWaveTriangle, h, sign * 8.02 / (pi * pi * h * h));

    set(kWaveSaw, 1, -0.78 * 2.0 / pi);
    sign = 1.0;
    for (int h = 2; h <= 2200; ++h, sign = -sign)
        set(kWaveSaw, h, 0.78 * sign * 2.0 / (pi * h));

    set(kWaveEven, 1, 0.64 * (4.0 / pi));
    for (int h = 2; h <= 2198; h += 2)
        set(kWaveEven, h, -0.64 * (4.0 / pi) / (h + 1));
}
