// Bitmaps: DIB sections in our own memory (bottom-up, rows padded to 4 bytes)
// and device-dependent bitmaps, which are 32-bit here (1-bit when monochrome).
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/win32/dib_stride.h"
#include "platform/win32/gdi_internal.h"
#include "platform/win32/gdi_objects.h"
#include "platform/win32/pixel_memory.h"

namespace orvo::gdi {

// The first serial is 1, since fetch_add returns the old value, so 0 is never handed out. Relaxed
// ordering still gives each caller a different number; it orders no other memory.
uint64_t Bitmap::NextSerial() {
    static std::atomic<uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

Bitmap::~Bitmap() {
    // Revoked while the pixels still exist, so the registration never covers memory that has
    // already been released.
    if (token) RevokePointer(token);
    // The flag names the allocator. NewBitmap takes its bits from AllocPixels and sets it; a
    // Bitmap filled by hand from calloc leaves it alone and ends in free.
    if (pooled) FreePixels(bits, size);
    else std::free(bits);
}

namespace {

// Larger images than this are refused rather than allocated (outside input).
constexpr size_t kMaxBitmapBytes = size_t(1) << 30;

// Makes the pixel block and its geometry only; callers add colours, masks and the header. Null
// stands for a bad size, an image over the limit or a failed allocation alike. With zero false the
// pixels are undefined until written.
std::unique_ptr<Bitmap> NewBitmap(LONG w, LONG h, WORD bpp, bool topDown, bool zero = true) {
    if (w <= 0 || h <= 0) return nullptr;
    int64_t stride = orvo::DibRowStride(w, bpp);
    // With h = 4096 a row may take up to 262144 bytes. Passing this test also means that both the
    // stride and the total fit a LONG.
    if (stride > int64_t(kMaxBitmapBytes) / h) return nullptr;  // the product could overflow
    auto bm = std::make_unique<Bitmap>();
    bm->width = w;
    bm->height = h;
    bm->bpp = bpp;
    bm->stride = LONG(stride);
    bm->size = size_t(stride * h);
    bm->topDown = topDown;
    bm->bits = static_cast<uint8_t*>(AllocPixels(bm->size, zero));
    bm->pooled = true;
    if (!bm->bits) return nullptr;
    return bm;
}

// Fallback tables for GetDIBits, when the bitmap has no table of the requested depth. Other depths
// leave the table empty.
void DefaultColors(int bpp, std::vector<RGBQUAD>& out) {
    out.clear();
    if (bpp == 1) {
        out = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    } else if (bpp == 4) {
        static const BYTE vga[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                        {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {128, 128, 128},
                                        {192, 192, 192}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                        {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
        // The rows above are red, green, blue, while RGBQUAD starts with blue, hence the reversed
        // indexes.
        for (auto& c : vga) out.push_back({c[2], c[1], c[0], 0});
    } else if (bpp == 8) {
        // A 6x6x6 colour cube in steps of 51, with blue changing fastest. Index 37 gives blue 51,
        // green 0, red 51; index 215 is white.
        for (int i = 0; i < 216; ++i)
            out.push_back({BYTE((i % 6) * 51), BYTE(((i / 6) % 6) * 51), BYTE((i / 36) * 51), 0});
        // Forty greys fill the table from 216 up to 256 entries. Integer division truncates: i =
        // 20 gives 130, and i = 39 gives exactly 255.
        for (int i = 0; i < 40; ++i) {
            BYTE g = BYTE(i * 255 / 39);
            out.push_back({g, g, g, 0});
        }
    }
}

// Copies rows without scaling, over the narrower of the two widths. Row numbers count from the top
// of each picture, whatever the memory order, because rowStep carries the direction. Rows outside
// either surface are skipped.
void CopyPixels(const Surface& src, Surface& dst, int srcY0, int dstY0, int rows) {
    // True when a raw pixel value means the same colour on both sides. Indexed surfaces also need
    // identical colour tables; if either table is missing, pixels go through their colours
    // instead.
    bool same = src.bpp == dst.bpp && std::memcmp(src.masks, dst.masks, sizeof src.masks) == 0 &&
                (src.bpp > 8 || (src.ncolors == dst.ncolors && src.colors && dst.colors &&
                                 std::memcmp(src.colors, dst.colors, size_t(src.ncolors) * 4) == 0));
    int w = std::min(src.width, dst.width);
    for (int r = 0; r < rows; ++r) {
        int sy = srcY0 + r, dy = dstY0 + r;
        if (sy < 0 || sy >= src.height || dy < 0 || dy >= dst.height) continue;
        // Below 8 bits a row can end inside a byte, and a byte copy would overwrite the pixels
        // beyond w. A forceAlpha target needs its alpha set, which a raw copy would not do.
        if (same && src.bpp >= 8 && !dst.forceAlpha) {
            std::memcpy(dst.base + ptrdiff_t(dy) * dst.rowStep, src.base + ptrdiff_t(sy) * src.rowStep,
                        size_t(w) * src.bpp / 8);
            continue;
        }
        for (int x = 0; x < w; ++x) {
            uint32_t v = src.get(x, sy);
            dst.set(x, dy, same ? v : dst.fromColor(src.toColor(v)));
        }
    }
}

// Accepts null so that creators can pass on a failed NewBitmap directly. Any null is reported as
// lack of memory, even when the size was what NewBitmap refused.
HBITMAP AddBitmap(std::unique_ptr<Bitmap> bm) {
    if (!bm) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    return Bitmaps().add(std::move(bm));
}

}  // namespace

// Turns a packed header, masks and colour table into a DibFormat, without touching pixels. The
// memory behind info must hold everything the header announces, as only a pointer arrives. On
// false, f may be partly filled and must not be used; setting the error code is left to the
// caller.
bool ParseBitmapInfo(const BITMAPINFO* info, UINT usage, HDC dc, DibFormat& f) {
    if (!info) return false;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const uint8_t* after = reinterpret_cast<const uint8_t*>(info) + h.biSize;
    f = DibFormat{};
    // This header has no sign to mark top-down rows and no colour count, so the table is read as a
    // full 2^bpp entries of three bytes each.
    if (h.biSize == sizeof(BITMAPCOREHEADER)) {
        auto* c = reinterpret_cast<const BITMAPCOREHEADER*>(info);
        f.width = c->bcWidth;
        f.height = c->bcHeight;
        f.bpp = c->bcBitCount;
        if (f.bpp <= 8) {
            auto* t = reinterpret_cast<const RGBTRIPLE*>(after);
            for (int i = 0; i < (1 << f.bpp); ++i) f.colors.push_back({t[i].rgbtBlue, t[i].rgbtGreen, t[i].rgbtRed, 0});
        }
    } else if (h.biSize >= sizeof(BITMAPINFOHEADER) && h.biSize <= sizeof(BITMAPV5HEADER)) {
        f.width = h.biWidth;
        f.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
        f.topDown = h.biHeight < 0;
        f.bpp = h.biBitCount;
        f.compression = h.biCompression;
        if (f.compression == BI_BITFIELDS) {
            if (f.bpp != 16 && f.bpp != 32) return false;
            // Masks follow a plain header, or sit inside a V4/V5 header.
            const uint8_t* m =
                h.biSize == sizeof(BITMAPINFOHEADER) ? after : reinterpret_cast<const uint8_t*>(info) + 40;
            std::memcpy(f.masks, m, 12);
            if (h.biSize == sizeof(BITMAPINFOHEADER)) after += 12;
        } else if (f.compression != BI_RGB) {
            return false;  // RLE, JPEG, PNG: not taken by these calls
        }
        if (f.bpp <= 8) {
            // Zero means a full table, and larger counts are cut to one: at 4 bits, 0 and 300 both
            // give 16. A smaller count is kept, so colors may hold fewer than 2^bpp entries and
            // users must check its size.
            uint32_t n = h.biClrUsed ? h.biClrUsed : (1u << f.bpp);
            if (n > (1u << f.bpp)) n = 1u << f.bpp;
            // Here the table holds 16-bit palette indexes. They are resolved to colours now, so f
            // does not depend on the DC's palette afterwards.
            if (usage == DIB_PAL_COLORS) {
                auto* idx = reinterpret_cast<const WORD*>(after);
                PALETTEENTRY pe[256];
                HPALETTE pal = dc ? GetCurrentObject(dc, OBJ_PAL) : GetStockObject(DEFAULT_PALETTE);
                UINT have = GetPaletteEntries(pal, 0, 256, pe);
                for (uint32_t i = 0; i < n; ++i) {
                    // Entries of pe from have onwards were never filled in, so an index out there
                    // becomes black.
                    PALETTEENTRY e = idx[i] < have ? pe[idx[i]] : PALETTEENTRY{0, 0, 0, 0};
                    f.colors.push_back({e.peBlue, e.peGreen, e.peRed, 0});
                }
            } else {
                auto* q = reinterpret_cast<const RGBQUAD*>(after);
                f.colors.assign(q, q + n);
            }
        }
    } else {
        return false;
    }
    // Depths 48 and 64 pass, so a DIB section can be created with them, but SurfaceOfBits takes at
    // most 32.
    switch (f.bpp) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
    case 48:
    case 64: break;
    default: return false;
    }
    // Plain RGB carries no masks in the header. Filling in 5-5-5 or 8-8-8 lets later code treat
    // both compressions the same way.
    if (f.compression == BI_RGB && (f.bpp == 16 || f.bpp == 32)) {
        static const DWORD m555[3] = {0x7C00, 0x03E0, 0x001F}, m888[3] = {0xFF0000, 0xFF00, 0xFF};
        std::memcpy(f.masks, f.bpp == 16 ? m555 : m888, 12);
    }
    // Must come before the limit test, which divides by the height.
    if (f.width <= 0 || f.height <= 0) return false;
    int64_t stride = orvo::DibRowStride(f.width, f.bpp);
    if (stride > int64_t(kMaxBitmapBytes) / f.height) return false;  // the product could overflow
    f.stride = LONG(stride);
    f.size = size_t(stride * f.height);
    return true;
}

// Makes a view, not a copy: out points into bits and into f.colors, so both must outlive it and
// the colour vector must not be reallocated meanwhile. The const is cast away because GetDIBits
// uses the same view as its destination.
bool SurfaceOfBits(const DibFormat& f, const void* bits, Surface& out) {
    if (!bits || f.bpp > 32 || f.bpp == 0) return false;
    out = Surface{};
    out.width = f.width;
    out.height = f.height;
    out.bpp = f.bpp;
    auto* b = static_cast<uint8_t*>(const_cast<void*>(bits));
    if (f.topDown) {
        out.base = b;
        out.rowStep = f.stride;
    } else {
        // Row 0 of a surface is the top of the picture, which a bottom-up DIB stores last. With 3
        // rows of 8 bytes, base is b + 16 and the step -8, so y = 2 lands on b.
        out.base = b + size_t(f.height - 1) * size_t(f.stride);
        out.rowStep = -ptrdiff_t(f.stride);
    }
    std::memcpy(out.masks, f.masks, sizeof out.masks);
    out.colors = f.colors.data();
    out.ncolors = int(f.colors.size());
    return true;
}

}  // namespace orvo::gdi

using namespace orvo;
using namespace orvo::gdi;

namespace {

// Shared by the zeroed and the unzeroed creator. The caller's pointer is cleared first and set
// only once a handle exists, so it is null after every failure. Memory always comes from
// NewBitmap; a section handle is refused.
HBITMAP NewDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, bool zero) {
    if (bits) *bits = nullptr;
    DibFormat f;
    if (section || !ParseBitmapInfo(info, usage, dc, f)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto bm = NewBitmap(f.width, f.height, f.bpp, f.topDown, zero);
    if (!bm) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    bm->dib = true;
    bm->compression = f.compression;
    std::memcpy(bm->masks, f.masks, sizeof bm->masks);
    // ParseBitmapInfo also fills masks for plain RGB. The bitmap keeps them only for BI_BITFIELDS,
    // and its compression field tells the two cases apart.
    if (f.compression != BI_BITFIELDS) std::memset(bm->masks, 0, sizeof bm->masks);
    // The colour table has the entries the header names (all 2^bpp when 0).
    bm->colors = f.colors;
    // A core header is only 12 bytes: take nothing past it.
    if (info->bmiHeader.biSize >= sizeof(BITMAPINFOHEADER)) bm->header = info->bmiHeader;
    // Whatever header came in, the stored one is a plain BITMAPINFOHEADER with a positive height.
    // Row order lives in topDown alone, so a section that CreateCompatibleBitmap builds from this
    // header is bottom-up.
    bm->header.biSize = sizeof(BITMAPINFOHEADER);
    bm->header.biWidth = f.width;
    bm->header.biHeight = f.height;
    bm->header.biPlanes = 1;
    bm->header.biBitCount = f.bpp;
    bm->header.biCompression = f.compression;
    bm->header.biSizeImage = DWORD(bm->size);
    bm->token = RegisterPointer(bm->bits, PointerKind::Bits, bm->size);
    // Saved now because bm is empty after the move below.
    void* p = bm->bits;
    HBITMAP h = AddBitmap(std::move(bm));
    if (h && bits) *bits = p;
    return h;
}

}  // namespace

HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD) {
    return NewDIBSection(dc, info, usage, bits, section, true);
}

namespace orvo {

// A DIB section whose bits are left unset, for callers that write every byte
// (padding included) at once: zeroing a large block first costs a full pass.
HBITMAP CreateDIBSectionForOverwrite(const BITMAPINFO* info, void** bits) {
    return NewDIBSection(0, info, DIB_RGB_COLORS, bits, 0, false);
}

uint64_t BitmapSerial(HBITMAP bitmap) {
    const Bitmap* bm = Bitmaps().get(bitmap);
    return bm ? bm->serial : 0;
}

}  // namespace orvo

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits) {
    if (width < 0 || height < 0 || planes != 1 || bitCount > 32) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A zero size is not an error: it yields the default bitmap, while negative sizes were refused
    // above.
    if (width == 0 || height == 0) return DefaultBitmap();
    WORD bpp = bitCount == 1 ? 1 : 32;
    auto bm = NewBitmap(width, height, bpp, false);
    if (!bm) return AddBitmap(nullptr);
    if (bpp == 1) bm->colors = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    // Only 1-bit and 32-bit data matches the stored depth and is copied. For other depths the
    // pixels keep the zeros from NewBitmap.
    if (bits && (bitCount == 1 || bitCount == 32)) {
        // Device-dependent rows come top first, padded to 2 bytes.
        LONG srcStride = ((width * LONG(bitCount) + 15) / 16) * 2;
        // The paddings differ: 10 pixels at 1 bit take 2 bytes in the input but 4 in the bitmap,
        // so the shorter stride is copied. Input row 0 goes to the last stored row, as the bitmap
        // is bottom-up.
        for (LONG y = 0; y < height; ++y)
            std::memcpy(bm->bits + size_t(height - 1 - y) * size_t(bm->stride),
                        static_cast<const uint8_t*>(bits) + size_t(y) * size_t(srcStride),
                        size_t(std::min(srcStride, bm->stride)));
    }
    return AddBitmap(std::move(bm));
}

// A memory DC passes on the kind of its selected bitmap: monochrome stays monochrome, and a DIB
// section gives a section. Everything else gets a 32-bit device bitmap.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
    DC* d = GetDCObj(dc);
    if (!d) return 0;
    if (width <= 0 || height <= 0) return DefaultBitmap();
    if (d->kind == DCKind::Memory) {
        Bitmap* sel = Bitmaps().get(d->s.bitmap);
        if (sel && sel->bpp == 1 && !sel->dib) return CreateBitmap(width, height, 1, 1, nullptr);
        if (sel && sel->dib && sel->bpp <= 32) {
            // A DIB section selected: a section of the same format.
            std::vector<uint8_t> buf(sizeof(BITMAPINFOHEADER) + 12 + 256 * 4);
            // Rebuilds the packed layout that ParseBitmapInfo reads: header, three masks for
            // BI_BITFIELDS, then colours. The buffer has room for the masks and a full 256-colour
            // table.
            auto* bi = reinterpret_cast<BITMAPINFO*>(buf.data());
            bi->bmiHeader = sel->header;
            bi->bmiHeader.biWidth = width;
            bi->bmiHeader.biHeight = height;
            bi->bmiHeader.biSizeImage = 0;
            // The count must match what is copied below. With 20 colours at 8 bits, a count of 0
            // would make the parser read 256 entries.
            bi->bmiHeader.biClrUsed = DWORD(sel->colors.size());
            uint8_t* after = buf.data() + sizeof(BITMAPINFOHEADER);
            if (sel->compression == BI_BITFIELDS) {
                std::memcpy(after, sel->masks, 12);
                after += 12;
            }
            if (!sel->colors.empty()) std::memcpy(after, sel->colors.data(), sel->colors.size() * 4);
            return CreateDIBSection(dc, bi, DIB_RGB_COLORS, nullptr, 0, 0);
        }
    }
    return CreateBitmap(width, height, 1, 32, nullptr);
}

