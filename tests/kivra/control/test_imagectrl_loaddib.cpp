// LoadDib picture after picture, as an album pages through its thumbnails:
// whether the new picture has the layout of the one shown (and so goes into
// the section the image has) or not (a new section), the control shows
// exactly the new picture, its colours and size, and tokens of the old one die.
#include <cstring>
#include <vector>

#include "imagectrl_exchange_support.h"

using namespace exchange_test;

namespace {

// A packed 8-bit DIB in movable memory: a pattern that depends on seed, a grey
// or an inverted grey colour table, rows bottom-up or top-down.
HGLOBAL PackedDib(int w, int h, int seed, bool inverted = false, bool topDown = false) {
    const int stride = (w + 3) & ~3;
    const size_t infoBytes = sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD);
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, infoBytes + size_t(stride) * size_t(h));
    auto* p = static_cast<BYTE*>(GlobalLock(mem));
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = w;
    header.biHeight = topDown ? -h : h;
    header.biPlanes = 1;
    header.biBitCount = 8;
    std::memcpy(p, &header, sizeof header);
    auto* colours = reinterpret_cast<RGBQUAD*>(p + sizeof header);
    for (int i = 0; i < 256; ++i) {
        const BYTE v = BYTE(inverted ? 255 - i : i);
        colours[i] = RGBQUAD{v, v, v, 0};
    }
    BYTE* bits = p + infoBytes;
    for (int y = 0; y < h; ++y)  // y counts rows from the bottom of the picture
        for (int x = 0; x < w; ++x)
            bits[(topDown ? h - 1 - y : y) * stride + x] = BYTE((x * 3 + y * 7 + seed * 29) & 0xFF);
    GlobalUnlock(mem);
    return mem;
}

std::vector<BYTE> Bytes(HGLOBAL mem) {
    const BYTE* p = static_cast<const BYTE*>(GlobalLock(mem));
    std::vector<BYTE> v(p, p + GlobalSize(mem));
    GlobalUnlock(mem);
    return v;
}

// The control's picture as a packed DIB, the way the album's cache reads it back.
std::vector<BYTE> Shown(Control& c) {
    const auto dib = HGLOBAL(uint32_t(LONG(Num(c, u"GetDib", {}))));
    if (!dib) return {};
    std::vector<BYTE> v = Bytes(dib);
    GlobalFree(dib);
    return v;
}

// The same picture: size and depth in the header, colours and rows (the size
// field of the image is filled in by the copy).
bool SamePicture(const std::vector<BYTE>& a, const std::vector<BYTE>& b) {
    const size_t header = sizeof(BITMAPINFOHEADER);
    return a.size() == b.size() && a.size() > header && std::memcmp(a.data() + 4, b.data() + 4, 12) == 0 &&
           std::memcmp(a.data() + header, b.data() + header, a.size() - header) == 0;
}

HRESULT LoadDib(Control& c, HGLOBAL dib, bool keepAttributes = false) {
    return c.Method(u"LoadDib", {Var(LONG(uint32_t(dib))), VarB(0), VarB(keepAttributes ? VARIANT_TRUE : 0)});
}

}  // namespace

TEST(ImageCtrlLoadDib, EachPictureShowsExactlyWhateverItsLayout) {
    Control c(120, 90);
    struct Step {
        const char* what;
        int w, h, seed;
        bool inverted, topDown;
    };
    const Step steps[] = {
        {"first picture", 40, 30, 1, false, false},          {"same layout", 40, 30, 2, false, false},
        {"same layout again", 40, 30, 3, false, false},      {"other colours", 40, 30, 4, true, false},
        {"rows top-down", 40, 30, 5, false, true},           {"other size", 41, 30, 6, false, false},
        {"back to the first size", 40, 30, 7, false, false},
    };
    for (const Step& s : steps) {
        HGLOBAL dib = PackedDib(s.w, s.h, s.seed, s.inverted, s.topDown);
        ASSERT_EQ(LoadDib(c, dib), S_OK) << s.what;
        // The bottom-up copy of what was given: header, colours and rows.
        HGLOBAL expected = PackedDib(s.w, s.h, s.seed, s.inverted, false);
        EXPECT_TRUE(SamePicture(Shown(c), Bytes(expected))) << s.what;
        EXPECT_EQ(c.Get(u"ImageWidth"), s.w) << s.what;
        EXPECT_EQ(c.Get(u"IsImage"), -1) << s.what;
        EXPECT_NE(GlobalSize(dib), 0u) << s.what << ": the caller keeps its block";
        GlobalFree(expected);
        GlobalFree(dib);
    }
}

TEST(ImageCtrlLoadDib, TokensOfTheOldPictureDieAndShouldDeleteFreesTheBlock) {
    Control c;
    HGLOBAL first = PackedDib(16, 8, 1);
    ASSERT_EQ(LoadDib(c, first), S_OK);
    const auto info = uint32_t(LONG(c.Get(u"ImageBitmapInfo")));
    ASSERT_NE(orvo::ResolvePointer(info, orvo::PointerKind::BitmapInfo, sizeof(BITMAPINFOHEADER)), nullptr);
    HGLOBAL second = PackedDib(16, 8, 2);
    ASSERT_EQ(c.Method(u"LoadDib", {Var(LONG(uint32_t(second))), VarB(VARIANT_TRUE), VarB(0)}), S_OK);
    EXPECT_EQ(GlobalSize(second), 0u) << "ShouldDelete frees the block";
    EXPECT_EQ(orvo::ResolvePointer(info, orvo::PointerKind::BitmapInfo, sizeof(BITMAPINFOHEADER)), nullptr);
    HGLOBAL expected = PackedDib(16, 8, 2);
    EXPECT_TRUE(SamePicture(Shown(c), Bytes(expected)));
    GlobalFree(expected);
    GlobalFree(first);
}

TEST(ImageCtrlLoadDib, KeepAttributeKeepsTheDataSetThroughPicturesOfOneLayout) {
    const std::string ct = kPydicom + "CT_small.dcm";
    if (!std::filesystem::exists(ct)) GTEST_SKIP() << "pydicom files missing";
    Control c;
    ASSERT_EQ(c.Load(ct), S_OK);
    const auto dib = HGLOBAL(uint32_t(LONG(Num(c, u"GetDib", {}))));
    ASSERT_NE(dib, HGLOBAL(0));
    const std::vector<BYTE> picture = Bytes(dib);
    for (int k = 0; k < 2; ++k) {
        ASSERT_EQ(LoadDib(c, dib, true), S_OK);
        EXPECT_EQ(GetText(c, u"AttributeText", {Var(0x00080060)}), "CT") << k;
        EXPECT_TRUE(SamePicture(Shown(c), picture)) << k;
    }
    ASSERT_EQ(LoadDib(c, dib, false), S_OK);
    EXPECT_EQ(GetText(c, u"AttributeText", {Var(0x00080060)}), "<null>");
    EXPECT_TRUE(SamePicture(Shown(c), picture));
    GlobalFree(dib);
}
