/*
 * Reads the steady clock and keeps the low 32 bits of its milliseconds.
 */
#include "platform/timer_clock.h"

#include <chrono>

uint32_t ClockMs() {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<uint32_t>(ms.count());
}
