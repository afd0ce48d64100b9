// Bitmaps and DCs: DIB section layout, GetObject forms, selection rules.
#include "gdi_util.h"

#include "platform/win32/handles.h"

using namespace gdi_test;

namespace {

// Header and table sit back to back because BITMAPINFO itself declares just one colour. The 256
// DWORDs hold a full 8-bit colour table, or the three masks of BI_BITFIELDS in the first three
// slots. Both members start zeroed, so a table nobody fills is all black.
struct Info {
    BITMAPINFOHEADER h{};
    DWORD extra[256] = {};
    BITMAPINFO* get() { return reinterpret_cast<BITMAPINFO*>(this); }
};

// Fills a header without checking it, so tests can also build formats that must be refused. A
// positive height means bottom-up rows. biSizeImage and biClrUsed stay 0, which for BI_RGB means
// "work out the size" and "full colour table".
Info MakeInfo(int w, int h, int bpp, DWORD compression = BI_RGB) {
    Info i;
    i.h.biSize = sizeof(BITMAPINFOHEADER);
    i.h.biWidth = w;
    i.h.biHeight = h;
    i.h.biPlanes = 1;
    i.h.biBitCount = WORD(bpp);
    i.h.biCompression = compression;
    return i;
}

}  // namespace

TEST(GdiBitmap, DibSectionsOfEveryDepthDescribeThemselves) {
    for (int bpp : {1, 4, 8, 16, 24, 32, 48, 64}) {
        Info info = MakeInfo(13, 5, bpp);
        void* bits = nullptr;
        HBITMAP bm = CreateDIBSection(0, info.get(), DIB_RGB_COLORS, &bits, 0, 0);
        ASSERT_NE(bm, 0u) << bpp;
        ASSERT_NE(bits, nullptr);
        DIBSECTION ds{};
        ASSERT_EQ(GetObject(bm, sizeof ds, &ds), int(sizeof(DIBSECTION))) << bpp;
        // DIB rows are padded to whole 32-bit units. At 1 bit, 13 pixels give (13 + 31) / 32 = 1
        // unit, 4 bytes. At 24 bits, (312 + 31) / 32 = 10 units, 40 bytes.
        LONG stride = ((13 * bpp + 31) / 32) * 4;
        EXPECT_EQ(ds.dsBm.bmWidth, 13);
        EXPECT_EQ(ds.dsBm.bmHeight, 5);
        EXPECT_EQ(ds.dsBm.bmWidthBytes, stride) << bpp;
        EXPECT_EQ(ds.dsBm.bmBitsPixel, bpp);
        EXPECT_EQ(ds.dsBm.bmBits.get(), bits) << "bmBits is a token for our memory";
        EXPECT_EQ(ds.dsBmih.biSize, sizeof(BITMAPINFOHEADER));
        EXPECT_EQ(ds.dsBmih.biSizeImage, DWORD(stride * 5));
        // The memory is ours and zeroed.
        auto* p = static_cast<uint8_t*>(bits);
        // Counts the padding bytes too, so the whole block of stride times height has to be zero,
        // not just the visible pixels.
        EXPECT_EQ(std::count(p, p + stride * 5, 0), stride * 5);
        BITMAP b{};
        // The buffer size chooses the form of the answer: the same DIB section gives a plain
        // BITMAP when no more than that fits.
        EXPECT_EQ(GetObject(bm, sizeof b, &b), int(sizeof(BITMAP)));
        EXPECT_EQ(GetObjectType(bm), OBJ_BITMAP);
        EXPECT_TRUE(DeleteObject(bm));
    }
}

TEST(GdiBitmap, DeviceBitmapsAnswerWithBitmapOnly) {
    HDC screen = CreateCompatibleDC(0);
    HBITMAP ddb = CreateBitmap(10, 4, 1, 32, nullptr);
    // DIBSECTION begins with a BITMAP, so dsBm is valid even when the shorter form comes back.
    // Zeroing the struct first keeps the remaining fields defined.
    DIBSECTION ds{};
    // How callers tell a DDB from a DIB section: only a BITMAP comes back.
    EXPECT_EQ(GetObject(ddb, sizeof ds, &ds), int(sizeof(BITMAP)));
    EXPECT_EQ(ds.dsBm.bmBitsPixel, 32);
    EXPECT_EQ(ds.dsBm.bmBits.get(), nullptr);
    // A fresh memory DC holds a 1×1 monochrome bitmap, so a compatible bitmap is monochrome.
    HBITMAP mono = CreateCompatibleBitmap(screen, 8, 8);
    BITMAP b{};
    GetObject(mono, sizeof b, &b);
    EXPECT_EQ(b.bmBitsPixel, 1);
    DeleteObject(mono);
    DeleteObject(ddb);
    DeleteDC(screen);
}

