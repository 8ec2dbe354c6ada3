#pragma once
// A format list entry as the streams take it. Each entry carries its format code; the rate, channels
// and bits are read from the code, never parsed back from the entry's text.
#include <cstdint>

struct ParsedFormat {
    int32_t rate = 0;
    int32_t channels = 2;
    int32_t bits = 0;
};
