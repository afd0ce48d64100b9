// Colour quantiser: palettes, mapping and quality against ImageMagick.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <set>

#include "kivra/pixels/dib_test_util.h"
#include "kivra/pixels/Dib.h"
#include "kivra/pixels/DibQuantize.h"
#include "platform/win32/winbase.h"
#include "platform/win32/wingdi.h"

using dibtest::TestDib;

namespace {

// A packed 8-bit result: its colour of pixel (x, y) as 0xRRGGBB.
uint32_t Colour(const BITMAPINFO* info, const void* bits, int x, int y) {
    // COLORREF keeps red in its low byte, while TestDib::Get gives a 24-bit pixel with red on top,
    // so the channels are reordered here before the two can be compared.
    COLORREF c = DibGetPixel(info, bits, x, y);
    return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}

// Averages the squared error over the three colour channels and turns it into decibels against a
// peak of 255. The reference loses its fourth byte first. A mean error of 65.025 gives 65025 /
// 65.025 = 1000, which is 30 dB. Identical pictures return 99, because the division would
// otherwise be by zero.
double Psnr(TestDib& ref, const std::function<uint32_t(int, int)>& got) {
    double se = 0;
    for (int y = 0; y < ref.height(); ++y)
        for (int x = 0; x < ref.width(); ++x) {
            uint32_t a = ref.Get(x, y) & 0xFFFFFF, b = got(x, y);
            for (int s = 0; s < 24; s += 8) {
                double d = double((a >> s) & 255) - double((b >> s) & 255);
                se += d * d;
            }
        }
    double mse = se / (3.0 * ref.width() * ref.height());
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Smooth gradients, soft discs and a fine texture, like a photograph.
uint32_t Photo(int x, int y) {
    double r = 128 + 100 * std::sin(x * 0.05) * std::cos(y * 0.03);
    double g = 60 + 0.8 * y + 40 * std::exp(-((x - 40) * (x - 40) + (y - 30) * (y - 30)) / 300.0);
    double b = 30 + 1.2 * x + 20 * std::sin((x + y) * 0.3);
    // The clamp keeps a channel from spilling into its neighbour when the three are packed. Blue
    // needs it at large x: at x = 250 it is at least 30 + 300 - 20 = 310.
    auto c = [](double v) { return uint32_t(v < 0 ? 0 : v > 255 ? 255 : v); };
    return (c(r) << 16) | (c(g) << 8) | c(b);
}

// A packed DIB in global memory holding a copy of the test DIB.
HGLOBAL ToGlobal(TestDib& d) {
    // The caller owns the returned handle, unless it passes it on to a routine that takes it over.
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, d.block().size());
    std::memcpy(GlobalLock(g), d.block().data(), d.block().size());
    GlobalUnlock(g);
    return g;
}

}  // namespace

TEST(DibQuantize, PalettesForSimpleImages) {
    // 3 * 255 / 5 is exactly 153; 1 * 255 / 6 is 42.5 and must round up to 43.
    EXPECT_EQ(Scale255(3, 5), 153);
    EXPECT_EQ(Scale255(1, 6), 43);

    TestDib one(6, 3, 24);
    one.Fill([](int, int) { return 0x6496C8; });  // red 100, green 150, blue 200
    HGLOBAL src = ToGlobal(one);
    // With FALSE as the last argument the source handle stays with the test, which frees it at the
    // end.
    HGLOBAL q = QuantizeGlobalDib(src, TRUE, FALSE);
    ASSERT_NE(q, 0u);
    auto* info = static_cast<BITMAPINFO*>(GlobalLock(q));
    EXPECT_EQ(info->bmiHeader.biBitCount, 8);
    EXPECT_EQ(DibColorCount(info), 256u);
    // The single colour comes back slightly moved: each expected channel equals (v & 0xF8) | 4, so
    // 100 stays 100, 150 becomes 148 and 200 becomes 204.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x) ASSERT_EQ(Colour(info, DibBits(info), x, y), 0x6494CCu);
    GlobalUnlock(q);
    GlobalFree(q);

    TestDib bw(4, 2, 32);
    bw.Fill([](int x, int) { return x < 2 ? 0xFFFFFFFFu : 0x7F000000u; });
    // The handle from ToGlobal is not kept, so with TRUE as the last argument the call has to
    // dispose of the source itself.
    HGLOBAL cube = QuantizeGlobalDib(ToGlobal(bw), FALSE, TRUE);
    ASSERT_NE(cube, 0u);
    info = static_cast<BITMAPINFO*>(GlobalLock(cube));
    TestDib probe(4, 2, 8);
    // Copying the rows into an 8-bit TestDib lets Get return the palette indexes themselves, where
    // DibGetPixel would return colours. Both pictures are 4 x 2 at 8 bits, so their rows have the
    // same length.
    std::memcpy(probe.bits(), DibBits(info), size_t(probe.stride()) * 2);
    EXPECT_EQ(probe.Get(0, 0), 251u);
    EXPECT_EQ(probe.Get(3, 1), 0u);
    GlobalUnlock(cube);
    GlobalFree(cube);

    // Only 24- and 32-bit sources; the source survives a failed run.
    TestDib gray(4, 2, 8);
    HGLOBAL g8 = ToGlobal(gray);
    EXPECT_EQ(QuantizeGlobalDib(g8, TRUE, TRUE), 0u);
    EXPECT_NE(GlobalLock(g8), nullptr);
    GlobalUnlock(g8);
    GlobalFree(g8);
    GlobalFree(src);
}

