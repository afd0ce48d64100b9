// DIB section wrapper.
#include "kivra/pixels/CDibSectionLite.h"

#include <cstdlib>
#include <cstring>

#include "kivra/pixels/Dib.h"
#include "platform/win32/global_lock.h"
#include "platform/win32/wingdi.h"

namespace {

// The 16 fixed colours of the static gray palette (red, green, blue).
const BYTE kStaticLow[8][3] = {{0, 0, 0},   {0, 0, 128},   {0, 128, 0},   {0, 128, 128},
                               {128, 0, 0}, {128, 0, 128}, {128, 128, 0}, {192, 192, 192}};
const BYTE kStaticHigh[8][3] = {{128, 128, 128}, {0, 0, 255},   {0, 255, 0},   {0, 255, 255},
                                {255, 0, 0},     {255, 0, 255}, {255, 255, 0}, {255, 255, 255}};

LONG AbsHeight(const BITMAPINFOHEADER& h) { return h.biHeight < 0 ? -h.biHeight : h.biHeight; }

}  // namespace

CDibSectionLite::CDibSectionLite() = default;

CDibSectionLite::CDibSectionLite(LONG width, LONG height, UINT bitCount) { Create(width, height, bitCount); }

CDibSectionLite::CDibSectionLite(const BITMAPINFO* header) { CreateFromDib(header, nullptr); }

CDibSectionLite::CDibSectionLite(const CDibSectionLite& other) {
    // A source whose bits cannot be reached leaves the copy empty, even when it holds a handle;
    // DuplicateBitmap is the method that reads such a bitmap.
    if (other.bits_) CreateFromDib(other.GetInfo(), other.bits_);
}

CDibSectionLite::CDibSectionLite(HBITMAP bitmap, bool own) {
    own_ = own;
    SetBitmap(bitmap, own);
}

CDibSectionLite::~CDibSectionLite() { Free(); }

int CDibSectionLite::Free() {
    if (!own_) (void)bitmap_.Release();  // lent: its owner deletes it
    bitmap_.Reset();
    bits_ = nullptr;
    palette_.Reset();
    // Create and CreateFromDib rely on this default for the section they make next; SetBitmap
    // therefore stores own only after its call to Free.
    own_ = true;
    std::memset(info_, 0, sizeof(info_));
    return 0;
}

int CDibSectionLite::Create(LONG width, LONG height, UINT bitCount) {
    Free();
    BITMAPINFO* info = GetInfo();
    DibInitHeader(&info->bmiHeader, width, height, bitCount);
    // The colours have to be in place before the section is made, since it takes its own table
    // from this block.
    DibSetGrayColorTable(info);
    bitmap_.Reset(DibCreateSection(info, &bits_));
    // On failure the header stays filled, so the size getters still answer; callers must test
    // GetHandle, not the return value.
    if (!bitmap_) bits_ = nullptr;
    CreatePaletteFromColorTable();
    return 1;
}

int CDibSectionLite::CreateFromDib(const BITMAPINFO* src, const void* srcBits) {
    Free();
    // src and srcBits must not belong to this object: Free has already zeroed info_ and dropped
    // the section.
    if (!src || src->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) return 0;
    BITMAPINFO* info = GetInfo();
    // Larger headers (V4, V5) are kept as the 40-byte header they begin with, so
    // masks and colours stay where every routine looks for them.
    info->bmiHeader = src->bmiHeader;
    // Set before the copies below, because DibMasks and DibColorTable find their place from
    // biSize: the colours behind a 124-byte header without masks are read at offset 124 and
    // written at 40.
    info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    UINT colours = DibColorCount(src);
    // info_ has room for 256 entries. biClrUsed is lowered too, so that DibInfoSize later counts
    // the entries that were copied.
    if (colours > 256) {
        colours = 256;
        info->bmiHeader.biClrUsed = 256;
    }
    if (src->bmiHeader.biCompression == BI_BITFIELDS) std::memcpy(DibMasks(info), DibMasks(src), 12);
    if (colours) std::memcpy(DibColorTable(info), DibColorTable(src), 4 * size_t(colours));
    bool topDown = src->bmiHeader.biHeight < 0;
    info->bmiHeader.biHeight = AbsHeight(src->bmiHeader);
    // The section holds exactly its rows; a larger size field would promise more.
    info->bmiHeader.biSizeImage = DWORD(DibStride(info)) * DWORD(info->bmiHeader.biHeight);
    bitmap_.Reset(DibCreateSection(info, &bits_));
    if (!bitmap_ || !bits_) {
        Free();
        return 0;
    }
    if (srcBits) {
        DibRows s(src, srcBits), d(info, bits_);
        if (topDown) {
            // Both views count rows from the top, so this copy turns the image over in memory:
            // with three rows, source row 0 lands in stored row 2.
            DibForEachRow2(d, s, RECT{0, 0, d.width, d.height},
                           [&](BYTE* to, BYTE* from, int) { std::memcpy(to, from, size_t(d.stride)); });
        } else {
            // Equal layout allows one block copy; its length is the size computed above, not the
            // source's biSizeImage, so srcBits must hold every row.
            std::memcpy(bits_, srcBits, DibImageSize(info));
        }
    } else {
        std::memset(bits_, 0, DibImageSize(info));
    }
    CreatePaletteFromColorTable();
    return 1;
}

