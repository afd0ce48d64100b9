// Whether 512-bit vector kernels pay where they run.
#pragma once

namespace orvo {

// AVX-512 with VBMI (Ice Lake on, AMD Zen 4 on). The server cores before
// (Skylake to Cooper Lake) have AVX-512 without VBMI, and there 512-bit
// arithmetic lowers the core's clock for a while after it: a short kernel
// slowed all the work that followed it. Callers keep their AVX2 forms.
inline bool WideVectorsPay() {
#if defined(__x86_64__) || defined(__i386__)
    static const bool pay = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") &&
                            __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi");
    return pay;
#else
    return false;
#endif
}

}  // namespace orvo
