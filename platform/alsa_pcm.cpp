#include "platform/alsa_pcm.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>

namespace {

void IgnoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

struct OpenCounts {
    std::mutex m_lock;
    std::map<std::string, uint32_t> m_counts;
};

OpenCounts& Opens() {
    static OpenCounts opens;
    return opens;
}

void QuietAlsa() {
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(&IgnoreAlsaMessage); });
}

snd_pcm_stream_t StreamOf(AudioDirection direction) {
    return direction == AudioDirection::kOutput ? SND_PCM_STREAM_PLAYBACK : SND_PCM_STREAM_CAPTURE;
}

snd_pcm_format_t SampleFormatOf(uint16_t bits) {
    return bits == 24 ? SND_PCM_FORMAT_S24_3LE : SND_PCM_FORMAT_S16_LE;
}

// The parameters every stream of the service needs, before the rate is chosen.
int RestrictToService(snd_pcm_t* pcm, snd_pcm_hw_params_t* params, bool allowResampling) {
    int error = snd_pcm_hw_params_any(pcm, params);
    if (error >= 0) error = snd_pcm_hw_params_set_rate_resample(pcm, params, allowResampling ? 1 : 0);
    if (error >= 0) error = snd_pcm_hw_params_set_access(pcm, params, SND_PCM_ACCESS_RW_INTERLEAVED);
    return error;
}

// A sound server runs its graph in quanta; a client's period becomes the quantum it asks for, and the
// smallest request wins for every client of the graph. 1024 frames at 48 kHz (21 ms) is the usual
// quantum of a desktop's server, so it forces nothing on anyone; four of them (85 ms) in the PCM keep
// the queue of 64-frame blocks (256 of them, 341 ms at 48 kHz) far from running dry. Other rates get
// the same duration.
constexpr snd_pcm_uframes_t kServerPeriodFrames48k = 1024;
constexpr snd_pcm_uframes_t kServerPeriods = 4;
// Hardware: periods of 5 ms, 8 of them in the buffer.
constexpr snd_pcm_uframes_t kHardwarePeriodsPerSecond = 200;
constexpr snd_pcm_uframes_t kHardwarePeriods = 8;

void ChooseBuffering(snd_pcm_t* pcm, uint32_t rate, snd_pcm_uframes_t* period, snd_pcm_uframes_t* buffer) {
    if (IsSoundServerPcm(pcm)) {
        *period = kServerPeriodFrames48k * rate / 48000;
        *buffer = *period * kServerPeriods;
    } else {
        *period = rate / kHardwarePeriodsPerSecond;
        *buffer = *period * kHardwarePeriods;
    }
}

}  // namespace

bool IsSoundServerPcm(snd_pcm_t* pcm) {
    return snd_pcm_type(pcm) == SND_PCM_TYPE_IOPLUG;
}

AudioResult AudioResultOfAlsa(int error) {
    switch (-error) {
        case 0:
            return kAudioOk;
        case EBUSY:
        case EAGAIN:
            return kAudioAllocated;
        case ENOENT:
        case ENODEV:
        case ENXIO:
        case ESHUTDOWN:
        case EBADFD:
        // A sound server's PCM whose server is not running or not reachable.
        case EHOSTDOWN:
        case EHOSTUNREACH:
        case ECONNREFUSED:
        case ENOTCONN:
            return kAudioNoDriver;
        case ENOMEM:
            return kAudioNoMemory;
        case EINVAL:
            return kAudioBadFormat;
        default:
            return kAudioError;
    }
}

uint32_t AlsaPcmOpenCount(const std::string& name) {
    OpenCounts& opens = Opens();
    std::lock_guard lock(opens.m_lock);
    const auto it = opens.m_counts.find(name);
    return it == opens.m_counts.end() ? 0 : it->second;
}

AudioResult OpenAlsaPcm(const std::string& name, AudioDirection direction, snd_pcm_t** pcm) {
    QuietAlsa();
    {
        OpenCounts& opens = Opens();
        std::lock_guard lock(opens.m_lock);
        ++opens.m_counts[name];
    }
    *pcm = nullptr;
    const int error = snd_pcm_open(pcm, name.c_str(), StreamOf(direction), SND_PCM_NONBLOCK);
    if (error < 0) {
        *pcm = nullptr;
        // An unknown PCM name (EINVAL here) means there is no such device, not a format problem.
        return error == -EINVAL ? kAudioNoDriver : AudioResultOfAlsa(error);
    }
    return kAudioOk;
}

