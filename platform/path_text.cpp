/*
 * Finds directories by cutting paths at the last '/', and reads numbers out of typed text;
 * ParseNumber leans on PrintableLength to bound its scan and its copy.
 */
#include "platform/path_text.h"

#include <unistd.h>

#include <charconv>
#include <cstring>

int GetModuleDirectory(char* out) {
    char path[4096];
    // readlink does not terminate its result, so one byte is kept back for the NUL.
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return 0;
    path[length] = '\0';
    char* slash = std::strrchr(path, '/');
    if (slash != nullptr) *slash = '\0';
    std::strncpy(out, path, 258);
    out[258] = '\0';
    return static_cast<int>(length);
}

const char* GetPathDirectory(const char* path) {
    static char directory[260];
    std::memset(directory, 0, sizeof directory);
    if (path == nullptr) return directory;
    std::strncpy(directory, path, 259);
    char* slash = std::strrchr(directory, '/');
    if (slash == nullptr)
        directory[0] = '\0';
    else if (slash == directory)
        directory[1] = '\0';  // a file in the root: keep "/"
    else
        *slash = '\0';
    return directory;
}

int PrintableLength(const char* text) {
    if (text == nullptr) return 0;
    int length = 0;
    // Read as unsigned: as signed chars, bytes from 0x80 up would be negative and end the count.
    // The closing NUL is below 0x20, so it stops the loop too.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
         length < kMaxPrintable && *p >= 0x20 && *p != 0x7F; ++p)
        ++length;
    return length;
}

double ParseNumber(const char* text) {
    const int length = PrintableLength(text);
    const auto isNumberByte = [](char c) {
        return (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ',';
    };
    int start = 0;
    while (start < length && !isNumberByte(text[start]))
        ++start;
    if (start == length) return 0.0;
    char number[kMaxPrintable + 1];
    int count = 0;
    for (int i = start; i < length && isNumberByte(text[i]); ++i)
        number[count++] = text[i] == ',' ? '.' : text[i];
    // Read as far as the bytes form a number, whatever the locale's decimal separator.
    double value = 0.0;
    // Stops at the first byte that does not fit: "1,2,3" becomes "1.2.3" and gives 1.2. A lone "-"
    // leaves value at 0.0.
    std::from_chars(number, number + count, value);
    return value;
}