TEST(GdiBitmap, BitfieldsMasksAreKept) {
    Info info = MakeInfo(4, 4, 16, BI_BITFIELDS);
    // For BI_BITFIELDS the masks follow the header directly, where a colour table would otherwise
    // start. These are red, green and blue in a 5-6-5 layout.
    info.extra[0] = 0xF800;
    info.extra[1] = 0x07E0;
    info.extra[2] = 0x001F;
    // The out pointer for the pixel memory is null here: creation has to work for a caller who
    // does not ask for the address.
    HBITMAP bm = CreateDIBSection(0, info.get(), DIB_RGB_COLORS, nullptr, 0, 0);
    ASSERT_NE(bm, 0u);
    DIBSECTION ds{};
    GetObject(bm, sizeof ds, &ds);
    EXPECT_EQ(ds.dsBmih.biCompression, BI_BITFIELDS);
    EXPECT_EQ(ds.dsBitfields[0], 0xF800u);
    EXPECT_EQ(ds.dsBitfields[1], 0x07E0u);
    EXPECT_EQ(ds.dsBitfields[2], 0x001Fu);
    DeleteObject(bm);
}

TEST(GdiBitmap, BadFormatsAreRefused) {
    // One reason for refusal per row: no width, no height, a depth of 7, RLE for a section, masks
    // on a 24-bit format, and a size beyond 32 bits. The last needs 2^20 * 4 bytes per row times
    // 2^20 rows, 2^42 bytes.
    struct Case {
        int w, h, bpp;
        DWORD comp;
    } cases[] = {{0, 4, 8, BI_RGB},  {4, 0, 8, BI_RGB},        {4, 4, 7, BI_RGB},
                 {4, 4, 8, BI_RLE8}, {4, 4, 24, BI_BITFIELDS}, {1 << 20, 1 << 20, 32, BI_RGB}};
    for (const auto& k : cases) {
        Info info = MakeInfo(k.w, k.h, k.bpp, k.comp);
        // Starts as a non-null value, so the null check below proves that the failing call cleared
        // the pointer rather than leaving it alone.
        void* bits = reinterpret_cast<void*>(1);
        EXPECT_EQ(CreateDIBSection(0, info.get(), DIB_RGB_COLORS, &bits, 0, 0), 0u)
            << k.w << "x" << k.h << "x" << k.bpp;
        EXPECT_EQ(bits, nullptr);
    }
}

TEST(GdiBitmap, ColourTableThroughMemoryDC) {
    std::vector<RGBQUAD> ramp;
    for (int i = 0; i < 256; ++i) ramp.push_back({BYTE(i), BYTE(i), BYTE(i), 0});
    Canvas c(4, 4, 8, ramp);
    RGBQUAD got[256];
    // The table calls take a DC, not a bitmap, and work on the DIB section selected into it.
    ASSERT_EQ(GetDIBColorTable(c.dc, 0, 256, got), 256u);
    EXPECT_EQ(got[200].rgbGreen, 200);
    // RGBQUAD stores blue, green, red, so the first entry is red and the second is blue.
    RGBQUAD red[2] = {{0, 0, 255, 0}, {255, 0, 0, 0}};
    // Five entries from 254 would reach 258, but a 256-entry table has just 254 and 255 left. That
    // is why an array of two is enough.
    EXPECT_EQ(SetDIBColorTable(c.dc, 254, 5, red), 2u);  // cut at the table's end
    GetDIBColorTable(c.dc, 254, 2, got);
    EXPECT_EQ(got[0].rgbRed, 255);
    EXPECT_EQ(got[1].rgbBlue, 255);
    EXPECT_EQ(GetDIBColorTable(c.dc, 256, 1, got), 0u);
}

