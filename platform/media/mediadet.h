// Media detector: the first picture of a video elementary stream (MPEG-2, H.264,
// HEVC) decoded with libavcodec. Only the caller's bytes reach FFmpeg: no file
// name, URL or protocol is ever opened by it.
#pragma once
#include <cstddef>
#include <cstdint>
#include "platform/win32/wintypes.h"

enum MediaDetCodec : int { MEDIADET_MPEG2 = 1, MEDIADET_H264 = 2, MEDIADET_HEVC = 3 };

// On success *packedDib (malloc'd; free with MediaDetFree) holds a BITMAPINFOHEADER
// and the picture's bottom-up 24-bit blue-green-red rows, *size its byte count.
// E_INVALIDARG for bad arguments, VFW_E_INVALIDMEDIATYPE (0x80040200) when no
// picture can be decoded, E_OUTOFMEMORY, E_NOTIMPL without FFmpeg.
HRESULT MediaDetFirstPicture(const uint8_t* data, size_t length, int codec, BYTE** packedDib, DWORD* size);
void MediaDetFree(void* block);
// Text of the last failure on this thread ("" after success).
const char* MediaDetLastError();
