// CRC-32 of ISO-HDLC (IEEE 802.3, zip, PNG): reflected polynomial 0xEDB88320.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/win32/wintypes.h"

namespace kivra {

// Continues a running value over the bytes, with neither the initial value nor
// the final complement: start from 0xFFFFFFFF and complement the last result.
uint32_t Crc32Update(uint32_t running, const void* data, size_t size);

// The finished CRC-32 of a whole file (UTF-8 path), read in 64 KiB blocks.
// buffered false reads past the page cache. Returns ERROR_SUCCESS, or the
// Win32 error of the failed open or read; *crc is 0 after any failure, so a
// partly read file never yields a value that looks like a checksum.
DWORD Crc32OfFile(const std::string& path, bool buffered, uint32_t* crc);

}  // namespace kivra
