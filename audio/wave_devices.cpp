// The device lists as the program offers them: the service's capability records, with the format
// flags narrowed to the formats the lists know. The formats are those each device really accepts
// (probed by the service), not a fixed set of 24-bit ones: an ALSA device may refuse them.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "audio/format_codes.h"
#include "audio/wave.h"
#include "platform/audio_devices.h"

namespace {

constexpr uint32_t kOutputMask = 0x777FFu;  // flags cleared from an output device's record
constexpr uint32_t kInputMask = 0x33333u;

bool SameName(const std::string& text, const char* name) {
    if (text.size() != std::strlen(name)) return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

// A whole non-negative decimal number, else -1.
int32_t IndexIn(const std::string& text) {
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

// The entry of the direction's list that text names, looking at the list only as far as that entry:
// its index, its name in any letter case or the name of its PCM. The records of the entries up to it
// (names only) go to caps. -1 when no entry has that name.
int32_t FindDevice(AudioDirection direction, const std::string& text, AudioDeviceCaps* caps,
                   uint32_t maxEntries) {
    const int32_t index = IndexIn(text);
    AudioDeviceEntry entry;
    for (uint32_t id = 0;
         id < maxEntries && FindAudioDevice(direction, id, &entry, AudioEntryDetail::kHowToOpen); ++id) {
        caps[id] = entry.m_caps;
        caps[id].m_formats = 0;  // not probed
        const bool named =
            index >= 0 ? static_cast<uint32_t>(index) == id
                       : SameName(text, entry.m_caps.m_name) || (!entry.m_virtual && text == entry.m_pcmName);
        if (named) return static_cast<int32_t>(id);
    }
    return -1;
}

}  // namespace

const char* FormatListText(uint32_t code, bool inputList) {
    struct Entry {
        uint32_t code;
        const char* input;
        const char* output;
    };
    static constexpr Entry kEntries[] = {
        {kFormat44k16, "44.1 kHz, 16 bits", "44.1 kHz, 16-bit"},
        {kFormat48k16, "48 kHz, 16 bits", "48 kHz, 16-bit"},
        {kFormat96k16, "96 kHz, 16 bits", "96 kHz, 16-bit"},
        {kFormat192k16, "192 kHz, 16 bits", "192 kHz, 16-bit"},
        {kFormat44k24, "44.1 kHz, 24 bits", "44.1 kHz, 24-bit"},
        {kFormat48k24, "48 kHz, 24 bits", "48 kHz, 24-bit"},
        {kFormat96k24, "96 kHz, 24 bits", "96 kHz, 24-bit"},
        {kFormat192k24, "192 kHz, 24 bits", "192 kHz, 24-bit"},
    };
    for (const Entry& e : kEntries)
        if (e.code == code) return inputList ? e.input : e.output;
    return nullptr;
}

int32_t CWave::EnumOutputDevices() {
    const uint32_t count = std::min<uint32_t>(AudioOutDeviceCount(), kMaxOutputDevices);
    for (AudioDeviceCaps& caps : m_outCaps)
        caps = AudioDeviceCaps{};
    for (uint32_t i = 0; i < count; ++i) {
        AudioOutDeviceCaps(i, &m_outCaps[i]);
        m_outCaps[i].m_formats &= ~kOutputMask;
    }
    // The mapper entry opens the system default output: its record carries that device's formats.
    AudioMapperCaps(&m_outCaps[count]);
    m_outCaps[count].m_formats &= ~kOutputMask;
    std::strncpy(m_outCaps[count].m_name, kMapperName, sizeof m_outCaps[count].m_name - 1);
    m_numOutDevices = static_cast<int32_t>(count) + 1;
    return m_numOutDevices;
}

int32_t CWave::EnumInputDevices() {
    const uint32_t count = std::min<uint32_t>(AudioInDeviceCount(), kMaxInputDevices);
    for (AudioDeviceCaps& caps : m_inCaps)
        caps = AudioDeviceCaps{};
    for (uint32_t i = 0; i < count; ++i) {
        AudioInDeviceCaps(i, &m_inCaps[i]);
        m_inCaps[i].m_formats &= ~kInputMask;
    }
    m_numInDevices = static_cast<int32_t>(count);
    return m_numInDevices;
}

int32_t CWave::FindOutputDevice(const std::string& text) {
    for (AudioDeviceCaps& caps : m_outCaps)
        caps = AudioDeviceCaps{};
    int32_t device = -1;
    if (SameName(text, kMapperName)) {
        m_numOutDevices = 1;  // no device before it is needed
        device = 0;
    } else if ((device = FindDevice(AudioDirection::kOutput, text, m_outCaps, kMaxOutputDevices)) >= 0) {
        m_numOutDevices = device + 2;
    } else if (IndexIn(text) >= 0) {  // the mapper by its index: the whole list decides where it is
        device = IndexIn(text) == EnumOutputDevices() - 1 ? IndexIn(text) : -1;
        if (device >= 0) return device;
    }
    if (device < 0) {
        m_numOutDevices = 0;
        return -1;
    }
    std::strncpy(m_outCaps[m_numOutDevices - 1].m_name, kMapperName, sizeof m_outCaps[0].m_name - 1);
    return device;
}

int32_t CWave::FindInputDevice(const std::string& text) {
    for (AudioDeviceCaps& caps : m_inCaps)
        caps = AudioDeviceCaps{};
    const int32_t device = FindDevice(AudioDirection::kInput, text, m_inCaps, kMaxInputDevices);
    m_numInDevices = device + 1;
    return device;
}
