#include "kivra/codecs/DC3FrameDecoder.h"
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "kivra/dicom/DC3Attribute.h"
#include "kivra/codecs/DC3DecodeError.h"
#include "kivra/codecs/DC3DibHelpers.h"
#include "kivra/codecs/DC3FrameCodecs.h"
#include "kivra/codecs/DC3JpegCodec.h"
#include "kivra/codecs/DC3JpegCodecInternal.h"
#include "kivra/dicom/DC3ListofAttributes.h"
#include "kivra/dicom/DC3PaletteLut.h"
#include "kivra/codecs/DC3PixelSource.h"
#include "kivra/dicom/DC3Reader.h"
#include "kivra/dicom/DC3Tags.h"
#include "kivra/dicom/DC3TransferSyntax.h"
#include "kivra/dicom/DC3istream.h"
#include "kivra/pixels/Dib.h"
#include "kivra/pixels/DibLut.h"
#include "kivra/pixels/DibTransform.h"
#include "platform/win32/gdi_owner.h"
#include "platform/win32/global_lock.h"
#include "platform/win32/windows.h"

HBITMAP DecodeVideoFrame(const dc3pixel::PixelSource& source, int codec);  // DC3FrameVideo.cpp
// RLE colour of 16 or 32 bits a sample into an 8-bit-a-sample section (DC3RleDecoder.cpp).
int DecodeRleWideFrame(HGLOBAL block, const BITMAPINFOHEADER* header, void* bits, int bytesPerSample, int bitsStored);

namespace {

struct ImageInfo {
    uint16_t samples = 1, rows = 0, columns = 0, bitsAllocated = 16, bitsStored = 16, highBit = 15;
    uint16_t planar = 0, frames = 1;
    std::string photometric = "MONOCHROME2";
    DC3Attribute* pixelData = nullptr;

