/*
 * Stores a DIB as the Pixel Data of a DICOM data set and writes the set to a file.
 * SaveGlobalDibAsDicom locks and measures a global DIB, SaveImageAsDicom turns exceptions into
 * FALSE, and Save picks the transfer syntax, fits the image attributes to the DIB, builds the
 * pixels and writes. JPEG syntaxes encode the frame in memory, while native ones stream rows from
 * a DC3ImageRowFeed that must outlive the write. Lossy 16-bit images are first mapped into 12
 * bits, with the rescale values adjusted to match. The caller's data set is modified, and may stay
 * so after a failed save.
 */
#include "kivra/imagefile/SaveImageAsDicom.h"

#include <cstring>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "kivra/dicom/DC3ListofAttributes.h"
#include "kivra/codecs/DC3JpegCodec.h"
#include "kivra/dicom/DC3PaletteLut.h"
#include "kivra/dicom/DC3PixelData.h"
#include "kivra/dicom/DC3StringAttribute.h"
#include "kivra/dicom/DC3Tags.h"
#include "kivra/dicom/DC3TransferSyntax.h"
#include "kivra/dicom/DC3UnsignedShort.h"
#include "kivra/dicom/DC3Writer.h"
#include "kivra/pixels/Dib.h"
#include "kivra/pixels/DibLut.h"
#include "kivra/pixels/GeometryHelpers.h"
#include "platform/win32/global_lock.h"
#include "platform/win32/windows.h"