// The header gives the size and whether the result is monochrome, while info describes the pixel
// data. The bitmap is returned even if SetDIBits then copies no rows.
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* info,
                       UINT usage) {
    if (!header) return 0;
    LONG h = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    HBITMAP bm = header->biBitCount == 1 ? CreateBitmap(header->biWidth, h, 1, 1, nullptr)
                                         : CreateCompatibleBitmap(dc ? dc : 0, header->biWidth, h);
    if (!dc && header->biBitCount != 1) bm = CreateBitmap(header->biWidth, h, 1, 32, nullptr);
    if (bm && (init & CBM_INIT) && bits && info) SetDIBits(dc, bm, 0, UINT(h), bits, info, usage);
    return bm;
}

// Works in three modes. Null bits with depth 0 describe the bitmap and return 1; null bits with a
// depth fill in the table or masks and the image size, and return the height; otherwise rows are
// converted and their number returned. The usage argument is ignored: tables are written as
// RGBQUADs.
int GetDIBits(HDC dc, HBITMAP hbm, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT) {
    Bitmap* bm = Bitmaps().get(hbm);
    if (!bm || !info || (dc && !DCs().get(dc))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER)) return 0;
    if (!bits && h.biBitCount == 0) {
        // Describe the bitmap itself.
        h.biWidth = bm->width;
        h.biHeight = bm->topDown ? -bm->height : bm->height;
        h.biPlanes = 1;
        h.biBitCount = bm->bpp;
        h.biCompression = bm->compression;
        h.biSizeImage = DWORD(bm->size);
        h.biClrUsed = 0;
        h.biClrImportant = 0;
        return 1;
    }
    if (h.biWidth == 0) h.biWidth = bm->width;
    if (h.biHeight == 0) h.biHeight = bm->height;
    DibFormat f;
    if (h.biBitCount > 32) return 0;
    {
        // Colour table of the result: the bitmap's own when the depth matches.
        std::vector<RGBQUAD> table;
        if (h.biBitCount <= 8) {
            if (bm->bpp == h.biBitCount && !bm->colors.empty()) table = bm->colors;
            else DefaultColors(h.biBitCount, table);
            // The full table is written whatever the bitmap holds, so info needs room for it: 1024
            // bytes at 8 bits. Entries added to a short table are black.
            table.resize(size_t(1) << h.biBitCount);
            uint8_t* after = reinterpret_cast<uint8_t*>(info) + h.biSize;
            std::memcpy(after, table.data(), table.size() * 4);
        } else if (h.biCompression == BI_BITFIELDS) {
            uint8_t* after = reinterpret_cast<uint8_t*>(info) + h.biSize;
            if (bm->compression == BI_BITFIELDS && bm->bpp == h.biBitCount) std::memcpy(after, bm->masks, 12);
            else if (h.biBitCount == 16) {
                DWORD m[3] = {0xF800, 0x07E0, 0x001F};
                std::memcpy(after, m, 12);
            } else {
                DWORD m[3] = {0xFF0000, 0xFF00, 0xFF};
                std::memcpy(after, m, 12);
            }
        }
        // Zero makes ParseBitmapInfo below read back the full table just written, instead of a
        // count left over from the caller.
        h.biClrUsed = 0;
    }
    if (!ParseBitmapInfo(info, DIB_RGB_COLORS, dc, f)) return 0;
    h.biSizeImage = DWORD(f.size);
    if (!bits) return int(f.height);
    Surface src, dst;
    if (!SurfaceOfBitmap(*bm, src) || !SurfaceOfBits(f, bits, dst)) return 0;
    // Scan lines count from the bottom of the picture.
    if (start >= UINT(src.height)) return 0;
    UINT n = std::min<UINT>(lines, UINT(src.height) - start);
    n = std::min<UINT>(n, UINT(dst.height));
    // For 100 rows, start 10 and 20 lines, this gives 70, so rows 70 to 89 are read. A bottom-up
    // result of the same height gets them at 80 to 99, which are its first 20 rows in memory.
    int srcTop = src.height - int(start) - int(n);
    int dstTop = f.topDown ? 0 : dst.height - int(n);
    CopyPixels(src, dst, srcTop, dstTop, int(n));
    return int(n);
}

