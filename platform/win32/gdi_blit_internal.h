// Platform-internal switch over the block-transfer fast paths, so tests can
// compare them with the general per-pixel path. Qt-free on purpose.
#pragma once

#include <cstdint>

namespace orvo::gdi {

// On by default. Off: every transfer takes the general path.
void SetBlitFastPaths(bool on);
// Transfers the fast paths have done since the process started.
uint64_t BlitFastPathCount();

}  // namespace orvo::gdi
