// Playback on an ALSA PCM: the queued blocks are copied into the PCM's buffer as room appears, and a
// block is done once all of it is there.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/alsa_backends.h"
#include "platform/alsa_pcm.h"

namespace {

// How long the device thread sleeps at most, whatever the PCM reports.
constexpr int64_t kPollLimitNs = 100'000'000;

class AlsaOutput final : public AudioBackend {
  public:
    AlsaOutput(snd_pcm_t* pcm, const AlsaBuffering& buffering, uint32_t frameBytes)
        : m_pcm(pcm),
          m_canPause(buffering.m_canPause),
          m_frameBytes(frameBytes),
          m_staging(static_cast<size_t>(std::max<snd_pcm_uframes_t>(buffering.m_buffer, 1)) * frameBytes) {}
    ~AlsaOutput() override {
        if (m_pcm != nullptr) snd_pcm_close(m_pcm);
    }
    bool Init(const AlsaBuffering& buffering) { return m_poll.Init(m_pcm, buffering); }

    // The queued blocks are gathered into one staging buffer and handed to the PCM in one write, so a
    // period of small blocks costs one call into the plugin, not one per block.
    void Service(AudioStream& stream) override {
        if (m_paused) return;
        if (m_gone) return Fail(stream);
        bool wrote = false;
        for (;;) {
            SkipEmptyFront(stream);
            const uint32_t frames = Stage(stream.Front());
            if (frames == 0) break;
            const snd_pcm_sframes_t written = snd_pcm_writei(m_pcm, m_staging.data(), frames);
            if (written == -EAGAIN || written == 0) break;  // the buffer is full
            if (written < 0) {
                if (written == -EPIPE) stream.CountXrun();
                if (RecoverAlsaPcm(m_pcm, static_cast<int>(written)) < 0) return Fail(stream);
                continue;
            }
            wrote = true;
            m_written += static_cast<uint64_t>(written);
            Consume(stream, static_cast<uint32_t>(written) * m_frameBytes);
            if (static_cast<uint32_t>(written) < frames) break;  // the rest did not fit
        }
        // The queue ran dry before the buffer filled up: play what there is.
        if (wrote && stream.Front() == nullptr && snd_pcm_state(m_pcm) == SND_PCM_STATE_PREPARED)
            snd_pcm_start(m_pcm);
        NotePlayed(stream);
    }

    void Wait(AudioStream& stream, const AudioWake& wake) override {
        const bool watch = !m_paused && stream.Front() != nullptr;
        const unsigned short events = m_poll.Wait(m_pcm, watch, wake.Fd(), SteadyNowNs() + kPollLimitNs);
        if ((events & (POLLERR | POLLNVAL)) && AlsaPcmGone(m_pcm)) m_gone = true;
    }

    AudioResult Reset(AudioStream&) override {
        Discard();
        m_paused = m_devicePaused = false;
        return kAudioOk;
    }

    AudioResult Pause(AudioStream&) override {
        if (m_paused) return kAudioOk;
        m_paused = true;
        if (snd_pcm_state(m_pcm) != SND_PCM_STATE_RUNNING) return kAudioOk;
        if (m_canPause && snd_pcm_pause(m_pcm, 1) == 0)
            m_devicePaused = true;
        else
            Discard();  // no pause in this device: what it holds is lost, the queue waits
        return kAudioOk;
    }

    AudioResult Restart(AudioStream&) override {
        if (m_devicePaused && snd_pcm_pause(m_pcm, 0) < 0) Discard();
        m_paused = m_devicePaused = false;
        return kAudioOk;
    }

    void Close(AudioStream&) override {
        snd_pcm_drop(m_pcm);
        snd_pcm_close(m_pcm);
        m_pcm = nullptr;
    }

  private:
    // Blocks with less than a frame left are done.
    void SkipEmptyFront(AudioStream& stream) {
        while (WaveHeader* header = stream.Front()) {
            if (header->m_bufferLength - m_offset >= m_frameBytes) return;
            m_offset = 0;
            stream.CompleteFront(0);
        }
    }

