// HALFTONE and nearest enlargements of 8-bit grey frames onto 32-bit
// surfaces: the vector kernels at every width the processor offers (512-bit,
// AVX2, none) against the general per-pixel path, byte for byte, on the edges
// the kernels have: rows that are not a multiple of the vector, one-pixel
// sources and targets, clip regions of several rectangles, mirrored and
// bottom-up frames, source sub-rectangles, raster ops, destinations of either
// row order.
#include <cstdint>
#include <random>
#include <sstream>

#include "platform/win32/gdi_blit_internal.h"
#include "gdi_util.h"

namespace {

struct Call {
    int sw, sh;            // the source DIB
    int sx, sy, sww, shh;  // the source rectangle (negative extents mirror)
    int dw, dh;            // the destination extent (negative mirrors)
    int clip = 0;          // 0 none, 1 one rectangle, 2 a region of several
    bool topDownSrc = false;
    bool topDownDst = false;
    DWORD rop = SRCCOPY;
    bool ramp = true;  // colour i is level i, else a grey table of its own
    int mode = HALFTONE;
};

// A 32-bit DIB section of either row order, filled with noise.
struct Surface32 {
    HDC dc = 0;
    HBITMAP bm = 0;
    HGDIOBJ old = 0;
    uint8_t* bits = nullptr;
    size_t size = 0;
    Surface32(int w, int h, bool topDown, std::mt19937& rng) {
        BITMAPINFO bi{};
        bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, topDown ? -h : h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* p = nullptr;
        bm = CreateDIBSection(0, &bi, DIB_RGB_COLORS, &p, 0, 0);
        bits = static_cast<uint8_t*>(p);
        size = size_t(w) * 4 * size_t(h);
        for (size_t i = 0; bits && i < size; ++i) bits[i] = uint8_t(rng());
        dc = CreateCompatibleDC(0);
        old = SelectObject(dc, bm);
    }
    ~Surface32() {
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bm);
    }
};

std::string Describe(const Call& c) {
    std::ostringstream s;
    s << c.sw << "x" << c.sh << " [" << c.sx << "," << c.sy << " " << c.sww << "x" << c.shh << "] to " << c.dw << "x"
      << c.dh << " clip " << c.clip << (c.topDownSrc ? " top-down src" : "") << (c.topDownDst ? " top-down dst" : "")
      << " rop " << std::hex << c.rop << std::dec << (c.ramp ? "" : " grey table")
      << (c.mode == HALFTONE ? "" : " nearest");
    return s.str();
}

// The destination's bytes after the call, and whether the fast path took it.
std::pair<std::vector<uint8_t>, uint64_t> Render(const Call& c, bool fast, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + 256 * 4);
    auto* bi = reinterpret_cast<BITMAPINFO*>(info.data());
    bi->bmiHeader = {sizeof(BITMAPINFOHEADER), c.sw, c.topDownSrc ? -c.sh : c.sh, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
    for (int i = 0; i < 256; ++i) {
        const BYTE g = c.ramp ? BYTE(i) : BYTE(rng());
        bi->bmiColors[i] = {g, g, g, 0};
    }
    // Smooth rows with noise and hard edges, so that neighbouring columns differ
    // by anything from 0 to 255.
    std::vector<uint8_t> bits(size_t((c.sw + 3) & ~3) * size_t(c.sh));
    for (size_t i = 0; i < bits.size(); ++i) {
        const uint32_t r = rng();
        bits[i] = r % 7 == 0 ? uint8_t(r >> 24 & 1 ? 255 : 0) : uint8_t((i * 3 + (r >> 28)) & 0xFF);
    }
    const int margin = 3, W = std::abs(c.dw) + 2 * margin, H = std::abs(c.dh) + 2 * margin;
    Surface32 d(W, H, c.topDownDst, rng);
    SetStretchBltMode(d.dc, c.mode);
    if (c.clip == 1) IntersectClipRect(d.dc, margin + 1, margin + 2, W - margin - 2, H - margin - 1);
    if (c.clip == 2) {
        // An L of two rectangles with a hole: rows of two and three rectangles.
        HRGN a = CreateRectRgn(0, 0, W / 2, H), b = CreateRectRgn(W / 3, H / 3, W, H - 1);
        CombineRgn(a, a, b, RGN_OR);
        SelectClipRgn(d.dc, a);
        ExcludeClipRect(d.dc, W / 3 + 1, 2, W / 3 + 9, H / 2);
        DeleteObject(a);
        DeleteObject(b);
    }
    const int dx = c.dw < 0 ? margin - c.dw - 1 : margin, dy = c.dh < 0 ? margin - c.dh - 1 : margin;
    orvo::gdi::SetBlitFastPaths(fast);
    const uint64_t before = orvo::gdi::BlitFastPathCount();
    StretchDIBits(d.dc, dx, dy, c.dw, c.dh, c.sx, c.sy, c.sww, c.shh, bits.data(), bi, DIB_RGB_COLORS, c.rop);
    const uint64_t taken = orvo::gdi::BlitFastPathCount() - before;
    orvo::gdi::SetBlitFastPaths(true);
    return {std::vector<uint8_t>(d.bits, d.bits + d.size), taken};
}

