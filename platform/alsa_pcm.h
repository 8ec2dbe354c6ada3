#pragma once
// alsa-lib helpers shared by the device lists and the ALSA backends. Every PCM is opened
// non-blocking, so neither a busy device nor a vanished one can make a call wait.
#include <alsa/asoundlib.h>

#include <string>
#include <vector>

#include "platform/audio_types.h"
#include "platform/audio_wake.h"

// The service's code for an alsa-lib error (a negative errno).
AudioResult AudioResultOfAlsa(int error);

// Opens the PCM name for the direction, non-blocking. Silences alsa-lib's own error printing first:
// failures reach the caller as result codes.
AudioResult OpenAlsaPcm(const std::string& name, AudioDirection direction, snd_pcm_t** pcm);

// Period and buffer chosen by ConfigureAlsaPcm, in frames.
struct AlsaBuffering {
    snd_pcm_uframes_t m_period = 0;
    snd_pcm_uframes_t m_buffer = 0;
    bool m_canPause = false;
};

// Sets up interleaved read/write access in format at its exact rate (resampling only where allowed:
// never on hardware, whose real rates we report), periods of about 5 ms and a buffer of about
// 8 periods; a playback PCM starts when its buffer is full. kAudioBadFormat when the PCM refuses.
AudioResult ConfigureAlsaPcm(snd_pcm_t* pcm, const WaveFormat& format, bool allowResampling,
                             AlsaBuffering* buffering);

// The format codes the PCM accepts in stereo, and its channel count (2, or 1 for a mono-only PCM).
uint32_t ProbeAlsaFormats(snd_pcm_t* pcm, bool allowResampling, uint16_t* channels);

// A PCM worth listing: the name to open it by and the name to show.
struct AlsaPcmEntry {
    std::string m_pcmName;  // "plughw:<card>,<device>"
    std::string m_label;    // "card name: device name"
};
// The hardware PCMs of every card that can stream in the direction; empty without sound cards.
std::vector<AlsaPcmEntry> ListAlsaHardware(AudioDirection direction);

// Recovers a PCM after an underrun, overrun or suspend. Returns 0 when the PCM is usable again
// (prepared: a capture PCM must be started again), or the error that ends it (the device is gone).
int RecoverAlsaPcm(snd_pcm_t* pcm, int error);

// Waiting on a PCM together with the device thread's wake descriptor.
class AlsaPoll {
  public:
    // Reads the PCM's descriptors once; false when it has none.
    bool Init(snd_pcm_t* pcm);
    // Waits for the PCM (only when watchPcm), the wake descriptor or the deadline, and returns the
    // PCM's events as alsa-lib translates them (POLLOUT, POLLIN, POLLERR), 0 when it did not wake.
    unsigned short Wait(snd_pcm_t* pcm, bool watchPcm, int wakeFd, int64_t deadlineNs);

  private:
    std::vector<pollfd> m_fds;  // the PCM's descriptors, then the wake descriptor
};

// True once the PCM's device has disappeared (an unplugged USB device).
bool AlsaPcmGone(snd_pcm_t* pcm);
