/*
 * Lets one thread arm device failures that another thread then meets. Each fault is an atomic of
 * its own; CheckOpen weighs those that concern an open, while a running device looks for a stall
 * or a vanish itself.
 */
#include <chrono>

#include "platform/audio_wake.h"
#include "platform/virtual_devices.h"

void VirtualFaults::RefuseFormat(uint32_t rate, uint16_t bits) {
    m_refusedCodes.fetch_or(FormatCodeOf(rate, bits), std::memory_order_release);
}

void VirtualFaults::FailNextOpen(AudioResult code) {
    m_failNextOpen.store(code, std::memory_order_release);
}

void VirtualFaults::Stall(uint32_t milliseconds) {
    // Widened before the multiplication: 5000 ms is 5,000,000,000 ns, more than 32 bits hold.
    m_stallUntilNs.store(SteadyNowNs() + static_cast<int64_t>(milliseconds) * 1000000,
                         std::memory_order_release);
}

void VirtualFaults::Vanish(uint32_t goneMs) {
    // Stored before the flag, so whoever takes the vanish also sees how long opens are refused.
    // Zero milliseconds refuses none.
    m_goneUntilNs.store(SteadyNowNs() + static_cast<int64_t>(goneMs) * 1000000, std::memory_order_release);
    m_vanish.store(true, std::memory_order_release);
}

void VirtualFaults::Clear() {
    m_refusedCodes.store(0, std::memory_order_release);
    m_failNextOpen.store(kAudioOk, std::memory_order_release);
    m_stallUntilNs.store(0, std::memory_order_release);
    m_vanish.store(false, std::memory_order_release);
    m_goneUntilNs.store(0, std::memory_order_release);
}

// An open refused because the device is gone leaves a FailNextOpen armed; otherwise that fault is
// spent before the format is checked.
AudioResult VirtualFaults::CheckOpen(const WaveFormat& format) {
    if (SteadyNowNs() < m_goneUntilNs.load(std::memory_order_acquire)) return kAudioNoDriver;
    m_vanish.store(false, std::memory_order_release);  // meant for a device that was open before
    if (AudioResult failure = m_failNextOpen.exchange(kAudioOk, std::memory_order_acq_rel)) return failure;
    if (m_refusedCodes.load(std::memory_order_acquire) &
        FormatCodeOf(format.m_samplesPerSec, format.m_bitsPerSample))
        return kAudioBadFormat;
    return kAudioOk;
}

VirtualFaults& VirtualOutputFaults() {
    static VirtualFaults faults;
    return faults;
}

VirtualFaults& VirtualInputFaults() {
    static VirtualFaults faults;
    return faults;
}