    bool Is(const char* prefix) const { return photometric.compare(0, std::strlen(prefix), prefix) == 0; }
    bool Palette() const { return samples == 1 && Is("PALETTE COLOR"); }
};

// YBR_ICT and YBR_RCT name JPEG 2000's own colour transforms, which its decoder undoes.
const char* const kPhotometrics[] = {"MONOCHROME1", "MONOCHROME2", "RGB",           "YBR_FULL_422", "YBR_PARTIAL_420",
                                     "YBR_FULL",    "ARGB",        "PALETTE COLOR", "YBR_ICT",      "YBR_RCT"};

HBITMAP Fail(const char* reason) {
    DC3SetDecodeError(reason);
    return 0;
}

bool ReadInfo(DC3ListofAttributes* ds, ImageInfo* im) {
    ds->GetUShortValue(dc3tag::SamplesPerPixel, &im->samples);
    if (const char* p = ds->GetText(dc3tag::PhotometricInterpretation, nullptr)) im->photometric = p;
    ds->GetUShortValue(dc3tag::BitsAllocated, &im->bitsAllocated);
    ds->GetUShortValue(dc3tag::BitsStored, &im->bitsStored);
    ds->GetUShortValue(dc3tag::HighBit, &im->highBit);
    ds->GetUShortValue(dc3tag::PlanarConfiguration, &im->planar);
    ds->GetUShortValue(dc3tag::NumberOfFrames, &im->frames);
    if (im->frames == 0) im->frames = 1;
    const bool hasRows = ds->GetUShortValue(dc3tag::Rows, &im->rows) == 0;
    const bool hasColumns = ds->GetUShortValue(dc3tag::Columns, &im->columns) == 0;
    im->pixelData = ds->FindAttribute(dc3tag::PixelData);
    if (!hasRows || !hasColumns || im->rows == 0 || im->columns == 0) return Fail("Rows or Columns missing"), false;
    if (!im->pixelData) return Fail("no Pixel Data"), false;
    if (im->samples != 1 && im->samples != 3 && im->samples != 4) return Fail("unsupported Samples per Pixel"), false;
    bool known = false;
    for (const char* p : kPhotometrics) known = known || im->Is(p);
    if (!known) return Fail("unsupported Photometric Interpretation"), false;
    if (im->highBit + 1 != im->bitsStored) return Fail("High Bit is not Bits Stored - 1"), false;
    return true;
}

// Colour samples wider than a byte (16 or 32 bits): shown at 8 bits a sample.
bool WideColour(const ImageInfo& im) { return im.samples > 1 && (im.bitsAllocated == 16 || im.bitsAllocated == 32); }

// Native and RLE data: 8-bit samples (1, 3 or 4 a pixel), 16-bit gray, or
// 16- and 32-bit colour. Other depths would give a wrong picture, so they fail here.
bool CheckSampleLayout(const ImageInfo& im) {
    if (WideColour(im)) {
        if (im.bitsStored < 8 || im.bitsStored > im.bitsAllocated) return Fail("Bits Stored not supported"), false;
        if (im.Is("YBR_FULL_422") || im.Is("YBR_PARTIAL_420"))
            return Fail("subsampled colour wider than 8 bits is not supported"), false;
        return true;
    }
    if (im.bitsAllocated != 8 && im.bitsAllocated != 16)
        return Fail(im.bitsAllocated == 1 ? "1-bit pixel data is not supported" : "Bits Allocated not supported"),
               false;
    if (im.bitsAllocated == 16 && im.samples != 1) return Fail("16-bit colour pixel data is not supported"), false;
    if (im.bitsStored > im.bitsAllocated) return Fail("Bits Stored exceeds Bits Allocated"), false;
    return true;
}

int BitCount(const ImageInfo& im) { return im.bitsAllocated > 8 && im.samples == 1 ? 16 : 8 * im.samples; }

// Wide samples to their top eight stored bits, in place of layout (planes and
// interleaving are kept as they are).
void NarrowSamples(const uint8_t* in, uint8_t* out, size_t count, int bytes, bool bigEndian, int bitsStored) {
    const uint64_t mask = (uint64_t(1) << bitsStored) - 1;
    const int shift = bitsStored - 8;
    for (size_t i = 0; i < count; ++i, in += bytes) {
        uint64_t v = 0;
        for (int b = 0; b < bytes; ++b) v |= uint64_t(in[bigEndian ? bytes - 1 - b : b]) << (8 * b);
        out[i] = uint8_t((v & mask) >> shift);
    }
}

void PaletteTable(const ImageInfo& im, int bitCount, DC3istream* stream, DC3ListofAttributes* ds, RGBQUAD* table,
                  const RGBQUAD** colours) {
    *colours = nullptr;
    if (im.Palette() && bitCount <= 8) {
        ReadPaletteLut(table, 256, stream, ds);
        *colours = table;
    }
}

void ConvertYbr(const ImageInfo& im, HBITMAP bm) {
    dc3dib::SectionView v;
    if (im.Is("YBR_FULL") && im.samples == 3 && dc3dib::View(bm, &v) && v.bits == 24) DibYbrToRgb(v.Info(), v.base);
}

// One frame's worth of file bytes, kept between calls so that paging through
// frames does not allocate (and fault in) a new buffer each time.
std::vector<uint8_t>& Scratch(size_t bytes) {
    thread_local std::vector<uint8_t> buffer;
    if (buffer.capacity() > (size_t(64) << 20) && bytes < buffer.capacity() / 4) std::vector<uint8_t>().swap(buffer);
    buffer.resize(bytes);
    return buffer;
}

// Source rows kept when Rows become height rows: the first of each run that maps to one output row.
bool KeepRow(int r, int height, int rows) {
    return r == 0 || int64_t(height) * (r - 1) / rows != int64_t(height) * r / rows;
}

// 1-bit gray (segmentations, masks): bits packed first pixel in the lowest
// bit, frames following each other without padding. Each pixel becomes an
// 8-bit sample of 0 or 255, so that the 8-bit window shows the mask black and
// white (a sample of 1 would be black under it); full size, the caller resizes.
HBITMAP DecodeOneBit(const ImageInfo& im, const dc3pixel::PixelSource& src, int frame, int byteOrder) {
    const int64_t pixels = int64_t(im.rows) * im.columns;
    const int64_t first = int64_t(frame - 1) * pixels;  // the frame's first bit
    // Big-endian OW keeps the bytes of each word swapped: read whole words.
    const bool words = byteOrder != 0 && im.pixelData->GetVR() && std::strcmp(im.pixelData->GetVR(), "OW") == 0;
    const int64_t from = words ? (first / 16) * 2 : first / 8;
    const int64_t to = words ? ((first + pixels + 15) / 16) * 2 : (first + pixels + 7) / 8;
    if (src.size < to)
        return Fail(frame > 1 ? "pixel data holds fewer frames than asked for"
                              : "pixel data is shorter than the image");
    std::vector<uint8_t>& packed = Scratch(size_t(to - from));
    if (!src.Read(from, packed.data(), to - from)) return Fail("pixel data cannot be read");
    if (words) {
        for (size_t i = 0; i + 1 < packed.size(); i += 2) std::swap(packed[i], packed[i + 1]);
    }
    uint8_t* bits = nullptr;
    HBITMAP bm = dc3dib::CreateSection(im.columns, im.rows, 8, nullptr, &bits);
    if (!bm) return 0;
    const int64_t stride = orvo::DibRowStride(im.columns, 8);
    int64_t bit = first - from * 8;
    for (int y = 0; y < im.rows; ++y) {
        uint8_t* row = bits + (im.rows - 1 - y) * stride;
        for (int x = 0; x < im.columns; ++x, ++bit) row[x] = ((packed[size_t(bit >> 3)] >> (bit & 7)) & 1) ? 255 : 0;
    }
    return bm;
}

// What NormalizePixelValues does to a frame of bitCount bits; false when it leaves it as it is.
struct NormalizeParams {
    uint16_t stored = 0, high = 0;
    bool isSigned = false;
    uint16_t mask = 0;
};

bool NormalizeParamsOf(DC3ListofAttributes* ds, int bitCount, NormalizeParams* p) {
    uint16_t allocated = 0;
    if (!ds || bitCount != 16 || ds->GetUShortValue(dc3tag::BitsAllocated, &allocated) != 0 || allocated != 16)
        return false;
    uint16_t stored = 0, high = 0, representation = 0;
    ds->GetUShortValue(dc3tag::BitsStored, &stored);
    ds->GetUShortValue(dc3tag::HighBit, &high);
    ds->GetUShortValue(dc3tag::PixelRepresentation, &representation);
    if ((stored == 16 && high == 15) || stored == 0 || stored >= 16 || high + 1 < stored) return false;
    p->stored = stored;
    p->high = high;
    p->isSigned = representation == 1;
    p->mask = GetOverlayBitMask(ds);
    return true;
}

// normalized: when given, full-size 16-bit frames are normalised while their
// rows are turned or copied into place (*normalized set then): one pass over
// the image fewer.
HBITMAP DecodeNative(DC3istream* stream, DC3ListofAttributes* ds, const ImageInfo& im, int frame, bool scaled,
                     int width, int height, int byteOrder, bool* normalized, Dib16RangeRows* range) {
    if (im.bitsAllocated == 1 && im.samples == 1 && im.bitsStored == 1) {
        dc3pixel::PixelSource src;
        return src.Open(stream, im.pixelData) ? DecodeOneBit(im, src, frame, byteOrder) : 0;
    }
    if (!CheckSampleLayout(im)) return 0;
    const bool ybr422 = im.Is("YBR_FULL_422") && im.samples == 3 && im.bitsAllocated == 8;
    if (ybr422 && (im.planar != 0 || (im.columns & 1)))
        return Fail("YBR_FULL_422 data needs an even width and interleaved samples");
    const int bitCount = BitCount(im);
    const int bytesPerSample = im.bitsAllocated / 8;
    const bool wide = WideColour(im);
    if (wide) scaled = false;  // narrowed whole; the caller resizes
    // Stored bytes per row: YBR_FULL_422 keeps two luminance and one pair of chroma bytes per two pixels.
    const int64_t rowBytes = ybr422 ? int64_t(im.columns) * 2 : int64_t(im.columns) * im.samples * bytesPerSample;
    const int64_t frameBytes = rowBytes * im.rows;  // frames and planes follow each other without padding

    dc3pixel::PixelSource src;
    if (!src.Open(stream, im.pixelData)) return 0;
    const int64_t start = int64_t(frame - 1) * frameBytes;
    if (src.size < start + frameBytes)
        return Fail(frame > 1 ? "pixel data holds fewer frames than asked for"
                              : "pixel data is shorter than the image");

    // Big-endian OW holds 8-bit samples in swapped byte pairs: read whole pairs and
    // swap them back (the frame may start inside a pair), never row by row.
    const bool pairs =
        byteOrder != 0 && bytesPerSample == 1 && im.pixelData->GetVR() && std::strcmp(im.pixelData->GetVR(), "OW") == 0;
    if (pairs) scaled = false;
    if (!scaled) {
        width = im.columns;
        height = im.rows;
    }
    RGBQUAD table[256];
    const RGBQUAD* colours;
    PaletteTable(im, bitCount, stream, ds, table, &colours);
    // Interleaved frames at full size set every pixel: the section is not zeroed
    // first (a full pass over it) and the row padding is cleared here instead.
    const bool fills = !scaled && !(im.planar != 0 && im.samples > 1);
    uint8_t* bits = nullptr;
    GdiObject bm(dc3dib::CreateSection(width, height, bitCount, colours, &bits, fills));
    if (!bm) return 0;
    const int64_t stride = orvo::DibRowStride(width, bitCount);
    if (fills) dc3dib::ZeroRowPadding(bits, width, height, bitCount);
    auto outRow = [&](int y) { return bits + (height - 1 - y) * stride; };

    NormalizeParams norm;
    // Rows of such a frame are final as they are written: normalised here, or
    // copied when they need no normalising.
    const bool finalRows = normalized && bitCount == 16 && !scaled && !wide;
    const bool normalizeRows = finalRows && NormalizeParamsOf(ds, bitCount, &norm);
    if (!finalRows) range = nullptr;
    // Rows are gathered a few rows after they are written, still in the cache:
    // read back at once, a row would wait for its own stores to land.
    constexpr int kGatherLag = 8;
    int gathered = 0;
    const auto gatherUpTo = [&](int rows) {
        for (; range && gathered < rows; ++gathered) range->Add(outRow(gathered), width);
    };
    // Stored rows already in the section's layout (8 bits, or 16 little-endian, no
    // padding): read in runs of rows into a buffer kept between calls, each row
    // copied (normalised) to its bottom-up place. Not read straight into the new
    // section: a read into pages the process has never handed the kernel costs
    // far more than the copy (ten times the whole decode in a virtual machine).
    if (fills && !pairs && !ybr422 && stride == rowBytes && (bitCount == 8 || (bitCount == 16 && byteOrder == 0))) {
        constexpr int64_t kRunBytes = int64_t(128) << 10;
        const int runRows = int(std::clamp<int64_t>(kRunBytes / std::max<int64_t>(rowBytes, 1), 1, height));
        std::vector<uint8_t>& run = Scratch(size_t(runRows * rowBytes));
        for (int y = 0; y < height; y += runRows) {
            const int n = std::min(runRows, height - y);
            if (!src.Read(start + y * rowBytes, run.data(), n * rowBytes)) return Fail("pixel data cannot be read");
            for (int k = 0; k < n; ++k) {
                const uint8_t* from = run.data() + k * rowBytes;
                if (normalizeRows) {
                    DibNormalize16Row(outRow(y + k), from, width, norm.stored, norm.high, norm.isSigned, norm.mask);
                } else {
                    std::memcpy(outRow(y + k), from, size_t(rowBytes));
                }
                gatherUpTo(y + k + 1 - kGatherLag);
            }
        }
        gatherUpTo(height);
        if (finalRows) *normalized = true;
        return bm.Release();
    }

    const int64_t lead = pairs ? (start & 1) : 0;
    const int64_t span =
        pairs ? std::min((frameBytes + lead + 1) & ~int64_t(1), src.size - (start - lead)) : frameBytes;
    std::vector<uint8_t>& scratch = Scratch(size_t(scaled ? rowBytes : span + 1));
    if (!scaled && !src.Read(start - lead, scratch.data(), span)) return Fail("pixel data cannot be read");
    if (pairs) {
        for (int64_t i = 0; i + 1 < span; i += 2) std::swap(scratch[size_t(i)], scratch[size_t(i + 1)]);
    }
    uint8_t* frameData = scratch.data() + lead;
    // Wide colour samples become 8-bit samples in the same layout first.
    std::vector<uint8_t> narrowed;
    int64_t dataRowBytes = rowBytes;
    if (wide) {
        narrowed.resize(size_t(frameBytes / bytesPerSample));
        NarrowSamples(frameData, narrowed.data(), narrowed.size(), bytesPerSample, byteOrder != 0, im.bitsStored);
        frameData = narrowed.data();
        dataRowBytes = rowBytes / bytesPerSample;
    }

    if (im.planar != 0 && im.samples > 1) {
        // Planes follow each other: plane p lands in byte (samples - 1 - p), red last.
        const uint8_t* plane = frameData;
        for (int p = 0; p < im.samples; ++p) {
            for (int y = 0; y < im.rows; ++y) {
                uint8_t* d = outRow(y) + (im.samples - 1 - p);
                for (int x = 0; x < im.columns; ++x, d += im.samples) *d = *plane++;
            }
        }
        ConvertYbr(im, bm.Get());
        return bm.Release();
    }

    std::vector<uint8_t> expanded;
    if (ybr422) expanded.resize(size_t(im.columns) * 3);
    int outY = 0;
    for (int r = 0; r < im.rows && outY < height; ++r) {
        if (scaled && !KeepRow(r, height, im.rows)) continue;
        uint8_t* row = scaled ? frameData : frameData + r * dataRowBytes;
        if (scaled && !src.Read(start + r * rowBytes, row, rowBytes)) return Fail("pixel data cannot be read");
        if (bytesPerSample == 2 && byteOrder != 0 && !wide) {
            for (int64_t i = 0; i + 1 < rowBytes; i += 2) std::swap(row[i], row[i + 1]);
        }
        if (ybr422) {
            // Y0 Y1 Cb Cr -> (Y0 Cb Cr)(Y1 Cb Cr), in the order ResampleRow reverses.
            uint8_t* e = expanded.data();
            for (int x = 0; x < im.columns; x += 2, row += 4, e += 6) {
                e[0] = row[0], e[1] = row[2], e[2] = row[3];
                e[3] = row[1], e[4] = row[2], e[5] = row[3];
            }
            row = expanded.data();
        }
        if (normalizeRows)
            DibNormalize16Row(outRow(outY), row, width, norm.stored, norm.high, norm.isSigned, norm.mask);
        else ResampleRow(outRow(outY), width, row, im.columns, bitCount);
        ++outY;
        gatherUpTo(outY - kGatherLag);
    }
    gatherUpTo(outY);
    if (bitCount == 24) ConvertYbr(im, bm.Get());
    if (finalRows) *normalized = true;
    return bm.Release();
}

HBITMAP DecodeRle(DC3istream* stream, DC3ListofAttributes* ds, const ImageInfo& im, int frame) {
    if (!CheckSampleLayout(im)) return 0;
    const GlobalMemory block(ReadEncapsulatedFrame(stream, ds, frame));
    if (!block) return 0;
    const int bitCount = BitCount(im);
    RGBQUAD table[256];
    const RGBQUAD* colours;
    PaletteTable(im, bitCount, stream, ds, table, &colours);
    uint8_t* bits = nullptr;
    GdiObject bm(dc3dib::CreateSection(im.columns, im.rows, bitCount, colours, &bits));
    if (!bm) return 0;
    BITMAPINFOHEADER h;
    DibInitHeader(&h, im.columns, im.rows, bitCount);
    const bool ok = WideColour(im) ? DecodeRleWideFrame(block.Get(), &h, bits, im.bitsAllocated / 8, im.bitsStored)
                                   : DecodeRleFrame(block.Get(), &h, bits, im.rows, im.columns);
    if (!ok) return 0;
    ConvertYbr(im, bm.Get());
    return bm.Release();
}

HBITMAP DecodeJpeg(DC3istream* stream, DC3ListofAttributes* ds, const ImageInfo& im, int frame, bool lossless,
                   int width, int height) {
    const GlobalMemory block(ReadEncapsulatedFrame(stream, ds, frame));
    if (!block) return 0;
    const GlobalLockScope<const uint8_t> data{block.Get()};
    dc3jpeg::DecodeRequest rq;
    rq.length = GlobalSize(block.Get());
    rq.data = data.Get();
    rq.targetWidth = width;
    rq.targetHeight = height;
    rq.rgbImage = im.samples == 3 && im.Is("RGB");
    RGBQUAD table[256];
    if (lossless) {
        rq.asStored = im.samples == 3 && im.Is("RGB");
        if (im.Palette()) {
            ReadPaletteLut(table, 256, stream, ds);
            rq.colours = table;
        }
    }
    return rq.data ? dc3jpeg::DecodeWith(rq) : Fail("frame cannot be read");
}

// JPEG-LS and JPEG 2000: the codec makes the frame; the target size only lets
// JPEG 2000 skip resolution levels (the caller resizes).
HBITMAP DecodeLsOr2000(DC3istream* stream, DC3ListofAttributes* ds, const ImageInfo& im, int frame, bool j2k, int width,
                       int height) {
    if (!CheckSampleLayout(im)) return 0;
    const GlobalMemory block(ReadEncapsulatedFrame(stream, ds, frame));
    if (!block) return 0;
    FrameLayout layout;
    layout.rows = im.rows;
    layout.columns = im.columns;
    layout.samples = im.samples;
    layout.bitCount = BitCount(im);
    if (j2k) {
        layout.targetWidth = width;
        layout.targetHeight = height;
    }
    RGBQUAD table[256];
    PaletteTable(im, layout.bitCount, stream, ds, table, &layout.colours);
    HBITMAP bm = 0;
    {
        const GlobalLockScope<const uint8_t> data{block.Get()};
        bm = !data ? Fail("frame cannot be read")
             : j2k ? DecodeJpeg2000Frame(data.Get(), data.Size(), layout)
                   : DecodeJpegLsFrame(data.Get(), data.Size(), layout);
    }
    if (bm) ConvertYbr(im, bm);
    return bm;
}

constexpr const char* kUndecodable = "the transfer syntax's pixel data cannot be decoded";

}  // namespace

