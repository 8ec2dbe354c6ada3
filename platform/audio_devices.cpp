#include "platform/audio_devices.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "platform/alsa_pcm.h"
#include "platform/virtual_devices.h"

namespace {

struct DeviceLists {
    std::mutex m_lock;
    bool m_scanned = false;
    std::vector<AudioDeviceEntry> m_outputs, m_inputs;
    std::vector<std::string> m_addedOutputs, m_addedInputs;  // AddAlsaPcmDevice's names

    std::vector<AudioDeviceEntry>& List(AudioDirection d) {
        return d == AudioDirection::kOutput ? m_outputs : m_inputs;
    }
    std::vector<std::string>& Added(AudioDirection d) {
        return d == AudioDirection::kOutput ? m_addedOutputs : m_addedInputs;
    }
};

DeviceLists& Lists() {
    static DeviceLists lists;
    return lists;
}

uint32_t MaxDevices(AudioDirection d) {
    return d == AudioDirection::kOutput ? kMaxOutputDevices : kMaxInputDevices;
}

void CopyName(char (&dest)[32], const std::string& name) {
    std::strncpy(dest, name.c_str(), sizeof dest - 1);
    dest[sizeof dest - 1] = '\0';
}

// An ALSA entry with the formats the PCM accepts; a busy PCM is listed with none. False when the PCM
// cannot be opened at all, or (busyListed false) is busy.
bool ProbeEntry(AudioDirection direction, const std::string& pcmName, bool allowResampling,
                const std::string& label, bool busyListed, AudioDeviceEntry* entry) {
    *entry = AudioDeviceEntry{};
    entry->m_pcmName = pcmName;
    entry->m_allowResampling = allowResampling;
    CopyName(entry->m_caps.m_name, label);
    snd_pcm_t* pcm = nullptr;
    const AudioResult r = OpenAlsaPcm(pcmName, direction, &pcm);
    if (r == kAudioAllocated) {
        entry->m_caps.m_channels = 2;
        return busyListed;
    }
    if (r != kAudioOk) return false;
    entry->m_caps.m_formats = ProbeAlsaFormats(pcm, allowResampling, &entry->m_caps.m_channels);
    snd_pcm_close(pcm);
    return true;
}

AudioDeviceEntry VirtualEntry(AudioDirection direction) {
    AudioDeviceEntry entry;
    entry.m_virtual = true;
    CopyName(entry.m_caps.m_name,
             direction == AudioDirection::kOutput ? kVirtualOutputName : kVirtualInputName);
    for (const FormatCode& f : kFormatCodes)
        entry.m_caps.m_formats |= f.m_code;
    entry.m_caps.m_channels = 2;
    return entry;
}

void Scan(DeviceLists& lists, AudioDirection direction) {
    std::vector<AudioDeviceEntry>& list = lists.List(direction);
    list.clear();
    AudioDeviceEntry entry;
    if (direction == AudioDirection::kInput &&
        ProbeEntry(direction, "default", true, "Default capture device", false, &entry))
        list.push_back(entry);
    for (const AlsaPcmEntry& pcm : ListAlsaHardware(direction))
        if (ProbeEntry(direction, pcm.m_pcmName, false, pcm.m_label, true, &entry)) list.push_back(entry);
    for (const std::string& name : lists.Added(direction))
        if (ProbeEntry(direction, name, true, name, true, &entry)) list.push_back(entry);
    // The virtual device keeps its place, the last one, in a full list.
    if (list.size() > MaxDevices(direction) - 1) list.resize(MaxDevices(direction) - 1);
    list.push_back(VirtualEntry(direction));
}

void EnsureScanned(DeviceLists& lists) {
    if (lists.m_scanned) return;
    Scan(lists, AudioDirection::kOutput);
    Scan(lists, AudioDirection::kInput);
    lists.m_scanned = true;
}

uint32_t Count(AudioDirection direction) {
    DeviceLists& lists = Lists();
    std::lock_guard lock(lists.m_lock);
    EnsureScanned(lists);
    return static_cast<uint32_t>(lists.List(direction).size());
}

AudioResult Caps(AudioDirection direction, uint32_t id, AudioDeviceCaps* caps) {
    AudioDeviceEntry entry;
    if (caps == nullptr) return kAudioInvalidParam;
    if (!FindAudioDevice(direction, id, &entry)) return kAudioBadDeviceId;
    *caps = entry.m_caps;
    return kAudioOk;
}

}  // namespace

uint32_t AudioOutDeviceCount() {
    return Count(AudioDirection::kOutput);
}
uint32_t AudioInDeviceCount() {
    return Count(AudioDirection::kInput);
}
AudioResult AudioOutDeviceCaps(uint32_t id, AudioDeviceCaps* caps) {
    return Caps(AudioDirection::kOutput, id, caps);
}
AudioResult AudioInDeviceCaps(uint32_t id, AudioDeviceCaps* caps) {
    return Caps(AudioDirection::kInput, id, caps);
}

void RescanAudioDevices() {
    DeviceLists& lists = Lists();
    std::lock_guard lock(lists.m_lock);
    lists.m_scanned = false;
    EnsureScanned(lists);
}

int32_t AddAlsaPcmDevice(AudioDirection direction, const std::string& pcmName) {
    DeviceLists& lists = Lists();
    std::lock_guard lock(lists.m_lock);
    EnsureScanned(lists);
    std::vector<AudioDeviceEntry>& list = lists.List(direction);
    AudioDeviceEntry entry;
    if (list.size() >= MaxDevices(direction) || !ProbeEntry(direction, pcmName, true, pcmName, true, &entry))
        return -1;
    lists.Added(direction).push_back(pcmName);
    list.insert(list.end() - 1, entry);  // before the virtual device
    return static_cast<int32_t>(list.size()) - 2;
}

bool FindAudioDevice(AudioDirection direction, uint32_t id, AudioDeviceEntry* entry) {
    DeviceLists& lists = Lists();
    std::lock_guard lock(lists.m_lock);
    EnsureScanned(lists);
    const std::vector<AudioDeviceEntry>& list = lists.List(direction);
    if (id >= list.size()) return false;
    *entry = list[id];
    return true;
}
