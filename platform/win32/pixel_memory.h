// Memory for the pixels of bitmaps and DIB sections.
//
// Large buffers come from regions the kernel may back with 2 MB pages, and a
// freed buffer's memory serves the next one: every new 4 KB page costs a fault
// (tens of microseconds in a virtual machine), which made decoding a slice that
// a frame cache keeps several times slower than the decode itself. Small
// buffers are the C library's.
#pragma once

#include <cstddef>

namespace orvo::gdi {

// size bytes, zeroed when asked; null when they cannot be had.
void* AllocPixels(size_t size, bool zero);
// p from AllocPixels with the same size (null is ignored).
void FreePixels(void* p, size_t size);

}  // namespace orvo::gdi