namespace {

// A null text has no prefix, so the result of GetText can be passed directly.
bool StartsWith(const char* text, const char* prefix) {
    return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool EqualNoCase(const char* a, const char* b) {
    // Setting bit 0x20 folds the case of ASCII letters. The loop stops at the shorter string's
    // end, and the last test then refuses a mere prefix such as "ORIG" for "ORIGINAL".
    for (; *a && *b; ++a, ++b)
        if ((*a | 0x20) != (*b | 0x20)) return false;
    return *a == *b;
}

void SetUShort(DC3ListofAttributes* ds, DC3Tag tag, int value) {
    // The data set takes over the new attribute. The value is cut to its low 16 bits.
    ds->ReplaceAttribute(new DC3UnsignedShort(tag, uint16_t(value)));
}

// A double as text streams print it by default (6 significant digits).
std::string DefaultDouble(double v) {
    // Six digits keep the text short, as in -1.23457e-05, within the 16 characters a Decimal
    // String may have.
    std::ostringstream s;
    s << v;
    std::string t = s.str();
    if (t.size() > 30) t.resize(30);
    return t;
}

}  // namespace

// Changes the first value from ORIGINAL to DERIVED and keeps the rest: ORIGINAL\PRIMARY\AXIAL
// becomes DERIVED\PRIMARY\AXIAL. A missing Image Type, or one with another first value, is left
// alone.
void MarkImageTypeDerived(DC3ListofAttributes* ds) {
    if (!ds) return;
    DC3Attribute* a = ds->FindAttribute(dc3tag::ImageType);
    if (!a) return;
    std::vector<std::string> values;
    a->Rewind();
    for (; a->HasCurrent(); a->Next()) {
        const char* t = a->GetText();
        // The texts are copied because the attribute they come from is replaced below.
        values.emplace_back(t ? t : "");
    }
    if (values.empty() || !EqualNoCase(values[0].c_str(), "ORIGINAL")) return;
    values[0] = "DERIVED";
    // These pointers refer into values, so they are collected after its last change.
    std::vector<const char*> texts;
    for (const std::string& v : values) texts.push_back(v.c_str());
    ds->ReplaceAttribute(new DC3CodeString(dc3tag::ImageType, uint32_t(texts.size()), texts.data()));
}

// Adjusts the requested syntax to what the pixels and the encoders allow. The caller owns the
// result. A null or empty uid is looked up as null.
DC3TransferSyntax* ChooseOutputTransferSyntax(const char* uid, DC3ListofAttributes* ds, const BITMAPINFO* header) {
    std::string chosen = uid ? uid : "";
    if (header && header->bmiHeader.biBitCount == 16) {
        // Baseline JPEG holds 8 bits only; 12-bit extended takes 16-bit images.
        if (chosen == "1.2.840.10008.1.2.4.50") chosen = "1.2.840.10008.1.2.4.51";
        // Palette indices are labels, not intensities. Lossy coding or the mapping to 12 bits
        // would turn them into other colours, so such images are stored as explicit little endian
        // whatever was asked for.
        if (ds && StartsWith(ds->GetText(dc3tag::PhotometricInterpretation, ""), "PALETTE COLOR"))
            chosen = "1.2.840.10008.1.2.1";
    }
    // No RLE encoder: RLE requests are stored natively.
    if (chosen == "1.2.840.10008.1.2.5") chosen = "1.2.840.10008.1.2.1";
    return FindTransferSyntax(chosen.empty() ? nullptr : chosen.c_str());
}

// Makes the attributes that describe the pixels agree with the DIB and the chosen syntax. Returns
// 0 for DIBs below 8 bits. It must run before EncodePixelData, which overwrites some of these
// values for lossy 16-bit images.
int SetImagePixelModule(DC3ListofAttributes* ds, const DC3TransferSyntax* syntax, const BITMAPINFO* header) {
    if (!ds || !header) return 0;
    const BITMAPINFOHEADER& h = header->bmiHeader;
    const int bits = h.biBitCount;
    if (bits < 8) return 0;
    // A negative height marks a top-down DIB: -512 is stored as 512 rows.
    SetUShort(ds, dc3tag::Rows, h.biHeight < 0 ? -h.biHeight : h.biHeight);
    SetUShort(ds, dc3tag::Columns, h.biWidth);

    std::string present;
    bool hasText = false;
    if (const char* t = ds->GetText(dc3tag::PhotometricInterpretation, nullptr)) {
        // Copied now, as the attribute that holds the text is replaced further down.
        present = t;
        hasText = true;
    }
    // A 16-bit DIB has no colour table to look at, so the old photometric text decides, and a
    // missing text counts as gray.
    bool gray =
        bits == 16 ? (!hasText || StartsWith(present.c_str(), "MONOCHROME")) : DibIsGrayPalette(header) != FALSE;
    const bool lossy = syntax && syntax->codec == DC3CodecJpegLossy;
    int samples = 1, sampleBits = bits;
    std::string photometric;
    // Lossy JPEG cannot keep palette indices intact, so a coloured 8-bit image is described as
    // three samples of 8 bits, like true colour.
    if (bits == 24 || bits == 32 || (!gray && lossy)) {
        samples = 3;
        sampleBits = 8;
        photometric = lossy ? "YBR_FULL_422" : "RGB";
        SetUShort(ds, dc3tag::PlanarConfiguration, 0);
    } else {
        // An existing MONOCHROME1 is kept, since replacing it by MONOCHROME2 would invert the
        // display.
        if (gray) photometric = StartsWith(present.c_str(), "MONOCHROME") ? present : "MONOCHROME2";
        else photometric = StartsWith(present.c_str(), "PALETTE") ? present : "PALETTE COLOR";
        // Planar Configuration describes colour data only.
        ds->RemoveAttribute(dc3tag::PlanarConfiguration);
    }
    SetUShort(ds, dc3tag::SamplesPerPixel, samples);
    SetUShort(ds, dc3tag::BitsAllocated, sampleBits);
    SetUShort(ds, dc3tag::BitsStored, sampleBits);
    SetUShort(ds, dc3tag::HighBit, sampleBits - 1);
    // Kept when present, so that signed pixels are still read as signed.
    if (!ds->FindAttribute(dc3tag::PixelRepresentation)) SetUShort(ds, dc3tag::PixelRepresentation, 0);
    ds->ReplaceAttribute(new DC3CodeString(dc3tag::PhotometricInterpretation, photometric.c_str()));

    // The palette must match the photometric text: it is removed for other kinds and rebuilt from
    // the DIB for 8 bits. A 16-bit palette image keeps the lookup tables already in the data set.
    if (!StartsWith(photometric.c_str(), "PALETTE")) {
        RemovePaletteLut(ds);
    } else if (bits == 8) {
        RGBQUAD table[256] = {};
        const RGBQUAD* colours = DibColorTableOrNull(header);
        UINT count = DibColorCount(header);
        // Shorter colour tables are filled up with black to 256 entries.
        if (colours) std::memcpy(table, colours, sizeof(RGBQUAD) * (count < 256 ? count : 256));
        WritePaletteLut(table, 256, ds);
    }
    return 1;
}

// Finds the range of source values to keep, sets the 12-bit range it is mapped to, and rewrites
// the rescale attributes so that stored values still yield the same real values. For other depths
// the data set is untouched and both ranges are 0..255. Each output pointer may be null.
void PrepareLossy12Bit(DC3ListofAttributes* ds, const BITMAPINFO* header, const void* bits, int* sourceLow,
                       int* sourceHigh, int* targetLow, int* targetHigh, int* pixelRepresentation) {
    int lo = 0, hi = 255, tlo = 0, thi = 255, rep = 0;
    if (ds && header && bits && header->bmiHeader.biBitCount == 16) {
        rep = ds->GetInt(dc3tag::PixelRepresentation, 0);
        float intercept = ds->GetFloat(dc3tag::RescaleIntercept, 0.0f);
        float slope = ds->GetFloat(dc3tag::RescaleSlope, 1.0f);
        // The slope is a divisor below, so 0 is replaced by 1.
        if (slope == 0.0f) slope = 1.0f;
        const BOOL isSigned = rep == 1;
        int32_t padding = 0;
        // Padding pixels are left out of the range. A fill value far below the image would
        // otherwise use up much of the 12 bits.
        if (ds->GetIntValue(dc3tag::PixelPaddingValue, &padding) == 0)
            DibMinMax16Excluding(header, bits, &lo, &hi, padding, isSigned);
        else DibMinMax16(header, bits, &lo, &hi, isSigned);
        if (std::strcmp(ds->GetText(dc3tag::SOPClassUID, ""), "1.2.840.10008.5.1.4.1.1.2") == 0) {
            // CT: at least -1000..1500 HU, widened to the data so that bone, metal
            // and air outside that window are not clipped.
            int ctLo = ToLong((-1000.0f - intercept) / slope);  // any slope the file gives
            int ctHi = ToLong((1500.0f - intercept) / slope);
            if (ctLo > ctHi) std::swap(ctLo, ctHi);
            if (lo > hi) {  // nothing counted
                lo = ctLo;
                hi = ctHi;
            }
            if (ctLo < lo) lo = ctLo;
            if (ctHi > hi) hi = ctHi;
        }
        if (lo > hi) lo = hi = 0;
        if (hi == lo) ++hi;  // a flat image still gets a usable slope
        // These three refer to the old pixel values and would be wrong after the mapping.
        ds->RemoveAttribute(dc3tag::PixelPaddingValue);
        ds->RemoveAttribute(dc3tag::SmallestImagePixelValue);
        ds->RemoveAttribute(dc3tag::LargestImagePixelValue);
        // Replaces the 16-bit description that SetImagePixelModule has written. The mapped values
        // are unsigned, whatever the source was.
        SetUShort(ds, dc3tag::BitsStored, 12);
        SetUShort(ds, dc3tag::HighBit, 11);
        SetUShort(ds, dc3tag::BitsAllocated, 16);
        SetUShort(ds, dc3tag::PixelRepresentation, 0);
        // Leaves 32 unused values at each end of 0..4095.
        tlo = 32;
        thi = 4063;
        float e = intercept + slope * float(lo);
        // The factor is 1 / 4031, the width of 32..4063. For lo 24, hi 2524, slope 1 and intercept
        // -1024, e is -1000, the new slope about 0.6202 and the new intercept about -1019.85.
        // Stored 32 then gives -1000 and 4063 gives 1500.
        float newSlope = (intercept + slope * float(hi) - e) * 0.000248077412834391f;
        float newIntercept = e - 32.0f * newSlope;
        ds->ReplaceAttribute(new DC3DecimalString(dc3tag::RescaleSlope, DefaultDouble(newSlope).c_str()));
        ds->ReplaceAttribute(new DC3DecimalString(dc3tag::RescaleIntercept, DefaultDouble(newIntercept).c_str()));
    }
    if (sourceLow) *sourceLow = lo;
    if (sourceHigh) *sourceHigh = hi;
    if (targetLow) *targetLow = tlo;
    if (targetHigh) *targetHigh = thi;
    if (pixelRepresentation) *pixelRepresentation = rep;
}

// Takes the ranges from PrepareLossy12Bit. Only 16-bit images are mapped, and that happens in a
// copy, so the caller's pixels stay as they are. Returns 0 when the input or the copy is missing.
HGLOBAL EncodeJpegLossyMapped(DC3ListofAttributes*, const BITMAPINFO* header, const void* bits, int sourceLow,
                              int sourceHigh, int targetLow, int targetHigh, int pixelRepresentation, int quality) {
    if (!header || !bits) return 0;
    if (header->bmiHeader.biBitCount != 16) return EncodeJpegLossy(header, bits, quality);
    const GlobalMemory copy(DibAllocGlobal(header, TRUE));
    // Declared after the copy, so the lock is released before the memory is.
    const GlobalLockScope<BITMAPINFO> lock{copy.Get()};
    BITMAPINFO* info = lock.Get();
    if (!info) return 0;
    DibCopyRoi16(info, DibBits(info), header, bits, nullptr, sourceLow, sourceHigh, targetLow, targetHigh,
                 pixelRepresentation == 1);
    return EncodeJpegLossy(info, DibBits(info), quality);
}

namespace {

// Native pixel values pulled row by row from the top image row down: 8-bit rows as
// bytes, 16-bit rows as words, 24- and 32-bit rows as red-green-blue bytes.
class DC3ImageRowFeed {
public:
    // Must succeed before ValueLength or Source is used. Refuses depths other than 8, 16, 24 and
    // 32 bits.
    bool Open(const BITMAPINFO* header, const void* bits) {
        rows_ = DibRows(header, bits);
        if (!rows_) return false;
        const int b = rows_.bitCount;
        if (b != 8 && b != 16 && b != 24 && b != 32) return false;
        unit_ = b == 16 ? 2 : 1;
        rowBytes_ = size_t(rows_.width) * (b == 16 ? 2 : b == 8 ? 1 : 3);
        row_.assign(rowBytes_, 0);
        next_ = 0;
        // A position at the row's end marks the buffer as used up, so the first Read fetches row
        // 0.
        pos_ = rowBytes_;
        return true;
    }
    // Rows x columns x bits x samples / 8, padded to even.
    uint64_t ValueLength() const {
        // Rows count without DIB padding: 5 x 5 pixels of 24 bits are 75 bytes, made 76.
        uint64_t n = uint64_t(rowBytes_) * uint64_t(rows_.height);
        return n + (n & 1);
    }
    DC3FrameSource Source() {
        DC3FrameSource s;
        // The source points back to this object, which must neither move nor go away while it is
        // read.
        s.user = this;
        s.read = &Read;
        return s;
    }

private:
    // Here maximum and the result count units, which are words for 16-bit images and bytes
    // otherwise. Delivers across row ends until the request is met or the rows run out, and
    // returns -1 when nothing is left.
    static int32_t Read(void* user, void* out, int32_t maximum) {
        auto* self = static_cast<DC3ImageRowFeed*>(user);
        uint8_t* dst = static_cast<uint8_t*>(out);
        int32_t delivered = 0;
        while (delivered < maximum) {
            if (self->pos_ >= self->rowBytes_ && !self->FillRow()) break;
            size_t units = (self->rowBytes_ - self->pos_) / self->unit_;
            if (units > size_t(maximum - delivered)) units = size_t(maximum - delivered);
            std::memcpy(dst + size_t(delivered) * self->unit_, self->row_.data() + self->pos_, units * self->unit_);
            self->pos_ += units * self->unit_;
            delivered += int32_t(units);
        }
        return delivered > 0 ? delivered : -1;
    }
    // Loads the next row into row_ and rewinds pos_. Returns false after the last row and leaves
    // the buffer used up.
    bool FillRow() {
        if (next_ >= rows_.height) return false;
        const BYTE* src = rows_.row(next_++);
        if (rows_.bitCount <= 16) {
            std::memcpy(row_.data(), src, rowBytes_);
        } else {
            const int step = rows_.bitCount / 8;
            uint8_t* d = row_.data();
            // Turns blue-green-red into red-green-blue. The fourth byte of a 32-bit pixel is
            // skipped.
            for (int x = 0; x < rows_.width; ++x, src += step, d += 3) {
                d[0] = src[2];
                d[1] = src[1];
                d[2] = src[0];
            }
        }
        pos_ = 0;
        return true;
    }

