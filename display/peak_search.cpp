// Peak search: the candidate columns thinned to one per peak, then each peak's frequency and level
// refined between FFT bins.
#include <algorithm>
#include <cmath>

#include "display/pane.h"
#include "display/pane_math.h"
#include "display/window_bias.h"

namespace {

constexpr int kRemoved = -1;
constexpr double kNoLevel = 1e-5;  // a neighbour below this is an empty bin, not a level

}  // namespace

int CSpectrumPane::SelectPeaks(int firstColumn, int lastColumn) {
    int32_t* list = m_candidateList;
    int count = 0;
    for (int c = std::max(firstColumn, 0); c <= std::min(lastColumn, kPaneColumns - 1); ++c)
        if (m_candidate[c].excess > 0) list[count++] = c;

    // Strongest first; equal excesses keep their column order.
    for (int i = 1; i < count; ++i) {
        const int32_t column = list[i];
        const int excess = m_candidate[column].excess;
        int j = i;
        for (; j > 0 && m_candidate[list[j - 1]].excess < excess; --j)
            list[j] = list[j - 1];
        list[j] = column;
    }

    // A run of neighbouring columns is one peak: each entry takes in the entries after it that extend
    // its run to the right, then those that extend it to the left, in list order.
    for (int i = 0; i + 1 < count; ++i) {
        if (list[i] == kRemoved) continue;
        int right = list[i], left = list[i];
        for (int e = i + 1; e < count; ++e)
            if (list[e] != kRemoved && list[e] == right + 1) {
                right = list[e];
                list[e] = kRemoved;
            }
        for (int e = i + 1; e < count; ++e)
            if (list[e] != kRemoved && list[e] == left - 1) {
                left = list[e];
                list[e] = kRemoved;
            }
    }

    // Two entries next to each other in the list and two columns apart are one peak as well.
    for (int i = 0; i + 1 < count; ++i) {
        const int a = list[i], b = list[i + 1];
        if (a == kRemoved || b == kRemoved) continue;
        if (a - b == 2)
            list[i + 1] = kRemoved;
        else if (b == a + 2)
            list[i] = kRemoved;
    }

    int kept = 0;
    for (int i = 0; i < count; ++i)
        if (list[i] != kRemoved && kept < kMaxPeaks) list[kept++] = list[i];
    std::fill(list + kept, list + kPaneColumns, kRemoved);
    return kept;
}

double InterpolatePeakBin(const double* spectrum, int k, int half, double* delta) {
    *delta = 0.0;
    const double y = spectrum[k];
    if (k < 2 || k >= half - 2) return y;
    const double left = spectrum[k - 1], right = spectrum[k + 1];
    const bool bothLevels = left >= kNoLevel && right >= kNoLevel;
    const double top = std::max({y, left >= kNoLevel ? left : y, right >= kNoLevel ? right : y});
    if (!bothLevels) return top;
    const double den = 2.0 * (left - 2.0 * top + right);
    if (std::abs(den) < 1e-7) return top;
    *delta = (left - right) / den;
    return top - 0.25 * (left - right) * *delta;
}

int ClimbToPeakBin(const double* spectrum, int k, int half) {
    if (k < 0 || k >= half) return k;
    for (;;) {
        const double left = k > 0 ? spectrum[k - 1] : -1.0;
        const double right = k + 1 < half ? spectrum[k + 1] : -1.0;
        if (right > spectrum[k] && right >= left)
            ++k;
        else if (left > spectrum[k])
            --k;
        else
            return k;
    }
}

namespace {

// Where a refined peak came from, to recognise a tone met twice.
struct PeakSource {
    int spectrum, bin;
    double binHz;  // the bin width of its spectrum, in hertz of the analysed signal
};

// Several candidates can climb to the same top bin: columns of one bin split into runs, the skirt of a
// tone, a column won by the other spectrum where two overlap. In the log layout the same tone can also
// top both overlapping spectra; their readings lie well within a bin of the coarser one.
bool SameTone(const PeakSource& a, double fa, const PeakSource& b, double fb) {
    if (a.spectrum == b.spectrum) return a.bin == b.bin;
    return std::abs(fa - fb) < std::max(a.binHz, b.binHz);
}

}  // namespace

