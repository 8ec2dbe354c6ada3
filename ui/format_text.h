#pragma once
// Reading a format list entry such as "44.1 kHz, 16 bits" or "48 kHz, 24-bit": the rate is the leading
// number times 1000 (truncated), the channels 1 when the part after the first comma says "mono", else
// 2, and the bits the number after the first comma (or the next one, when there is a second comma).
#include <cstdint>

struct ParsedFormat {
    int32_t rate = 0;
    int32_t channels = 2;
    int32_t bits = 0;
};

// Parsed with a decimal point whatever the locale.
ParsedFormat ParseFormatText(const char* text);
