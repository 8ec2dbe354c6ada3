#pragma once
// The named ALSA PCMs a user can reach besides the sound cards: the system default, the sound
// servers' PCMs and the user's own hinted PCMs (the names and descriptions `aplay -L` shows), and how
// their descriptions are shortened to a device record's name.
#include <cstddef>
#include <string>
#include <vector>

#include "platform/audio_types.h"

inline constexpr char kDefaultPcmName[] = "default";

// The sound servers' PCMs, in the order they are listed.
inline constexpr const char* kSoundServerPcmNames[] = {"pipewire", "pulse", "jack"};

struct AlsaNamedPcm {
    std::string m_pcmName;
    std::string m_description;  // the first line of the hint's description; empty without one
};

// True when the current ALSA configuration defines a PCM of that name.
bool AlsaPcmDefined(const char* pcmName);

// The hinted PCMs of the current ALSA configuration that stream in direction, by name. Any thread
// that lists devices (alsa-lib's hint calls are not reentrant: callers hold the device lists' lock).
std::vector<AlsaNamedPcm> ListAlsaHints(AudioDirection direction);

// The names of the PCMs defined in the user's own ALSA files (~/.asoundrc and
// $XDG_CONFIG_HOME/alsa/asoundrc, the files the system configuration loads for the user).
std::vector<std::string> UserPcmNames();

// text as a name of at most maxChars characters: the first line, without bracketed asides when it is
// too long, then cut at the last word that fits (never inside a word, nor inside a UTF-8 sequence).
std::string ShortDeviceName(const std::string& text, size_t maxChars);

// While one exists, probing a sound server's PCM neither starts a server (a JACK client would start
// jackd, which then holds the sound card) nor lets the server's client library print its failure to
// connect on standard error: a server that does not answer is simply not listed. Scanning thread only.
class QuietServerProbe {
  public:
    QuietServerProbe();
    ~QuietServerProbe();
    QuietServerProbe(const QuietServerProbe&) = delete;
    QuietServerProbe& operator=(const QuietServerProbe&) = delete;

  private:
    int m_savedStderr;
};
