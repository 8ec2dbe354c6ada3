/*
 * Fills the two frequency tables and converts between a frequency and a slider position, then
 * formats frequencies as text. Both conversions get their table from ScaleTable and treat a null
 * result as the linear scale. The builders must have filled the tables first, since the search
 * relies on ascending entries.
 */
#include "gen/freq_scale.h"

#include <cmath>
#include <cstdio>

void BuildRoundedTable(double (&table)[kRoundedCount]) {
    // Runs of equal steps: first value, step, count.
    struct Run {
        double first, step;
        int count;
    };
    // The counts must add up to kRoundedCount (3+4+5+6+5+12+35 = 70), because the fill loop has no
    // bounds check of its own. {100, 50, 4} yields 100, 150, 200, 250.
    static constexpr Run kRuns[] = {
        {25, 25, 3},    {100, 50, 4},    {300, 100, 5},     {800, 200, 6},
        {2000, 400, 5}, {4000, 500, 12}, {10000, 1000, 35},
    };
    int i = 0;
    for (const Run& run : kRuns)
        for (int k = 0; k < run.count; ++k)
            table[i++] = run.first + k * run.step;
}

void BuildTemperedTable(double (&table)[kTemperedCount]) {
    // Twelve multiplications double the frequency, so entry 12 is about 55 Hz.
    const double semitone = std::pow(2.0, 1.0 / 12.0);
    table[0] = 27.5;
    for (int k = 1; k < kTemperedCount; ++k)
        table[k] = table[k - 1] * semitone;
}

const double* ScaleTable(const FrequencyTables& tables, int32_t scale, int* count) {
    if (scale == kScaleRounded) {
        *count = kRoundedCount;
        return tables.m_roundedTable;
    }
    if (scale == kScaleTempered) {
        *count = kTemperedCount;
        return tables.m_temperedTable;
    }
    *count = 0;
    return nullptr;
}

ScalePosition FrequencyToPosition(const FrequencyTables& tables, double x, int32_t scale) {
    int n = 0;
    const double* t = ScaleTable(tables, scale, &n);
    if (!t) {
        // Round half up, clamp; compared before the conversion so that no value converts out of range.
        const double r = x + 0.5;
        int32_t p = kLinearMinHz;
        if (r >= kLinearMaxHz)
            p = kLinearMaxHz;
        else if (r >= kLinearMinHz)
            p = static_cast<int32_t>(r);
        return {p, static_cast<double>(p)};
    }
    if (!(x > t[0]))  // at or below the bottom, or not a number
        return {0, t[0]};
    int i = 0;
    // Stops at the last entry not above x; testing i first keeps t[i + 1] inside the table.
    while (i < n - 1 && !(x < t[i + 1]))
        ++i;
    if (i == n - 1)  // at or above the top
        return {i, t[i]};
    // In the rounded table, 60 lies between 50 and 75 and gives 50; the tie 62.5 gives 75.
    const int p = std::fabs(t[i + 1] - x) > std::fabs(t[i] - x) ? i : i + 1;
    return {p, t[p]};
}

double PositionToFrequency(const FrequencyTables& tables, int32_t p, int32_t scale) {
    int n = 0;
    const double* t = ScaleTable(tables, scale, &n);
    // Without a table the position is returned as hertz, unclamped.
    if (!t) return p;
    if (p < 0) p = 0;
    if (p > n - 1) p = n - 1;
    return t[p];
}

std::string FrequencyText(double frequency, int32_t scale) {
    char text[64];
    if (scale == kScaleTempered) {
        std::snprintf(text, sizeof text, "%5.2f Hz", frequency);
    } else {
        // Truncated toward zero; a value beyond the integer range shows its nearest end.
        const double f = std::trunc(frequency);
        // The range tests precede the cast, which is undefined for values that don't fit; f == f
        // fails only for NaN, which shows as 0.
        const long long hz = f >= 2147483647.0    ? 2147483647LL
                             : f <= -2147483648.0 ? -2147483648LL
                             : f == f             ? static_cast<long long>(f)
                                                  : 0LL;
        std::snprintf(text, sizeof text, "%lld Hz", hz);
    }
    return text;
}
