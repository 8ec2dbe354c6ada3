#include "gen/wavgen.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// An increment brought into 0 <= inc < N. A tone's phase advances modulo N, so this changes nothing
// a listener hears; it only keeps the read position inside the table for any frequency.
double WrapIncrement(double inc) {
    constexpr double n = CWavGen::kTableLen;
    if (inc >= 0.0 && inc < n) return inc;
    if (!std::isfinite(inc)) return 0.0;
    inc = std::fmod(inc, n);
    if (inc < 0.0) inc += n;
    return inc < n ? inc : 0.0;
}

// Adds a * sin(2 pi k h / N) to entries 1..N/2-1, each product rounded to float and added in float.
// The sine of k h is the table's entry (k h) mod N.
void AddHarmonic(float* table, const double* sine, int h, double a) {
    constexpr int n = CWavGen::kTableLen;
    int idx = 0;
    for (int k = 1; k < n / 2; ++k) {
        idx += h;
        if (idx >= n) idx -= n;
        table[k] += static_cast<float>(a * sine[idx]);
    }
}

}  // namespace

CWavGen::CWavGen(GeneratorSettings& settings) : m_settings(settings) {
    for (int t = 0; t < kGenTones; ++t) {
        m_lastFreq[t] = 0.0;
        m_lastWave[t] = kInvalid;
        m_lastRate[t] = 0.0;
        m_lastFilter[t] = kInvalid;
    }
}

// sin(2 pi j / N) for the first half, its negation for the second: entry N - j is exactly entry j
// negated, and entries 0 and N/2 are exactly 0. Every table built from it has the same symmetry.
void CWavGen::EnsureSineTable() {
    if (m_sineReady) return;
    constexpr int n = kTableLen;
    m_sine[0] = 0.0;
    m_sine[n / 2] = 0.0;
    for (int j = 1; j < n / 2; ++j) {
        m_sine[j] = std::sin(2.0 * std::numbers::pi * j / n);
        m_sine[n - j] = -m_sine[j];
    }
    m_sineReady = true;
}

void CWavGen::Prepare(double outputRate) {
    for (int t = 0; t < kGenTones; ++t) {
        m_tableSel[t].store(0, std::memory_order_release);
        m_lastFreq[t] = 0.0;
        m_lastWave[t] = kInvalid;
        m_lastRate[t] = 0.0;
        m_lastFilter[t] = kInvalid;
    }
    m_rate = outputRate;
    m_ditherState = kDitherSeed;
    m_noiseLowPass = (outputRate == 44100.0 || outputRate == 48000.0)     ? 3
                     : (outputRate == 88200.0 || outputRate == 96000.0)   ? 12
                     : (outputRate == 176400.0 || outputRate == 192000.0) ? 10
                                                                          : 0;
    ApplyScaleLimitsAll();
    for (int t = 0; t < kGenTones; ++t) {
        m_phase[t] = 0.0;
        m_phaseInc[t] = 0.0;
    }
}

void CWavGen::RefreshAllTones() {
    for (int t = 0; t < kGenTones; ++t)
        RefreshTone(t);
}

void CWavGen::RefreshTone(int tone) {
    if (tone < 0 || tone >= kGenTones) return;
    const double rate = m_rate;
    if (!(rate >= 1.0))  // no output rate yet
        return;
    const double f = m_settings.m_genFreq[tone];
    const int32_t w = std::clamp<int32_t>(m_settings.m_genWaveform[tone], 0, kGenWaveforms - 1);
    const int32_t filter = m_settings.m_gen20kFilter;
    m_phaseInc[tone] = WrapIncrement(m_tableLen * f / rate);
    if (f == m_lastFreq[tone] && w == m_lastWave[tone] && rate == m_lastRate[tone] &&
        filter == m_lastFilter[tone])
        return;

    // Build the table the oscillator is not reading, then switch to it.
    const int32_t next = 1 - m_tableSel[tone].load(std::memory_order_relaxed);
    BuildToneTable(f, w, rate, filter != 0);
    float* table = m_waveTables[tone + kGenTones * next];
    for (int k = 0; k < kTableSize; ++k)
        StoreRelaxed(table[k], m_buildTable[k]);
    m_lastFreq[tone] = f;
    m_lastWave[tone] = w;
    m_lastRate[tone] = rate;
    m_lastFilter[tone] = filter;
    m_tableSel[tone].store(next, std::memory_order_release);
}

void CWavGen::BuildToneTable(double f, int32_t w, double rate, bool taper) {
    EnsureSineTable();
    std::fill(std::begin(m_buildTable), std::end(m_buildTable), 0.0f);
    const double nyquist = rate / 2.0;
    const float* amplitude = m_harmonics[w];
    // Harmonics below the Nyquist frequency only; a fundamental at or above it (or a frequency that is
    // not positive) leaves the table silent.
    for (int h = 1; h <= kHarmonics && f > 0.0 && h * f < nyquist; ++h) {
        if (amplitude[h - 1] == 0.0f) continue;
        double a = amplitude[h - 1];
        // Fade the harmonics linearly from 1 at 20 kHz to 0 at the Nyquist frequency; the first two
        // are never faded.
        if (taper && h >= 3 && h * f >= 20000.0) a *= (nyquist - h * f) / (nyquist - 20000.0);
        AddHarmonic(m_buildTable, m_sine, h, a);
    }
    // A sum of sines: entry N - k is entry k negated, entries 0 and N/2 are 0.
    for (int k = 1; k < kTableLen / 2; ++k)
        m_buildTable[kTableLen - k] = -m_buildTable[k];
    m_buildTable[kTableLen] = m_buildTable[0];
}
