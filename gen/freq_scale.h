#pragma once
// The three frequency scales of a generator tone and the slider positions they map to: Linear (the
// position is the frequency in hertz), Rounded (an index into 70 round frequencies) and Tempered (an
// index into 128 equal-tempered semitones from 27.5 Hz).
#include <cstdint>
#include <string>

enum FreqScale : int32_t { kScaleLinear = 0, kScaleRounded = 1, kScaleTempered = 2 };

inline constexpr int kRoundedCount = 70;
inline constexpr int kTemperedCount = 128;
inline constexpr int32_t kLinearMinHz = 20;
inline constexpr int32_t kLinearMaxHz = 44000;

// The two scale tables. Built once at start-up, before any other thread runs; read-only afterwards.
struct FrequencyTables {
    double m_roundedTable[kRoundedCount] = {};
    double m_temperedTable[kTemperedCount] = {};
};

// 25 to 44000 Hz in steps that grow with the frequency, ascending.
void BuildRoundedTable(double (&table)[kRoundedCount]);
// 27.5 Hz times 2^(k/12), the ratio carried from entry to entry.
void BuildTemperedTable(double (&table)[kTemperedCount]);

// A slider position and the frequency it stands for.
struct ScalePosition {
    int32_t position;
    double frequency;
};

// The table of a scale and its length; null for Linear. Any scale number other than Rounded or
// Tempered counts as Linear.
const double* ScaleTable(const FrequencyTables& tables, int32_t scale, int* count);

// The position nearest to x under the scale, and its frequency: Linear rounds half up and clamps to
// 20..44000 Hz; the tables clamp to their ends and take the nearer entry (a tie goes up).
ScalePosition FrequencyToPosition(const FrequencyTables& tables, double x, int32_t scale);

// The frequency of slider position p; a position outside a table reads its nearest end.
double PositionToFrequency(const FrequencyTables& tables, int32_t p, int32_t scale);

// The text of the edit box beside the slider: "%d Hz" (truncated) for Linear and Rounded, "%5.2f Hz"
// for Tempered.
std::string FrequencyText(double frequency, int32_t scale);
