#pragma once
// The millisecond clock: milliseconds of the steady clock, wrapping at 2^32 (about 49.7 days).
// Compare readings by unsigned difference (now - then), which stays right across the wrap.
#include <cstdint>

// Any thread.
uint32_t ClockMs();
