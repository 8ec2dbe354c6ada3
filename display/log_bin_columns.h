#pragma once
// The logarithmic layout's column for each bin of its three spectra. A bin's column is a log10 of its
// frequency, and the stitching asks for thousands of them per spectrum; they depend only on the sample
// rate, the transform length and the plotted range, so they are worked out once for each such geometry.
#include <cstdint>
#include <vector>

class LogBinColumns {
  public:
    // Makes the tables for this geometry unless they are already made for it.
    void Prepare(int rate, int n, int rangeHz);

    // The column of bin k of spectrum s (0 full rate, 1 divided by 4, 2 divided by 16), for k from 1 to
    // n / 2, as TruncToInt(log10(f / 20) * columns per decade) gives it, held within int16_t's range.
    int Column(int s, int k) const { return m_column[s][k]; }
    // The first bin e from k on (k below n / 2) whose next bin lies on another column than bin k's, so
    // that bins k..e all lie on bin k's column; n / 2 when every bin above k does.
    int RunEnd(int s, int k) const { return m_runEnd[s][k]; }

    // The column of frequency f for the plotted range; the tables hold this of each bin's frequency.
    static int ColumnOf(double f, double columnsPerDecade);
    static double ColumnsPerDecade(int rangeHz);
    static double BinHz(int rate, int n, int s);

  private:
    int m_rate = 0, m_n = 0, m_rangeHz = 0;
    std::vector<int16_t> m_column[3];
    std::vector<int32_t> m_runEnd[3];
};
