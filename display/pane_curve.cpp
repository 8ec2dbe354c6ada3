// The spectrum curve: the column envelope of the spectra, the bars, the peak marks and the noise-floor
// line, in the linear and the logarithmic frequency layouts.
#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <mutex>

#include "display/drawing_objects.h"
#include "display/pane.h"
#include "display/pane_math.h"
#include "display/raster.h"

namespace {

constexpr int kMaxFloorLine = 539;

bool ValidLength(int n) {
    return n >= 1024 && n <= kMaxFftLength && (n & (n - 1)) == 0;
}

struct BinSpan {
    int first, last;
};

// Whether a level from the stitch replaces what a log column holds. Within one spectrum the taller
// bar wins and the first of equal bars stays. Where two spectra overlap the unrounded level decides:
// near the top of its band a decimated spectrum reads a tone low (the decimation filter rolls off), and
// a tie of rounded heights would keep it for the peak reading.
bool Outranks(const ColumnLevel& level, const ColumnLevel& held) {
    const bool otherSpectrum = held.spectrum != level.spectrum && held.value > 0.0;
    return otherSpectrum ? level.value > held.value : level.height > held.height;
}

// The bins 1..half-1 whose frequency k * binHz lies from low to high, found by the same products the
// bins' own frequencies are.
BinSpan BinsWithin(double binHz, double low, double high, int half) {
    int first = std::max(1, TruncToInt(low / binHz));
    while (first > 1 && (first - 1) * binHz >= low)
        --first;
    while (first < half && first * binHz < low)
        ++first;
    int last = std::min(half - 1, TruncToInt(high / binHz) + 1);
    while (last >= first && last * binHz > high)
        --last;
    while (last + 1 < half && (last + 1) * binHz <= high)
        ++last;
    return {first, last};
}

// The strongest of bins from..end-1 that beats height (a rounded level: TruncToInt(level + 0.5)), the
// first of equal ones; bin -1 when none beats it. The rounded level never falls as the level rises (a
// bin without a number rounds as a level of 0 does), so the tallest is the strongest level's, and the
// first bin that reaches it is the one a running comparison would keep. The strongest level is found in
// four independent running maxima, which need neither the rounding nor a branch; the rounding is then
// done only up to the winner.
struct Strongest {
    int bin, height;
};
Strongest StrongestBin(const double* s, int from, int end, int height) {
    auto level = [](double v) { return v == v ? v : 0.0; };
    constexpr double kNone = -std::numeric_limits<double>::infinity();
    double m[4] = {kNone, kNone, kNone, kNone};
    int k = from;
    for (; k + 4 <= end; k += 4)
        for (int j = 0; j < 4; ++j)
            m[j] = std::max(m[j], level(s[k + j]));
    for (; k < end; ++k)
        m[0] = std::max(m[0], level(s[k]));
    const int tallest = TruncToInt(std::max(std::max(m[0], m[1]), std::max(m[2], m[3])) + 0.5);
    if (from >= end || tallest <= height) return {-1, height};
    k = from;
    while (TruncToInt(s[k] + 0.5) != tallest)
        ++k;
    return {k, tallest};
}

}  // namespace

// Linear layout, in order:
//  1. first drawn column j from the lowest analysed frequency;
//  2. column envelope of m_specFull, noise floor, candidates, peak selection and interpolation, all
//     while the tick cannot write the spectra;
//  3. bar heights of columns j..P-1 and the peak marks' (a mark is a bar of its own one pixel left of
//     its column's); the sheet put back where the previous spectrum drew, and the bars grown or
//     shrunk to their new heights; the peak-hold trace behind them;
//  4. noise-floor line, when the dynamic floor is shown;
//  5. markers, then labels of the strongest peaks; the flat floor's restart is done.
void CSpectrumPane::DrawSpectrum() {
    if (m_paneSurface.isNull()) return;
    m_surfaceHost.BeforeWriting();
    if (m_app.m_logFreqScale) {
        DrawLogSpectrum();
        return;
    }
    const int columns = std::clamp(m_plotColumns, 0, kPaneColumns - 1);
    const int first = TruncToInt(std::clamp(m_minFreqHz * m_colsPerHz + 0.5, 1.0, double{kPaneColumns}));
    m_firstColumn = first;
    const int n = m_app.m_fftLength;

    int peaks = 0;
    {
        std::lock_guard lock(m_app.m_spectrumLock);
        ClearColumns();
        TakeShownSpectra(1);
        if (ValidLength(n)) BuildColumnEnvelope(first, n);
        RaiseHold(first, columns - 1);
        ComputeNoiseFloor(columns);
        FindCandidates(first, columns - 1);
        peaks = InterpolatePeaks(SelectPeaks(first, columns - 1));
    }
    MeasureBars(first, columns - 1, peaks);
    PutBarsOnSheet();
    DrawHoldTrace(first, columns - 1);
    if (m_dynNoiseFloor && m_app.m_noiseFloorDisp) DrawFloorLine(first - 1, columns - 1);
    DrawMarkers();
    FinishSpectrum(peaks);
}

