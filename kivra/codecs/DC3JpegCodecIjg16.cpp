// IJG 6b, 16-bit samples: lossless decoding of 9- to 16-bit data and 16-bit lossless encoding.
#include <cstdio>
extern "C" {
#include <gdcmjpeg/16/jpeglib.h>
#include <gdcmjpeg/16/jerror.h>
}
#define JPEG_GLUE_TURBO 0
#include "kivra/codecs/DC3JpegCodecGlue.inc"

namespace dc3jpeg {

HBITMAP DecodeIjg16(const DecodeRequest& request) { return DecodeImpl(request); }

HGLOBAL EncodeLossless16(const BITMAPINFO* header, const void* bits, int predictor, int pointTransform) {
    EncodeParams p;
    p.lossless = true;
    p.predictor = predictor;
    p.pointTransform = pointTransform;
    p.precision = 16;
    return EncodeImpl(header, bits, p);
}

}  // namespace dc3jpeg
