/*
 * Sends each JPEG stream to a decoder that suits its frame header, and each DIB to an encoder that
 * suits its bit count. The memory and handle entry points fill a DecodeRequest and meet in one
 * Decode routine, which parses the header, mends bad scan parameters in a private copy, then picks
 * the library. For some single-component frames a dedicated decoder runs first and may decline,
 * leaving the stream to the general one. The small helpers for DIB rows, gray palettes and global
 * blocks are shared with the codec units through the internal header. Failures detected here set
 * the decode error text and return null.
 */
#include "kivra/codecs/DC3JpegCodec.h"
#include <cstring>
#include <vector>
#include "kivra/codecs/DC3DecodeError.h"
#include "kivra/codecs/DC3DibHelpers.h"
#include "kivra/codecs/DC3JpegCodecInternal.h"
#include "platform/win32/global_lock.h"
#include "platform/win32/windows.h"

namespace dc3jpeg {

// Resets the result first, so after a false return the marker is still -1.
bool ParseFrameHeader(const uint8_t* p, size_t n, FrameHeader* out) {
    *out = FrameHeader{};
    if (!p || n < 4 || p[0] != 0xFF || p[1] != 0xD8) return false;
    size_t i = 2;
    // Four bytes must remain: the marker pair and the two length bytes read below.
    while (i + 4 <= n) {
        if (p[i] != 0xFF) {
            ++i;  // stray bytes between segments
            continue;
        }
        const int m = p[i + 1];
        if (m == 0xFF) {
            ++i;  // fill byte
            continue;
        }
        // Start-of-image, TEM and restart markers stand alone; reading a length after them would
        // misplace the walk.
        if (m == 0xD8 || m == 0x01 || (m >= 0xD0 && m <= 0xD7)) {
            i += 2;
            continue;
        }
        if (m == 0xD9 || m == 0xDA) return false;  // image or scan before any frame header
        // The big-endian length counts its own two bytes but not the marker: 00 11 gives 17, so
        // the next marker is looked for at i + 19.
        const size_t len = size_t(p[i + 2]) << 8 | p[i + 3];
        // C4, C8 and CC lie within the SOF range but do not start a frame (C4 defines Huffman
        // tables, CC arithmetic conditioning).
        const bool sof = m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
        if (sof) {
            // Eight covers the length itself and the six bytes read below, s[0] to s[5].
            if (len < 8 || i + 2 + len > n) return false;
            const uint8_t* s = p + i + 4;
            out->marker = m;
            out->precision = s[0];
            out->height = s[1] << 8 | s[2];
            out->width = s[3] << 8 | s[4];
            out->components = s[5];
            return true;
        }
        // A length below 2 cannot cover its own field, so the next marker's place is unknown.
        if (len < 2) return false;
        i += 2 + len;
    }
    return false;
}

const uint8_t* DibRow(const BITMAPINFO* info, const void* bits, int y) {
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    if (y < 0 || y >= height) return nullptr;
    const int64_t stride = orvo::DibRowStride(h.biWidth, h.biBitCount);
    // A positive biHeight means bottom-up storage: with height 4, image row 0 is memory row 3.
    // Negative heights are stored top-down and need no flip.
    const int memoryRow = h.biHeight > 0 ? height - 1 - y : y;
    return static_cast<const uint8_t*>(bits) + memoryRow * stride;
}

bool IsGrayRamp(const BITMAPINFO* info) {
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // A biClrUsed of 0 stands for the full 256 entries at 8 bits; a shorter table is refused
    // before the loop could read past it.
    const DWORD used = h.biClrUsed ? h.biClrUsed : 256;
    if (used < 256) return false;
    // The palette starts after biSize bytes, which also holds for headers longer than
    // BITMAPINFOHEADER.
    const auto* t = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const uint8_t*>(info) + h.biSize);
    for (int k = 0; k < 256; ++k)
        if (t[k].rgbRed != k || t[k].rgbGreen != k || t[k].rgbBlue != k) return false;
    return true;
}