void SetStreamTransferSyntax(DC3istream* stream, DC3ListofAttributes* ds) {
    if (!stream || !ds) return;
    const char* uid = ds->GetText(dc3tag::TransferSyntaxUID, nullptr);
    if (!uid || !LookupTransferSyntax(uid)) return;
    stream->SetPendingSyntax(FindTransferSyntax(uid));
    stream->SwitchToPendingSyntax();
}

namespace {

HBITMAP DecodeFrameImpl(DC3istream* stream, DC3ListofAttributes* ds, int frame, int targetWidth, int targetHeight,
                        bool* normalized, Dib16RangeRows* range = nullptr) {
    DC3ClearDecodeError();
    if (!ds) return Fail("no data set");
    ImageInfo im;
    if (!ReadInfo(ds, &im)) return 0;
    if (frame < 1 || frame > im.frames) return Fail("frame number out of range");
    SetStreamTransferSyntax(stream, ds);

    int width = targetWidth, height = targetHeight;
    bool scaled = false;
    if (width > 0 && height > 0 && height < im.rows && width < im.columns && im.planar == 0) {
        FitSize(&width, &height, im.columns, im.rows);
        scaled = true;
    }
    const DC3TransferSyntax* ts = stream ? stream->Syntax() : nullptr;
    if (!ts) return Fail("no transfer syntax");
    const bool j2k = ts->codec == DC3CodecJpeg2000 || ts->codec == DC3CodecJpeg2000Lossless;
    if ((im.Is("YBR_ICT") || im.Is("YBR_RCT")) && !j2k) return Fail("unsupported Photometric Interpretation");

    HBITMAP bm = 0;
    switch (ts->codec) {
    case DC3CodecNative:
    case DC3CodecDeflate:  // the stream holds the inflated data set
        bm = ts->native ? DecodeNative(stream, ds, im, frame, scaled, width, height, ts->byteOrder, normalized, range)
                        : Fail(kUndecodable);
        break;
    case DC3CodecJpegLossy: bm = DecodeJpeg(stream, ds, im, frame, false, width, height); break;
    case DC3CodecJpegLossless: bm = DecodeJpeg(stream, ds, im, frame, true, 0, 0); break;
    case DC3CodecRle: bm = DecodeRle(stream, ds, im, frame); break;
    case DC3CodecJpegLsNear:
    case DC3CodecJpegLsLossless: bm = DecodeLsOr2000(stream, ds, im, frame, false, 0, 0); break;
    case DC3CodecJpeg2000:
    case DC3CodecJpeg2000Lossless:
        bm = DecodeLsOr2000(stream, ds, im, frame, true, scaled ? width : 0, scaled ? height : 0);
        break;
    case DC3CodecMpeg2:
    case DC3CodecH264:
    case DC3CodecHevc: {
        // The first picture, whatever frame is asked for.
        dc3pixel::PixelSource src;
        bm = src.Open(stream, im.pixelData) ? DecodeVideoFrame(src, ts->codec) : 0;
        break;
    }
    default: bm = Fail(kUndecodable); break;
    }
    if (bm && width > 0 && height > 0) {
        bm = ResizeDibSection(GdiObject(bm), width, height);
        if (!bm) return 0;
    }
    if (bm) DC3ClearDecodeError();
    return bm;
}

}  // namespace

