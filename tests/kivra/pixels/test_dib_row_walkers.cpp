// Every routine that walks rows, on bottom-up DIBs of odd width: the padding
// bytes of the destination are never written, and the source is left alone.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "kivra/pixels/dib_test_util.h"
#include "kivra/pixels/Dib.h"
#include "kivra/pixels/DibFilter.h"
#include "kivra/pixels/DibHistogram.h"
#include "kivra/pixels/DibLut.h"
#include "kivra/pixels/DibTransform.h"

using dibtest::TestDib;

namespace {

// One routine under test with the formats it needs. The test builds both pictures from these
// fields and then calls run; an entry that works in place ignores src and changes only dst.
struct Walker {
    const char* name;
    int srcBits, dstBits;
    bool swapSize;  // destination is the source turned by a quarter
    std::function<void(TestDib& src, TestDib& dst)> run;
};

// The lookup tables live at namespace scope so that the lambdas below can use them without
// captures. They hold zeros until the test fills them, which has to happen before any walker runs.
BYTE g_table[256];
// The entries below ask for up to 65536 words, the whole range of a 16-bit sample; 70000 leaves
// room beyond that.
WORD g_words[70000];
// Four bytes for each colour entry, with as many entries as the word table.
BYTE g_colours[4 * 70000];
// Column 0 and row 0 of the 5 x 3 picture lie outside this rectangle, so DibCopyOutsideRect has
// pixels to copy.
const RECT kRoi{1, 1, 4, 3};
// The nine weights add up to 16, the same number the Filter33 entries pass, so a flat area keeps
// its level when the sum is divided by it.
const int kCoeffs[9] = {1, 2, 1, 2, 4, 2, 1, 2, 1};

// Destination first, then source. It expands to the parameter names d and s, so a lambda using it
// must name its pictures that way. DibEqualizeAdaptive8 takes the source first and therefore
// spells its arguments out.
#define ARGS d.info(), d.bits(), s.info(), s.bits()
// A new routine needs only a row here. Its lambda must change at least one byte of the
// destination, given the patterns and tables the test sets up, or the last check of the loop
// fails.
const Walker kWalkers[] = {
    {"DibFillRect", 8, 8, false, [](TestDib&, TestDib& d) { DibFillRect(d.info(), d.bits(), nullptr, 7); }},
    {"DibFillRect24", 24, 24, false, [](TestDib&, TestDib& d) { DibFillRect(d.info(), d.bits(), nullptr, 0xFFFFFF); }},
    {"DibReplaceValue", 16, 16, false,
     [](TestDib&, TestDib& d) { DibReplaceValue(d.info(), d.bits(), nullptr, 0xFFFF, 11); }},
    {"DibCopyRect", 24, 24, false, [](TestDib& s, TestDib& d) { DibCopyRect(ARGS, nullptr); }},
    {"DibCopyRect4", 4, 4, false, [](TestDib& s, TestDib& d) { DibCopyRect(ARGS, nullptr); }},
    {"DibPasteRect", 16, 16, false,
     [](TestDib& s, TestDib& d) { DibPasteRect(d.info(), d.bits(), 2, 1, s.info(), s.bits(), nullptr); }},
    {"DibCopyOutsideRect", 8, 8, false, [](TestDib& s, TestDib& d) { DibCopyOutsideRect(ARGS, &kRoi); }},
    {"DibYbrToRgb", 24, 24, false, [](TestDib&, TestDib& d) { DibYbrToRgb(d.info(), d.bits()); }},
    {"LutApply8", 8, 8, false, [](TestDib& s, TestDib& d) { LutApply8(ARGS, nullptr, 0, g_table); }},
    {"LutApply8Words", 8, 8, false, [](TestDib& s, TestDib& d) { LutApply8Words(ARGS, nullptr, 0, g_words, 256, 0); }},
    {"LutApplyRgb", 24, 24, false, [](TestDib& s, TestDib& d) { LutApplyRgb(ARGS, nullptr, 0, g_colours); }},
    {"Lut16To8", 16, 8, false,
     [](TestDib& s, TestDib& d) { Lut16To8(ARGS, nullptr, 0, g_table, 0, 255, 0, 255, FALSE); }},
    {"Lut16To8Words", 16, 8, false,
     [](TestDib& s, TestDib& d) { Lut16To8Words(ARGS, nullptr, 0, g_words, 0, 65535, 0, 1, FALSE); }},
    {"Lut16To16", 16, 16, false,
     [](TestDib& s, TestDib& d) { Lut16To16(ARGS, nullptr, 0, g_words, 0, 65535, 0, 1, FALSE); }},
    {"Lut16ToRgb", 16, 24, false,
     [](TestDib& s, TestDib& d) { Lut16ToRgb(ARGS, nullptr, 0, g_colours, 0, 65535, 0, 1, FALSE); }},
    {"Lut16To8Excluding", 16, 8, false,
     [](TestDib& s, TestDib& d) { Lut16To8Excluding(ARGS, nullptr, 0, g_table, 0, 255, 0, 255, 3, 9, FALSE); }},
    {"Lut16To16Excluding", 16, 16, false,
     [](TestDib& s, TestDib& d) { Lut16To16Excluding(ARGS, nullptr, 0, g_words, 0, 65535, 0, 1, 3, 9, FALSE); }},
    {"Lut16ToRgbExcluding", 16, 24, false,
     [](TestDib& s, TestDib& d) { Lut16ToRgbExcluding(ARGS, nullptr, 0, g_colours, 0, 65535, 0, 1, 3, 9, FALSE); }},
    {"LutApplyWords16", 16, 16, false,
     [](TestDib& s, TestDib& d) { LutApplyWords(ARGS, nullptr, g_words, 65536, 0, FALSE); }},
    {"DibWindow8", 8, 8, false, [](TestDib& s, TestDib& d) { DibWindow(ARGS, nullptr, 10, 200, 0, 255, FALSE); }},
    {"DibWindow24", 24, 24, false, [](TestDib& s, TestDib& d) { DibWindow(ARGS, nullptr, 10, 200, 0, 255, FALSE); }},
    {"DibWindow16To8", 16, 8, false, [](TestDib& s, TestDib& d) { DibWindow(ARGS, nullptr, -100, 900, 0, 255, TRUE); }},
    {"DibWindow16To16", 16, 16, false, [](TestDib& s, TestDib& d) { DibWindow(ARGS, nullptr, 0, 900, 900, 0, TRUE); }},
    {"DibInvert8", 8, 8, false, [](TestDib& s, TestDib& d) { DibInvert8(ARGS, nullptr); }},
    {"DibInvertRgb", 24, 24, false, [](TestDib& s, TestDib& d) { DibInvertRgb(ARGS, nullptr); }},
    {"DibNegative4", 4, 4, false, [](TestDib& s, TestDib& d) { DibNegative(ARGS, nullptr); }},
    {"DibInvert16Excluding", 16, 16, false,
     [](TestDib& s, TestDib& d) { DibInvert16Excluding(ARGS, nullptr, 0, 4095, 5, 6, FALSE); }},
    {"DibNormalize16", 16, 16, false, [](TestDib&, TestDib& d) { DibNormalize16(d.info(), d.bits(), 8, 7, TRUE); }},
    {"DibAverageInto24", 24, 24, false, [](TestDib& s, TestDib& d) { DibAverageInto(ARGS, nullptr, FALSE); }},
    {"DibDifference", 8, 16, false,
     [](TestDib& s, TestDib& d) {
         // Three pictures are needed, so ARGS does not fit; the same 8-bit source serves as both
         // operands and the result goes to a 16-bit destination.
         DibDifference(d.info(), d.bits(), s.info(), s.bits(), s.info(), s.bits(), nullptr, FALSE);
     }},
    {"DibStretch", 24, 24, false, [](TestDib& s, TestDib& d) { DibStretch(ARGS, 4, 0, 0, 2, 0, 0, 4, 2); }},
    {"DibStretch1", 1, 1, false, [](TestDib& s, TestDib& d) { DibStretch(ARGS, 4, 0, 0, 2, 0, 0, 4, 2); }},
    {"DibRotate90", 24, 24, true, [](TestDib& s, TestDib& d) { DibRotate90(ARGS, TRUE); }},
    {"DibRotate90_16", 16, 16, true, [](TestDib& s, TestDib& d) { DibRotate90(ARGS, FALSE); }},
    {"DibFlipHorizontal", 8, 8, false, [](TestDib& s, TestDib& d) { DibFlipHorizontal(ARGS); }},
    {"DibFlipVertical", 16, 16, false, [](TestDib& s, TestDib& d) { DibFlipVertical(ARGS); }},
    {"DibFlipVertical4", 4, 4, false, [](TestDib& s, TestDib& d) { DibFlipVertical(ARGS); }},
    {"DibPaletteToRgb", 8, 24, false, [](TestDib& s, TestDib& d) { DibPaletteToRgb(ARGS); }},
    {"DibGrayFromPalette8", 8, 8, false, [](TestDib& s, TestDib& d) { DibGrayFromPalette8(ARGS); }},
    {"DibWiden", 8, 16, false, [](TestDib& s, TestDib& d) { DibWiden(ARGS, nullptr); }},
    {"DibGrayFromRgb", 24, 8, false, [](TestDib& s, TestDib& d) { DibGrayFromRgb(ARGS); }},
    {"DibGrayscaleRgb", 24, 24, false, [](TestDib& s, TestDib& d) { DibGrayscaleRgb(ARGS); }},
    {"FilterMedian8", 8, 8, false, [](TestDib& s, TestDib& d) { FindFilter(15)->apply8(ARGS, nullptr); }},
    {"FilterSobel24", 24, 24, false, [](TestDib& s, TestDib& d) { FindFilter(10)->apply8(ARGS, nullptr); }},
    {"FilterKirsch16", 16, 16, false,
     [](TestDib& s, TestDib& d) { FindFilter(12)->apply16(ARGS, nullptr, FALSE, 0, 65535); }},
    {"SharpenApply8", 24, 24, false, [](TestDib& s, TestDib& d) { SharpenApply8(ARGS, nullptr, 40); }},
    {"SharpenApply16", 16, 16, false,
     [](TestDib& s, TestDib& d) { SharpenApply16(ARGS, nullptr, 40, TRUE, -32768, 32767); }},
    {"Filter33Table8", 8, 8, false, [](TestDib& s, TestDib& d) { Filter33Table8(ARGS, nullptr, kCoeffs, 1, 16, 0); }},
    {"Filter33Direct8", 24, 24, false,
     [](TestDib& s, TestDib& d) { Filter33Direct8(ARGS, nullptr, kCoeffs, 1, 16, 0); }},
    {"Filter33Apply16", 16, 16, false,
     [](TestDib& s, TestDib& d) { Filter33Apply16(ARGS, nullptr, kCoeffs, 1, 16, 0, FALSE, 0, 65535); }},
    {"DibEqualizeAdaptive8", 8, 8, false,
     [](TestDib& s, TestDib& d) { DibEqualizeAdaptive8(s.info(), s.bits(), d.info(), d.bits()); }},
};
#undef ARGS

// Keeps the low bits of a value that rises by 53 per column and 98 per row: at 8 bits, (1, 0)
// gives 64 and (0, 1) gives 109. The mask is skipped at 32 bits because shifting a 32-bit one by
// 32 is undefined.
uint32_t Pattern(int bits, int x, int y) {
    uint32_t v = uint32_t(x * 53 + y * 98 + 11);
    if (bits < 32) v &= (1u << bits) - 1;
    return v;
}

}  // namespace

