// The block-transfer fast paths against the general per-pixel path: every
// call is made twice on the same starting picture, fast paths on and off, and
// must leave the same bytes (the unused top byte of 32-bit pixels included).
#include <cstdint>
#include <random>
#include <sstream>

#include "platform/win32/gdi_blit_internal.h"
#include "gdi_util.h"

namespace {

// One source pixel layout for the comparison test. The masks are in red, green, blue order and are
// used with BI_BITFIELDS alone.
struct Format {
    const char* name;
    int bpp;
    DWORD compression;
    DWORD masks[3];
    int colorsUsed;  // 0 = a full table; fewer leaves indexes with no colour
    bool monoDDB;    // a 1-bit device bitmap (text and background colours)
    int grey = 0;    // 1 = grey colours (HALFTONE sums one channel), 2 = colour i is level i
};

// The short tables matter because pixels are random: with 11 of 16 colours, indexes 11 to 15 occur
// without a colour, and both paths must agree on them. The field formats cover red in the low byte
// and channels wider than 8 bits.
const Format kFormats[] = {
    {"1-bit", 1, BI_RGB, {}, 0, false},
    {"4-bit short table", 4, BI_RGB, {}, 11, false},
    {"8-bit", 8, BI_RGB, {}, 0, false},
    {"8-bit short table", 8, BI_RGB, {}, 200, false},
    {"16-bit 555", 16, BI_RGB, {}, 0, false},
    {"16-bit 565", 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, 0, false},
    {"24-bit", 24, BI_RGB, {}, 0, false},
    {"32-bit", 32, BI_RGB, {}, 0, false},
    {"32-bit BGR fields", 32, BI_BITFIELDS, {0x0000FF, 0x00FF00, 0xFF0000}, 0, false},
    {"32-bit 10-bit fields", 32, BI_BITFIELDS, {0x3FF00000, 0x000FFC00, 0x000003FF}, 0, false},
    {"monochrome DDB", 1, BI_RGB, {}, 0, true},
    {"4-bit grey", 4, BI_RGB, {}, 0, false, 1},
    {"8-bit grey", 8, BI_RGB, {}, 0, false, 1},
    {"8-bit grey ramp", 8, BI_RGB, {}, 0, false, 2},
};

// How destination and source sizes relate.
enum class Scale { Same, Up2, Up3, Down2, Down3, Any };
const Scale kScales[] = {Scale::Same, Scale::Up2, Scale::Up3, Scale::Down2, Scale::Down3, Scale::Any};

// Where the source comes from: raw DIB memory through StretchDIBits, a bitmap in a second DC
// through StretchBlt, or the destination canvas itself, whose rectangles may overlap.
enum class Api { DibBits, FromDC, SelfCopy };

struct Source {
    std::vector<uint8_t> info;
    std::vector<uint8_t> bits;
    int w = 0, h = 0;
    bool topDown = false;
    BITMAPINFO* bmi() { return reinterpret_cast<BITMAPINFO*>(info.data()); }
};

// Everything random comes from rng, in a fixed order, so two calls with equally seeded generators
// return identical sources. Changing the order of the draws changes the cases, but not the
// equality.
Source MakeSource(const Format& f, int w, int h, bool topDown, std::mt19937& rng) {
    Source s;
    s.w = w;
    s.h = h;
    s.topDown = topDown;
    s.info.assign(sizeof(BITMAPINFOHEADER) + 256 * 4, 0);
    auto* bi = reinterpret_cast<BITMAPINFOHEADER*>(s.info.data());
    bi->biSize = sizeof(BITMAPINFOHEADER);
    bi->biWidth = w;
    // A negative height marks a top-down DIB, whose first memory row is the top one.
    bi->biHeight = topDown ? -h : h;
    bi->biPlanes = 1;
    bi->biBitCount = WORD(f.bpp);
    bi->biCompression = f.compression;
    uint8_t* after = s.info.data() + sizeof(BITMAPINFOHEADER);
    if (f.compression == BI_BITFIELDS) std::memcpy(after, f.masks, 12);
    if (f.bpp <= 8) {
        bi->biClrUsed = DWORD(f.colorsUsed);
        // Fills the table past colorsUsed as well, and the unused fourth byte of each colour. A
        // path that reads either picks up noise rather than convenient zeros.
        for (int i = 0; i < (1 << f.bpp) * 4; ++i) after[i] = uint8_t(rng());
        for (int i = 0; f.grey && i < (1 << f.bpp); ++i) {
            // Kind 2 uses the index itself as the level; kind 1 reuses the random blue byte for
            // all three channels. The fourth byte stays random.
            const uint8_t g = f.grey == 2 ? uint8_t(i) : after[4 * i];
            std::memset(after + 4 * i, g, 3);
        }
    }
    s.bits.resize(size_t(((w * f.bpp + 31) / 32) * 4) * size_t(h));
    // Row padding is random too, so a read past the last pixel can show up as a difference.
    for (auto& b : s.bits) b = uint8_t(rng());
    return s;
}

// The source size for a destination extent under a scale kind.
int SourceExtent(Scale k, int d, std::mt19937& rng) {
    switch (k) {
    case Scale::Same: return d;
    // The lower bound of 1 keeps a one-pixel destination from asking for an empty source, as 1 / 2
    // is 0. Odd extents give an uneven ratio: 7 takes 3 source pixels.
    case Scale::Up2: return std::max(1, d / 2);
    case Scale::Up3: return std::max(1, d / 3);
    case Scale::Down2: return d * 2;
    // The extra pixel keeps the ratio just off a whole number: 5 destination pixels take 16 source
    // pixels.
    case Scale::Down3: return d * 3 + 1;
    case Scale::Any: return 1 + int(rng() % 40);
    }
    return d;
}

struct Result {
    std::vector<uint8_t> pixels;
    uint64_t fastCalls = 0;
};

// A random grey frame of sw x sh drawn with HALFTONE as dw x dh (mirrored when
// dw < 0) inside a margin: the fast path gives the general loop's pixels, in one call.
// Colour i is grey level i, or with ramp false a grey level of its own.
void ExpectGreyHalftoneMatches(int sw, int sh, int dw, int dh, std::mt19937& rng, bool ramp = true) {
    using gdi_test::Canvas;
    SCOPED_TRACE(testing::Message() << sw << "x" << sh << " to " << dw << "x" << dh << (ramp ? "" : " grey table"));
    std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + 256 * 4);
    auto* bi = reinterpret_cast<BITMAPINFO*>(info.data());
    bi->bmiHeader = {sizeof(BITMAPINFOHEADER), sw, sh, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
    for (int i = 0; i < 256; ++i) {
        const BYTE g = ramp ? BYTE(i) : BYTE(rng());
        bi->bmiColors[i] = {g, g, g, 0};
    }
    // At 8 bits a row is its width rounded up to 4 bytes: 257 becomes 260.
    std::vector<uint8_t> bits(size_t((sw + 3) & ~3) * size_t(sh));
    for (auto& b : bits) b = uint8_t(rng());
    // A mirrored draw starts at its right edge and runs left. For dw = -61 it starts at 3 + 61 - 1
    // = 63 and ends at 3, the same left margin as an unmirrored one.
    const int left = dw < 0 ? 3 - dw - 1 : 3;
    auto render = [&](bool fast) {
        Canvas c(std::abs(dw) + 6, dh + 4);
        SetStretchBltMode(c.dc, HALFTONE);
        orvo::gdi::SetBlitFastPaths(fast);
        StretchDIBits(c.dc, left, 2, dw, dh, 0, 0, sw, sh, bits.data(), bi, DIB_RGB_COLORS, SRCCOPY);
        // The switch is global, so it is turned back on before returning; otherwise later draws
        // would run without the fast paths.
        orvo::gdi::SetBlitFastPaths(true);
        return std::vector<uint8_t>(c.bits, c.bits + c.stride * c.h);
    };
    const uint64_t before = orvo::gdi::BlitFastPathCount();
    // Compares the whole canvas, margins included, so a write outside the target rectangle counts
    // as a difference. Each render sets the switch itself, so it does not matter which one runs
    // first.
    EXPECT_EQ(render(true), render(false));
    // The count covers both renders: one from the fast one, and none from the general one.
    EXPECT_EQ(orvo::gdi::BlitFastPathCount() - before, 1u);
}

}  // namespace

