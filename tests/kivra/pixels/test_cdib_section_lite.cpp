// The DIB section wrapper: creation, copies, ownership and global DIBs.
#include <gtest/gtest.h>

#include <cstring>

#include "kivra/pixels/dib_test_util.h"
#include "kivra/pixels/CDibSectionLite.h"
#include "kivra/pixels/Dib.h"
#include "platform/win32/winbase.h"
#include "platform/win32/wingdi.h"

using dibtest::TestDib;

namespace {

// GetObject returns 0 once the handle no longer names a bitmap, which lets a test see whether a
// wrapper has deleted it.
bool IsLiveBitmap(HBITMAP h) {
    BITMAP bm{};
    return GetObject(h, sizeof(bm), &bm) != 0;
}

}  // namespace

TEST(CDibSectionLite, CreateRoundsBitsAndClearsSubBytePixels) {
    struct Case {
        UINT asked, got, colours;
    };
    // Depths that a DIB does not have round up, 2 to 4 and 12 to 16. Above 8 bits there is no
    // colour table, and the wrapper has no palette either.
    for (Case c : {Case{1, 1, 2}, Case{2, 4, 16}, Case{4, 4, 16}, Case{8, 8, 256}, Case{12, 16, 0}, Case{24, 24, 0}}) {
        CDibSectionLite d(5, 3, c.asked);
        ASSERT_NE(d.GetHandle(), 0u) << c.asked;
        EXPECT_EQ(d.GetBitCount(), c.got);
        EXPECT_EQ(d.GetHeight(), 3);
        EXPECT_EQ(DibColorCount(d.GetInfo()), c.colours);
        EXPECT_EQ(d.GetPalette() != 0, c.got <= 8);
        // The count is unsigned, so taking 1 from 0 would wrap to a huge index.
        if (c.colours) {
            EXPECT_EQ(DibColorTable(d.GetInfo())[c.colours - 1].rgbGreen, 255);
        }
        if (c.got < 8) {
            const BYTE* p = static_cast<const BYTE*>(d.GetBits());
            // The loop covers the whole image size, row padding included.
            for (DWORD i = 0; i < DibImageSize(d.GetInfo()); ++i) ASSERT_EQ(p[i], 0) << i;
        }
    }
    // A wrapper without a bitmap answers 0 to requests for a handle, a global block or a
    // duplicate.
    CDibSectionLite empty;
    EXPECT_EQ(empty.GetHandle(), 0u);
    EXPECT_EQ(empty.GetGlobalDib(), 0u);
    EXPECT_EQ(empty.DuplicateBitmap(), 0u);
}

TEST(CDibSectionLite, TopDownSourceKeepsItsPicture) {
    TestDib top(5, 4, 8, true);
    top.Fill([](int x, int y) { return x + 10 * y; });
    CDibSectionLite d;
    ASSERT_EQ(d.CreateFromDib(top.info(), top.bits()), 1);
    // A positive height means the section is stored bottom-up although its source was top-down.
    // The comparison below therefore matches pictures, not memory order.
    EXPECT_GT(d.GetHeight(), 0);
    int reason = -1, x = -1, y = -1;
    EXPECT_EQ(DibCompare(d.GetInfo(), d.GetBits(), top.info(), top.bits(), &reason, &x, &y), 1) << reason;

    // The copy constructor is deep; the header constructor gives zeroed pixels.
    CDibSectionLite copy(d);
    EXPECT_NE(copy.GetBits(), d.GetBits());
    EXPECT_EQ(DibCompare(copy.GetInfo(), copy.GetBits(), top.info(), top.bits(), &reason, &x, &y), 1);
    CDibSectionLite like(top.info());
    // The source holds 4 + 10 * 3 = 34 at this pixel. Reading black shows that only the format was
    // taken over.
    EXPECT_EQ(DibGetPixel(like.GetInfo(), like.GetBits(), 4, 3), 0u);
    EXPECT_EQ(like.GetWidth(), 5);
}

TEST(CDibSectionLite, SetBitmapKeepsBitfieldMasks) {
    // The 5-6-5 layout: five bits of red, six of green, five of blue.
    const DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
    HBITMAP bm = DibCreateSectionFormat(4, 2, 16, nullptr, 0, masks);
    ASSERT_NE(bm, 0u);
    // The second argument makes the wrapper the owner, which is why the test does not delete bm
    // itself.
    CDibSectionLite d(bm, true);
    EXPECT_EQ(d.GetHandle(), bm);
    EXPECT_NE(d.GetBits(), nullptr);
    ASSERT_NE(DibMasksOrNull(d.GetInfo()), nullptr);
    EXPECT_EQ(DibMasksOrNull(d.GetInfo())[0], 0xF800u);
    EXPECT_EQ(DibMasksOrNull(d.GetInfo())[2], 0x001Fu);
}

TEST(CDibSectionLite, OwnershipMovesWithDetachAndTakeOver) {
    CDibSectionLite a(4, 4, 8);
    HBITMAP h = a.GetHandle();
    // After this call the test alone holds the bitmap: the wrapper's handle and header are
    // cleared, and its destructor will not delete h.
    a.Detach();
    EXPECT_EQ(a.GetHandle(), 0u);
    EXPECT_EQ(a.GetInfo()->bmiHeader.biSize, 0u);
    EXPECT_TRUE(IsLiveBitmap(h));

    {
        // The inner block ends both wrappers before the last check. Built with false, the first
        // one does not own the bitmap, yet TakeOver makes the receiver its owner.
        CDibSectionLite borrowed(h, false);
        CDibSectionLite owner;
        owner.TakeOver(borrowed);
        EXPECT_EQ(borrowed.GetHandle(), 0u);
        EXPECT_EQ(owner.GetHandle(), h);
        EXPECT_TRUE(owner.IsOwner());
    }
    EXPECT_FALSE(IsLiveBitmap(h));  // the receiver deleted what it took
}