HBITMAP DecodeDicomFrame(DC3istream* stream, DC3ListofAttributes* ds, int frame, int targetWidth, int targetHeight) {
    return DecodeFrameImpl(stream, ds, frame, targetWidth, targetHeight, nullptr);
}

HBITMAP DecodeFrameNormalizing(DC3istream* stream, DC3ListofAttributes* ds, int frame, bool* normalized,
                               Dib16RangeRows* range) {
    bool done = false;
    HBITMAP bm = DecodeFrameImpl(stream, ds, frame, 0, 0, &done, range);
    if (normalized) *normalized = bm && done;
    return bm;
}

HBITMAP DecodeFrame(DC3istream* stream, DC3ListofAttributes* ds, int frame) {
    return DecodeDicomFrame(stream, ds, frame, 0, 0);
}

HBITMAP DecodeFirstFrame(DC3istream* stream, DC3ListofAttributes* ds) { return DecodeFrame(stream, ds, 1); }

HBITMAP DecodeFrameFromFile(const char* fileName, DC3ListofAttributes* ds, int frame, int targetWidth,
                            int targetHeight) {
    // Positioned past the meta group in the data set's syntax (deflated data sets inflated).
    std::unique_ptr<DC3ifstream> in = fileName ? OpenDataSetStream(fileName) : nullptr;
    if (!in) return Fail("file cannot be opened as DICOM");
    HBITMAP bm = DecodeDicomFrame(in.get(), ds, frame, targetWidth, targetHeight);
    in->Close();
    return bm;
}

