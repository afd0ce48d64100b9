// libjpeg-turbo: 8-bit DCT decoding (with its SIMD paths) and 8-bit lossy encoding.
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
#define JPEG_GLUE_TURBO 1
#include "kivra/codecs/DC3JpegCodecGlue.inc"

namespace dc3jpeg {

HBITMAP DecodeTurbo(const DecodeRequest& request) { return DecodeImpl(request); }

HGLOBAL EncodeLossyTurbo(const BITMAPINFO* header, const void* bits, int quality) {
    EncodeParams p;
    p.quality = quality;
    return EncodeImpl(header, bits, p);
}

}  // namespace dc3jpeg
