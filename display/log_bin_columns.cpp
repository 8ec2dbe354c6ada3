#include "display/log_bin_columns.h"

#include <algorithm>
#include <cmath>

#include "display/pane.h"
#include "display/pane_math.h"

namespace {
constexpr int kDecimation[3] = {1, 4, 16};
}

double LogBinColumns::ColumnsPerDecade(int rangeHz) {
    return kLogColumns / std::log10(rangeHz / 20.0);
}

int LogBinColumns::ColumnOf(double f, double columnsPerDecade) {
    return TruncToInt(std::log10(f / 20.0) * columnsPerDecade);
}

double LogBinColumns::BinHz(int rate, int n, int s) {
    return double(rate) / (double(n) * kDecimation[s]);
}

// Columns far outside the plot only take part in comparisons with the plot's edges, so holding them
// at int16_t's limits changes no result.
void LogBinColumns::Prepare(int rate, int n, int rangeHz) {
    if (rate == m_rate && n == m_n && rangeHz == m_rangeHz) return;
    m_rate = rate, m_n = n, m_rangeHz = rangeHz;
    const double columnsPerDecade = ColumnsPerDecade(rangeHz);
    for (int s = 0; s < 3; ++s) {
        const double binHz = BinHz(rate, n, s);
        m_column[s].assign(n / 2 + 1, 0);
        for (int k = 1; k <= n / 2; ++k) {
            const int c = ColumnOf(k * binHz, columnsPerDecade);
            m_column[s][k] = static_cast<int16_t>(std::clamp(c, INT16_MIN, INT16_MAX));
        }
        // From the top down: a bin whose next one shares its column ends its run where the next one does.
        m_runEnd[s].assign(n / 2 + 1, n / 2);
        for (int k = n / 2 - 1; k >= 0; --k)
            m_runEnd[s][k] = m_column[s][k + 1] == m_column[s][k] ? m_runEnd[s][k + 1] : k;
    }
}
