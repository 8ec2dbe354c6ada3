#pragma once
// The records and codes of the audio device service: result codes, format codes, the PCM format
// record, the block header and the callback messages. See audio_service.h for the contract.
#include <atomic>
#include <cstdint>

// Result codes of every device operation; 0 is success.
using AudioResult = int32_t;
inline constexpr AudioResult kAudioOk = 0;
inline constexpr AudioResult kAudioError = 1;          // unspecified failure (also: called from the callback)
inline constexpr AudioResult kAudioBadDeviceId = 2;    // no device with this id
inline constexpr AudioResult kAudioAllocated = 4;      // the device is busy (opened elsewhere)
inline constexpr AudioResult kAudioInvalidHandle = 5;  // a null device handle
inline constexpr AudioResult kAudioNoDriver = 6;       // the device is gone or has no driver
inline constexpr AudioResult kAudioNoMemory = 7;
inline constexpr AudioResult kAudioInvalidParam = 11;  // a null pointer or a header without samples
inline constexpr AudioResult kAudioBadFormat = 32;     // the device refuses the format
inline constexpr AudioResult kAudioStillPlaying = 33;  // headers are still queued
inline constexpr AudioResult kAudioUnprepared = 34;    // the header was not prepared
inline constexpr AudioResult kAudioSync = 35;          // the device is synchronous

// Device id that opens the system's default output instead of an entry of the output list.
inline constexpr uint32_t kAudioMapper = 0xFFFFFFFFu;

// Format codes: one bit per stereo format of the device capability records.
inline constexpr uint32_t kFormat44k16 = 1u << 11;
inline constexpr uint32_t kFormat48k16 = 1u << 15;
inline constexpr uint32_t kFormat96k16 = 1u << 19;
inline constexpr uint32_t kFormat192k16 = 1u << 23;
inline constexpr uint32_t kFormat44k24 = 1u << 25;
inline constexpr uint32_t kFormat48k24 = 1u << 27;
inline constexpr uint32_t kFormat96k24 = 1u << 29;
inline constexpr uint32_t kFormat192k24 = 1u << 31;

struct FormatCode {
    uint32_t m_code;
    uint32_t m_rate;
    uint16_t m_bits;
};
// The eight formats of the service in code order.
inline constexpr FormatCode kFormatCodes[8] = {
    {kFormat44k16, 44100, 16},   {kFormat48k16, 48000, 16},   {kFormat96k16, 96000, 16},
    {kFormat192k16, 192000, 16}, {kFormat44k24, 44100, 24},   {kFormat48k24, 48000, 24},
    {kFormat96k24, 96000, 24},   {kFormat192k24, 192000, 24},
};

// The code of a rate and width, 0 for any other pair.
constexpr uint32_t FormatCodeOf(uint32_t rate, uint32_t bits) {
    for (const FormatCode& f : kFormatCodes)
        if (f.m_rate == rate && f.m_bits == bits) return f.m_code;
    return 0;
}

inline constexpr uint16_t kWaveFormatPcm = 1;

// A PCM format: interleaved frames, channel 0 first, signed little-endian samples of 16 bits or
// packed 24 bits (3 bytes).
struct WaveFormat {
    uint16_t m_formatTag = kWaveFormatPcm;
    uint16_t m_channels = 0;
    uint32_t m_samplesPerSec = 0;
    uint32_t m_avgBytesPerSec = 0;  // block align x rate
    uint16_t m_blockAlign = 0;      // bytes of one frame: channels x bits / 8
    uint16_t m_bitsPerSample = 0;
};

// The consistent record for channels, rate and bits.
constexpr WaveFormat MakePcmFormat(uint16_t channels, uint32_t rate, uint16_t bits) {
    const auto align = static_cast<uint16_t>(channels * bits / 8);
    return WaveFormat{kWaveFormatPcm, channels, rate, align * rate, align, bits};
}

// True when the service streams this format: PCM, 1 or 2 channels, 16 or 24 bits, one of the four
// rates, and block align and bytes per second that agree with them.
constexpr bool IsServiceFormat(const WaveFormat& f) {
    return f.m_formatTag == kWaveFormatPcm && (f.m_channels == 1 || f.m_channels == 2) &&
           FormatCodeOf(f.m_samplesPerSec, f.m_bitsPerSample) != 0 &&
           f.m_blockAlign == f.m_channels * f.m_bitsPerSample / 8 &&
           f.m_avgBytesPerSec == f.m_blockAlign * f.m_samplesPerSec;
}

// Header flags.
inline constexpr uint32_t kDone = 1;      // the device has finished with the block
inline constexpr uint32_t kPrepared = 2;  // the header may be queued
inline constexpr uint32_t kInQueue = 16;  // the device holds the block

// One block handed to a device. The owner fills the sample pointer and the length, prepares the
// header and queues it; from then until kDone is set the device owns the header and its samples.
// The device sets m_bytesRecorded (input) and m_doneNs before kDone, with release ordering on
// m_flags, so a thread that sees kDone (acquire) also sees the samples, the byte count and the stamp.
struct WaveHeader {
    uint8_t* m_data = nullptr;
    uint32_t m_bufferLength = 0;   // bytes
    uint32_t m_bytesRecorded = 0;  // input: bytes captured into the block
    uintptr_t m_user = 0;          // the owner's value, untouched by the service
    // When the block's last frame left the device (output) or was captured (input), on the steady
    // clock: the device's own time for it where the backend knows it, so a late wake-up of the device
    // thread does not move it; otherwise when the block was completed.
    int64_t m_doneNs = 0;
    std::atomic<uint32_t> m_flags{0};
    WaveHeader* m_next = nullptr;  // the service's queue link while kInQueue is set

    bool Done() const { return (m_flags.load(std::memory_order_acquire) & kDone) != 0; }
    void ClearDone() { m_flags.fetch_and(~kDone, std::memory_order_relaxed); }
    // Back to an empty, unprepared header. Only while the device does not hold it.
    void Clear() {
        m_data = nullptr;
        m_bufferLength = m_bytesRecorded = 0;
        m_user = 0;
        m_doneNs = 0;
        m_flags.store(0, std::memory_order_relaxed);
        m_next = nullptr;
    }
};

// Messages of the device callbacks.
enum class AudioMessage : int32_t {
    kOpened,  // the device is open (delivered before Open returns)
    kClosed,  // the device is closed (delivered before Close returns)
    kDone,    // output: the header's block has been played
    kData,    // input: the header holds m_bytesRecorded captured bytes (0 after a reset)
};

enum class AudioDirection : int32_t { kOutput, kInput };

class AudioOut;
class AudioIn;
// Device callbacks, called on the device's own thread (see audio_service.h for what they may do).
// header is null for kOpened and kClosed.
using AudioOutCallback = void (*)(AudioOut* device, AudioMessage message, uintptr_t instance,
                                  WaveHeader* header);
using AudioInCallback = void (*)(AudioIn* device, AudioMessage message, uintptr_t instance,
                                 WaveHeader* header);

// Capability record of one device of a list.
struct AudioDeviceCaps {
    char m_name[32] = {};    // at most 31 characters, zero-terminated
    uint32_t m_formats = 0;  // format-code bits of the formats the device accepts
    uint16_t m_channels = 0;
};