TEST(GdiBlitFast, MatchesTheGeneralPathPixelForPixel) {
    using gdi_test::Canvas;
    // The fixed seed gives the same cases on each run, so a reported failure can be repeated.
    std::mt19937 rng(20261212);
    // SRCCOPY is listed twice to be drawn in a third of the cases.
    const DWORD rops[] = {SRCCOPY, SRCCOPY, SRCAND, SRCPAINT, SRCINVERT, NOTSRCCOPY};
    int taken = 0, halftoneTaken = 0;
    for (const Format& f : kFormats) {
        int formatTaken = 0;
        for (Scale scale : kScales) {
            for (int round = 0; round < 6; ++round) {
                // Everything about the call, drawn once and replayed for both paths.
                const int cw = 17 + int(rng() % 12), ch = 9 + int(rng() % 12);
                // Both renders seed their own generator from this value, so source pixels and
                // starting canvas match without being stored.
                const uint32_t seed = rng();
                int dw = 1 + int(rng() % 25), dh = 1 + int(rng() % 19);
                int sw = SourceExtent(scale, dw, rng), sh = SourceExtent(scale, dh, rng);
                // The | 1 makes the width odd, so at depths below 32 bits rows always end in
                // padding, and a mistaken stride shifts the picture.
                const int srcW = std::max(1, sw + int(rng() % 5)) | 1, srcH = std::max(1, sh + int(rng() % 4));
                // Offsets from -2 to 4, together with the spare pixels above, let the source
                // rectangle start before the image or run past its end.
                int sx = int(rng() % 7) - 2, sy = int(rng() % 7) - 2;
                const int dx = int(rng() % 14) - 4, dy = int(rng() % 10) - 3;
                if (rng() % 5 == 0) dw = -dw;  // mirrored
                // A negative source height flips the picture vertically, independently of the
                // horizontal mirroring.
                if (rng() % 5 == 0) sh = -sh;
                const bool topDown = rng() % 2;
                const DWORD rop = rops[rng() % 6];
                const int clip = int(rng() % 3);
                const bool halftone = rng() % 3 == 0;
                Api api = f.monoDDB ? Api::FromDC : Api(rng() % 3);
                // A self copy reads the 32-bit canvas and never the format's own pixels, so it is
                // kept for the 32-bit formats. Elsewhere it would take a round away from the
                // format under test.
                if (f.bpp != 32 && api == Api::SelfCopy) api = Api::DibBits;
                const COLORREF text = COLORREF(rng() & 0xFFFFFF), back = COLORREF(rng() & 0xFFFFFF);
                std::ostringstream what;
                what << f.name << " scale " << int(scale) << " round " << round << ": dst " << dx << "," << dy << " "
                     << dw << "x" << dh << " src " << sx << "," << sy << " " << sw << "x" << sh << " of " << srcW << "x"
                     << srcH << (topDown ? " top-down" : " bottom-up") << " rop " << std::hex << rop << std::dec
                     << " clip " << clip << (halftone ? " halftone" : "") << " api " << int(api);

                // Plays the drawn case from scratch on a new canvas with the fast paths on or off,
                // and returns the full pixel buffer with the number of fast calls.
                auto render = [&](bool fast) {
                    std::mt19937 r(seed);
                    Source src = MakeSource(f, srcW, srcH, topDown, r);
                    Canvas c(cw, ch);
                    // A random background gives the raster operations varied destination values.
                    // It also fills the top byte of each pixel, so a path that treats that byte
                    // differently is caught.
                    for (int i = 0; i < c.stride * c.h; ++i) c.bits[i] = uint8_t(r());
                    SetStretchBltMode(c.dc, halftone ? HALFTONE : COLORONCOLOR);
                    SetTextColor(c.dc, text);
                    SetBkColor(c.dc, back);
                    if (clip == 1) IntersectClipRect(c.dc, 2, 1, cw - 3, ch - 2);
                    if (clip == 2) {
                        // Two overlapping rectangles joined, then a 3x3 hole cut out: a clip
                        // region that is no rectangle, so one row can fall into several separate
                        // spans.
                        HRGN a = CreateRectRgn(0, 0, cw / 2, ch), b = CreateRectRgn(cw / 3, ch / 3, cw, ch - 1);
                        CombineRgn(a, a, b, RGN_OR);
                        SelectClipRgn(c.dc, a);
                        ExcludeClipRect(c.dc, cw / 3 + 1, 2, cw / 3 + 4, 5);
                        // SelectClipRgn works with a copy of the region, so both handles can go at
                        // once.
                        DeleteObject(a);
                        DeleteObject(b);
                    }
                    orvo::gdi::SetBlitFastPaths(fast);
                    // Read after the setup, so that the difference taken later belongs to the one
                    // transfer below.
                    const uint64_t before = orvo::gdi::BlitFastPathCount();
                    if (api == Api::DibBits) {
                        StretchDIBits(c.dc, dx, dy, dw, dh, sx, sy, sw, sh, src.bits.data(), src.bmi(), DIB_RGB_COLORS,
                                      rop);
                    } else if (api == Api::SelfCopy) {
                        // Source and destination are the same DC and may overlap, so the order in
                        // which pixels are read and written can change the result; both paths must
                        // handle it alike.
                        StretchBlt(c.dc, dx, dy, dw, dh, c.dc, sx + 1, sy + 1, sw, sh, rop);
                    } else {
                        HBITMAP bm = 0;
                        if (f.monoDDB) {
                            // CreateBitmap rows are padded to 16 bits, not 32 as in a DIB: 33
                            // pixels take (33 + 15) / 16 * 2 = 6 bytes, where a DIB row takes 8.
                            std::vector<uint8_t> rows(size_t((srcW + 15) / 16 * 2) * size_t(srcH));
                            for (auto& b : rows) b = uint8_t(r());
                            bm = CreateBitmap(srcW, srcH, 1, 1, rows.data());
                        } else {
                            void* p = nullptr;
                            bm = CreateDIBSection(0, src.bmi(), DIB_RGB_COLORS, &p, 0, 0);
                            // The section was made from the same header, so its stride and row
                            // order match and the block can be copied whole.
                            if (p) std::memcpy(p, src.bits.data(), src.bits.size());
                        }
                        HDC mem = CreateCompatibleDC(0);
                        HGDIOBJ old = SelectObject(mem, bm);
                        StretchBlt(c.dc, dx, dy, dw, dh, mem, sx, sy, sw, sh, rop);
                        // Take the bitmap out of the DC first; a selected bitmap cannot be
                        // deleted.
                        SelectObject(mem, old);
                        DeleteDC(mem);
                        DeleteObject(bm);
                    }
                    Result res;
                    res.fastCalls = orvo::gdi::BlitFastPathCount() - before;
                    orvo::gdi::SetBlitFastPaths(true);
                    res.pixels.assign(c.bits, c.bits + c.stride * c.h);
                    return res;
                };
                Result general = render(false), fast = render(true);
                // Proves that the switch works. If the general render took a fast path, the
                // comparison would set that path against itself.
                ASSERT_EQ(general.fastCalls, 0u) << what.str();
                ASSERT_EQ(fast.pixels, general.pixels) << what.str();
                formatTaken += int(fast.fastCalls);
                // Scale::Same is left out because a HALFTONE draw at equal size has nothing to
                // average, and counting it would hide a missing scaled path.
                if (halftone && scale != Scale::Same) halftoneTaken += int(fast.fastCalls);
            }
        }
        // Guards the comparison itself: each format must reach the fast path.
        EXPECT_GT(formatTaken, 5) << f.name;
        taken += formatTaken;
    }
    // Floors for the whole run of 14 * 36 = 504 cases, with scaled HALFTONE counted separately so
    // that plain copies cannot make up for it.
    EXPECT_GT(taken, 200);
    EXPECT_GT(halftoneTaken, 50);
}