AudioResult ConfigureAlsaPcm(snd_pcm_t* pcm, const WaveFormat& format, bool allowResampling,
                             AlsaBuffering* buffering) {
    snd_pcm_hw_params_t* hw;
    snd_pcm_hw_params_alloca(&hw);
    int error = RestrictToService(pcm, hw, allowResampling);
    if (error < 0) return AudioResultOfAlsa(error);
    if (snd_pcm_hw_params_set_format(pcm, hw, SampleFormatOf(format.m_bitsPerSample)) < 0 ||
        snd_pcm_hw_params_set_channels(pcm, hw, format.m_channels) < 0 ||
        snd_pcm_hw_params_set_rate(pcm, hw, format.m_samplesPerSec, 0) < 0)
        return kAudioBadFormat;

    snd_pcm_uframes_t period = 0;
    snd_pcm_uframes_t buffer = 0;
    ChooseBuffering(pcm, format.m_samplesPerSec, &period, &buffer);
    int dir = 0;
    snd_pcm_hw_params_set_period_size_near(pcm, hw, &period, &dir);
    snd_pcm_hw_params_set_buffer_size_near(pcm, hw, &buffer);
    error = snd_pcm_hw_params(pcm, hw);
    if (error < 0) return error == -EINVAL ? kAudioBadFormat : AudioResultOfAlsa(error);
    snd_pcm_hw_params_get_period_size(hw, &period, &dir);
    snd_pcm_hw_params_get_buffer_size(hw, &buffer);
    buffering->m_period = period;
    buffering->m_buffer = buffer;
    buffering->m_rate = format.m_samplesPerSec;
    buffering->m_canPause = snd_pcm_hw_params_can_pause(hw) != 0;

    snd_pcm_sw_params_t* sw;
    snd_pcm_sw_params_alloca(&sw);
    error = snd_pcm_sw_params_current(pcm, sw);
    if (error >= 0) error = snd_pcm_sw_params_set_avail_min(pcm, sw, period);
    // Playback starts by itself once the buffer is full; the backend starts it earlier when the
    // queue runs dry. Capture starts on request.
    if (error >= 0 && snd_pcm_stream(pcm) == SND_PCM_STREAM_PLAYBACK)
        error = snd_pcm_sw_params_set_start_threshold(pcm, sw, buffer);
    if (error >= 0) error = snd_pcm_sw_params(pcm, sw);
    if (error < 0) return error == -EINVAL ? kAudioError : AudioResultOfAlsa(error);
    return kAudioOk;
}

uint32_t ProbeAlsaFormats(snd_pcm_t* pcm, bool allowResampling, uint16_t* channels) {
    snd_pcm_hw_params_t* base;
    snd_pcm_hw_params_t* trial;
    snd_pcm_hw_params_alloca(&base);
    snd_pcm_hw_params_alloca(&trial);
    *channels = 0;
    if (RestrictToService(pcm, base, allowResampling) < 0) return 0;
    if (snd_pcm_hw_params_test_channels(pcm, base, 2) == 0)
        *channels = 2;
    else if (snd_pcm_hw_params_test_channels(pcm, base, 1) == 0)
        *channels = 1;
    if (*channels == 0) return 0;

    uint32_t codes = 0;
    for (const FormatCode& f : kFormatCodes) {
        snd_pcm_hw_params_copy(trial, base);
        if (snd_pcm_hw_params_set_channels(pcm, trial, *channels) == 0 &&
            snd_pcm_hw_params_set_format(pcm, trial, SampleFormatOf(f.m_bits)) == 0 &&
            snd_pcm_hw_params_test_rate(pcm, trial, f.m_rate, 0) == 0)
            codes |= f.m_code;
    }
    return *channels == 2 ? codes : 0;
}

