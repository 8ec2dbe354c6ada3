#pragma once
// Numbers as text with a '.' for the decimal point whatever the process's locale: files and readouts
// that scripts and other programs read back.
#include <charconv>
#include <string>

// value with exactly `decimals` digits after the point ("-20.50"); "nan" or "inf" as such.
inline std::string DecimalText(double value, int decimals) {
    char text[64];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return error == std::errc() ? std::string(text, end) : std::string("nan");
}