    DibRows rows_;
    size_t unit_ = 1;
    size_t rowBytes_ = 0;
    std::vector<uint8_t> row_;
    // The next row to load; pos_ is the byte offset of the first undelivered byte in row_.
    int next_ = 0;
    size_t pos_ = 0;
};

// Pixel Data for the DIB under the syntax, or null when nothing could be encoded.
DC3Attribute* EncodePixelData(DC3ListofAttributes* ds, const DC3TransferSyntax* syntax, const BITMAPINFO* header,
                              const void* bits, int quality, DC3ImageRowFeed* feed) {
    if (syntax->codec == DC3CodecJpegLossy || syntax->codec == DC3CodecJpegLossless) {
        HGLOBAL jpeg = 0;
        if (syntax->codec == DC3CodecJpegLossy) {
            int lo, hi, tlo, thi, rep;
            // Changes the data set as well as returning the ranges, so the rescale values are
            // already new even if the encoder then fails.
            PrepareLossy12Bit(ds, header, bits, &lo, &hi, &tlo, &thi, &rep);
            jpeg = EncodeJpegLossyMapped(ds, header, bits, lo, hi, tlo, thi, rep, quality);
        } else {
            // Selection value 1 is what the process-14 SV1 syntax promises.
            int predictor = std::strcmp(syntax->uid, "1.2.840.10008.1.2.4.70") == 0 ? 1 : 6;
            jpeg = EncodeJpegLossless(header, bits, predictor, 0);
        }
        const GlobalMemory stream(jpeg);
        if (!stream) return nullptr;
        DC3Attribute* a = nullptr;
        if (const GlobalLockScope<> p{stream.Get()})
            a = new (std::nothrow) DC3EncapsulatedFrame(dc3tag::PixelData, uint32_t(p.Size()), p.Get());
        // The marks for lossy compression are set only once a frame exists.
        if (a && syntax->codec == DC3CodecJpegLossy) {
            ds->ReplaceAttribute(new DC3CodeString(dc3tag::LossyImageCompression, "01"));
            MarkImageTypeDerived(ds);
        }
        return a;
    }
    if (!syntax->native) return nullptr;  // no encoder for it
    if (!feed->Open(header, bits)) return nullptr;
    const uint64_t length = feed->ValueLength();
    // 0xFFFFFFFF means undefined length in DICOM, so it cannot serve as a real one.
    if (length >= 0xFFFFFFFEull) return nullptr;  // beyond a 32-bit value length
    DC3FrameSource source = feed->Source();
    // The word attribute goes with the feed's 2-byte units, the byte attribute with its 1-byte
    // units.
    if (header->bmiHeader.biBitCount == 16) {
        auto* a = new DC3OtherWordString(dc3tag::PixelData, uint32_t(length));
        a->SetFrameSource(&source);
        return a;
    }
    auto* a = new DC3PixelBytes(dc3tag::PixelData, uint32_t(length));
    a->SetFrameSource(&source);
    return a;
}

// Order matters here: the syntax decides the pixel attributes, these must be in place before
// encoding, and the new Pixel Data goes in before the file is written.
BOOL Save(const char* fileName, const char* uid, DC3ListofAttributes* ds, const BITMAPINFO* header, const void* bits,
          const char* sourceFileName, int quality) {
    std::unique_ptr<DC3TransferSyntax> syntax(ChooseOutputTransferSyntax(uid, ds, header));
    if (!syntax || !SetImagePixelModule(ds, syntax.get(), header)) return FALSE;
    ds->RemoveAttribute(dc3tag::PixelData);
    // A file without its pixels is no saved image: unknown syntaxes and failed
    // encoders write nothing.
    if (!syntax->uid) return FALSE;
    // Lives in this function because SaveDataSet pulls the native rows through it.
    DC3ImageRowFeed feed;
    DC3Attribute* pixels = EncodePixelData(ds, syntax.get(), header, bits, quality, &feed);
    if (!pixels) return FALSE;
    ds->Insert(pixels);
    // The syntax belongs to the file's meta header and is passed to SaveDataSet separately.
    ds->RemoveAttribute(dc3tag::TransferSyntaxUID);
    if (sourceFileName) {
        ds->RemoveGroupLengths();
        ds->RemovePrivate();
    }
    int ok = SaveDataSet(fileName, syntax->uid, ds, sourceFileName);
    // Native pixels were streamed from the row feed, which dies with this call:
    // such an attribute has no value of its own, so it leaves the data set
    // (a later attribute save would write an empty or dangling value).
    if (syntax->native && ds->FindAttribute(dc3tag::PixelData) == pixels) ds->RemoveAttribute(dc3tag::PixelData);
    return ok ? TRUE : FALSE;
}

}  // namespace

// Checks the pointers and keeps exceptions from reaching the caller. After FALSE the data set may
// already have lost its old Pixel Data.
BOOL SaveImageAsDicom(const char* fileName, const char* uid, DC3ListofAttributes* ds, const BITMAPINFO* header,
                      const void* bits, const char* sourceFileName, int quality) {
    if (!fileName || !ds || !header || !bits) return FALSE;
    try {
        return Save(fileName, uid, ds, header, bits, sourceFileName, quality);
    } catch (...) {  // out of memory
        return FALSE;
    }
}

BOOL SaveGlobalDibAsDicom(const char* fileName, const char* uid, DC3ListofAttributes* ds, HGLOBAL dib,
                          const char* sourceFileName, int quality) {
    auto* info = static_cast<const BITMAPINFO*>(GlobalLock(dib));
    if (!info) return FALSE;
    BOOL ok = FALSE;
    // The first test makes sure a whole header is there before DibTotalSize reads it. The second
    // refuses a block shorter than its header claims.
    if (GlobalSize(dib) >= sizeof(BITMAPINFOHEADER) && GlobalSize(dib) >= DibTotalSize(info))
        ok = SaveImageAsDicom(fileName, uid, ds, info, DibBits(info), sourceFileName, quality);
    GlobalUnlock(dib);
    return ok;
}