HGLOBAL GlobalCopy(const uint8_t* data, size_t length) {
    if (!data || !length) {
        DC3SetDecodeError("JPEG encoding produced nothing");
        return 0;
    }
    GlobalMemory g(GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, length));
    {
        // The inner scope ends the lock's life before the handle is released to the caller. A
        // failed allocation also shows up here, as a null pointer.
        const GlobalLockScope<> p{g.Get()};
        if (!p) {
            DC3SetDecodeError("out of memory");
            return 0;
        }
        std::memcpy(p.Get(), data, length);
    }
    return g.Release();
}

}  // namespace dc3jpeg

namespace {

using dc3jpeg::DecodeRequest;
using dc3jpeg::FrameHeader;

// Offsets of the spectral-selection bytes of scans that a sequential DCT frame
// should not have (Ss 0, Se 63, Ah/Al 0); some writers leave them 0 0 0.
std::vector<size_t> BadSequentialScans(const uint8_t* p, size_t n) {
    std::vector<size_t> bad;
    for (size_t i = 2; i + 4 <= n;) {
        // After a scan header this steps bytewise through the entropy-coded data, passing stuffed
        // FF 00 pairs and restart markers, so later scans are found too.
        if (p[i] != 0xFF || p[i + 1] == 0xFF || p[i + 1] == 0x00 || (p[i + 1] >= 0xD0 && p[i + 1] <= 0xD8)) {
            ++i;
            continue;
        }
        if (p[i + 1] == 0xD9) break;
        const size_t len = size_t(p[i + 2]) << 8 | p[i + 3];
        // A broken or cut segment ends the search; offsets found before it are still returned.
        if (len < 2 || i + 2 + len > n) break;
        if (p[i + 1] == 0xDA && len >= 6) {
            // With one component len is 8, so at is i + 7: marker 2, length 2, count 1 and
            // component 2 bytes come before it.
            const size_t at = i + 2 + len - 3;  // Ss, Se, Ah/Al end the header
            if (p[at] != 0 || p[at + 1] != 63 || p[at + 2] != 0) bad.push_back(at);
        }
        i += 2 + len;
    }
    return bad;
}

// The library is chosen from the frame header: 8-bit DCT streams go to
// libjpeg-turbo, 12-bit DCT streams to the 12-bit build, lossless streams to the
// 8-bit or 16-bit build by precision (a shallower build would "decode" deep
// lossless data with wrong values).
HBITMAP Decode(const DecodeRequest& rq) {
    FrameHeader fh;
    if (!dc3jpeg::ParseFrameHeader(rq.data, rq.length, &fh)) {
        DC3SetDecodeError("JPEG decoding failed: no frame header");
        return 0;
    }
    if (fh.marker == 0xC3 || fh.marker == 0xC7) {
        if (fh.precision >= 2 && fh.precision <= 8) return dc3jpeg::DecodeIjg8(rq);
        if (fh.precision > 8 && fh.precision <= 16) {
            bool declined = true;
            // Once the decoder has not declined, its result is final, even when null.
            if (fh.marker == 0xC3 && fh.components == 1)
                if (HBITMAP bm = dc3jpeg::DecodeLosslessGray(rq, &declined); !declined) return bm;
            return dc3jpeg::DecodeIjg16(rq);
        }
    } else if (fh.Lossless()) {
        DC3SetDecodeError("JPEG decoding failed: arithmetic-coded lossless JPEG is not supported");
        return 0;
    } else if (fh.precision == 8 || fh.precision == 12) {
        // Declared out here because use.data may point into it until the decoder returns.
        std::vector<uint8_t> repaired;
        DecodeRequest use = rq;
        // Only sequential frames are mended; progressive scans legitimately carry other spectral
        // ranges.
        if (fh.marker == 0xC0 || fh.marker == 0xC1) {
            const std::vector<size_t> bad = BadSequentialScans(rq.data, rq.length);
            if (!bad.empty()) {
                // The caller's bytes stay untouched; the three parameter bytes are overwritten in
                // the copy, whose length is the same.
                repaired.assign(rq.data, rq.data + rq.length);
                for (size_t at : bad) {
                    repaired[at] = 0;
                    repaired[at + 1] = 63;
                    repaired[at + 2] = 0;
                }
                use.data = repaired.data();
            }
        }
        if (fh.precision == 8) return dc3jpeg::DecodeTurbo(use);
        bool declined = true;
        if (fh.components == 1)
            if (HBITMAP bm = dc3jpeg::DecodeDct12Gray(use, &declined); !declined) return bm;
        return dc3jpeg::DecodeIjg12(use);
    }
    // Reached by Huffman lossless frames outside 2 to 16 bits and by DCT frames of neither 8 nor
    // 12 bits.
    char text[96];
    std::snprintf(text, sizeof text, "JPEG decoding failed: unsupported precision %d", fh.precision);
    DC3SetDecodeError(text);
    return 0;
}

HBITMAP DecodeBlock(HGLOBAL block, int tw, int th, bool asStored) {
    const SIZE_T size = block ? GlobalSize(block) : 0;
    // An empty or null block is never locked, so this early return owes no unlock.
    const void* p = size ? GlobalLock(block) : nullptr;
    if (!p) {
        DC3SetDecodeError("JPEG decoding failed: no data");
        return 0;
    }
    DecodeRequest rq;
    rq.data = static_cast<const uint8_t*>(p);
    rq.length = size;
    rq.targetWidth = tw;
    rq.targetHeight = th;
    rq.asStored = asStored;
    HBITMAP bm = Decode(rq);
    // The request points into the locked block, so unlocking has to wait until decoding is done.
    GlobalUnlock(block);
    return bm;
}

}  // namespace

