// Platform-internal switch over the block-transfer fast paths, so tests can
// compare them with the general per-pixel path. Qt-free on purpose.
#pragma once

#include <cstdint>

namespace orvo::gdi {

// On by default. Off: every transfer takes the general path.
void SetBlitFastPaths(bool on);
// The widest vector code the fast paths may use: 2 all the processor has,
// 1 up to AVX2, 0 none of the run-time picked forms.
void SetBlitSimdLimit(int level);
// Transfers the fast paths have done since the process started.
uint64_t BlitFastPathCount();

}  // namespace orvo::gdi
