// The loop's latency probe on the audio threads (audio/loop_probe.h): the output thread plays the
// silence and marks the first loud frame of the generator, the output device's callback stamps the
// block holding it when it comes back played, the input callback stamps the mark's return. Both stamps
// are the device's own times for the blocks, so a late wake-up of a callback adds nothing to the loop.
#include <algorithm>
#include <cmath>

#include "audio/wave.h"
#include "dsp/pcm_decode.h"

namespace {

constexpr double kGenToSixteenBit = 1.0 / 256.0;  // the generator's frames are in 24-bit units

}  // namespace

GenFrame CWave::NextProbeFrame(int i, int f) {
    LoopProbe& p = m_probe;
    const bool waitingForInput = p.silenceLimit > 0 && p.inputQuiet.load(std::memory_order_acquire) == 0;
    if (p.silenceLeft > 0 || waitingForInput) {
        if (p.silenceLeft > 0) --p.silenceLeft;
        if (p.silenceLimit > 0) --p.silenceLimit;
        return {0.0, 0.0};
    }
    const GenFrame frame = m_gen->NextFrame();
    const double loudest = std::max(std::fabs(frame.left), std::fabs(frame.right)) * kGenToSixteenBit;
    if (loudest >= LoopProbe::kThreshold && p.outBlock.load(std::memory_order_relaxed) < 0) {
        p.outFrame = f;
        p.outBlockFrames = kBlockFrames;
        p.outBlock.store(i, std::memory_order_release);  // after the frame it names
    }
    return frame;
}

void CWave::ProbePlayed(const WaveHeader* header) {
    LoopProbe& p = m_probe;
    const int32_t block = p.outBlock.load(std::memory_order_acquire);
    if (block < 0 || header != &m_outHeaders[block] || p.playedNs.load(std::memory_order_relaxed) != 0) return;
    p.playedNs.store(header->m_doneNs, std::memory_order_release);
}

void CWave::ProbeCaptured(const uint8_t* data, uint32_t bytes, int64_t doneNs) {
    LoopProbe& p = m_probe;
    if (p.resetInput.exchange(0, std::memory_order_acq_rel) != 0) p.quietRun = 0;
    // The mark is looked for once the output has queued it; until then every frame is part of the quiet.
    const bool marked = p.outBlock.load(std::memory_order_acquire) >= 0;
    if (p.capturedNs.load(std::memory_order_relaxed) != 0) return;
    const int32_t channels = m_inFormat.m_channels, sampleBytes = m_inFormat.m_bitsPerSample / 8;
    if ((channels != 1 && channels != 2) || (sampleBytes != 2 && sampleBytes != 3)) return;
    const int32_t frames = static_cast<int32_t>(bytes) / (channels * sampleBytes);
    for (int32_t f = 0; f < frames; ++f) {
        double loudest = 0.0;
        for (int32_t c = 0; c < channels; ++c) {
            const uint8_t* s = data + (f * channels + c) * sampleBytes;
            loudest = std::max(loudest, std::fabs(sampleBytes == 2 ? DecodePcm16(s) : DecodePcm24(s)));
        }
        if (loudest < LoopProbe::kThreshold) {
            if (++p.quietRun >= p.quietNeeded.load(std::memory_order_relaxed))
                p.inputQuiet.store(1, std::memory_order_release);
            continue;
        }
        if (marked && p.quietRun >= p.quietNeeded.load(std::memory_order_relaxed)) {
            p.inFrame = f;
            p.inBlockFrames = frames;
            p.capturedNs.store(doneNs, std::memory_order_release);
            return;
        }
        p.quietRun = 0;
    }
}

// The old device's blocks have all come back, the new one has not started. A mark already played may
// have been lost with what the old one held, and the tone after it would then be taken for it: the
// measurement ends unanswered. A mark still to come needs its quiet run heard by the new device.
void CWave::ProbeInputReopened() {
    LoopProbe& p = m_probe;
    if (p.armed.load(std::memory_order_acquire) == 0 || p.capturedNs.load(std::memory_order_acquire) != 0) return;
    if (p.playedNs.load(std::memory_order_acquire) != 0)
        p.lost.store(1, std::memory_order_release);
    else
        p.resetInput.store(1, std::memory_order_release);
}