    // Copies the whole frames of the queued blocks, from the front one's unwritten part on, into the
    // staging buffer until it is full; returns the frames staged.
    uint32_t Stage(const WaveHeader* header) {
        uint32_t bytes = 0;
        uint32_t offset = m_offset;
        for (; header != nullptr && bytes < m_staging.size(); header = header->m_next, offset = 0) {
            const uint32_t whole = (header->m_bufferLength - offset) / m_frameBytes * m_frameBytes;
            const uint32_t take = std::min<uint32_t>(whole, static_cast<uint32_t>(m_staging.size()) - bytes);
            std::memcpy(m_staging.data() + bytes, header->m_data + offset, take);
            bytes += take;
        }
        return bytes / m_frameBytes;
    }

    // The PCM took bytes of the staged frames: the blocks they came from are done, the last one
    // perhaps only in part.
    void Consume(AudioStream& stream, uint32_t bytes) {
        while (bytes > 0) {
            WaveHeader* header = stream.Front();
            if (header == nullptr) return;
            const uint32_t whole = (header->m_bufferLength - m_offset) / m_frameBytes * m_frameBytes;
            const uint32_t take = std::min(whole, bytes);
            m_offset += take;
            bytes -= take;
            if (header->m_bufferLength - m_offset < m_frameBytes) {
                m_offset = 0;
                stream.CompleteFront(0);
            }
        }
    }

    // Played: what was written less what still waits in the PCM's buffer (its delay). Never goes back.
    void NotePlayed(AudioStream& stream) {
        snd_pcm_sframes_t delay = 0;
        if (snd_pcm_delay(m_pcm, &delay) < 0) return;
        const uint64_t waiting = std::min<uint64_t>(static_cast<uint64_t>(std::max<snd_pcm_sframes_t>(delay, 0)), m_written);
        stream.NotePlayed(std::max(stream.FramesPlayed(), m_written - waiting));
    }

    // Drops what the PCM holds and makes it ready for new frames; what it held was never played.
    void Discard() {
        snd_pcm_sframes_t delay = 0;
        if (snd_pcm_delay(m_pcm, &delay) == 0)
            m_written -= std::min<uint64_t>(static_cast<uint64_t>(std::max<snd_pcm_sframes_t>(delay, 0)), m_written);
        snd_pcm_drop(m_pcm);
        snd_pcm_prepare(m_pcm);
        m_offset = 0;
    }

    void Fail(AudioStream& stream) {
        m_offset = 0;
        stream.Fail();
    }

    snd_pcm_t* m_pcm;
    AlsaPoll m_poll;
    const bool m_canPause;
    const uint32_t m_frameBytes;
    uint32_t m_offset = 0;  // bytes of the front header already in the PCM's buffer
    uint64_t m_written = 0;  // frames written to the PCM since the open, less those dropped unplayed
    std::vector<uint8_t> m_staging;  // one buffer's worth of frames, allocated at the open
    bool m_paused = false;
    bool m_devicePaused = false;  // paused in the PCM itself (else it was dropped)
    bool m_gone = false;
};

}  // namespace

AudioResult OpenAlsaOutput(const std::string& pcmName, bool allowResampling, const WaveFormat& format,
                           std::unique_ptr<AudioBackend>* backend) {
    snd_pcm_t* pcm = nullptr;
    if (AudioResult r = OpenAlsaPcm(pcmName, AudioDirection::kOutput, &pcm)) return r;
    AlsaBuffering buffering;
    if (AudioResult r = ConfigureAlsaPcm(pcm, format, allowResampling, &buffering)) {
        snd_pcm_close(pcm);
        return r;
    }
    auto output = std::make_unique<AlsaOutput>(pcm, buffering, format.m_blockAlign);
    if (!output->Init(buffering)) return kAudioError;
    *backend = std::move(output);
    return kAudioOk;
}
