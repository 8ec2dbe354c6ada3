#pragma once
// Decoding of little-endian PCM frames into analysis samples in 16-bit full-scale units.
#include <cstdint>

enum FftChannel : int32_t { kChannelLeft = 0, kChannelRight = 1, kChannelSum = 2, kChannelDifference = 3 };

inline double DecodePcm16(const uint8_t* b) {
    return static_cast<int16_t>(static_cast<uint16_t>(b[0] | (b[1] << 8)));
}

// The 24-bit value goes into the top three bytes of a 32-bit word, then scales by 2^-16: full scale
// lands at +-32768 like a 16-bit sample, with 8 bits of fraction.
inline double DecodePcm24(const uint8_t* b) {
    const uint32_t word = (uint32_t{b[2]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[0]} << 8);
    return static_cast<int32_t>(word) * (1.0 / 65536.0);
}

// The analysed channel of a stereo frame: left (also for values below 0 or above 3), right, their
// plain sum (no halving) or their difference.
inline double ReduceChannels(double left, double right, int32_t fftChannel) {
    switch (fftChannel) {
        case kChannelRight:
            return right;
        case kChannelSum:
            return left + right;
        case kChannelDifference:
            return left - right;
        default:
            return left;
    }
}
