// The noise floor under the curve: a Gaussian-weighted average of the column levels (dynamic), or one
// level for the whole plot smoothed from spectrum to spectrum (flat). Peaks must stand 6 dB above it.
#include <algorithm>
#include <climits>
#include <cmath>

#include "display/pane.h"
#include "display/pane_math.h"
#include "dsp/hot_kernel.h"
#include "dsp/vec4.h"

namespace {

// The kernel's weighted sums round columns first..last, whose 128 neighbours all lie in values: for
// each column the products added in the kernel's order, as a column at a time adds them, four columns
// at a time.
VARNEL_HOT_KERNEL void KernelSums(const double* values, const double* kernel, int first, int last, double* sums) {
    int i = first;
    for (; i + 3 <= last; i += 4) {
        vec4::Vec sum = {0.0, 0.0, 0.0, 0.0};
        const double* from = values + i - kNoiseKernelTaps / 2;
        for (int t = 0; t < kNoiseKernelTaps; ++t)
            sum += kernel[t] * vec4::Load(from + t);
        vec4::Store(sums + i, sum);
    }
    for (; i <= last; ++i) {
        double sum = 0.0;
        for (int t = 0; t < kNoiseKernelTaps; ++t)
            sum += kernel[t] * values[i - kNoiseKernelTaps / 2 + t];
        sums[i] = sum;
    }
}

}  // namespace

void CSpectrumPane::BuildNoiseKernel() {
    for (int t = 0; t < kNoiseKernelTaps; ++t) {
        const double u = (t - 63.5) / 25.4;
        m_noiseKernel[t] = std::exp(-0.5 * u * u);
    }
}

void CSpectrumPane::ComputeNoiseFloor(int columns) {
    const int last = std::clamp(columns, 0, kPaneColumns - 1);
    if (!m_dynNoiseFloor) {
        // Flat: 1.25 times the mean bar height; after a restart taken as it is, otherwise moved a
        // quarter of the way from the running floor.
        const int first = std::clamp(m_firstColumn, 0, last);
        int64_t sum = 0;
        for (int c = first; c < last; ++c)
            sum += m_column[c].height;
        int floor = last > first ? static_cast<int>(sum / (last - first)) : 0;
        floor = std::max(TruncToInt(floor * 1.25), m_floorMin);
        if (m_floorRestart)
            m_flatFloor = floor;
        else
            floor = (floor + 3 * m_flatFloor) / 4;
        m_flatFloor = std::max(floor, m_floorMin);
        std::fill(std::begin(m_noiseFloor), std::end(m_noiseFloor), m_flatFloor);
        return;
    }

    // Dynamic: the weighted average round each column over the lower two thirds, held level over the
    // top third, and held at its maximum from there down to column 0, so that it never falls towards
    // the low-frequency end.
    // Columns whose whole kernel lies on the plot take their sums from the vector kernel and share
    // one weight; the few at the ends are summed here.
    const int flatFrom = 2 * (last / 3);
    double values[kPaneColumns], sums[kPaneColumns];
    for (int c = 0; c <= last; ++c)
        values[c] = m_column[c].value;
    const int innerFirst = 64, innerLast = std::min(flatFrom, last - 63);
    KernelSums(values, m_noiseKernel, innerFirst, innerLast, sums);
    double wholeWeight = 0.0;
    for (int t = 0; t < kNoiseKernelTaps; ++t)
        wholeWeight += m_noiseKernel[t];
    int highest = INT_MIN, highestAt = 0;
    for (int i = 0; i <= last; ++i) {
        if (i > flatFrom) {
            m_noiseFloor[i] = m_noiseFloor[i - 1];
            continue;
        }
        double sum = 0.0, weight = 0.0;
        if (i >= innerFirst && i <= innerLast) {
            sum = sums[i];
            weight = wholeWeight;
        } else {
            const int tFirst = std::max(0, 64 - i), tLast = std::min(kNoiseKernelTaps - 1, last - i + 64);
            for (int t = tFirst; t <= tLast; ++t) {
                sum += m_noiseKernel[t] * values[i - 64 + t];
                weight += m_noiseKernel[t];
            }
        }
        const int floor = std::max(TruncToInt(sum / weight), m_floorMin);
        m_noiseFloor[i] = floor;
        if (floor > highest) {
            highest = floor;
            highestAt = i;
        }
    }
    std::fill(m_noiseFloor, m_noiseFloor + highestAt + 1, highest);
}
