#pragma once
// Four doubles as one value for the hot kernels (dsp/hot_kernel.h): AVX2 registers in a kernel's AVX2
// clone, pairs of SSE2 registers otherwise. Include only from a kernel's source file: the helpers are
// always inlined into the kernels, so their vector arguments never cross a call, and each clone gets
// its own copy (which is why the note about the ABI of such arguments is silenced here).
#include <cstring>

#pragma GCC diagnostic ignored "-Wpsabi"

namespace vec4 {

typedef double Vec __attribute__((vector_size(32)));

[[gnu::always_inline]] inline Vec Load(const double* p) {
    Vec v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

[[gnu::always_inline]] inline void Store(double* p, Vec v) {
    std::memcpy(p, &v, sizeof v);
}

}  // namespace vec4
