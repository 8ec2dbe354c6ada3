#include "platform/audio_devices.h"

#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/alsa_names.h"
#include "platform/alsa_pcm.h"
#include "platform/virtual_devices.h"

namespace {

// Which PCMs a list offers.
enum class Listing {
    kIfOpens,    // only when it can be opened now (a busy one counts, listed without formats)
    kIfDefined,  // always, without formats when it cannot be opened: its open reports why
};

// A PCM that may become a list entry, before it is looked at.
struct Candidate {
    std::string m_pcmName;
    std::string m_label;
    bool m_allowResampling = true;
    Listing m_listing = Listing::kIfOpens;
    bool m_soundServer = false;   // probed quietly, without starting a server (QuietServerProbe)
    bool m_unlessListed = false;  // left out when an entry before it opens the same PCM
};

struct Entry {
    AudioDeviceEntry m_device;
    bool m_probed = false;  // m_device.m_caps.m_formats holds the probe's answer
};

// One direction's list, built as far as it has been asked for: the candidates are gathered group by
// group (the sound cards, the system default, the named PCMs of the hints, the added PCMs) and each is
// looked at in turn. An entry that is listed whatever happens (kIfDefined) is opened only when its
// formats are asked for.
struct DeviceList {
    enum class Group { kHardware, kDefault, kNamed, kAdded, kVirtual, kComplete };
    Group m_next = Group::kHardware;  // the next group to gather
    std::vector<Candidate> m_candidates;
    size_t m_nextCandidate = 0;
    std::vector<Entry> m_entries;
    std::vector<std::string> m_added;  // AddAlsaPcmDevice's names, kept across rescans