std::vector<AlsaPcmEntry> ListAlsaHardware(AudioDirection direction) {
    QuietAlsa();
    std::vector<AlsaPcmEntry> list;
    snd_ctl_card_info_t* cardInfo;
    snd_pcm_info_t* pcmInfo;
    snd_ctl_card_info_alloca(&cardInfo);
    snd_pcm_info_alloca(&pcmInfo);
    int card = -1;
    while (snd_card_next(&card) == 0 && card >= 0) {
        snd_ctl_t* ctl = nullptr;
        const std::string ctlName = "hw:" + std::to_string(card);
        if (snd_ctl_open(&ctl, ctlName.c_str(), SND_CTL_NONBLOCK) < 0) continue;
        const std::string cardName =
            snd_ctl_card_info(ctl, cardInfo) == 0 ? snd_ctl_card_info_get_name(cardInfo) : ctlName;
        int device = -1;
        while (snd_ctl_pcm_next_device(ctl, &device) == 0 && device >= 0) {
            snd_pcm_info_set_device(pcmInfo, static_cast<unsigned>(device));
            snd_pcm_info_set_subdevice(pcmInfo, 0);
            snd_pcm_info_set_stream(pcmInfo, StreamOf(direction));
            if (snd_ctl_pcm_info(ctl, pcmInfo) < 0) continue;  // no stream in this direction
            list.push_back({"plughw:" + std::to_string(card) + "," + std::to_string(device),
                            cardName + ": " + snd_pcm_info_get_name(pcmInfo)});
        }
        snd_ctl_close(ctl);
    }
    return list;
}

int RecoverAlsaPcm(snd_pcm_t* pcm, int error) {
    return snd_pcm_recover(pcm, error, 1) < 0 ? error : 0;
}

bool AlsaPoll::Init(snd_pcm_t* pcm, const AlsaBuffering& buffering) {
    m_availMin = buffering.m_period > 0 ? buffering.m_period : 1;
    m_rate = buffering.m_rate > 0 ? buffering.m_rate : 48000;
    const int count = snd_pcm_poll_descriptors_count(pcm);
    if (count <= 0) return false;
    m_fds.assign(static_cast<size_t>(count) + 1, pollfd{});
    return snd_pcm_poll_descriptors(pcm, m_fds.data(), static_cast<unsigned>(count)) == count;
}

unsigned short AlsaPoll::Wait(snd_pcm_t* pcm, bool watchPcm, int wakeFd, int64_t deadlineNs) {
    const auto pcmCount = static_cast<int>(m_fds.size()) - 1;
    pollfd& wake = m_fds[static_cast<size_t>(pcmCount)];
    wake = pollfd{wakeFd, POLLIN, 0};
    if (watchPcm && SteadyNowNs() < m_quietUntilNs) {
        // Resting after an empty wake: the clock stands in for the descriptor.
        WaitForEvents(&wake, 1, std::min(deadlineNs, m_quietUntilNs));
        return 0;
    }
    if (!watchPcm) {
        WaitForEvents(&wake, 1, deadlineNs);
        return 0;
    }
    // The descriptors are asked for again before every wait, as alsa-lib's own wait does: a plugin
    // settles its descriptor's state then (a sound server's PCM leaves its descriptor readable after
    // the last period it reported, and clears it here while it has no room).
    if (snd_pcm_poll_descriptors(pcm, m_fds.data(), static_cast<unsigned>(pcmCount)) != pcmCount)
        return POLLERR;
    if (WaitForEvents(m_fds.data(), pcmCount + 1, deadlineNs) <= 0) return 0;
    bool pcmReady = false;
    for (int i = 0; i < pcmCount; ++i)
        pcmReady = pcmReady || m_fds[static_cast<size_t>(i)].revents != 0;
    if (!pcmReady) return 0;  // only the wake descriptor
    unsigned short events = 0;
    if (snd_pcm_poll_descriptors_revents(pcm, m_fds.data(), static_cast<unsigned>(pcmCount), &events) < 0)
        return POLLERR;
    if (events == 0) {
        m_quietUntilNs = QuietUntil(pcm);
    }
    return events;
}

// When the frames the PCM lacks before it reaches avail_min will be there, at least 1 ms from now.
int64_t AlsaPoll::QuietUntil(snd_pcm_t* pcm) const {
    constexpr int64_t kMinRestNs = 1'000'000;
    const snd_pcm_sframes_t avail = snd_pcm_avail_update(pcm);
    const auto missing = static_cast<int64_t>(m_availMin) - (avail > 0 ? avail : 0);
    const int64_t restNs = missing > 0 ? missing * 1'000'000'000 / m_rate : 0;
    return SteadyNowNs() + std::max(restNs, kMinRestNs);
}

bool AlsaPcmGone(snd_pcm_t* pcm) {
    return snd_pcm_state(pcm) == SND_PCM_STATE_DISCONNECTED;
}
