// DICOM overlay planes: 1-bit graphics of groups 6000-601E, read from Overlay
// Data or from the high bits of the stored pixels, and drawn in one colour.
#include <istream>
#include <cstdio>
#include <cstring>
#include <vector>

#include "kivra/dicom/DC3Attribute.h"
#include "kivra/dicom/DC3LargeAttribute.h"
#include "kivra/dicom/DC3ListofAttributes.h"
#include "kivra/dicom/DC3istream.h"
#include "kivra/image/CDrawImage.h"
#include "kivra/pixels/Dib.h"
#include "kivra/image/DrawImageAttributes.h"
#include "platform/win32/wingdi.h"

using namespace drawimage;

namespace {

// Turns overlay groups of the data set into 1-bit planes and paints them over the image.
// LoadOverlays goes through the 16 groups, has ReadOverlayPlane decode the ones it finds, and
// appends plane and origin to two lists that share an index, so both must grow and shrink
// together. DrawOverlayPlanes later walks these lists. Embedded planes are cut out of the stored
// 16-bit samples, so the pixels must be in place before loading.
uint16_t OverlayGroup(int n) { return uint16_t(0x6000 + 2 * (n - 1)); }

}  // namespace

// Old planes are dropped first, so they are gone even when the call returns false for want of a
// data set. A group that cannot be decoded is skipped without changing the result.
bool CDrawImage::LoadOverlays(DC3istream* stream) {
    FreeOverlays();
    if (!attributes_) return false;
    const bool wasOpen = inputStream_ != nullptr;
    for (int n = 1; n <= 16; ++n) {
        const uint16_t g = OverlayGroup(n);
        const bool separate = Find(attributes_, g, 0x3000) != nullptr;
        // Planes kept in unused high bits of the pixels have no Overlay Data.
        const bool embedded = !separate && Has(attributes_, g, 0x0010) && attributes_->GetInt(DC3Tag(g, 0x0100), 1) > 1;
        if (!separate && !embedded) continue;
        DC3istream* s = stream;
        // The object's own stream is opened only when a group with Overlay Data needs it and the
        // caller gave none; embedded planes never cause it to open.
        if (separate && !s) {
            if (!inputStream_) OpenInputStream(true);
            s = inputStream_.get();
        }
        CDibSectionLite* plane = nullptr;
        int x = 1, y = 1;
        if (ReadOverlayPlane(s, n, &plane, &x, &y)) {
            overlayPlanes_.emplace_back(plane);
            overlayOrigins_.push_back(POINT{x, y});
        }
    }
    // Closes only what this call opened; a stream that was already open on entry stays open.
    if (!stream && !wasOpen && inputStream_) CloseInputStream(true);
    return true;
}

