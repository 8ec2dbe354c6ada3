/*
 * Turns a format's text into numbers: "48, mono, 16" gives rate 48000, 1 channel and 16 bits,
 * while null or missing parts keep the defaults.
 */
#include "ui/format_text.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string Trim(const std::string& s) {
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// The first number of text, as "%lf" reads it after leading blanks; 0 when there is none.
double LeadingDouble(const std::string& text) {
    const std::string t = Trim(text);
    double value = 0.0;
    // from_chars leaves value untouched when it fails, so text without a number gives 0.
    std::from_chars(t.data(), t.data() + t.size(), value);
    return value;
}

}  // namespace

ParsedFormat ParseFormatText(const char* text) {
    ParsedFormat f;
    if (text == nullptr) return f;
    const std::string all(text);
    f.rate = static_cast<int32_t>(LeadingDouble(all) * 1000.0);
    const size_t comma = all.find(',');
    if (comma == std::string::npos) return f;
    std::string rest = Trim(all.substr(comma + 1));
    f.channels = rest.find("mono") != std::string::npos ? 1 : 2;
    const size_t next = rest.find(',');
    // Without a second comma the bits are read from the channels' piece: "48, 16" gives 2 channels
    // and 16 bits.
    if (next != std::string::npos) rest = Trim(rest.substr(next + 1));
    f.bits = static_cast<int32_t>(LeadingDouble(rest));
    return f;
}