TEST(CDibSectionLite, ColourTables) {
    CDibSectionLite d(4, 2, 8);
    RGBQUAD red[10];
    // RGBQUAD lists blue, green, red and a reserved byte, so the third value makes this pure red.
    for (RGBQUAD& q : red) q = RGBQUAD{0, 0, 255, 0};
    d.SetColors(250, 10, red);  // 250 + 10 > 256: nothing changes
    EXPECT_EQ(DibColorTable(d.GetInfo())[250].rgbRed, 250);
    // Changes entries 2, 3 and 4. Entry 5 must keep its gray value of 5, which is checked below.
    d.SetColors(2, 3, red);
    // Reads the table back from the bitmap itself, because the wrapper's own header could be
    // updated without the section following.
    BITMAPINFO* read = DibInfoFromBitmap(d.GetHandle());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(DibColorTable(read)[4].rgbRed, 255);  // written into the section
    EXPECT_EQ(DibColorTable(read)[4].rgbGreen, 0);
    EXPECT_EQ(DibColorTable(read)[5].rgbGreen, 5);
    DibFree(read);

    // Replaces the whole table, including the red entries set above: fixed colours at both ends
    // and a gray ramp from index 8 to 247.
    d.SetStaticGrayPalette();
    const RGBQUAD* t = DibColorTable(d.GetInfo());
    EXPECT_EQ(t[1].rgbBlue, 128);  // (0, 0, 128)
    EXPECT_EQ(t[7].rgbRed, 192);
    EXPECT_EQ(t[8].rgbRed, 0);       // gray ramp starts
    EXPECT_EQ(t[247].rgbRed, 253);   // and ends at 253
    EXPECT_EQ(t[249].rgbBlue, 255);  // (0, 0, 255)
    EXPECT_EQ(t[255].rgbGreen, 255);
}

TEST(CDibSectionLite, GlobalDibRoundTripAndBadBlocks) {
    CDibSectionLite d(7, 3, 24);
    DibFillRect(d.GetInfo(), d.GetBits(), nullptr, RGB(1, 2, 3));
    HGLOBAL g = d.GetGlobalDib();
    ASSERT_NE(g, 0u);
    // Seven 24-bit pixels take 21 bytes, padded to 24 per row; three rows and the 40-byte header
    // make 112.
    EXPECT_EQ(GlobalSize(g), SIZE_T(40 + 24 * 3));
    CDibSectionLite back;
    EXPECT_EQ(back.LoadGlobalDib(g, true), 1);
    EXPECT_EQ(DibGetPixel(back.GetInfo(), back.GetBits(), 6, 2), RGB(1, 2, 3));

    // The duplicate has a handle of its own, so it needs its own owner, dupHolder, to delete it.
    HBITMAP dup = back.DuplicateBitmap();
    ASSERT_NE(dup, 0u);
    EXPECT_NE(dup, back.GetHandle());
    CDibSectionLite dupHolder(dup, true);
    EXPECT_EQ(DibGetPixel(dupHolder.GetInfo(), dupHolder.GetBits(), 0, 0), RGB(1, 2, 3));

    // A block shorter than its header says is refused, not read past.
    TestDib big(64, 64, 24);
    HGLOBAL shortBlock = GlobalAlloc(GMEM_MOVEABLE, 40 + 100);
    // The header promises 64 rows of 192 bytes, 12288 in all, but only 100 bytes follow it.
    std::memcpy(GlobalLock(shortBlock), big.block().data(), 40 + 100);
    GlobalUnlock(shortBlock);
    EXPECT_EQ(back.LoadGlobalDib(shortBlock, true), 0);
    // A refused block also drops the picture that was loaded before; the wrapper ends up empty.
    EXPECT_EQ(back.GetHandle(), 0u);
    // A null handle counts as success, unlike a bad block.
    EXPECT_EQ(back.LoadGlobalDib(0, false), 1);
}

// A device-dependent bitmap: only size and depth are known; a duplicate is a
// DIB section with its pixels.
TEST(CDibSectionLite, DeviceDependentBitmap) {
    const DWORD pixels[8] = {0x00102030, 0x00405060, 0, 0, 0, 0, 0, 0x00A0B0C0};
    // With a width of 4, pixels[1] is the point (1, 0) and pixels[7] is (3, 1); the two checks at
    // the end read these.
    HBITMAP ddb = CreateBitmap(4, 2, 1, 32, pixels);
    ASSERT_NE(ddb, 0u);
    CDibSectionLite d(ddb, true);
    EXPECT_EQ(d.GetHandle(), ddb);
    EXPECT_EQ(d.GetWidth(), 4);
    EXPECT_EQ(d.GetBitCount(), 32);
    HBITMAP copy = d.DuplicateBitmap();
    ASSERT_NE(copy, 0u);
    CDibSectionLite c(copy, true);
    ASSERT_NE(c.GetBits(), nullptr);
    EXPECT_EQ(c.GetHeight(), 2);
    // CreateBitmap rows run from the top; the section keeps the picture.
    EXPECT_EQ(DibGetPixel(c.GetInfo(), c.GetBits(), 1, 0) & 0xFFFFFF, 0x405060u);
    // The mask drops the fourth byte, which is not part of the colour.
    EXPECT_EQ(DibGetPixel(c.GetInfo(), c.GetBits(), 3, 1) & 0xFFFFFF, 0xA0B0C0u);
}
