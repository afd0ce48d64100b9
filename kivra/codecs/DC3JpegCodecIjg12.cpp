// IJG 6b, 12-bit samples: 12-bit DCT (extended process) decoding and encoding.
#include <cstdio>
extern "C" {
#include <gdcmjpeg/12/jpeglib.h>
#include <gdcmjpeg/12/jerror.h>
}
#define JPEG_GLUE_TURBO 0
#include "kivra/codecs/DC3JpegCodecGlue.inc"

namespace dc3jpeg {

HBITMAP DecodeIjg12(const DecodeRequest& request) { return DecodeImpl(request); }

HGLOBAL EncodeLossy12(const BITMAPINFO* header, const void* bits, int quality) {
    EncodeParams p;
    p.quality = quality;
    p.precision = 12;
    return EncodeImpl(header, bits, p);
}

}  // namespace dc3jpeg
