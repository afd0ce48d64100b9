// Video objects (MPEG-2, H.264, HEVC): the encapsulated stream is taken out of
// the file by the toolkit and handed as bytes to the platform's media detector.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>
#include "kivra/codecs/DC3DecodeError.h"
#include "kivra/codecs/DC3DibHelpers.h"
#include "kivra/codecs/DC3FrameDecoder.h"
#include "kivra/dicom/DC3ListofAttributes.h"
#include "kivra/codecs/DC3PixelSource.h"
#include "kivra/dicom/DC3Reader.h"
#include "kivra/dicom/DC3Tags.h"
#include "kivra/dicom/DC3TransferSyntax.h"
#include "kivra/dicom/DC3istream.h"
#include "platform/media/mediadet.h"
#include "platform/win32/windows.h"

namespace {

// Turns the first picture of a video object into a bitmap or a packed DIB. Both entry points go
// through FirstPicture, which gathers the fragments of a pixel source into one byte stream and
// hands it to the media detector. DecodeVideoFrame then copies the result into a DIB section,
// while GrabVideoFrame opens a named file itself and passes the packed block on to its caller.
constexpr char kVideoScheme[] = "vdicommpeg2:";
constexpr HRESULT kInvalidMediaType = HRESULT(0x80040200);

int DetectorCodec(int codec) {
    switch (codec) {
    case DC3CodecMpeg2: return MEDIADET_MPEG2;
    case DC3CodecH264: return MEDIADET_H264;
    case DC3CodecHevc: return MEDIADET_HEVC;
    // Zero doubles as "not a video codec"; GrabVideoFrame tests for it before opening the pixel
    // data.
    default: return 0;
    }
}

HRESULT FirstPicture(const dc3pixel::PixelSource& source, int codec, BYTE** packed, DWORD* size) {
    std::vector<uint8_t> stream;
    if (!dc3pixel::ReadAllFragments(source, &stream)) return kInvalidMediaType;
    const HRESULT hr = MediaDetFirstPicture(stream.data(), stream.size(), DetectorCodec(codec), packed, size);
    if (FAILED(hr)) DC3SetDecodeError(MediaDetLastError());
    return hr;
}

}  // namespace

HBITMAP DecodeVideoFrame(const dc3pixel::PixelSource& source, int codec) {
    BYTE* packed = nullptr;
    DWORD size = 0;
    if (FAILED(FirstPicture(source, codec, &packed, &size))) return 0;
    BITMAPINFOHEADER h;
    std::memcpy(&h, packed, sizeof h);
    uint8_t* bits = nullptr;
    HBITMAP bm = dc3dib::CreateSection(h.biWidth, h.biHeight, h.biBitCount, nullptr, &bits);
    if (bm) {
        const int64_t image = orvo::DibRowStride(h.biWidth, h.biBitCount) * h.biHeight;
        const int64_t have = int64_t(size) - int64_t(sizeof h);
        // The smaller size bounds the copy on both sides: with 3000 bytes delivered for an image
        // of 3200, only 3000 are copied. Pixels are taken from straight behind the header, with no
        // colour table between.
        std::memcpy(bits, packed + sizeof h, size_t(have < image ? have : image));
    }
    // The section has its own copy by now, so the packed block goes even when no section could be
    // made.
    MediaDetFree(packed);
    return bm;
}

HRESULT GrabVideoFrame(const char* name, int /*frame: always the first picture*/, BYTE** packedDib, DWORD* size) {
    if (!name || !packedDib || !size) return E_POINTER;
    // sizeof counts the closing null, so 12 characters are compared, case-sensitively, and the
    // path starts at name + 12.
    if (std::strncmp(name, kVideoScheme, sizeof kVideoScheme - 1) != 0) return E_INVALIDARG;
    const char* path = name + sizeof kVideoScheme - 1;
    std::unique_ptr<DC3ifstream> in = OpenDataSetStream(path);
    if (!in) return E_INVALIDARG;
    DC3ListofAttributes ds;
    ReadDataSet(in.get(), &ds);
    const DC3TransferSyntax* ts = in->Syntax();
    dc3pixel::PixelSource source;
    if (!ts || !DetectorCodec(ts->codec) || !source.Open(in.get(), ds.FindAttribute(dc3tag::PixelData)))
        return kInvalidMediaType;
    BYTE* packed = nullptr;
    DWORD bytes = 0;
    const HRESULT hr = FirstPicture(source, ts->codec, &packed, &bytes);
    if (FAILED(hr)) return hr;
    // The old block is released only after success; every earlier return leaves *packedDib and
    // *size untouched. The caller must therefore initialise *packedDib before the first call.
    MediaDetFree(*packedDib);
    *packedDib = packed;
    *size = bytes;
    return S_OK;
}