// Every call at every vector width against the general path.
void ExpectAllWidthsMatch(const std::vector<Call>& calls) {
    uint32_t seed = 4242;
    for (const Call& c : calls) {
        SCOPED_TRACE(Describe(c));
        ++seed;
        const auto general = Render(c, false, seed);
        ASSERT_EQ(general.second, 0u);
        for (int level : {2, 1, 0}) {
            orvo::gdi::SetBlitSimdLimit(level);
            const auto fast = Render(c, true, seed);
            orvo::gdi::SetBlitSimdLimit(2);
            EXPECT_EQ(fast.second, 1u) << "level " << level;
            ASSERT_TRUE(fast.first == general.first) << "level " << level;
        }
    }
}

}  // namespace

TEST(GdiHalftoneSimd, EnlargedGreyFramesMatchTheGeneralPathAtEveryVectorWidth) {
    // Two taps per pixel: rows of whole 32- and 16-pixel groups and tails of
    // every length, a lone tap's kOne at the edges.
    ExpectAllWidthsMatch({
        {512, 20, 0, 0, 512, 20, 616, 24},  // a CT slice fit to a cell
        {512, 9, 0, 0, 512, 9, 1024, 17},
        {33, 7, 0, 0, 33, 7, 47, 11},  // odd, no whole group
        {31, 5, 0, 0, 31, 5, 95, 13},
        {63, 4, 0, 0, 63, 4, 64, 5},  // one column more: weights near kOne
        {1, 1, 0, 0, 1, 1, 5, 7},     // a one-pixel source
        {1, 9, 0, 0, 1, 9, 40, 23},
        {12, 1, 0, 0, 12, 1, 71, 3},
        {200, 30, 0, 0, 200, 30, 257, 61, 0, true, true},    // both top-down
        {200, 30, 0, 0, 200, 30, -257, 61},                  // mirrored across
        {200, 30, 0, 0, 200, 30, 257, -61, 0, false, true},  // mirrored down
        {200, 30, 0, 30, 200, -30, 257, 44},                 // a mirrored source rectangle
        {300, 40, 57, 9, 150, 21, 333, 47},                  // a source sub-rectangle
        {300, 40, 57, 9, 150, 21, 333, 47, 0, true},
        {128, 16, 0, 0, 128, 16, 301, 37, 1},  // clipped to one rectangle
        {128, 16, 0, 0, 128, 16, 301, 37, 2},  // clipped to several
        {128, 16, 0, 0, 128, 16, 301, 37, 0, false, false, SRCAND},
        {128, 16, 0, 0, 128, 16, 301, 37, 0, false, true, SRCPAINT},
        {128, 16, 0, 0, 128, 16, 301, 37, 2, true, false, SRCINVERT},
        {512, 12, 0, 0, 512, 12, 616, 14, 0, false, false, SRCCOPY, false},  // through a grey table
    });
}