TEST(GdiBlitFast, FullFrameCopiesOntoA32BitSurfaceTakeTheFastPath) {
    // The paint of an image: a whole 8-bit grey frame, then the composed frame
    // copied on; both through the fast path, the result as drawn.
    using gdi_test::Canvas;
    // Width 33 leaves three padding bytes in each 36-byte source row, so a copy that ignores the
    // stride goes wrong from the second row on.
    const int w = 33, h = 7;
    std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + 256 * 4);
    auto* bi = reinterpret_cast<BITMAPINFO*>(info.data());
    // The negative height makes the frame top-down, so row y starts at y * stride.
    bi->bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
    for (int i = 0; i < 256; ++i) bi->bmiColors[i] = {BYTE(i), BYTE(i), BYTE(i), 0};
    const int stride = (w + 3) & ~3;
    std::vector<uint8_t> bits(size_t(stride * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) bits[size_t(y * stride + x)] = uint8_t(x * 7 + y);
    Canvas frame(w, h), shown(w, h);
    const uint64_t before = orvo::gdi::BlitFastPathCount();
    SetStretchBltMode(frame.dc, COLORONCOLOR);
    ASSERT_EQ(StretchDIBits(frame.dc, 0, 0, w, h, 0, 0, w, h, bits.data(), bi, DIB_RGB_COLORS, SRCCOPY), h);
    ASSERT_TRUE(BitBlt(shown.dc, 0, 0, w, h, frame.dc, 0, 0, SRCCOPY));
    // Exactly two: one for StretchDIBits and one for BitBlt. Matching pixels alone would not show
    // that the fast path was used.
    EXPECT_EQ(orvo::gdi::BlitFastPathCount() - before, 2u);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t g = uint8_t(x * 7 + y);
            EXPECT_EQ(shown.Px(x, y), g << 16 | g << 8 | g) << x << "," << y;
            EXPECT_EQ(shown.Row(y)[4 * x + 3], 0) << "a DIB's top byte stays clear";
        }
}