bool CDrawImage::ReadOverlayPlane(DC3istream* stream, int n, CDibSectionLite** image, int* x, int* y) {
    if (image) *image = nullptr;
    if (n < 1 || n > 16 || !attributes_) return false;
    const uint16_t g = OverlayGroup(n);
    DC3Attribute* data = Find(attributes_, g, 0x3000);
    const int rows = attributes_->GetInt(DC3Tag(g, 0x0010), 0);
    const int columns = attributes_->GetInt(DC3Tag(g, 0x0011), 0);
    if (rows <= 0 || columns <= 0) return false;
    if (Text(attributes_, g, 0x0040, "") != "G") return false;
    if (!Has(attributes_, g, 0x0102)) return false;
    const int bitsAllocated = attributes_->GetInt(DC3Tag(g, 0x0100), 0);
    const int bitPosition = attributes_->GetInt(DC3Tag(g, 0x0102), -1);
    // Overlay Origin is row\column and counts from 1, so the second number becomes x. A missing or
    // incomplete origin means the top left pixel, 1\1.
    const std::vector<double> origin = Numbers(attributes_, g, 0x0050);
    const int originRow = origin.size() >= 2 ? int(origin[0]) : 1;
    const int originColumn = origin.size() >= 2 ? int(origin[1]) : 1;
    // The embedded branch relies on this limit: it reads samples by overlay row and column and
    // would otherwise run past the image.
    if (GetHandle() && (columns > width_ || rows > height_)) {
        std::fprintf(stderr, "kivra: overlay %d of %dx%d is larger than the %dx%d image; not shown\n", n, columns, rows,
                     width_, height_);
        return false;
    }

    auto plane = std::make_unique<CDibSectionLite>();
    plane->Create(columns, rows, 1);
    if (!plane->GetHandle()) return false;
    DibRows out(plane->GetInfo(), plane->GetBits());
    const size_t bitsTotal = size_t(rows) * size_t(columns);

    if (data) {
        if (bitsAllocated != 1 || bitPosition != 0) return false;
        // Whole bytes rounded up to an even count: 17 bits need 3 bytes and give a buffer of 4.
        // The length test below uses the unrounded 3, so a value without its pad byte is still
        // accepted.
        const size_t bytes = ((bitsTotal + 7) / 8 + 1) / 2 * 2;
        const uint32_t length = data->GetLength();
        if (length == DC3_UNDEFINED_LENGTH || length < (bitsTotal + 7) / 8) {
            std::fprintf(stderr, "kivra: overlay %d data hold fewer bits than %d x %d\n", n, rows, columns);
            return false;
        }
        std::vector<BYTE> buffer(bytes, 0);
        if (stream) {
            data->AttachSource(stream);
            if (!stream->Good()) return false;
        } else if (auto* large = dynamic_cast<DC3LargeAttribute*>(data)) {
            data->AttachSource(large->GetSourceStream());
        } else {
            data->AttachSource(nullptr);
        }
        const uint32_t want = uint32_t(bytes < length ? bytes : length);
        if (data->ReadValueBytes(want, buffer.data()) < (bitsTotal + 7) / 8) return false;
        // OW words in machine order and OB bytes both give bit k at bit k % 8 of byte k / 8.
        size_t k = 0;
        for (int row = 0; row < rows; ++row) {
            BYTE* line = out.row(row);
            // Bits run on from row to row without padding. With 10 columns, row 1 column 3 is k =
            // 13, which is bit 5 of byte 1.
            for (int col = 0; col < columns; ++col, ++k) DibSetSubPixel(line, col, 1, (buffer[k >> 3] >> (k & 7)) & 1u);
        }
    } else {
        // Embedded: bit bitPosition of each stored sample, plane no larger than the image.
        if (!GetHandle() || GetBitCount() != 16 || bitPosition < 0 || bitPosition > 15) return false;
        DibRows in(GetInfo(), GetBits());
        for (int row = 0; row < rows; ++row) {
            const WORD* samples = reinterpret_cast<const WORD*>(in.row(row));
            BYTE* line = out.row(row);
            for (int col = 0; col < columns; ++col) DibSetSubPixel(line, col, 1, (samples[col] >> bitPosition) & 1u);
        }
    }
    if (x) *x = originColumn;
    if (y) *y = originRow;
    // Ownership passes to the caller here; when image is null the plane is freed on return.
    if (image) *image = plane.release();
    return true;
}

void CDrawImage::DrawOverlayPlanes(HDC hdc, COLORREF colour) {
    if (!showDicomOverlay_ || overlayPlanes_.empty()) return;
    const int oldMode = SetStretchBltMode(hdc, COLORONCOLOR);
    for (size_t i = 0; i < overlayPlanes_.size(); ++i) {
        const CDibSectionLite& plane = *overlayPlanes_[i];
        struct {
            BITMAPINFOHEADER header;
            RGBQUAD colours[2];
        } info;
        // The plane's header is copied because the two colours that follow it change between the
        // passes.
        info.header = plane.GetInfo()->bmiHeader;
        info.header.biClrUsed = 2;
        const auto* bmi = reinterpret_cast<const BITMAPINFO*>(&info);
        const int w = plane.GetWidth(), h = plane.GetHeight() < 0 ? -plane.GetHeight() : plane.GetHeight();
        const int x = overlayOrigins_[i].x - 1, y = overlayOrigins_[i].y - 1;
        // Clear the set pixels, then paint them.
        info.colours[0] = RGBQUAD{255, 255, 255, 0};
        info.colours[1] = RGBQUAD{0, 0, 0, 0};
        // SRCAND with white for 0 and black for 1 leaves the background alone and blackens the set
        // pixels. SRCPAINT then ORs the colour into that black, with black for 0 changing nothing.
        StretchDIBits(hdc, x, y, w, h, 0, 0, w, h, plane.GetBits(), bmi, DIB_RGB_COLORS, SRCAND);
        info.colours[0] = RGBQUAD{0, 0, 0, 0};
        info.colours[1] = RGBQUAD{GetBValue(colour), GetGValue(colour), GetRValue(colour), 0};
        StretchDIBits(hdc, x, y, w, h, 0, 0, w, h, plane.GetBits(), bmi, DIB_RGB_COLORS, SRCPAINT);
    }
    SetStretchBltMode(hdc, oldMode);
}
