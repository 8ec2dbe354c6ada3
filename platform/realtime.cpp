/*
 * Prepares a thread for audio work by giving it a name, SCHED_FIFO scheduling and the processor's
 * denormal bits. Each step acts on the calling thread alone, so SetUpAudioThread cannot prepare
 * another thread. The floating-point part is chosen at compile time, and does nothing on other
 * processors.
 */
#include "platform/realtime.h"

#include <pthread.h>
#include <sched.h>

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace {

// Above the desktop's media threads' usual range, well below the kernel's own interrupt threads.
constexpr int kAudioPriority = 60;

}  // namespace

bool RequestRealtimePriority() {
    sched_param param{};
    const int lowest = sched_get_priority_min(SCHED_FIFO), highest = sched_get_priority_max(SCHED_FIFO);
    if (lowest < 0 || highest < 0) return false;
    // Clamped to the range the system reports: with 1 to 99 the result is 60, with 1 to 50 it is
    // 50.
    param.sched_priority = kAudioPriority < lowest    ? lowest
                           : kAudioPriority > highest ? highest
                                                      : kAudioPriority;
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
}

#if defined(__x86_64__) || defined(__i386__)
namespace {
constexpr unsigned kFlushToZero = 0x8000;       // MXCSR.FTZ
constexpr unsigned kDenormalsAreZero = 0x0040;  // MXCSR.DAZ
}  // namespace

void EnableFlushToZero() {
    // Or-ed in, so the rounding mode and exception masks in the same register survive.
    _mm_setcsr(_mm_getcsr() | kFlushToZero | kDenormalsAreZero);
}
bool FlushToZeroEnabled() {
    // Both bits must be set; one alone counts as off.
    return (_mm_getcsr() & (kFlushToZero | kDenormalsAreZero)) == (kFlushToZero | kDenormalsAreZero);
}
#elif defined(__aarch64__)
namespace {
constexpr unsigned long kFpcrFlushToZero = 1ul << 24;  // FPCR.FZ covers both directions
}  // namespace

void EnableFlushToZero() {
    unsigned long fpcr;
    __asm__ __volatile__("mrs %0, fpcr" : "=r"(fpcr));
    __asm__ __volatile__("msr fpcr, %0" : : "r"(fpcr | kFpcrFlushToZero));
}
bool FlushToZeroEnabled() {
    unsigned long fpcr;
    __asm__ __volatile__("mrs %0, fpcr" : "=r"(fpcr));
    return (fpcr & kFpcrFlushToZero) != 0;
}
#else
void EnableFlushToZero() {}
bool FlushToZeroEnabled() {
    return false;
}
#endif

void NameThisThread(const char* name) {
    char shortName[16] = {};
    // Copies at most 15 bytes into zeroed memory, so the name stays terminated.
    std::strncpy(shortName, name, sizeof shortName - 1);
    pthread_setname_np(pthread_self(), shortName);
}

void SetUpAudioThread(const char* name) {
    NameThisThread(name);
    RequestRealtimePriority();
    EnableFlushToZero();
}