// Logarithmic layout, 939 columns from 20 Hz to m_rangeHz, in order:
//  1. stitch the three spectra onto the logarithmic columns, then noise floor, candidates, peak
//     selection and interpolation, all while the tick cannot write the spectra;
//  2. bars and peak marks of columns 1..938 over the sheet put back, noise-floor line, markers and
//     labels as in the linear layout.
void CSpectrumPane::DrawLogSpectrum() {
    if (m_paneSurface.isNull()) return;
    m_surfaceHost.BeforeWriting();
    m_minFreqHz = 20;
    const int n = m_app.m_fftLength;

    int peaks = 0;
    {
        std::lock_guard lock(m_app.m_spectrumLock);
        ClearColumns();
        TakeShownSpectra(ShownSpectra::kSpectra);
        if (ValidLength(n)) StitchLogColumns(n);
        RaiseHold(1, kLogColumns - 1);
        m_firstColumn = 0;
        ComputeNoiseFloor(kLogColumns);
        FindCandidates(kFirstLogPeakColumn, kLogColumns - 1);
        peaks = InterpolatePeaks(SelectPeaks(kFirstLogPeakColumn, kLogColumns - 1));
    }
    MeasureBars(1, kLogColumns - 1, peaks);
    PutBarsOnSheet();
    DrawHoldTrace(1, kLogColumns - 1);
    if (m_dynNoiseFloor && m_app.m_noiseFloorDisp) DrawFloorLine(1, kLogColumns - 1);
    DrawMarkers();
    FinishSpectrum(peaks);
}

void CSpectrumPane::ClearColumns() {
    std::fill(std::begin(m_column), std::end(m_column), ColumnLevel{});
}

// Each bin k lands on column k * 2048 / N. Above N = 2048 several bins share a column and the strongest
// wins; at N = 1024 a bin spans two columns and the one between two bins is interpolated.
void CSpectrumPane::BuildColumnEnvelope(int firstColumn, int n) {
    const double* spectrum = Spectrum(0);
    const int step = 2048 / n;
    const int firstBin = std::min(firstColumn - 1, (firstColumn - 1) * n / 2048);
    const int shift = std::countr_zero(static_cast<unsigned>(n));  // n is a power of two
    if (step < 2) {
        KeepStrongestOfColumns(spectrum, std::max(firstBin, 0), n);
        return;
    }
    for (int k = std::max(firstBin, 0); k < n / 2; ++k) {
        const double v = spectrum[k];
        const int c = (k * 2048) >> shift;
        const int g = TruncToInt(v + 0.5);
        if (g <= m_column[c].height) continue;
        m_column[c] = {v, g, k, 0};
        const int previous = c - step;
        if (step < 2 || previous < 0) continue;
        const double from = m_column[previous].value;
        for (int l = 1; l < step; ++l) {
            const double w = from + l * (v - from) / step;
            m_column[previous + l] = {w, TruncToInt(w), k, 0};
        }
    }
}

// From N = 2048 up, column c takes the n / 2048 bins from c * n / 2048 on, and its strongest bin.
void CSpectrumPane::KeepStrongestOfColumns(const double* spectrum, int firstBin, int n) {
    const int shift = std::countr_zero(static_cast<unsigned>(n / 2048)), half = n / 2;
    for (int k = firstBin; k < half;) {
        const int c = k >> shift;
        const int end = std::min((c + 1) << shift, half);
        const Strongest best = StrongestBin(spectrum, k, end, m_column[c].height);
        if (best.bin >= 0) m_column[c] = {spectrum[best.bin], best.height, best.bin, 0};
        k = end;
    }
}

// The divided-by-16 spectrum covers 20 Hz to range/16, the divided-by-4 one the next two octaves, the
// full-rate one the last two; each starts an octave below its band, and where two overlap the higher
// level wins per column (Outranks). A bin's level is spread over the columns up to the next bin's,
// interpolated. Towards the top of each band dozens of bins share a column; such a run is reduced in a
// register and its winner stored once.
void CSpectrumPane::StitchLogColumns(int n) {
    const int rate = m_app.m_sampleRate;
    if (m_rangeHz <= 20 || rate <= 0) return;
    m_logBinColumns.Prepare(rate, n, m_rangeHz);
    const int r16 = m_rangeHz / 16;
    struct Band {
        int spectrum;
        double low, high;
    };
    const Band bands[3] = {{2, 20.0, double(r16)}, {1, double(r16), 4.0 * r16}, {0, 4.0 * r16, 16.0 * r16}};
    const int half = n / 2;
    int widest = 0;  // the largest next-bin column so far, over all three spectra
    for (const Band& band : bands) {
        const int sp = band.spectrum;
        const double* s = Spectrum(sp);
        const BinSpan bins = BinsWithin(LogBinColumns::BinHz(rate, n, sp), band.low / 2.0, band.high, half);
        for (int k = bins.first; k <= bins.last;) {
            const int x1 = m_logBinColumns.Column(sp, k);
            if (widest <= kLogColumns && x1 >= 1 && x1 <= kLogColumns &&
                m_logBinColumns.Column(sp, k + 1) == x1) {
                k = KeepStrongestOfRun(s, sp, x1, k, bins.last, &widest);
                continue;
            }
            if (SpreadBin(s, k, sp, x1, m_logBinColumns.Column(sp, k + 1), half, &widest) &&
                widest > kLogColumns)
                break;
            ++k;
        }
    }
}

