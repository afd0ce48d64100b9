// DIB sections made from and read back into packed DIB headers.
#include <cstdlib>
#include <cstring>

#include "kivra/pixels/Dib.h"
#include "platform/win32/gdi_owner.h"

// Creates DIB sections from packed DIB headers and rebuilds such a header from an existing
// section. The variants that take a size and format build a temporary header, create the section
// from it and free it again, so the caller owns just the bitmap. Reading back takes header and
// masks from the bitmap object and the colours through a memory DC, and the caller owns the
// resulting block.
HBITMAP DibCreateSection(const BITMAPINFO* info, void** outBits) {
    void* bits = nullptr;
    HBITMAP bitmap = info ? CreateDIBSection(0, info, DIB_RGB_COLORS, &bits, 0, 0) : 0;
    if (!bitmap) bits = nullptr;
    if (bitmap && bits && info->bmiHeader.biBitCount < 8) std::memset(bits, 0, DibImageSize(info));
    if (outBits) *outBits = bits;
    return bitmap;
}

HBITMAP DibCreateSectionGray(LONG width, LONG height, UINT bits) {
    return DibCreateSectionFormat(width, height, bits, nullptr, 0, nullptr);
}

HBITMAP DibCreateSectionFormat(LONG width, LONG height, UINT bits, const RGBQUAD* colours, UINT count,
                               const DWORD* masks) {
    BITMAPINFO* info = DibCreateInfoEx(width, height, bits, colours, count, masks);
    if (!info) return 0;
    HBITMAP bitmap = DibCreateSection(info, nullptr);
    // The section keeps its own format and colours, so the temporary header can go whether or not
    // creation succeeded.
    DibFree(info);
    return bitmap;
}

HBITMAP DibCreateSectionLike(const BITMAPINFO* info, LONG width, LONG height) {
    if (!info) return 0;
    return DibCreateSectionFormat(width, height, info->bmiHeader.biBitCount, DibColorTableOrNull(info),
                                  DibColorCount(info), DibMasksOrNull(info));
}

BITMAPINFO* DibInfoFromBitmap(HBITMAP bitmap) {
    DIBSECTION ds{};
    // GetObject fills a whole DIBSECTION only for DIB sections; a device-dependent bitmap yields
    // the shorter BITMAP and ends here with null.
    if (GetObject(bitmap, sizeof(ds), &ds) != int(sizeof(ds)) || ds.dsBmih.biSize == 0) return nullptr;
    BITMAPINFOHEADER h = ds.dsBmih;
    if (h.biSize < sizeof(BITMAPINFOHEADER)) h.biSize = sizeof(BITMAPINFOHEADER);
    // Only the 40-byte header is known here; a larger one is kept at its size, zero-filled.
    UINT colours = h.biClrUsed ? h.biClrUsed : DibColorCountForBits(h.biBitCount);
    if (h.biBitCount > 8 && !h.biClrUsed) colours = 0;
    // An 8-bit header without biClrUsed takes 40 + 4 x 256 = 1064 bytes, a 16-bit one with masks
    // 40 + 12 = 52.
    size_t size = h.biSize + (h.biCompression == BI_BITFIELDS ? 12 : 0) + 4 * size_t(colours);
    auto* info = static_cast<BITMAPINFO*>(std::calloc(1, size));
    if (!info) return nullptr;
    std::memcpy(info, &h, sizeof(h));
    if (h.biCompression == BI_BITFIELDS) std::memcpy(DibMasks(info), ds.dsBitfields, 12);
    if (h.biBitCount <= 8 && colours) {
        // The colour table can be read only while the section is selected into a DC. held is
        // declared after dc and so is destroyed first.
        OwnedDC dc(CreateCompatibleDC(0));
        SelectedObject held(dc.Get(), bitmap);
        GetDIBColorTable(dc.Get(), 0, colours, DibColorTable(info));
    }
    return info;
}
