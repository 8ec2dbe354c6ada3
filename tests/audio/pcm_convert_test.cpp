// Frame conversions of the output streams and the device-open messages.
#include <gtest/gtest.h>

#include <vector>

#include "audio/device_errors.h"
#include "audio/pcm_convert.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Runs each pairing of mono or stereo with 16 or 24 bits, in and out, through ConvertFrames, then
// checks two inputs it has to refuse.
TEST(PcmConvert, EverySourceBecomesStereoOfTheOutputWidth) {
    struct Case {
        int channels, bits, outBits;
        Bytes source, expected;
    };
    // Samples are little-endian. Widening to 24 bits puts a zero byte below the sample, so 34 12
    // becomes 00 34 12. Narrowing drops the low byte without rounding: 9A BC DE gives BC DE, where
    // rounding would give BD DE. A mono sample is written to both sides.
    const Case cases[] = {
        {2, 16, 16, {0x34, 0x12, 0x78, 0x56}, {0x34, 0x12, 0x78, 0x56}},
        {2, 16, 24, {0x34, 0x12, 0x78, 0x56}, {0x00, 0x34, 0x12, 0x00, 0x78, 0x56}},
        {2, 24, 16, {0x56, 0x34, 0x12, 0x9A, 0xBC, 0xDE}, {0x34, 0x12, 0xBC, 0xDE}},
        {2, 24, 24, {0x56, 0x34, 0x12, 0x9A, 0xBC, 0xDE}, {0x56, 0x34, 0x12, 0x9A, 0xBC, 0xDE}},
        {1, 16, 16, {0x34, 0x12}, {0x34, 0x12, 0x34, 0x12}},
        {1, 16, 24, {0x34, 0x12}, {0x00, 0x34, 0x12, 0x00, 0x34, 0x12}},
        {1, 24, 16, {0x56, 0x34, 0x12}, {0x34, 0x12, 0x34, 0x12}},
        {1, 24, 24, {0x56, 0x34, 0x12}, {0x56, 0x34, 0x12, 0x56, 0x34, 0x12}},
    };
    for (const Case& c : cases) {
        // Two frames: the second is the first again, so a stride error shows.
        Bytes source = c.source;
        source.insert(source.end(), c.source.begin(), c.source.end());
        Bytes out(2 * c.expected.size() + 4, 0xEE);  // sentinels past the end
        // The return value is the number of bytes written, not frames: 16-bit stereo to 24 bits
        // gives 6 bytes a frame, so 12 here.
        EXPECT_EQ(ConvertFrames(source.data(), c.channels, c.bits, out.data(), c.outBits, 2),
                  static_cast<int>(2 * c.expected.size()));
        Bytes expected = c.expected;
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        // The whole buffer is compared, so a write past the second frame changes an 0xEE and fails
        // the case.
        expected.insert(expected.end(), 4, 0xEE);
        EXPECT_EQ(out, expected) << c.channels << " ch " << c.bits << " -> " << c.outBits;
    }
    uint8_t out[12];
    const uint8_t eightBit[2] = {1, 2};
    // An unsupported width or channel count returns 0. The refusal must come before any read,
    // because a frame of three 16-bit channels would need 6 bytes and the source has 2.
    EXPECT_EQ(ConvertFrames(eightBit, 2, 8, out, 16, 1), 0);
    EXPECT_EQ(ConvertFrames(eightBit, 3, 16, out, 16, 1), 0);
}

TEST(PcmConvert, GeneratorFrames) {
    struct Case {
        int outBits;
        int32_t fftChannel;
        Bytes expected;
        // Expected return value, on the 16-bit scale for both widths. At 16 bits it is built from
        // the integers written (3 + -4 = -1); at 24 bits it keeps the fraction, 1000.9 / 256.
        double analysed;
    };
    // Fractions are cut toward zero: -1000.9 becomes -1000, stored in 24 bits as 18 FC FF, where
    // rounding down would give 17 FC FF.
    const GenFrame frame{1000.9, -1000.9};
    const Case cases[] = {
        {16, 0, {0x03, 0x00, 0xFC, 0xFF}, 3.0},  // 1000 >> 8 = 3, -1000 >> 8 = -4
        {16, 1, {0x03, 0x00, 0xFC, 0xFF}, -4.0},
        {16, 2, {0x03, 0x00, 0xFC, 0xFF}, -1.0},
        {16, 3, {0x03, 0x00, 0xFC, 0xFF}, -1.0},  // "Differential" is analysed as L + R
        {24, 0, {0xE8, 0x03, 0x00, 0x18, 0xFC, 0xFF}, 1000.9 / 256},
        {24, 1, {0xE8, 0x03, 0x00, 0x18, 0xFC, 0xFF}, -1000.9 / 256},
        {24, 3, {0xE8, 0x03, 0x00, 0x18, 0xFC, 0xFF}, 0.0},
    };
    for (const Case& c : cases) {
        Bytes out(c.expected.size());
        EXPECT_DOUBLE_EQ(EncodeGeneratorFrame(frame, c.outBits, c.fftChannel, out.data()), c.analysed);
        // The channel choice affects only the returned value; the bytes stay the same.
        EXPECT_EQ(out, c.expected) << c.outBits << " bits, channel " << c.fftChannel;
    }
}

TEST(DeviceErrors, MessagesNameTheReason) {
    EXPECT_EQ(OutputOpenErrorText(kAudioBadFormat), "Could Not Open the Audio Output Device: Bad format");
    EXPECT_EQ(OutputOpenErrorText(kAudioBadDeviceId),
              "Could Not Open the Audio Output Device: Bad device Id");
    EXPECT_EQ(OutputOpenErrorText(kAudioAllocated),
              "Could Not Open the Audio Output Device: Ressource still allocated");
    EXPECT_EQ(OutputOpenErrorText(kAudioNoDriver),
              "Could Not Open the Audio Output Device: No driver available");
    EXPECT_EQ(OutputOpenErrorText(kAudioNoMemory),
              "Could Not Open the Audio Output Device: Not enough memory");
    EXPECT_EQ(OutputOpenErrorText(kAudioSync),
              "Could Not Open the Audio Output Device: Synchronization error");
    // A code without a reason text yields the bare prefix, trailing space included.
    EXPECT_EQ(OutputOpenErrorText(kAudioError), "Could Not Open the Audio Output Device: ");
    EXPECT_EQ(InputOpenErrorText(kAudioBadFormat), "Could Not Open the Audio Input Device: Bad format");
    // The synchronization reason belongs to the output message only; for the input the same code
    // adds nothing.
    EXPECT_EQ(InputOpenErrorText(kAudioSync), "Could Not Open the Audio Input Device: ");
    EXPECT_EQ(InputStartErrorText(kAudioNoDriver),
              "Could Not Start the Audio Input Device: No driver available");
}

}  // namespace
