#include "platform/audio_devices.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "platform/alsa_names.h"
#include "platform/alsa_pcm.h"
#include "platform/virtual_devices.h"

namespace {

struct DeviceLists {
    std::mutex m_lock;
    bool m_outputsScanned = false, m_inputsScanned = false;  // each list is scanned on its first use
    std::vector<AudioDeviceEntry> m_outputs, m_inputs;
    AudioDeviceCaps m_mapper;  // the system default output as the mapper entry shows it
    std::vector<std::string> m_addedOutputs, m_addedInputs;  // AddAlsaPcmDevice's names

    std::vector<AudioDeviceEntry>& List(AudioDirection d) {
        return d == AudioDirection::kOutput ? m_outputs : m_inputs;
    }
    bool& Scanned(AudioDirection d) {
        return d == AudioDirection::kOutput ? m_outputsScanned : m_inputsScanned;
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
    const std::string shortName = ShortDeviceName(name, sizeof dest - 1);
    std::strncpy(dest, shortName.c_str(), sizeof dest - 1);
    dest[sizeof dest - 1] = '\0';
}

// Which PCMs a scan lists.
enum class Listing {
    kIfOpens,    // only when it can be opened now (a busy one counts, listed without formats)
    kIfDefined,  // always, without formats when it cannot be opened: its open reports why
};

// An ALSA entry with the formats the PCM accepts. False when it is not to be listed.
bool ProbeEntry(AudioDirection direction, const std::string& pcmName, bool allowResampling,
                const std::string& label, Listing listing, AudioDeviceEntry* entry) {
    *entry = AudioDeviceEntry{};
    entry->m_pcmName = pcmName;
    entry->m_allowResampling = allowResampling;
    CopyName(entry->m_caps.m_name, label);
    entry->m_caps.m_channels = 2;
    snd_pcm_t* pcm = nullptr;
    const AudioResult r = OpenAlsaPcm(pcmName, direction, &pcm);
    if (r != kAudioOk) return r == kAudioAllocated || listing == Listing::kIfDefined;
    entry->m_caps.m_formats = ProbeAlsaFormats(pcm, allowResampling, &entry->m_caps.m_channels);
    snd_pcm_close(pcm);
    return true;
}

bool Listed(const std::vector<AudioDeviceEntry>& list, const std::string& pcmName) {
    for (const AudioDeviceEntry& e : list)
        if (e.m_pcmName == pcmName) return true;
    return false;
}

const AlsaNamedPcm* FindHint(const std::vector<AlsaNamedPcm>& hints, const std::string& pcmName) {
    for (const AlsaNamedPcm& h : hints)
        if (h.m_pcmName == pcmName) return &h;
    return nullptr;
}

// The system default, the sound servers that answer, then the user's hinted PCMs, each under its
// description.
void AddNamedPcms(AudioDirection direction, std::vector<AudioDeviceEntry>* list) {
    const std::vector<AlsaNamedPcm> hints = ListAlsaHints(direction);
    AudioDeviceEntry entry;
    if (AlsaPcmDefined(kDefaultPcmName) &&
        ProbeEntry(direction, kDefaultPcmName, true,
                   direction == AudioDirection::kOutput ? "Default output device" : "Default capture device",
                   Listing::kIfDefined, &entry))
        list->push_back(entry);
    for (const char* server : kSoundServerPcmNames) {
        const AlsaNamedPcm* hint = FindHint(hints, server);
        if (hint == nullptr) continue;
        const QuietServerProbe quiet;
        if (ProbeEntry(direction, server, true, hint->m_description.empty() ? server : hint->m_description,
                       Listing::kIfOpens, &entry))
            list->push_back(entry);
    }
    for (const std::string& name : UserPcmNames()) {
        const AlsaNamedPcm* hint = FindHint(hints, name);
        if (hint == nullptr || Listed(*list, name)) continue;
        if (ProbeEntry(direction, name, true, hint->m_description.empty() ? name : hint->m_description,
                       Listing::kIfDefined, &entry))
            list->push_back(entry);
    }
}

// The mapper's record: the system default output's formats under the name the lists show.
AudioDeviceCaps MapperCaps(const std::vector<AudioDeviceEntry>& outputs) {
    AudioDeviceCaps caps;
    for (const AudioDeviceEntry& e : outputs)
        if (!e.m_virtual && e.m_pcmName == kDefaultPcmName) caps = e.m_caps;
    std::strncpy(caps.m_name, kMapperEntryName, sizeof caps.m_name - 1);
    caps.m_name[sizeof caps.m_name - 1] = '\0';
    return caps;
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
    for (const AlsaPcmEntry& pcm : ListAlsaHardware(direction))
        if (ProbeEntry(direction, pcm.m_pcmName, false, pcm.m_label, Listing::kIfOpens, &entry))
            list.push_back(entry);
    AddNamedPcms(direction, &list);
    for (const std::string& name : lists.Added(direction))
        if (!Listed(list, name) && ProbeEntry(direction, name, true, name, Listing::kIfOpens, &entry))
            list.push_back(entry);
    // The virtual device keeps its place, the last one, in a full list.
    if (list.size() > MaxDevices(direction) - 1) list.resize(MaxDevices(direction) - 1);
    list.push_back(VirtualEntry(direction));
}

// A list is scanned on first use only: opening every PCM of both directions would delay a program
// that streams one way (the command-line tool) by a second scan.
void EnsureScanned(DeviceLists& lists, AudioDirection direction) {
    if (lists.Scanned(direction)) return;
    Scan(lists, direction);
    if (direction == AudioDirection::kOutput) lists.m_mapper = MapperCaps(lists.m_outputs);
    lists.Scanned(direction) = true;
}

uint32_t Count(AudioDirection direction) {
    DeviceLists& lists = Lists();
    std::lock_guard lock(lists.m_lock);
    EnsureScanned(lists, direction);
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

AudioResult AudioMapperCaps(AudioDeviceCaps* caps) {
    if (caps == nullptr) return kAudioInvalidParam;
    DeviceLists& lists = Lists();
    std::lock_guard lock(lists.m_lock);
    EnsureScanned(lists, AudioDirection::kOutput);
    *caps = lists.m_mapper;
    return kAudioOk;
}

void RescanAudioDevices() {
    DeviceLists& lists = Lists();
    std::lock_guard lock(lists.m_lock);
    lists.m_outputsScanned = lists.m_inputsScanned = false;
    EnsureScanned(lists, AudioDirection::kOutput);
    EnsureScanned(lists, AudioDirection::kInput);
}

int32_t AddAlsaPcmDevice(AudioDirection direction, const std::string& pcmName) {
    DeviceLists& lists = Lists();
    std::lock_guard lock(lists.m_lock);
    EnsureScanned(lists, direction);
    std::vector<AudioDeviceEntry>& list = lists.List(direction);
    AudioDeviceEntry entry;
    if (list.size() >= MaxDevices(direction) ||
        !ProbeEntry(direction, pcmName, true, pcmName, Listing::kIfOpens, &entry))
        return -1;
    lists.Added(direction).push_back(pcmName);
    list.insert(list.end() - 1, entry);  // before the virtual device
    return static_cast<int32_t>(list.size()) - 2;
}

bool FindAudioDevice(AudioDirection direction, uint32_t id, AudioDeviceEntry* entry) {
    DeviceLists& lists = Lists();
    std::lock_guard lock(lists.m_lock);
    EnsureScanned(lists, direction);
    const std::vector<AudioDeviceEntry>& list = lists.List(direction);
    if (id >= list.size()) return false;
    *entry = list[id];
    return true;
}
