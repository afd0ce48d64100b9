/*
 * Compares the offsets of chosen fields, and the sizes of two structures, with fixed numbers. A
 * table row holds the computed value, the wanted one and a label, and one loop checks the rows. A
 * failure means that a declaration or its packing differs from the 32-bit layout.
 */
#include <gtest/gtest.h>

#include <cstddef>

#include "platform/win32/windows.h"

namespace {

// Field offsets of 32-bit Windows: files and clipboard data carry these structures verbatim.
TEST(Structs, FieldOffsetsMatch32BitWindows) {
    struct Case {
        size_t actual;
        size_t expected;
        const char* field;
    };
    // bfSize at 2 needs packing, since a DWORD after a WORD would otherwise move to 4. bmBits at
    // 20 with dsBmih at 24 leaves just four bytes for the pointer.
    const Case cases[] = {
        {offsetof(BITMAPFILEHEADER, bfSize), 2, "bfSize"},
        {offsetof(BITMAPFILEHEADER, bfOffBits), 10, "bfOffBits"},
        {offsetof(BITMAPINFOHEADER, biWidth), 4, "biWidth"},
        {offsetof(BITMAPINFOHEADER, biPlanes), 12, "biPlanes"},
        {offsetof(BITMAPINFOHEADER, biBitCount), 14, "biBitCount"},
        {offsetof(BITMAPINFOHEADER, biSizeImage), 20, "biSizeImage"},
        {offsetof(BITMAPINFOHEADER, biClrUsed), 32, "biClrUsed"},
        {offsetof(BITMAPINFO, bmiColors), 40, "bmiColors"},
        {offsetof(BITMAP, bmPlanes), 16, "bmPlanes"},
        {offsetof(BITMAP, bmBits), 20, "bmBits"},
        {offsetof(DIBSECTION, dsBmih), 24, "dsBmih"},
        {offsetof(DIBSECTION, dsBitfields), 64, "dsBitfields"},
        {offsetof(DIBSECTION, dshSection), 76, "dshSection"},
        {offsetof(DIBSECTION, dsOffset), 80, "dsOffset"},
        {offsetof(BITMAPV5HEADER, bV5RedMask), 40, "bV5RedMask"},
        {offsetof(BITMAPV5HEADER, bV5Intent), 108, "bV5Intent"},
        {offsetof(LOGFONTA, lfItalic), 20, "lfItalic"},
        {offsetof(LOGFONTA, lfFaceName), 28, "lfFaceName"},
        {offsetof(LOGFONTW, lfFaceName), 28, "lfFaceName (W)"},
        {offsetof(SYSTEMTIME, wMilliseconds), 14, "wMilliseconds"},
        {sizeof(SYSTEMTIME), 16, "sizeof SYSTEMTIME"},
        {sizeof(FILETIME), 8, "sizeof FILETIME"},
    };
    // EXPECT rather than ASSERT, so one wrong row does not hide the others.
    for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected) << c.field;
}

}  // namespace