    bool Complete() const { return m_next == Group::kComplete; }
    void Restart() {
        m_next = Group::kHardware;
        m_candidates.clear();
        m_nextCandidate = 0;
        m_entries.clear();
    }
    bool Listed(const std::string& pcmName) const {
        for (const Entry& e : m_entries)
            if (!e.m_device.m_virtual && e.m_device.m_pcmName == pcmName) return true;
        return false;
    }
};

struct DeviceLists {
    std::mutex m_lock;
    DeviceList m_outputs, m_inputs;
    DeviceList& List(AudioDirection d) { return d == AudioDirection::kOutput ? m_outputs : m_inputs; }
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

const AlsaNamedPcm* FindHint(const std::vector<AlsaNamedPcm>& hints, const std::string& pcmName) {
    for (const AlsaNamedPcm& h : hints)
        if (h.m_pcmName == pcmName) return &h;
    return nullptr;
}

// The candidates of the next group, none of them opened yet.
void GatherNextGroup(AudioDirection direction, DeviceList& list) {
    using Group = DeviceList::Group;
    switch (list.m_next) {
        case Group::kHardware:
            for (const AlsaPcmEntry& pcm : ListAlsaHardware(direction))
                list.m_candidates.push_back({pcm.m_pcmName, pcm.m_label, false, Listing::kIfOpens});
            list.m_next = Group::kDefault;
            break;
        case Group::kDefault:
            if (AlsaPcmDefined(kDefaultPcmName))
                list.m_candidates.push_back({kDefaultPcmName,
                                             direction == AudioDirection::kOutput ? "Default output device"
                                                                                  : "Default capture device",
                                             true, Listing::kIfDefined});
            list.m_next = Group::kNamed;
            break;
        case Group::kNamed: {
            // The sound servers that answer, then the user's hinted PCMs, each under its description.
            const std::vector<AlsaNamedPcm> hints = ListAlsaHints(direction);
            for (const char* server : kSoundServerPcmNames)
                if (const AlsaNamedPcm* hint = FindHint(hints, server))
                    list.m_candidates.push_back({server,
                                                 hint->m_description.empty() ? server : hint->m_description,
                                                 true, Listing::kIfOpens, true});
            for (const std::string& name : UserPcmNames())
                if (const AlsaNamedPcm* hint = FindHint(hints, name))
                    list.m_candidates.push_back({name,
                                                 hint->m_description.empty() ? name : hint->m_description,
                                                 true, Listing::kIfDefined, false, true});
            list.m_next = Group::kAdded;
            break;
        }
        case Group::kAdded:
            for (const std::string& name : list.m_added)
                list.m_candidates.push_back({name, name, true, Listing::kIfOpens, false, true});
            list.m_next = Group::kVirtual;
            break;
        case Group::kVirtual:
        case Group::kComplete:
            break;
    }
}

// Opens the entry's PCM and notes the formats it accepts; the open's result (the formats stay empty
// when it fails).
AudioResult ProbeFormats(AudioDirection direction, Entry& entry, bool soundServer) {
    entry.m_probed = true;
    std::optional<QuietServerProbe> quiet;
    if (soundServer) quiet.emplace();
    snd_pcm_t* pcm = nullptr;
    const AudioResult r = OpenAlsaPcm(entry.m_device.m_pcmName, direction, &pcm);
    if (r != kAudioOk) return r;
    AudioDeviceCaps& caps = entry.m_device.m_caps;
    caps.m_formats = ProbeAlsaFormats(pcm, entry.m_device.m_allowResampling, &caps.m_channels);
    snd_pcm_close(pcm);
    return kAudioOk;
}

Entry VirtualEntry(AudioDirection direction) {
    Entry entry;
    entry.m_device.m_virtual = true;
    CopyName(entry.m_device.m_caps.m_name,
             direction == AudioDirection::kOutput ? kVirtualOutputName : kVirtualInputName);
    for (const FormatCode& f : kFormatCodes)
        entry.m_device.m_caps.m_formats |= f.m_code;
    entry.m_device.m_caps.m_channels = 2;
    entry.m_probed = true;
    return entry;
}

// Looks at candidates until one more entry is listed; false once the list is complete.
bool ListNextEntry(AudioDirection direction, DeviceList& list) {
    while (!list.Complete()) {
        // The virtual device keeps its place, the last one, in a full list.
        const bool full = list.m_entries.size() >= MaxDevices(direction) - 1;
        if (list.m_nextCandidate == list.m_candidates.size() || full) {
            if (list.m_next != DeviceList::Group::kVirtual && !full) {
                GatherNextGroup(direction, list);
                continue;
            }
            list.m_entries.push_back(VirtualEntry(direction));
            list.m_next = DeviceList::Group::kComplete;
            return true;
        }
        const Candidate& c = list.m_candidates[list.m_nextCandidate++];
        if (c.m_unlessListed && list.Listed(c.m_pcmName)) continue;
        Entry entry;
        entry.m_device.m_pcmName = c.m_pcmName;
        entry.m_device.m_allowResampling = c.m_allowResampling;
        CopyName(entry.m_device.m_caps.m_name, c.m_label);
        entry.m_device.m_caps.m_channels = 2;
        if (c.m_listing == Listing::kIfOpens) {
            // Whether it is listed depends on the open, which tells the formats at the same time.
            const AudioResult r = ProbeFormats(direction, entry, c.m_soundServer);
            if (r != kAudioOk && r != kAudioAllocated) continue;
        }
        list.m_entries.push_back(entry);
        return true;
    }
    return false;
}

// The list as far as entry id (the whole list for kAllEntries); false when it is shorter.
constexpr uint32_t kAllEntries = UINT32_MAX;
bool ListUpTo(AudioDirection direction, DeviceList& list, uint32_t id) {
    while (id >= list.m_entries.size())
        if (!ListNextEntry(direction, list)) return false;
    return true;
}

// Entry id of a list built that far, its formats probed (an entry listed without opening is opened
// for them now).
const AudioDeviceEntry& WithFormats(AudioDirection direction, DeviceList& list, uint32_t id) {
    Entry& entry = list.m_entries[id];
    if (!entry.m_probed) ProbeFormats(direction, entry, false);
    return entry.m_device;
}

uint32_t Count(AudioDirection direction) {
    DeviceLists& lists = Lists();
    std::lock_guard lock(lists.m_lock);
    DeviceList& list = lists.List(direction);
    ListUpTo(direction, list, kAllEntries);
    return static_cast<uint32_t>(list.m_entries.size());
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

// The system default output's formats under the name the lists show: the list only as far as the
// default entry.
AudioResult AudioMapperCaps(AudioDeviceCaps* caps) {
    if (caps == nullptr) return kAudioInvalidParam;
    DeviceLists& lists = Lists();
    std::lock_guard lock(lists.m_lock);
    DeviceList& list = lists.m_outputs;
    *caps = AudioDeviceCaps{};
    for (uint32_t id = 0; ListUpTo(AudioDirection::kOutput, list, id); ++id) {
        const AudioDeviceEntry& entry = list.m_entries[id].m_device;
        if (entry.m_virtual) break;
        if (entry.m_pcmName == kDefaultPcmName) {
            *caps = WithFormats(AudioDirection::kOutput, list, id).m_caps;
            break;
        }
        if (list.m_next > DeviceList::Group::kDefault) break;  // the default comes before the named PCMs
    }
    std::strncpy(caps->m_name, kMapperEntryName, sizeof caps->m_name - 1);
    caps->m_name[sizeof caps->m_name - 1] = '\0';
    return kAudioOk;
}

void RescanAudioDevices() {
    DeviceLists& lists = Lists();
    std::lock_guard lock(lists.m_lock);
    lists.m_outputs.Restart();
    lists.m_inputs.Restart();
}

int32_t AddAlsaPcmDevice(AudioDirection direction, const std::string& pcmName) {
    DeviceLists& lists = Lists();
    std::lock_guard lock(lists.m_lock);
    DeviceList& list = lists.List(direction);
    ListUpTo(direction, list, kAllEntries);
    if (list.m_entries.size() >= MaxDevices(direction)) return -1;
    Entry entry;
    entry.m_device.m_pcmName = pcmName;
    entry.m_device.m_allowResampling = true;
    CopyName(entry.m_device.m_caps.m_name, pcmName);
    entry.m_device.m_caps.m_channels = 2;
    const AudioResult r = ProbeFormats(direction, entry, false);
    if (r != kAudioOk && r != kAudioAllocated) return -1;
    list.m_added.push_back(pcmName);
    list.m_entries.insert(list.m_entries.end() - 1, entry);  // before the virtual device
    return static_cast<int32_t>(list.m_entries.size()) - 2;
}

bool FindAudioDevice(AudioDirection direction, uint32_t id, AudioDeviceEntry* entry,
                     AudioEntryDetail detail) {
    DeviceLists& lists = Lists();
    std::lock_guard lock(lists.m_lock);
    DeviceList& list = lists.List(direction);
    if (!ListUpTo(direction, list, id)) return false;
    *entry = detail == AudioEntryDetail::kWithFormats ? WithFormats(direction, list, id)
                                                      : list.m_entries[id].m_device;
    return true;
}
