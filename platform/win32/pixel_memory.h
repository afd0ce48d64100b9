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

// For a program's main, before its first window: the C library keeps freed
// blocks of up to 32 MB, and up to 64 MB of free memory at the top of its
// heap, for the next ones. By default a freed block of a few megabytes (a
// window's backing store, an image) goes back to the kernel and the next one
// costs a fault per page: most of a new window's first paint. Not for a
// library: the process is its host's.
void ReuseFreedMemory();

}  // namespace orvo::gdi