// Lets other units reach the file-local Decode with a request of their own, including rgbImage and
// colours, which the entry points below leave at their defaults.
HBITMAP dc3jpeg::DecodeWith(const DecodeRequest& rq) { return Decode(rq); }

namespace {

int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace

HBITMAP DecodeJpegMemory(const BYTE* bytes, DWORD length, int targetWidth, int targetHeight) {
    DecodeRequest rq;
    rq.data = bytes;
    rq.length = length;
    rq.targetWidth = targetWidth;
    rq.targetHeight = targetHeight;
    return Decode(rq);
}

HBITMAP DecodeJpegHandle(HGLOBAL block, int targetWidth, int targetHeight) {
    return DecodeBlock(block, targetWidth, targetHeight, false);
}

HBITMAP DecodeJpegHandleRgb(HGLOBAL block, int targetWidth, int targetHeight) {
    return DecodeBlock(block, targetWidth, targetHeight, true);
}

HGLOBAL EncodeJpegLossless(const BITMAPINFO* header, const void* bits, int predictor, int pointTransform) {
    if (!header || !bits) {
        DC3SetDecodeError("JPEG encoding failed: no image");
        return 0;
    }
    // Out-of-range values are pulled in, not refused: predictor 0 becomes 1, point transform 20
    // becomes 15.
    predictor = Clamp(predictor, 1, 7);
    pointTransform = Clamp(pointTransform, 0, 15);
    switch (header->bmiHeader.biBitCount) {
    case 16: return dc3jpeg::EncodeLossless16(header, bits, predictor, pointTransform);
    case 8:
    case 24:
    case 32: return dc3jpeg::EncodeLossless8(header, bits, predictor, pointTransform);
    default: DC3SetDecodeError("JPEG encoding failed: unsupported bit count"); return 0;
    }
}

HGLOBAL EncodeJpegLossy(const BITMAPINFO* header, const void* bits, int quality) {
    if (!header || !bits) {
        DC3SetDecodeError("JPEG encoding failed: no image");
        return 0;
    }
    switch (header->bmiHeader.biBitCount) {
    case 16: return dc3jpeg::EncodeLossy12(header, bits, quality);
    case 8:
    case 24:
    case 32: return dc3jpeg::EncodeLossyTurbo(header, bits, quality);
    default: DC3SetDecodeError("JPEG encoding failed: unsupported bit count"); return 0;
    }
}
