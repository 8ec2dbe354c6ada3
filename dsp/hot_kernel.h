#pragma once
// Hot kernels are cloned for AVX2 where the processor has it; the default build stays portable to any
// x86-64. The AVX2 clone enables no FMA, so both clones round every operation alike and give the same
// bits. ThreadSanitizer instruments the clone resolver, which the loader runs before the sanitizer's
// runtime is up, and clang 14 does not resolve clones called from another file, so those builds have
// one plain version.
#if defined(__SANITIZE_THREAD__) || defined(__clang__)
#define VARNEL_HOT_KERNEL
#else
#define VARNEL_HOT_KERNEL __attribute__((target_clones("avx2", "default")))
#endif