void ResampleRow(void* destination, int d, const void* source, int s, int bitCount) {
    auto* dst = static_cast<uint8_t*>(destination);
    const auto* src = static_cast<const uint8_t*>(source);
    if (d <= 0 || s <= 0) return;
    if ((bitCount == 8 || bitCount == 16) && s == d) {
        std::memcpy(dst, src, size_t(d) * (bitCount / 8));
        return;
    }
    if (bitCount == 24 && s == d) {
        dc3dib::ReverseTriples(dst, src, d);
        return;
    }
    const int n = bitCount / 8;
    int64_t e = 2 * int64_t(s) - d;
    int i = 0;
    for (int k = 0; k < d; ++k, dst += n) {
        const uint8_t* p = src + int64_t(i < s ? i : s - 1) * n;
        for (int b = 0; b < n; ++b) dst[b] = n >= 3 ? p[n - 1 - b] : p[b];
        while (e >= 0) {
            ++i;
            e -= 2 * int64_t(d);
        }
        e += 2 * int64_t(s);
    }
}

HBITMAP ResizeDibSection(GdiObject bitmap, int width, int height) {
    dc3dib::SectionView v;
    if (!dc3dib::View(bitmap.Get(), &v)) return Fail("not a DIB section");
    int w = width, h = height;
    FitSize(&w, &h, v.width, v.height);
    if (w == v.width && h == v.height) return bitmap.Release();
    return dc3dib::ResampleFitted(bitmap.Get(), width, height);
}

