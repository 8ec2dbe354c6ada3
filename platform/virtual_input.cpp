// The virtual input: while the virtual output plays in the same format, the input takes exactly the
// bytes it plays; otherwise it captures silence, one block each time a block's duration has passed.
#include <cstring>

#include "platform/virtual_backends.h"
#include "platform/virtual_cable.h"
#include "platform/virtual_devices.h"

namespace {

class VirtualInput final : public AudioBackend {
  public:
    explicit VirtualInput(const WaveFormat& format) : m_key(CableKey(format)) {}
    ~VirtualInput() override { VirtualCable::Instance().ReleaseInput(); }

    void Service(AudioStream& stream) override {
        VirtualCable& cable = VirtualCable::Instance();
        m_deadlineNs = -1;
        if (VirtualInputFaults().TakeVanish()) return stream.Fail();
        if (!m_started) return;
        cable.DrainData();  // deliveries from here on wake the next wait
        int64_t now = SteadyNowNs();
        const int64_t stallEnd = VirtualInputFaults().StallUntilNs();
        if (now < stallEnd) {
            m_anchored = false;
            m_deadlineNs = stallEnd;
            return;
        }
        const WaveFormat& format = stream.Format();
        while (WaveHeader* header = stream.Front()) {
            const uint32_t frames = header->m_bufferLength / format.m_blockAlign;
            const uint32_t capacity = frames * format.m_blockAlign;
            int64_t playedNs = 0;
            const uint32_t taken = cable.Read(header->m_data + m_fill, capacity - m_fill,
                                              format.m_samplesPerSec * format.m_blockAlign, &playedNs);
            m_fill += taken;
            if (taken > 0) m_lastNs = playedNs;
            if (m_fill == capacity) {
                Complete(stream, m_lastNs);
                continue;
            }
            if (cable.OutputStreaming(m_key)) {
                m_anchored = false;  // wait for the output's next block
                return;
            }
            const bool late = m_starved && now > m_anchorNs + FramesToNs(m_captured, format.m_samplesPerSec);
            if (late) stream.CountXrun();  // the owner let the queue run dry
            if (!m_anchored || late) {
                m_anchorNs = now;
                m_captured = 0;
                m_anchored = true;
            }
            m_starved = false;
            const int64_t due = m_anchorNs + FramesToNs(m_captured + frames, format.m_samplesPerSec);
            if (now < due) {
                m_deadlineNs = due;
                return;
            }
            std::memset(header->m_data + m_fill, 0, capacity - m_fill);
            m_fill = capacity;
            m_captured += frames;
            Complete(stream, due);
            now = SteadyNowNs();
        }
        m_starved = m_anchored;  // ran dry while the clock was running
    }

    void Wait(AudioStream&, const AudioWake& wake) override {
        pollfd fds[2] = {{wake.Fd(), POLLIN, 0}, {VirtualCable::Instance().DataFd(), POLLIN, 0}};
        WaitForEvents(fds, m_started ? 2 : 1, m_deadlineNs);
    }

    AudioResult Start(AudioStream&) override {
        if (!m_started) VirtualCable::Instance().Listen(m_key);
        m_started = true;
        m_anchored = m_starved = false;
        return kAudioOk;
    }
    AudioResult Stop(AudioStream& stream) override {
        m_started = false;
        VirtualCable::Instance().Unlisten();
        // The block in progress comes back with what it holds; empty blocks stay queued.
        if (m_fill > 0) Complete(stream);
        return kAudioOk;
    }
    AudioResult Reset(AudioStream& stream) override { return Stop(stream); }
    void Close(AudioStream&) override { VirtualCable::Instance().Unlisten(); }

  private:
    // doneNs: when the block's last frame was captured (0: now).
    void Complete(AudioStream& stream, int64_t doneNs = 0) {
        const uint32_t bytes = m_fill;
        m_fill = 0;
        stream.CompleteFront(bytes, doneNs);
    }

    const uint32_t m_key;
    bool m_started = false;
    bool m_anchored = false;
    bool m_starved = false;
    uint32_t m_fill = 0;  // bytes captured into the front header
    int64_t m_lastNs = 0;  // when the last byte taken from the cable was played
    int64_t m_anchorNs = 0;
    uint64_t m_captured = 0;  // frames of silence captured since the anchor
    int64_t m_deadlineNs = -1;
};

}  // namespace

AudioResult OpenVirtualInput(const WaveFormat& format, std::unique_ptr<AudioBackend>* backend) {
    if (AudioResult refused = VirtualInputFaults().CheckOpen(format)) return refused;
    if (!VirtualCable::Instance().ClaimInput()) return kAudioAllocated;
    *backend = std::make_unique<VirtualInput>(format);
    return kAudioOk;
}