TEST(GdiBlitFast, GreyFramesReducedByHalftoneMatchTheGeneralPath) {
    // An image frame shown smaller in a cell: whole rows of runs of two to eight
    // taps per pixel, at whole and fractional ratios, in both directions.
    std::mt19937 rng(5150);
    // The first size is an exact 4 to 1, 257 to 37 is close to 7 to 1, and 517 to 509 hardly
    // shrinks at all. The others lie at fractional ratios in between.
    const struct {
        int sw, sh, dw, dh;
    } sizes[] = {{512, 64, 128, 16}, {300, 40, 97, 13}, {257, 30, 37, 5},  {96, 24, 40, 10},
                 {90, 18, 61, 12},   {101, 9, 100, 7},  {517, 12, 509, 11}};
    for (const auto& z : sizes) ExpectGreyHalftoneMatches(z.sw, z.sh, z.dw, z.dh, rng);
    // Once more with random levels in the table: index and grey level now differ, so averaging raw
    // indexes would give wrong pixels.
    ExpectGreyHalftoneMatches(300, 40, 97, 13, rng, false);
}

TEST(GdiBlitFast, GreyFramesEnlargedByHalftoneMatchTheGeneralPath) {
    // An image frame shown larger in a cell: two taps per pixel, and at the
    // edges both on the same clamped column or row; mirrored too.
    std::mt19937 rng(616);
    // Negative widths are mirrored draws. The ratios run from about 1.2, as in 512 to 616, up to
    // about 6 for 33 to 200.
    const struct {
        int sw, sh, dw, dh;
    } sizes[] = {{512, 24, 616, 29}, {64, 20, 97, 31}, {33, 7, 200, 40}, {40, 10, -61, 12}, {250, 9, -617, 13}};
    for (const auto& z : sizes) ExpectGreyHalftoneMatches(z.sw, z.sh, z.dw, z.dh, rng);
    ExpectGreyHalftoneMatches(512, 24, 616, 29, rng, false);
}