uint16_t GetOverlayBitMask(DC3ListofAttributes* ds) {
    if (!ds) return 0;
    uint16_t allocated = 0, stored = 0, high = 0;
    ds->GetUShortValue(dc3tag::BitsAllocated, &allocated);
    ds->GetUShortValue(dc3tag::BitsStored, &stored);
    ds->GetUShortValue(dc3tag::HighBit, &high);
    if (allocated != 16 || (stored == 16 && high == 15)) return 0;
    uint16_t mask = 0;
    for (uint16_t g = 0x6000; g <= 0x601E; g += 2) {
        uint16_t bitsAllocated = 0, position = 0;
        if (ds->GetUShortValue(DC3Tag(g, 0x0100), &bitsAllocated) != 0 || bitsAllocated != 16) continue;
        if (ds->GetUShortValue(DC3Tag(g, 0x0102), &position) == 0 && position >= stored && position <= 15)
            mask = uint16_t(mask | (1u << position));
    }
    return mask;
}

int NormalizePixelValues(DC3ListofAttributes* ds, const BITMAPINFOHEADER* header, void* bits) {
    if (!ds || !header || !bits) return -1;
    uint16_t allocated = 0;
    const int code = ds->GetUShortValue(dc3tag::BitsAllocated, &allocated);
    if (code != 0 || allocated != 16) return code;
    NormalizeParams p;
    if (!NormalizeParamsOf(ds, header->biBitCount, &p)) return 0;
    DibNormalize16KeepBits(reinterpret_cast<const BITMAPINFO*>(header), bits, p.stored, p.high, p.isSigned, p.mask);
    return 0;
}
