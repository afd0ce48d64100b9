// JPEG streams to DIB sections and DIBs to JPEG streams. Decoded sections are
// bottom-up: 8-bit (gray ramp) or 24-bit blue-green-red for 8-bit data, 16-bit
// (one sample per pixel) or 48-bit for deeper data. Encoded streams come back in
// a movable global block holding exactly the stream. Failures give null with
// the reason in DC3GetDecodeError().
#pragma once
#include "platform/win32/wintypes.h"

// Target sizes of 0 (either) mean full size; otherwise the codec decodes at the
// reduced scale 1/2, 1/4 or 1/8 that does not go below the target, and the
// caller resizes the result.
HBITMAP DecodeJpegMemory(const BYTE* bytes, DWORD length, int targetWidth, int targetHeight);
HBITMAP DecodeJpegHandle(HGLOBAL block, int targetWidth, int targetHeight);
// As DecodeJpegHandle, but three components are taken as stored (no colour
// conversion): for lossless RGB frames whatever colour space their header claims.
HBITMAP DecodeJpegHandleRgb(HGLOBAL block, int targetWidth, int targetHeight);

// header: BITMAPINFOHEADER followed by its colour table; bits at the header's stride.
// Predictor clamped to 1..7, point transform to 0..15. 8/24/32-bit DIBs as 8-bit
// samples, 16-bit DIBs as one 16-bit sample.
HGLOBAL EncodeJpegLossless(const BITMAPINFO* header, const void* bits, int predictor, int pointTransform);
// 8/24/32-bit DIBs baseline 8-bit; 16-bit DIBs as 12-bit extended (values clamped to 0..4095).
HGLOBAL EncodeJpegLossy(const BITMAPINFO* header, const void* bits, int quality);
