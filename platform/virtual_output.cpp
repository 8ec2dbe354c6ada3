// The virtual output: a block is done when the time it takes to play has passed since the block
// before it; what it plays goes to the cable.
#include "platform/virtual_backends.h"
#include "platform/virtual_cable.h"
#include "platform/virtual_devices.h"

namespace {

// The device completes blocks a period at a time, like a sound card: it wakes up to 20 ms after a
// block is due and then completes every block whose time has passed. The pace stays exact (it runs
// from the anchor), blocks come back at most a period late, and at 192 kHz the machine is spared
// thousands of wake-ups a second.
constexpr int64_t kBatchNs = 20000000;

class VirtualOutput final : public AudioBackend {
  public:
    explicit VirtualOutput(const WaveFormat& format) : m_key(CableKey(format)) {}
    ~VirtualOutput() override { VirtualCable::Instance().ReleaseOutput(); }

    void Service(AudioStream& stream) override {
        VirtualCable& cable = VirtualCable::Instance();
        m_deadlineNs = -1;
        if (VirtualOutputFaults().TakeVanish()) return stream.Fail();
        if (m_paused) return;
        int64_t now = SteadyNowNs();
        const int64_t stallEnd = VirtualOutputFaults().StallUntilNs();
        if (now < stallEnd) {
            m_anchored = false;
            m_deadlineNs = stallEnd;
            return;
        }
        const WaveFormat& format = stream.Format();
        while (WaveHeader* header = stream.Front()) {
            cable.SetStreaming(m_key);
            // A block that arrives after the queue ran dry starts the clock anew (an underrun); a
            // late wake-up while blocks wait does not, so the pace never drifts.
            const bool late = m_starved && now > m_anchorNs + FramesToNs(m_played, format.m_samplesPerSec);
            if (late) stream.CountXrun();  // the owner let the queue run dry
            if (!m_anchored || late) {
                m_anchorNs = now;
                m_played = 0;
                m_anchored = true;
            }
            m_starved = false;
            const uint32_t frames = header->m_bufferLength / format.m_blockAlign;
            const int64_t due = m_anchorNs + FramesToNs(m_played + frames, format.m_samplesPerSec);
            if (now < due) {
                m_deadlineNs = due + kBatchNs;
                return;
            }
            m_played += frames;
            cable.Deliver(m_key, header->m_data, frames * format.m_blockAlign, due);
            m_delivered += frames;
            stream.NotePlayed(m_delivered);
            stream.CompleteFront(0, due);
            now = SteadyNowNs();
        }
        m_starved = m_anchored;  // ran dry while the clock was running
        cable.SetStreaming(0);
    }

    void Wait(AudioStream&, const AudioWake& wake) override {
        pollfd fd{wake.Fd(), POLLIN, 0};
        WaitForEvents(&fd, 1, m_deadlineNs);
    }

    AudioResult Reset(AudioStream&) override {
        m_paused = false;
        Idle();
        return kAudioOk;
    }
    AudioResult Pause(AudioStream&) override {
        m_paused = true;
        Idle();
        return kAudioOk;
    }
    AudioResult Restart(AudioStream&) override {
        m_paused = false;
        return kAudioOk;
    }
    void Close(AudioStream&) override { Idle(); }

  private:
    // The next block starts the clock again (not an underrun); the input stops waiting for this output.
    void Idle() {
        m_anchored = false;
        m_starved = false;
        VirtualCable::Instance().SetStreaming(0);
    }

    const uint32_t m_key;
    bool m_paused = false;
    bool m_anchored = false;
    bool m_starved = false;  // the queue ran dry since the last block
    int64_t m_anchorNs = 0;  // when the first block since the anchor started playing
    uint64_t m_played = 0;   // frames played since the anchor
    uint64_t m_delivered = 0;  // frames handed to the cable since the open
    int64_t m_deadlineNs = -1;
};

}  // namespace

AudioResult OpenVirtualOutput(const WaveFormat& format, std::unique_ptr<AudioBackend>* backend) {
    if (AudioResult refused = VirtualOutputFaults().CheckOpen(format)) return refused;
    if (!VirtualCable::Instance().ClaimOutput()) return kAudioAllocated;
    *backend = std::make_unique<VirtualOutput>(format);
    return kAudioOk;
}