// The reverse of GetDIBits: start selects rows of the bitmap from its bottom, while the data is
// taken from the beginning of the buffer in either row order.
int SetDIBits(HDC dc, HBITMAP hbm, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
    Bitmap* bm = Bitmaps().get(hbm);
    DibFormat f;
    if (!bm || !bits || !ParseBitmapInfo(info, usage, dc, f)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Surface src, dst;
    if (!SurfaceOfBitmap(*bm, dst) || !SurfaceOfBits(f, bits, src)) return 0;
    if (start >= UINT(dst.height)) return 0;
    // Keeps the rows inside both pictures. With 50 rows, start 40 and 20 lines, n is 10 and dstTop
    // 0.
    UINT n = std::min<UINT>({lines, UINT(dst.height) - start, UINT(src.height)});
    int dstTop = dst.height - int(start) - int(n);
    int srcTop = f.topDown ? 0 : src.height - int(n);
    CopyPixels(src, dst, srcTop, dstTop, int(n));
    return int(n);
}

UINT GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* colors) {
    DC* d = GetDCObj(dc);
    Bitmap* bm = d ? Bitmaps().get(d->s.bitmap) : nullptr;
    // Testing start here keeps the unsigned subtraction below from wrapping. Reading 10 entries
    // from 250 in a table of 256 returns 6.
    if (!bm || !bm->dib || bm->bpp > 8 || !colors || start >= bm->colors.size()) return 0;
    UINT n = std::min<UINT>(count, UINT(bm->colors.size()) - start);
    std::memcpy(colors, bm->colors.data() + start, size_t(n) * 4);
    return n;
}

