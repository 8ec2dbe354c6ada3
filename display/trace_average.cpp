#include "display/trace_average.h"

#include <algorithm>
#include <cmath>

#include "dsp/power_units.h"

// Power is relative to -130 dB, 40 units a decade (dsp/power_units.h). Zero (the floor of the scale)
// is power 1, so an average of empty bins stays exactly 0.

int AveragedSpectra(int averaging) {
    switch (averaging) {
        case kAverage4:
            return 4;
        case kAverage16:
            return 16;
        case kAverage64:
            return 64;
        default:
            return 0;
    }
}

ShownSpectra::ShownSpectra() {
    for (int s = 0; s < kSpectra; ++s) {
        m_shown[s].assign(kHalf, 0.0);
        m_power[s].assign(kHalf, 0.0);
    }
    m_newPower.assign(kHalf, 0.0);
}

void ShownSpectra::SetAveraging(int averaging) {
    m_averaging = std::clamp(averaging, 0, kSpectrumAveragingChoices - 1);
    const int span = AveragedSpectra(m_averaging);
    // The ring keeps its memory once made: a later longer average reuses it.
    if (span > 0 && m_ring.size() < static_cast<size_t>(span) * kSpectra * kHalf)
        m_ring.assign(static_cast<size_t>(span) * kSpectra * kHalf, 0.0f);
    Reset();
}

void ShownSpectra::Reset() {
    m_count = 0;
    m_next = 0;
}

void ShownSpectra::Take(const double* const spectra[kSpectra], int used, int half) {
    used = std::clamp(used, 1, kSpectra);
    half = std::clamp(half, 0, kHalf);
    if (half != m_half || used != m_used) {
        m_half = half;
        m_used = used;
        Reset();
    }
    const int span = AveragedSpectra(m_averaging);
    if (span > 0)
        TakeRunning(spectra, used, span);
    else if (m_averaging == kAverageExponential)
        TakeExponential(spectra, used);
    else
        for (int s = 0; s < used; ++s)
            std::copy(spectra[s], spectra[s] + half, m_shown[s].begin());
    m_count = span > 0 ? std::min(m_count + 1, span) : m_averaging == kAverageExponential ? m_count + 1 : 1;
}

// The mean power of the last `span` spectra (of all taken while fewer): the ring keeps each spectrum's
// powers, the sum gains the new one and loses the one it replaces.
void ShownSpectra::TakeRunning(const double* const spectra[kSpectra], int used, int span) {
    const size_t slot = static_cast<size_t>(m_next) * kSpectra * kHalf;
    const bool full = m_count == span;
    if (m_count == 0)
        for (int s = 0; s < kSpectra; ++s)
            std::fill(m_power[s].begin(), m_power[s].begin() + m_half, 0.0);
    double* const power = m_newPower.data();
    for (int s = 0; s < used; ++s) {
        float* ring = m_ring.data() + slot + static_cast<size_t>(s) * kHalf;
        double* sum = m_power[s].data();
        UnitsToPower(spectra[s], m_half, power);
        for (int k = 0; k < m_half; ++k) {
            const float p = static_cast<float>(power[k]);
            sum[k] += full ? double(p) - double(ring[k]) : double(p);
            ring[k] = p;
        }
    }
    m_next = (m_next + 1) % span;
    // Adding and taking away leaves rounding in the sums; once per turn of the ring they are summed
    // afresh, so it never builds up.
    if (m_next == 0) SumAgain(used, span);
    const int count = std::min(m_count + 1, span);
    for (int s = 0; s < used; ++s)
        AveragePowerToUnits(m_power[s].data(), m_half, count, m_shown[s].data());
}

void ShownSpectra::SumAgain(int used, int span) {
    for (int s = 0; s < used; ++s) {
        double* sum = m_power[s].data();
        std::fill(sum, sum + m_half, 0.0);
        for (int slot = 0; slot < span; ++slot) {
            const float* ring = m_ring.data() + (static_cast<size_t>(slot) * kSpectra + s) * kHalf;
            for (int k = 0; k < m_half; ++k)
                sum[k] += ring[k];
        }
    }
}

// The first spectrum is the average; each later one moves it by kExponentialWeight of the difference.
void ShownSpectra::TakeExponential(const double* const spectra[kSpectra], int used) {
    double* const power = m_newPower.data();
    for (int s = 0; s < used; ++s) {
        double* average = m_power[s].data();
        UnitsToPower(spectra[s], m_half, power);
        for (int k = 0; k < m_half; ++k)
            average[k] = m_count == 0 ? power[k] : average[k] + kExponentialWeight * (power[k] - average[k]);
        AveragePowerToUnits(average, m_half, 1.0, m_shown[s].data());
    }
}

void ColumnHold::Reset() {
    m_level.fill(0.0);
    m_holds = false;
}
