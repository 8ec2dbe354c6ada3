/*
 * Writes interleaved little-endian stereo PCM from stored samples or from the generator.
 * ConvertFrames copies a matching stereo block whole and otherwise sends each sample through
 * PutSample; EncodeGeneratorFrame writes one frame and returns its analysis value. No state is
 * kept between calls, and the caller provides the room at out.
 */
#include "audio/pcm_convert.h"

#include <cstring>

namespace {

// Writes one sample of the source (16 or 24 bits at s) as outBits at out.
inline void PutSample(const uint8_t* s, int srcBits, uint8_t* out, int outBits) {
    if (srcBits == outBits) {
        std::memcpy(out, s, outBits / 8);
    } else if (outBits == 16) {  // 24 to 16: keep the two high bytes
        // s[0] is the low byte: 56 34 12 (0x123456) becomes 34 12 (0x1234), cut, not rounded.
        out[0] = s[1];
        out[1] = s[2];
    } else {  // 16 to 24: a zero low byte
        out[0] = 0;
        out[1] = s[0];
        out[2] = s[1];
    }
}

}  // namespace

int ConvertFrames(const uint8_t* src, int srcChannels, int srcBits, uint8_t* out, int outBits, int frames) {
    const bool knownSource = (srcChannels == 1 || srcChannels == 2) && (srcBits == 16 || srcBits == 24);
    if (!knownSource || (outBits != 16 && outBits != 24) || frames <= 0) return 0;
    const int sampleBytes = srcBits / 8, outSampleBytes = outBits / 8;
    const int srcFrame = srcChannels * sampleBytes, outFrame = 2 * outSampleBytes;
    if (srcChannels == 2 && srcBits == outBits) {  // same layout: one move
        std::memcpy(out, src, static_cast<size_t>(frames) * outFrame);
        return frames * outFrame;
    }
    for (int f = 0; f < frames; ++f, src += srcFrame, out += outFrame) {
        // A mono source has no second sample, so the right channel reads the left one again.
        const uint8_t* right = srcChannels == 2 ? src + sampleBytes : src;
        PutSample(src, srcBits, out, outBits);
        PutSample(right, srcBits, out + outSampleBytes, outBits);
    }
    return frames * outFrame;
}

double EncodeGeneratorFrame(GenFrame frame, int outBits, int32_t fftChannel, uint8_t* out) {
    const auto pick = [fftChannel](double l, double r) {
        return fftChannel <= 0 ? l : fftChannel == 1 ? r : l + r;
    };
    const int32_t l = static_cast<int32_t>(frame.left);  // integer part, towards zero
    const int32_t r = static_cast<int32_t>(frame.right);
    if (outBits == 16) {
        // The generator's values are on the 24-bit scale; the shift rounds down, so -300 becomes
        // -2.
        const int16_t l16 = static_cast<int16_t>(l >> 8), r16 = static_cast<int16_t>(r >> 8);
        out[0] = static_cast<uint8_t>(l16);
        out[1] = static_cast<uint8_t>(l16 >> 8);
        out[2] = static_cast<uint8_t>(r16);
        out[3] = static_cast<uint8_t>(r16 >> 8);
        return pick(l16, r16);
    }
    for (int b = 0; b < 3; ++b) {
        out[b] = static_cast<uint8_t>(l >> (8 * b));
        out[3 + b] = static_cast<uint8_t>(r >> (8 * b));
    }
    // The factor is 1/256, so 25600 returns 100; the fraction cut from the written bytes is kept
    // here, unlike in the 16-bit branch.
    return pick(frame.left, frame.right) * 0.00390625;
}