TEST(GdiBitmap, GetDIBitsConvertsAndSetDIBitsWritesBack) {
    Canvas c(3, 2);
    SetPixel(c.dc, 0, 0, RGB(10, 20, 30));
    SetPixel(c.dc, 2, 1, RGB(200, 100, 50));
    Info info = MakeInfo(3, 2, 24);
    // Three 24-bit pixels take 9 bytes, padded to 12 per row.
    uint8_t rows[2][12] = {};
    SelectObject(c.dc, c.old);  // GetDIBits wants the bitmap out of any DC on Windows
    ASSERT_EQ(GetDIBits(c.dc, c.bm, 0, 2, rows, info.get(), DIB_RGB_COLORS), 2);
    // Bottom-up: memory row 0 is device row 1.
    EXPECT_EQ(rows[1][0], 30);
    EXPECT_EQ(rows[1][1], 20);
    EXPECT_EQ(rows[1][2], 10);
    // Pixel 2 of device row 1 starts at byte 2 * 3 = 6 of memory row 0, with blue at 6 and red at
    // 8.
    EXPECT_EQ(rows[0][6], 50);
    EXPECT_EQ(rows[0][8], 200);
    rows[0][0] = 7;  // device (0, 1): blue 7, green and red 0
    rows[0][1] = rows[0][2] = 0;
    ASSERT_EQ(SetDIBits(c.dc, c.bm, 0, 2, rows, info.get(), DIB_RGB_COLORS), 2);
    SelectObject(c.dc, c.bm);
    // Px reports red in the high byte and blue in the low one, the reverse of COLORREF, so a blue
    // of 7 reads 0x000007.
    EXPECT_EQ(c.Px(0, 1), 0x000007u);
    // Asking for the format only.
    Info probe = MakeInfo(0, 0, 0);
    // A zero bit count with null bits turns the call into a query: the header is filled in and no
    // rows are transferred.
    EXPECT_NE(GetDIBits(c.dc, c.bm, 0, 0, nullptr, probe.get(), DIB_RGB_COLORS), 0);
    EXPECT_EQ(probe.h.biBitCount, 32);
    EXPECT_EQ(probe.h.biWidth, 3);
}

TEST(GdiBitmap, SelectionRules) {
    Canvas c(4, 4);
    HDC other = CreateCompatibleDC(0);
    // A bitmap lives in one DC at a time.
    EXPECT_EQ(SelectObject(other, c.bm), 0u);
    // Selected objects cannot be deleted; deselected they can.
    EXPECT_FALSE(DeleteObject(c.bm));
    HPEN pen = CreatePen(PS_SOLID, 1, 0);
    // SelectObject returns what it replaced. Keep that handle, because putting it back is what
    // frees the new pen for deletion.
    HGDIOBJ oldPen = SelectObject(c.dc, pen);
    EXPECT_EQ(oldPen, GetStockObject(BLACK_PEN));
    EXPECT_FALSE(DeleteObject(pen));
    SelectObject(c.dc, oldPen);
    EXPECT_TRUE(DeleteObject(pen));
    // Stock objects survive DeleteObject.
    EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH)));
    // DeleteObject reports success on a stock object without destroying it, so the handle must
    // still answer with its type.
    EXPECT_EQ(GetObjectType(GetStockObject(WHITE_BRUSH)), OBJ_BRUSH);
    // Wrong kinds are errors.
    EXPECT_EQ(GetObjectType(c.dc), OBJ_MEMDC);
    // A DC is released with DeleteDC; DeleteObject refuses it.
    EXPECT_FALSE(DeleteObject(c.dc));
    EXPECT_EQ(GetObject(c.dc, 0, nullptr), 0);
    EXPECT_EQ(SelectObject(c.bm, pen), 0u);
    DeleteDC(other);
}

TEST(GdiBitmap, SaveAndRestoreDC) {
    Canvas c(4, 4);
    // SaveDC pushes the whole state and returns the new depth, 1 for the first save. That number
    // is an absolute target for RestoreDC, while a negative one counts back from the top.
    int level = SaveDC(c.dc);
    EXPECT_EQ(level, 1);
    SetBkColor(c.dc, RGB(1, 2, 3));
    SetMapMode(c.dc, MM_ISOTROPIC);
    HBRUSH brush = CreateSolidBrush(0);
    SelectObject(c.dc, brush);
    EXPECT_EQ(SaveDC(c.dc), 2);
    SetTextColor(c.dc, RGB(9, 9, 9));
    // Pops just the second save. The text colour set after it is undone, while the background
    // colour, set before it, stays.
    ASSERT_TRUE(RestoreDC(c.dc, -1));
    EXPECT_EQ(GetTextColor(c.dc), RGB(0, 0, 0));
    EXPECT_EQ(GetBkColor(c.dc), RGB(1, 2, 3));
    ASSERT_TRUE(RestoreDC(c.dc, level));
    EXPECT_EQ(GetBkColor(c.dc), RGB(255, 255, 255));
    EXPECT_EQ(GetMapMode(c.dc), MM_TEXT);
    EXPECT_FALSE(RestoreDC(c.dc, 1));  // nothing saved any more
    // Deletion works because restoring level 1 also put the earlier brush back into the DC. Were
    // this one still selected, the call would fail.
    EXPECT_TRUE(DeleteObject(brush));
}

