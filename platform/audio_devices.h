#pragma once
// The device lists. Outputs: the hardware playback PCMs of every sound card (through ALSA's plug
// conversion, named "card name: device name"), then the virtual output. Inputs: the system's default
// capture device when it can be opened, the hardware capture PCMs, then the virtual input. The
// virtual devices are always listed, so a machine without a sound card has one device of each kind.
// Listing never blocks: PCMs are opened non-blocking, and a busy one is listed by name without
// formats. The lists are built on first use and kept until RescanAudioDevices.
//
// All functions take one lock of their own; call them from the GUI thread or from a thread that
// opens devices, never from a device callback.
#include <cstdint>
#include <string>

#include "platform/audio_types.h"

inline constexpr uint32_t kMaxOutputDevices = 15;
inline constexpr uint32_t kMaxInputDevices = 16;

uint32_t AudioOutDeviceCount();
uint32_t AudioInDeviceCount();
// The capability record of a list entry; kAudioBadDeviceId past the end of the list.
AudioResult AudioOutDeviceCaps(uint32_t id, AudioDeviceCaps* caps);
AudioResult AudioInDeviceCaps(uint32_t id, AudioDeviceCaps* caps);

// Scans the sound cards again (devices plugged in since the last scan).
void RescanAudioDevices();

// Lists the ALSA PCM pcmName (any name the ALSA configuration defines) ahead of the virtual device,
// now and after every rescan; the way to a device the scan does not find. Returns its id, or -1
// when it cannot be opened or the list is full.
int32_t AddAlsaPcmDevice(AudioDirection direction, const std::string& pcmName);

// How a list entry is opened; for the device service.
struct AudioDeviceEntry {
    AudioDeviceCaps m_caps;
    bool m_virtual = false;
    std::string m_pcmName;
    bool m_allowResampling = false;
};
bool FindAudioDevice(AudioDirection direction, uint32_t id, AudioDeviceEntry* entry);
