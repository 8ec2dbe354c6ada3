// Capture from an ALSA PCM: the frames the PCM holds are read in one call into a staging buffer and
// spread over the blocks at the front of the queue; a block is done once it is full.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/alsa_backends.h"
#include "platform/alsa_pcm.h"

namespace {

constexpr int64_t kPollLimitNs = 100'000'000;

class AlsaInput final : public AudioBackend {
  public:
    AlsaInput(snd_pcm_t* pcm, const AlsaBuffering& buffering, uint32_t frameBytes)
        : m_pcm(pcm),
          m_frameBytes(frameBytes),
          m_staging(static_cast<size_t>(std::max<snd_pcm_uframes_t>(buffering.m_buffer, 1)) * frameBytes) {}
    ~AlsaInput() override {
        if (m_pcm != nullptr) snd_pcm_close(m_pcm);
    }
    bool Init(const AlsaBuffering& buffering) { return m_poll.Init(m_pcm, buffering); }

    // One read takes what the PCM holds for all the queued blocks, so a period of small blocks costs
    // one call into the plugin, not one per block.
    void Service(AudioStream& stream) override {
        if (!m_started) return;
        if (m_gone) return Fail(stream);
        for (;;) {
            const uint32_t room = Room(stream);
            if (room == 0) break;
            const snd_pcm_sframes_t read = snd_pcm_readi(m_pcm, m_staging.data(), room / m_frameBytes);
            if (read == -EAGAIN || read == 0) break;  // nothing captured yet
            if (read < 0) {
                if (read == -EPIPE) stream.CountXrun();
                if (RecoverAlsaPcm(m_pcm, static_cast<int>(read)) < 0 || snd_pcm_start(m_pcm) < 0)
                    return Fail(stream);
                continue;
            }
            Spread(stream, static_cast<uint32_t>(read) * m_frameBytes);
            if (static_cast<uint32_t>(read) < room / m_frameBytes) break;  // the PCM had no more
        }
    }

    void Wait(AudioStream& stream, const AudioWake& wake) override {
        const bool watch = m_started && stream.Front() != nullptr;
        const unsigned short events = m_poll.Wait(m_pcm, watch, wake.Fd(), SteadyNowNs() + kPollLimitNs);
        if ((events & (POLLERR | POLLNVAL)) && AlsaPcmGone(m_pcm)) m_gone = true;
    }

    AudioResult Start(AudioStream&) override {
        if (m_started) return kAudioOk;
        if (snd_pcm_state(m_pcm) != SND_PCM_STATE_PREPARED) snd_pcm_prepare(m_pcm);
        const int error = snd_pcm_start(m_pcm);
        if (error < 0) return error == -EINVAL ? kAudioError : AudioResultOfAlsa(error);
        m_started = true;
        return kAudioOk;
    }

    AudioResult Stop(AudioStream& stream) override {
        if (m_started) {
            snd_pcm_drop(m_pcm);
            snd_pcm_prepare(m_pcm);
            m_started = false;
        }
        // The block in progress comes back with what it holds; empty blocks stay queued.
        if (m_fill > 0) Complete(stream);
        return kAudioOk;
    }

    AudioResult Reset(AudioStream& stream) override { return Stop(stream); }

    void Close(AudioStream&) override {
        snd_pcm_drop(m_pcm);
        snd_pcm_close(m_pcm);
        m_pcm = nullptr;
    }

  private:
    // Whole frames a block can hold.
    uint32_t Capacity(const WaveHeader& header) const {
        return header.m_bufferLength / m_frameBytes * m_frameBytes;
    }

    // The bytes the queued blocks can still take, at most the staging buffer's; full (or frameless)
    // blocks at the front are completed first.
    uint32_t Room(AudioStream& stream) {
        while (WaveHeader* header = stream.Front()) {
            if (m_fill < Capacity(*header)) break;
            Complete(stream);
        }
        uint32_t room = 0;
        uint32_t fill = m_fill;
        for (const WaveHeader* header = stream.Front(); header != nullptr && room < m_staging.size();
             header = header->m_next, fill = 0)
            room += Capacity(*header) - fill;
        return std::min<uint32_t>(room, static_cast<uint32_t>(m_staging.size()));
    }

    // Copies bytes of the staging buffer into the blocks at the front, completing each that fills.
    void Spread(AudioStream& stream, uint32_t bytes) {
        const uint8_t* from = m_staging.data();
        while (bytes > 0) {
            WaveHeader* header = stream.Front();
            if (header == nullptr) return;
            const uint32_t take = std::min(Capacity(*header) - m_fill, bytes);
            std::memcpy(header->m_data + m_fill, from, take);
            m_fill += take;
            from += take;
            bytes -= take;
            if (m_fill >= Capacity(*header)) Complete(stream);
        }
    }

    void Complete(AudioStream& stream) {
        const uint32_t bytes = m_fill;
        m_fill = 0;
        stream.CompleteFront(bytes);
    }

    void Fail(AudioStream& stream) {
        m_fill = 0;
        m_started = false;
        stream.Fail();
    }

    snd_pcm_t* m_pcm;
    AlsaPoll m_poll;
    const uint32_t m_frameBytes;
    uint32_t m_fill = 0;             // bytes captured into the front header
    std::vector<uint8_t> m_staging;  // one buffer's worth of frames, allocated at the open
    bool m_started = false;
    bool m_gone = false;
};

}  // namespace

AudioResult OpenAlsaInput(const std::string& pcmName, bool allowResampling, const WaveFormat& format,
                          std::unique_ptr<AudioBackend>* backend) {
    snd_pcm_t* pcm = nullptr;
    if (AudioResult r = OpenAlsaPcm(pcmName, AudioDirection::kInput, &pcm)) return r;
    AlsaBuffering buffering;
    if (AudioResult r = ConfigureAlsaPcm(pcm, format, allowResampling, &buffering)) {
        snd_pcm_close(pcm);
        return r;
    }
    auto input = std::make_unique<AlsaInput>(pcm, buffering, format.m_blockAlign);
    if (!input->Init(buffering)) return kAudioError;
    *backend = std::move(input);
    return kAudioOk;
}
