// Capture from an ALSA PCM: frames are read straight into the block at the front of the queue, which
// is done once it is full.
#include <cerrno>

#include "platform/alsa_backends.h"
#include "platform/alsa_pcm.h"

namespace {

constexpr int64_t kPollLimitNs = 100'000'000;

class AlsaInput final : public AudioBackend {
  public:
    AlsaInput(snd_pcm_t* pcm, uint32_t frameBytes) : m_pcm(pcm), m_frameBytes(frameBytes) {}
    ~AlsaInput() override {
        if (m_pcm != nullptr) snd_pcm_close(m_pcm);
    }
    bool Init(const AlsaBuffering& buffering) { return m_poll.Init(m_pcm, buffering); }

    void Service(AudioStream& stream) override {
        if (!m_started) return;
        if (m_gone) return Fail(stream);
        while (WaveHeader* header = stream.Front()) {
            const uint32_t capacity = header->m_bufferLength / m_frameBytes * m_frameBytes;
            if (m_fill >= capacity) {
                Complete(stream);
                continue;
            }
            const snd_pcm_sframes_t read =
                snd_pcm_readi(m_pcm, header->m_data + m_fill, (capacity - m_fill) / m_frameBytes);
            if (read == -EAGAIN || read == 0) break;  // nothing captured yet
            if (read < 0) {
                if (read == -EPIPE) stream.CountXrun();
                if (RecoverAlsaPcm(m_pcm, static_cast<int>(read)) < 0 || snd_pcm_start(m_pcm) < 0)
                    return Fail(stream);
                continue;
            }
            m_fill += static_cast<uint32_t>(read) * m_frameBytes;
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
    uint32_t m_fill = 0;  // bytes captured into the front header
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
    auto input = std::make_unique<AlsaInput>(pcm, format.m_blockAlign);
    if (!input->Init(buffering)) return kAudioError;
    *backend = std::move(input);
    return kAudioOk;
}