TEST(DibQuantize, FourthByteIsIgnored) {
    TestDib a(31, 9, 32), b(31, 9, 32);
    a.Fill([](int x, int y) { return 0x00000000u | Photo(x * 3, y * 5); });
    // The fourth byte runs from 0xFF downwards as x grows, while the lower 24 bits equal those of
    // the first picture. Any use of that byte would make the two results differ.
    b.Fill([](int x, int y) { return 0xFF000000u ^ uint32_t(x << 24) ^ Photo(x * 3, y * 5); });
    HBITMAP qa = QuantizeDib(a.info(), a.bits(), TRUE), qb = QuantizeDib(b.info(), b.bits(), TRUE);
    ASSERT_NE(qa, 0u);
    ASSERT_NE(qb, 0u);
    BITMAPINFO* ia = DibInfoFromBitmap(qa);
    BITMAPINFO* ib = DibInfoFromBitmap(qb);
    DIBSECTION da{}, db{};
    GetObject(qa, sizeof(da), &da);
    GetObject(qb, sizeof(db), &db);
    int reason = -1;
    // The pixel pointers belong to the bitmaps, so the comparison has to come before DeleteObject;
    // the headers are released separately with DibFree.
    EXPECT_EQ(DibCompare(ia, da.dsBm.bmBits.get(), ib, db.dsBm.bmBits.get(), &reason, nullptr, nullptr), 1) << reason;
    DibFree(ia);
    DibFree(ib);
    DeleteObject(qa);
    DeleteObject(qb);
}

// A photo-like picture keeps its quality: at most 256 colours and a PSNR close
// to ImageMagick's own Floyd-Steinberg quantisation of the same pixels.
TEST(DibQuantize, PhotoQualityAgainstImageMagick) {
    TestDib photo(127, 95, 24);
    photo.Fill(Photo);
    HBITMAP q = QuantizeDib(photo.info(), photo.bits(), TRUE);
    ASSERT_NE(q, 0u);
    BITMAPINFO* info = DibInfoFromBitmap(q);
    DIBSECTION ds{};
    ASSERT_EQ(GetObject(q, sizeof(ds), &ds), int(sizeof(ds)));
    void* bits = ds.dsBm.bmBits.get();
    std::set<uint32_t> used;
    // The set of colours fills as a side effect of the PSNR pass, so its size means something only
    // after this call.
    double ours = Psnr(photo, [&](int x, int y) {
        used.insert(Colour(info, bits, x, y));
        return Colour(info, bits, x, y);
    });
    EXPECT_LE(used.size(), 256u);
    EXPECT_GT(used.size(), 64u);
    EXPECT_GE(ours, 30.0);

    // FALSE selects the other palette mode, used as a baseline: it must reach 20 dB, and the TRUE
    // result has to beat it on the same pixels.
    HBITMAP cube = QuantizeDib(photo.info(), photo.bits(), FALSE);
    ASSERT_NE(cube, 0u);
    BITMAPINFO* ci = DibInfoFromBitmap(cube);
    DIBSECTION cs{};
    GetObject(cube, sizeof(cs), &cs);
    double fixed = Psnr(photo, [&](int x, int y) { return Colour(ci, cs.dsBm.bmBits.get(), x, y); });
    EXPECT_GE(fixed, 20.0);
    EXPECT_GT(ours, fixed);

    if (dibtest::HaveTool(dibtest::kConvert)) {
        std::string dir = dibtest::TempDir();
        dibtest::WritePnm(photo, dir + "/photo.ppm");
        ASSERT_EQ(dibtest::Run(std::string(dibtest::kConvert) + " " + dir +
                               "/photo.ppm -dither FloydSteinberg -colors 256 " + dir + "/photo_q.ppm"),
                  0);
        dibtest::Pnm ref;
        ASSERT_TRUE(dibtest::ReadPnm(dir + "/photo_q.ppm", &ref));
        double magick = Psnr(photo, [&](int x, int y) { return ref.At(x, y); });
        RecordProperty("psnr_ours", std::to_string(ours));
        RecordProperty("psnr_imagemagick", std::to_string(magick));
        // Three decibels is about a factor of two in mean squared error, so the result may have at
        // most roughly twice ImageMagick's error.
        EXPECT_GE(ours, magick - 3.0) << "ours " << ours << " ImageMagick " << magick;
    }
    DibFree(info);
    DibFree(ci);
    DeleteObject(q);
    DeleteObject(cube);
}
