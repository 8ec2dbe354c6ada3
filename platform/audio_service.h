#pragma once
// The audio device service: block queues to and from the sound devices.
//
// Contract
// - Devices. AudioOutDeviceCount / AudioInDeviceCount and the capability records of audio_devices.h
//   list the devices; an id is an index of a list, or kAudioMapper for the system's default output
//   (the virtual output when the system has none). Formats: PCM, 1 or 2 channels, 16 or packed
//   24 bits, 44100, 48000, 96000 or 192000 Hz (kAudioBadFormat otherwise).
// - Handles. Open creates the handle and starts the device's own thread; Close, once it returns
//   kAudioOk, destroys the handle. Every other call may come from any thread; Reset, Pause, Restart,
//   Start, Stop and Close wait until the device thread has carried them out.
// - Headers. The owner fills the sample pointer and the length, prepares the header and queues it
//   (Write, AddBuffer). Queued headers are handled in order, FIFO; each comes back exactly once, with
//   kDone set (release ordering: the samples and m_bytesRecorded are visible to whoever sees it) and
//   then one callback. Until then the device owns the header and its samples. A header that is not
//   prepared gets kAudioUnprepared; one still queued gets kAudioStillPlaying (also from Unprepare),
//   and Close gets kAudioStillPlaying while any header is queued.
// - Output. Writing to an idle device starts it; Pause holds the queue, Restart resumes it, Reset
//   returns every queued header and leaves the device idle and unpaused.
// - Input. AddBuffer queues empty blocks; Start begins the capture, each block comes back full (its
//   m_bytesRecorded); Stop ends the capture and returns the block in progress with what it holds
//   (empty blocks stay queued); Reset stops and returns every queued block.
// - Callbacks run on the device thread: kOpened before Open returns, kDone / kData per header,
//   kClosed before Close returns. A callback must return quickly and may only queue headers
//   (Write, AddBuffer: the input callback typically gives each block back), read and clear header
//   flags, and signal other threads; any other call of the service from a callback returns
//   kAudioError.
// - Results. Every call returns kAudioOk (0) or a code of audio_types.h: kAudioBadDeviceId (2),
//   kAudioAllocated (4, busy), kAudioNoDriver (6, gone), kAudioNoMemory (7), kAudioBadFormat (32),
//   kAudioStillPlaying (33), kAudioUnprepared (34), kAudioInvalidParam (11), kAudioError (1).
// - Faults. A device that disappears (an unplugged USB device) returns every queued header and
//   refuses new ones with kAudioNoDriver; Reset and Close still work, so the owner can close it and
//   open another. Underruns and overruns are recovered and counted.
#include <cstdint>
#include <memory>

#include "platform/audio_devices.h"
#include "platform/audio_types.h"

class AudioStream;

class AudioOut {
  public:
    // Opens output deviceId in format; on success *device is the new handle.
    static AudioResult Open(AudioOut** device, uint32_t deviceId, const WaveFormat& format,
                            AudioOutCallback callback, uintptr_t instance);

    AudioResult Prepare(WaveHeader* header);
    AudioResult Unprepare(WaveHeader* header);
    AudioResult Write(WaveHeader* header);
    AudioResult Pause();
    AudioResult Restart();
    AudioResult Reset();
    AudioResult Close();

    // Underruns since the open: the queue ran dry while the device played.
    uint32_t UnderrunCount() const;
    // Frames the device has played since the open: written to it and no longer waiting in its buffer.
    uint64_t FramesPlayed() const;

  private:
    AudioOut() = default;
    ~AudioOut();

    std::unique_ptr<AudioStream> m_stream;
};

class AudioIn {
  public:
    // Opens input deviceId in format; on success *device is the new handle. The capture is stopped.
    static AudioResult Open(AudioIn** device, uint32_t deviceId, const WaveFormat& format,
                            AudioInCallback callback, uintptr_t instance);

    AudioResult Prepare(WaveHeader* header);
    AudioResult Unprepare(WaveHeader* header);
    AudioResult AddBuffer(WaveHeader* header);
    AudioResult Start();
    AudioResult Stop();
    AudioResult Reset();
    AudioResult Close();

    // Overruns since the open: the device captured while no block was queued.
    uint32_t OverrunCount() const;

  private:
    AudioIn() = default;
    ~AudioIn();

    std::unique_ptr<AudioStream> m_stream;
};