TEST(DibRowWalkers, PaddingIsNeverWritten) {
    // None of the tables is an identity, so a lookup shows in the destination: index 0 maps to 255
    // here. The words below wrap after 21845, whose triple is 65535, and colour entry 1 holds the
    // bytes 4, 5, 6 and 7.
    for (int i = 0; i < 256; ++i) g_table[i] = BYTE(255 - i);
    for (int i = 0; i < 70000; ++i) g_words[i] = WORD(i * 3);
    for (int i = 0; i < 4 * 70000; ++i) g_colours[i] = BYTE(i);
    for (const Walker& w : kWalkers) {
        // Puts the routine's name into any failure, since every row of the table shares the same
        // checks.
        SCOPED_TRACE(w.name);
        // Width 5 pads every byte-aligned format but 32-bit; height 16 lets the
        // equaliser form its 8 x 8 regions (2 x 2 pixels each, a column left over).
        const int width = w.name == std::string("DibEqualizeAdaptive8") ? 17 : 5;
        // Three rows of five pixels leave 3 padding bytes at 1 and 8 bits, 1 at 4 and 24 bits, and
        // 2 at 16 bits. The equaliser's 17 bytes pad to 20. Comparing with a std::string compares
        // the text and not the pointers.
        const int height = w.name == std::string("DibEqualizeAdaptive8") ? 16 : 3;
        TestDib src(width, height, w.srcBits);
        src.Fill([&](int x, int y) { return Pattern(w.srcBits, x, y); });
        // A full copy taken before the run, so that the later comparison covers the header and
        // colour table of the source as well as its pixels and padding.
        TestDib before = src;
        // A quarter turn of 5 x 3 needs a 3 x 5 destination; its rows still have padding, 3 bytes
        // at 24 bits and 2 at 16.
        TestDib dst(w.swapSize ? height : width, w.swapSize ? width : height, w.dstBits);
        // The coordinates are swapped on purpose, so the destination starts out different from the
        // source and even a plain copy changes it. At 8 bits pixel (1, 0) is 64 in the source and
        // 109 here.
        dst.Fill([&](int x, int y) { return Pattern(w.dstBits, y, x); });
        TestDib dstBefore = dst;
        w.run(src, dst);
        EXPECT_TRUE(dst.PaddingIntact());
        EXPECT_EQ(src.block(), before.block());
        // Without this check a routine that returned early would pass the two above, having
        // touched neither the padding nor the source.
        EXPECT_NE(dst.block(), dstBefore.block()) << "the routine wrote nothing";
    }
}
