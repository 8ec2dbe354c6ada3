#pragma once
// Small text and path helpers of the program (stateless but for GetPathDirectory's buffer).
#include <cstddef>

inline constexpr int kMaxPrintable = 4095;

// The program's own directory (from the running executable, no trailing '/'), at most 258 characters,
// into out (at least 259 bytes). Returns the length of the executable's path, or 0 (out untouched) when
// it cannot be found.
int GetModuleDirectory(char* out);

// The directory part of path (cut at the last '/'; "/" for a file in the root) in a static 260-byte
// buffer that the next call overwrites. A path without '/' or a null path gives "". GUI thread only.
const char* GetPathDirectory(const char* path);

// Bytes from the start of text up to the first byte below 0x20 or equal to 0x7F (bytes from 0x80 up
// are printable), at most 4095; 0 for a null text.
int PrintableLength(const char* text);

// The first number in a text typed by the user: from the first digit, '-', '.' or ',' on, while the
// bytes are of those kinds, ',' read as '.'. 0.0 when there is none. "12,5 Hz" gives 12.5.
double ParseNumber(const char* text);
