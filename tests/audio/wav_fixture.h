#pragma once
// WAV files built byte by byte for the reader's tests and the fuzzer's seeds.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace wav_fixture {

using Bytes = std::vector<uint8_t>;

inline void Append(Bytes& out, const Bytes& more) {
    out.insert(out.end(), more.begin(), more.end());
}

inline Bytes operator+(Bytes a, const Bytes& b) {
    Append(a, b);
    return a;
}

inline void AppendId(Bytes& out, const char* id) {
    out.insert(out.end(), id, id + 4);
}

inline void AppendLe(Bytes& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A chunk: identifier, size (the payload's own unless declared), payload, pad byte when odd.
inline Bytes Chunk(const char* id, const Bytes& payload, std::optional<uint32_t> declaredSize = {}) {
    Bytes out;
    AppendId(out, id);
    AppendLe(out, declaredSize.value_or(static_cast<uint32_t>(payload.size())), 4);
    Append(out, payload);
    if (payload.size() % 2 == 1) out.push_back(0);
    return out;
}

// A "fmt " chunk of fmtSize bytes (16, 18, 40 ...) describing PCM of the given shape.
inline Bytes Fmt(int channels, int bits, int rate, uint32_t fmtSize = 16, const char* id = "fmt ",
                 int tag = 1) {
    Bytes payload;
    AppendLe(payload, static_cast<uint32_t>(tag), 2);
    AppendLe(payload, static_cast<uint32_t>(channels), 2);
    AppendLe(payload, static_cast<uint32_t>(rate), 4);
    AppendLe(payload, static_cast<uint32_t>(rate * channels * bits / 8), 4);
    AppendLe(payload, static_cast<uint32_t>(channels * bits / 8), 2);
    AppendLe(payload, static_cast<uint32_t>(bits), 2);
    payload.resize(fmtSize, 0);
    return Chunk(id, payload);
}

// The fmt chunk of the extensible format (40 bytes), as 24-bit files are commonly written: valid bits,
// channel mask and the sub-format GUID, whose first two bytes are the format tag it stands for (1 PCM).
inline Bytes Extensible(int channels, int bits, int validBits, int subFormat = 1, int rate = 48000) {
    Bytes fmt = Fmt(channels, bits, rate, 40, "fmt ", 0xFFFE);
    const size_t p = 8 + 16;  // past the chunk header and the plain fields
    fmt[p] = 22;              // extra size
    fmt[p + 2] = static_cast<uint8_t>(validBits);
    fmt[p + 4] = channels == 1 ? 0x4 : 0x3;  // front centre, or front left and right
    const uint8_t guid[16] = {
        static_cast<uint8_t>(subFormat), 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    for (size_t i = 0; i < sizeof guid; ++i)
        fmt[p + 8 + i] = guid[i];
    return fmt;
}

// "RIFF", its size (of what follows unless declared), "WAVE", then the chunks.
inline Bytes Riff(const Bytes& chunks, std::optional<uint32_t> declaredSize = {}, const char* riff = "RIFF",
                  const char* wave = "WAVE") {
    Bytes out;
    AppendId(out, riff);
    AppendLe(out, declaredSize.value_or(static_cast<uint32_t>(4 + chunks.size())), 4);
    AppendId(out, wave);
    Append(out, chunks);
    return out;
}

// A documented pattern: byte i of the payload is (i * 7 + 3) mod 256, so a shift or a swap shows.
inline Bytes Pattern(size_t bytes) {
    Bytes out(bytes);
    for (size_t i = 0; i < bytes; ++i)
        out[i] = static_cast<uint8_t>(i * 7 + 3);
    return out;
}

inline bool WriteFile(const std::string& path, const Bytes& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

// The whole file at path; empty when it cannot be read.
inline Bytes ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace wav_fixture
