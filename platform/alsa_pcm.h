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
// How many times OpenAlsaPcm has been asked to open the PCM name since the program started: what the
// tests of the device lists look at.
uint32_t AlsaPcmOpenCount(const std::string& name);

// Period and buffer chosen by ConfigureAlsaPcm, in frames.
struct AlsaBuffering {
    snd_pcm_uframes_t m_period = 0;
    snd_pcm_uframes_t m_buffer = 0;
    uint32_t m_rate = 0;
    bool m_canPause = false;
};

// True for a PCM that a sound server (PipeWire, PulseAudio, JACK) serves through an external plugin.
bool IsSoundServerPcm(snd_pcm_t* pcm);

// Sets up interleaved read/write access in format at its exact rate (resampling only where allowed:
// never on hardware, whose real rates we report); a playback PCM starts when its buffer is full.
// Hardware gets periods of about 5 ms and a buffer of 8 periods; a sound server gets periods of its
// usual graph quantum (see kServerPeriodFrames48k). kAudioBadFormat when the PCM refuses.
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

// Waiting on a PCM together with the device thread's wake descriptor. Device thread only.
class AlsaPoll {
  public:
    // Reads the PCM's descriptors once; false when it has none.
    bool Init(snd_pcm_t* pcm, const AlsaBuffering& buffering);
    // Waits for the PCM (only when watchPcm), the wake descriptor or the deadline, and returns the
    // PCM's events as alsa-lib translates them (POLLOUT, POLLIN, POLLERR), 0 when it did not wake.
    //
    // A plugin's descriptor may stay readable while the PCM has no room (or no frames) yet: alsa-lib
    // then translates it to no event. Polling it again would return at once, over and over, so after
    // such a wake the PCM is left alone for the time its missing frames take at the stream's rate.
    unsigned short Wait(snd_pcm_t* pcm, bool watchPcm, int wakeFd, int64_t deadlineNs);

  private:
    int64_t QuietUntil(snd_pcm_t* pcm) const;

    std::vector<pollfd> m_fds;  // the PCM's descriptors, then the wake descriptor
    snd_pcm_uframes_t m_availMin = 1;
    uint32_t m_rate = 48000;
    int64_t m_quietUntilNs = 0;  // the PCM is not polled before this time
};

// True once the PCM's device has disappeared (an unplugged USB device).
bool AlsaPcmGone(snd_pcm_t* pcm);
