#pragma once
// What connects the virtual output to the virtual input: a single-producer single-consumer byte ring
// (the output's device thread writes, the input's reads) and the state each side publishes.
// A format is identified by a key; bytes pass only when both sides use the same key.
#include <atomic>
#include <cstdint>

#include "platform/audio_types.h"
#include "platform/audio_wake.h"

// A nonzero key per format.
constexpr uint32_t CableKey(const WaveFormat& f) {
    return (f.m_samplesPerSec << 8) | (static_cast<uint32_t>(f.m_bitsPerSample) << 2) | f.m_channels;
}

// The time that frames take at rate, in nanoseconds, without overflow for any realistic stream.
constexpr int64_t FramesToNs(uint64_t frames, uint32_t rate) {
    return static_cast<int64_t>(frames / rate) * 1000000000 +
           static_cast<int64_t>((frames % rate) * 1000000000 / rate);
}

class VirtualCable {
  public:
    static VirtualCable& Instance();

    // Exclusive use of each end; any thread.
    bool ClaimOutput() { return !m_outputClaimed.exchange(true, std::memory_order_acq_rel); }
    void ReleaseOutput() { m_outputClaimed.store(false, std::memory_order_release); }
    bool ClaimInput() { return !m_inputClaimed.exchange(true, std::memory_order_acq_rel); }
    void ReleaseInput() { m_inputClaimed.store(false, std::memory_order_release); }

    // Output's device thread. key: the format it is playing now, 0 when it idles. A change wakes the
    // input, which waits for the output's blocks only while the output streams.
    void SetStreaming(uint32_t key) {
        if (m_streamingKey.exchange(key, std::memory_order_acq_rel) != key) m_data.Signal();
    }
    // Hands played bytes to a listening input of the same format; a block that does not fit is
    // dropped whole and counted. endNs: when the last of them was played, on the output's clock.
    void Deliver(uint32_t key, const uint8_t* bytes, uint32_t count, int64_t endNs);

    // Input's device thread.
    void Listen(uint32_t key);  // starts listening with an empty ring
    void Unlisten() { m_listenKey.store(0, std::memory_order_release); }
    bool OutputStreaming(uint32_t key) const { return m_streamingKey.load(std::memory_order_acquire) == key; }
    // Takes up to max bytes; *endNs gets when the last byte taken was played, found from the newest
    // delivery's stamp at bytesPerSecond (the cable adds no delay of its own).
    uint32_t Read(uint8_t* dest, uint32_t max, uint32_t bytesPerSecond, int64_t* endNs);
    // Readable after each delivery and each change of the output's streaming state.
    int DataFd() const { return m_data.Fd(); }
    void DrainData() const { m_data.Drain(); }

    uint32_t DroppedBlocks() const { return m_dropped.load(std::memory_order_relaxed); }

  private:
    VirtualCable() = default;
    void Stamp(uint64_t pos, int64_t ns);
    void ReadStamp(uint64_t* pos, int64_t* ns) const;

    static constexpr uint32_t kRingBytes = 1u << 20;  // 0.9 s at 192 kHz, 2 x 24 bits

    std::atomic<bool> m_outputClaimed{false};
    std::atomic<bool> m_inputClaimed{false};
    std::atomic<uint32_t> m_streamingKey{0};
    std::atomic<uint32_t> m_listenKey{0};
    std::atomic<uint64_t> m_writePos{0};  // bytes ever written; producer only
    std::atomic<uint64_t> m_readPos{0};   // bytes ever read; consumer only
    std::atomic<uint32_t> m_dropped{0};
    // The newest delivery's end: its byte position and when it was played. The pair is written by the
    // output under a sequence count (odd while it writes), which the input reads before and after.
    std::atomic<uint32_t> m_stampSeq{0};
    std::atomic<uint64_t> m_stampPos{0};
    std::atomic<int64_t> m_stampNs{0};
    AudioWake m_data;
    uint8_t m_ring[kRingBytes] = {};
};