TEST(GdiBitmap, DeviceCaps) {
    HDC dc = CreateCompatibleDC(0);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
    EXPECT_EQ(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE, 0);
    EXPECT_GT(GetDeviceCaps(dc, LOGPIXELSX), 0);
    EXPECT_GT(GetDeviceCaps(dc, HORZRES), 0);
    EXPECT_EQ(GetDeviceCaps(0, BITSPIXEL), 0);
    DeleteDC(dc);
}

TEST(GdiBitmap, PaletteCalls) {
    // LOGPALETTE already contains one entry, so this leaves room for four, one more than is used.
    std::vector<uint8_t> buf(sizeof(LOGPALETTE) + 3 * sizeof(PALETTEENTRY));
    auto* lp = reinterpret_cast<LOGPALETTE*>(buf.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = 3;
    lp->palPalEntry[0] = {0, 0, 0, 0};
    lp->palPalEntry[1] = {255, 0, 0, 0};
    lp->palPalEntry[2] = {250, 250, 250, 0};
    HPALETTE pal = CreatePalette(lp);
    ASSERT_NE(pal, 0u);
    // Squared distance to entry 1 is 55² + 30² + 20² = 4325, against 41300 to black and 103800 to
    // the light grey.
    EXPECT_EQ(GetNearestPaletteIndex(pal, RGB(200, 30, 20)), 1u);
    EXPECT_EQ(GetNearestPaletteIndex(pal, RGB(255, 255, 255)), 2u);
    PALETTEENTRY pe[3];
    // Ten entries are asked for from index 1, but the palette ends at 2, so two are copied and
    // pe[0] is palette entry 1.
    EXPECT_EQ(GetPaletteEntries(pal, 1, 10, pe), 2u);
    EXPECT_EQ(pe[0].peRed, 255);
    HDC dc = CreateCompatibleDC(0);
    HPALETTE old = SelectPalette(dc, pal, FALSE);
    EXPECT_NE(old, 0u);
    EXPECT_NE(RealizePalette(dc), GDI_ERROR);
    // Put the old palette back before the DC goes, so that pal is no longer selected when it is
    // deleted.
    SelectPalette(dc, old, FALSE);
    DeleteDC(dc);
    EXPECT_TRUE(DeleteObject(pal));
    // CreatePalette accepts version 0x300; the same entries under another version number must be
    // refused.
    lp->palVersion = 0x200;
    EXPECT_EQ(CreatePalette(lp), 0u);
}

TEST(GdiBitmap, PenAndBrushObjectsDescribeThemselves) {
    LOGPEN lp{PS_DOT, {0, 0}, RGB(1, 2, 3)};
    HPEN pen = CreatePenIndirect(&lp);
    LOGPEN back{};
    EXPECT_EQ(GetObject(pen, sizeof back, &back), int(sizeof(LOGPEN)));
    EXPECT_EQ(back.lopnStyle, UINT(PS_DOT));
    EXPECT_EQ(back.lopnColor, RGB(1, 2, 3));
    // A wide dotted cosmetic pen draws solid, as on Windows.
    HPEN wide = CreatePen(PS_DOT, 3, 0);
    GetObject(wide, sizeof back, &back);
    EXPECT_EQ(back.lopnStyle, UINT(PS_SOLID));
    EXPECT_EQ(back.lopnWidth.x, 3);
    LOGBRUSH lb{BS_HATCHED, RGB(4, 5, 6), HS_BDIAGONAL};
    HBRUSH brush = CreateBrushIndirect(&lb);
    LOGBRUSH bb{};
    EXPECT_EQ(GetObject(brush, sizeof bb, &bb), int(sizeof(LOGBRUSH)));
    EXPECT_EQ(bb.lbStyle, UINT(BS_HATCHED));
    EXPECT_EQ(bb.lbHatch, ULONG_PTR(HS_BDIAGONAL));
    EXPECT_EQ(GetObjectType(brush), OBJ_BRUSH);
    EXPECT_EQ(CreateHatchBrush(99, 0), 0u);
    // The casts give the list one element type. None of the three was ever selected into a DC, so
    // each delete must succeed.
    for (HGDIOBJ h : {HGDIOBJ(pen), HGDIOBJ(wide), HGDIOBJ(brush)}) EXPECT_TRUE(DeleteObject(h));
}
