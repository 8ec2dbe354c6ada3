#pragma once
// The built-in virtual devices, listed last in both device lists on every machine. The virtual
// output plays at the real rate of its format, paced by the steady clock (a block is done when its
// time has passed); while the virtual input captures in the same format, what the output plays
// reaches it byte for byte, as through a cable. Otherwise the output discards, and the input
// captures silence at its own pace. One open of each at a time (a second gets kAudioAllocated).
//
// Fault injection for tests: each device has a set of faults that any thread may arm (refuse a
// format, fail an open, stall, vanish).
#include <atomic>
#include <cstdint>

#include "platform/audio_types.h"

inline constexpr char kVirtualOutputName[] = "Virtual loop-back output";
inline constexpr char kVirtualInputName[] = "Virtual loop-back input";

class VirtualFaults {
  public:
    // Opens in this rate and width fail with kAudioBadFormat (whatever the channel count).
    void RefuseFormat(uint32_t rate, uint16_t bits);
    // The next open fails with code (kAudioOk cancels).
    void FailNextOpen(AudioResult code);
    // From now on, for this long, the device completes no block (it answers commands as usual).
    void Stall(uint32_t milliseconds);
    // The open device disappears at its next turn, like an unplugged USB device; for goneMs from now
    // it cannot be opened either (kAudioNoDriver), as until the device is plugged in again.
    void Vanish(uint32_t goneMs = 0);
    // Disarms everything.
    void Clear();

    // Device side: the open's verdict (consumes a FailNextOpen), and the end of a stall.
    AudioResult CheckOpen(const WaveFormat& format);
    int64_t StallUntilNs() const { return m_stallUntilNs.load(std::memory_order_acquire); }
    bool TakeVanish() { return m_vanish.exchange(false, std::memory_order_acq_rel); }

  private:
    std::atomic<uint32_t> m_refusedCodes{0};
    std::atomic<AudioResult> m_failNextOpen{kAudioOk};
    std::atomic<int64_t> m_stallUntilNs{0};
    std::atomic<bool> m_vanish{false};
    std::atomic<int64_t> m_goneUntilNs{0};
};

VirtualFaults& VirtualOutputFaults();
VirtualFaults& VirtualInputFaults();
