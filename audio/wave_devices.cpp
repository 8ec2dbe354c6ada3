// The device lists as the program offers them: the service's capability records, with the format
// flags narrowed to the formats the lists know. The formats are those each device really accepts
// (probed by the service), not a fixed set of 24-bit ones: an ALSA device may refuse them.
#include <algorithm>
#include <cstring>

#include "audio/format_codes.h"
#include "audio/wave.h"
#include "platform/audio_devices.h"

namespace {

constexpr uint32_t kOutputMask = 0x777FFu;  // flags cleared from an output device's record
constexpr uint32_t kInputMask = 0x33333u;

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