void CDibSectionLite::SetBitmap(HBITMAP bitmap, bool own) {
    Free();
    if (!bitmap) return;
    BITMAPINFO* info = GetInfo();
    DIBSECTION ds{};
    BITMAP bm{};
    // GetObject fills a whole DIBSECTION only for a DIB section; a device-dependent bitmap fails
    // this test and goes on to the plain BITMAP query.
    if (GetObject(bitmap, sizeof(ds), &ds) == int(sizeof(ds)) && ds.dsBmih.biSize != 0) {
        bitmap_.Reset(bitmap);
        bits_ = ds.dsBm.bmBits.get();
        info->bmiHeader = ds.dsBmih;
        info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        if (ds.dsBmih.biCompression == BI_BITFIELDS) std::memcpy(DibMasks(info), ds.dsBitfields, 12);
        if (info->bmiHeader.biClrUsed > 256) info->bmiHeader.biClrUsed = 256;
        UINT colours = DibColorCount(info);
        if (info->bmiHeader.biBitCount <= 8 && colours) {
            OwnedDC dc(CreateCompatibleDC(0));
            SelectedObject held(dc.Get(), bitmap);
            GetDIBColorTable(dc.Get(), 0, colours, DibColorTable(info));
        }
    } else if (GetObject(bitmap, sizeof(bm), &bm) == int(sizeof(bm))) {
        // A device-dependent bitmap: only its size and depth are known.
        bitmap_.Reset(bitmap);
        // biSize stays zero on this path, so the last step builds no palette for such a bitmap.
        bits_ = bm.bmBits.get();
        info->bmiHeader.biWidth = bm.bmWidth;
        info->bmiHeader.biHeight = bm.bmHeight;
        info->bmiHeader.biBitCount = bm.bmBitsPixel;
    } else {
        // Neither query knew the handle: the wrapper stays empty and the caller keeps the handle,
        // whatever own says.
        return;
    }
    own_ = own;
    CreatePaletteFromColorTable();
}

void CDibSectionLite::Detach() {
    (void)bitmap_.Release();  // its holder owns it now
    bits_ = nullptr;
    Free();
}

void CDibSectionLite::TakeOver(CDibSectionLite& other) {
    // Without this test Free would destroy the very image that is to be moved.
    if (&other == this) return;
    Free();
    bitmap_ = std::move(other.bitmap_);
    bits_ = other.bits_;
    palette_ = std::move(other.palette_);
    std::memcpy(info_, other.info_, sizeof(info_));
    other.bits_ = nullptr;
    other.Free();
    own_ = true;
}

// info_ is a private copy, so a change to its colours shows in the bitmap only after this call
// pushes them into the section's own table. Does nothing without a bitmap or above 8 bits.
void CDibSectionLite::WriteColorTableToSection() {
    if (!bitmap_) return;
    UINT n = DibColorCount(GetInfo());
    if (!n || GetBitCount() > 8) return;
    OwnedDC dc(CreateCompatibleDC(0));
    SelectedObject held(dc.Get(), bitmap_.Get());
    SetDIBColorTable(dc.Get(), 0, n, DibColorTable(GetInfo()));
}

// A null src just pushes the current table, as SetStaticGrayPalette uses it. The palette is not
// rebuilt; CreatePaletteFromColorTable has to follow where it matters.
void CDibSectionLite::SetColorTableFrom(const BITMAPINFO* src) {
    if (src) DibCopyColorInfo(GetInfo(), src);
    WriteColorTableToSection();
}

void CDibSectionLite::SetColors(UINT first, UINT count, const RGBQUAD* quads) {
    if (first < 256 && first + count <= 256 && quads)
        std::memcpy(DibColorTable(GetInfo()) + first, quads, 4 * size_t(count));
    WriteColorTableToSection();
}

