#pragma once
// The device lists, the same for both directions:
// 1. the hardware PCMs of every sound card (through ALSA's plug conversion, named "card name: device
//    name"), listed when they can be opened;
// 2. the system default ("default", listed whenever the configuration defines it, so that a default
//    that does not work reports why when it is opened);
// 3. the sound servers' PCMs (pipewire, pulse, jack) whose server answers, under their descriptions;
// 4. the PCMs of the user's own ALSA files that carry a hint, under their descriptions;
// 5. the PCMs added by AddAlsaPcmDevice;
// 6. last, the virtual device, always listed, so a machine without sound has one device of each kind.
// Every ALSA entry carries the formats its PCM accepts, probed by opening it. Names are the first line
// of a description shortened at a word to fit a record. Listing never blocks: PCMs are opened
// non-blocking, and a busy one is listed without formats.
//
// A list is built only as far as it is asked for, and kept until RescanAudioDevices: entry id needs the
// entries before it (a card or a sound server is listed only when it opens, which takes an open each),
// but nothing after it, and an entry listed whatever happens (the system default, a hinted PCM) is
// opened only when its formats are asked for. So a program that opens one device by its place in the
// list (the command-line tool) opens no device after it, while the count, the capability records and
// the mapper's record give the same lists as a full scan.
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

// The name of the mapper entry: the system default output, opened through kAudioMapper.
inline constexpr char kMapperEntryName[] = "System default output";
// The mapper entry's record: kMapperEntryName with the formats of the system default output (none
// when the system defines no default output, or it could not be opened at the last scan).
AudioResult AudioMapperCaps(AudioDeviceCaps* caps);

// Forgets both lists: the next call scans the sound cards and the configuration again (devices plugged
// in since the last scan).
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
// What FindAudioDevice looks at: the whole record, or only what opening the device needs (its name,
// PCM and flags; the formats stay 0 unless an earlier call probed them), which opens no PCM that
// the list offers whatever happens.
enum class AudioEntryDetail { kWithFormats, kHowToOpen };
// Entry id of the direction's list; false past its end.
bool FindAudioDevice(AudioDirection direction, uint32_t id, AudioDeviceEntry* entry,
                     AudioEntryDetail detail = AudioEntryDetail::kWithFormats);