// The drawn column that a tone at bins (of the linear layout's spectrum) or frequencyHz (log layout)
// falls on, within the columns searched for peaks.
int CSpectrumPane::PeakColumn(double bins, double frequencyHz) const {
    if (m_app.m_logFreqScale) {
        if (m_rangeHz <= 20 || frequencyHz <= 0.0) return kFirstLogPeakColumn;
        const double columnsPerDecade = LogBinColumns::ColumnsPerDecade(m_rangeHz);
        return std::clamp(LogBinColumns::ColumnOf(frequencyHz, columnsPerDecade), kFirstLogPeakColumn,
                          kLogColumns - 1);
    }
    const int n = std::max<int>(m_app.m_fftLength, 1);
    const int last = std::clamp(m_plotColumns - 1, 0, kPaneColumns - 1);
    return std::clamp(TruncToInt(bins * 2048.0 / n), std::min(m_firstColumn, last), last);
}

// For each candidate, strongest first: its bin moves up to the top of its peak in its spectrum, the
// parabola through that bin and its neighbours gives the offset and level, and the window's bias is
// removed. A tone already refined from the same top bin is not listed again; met in the other
// spectrum of an overlap, the higher reading stands (the lower one comes from the edge of its band,
// where the decimation filter rolls off) in the place of the stronger candidate.
int CSpectrumPane::InterpolatePeaks(int count) {
    count = std::clamp(count, 0, kMaxPeaks);
    const int n = m_app.m_fftLength;
    const int rate = m_app.m_sampleRate;
    if (n < 8 || n > kMaxFftLength || rate <= 0) return 0;
    const bool logLayout = m_app.m_logFreqScale != 0;
    const int downSampling = std::max<int>(m_app.m_downSampling, 1);
    const int window = m_app.m_windowType;

    PeakSource source[kMaxPeaks];
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        const int c = m_candidateList[i];
        if (c < 0 || c >= kPaneColumns) continue;
        const PeakCandidate& candidate = m_candidate[c];
        const int spectrum = logLayout ? std::clamp(candidate.spectrum, 0, 2) : 0;
        const double* s = Spectrum(spectrum);
        const int k = ClimbToPeakBin(s, candidate.bin, n / 2);
        if (k < 0 || k >= n / 2) continue;
        double delta = 0.0;
        double top = InterpolatePeakBin(s, k, n / 2, &delta);
        if (delta != 0.0) RemoveWindowBias(window, &delta, &top);

        const double decimation = logLayout ? std::pow(4.0, spectrum) : downSampling;
        const double binHz = rate / (double(n) * decimation);
        const double f = (k + delta) * rate / n / decimation;
        const int frequency = TruncToInt(f + 0.5);
        if (frequency <= m_minFreqHz) continue;
        double level = top / 4.0 - 130.0;
        if (std::abs(level) < 0.1) level = 0.0;
        // The mark goes where the tone is when the candidate's column is not: its bin was not the
        // top, or (log layout) one bin spreads over many columns.
        const int column = k != candidate.bin || logLayout ? PeakColumn(k + delta, f) : c;
        const SpectrumPeak peak{level, frequency, column, RoundToInt(top), f};
        const PeakSource from{spectrum, k, binHz};

        int same = 0;
        while (same < kept && !SameTone(source[same], m_peak[same].frequencyHz, from, f))
            ++same;
        if (same == kept) {
            source[kept] = from;
            m_peak[kept++] = peak;
        } else if (source[same].spectrum != spectrum && level > m_peak[same].level) {
            source[same] = from;
            m_peak[same] = peak;
        }
    }
    return kept;
}