TEST(GdiHalftoneSimd, ReducedGreyFramesMatchTheGeneralPathAtEveryVectorWidth) {
    // Two to nine taps per pixel, one or two pixels to a vector lane; a
    // one-pixel target; rows down to one.
    ExpectAllWidthsMatch({
        {512, 64, 0, 0, 512, 64, 150, 19},  // a 4x4 grid cell
        {512, 48, 0, 0, 512, 48, 360, 34},  // a 3x2 grid cell
        {513, 37, 0, 0, 513, 37, 97, 7},
        {257, 30, 0, 0, 257, 30, 37, 5},
        {77, 19, 0, 0, 77, 19, 9, 2},
        {7, 5, 0, 0, 7, 5, 1, 1},  // a one-pixel target
        {300, 3, 0, 0, 300, 3, 1, 1},
        {300, 90, 0, 0, 300, 90, 299, 1},
        {40, 9, 0, 0, 40, 9, 39, 8},  // a column fewer: weights near kOne
        {512, 64, 0, 0, 512, 64, -150, 19, 0, true, true},
        {512, 64, 0, 0, 512, 64, 150, -19},
        {512, 64, 100, 10, 300, 50, 131, 17},  // a source sub-rectangle
        {512, 64, 400, 60, -300, -50, 131, 17},
        {512, 64, 0, 0, 512, 64, 201, 27, 1},
        {512, 64, 0, 0, 512, 64, 201, 27, 2, false, false, SRCINVERT},
        {512, 64, 0, 0, 512, 64, 201, 27, 0, false, true, SRCAND},
        {512, 64, 0, 0, 512, 64, 201, 27, 0, true, false, SRCPAINT},
        {512, 64, 0, 0, 512, 64, 360, 45, 0, false, false, SRCCOPY, false},
    });
}

TEST(GdiHalftoneSimd, MixedScalesMatchTheGeneralPath) {
    // Enlarged one way and reduced the other, and a source rectangle reaching
    // past the frame (its taps clamp to the edge).
    ExpectAllWidthsMatch({
        {512, 40, 0, 0, 512, 40, 300, 97},
        {100, 200, 0, 0, 100, 200, 331, 60},
        {64, 32, -5, -3, 80, 40, 199, 71},
        {64, 32, 20, 10, 80, 40, 150, 55, 2},
    });
}

TEST(GdiHalftoneSimd, NearestEnlargementsMatchTheGeneralPath) {
    // The magnifying glass's copies: each row's pixels spread from its source
    // span, whole groups and tails; scales between one and two and above, and
    // what the spread leaves to the plain loop (mirrored, narrower than a group).
    constexpr int kNear = COLORONCOLOR;
    constexpr bool kOwnTable = false;
    ExpectAllWidthsMatch({
        {512, 12, 0, 0, 512, 12, 1024, 24, 0, false, false, SRCCOPY, true, kNear},  // the glass, twice
        {512, 12, 128, 3, 256, 6, 512, 12, 0, false, false, SRCCOPY, true, kNear},
        {512, 10, 0, 0, 512, 10, 616, 13, 0, true, true, SRCCOPY, true, kNear},  // a step of one, then none
        {300, 9, 17, 2, 97, 5, 1001, 17, 2, false, false, SRCCOPY, true, kNear},
        {300, 9, 0, 0, 300, 9, 677, 11, 1, false, true, SRCCOPY, kOwnTable, kNear},
        {33, 5, 0, 0, 33, 5, 47, 7, 0, false, false, SRCCOPY, true, kNear},      // tails only
        {9, 4, 0, 0, 9, 4, 15, 6, 0, false, false, SRCCOPY, true, kNear},        // narrower than a group
        {200, 8, 0, 0, 200, 8, -401, 9, 0, false, false, SRCCOPY, true, kNear},  // mirrored across
        {200, 8, 0, 0, 200, 8, 401, 9, 0, false, false, SRCINVERT, true, kNear},
    });
}
