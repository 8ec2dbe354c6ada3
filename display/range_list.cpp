/*
 * Looks up range-list texts by rate and index, maps a decimation factor to its index, and parses a
 * text back into its number.
 */
#include "display/range_list.h"

#include <cstdio>

namespace {

struct RateEntries {
    int rate;
    const char* entries[kRangeEntries];
};

// Within a row each frequency is half the one before, so entry i belongs to D = 2^i; the last is
// the logarithmic layout's.
const RateEntries kRanges[] = {
    {44100, {"20000", "10000", " 5000", " 2500", "Logarithmic"}},
    {48000, {"22000", "11000", " 5500", " 2750", "Logarithmic"}},
    {96000, {"44000", "22000", "11000", " 5500", "Logarithmic"}},
    {192000, {"88000", "44000", "22000", "11000", "Logarithmic"}},
};

}  // namespace

const char* RangeListEntry(int rate, int index) {
    if (index < 0 || index >= kRangeEntries) return nullptr;
    for (const RateEntries& r : kRanges)
        if (r.rate == rate) return r.entries[index];
    return nullptr;
}

int RangeListSelection(int downSampling, bool logLayout) {
    if (logLayout) return kRangeLogEntry;
    switch (downSampling) {
        case 2:
            return 1;
        case 4:
            return 2;
        case 8:
            return 3;
        default:
            return 0;
    }
}

int LeadingNumber(const char* text, int fallback) {
    int value = 0;
    // The %d conversion skips leading blanks, so " 5000" gives 5000, while "Logarithmic" converts
    // nothing and gives fallback.
    if (text == nullptr || std::sscanf(text, "%d", &value) != 1) return fallback;
    return value;
}