// Replaces entries in place and never grows the table. The pixels keep their indexes, so the
// picture changes colour without being redrawn.
UINT SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colors) {
    DC* d = GetDCObj(dc);
    Bitmap* bm = d ? Bitmaps().get(d->s.bitmap) : nullptr;
    if (!bm || !bm->dib || bm->bpp > 8 || !colors || start >= bm->colors.size()) return 0;
    UINT n = std::min<UINT>(count, UINT(bm->colors.size()) - start);
    std::memcpy(bm->colors.data() + start, colors, size_t(n) * 4);
    return n;
}

// Returns rows top first, padded to 2 bytes, the layout CreateBitmap accepts. With null bits it
// only reports the size needed.
LONG GetBitmapBits(HBITMAP hbm, LONG bytes, void* bits) {
    Bitmap* bm = Bitmaps().get(hbm);
    if (!bm) return 0;
    LONG ddbStride = ((bm->width * bm->bpp + 15) / 16) * 2;
    LONG total = ddbStride * bm->height;
    if (!bits) return total;
    LONG copied = 0;
    for (LONG y = 0; y < bm->height && copied < bytes; ++y) {
        LONG row = bm->topDown ? y : bm->height - 1 - y;
        LONG n = std::min({ddbStride, bm->stride, bytes - copied});
        std::memcpy(static_cast<uint8_t*>(bits) + copied, bm->bits + size_t(row) * size_t(bm->stride), size_t(n));
        copied += ddbStride;
    }
    // The loop advances by a whole row even when the last one was cut. With 8-byte rows and room
    // for 20, it copies 8, 8 and 4 and counts 24, so the result is capped at 20.
    return std::min(copied, bytes);
}

