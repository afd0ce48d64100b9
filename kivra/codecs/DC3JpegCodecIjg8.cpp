// IJG 6b, 8-bit samples: lossless (process 14) decoding and encoding.
#include <cstdio>
extern "C" {
#include <gdcmjpeg/8/jpeglib.h>
#include <gdcmjpeg/8/jerror.h>
}
#define JPEG_GLUE_TURBO 0
#include "kivra/codecs/DC3JpegCodecGlue.inc"

namespace dc3jpeg {

HBITMAP DecodeIjg8(const DecodeRequest& request) { return DecodeImpl(request); }

HGLOBAL EncodeLossless8(const BITMAPINFO* header, const void* bits, int predictor, int pointTransform) {
    EncodeParams p;
    p.lossless = true;
    p.predictor = predictor;
    p.pointTransform = pointTransform;
    return EncodeImpl(header, bits, p);
}

}  // namespace dc3jpeg
