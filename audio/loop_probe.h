#pragma once
// The loop's latency, measured once as the loop starts. The output begins with a short silence and
// then plays the generator; the first frame of the generator above the threshold is the mark. The
// output device stamps the block that holds the mark when it reports it played; the input stamps the
// block in which the mark comes back: the first frame above the threshold after a run of quiet frames,
// so that what an earlier stream left in the path is never taken for it. The latency is the time
// between the two frames, each placed inside its block.
//
// Armed by the transport (GUI thread) before the output thread starts; the output thread, the output
// device's callback and the input callback each write their own fields.
#include <atomic>
#include <cstdint>

struct LoopProbe {
    // |sample| at or above this, in 16-bit full-scale units (-50 dBFS), is sound.
    static constexpr double kThreshold = 32768.0 * 0.0031622776601683794;

    // Set by the transport before the output thread starts: frames of silence still to play, and the
    // input's quiet run that must come before the mark (both as frames at the stream's rate).
    std::atomic<int32_t> armed{0};
    int32_t silenceLeft = 0;  // output thread
    std::atomic<int32_t> quietNeeded{0};  // the input may be capturing while the probe is armed
    // The silence goes on past silenceLeft until the input has heard its quiet run (inputQuiet, set by
    // the input callback), so that a capture that starts late still sees the mark come after quiet;
    // but for silenceLimit frames at most (output thread), so a loop whose input hears nothing of the
    // output still plays the generator.
    std::atomic<int32_t> inputQuiet{0};
    int32_t silenceLimit = 0;

    // The output thread: the block (header index) holding the mark and the mark's frame in it; -1 none.
    std::atomic<int32_t> outBlock{-1};
    int32_t outFrame = 0;
    int32_t outBlockFrames = 0;
    // The output device's callback: when the block holding the mark was reported played (ns, 0 none).
    std::atomic<int64_t> playedNs{0};

    // The input callback: its run of quiet frames, and when the mark came back (ns, 0 none), with the
    // mark's frame in its block and the block's length. resetInput asks the callback to start afresh.
    std::atomic<int32_t> resetInput{0};
    int32_t quietRun = 0;
    int32_t inFrame = 0, inBlockFrames = 0;
    std::atomic<int64_t> capturedNs{0};
    // The input's watchdog: the capture was reopened after the mark was played and before it came back,
    // so the mark may have been lost with what the old device held. The measurement has no answer.
    std::atomic<int32_t> lost{0};
};