// A valid handle reports 0 by 0, not the size in pixels.
BOOL GetBitmapDimensionEx(HBITMAP hbm, SIZE* size) {
    if (!Bitmaps().get(hbm) || !size) return FALSE;
    *size = {0, 0};
    return TRUE;
}

// Reads each pixel as a colour, so depth, masks and row order need no special cases. Source alpha
// is dropped, as qRgb makes every pixel opaque. An unknown handle gives a null image.
QImage orvo::ImageFromBitmap(HBITMAP hbm) {
    Bitmap* bm = Bitmaps().get(hbm);
    Surface sf;
    if (!bm || !SurfaceOfBitmap(*bm, sf)) return QImage();
    QImage img(sf.width, sf.height, QImage::Format_RGB32);
    for (int y = 0; y < sf.height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < sf.width; ++x) {
            COLORREF c = sf.toColor(sf.get(x, y));
            row[x] = qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
        }
    }
    return img;
}

// ARGB32 pixels have the layout of a 32-bit DIB on little-endian machines, so whole rows are
// copied, alpha byte included. A null image or a failed creation gives 0.
HBITMAP orvo::BitmapFromImage(const QImage& image) {
    if (image.isNull()) return 0;
    QImage src = image.convertToFormat(QImage::Format_ARGB32);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = src.width();
    bi.bmiHeader.biHeight = src.height();
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP h = CreateDIBSection(0, &bi, DIB_RGB_COLORS, &bits, 0, 0);
    if (!h) return 0;
    // Four bytes per pixel need no padding, so this equals the section's own stride. The positive
    // height above makes the section bottom-up, which is why the loop writes image row 0 last in
    // memory.
    const size_t stride = size_t(src.width()) * 4;
    for (int y = 0; y < src.height(); ++y)
        std::memcpy(static_cast<uint8_t*>(bits) + size_t(src.height() - 1 - y) * stride, src.constScanLine(y), stride);
    return h;
}
