#pragma once
// What the readings panel shows, as text: the fundamental large, then one row per reading, the
// harmonics, and a status line. The same texts make what Ctrl+C copies. Computed without a widget.
#include <string>
#include <vector>

#include "core/readings_feed.h"

// What the loop adds to the readings: the clock offset and the latency are shown while it runs.
struct LoopInfo {
    bool running = false;
    double latencyMs = 0.0;  // NaN until measured
};

struct ReadingsRow {
    std::string name, value;
};

struct ReadingsTexts {
    std::string frequency;  // "1000.000 Hz", or a dash without a fundamental
    std::string level;      // "-6.02 dBFS", or a dash
    std::vector<ReadingsRow> rows;
    std::vector<ReadingsRow> harmonics;  // H2.. below the band's edge, relative to the fundamental
    std::string status;                  // clipping, no tone, or how the readings were taken
    bool clipping = false;
};

ReadingsTexts FormatReadings(const ReadingsFrame& frame, const LoopInfo& loop);
// Every line of the texts, "name<TAB>value", for the clipboard.
std::string ReadingsClipboardText(const ReadingsTexts& texts);
