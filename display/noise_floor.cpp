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
// each column the products added in the kernel's order, as a column at a time adds them. Each sum
// waits on its own last addition, so sixteen columns run at once, in four independent vectors, and
// the rest four at a time.
VARNEL_HOT_KERNEL void KernelSums(const double* values, const double* kernel, int first, int last, double* sums) {
    int i = first;
    for (; i + 15 <= last; i += 16) {
        vec4::Vec s0 = {0.0, 0.0, 0.0, 0.0}, s1 = s0, s2 = s0, s3 = s0;
        const double* from = values + i - kNoiseKernelTaps / 2;
        for (int t = 0; t < kNoiseKernelTaps; ++t) {
            const double k = kernel[t];
            s0 += k * vec4::Load(from + t);
            s1 += k * vec4::Load(from + t + 4);
            s2 += k * vec4::Load(from + t + 8);
            s3 += k * vec4::Load(from + t + 12);
        }
        vec4::Store(sums + i, s0);
        vec4::Store(sums + i + 4, s1);
        vec4::Store(sums + i + 8, s2);
        vec4::Store(sums + i + 12, s3);
    }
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
    // Each weight added from its first tap up, in the order a column's own loop adds them.
    for (int from = 0; from <= kNoiseKernelTaps / 2; ++from) {
        double weight = 0.0;
        for (int t = from; t < kNoiseKernelTaps; ++t)
            weight += m_noiseKernel[t];
        m_noiseWeightFrom[from] = weight;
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
    // Columns whose kernel reaches to its last tap on the plot take their sums from the vector kernel:
    // the levels have zeros in front, whose products (+0.0) leave a sum as it was before its first
    // tap, and the weights of the kernel's last taps are kept from when the kernel was made. The few
    // columns whose kernel reaches past the last column are summed here.
    const int flatFrom = 2 * (last / 3);
    constexpr int kLead = kNoiseKernelTaps / 2;
    double padded[kLead + kPaneColumns], sums[kPaneColumns];
    double* const values = padded + kLead;
    std::fill(padded, values, 0.0);
    for (int c = 0; c <= last; ++c)
        values[c] = m_column[c].value;
    const int innerLast = std::min(flatFrom, last - 63);
    KernelSums(values, m_noiseKernel, 0, innerLast, sums);
    int highest = INT_MIN, highestAt = 0;
    for (int i = 0; i <= last; ++i) {
        if (i > flatFrom) {
            m_noiseFloor[i] = m_noiseFloor[i - 1];
            continue;
        }
        double sum = 0.0, weight = 0.0;
        if (i <= innerLast) {
            sum = sums[i];
            weight = m_noiseWeightFrom[std::max(0, kLead - i)];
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