// The bins from k on whose next bin falls on their own column x1, as long as they last: the strongest
// goes on the column. Returns the first bin after the run.
//
// The same as offering each bin with a level above 0 to the column in turn (Outranks): while the column
// holds another spectrum's level, the first bin whose level exceeds it takes the column; from then on,
// as on a column of this spectrum, only a taller bar does. A bin without a level (0 or below) never
// wins either way, since every level held is at least 0 high; it only leaves widest alone.
int CSpectrumPane::KeepStrongestOfRun(const double* s, int spectrum, int x1, int k, int last, int* widest) {
    const int end = std::min(m_logBinColumns.RunEnd(spectrum, k), last + 1);
    if (std::any_of(s + k, s + end, [](double v) { return !(v <= 0.0); })) *widest = std::max(*widest, x1);

    ColumnLevel& held = m_column[x1];
    int from = k;
    if (held.spectrum != spectrum && held.value > 0.0) {
        while (from < end && !(s[from] > held.value))
            ++from;
        if (from == end) return end;
        held = {s[from], TruncToInt(s[from] + 0.5), from, spectrum};
        ++from;
    }
    const Strongest best = StrongestBin(s, from, end, held.height);
    if (best.bin >= 0) held = {s[best.bin], best.height, best.bin, spectrum};
    return end;
}

// Bin k's level on its column x1 and, interpolated towards the next bin's, on the columns up to x2.
// Returns false for a bin without a level, which changes nothing.
bool CSpectrumPane::SpreadBin(const double* s, int k, int spectrum, int x1, int x2, int half, int* widest) {
    const double v = s[k];
    if (v <= 0.0) return false;
    *widest = std::max(*widest, x2);
    if (x1 < 1 || x1 >= kPaneColumns) return true;
    const ColumnLevel level{v, TruncToInt(v + 0.5), k, spectrum};
    if (Outranks(level, m_column[x1])) m_column[x1] = level;
    const double next = k + 1 < half ? s[k + 1] : v;
    for (int m = 1; m < x2 - x1 && x1 + m < kPaneColumns; ++m) {
        const double w = v + m * (next - v) / (x2 - x1);
        const ColumnLevel between{w, TruncToInt(w + 0.5), k, spectrum};
        if (Outranks(between, m_column[x1 + m])) m_column[x1 + m] = between;
    }
    return true;
}

void CSpectrumPane::FindCandidates(int firstColumn, int lastColumn) {
    std::fill(std::begin(m_candidate), std::end(m_candidate), PeakCandidate{});
    for (int c = std::max(firstColumn, 0); c <= std::min(lastColumn, kPaneColumns - 1); ++c) {
        const int excess = m_column[c].height - m_noiseFloor[c];
        if (excess > kCandidateExcess) m_candidate[c] = {excess, m_column[c].bin, m_column[c].spectrum};
    }
}

// Segments from column c to c + 1, drawn a column at a time so each join is drawn once.
void CSpectrumPane::DrawFloorLine(int firstColumn, int lastColumn) {
    const QRgb blue = SharedDrawingObjects().m_pens[kSlotFloor].color().rgb();
    const int bottom = m_paneHeight - m_plotBottom;
    auto yOf = [&](int c) { return bottom - std::min(m_noiseFloor[c], kMaxFloorLine); };
    firstColumn = std::max(firstColumn, 0);
    lastColumn = std::min(lastColumn, kPaneColumns - 2);
    const PixelRows pixels(m_paneSurface);
    for (int c = firstColumn; c <= lastColumn; ++c) {
        const int from = yOf(c), to = yOf(c + 1);
        DrawColumnStep(pixels, m_plotLeft + c, from, to, blue);
        m_drawn.AddSpan(m_plotLeft + c, m_plotLeft + c + 1, std::min(from, to), std::max(from, to));
    }
}

void CSpectrumPane::FinishSpectrum(int peaks) {
    m_peakCount = peaks;
    m_labelsShown = std::min(peaks, std::max(m_nbPeakLabels, 0));
    if (m_labelsShown > 0) DrawPeakLabels(m_paneSurface, m_labelsShown);
    m_floorRestart = false;
    NoteDrawn();
}