// Both paths share the index-to-device table of a nearest copy, so here it is
// checked against the colour table itself: on 24- and 32-bit targets each
// pixel is its index's colour (the table's unused fourth byte ignored), and
// black for an index past a short table.
TEST(GdiBlitFast, IndexedSourcesTakeTheirTableColoursOnRgbTargets) {
    struct Case {
        int bpp, colorsUsed;
    } const cases[] = {{1, 0}, {4, 0}, {4, 11}, {8, 0}, {8, 5}};
    std::mt19937 rng(1213);
    for (const int targetBpp : {32, 24}) {
        for (const Case& k : cases) {
            for (const int scale : {1, 2}) {
                SCOPED_TRACE(testing::Message() << k.bpp << "-bit, " << k.colorsUsed << " colours, onto " << targetBpp
                                                << "-bit, scale " << scale);
                const int sw = 13, sh = 7, dw = sw * scale, dh = sh * scale;
                std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + 256 * 4);
                auto* bi = reinterpret_cast<BITMAPINFO*>(info.data());
                // biClrUsed of 0 stands for the full table of the depth; 11 and 5 declare short
                // ones. The header is top-down, so index() can count rows from the start of the
                // buffer.
                bi->bmiHeader = {sizeof(BITMAPINFOHEADER), sw, -sh, 1, WORD(k.bpp), BI_RGB, 0, 0, 0,
                                 DWORD(k.colorsUsed),      0};
                // All 256 entries get random colours, even past a short table, so a lookup that
                // ignores biClrUsed gives noise instead of black. The | 1 keeps the fourth byte
                // from being zero.
                for (int i = 0; i < 256; ++i)
                    bi->bmiColors[i] = {BYTE(rng()), BYTE(rng()), BYTE(rng()), BYTE(rng() | 1)};
                const int srcStride = ((sw * k.bpp + 31) / 32) * 4;
                std::vector<uint8_t> bits(size_t(srcStride) * sh);
                for (auto& b : bits) b = uint8_t(rng());
                // Unpacks an index on its own, without the code under test. Leftmost pixels sit in
                // the high bits: at 4 bits, x = 5 is the low half of byte 2; at 1 bit it is byte 0
                // shifted right by 2.
                auto index = [&](int x, int y) {
                    const uint8_t* row = bits.data() + size_t(y) * size_t(srcStride);
                    if (k.bpp == 8) return int(row[x]);
                    if (k.bpp == 4) return (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF;
                    return (row[x / 8] >> (7 - x % 8)) & 1;
                };
                std::vector<uint8_t> tinfo(sizeof(BITMAPINFOHEADER));
                auto* ti = reinterpret_cast<BITMAPINFO*>(tinfo.data());
                ti->bmiHeader = {sizeof(BITMAPINFOHEADER), dw, -dh, 1, WORD(targetBpp), BI_RGB, 0, 0, 0, 0, 0};
                void* p = nullptr;
                HBITMAP bm = CreateDIBSection(0, ti, DIB_RGB_COLORS, &p, 0, 0);
                ASSERT_TRUE(bm && p);
                HDC dc = CreateCompatibleDC(0);
                HGDIOBJ old = SelectObject(dc, bm);
                SetStretchBltMode(dc, COLORONCOLOR);
                EXPECT_NE(StretchDIBits(dc, 0, 0, dw, dh, 0, 0, sw, sh, bits.data(), bi, DIB_RGB_COLORS, SRCCOPY), 0);
                const int stride = ((dw * targetBpp + 31) / 32) * 4, bytes = targetBpp / 8;
                // Mismatches are counted and checked once, so a broken case gives one message
                // rather than one for each of up to 26x14 pixels.
                int wrong = 0;
                for (int y = 0; y < dh; ++y)
                    for (int x = 0; x < dw; ++x) {
                        // At scale 2 each source pixel covers two columns and two rows, so halving
                        // gives the nearest one: x = 4 and 5 both come from column 2.
                        const int i = index(x / scale, y / scale);
                        const int used = k.colorsUsed ? k.colorsUsed : 1 << k.bpp;
                        // An index at or past the declared count is expected to be black, though
                        // the buffer does hold a colour there.
                        const RGBQUAD c = i < used ? bi->bmiColors[i] : RGBQUAD{0, 0, 0, 0};
                        const uint8_t* px = static_cast<uint8_t*>(p) + size_t(y) * size_t(stride) + size_t(x * bytes);
                        if (px[0] != c.rgbBlue || px[1] != c.rgbGreen || px[2] != c.rgbRed) ++wrong;
                    }
                EXPECT_EQ(wrong, 0);
                SelectObject(dc, old);
                DeleteDC(dc);
                DeleteObject(bm);
            }
        }
    }
}
