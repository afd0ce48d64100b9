// Switches for the background threads (decoding ahead, faulting pages in,
// filter bands): each spends a processor on what it saves the interface
// thread, and the benchmarks weigh the two by turning one off.
#pragma once

namespace orvo {

// False when the environment variable `name` is "0"; read once per name by
// the caller, which keeps the answer.
bool BackgroundThreadOn(const char* name);

}  // namespace orvo