void CDibSectionLite::CreatePaletteFromColorTable() {
    const BITMAPINFO* info = GetInfo();
    if (info->bmiHeader.biBitCount > 8) return;
    palette_.Reset();
    UINT n = info->bmiHeader.biSize ? DibColorCount(info) : 0;
    if (n > 256) n = 256;
    if (!n) return;
    // LOGPALETTE already contains one entry, hence n - 1: 256 colours take 8 + 255 * 4 = 1028
    // bytes.
    size_t bytes = sizeof(LOGPALETTE) + (n - 1) * sizeof(PALETTEENTRY);
    auto* lp = static_cast<LOGPALETTE*>(std::malloc(bytes));
    if (!lp) return;
    lp->palVersion = 0x300;
    lp->palNumEntries = WORD(n);
    const RGBQUAD* t = DibColorTable(info);
    for (UINT i = 0; i < n; ++i) lp->palPalEntry[i] = PALETTEENTRY{t[i].rgbRed, t[i].rgbGreen, t[i].rgbBlue, 0};
    palette_.Reset(CreatePalette(lp));
    std::free(lp);
}

void CDibSectionLite::SetStaticGrayPalette() {
    BITMAPINFO* info = GetInfo();
    if (info->bmiHeader.biBitCount != 8) return;
    UINT n = DibColorCount(info);
    if (n < 16 || n > 256) return;
    RGBQUAD* t = DibColorTable(info);
    for (UINT i = 0; i < 8; ++i) {
        t[i] = RGBQUAD{kStaticLow[i][2], kStaticLow[i][1], kStaticLow[i][0], 0};
        t[n - 8 + i] = RGBQUAD{kStaticHigh[i][2], kStaticHigh[i][1], kStaticHigh[i][0], 0};
    }
    // With 256 entries k runs to 239 and the last gray is 239 * 255 / 240 = 253. With exactly 16
    // the loop does not run, so the division by n - 16 never meets zero.
    for (UINT k = 0; k + 16 < n; ++k) {
        BYTE v = BYTE(k * 255 / (n - 16));
        t[8 + k] = RGBQUAD{v, v, v, 0};
    }
    SetColorTableFrom(nullptr);
    CreatePaletteFromColorTable();
}

HBITMAP CDibSectionLite::DuplicateBitmap() const {
    if (!bitmap_) return 0;
    CDibSectionLite copy;
    if (bits_) {
        if (!copy.CreateFromDib(GetInfo(), bits_)) return 0;
    } else {
        const BITMAPINFOHEADER& h = GetInfo()->bmiHeader;
        copy.Create(h.biWidth, AbsHeight(h), h.biBitCount);
        // Create returns 1 even without a section, so the handle is what tells.
        if (!copy.bitmap_) return 0;
        OwnedDC dc(CreateCompatibleDC(0));
        HPALETTE oldPal = palette_ ? SelectPalette(dc.Get(), palette_.Get(), FALSE) : 0;
        if (palette_) RealizePalette(dc.Get());
        GetDIBits(dc.Get(), bitmap_.Get(), 0, UINT(AbsHeight(h)), copy.bits_, copy.GetInfo(), DIB_RGB_COLORS);
        if (palette_) SelectPalette(dc.Get(), oldPal, FALSE);
    }
    return copy.bitmap_.Release();  // the caller's now
}

int CDibSectionLite::LoadGlobalDib(HGLOBAL mem, bool freeIt) {
    if (!mem) return 1;
    // Taking the block first frees it on every later return when freeIt is set. It is declared
    // before the lock and so outlives it.
    GlobalMemory taken(freeIt ? mem : 0);
    GlobalLockScope<const BITMAPINFO> locked{mem};
    const BITMAPINFO* info = locked.Get();
    if (!info) return 0;
    SIZE_T size = locked.Size();
    // The order counts: the block must hold a header before biSize is read, and the subtraction
    // comes after the test that keeps it from wrapping below zero.
    bool fits = size >= sizeof(BITMAPINFOHEADER) && info->bmiHeader.biSize >= sizeof(BITMAPINFOHEADER) &&
                info->bmiHeader.biWidth > 0 && size >= DibInfoSize(info) &&
                size - DibInfoSize(info) >= SIZE_T(DibStride(info)) * SIZE_T(AbsHeight(info->bmiHeader));
    if (fits) {
        CreateFromDib(info, DibBits(info));
    } else {
        // A block that fails the test also clears the previous image; a failed lock above leaves
        // it.
        Free();
    }
    return fits ? 1 : 0;
}

HGLOBAL CDibSectionLite::GetGlobalDib() const {
    if (!bits_) return 0;
    const BITMAPINFO* info = GetInfo();
    // A full 8-bit table gives 40 + 256 * 4 = 1064 bytes before the pixels, and info_ already has
    // that packed order, so two copies make the DIB.
    DWORD infoSize = DibInfoSize(info), imageSize = DibImageSize(info);
    GlobalMemory mem(GlobalAlloc(GMEM_MOVEABLE, SIZE_T(infoSize) + imageSize));
    {
        GlobalLockScope<BYTE> p{mem.Get()};
        if (!p) return 0;
        std::memcpy(p.Get(), info, infoSize);
        std::memcpy(p.Get() + infoSize, bits_, imageSize);
    }
    return mem.Release();
}
