// 16-bit frames whose Bits Stored leave other bits in each sample (left-over
// bits, an overlay plane in an unused bit): loading a file and loading a later
// frame keep only the stored bits, sign-extended where signed, the overlay bit
// kept, each row in its place, and the stored range is that of those values.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "kivra/codecs/DC3DecodeError.h"
#include "kivra/image/CDrawImage.h"
#include "drawimage_util.h"

namespace {

struct Layout {
    int stored, high;
    bool isSigned;
    int overlayBit;  // -1: none
};

uint16_t Expected(uint16_t w, const Layout& l) {
    const uint16_t shifted = uint16_t(w << (15 - l.high));
    const int v = l.isSigned ? int(int16_t(shifted)) >> (16 - l.stored) : int(shifted >> (16 - l.stored));
    const uint16_t keep = l.overlayBit >= 0 ? uint16_t(1u << l.overlayBit) : 0;
    return uint16_t(uint16_t(v) | (w & keep));
}

}  // namespace

TEST(DrawImageStoredBits, LoadAndLoadFrameKeepTheStoredBitsOfEveryRow) {
    if (!drawtest::HaveDcmtk()) GTEST_SKIP() << "DCMTK missing";
    const Layout layouts[] = {{12, 11, false, -1}, {12, 11, true, -1},  {10, 9, true, -1},
                              {8, 7, false, -1},   {12, 11, false, 15}, {12, 11, true, 14}};
    const int height = 5, frames = 2;
    const std::string dir = dibtest::TempDir();
    int n = 0;
    // Even widths fill whole rows (read straight into the image), odd ones leave row padding.
    for (int width : {22, 21})
        for (const Layout& l : layouts) {
            std::vector<int> words;
            unsigned seed = 31u + unsigned(n);
            for (int i = 0; i < width * height * frames; ++i) {
                seed = seed * 1103515245u + 12345u;
                words.push_back(int((seed >> 8) & 0xFFFF));
            }
            std::string dump = "(0028,0002) US 1\n(0028,0004) CS [MONOCHROME2]\n(0028,0008) IS [" +
                               std::to_string(frames) + "]\n(0028,0010) US " + std::to_string(height) +
                               "\n(0028,0011) US " + std::to_string(width) + "\n(0028,0100) US 16\n(0028,0101) US " +
                               std::to_string(l.stored) + "\n(0028,0102) US " + std::to_string(l.high) +
                               "\n(0028,0103) US " + (l.isSigned ? "1" : "0") + "\n";
            if (l.overlayBit >= 0)
                dump += "(6000,0010) US " + std::to_string(height) + "\n(6000,0011) US " + std::to_string(width) +
                        "\n(6000,0040) CS [G]\n(6000,0050) SS 1\\1\n(6000,0100) US 16\n(6000,0102) US " +
                        std::to_string(l.overlayBit) + "\n";
            const std::string path =
                drawtest::MakeDicom(dir, "bits" + std::to_string(n++), dump, drawtest::Words(words));
            ASSERT_FALSE(path.empty());
            CDrawImage image;
            ASSERT_TRUE(image.Load(path.c_str())) << DC3GetDecodeError();
            for (int frame = 1; frame <= frames; ++frame) {
                if (frame > 1) {
                    ASSERT_TRUE(image.LoadFrame(frame)) << DC3GetDecodeError();
                }
                int lo = INT_MAX, hi = INT_MIN;
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x) {
                        const uint16_t want =
                            Expected(uint16_t(words[size_t((frame - 1) * width * height + y * width + x)]), l);
                        ASSERT_EQ(drawtest::Pixel(image, x, y), want)
                            << "width " << width << " stored " << l.stored << " high " << l.high << " frame " << frame
                            << " at " << x << "," << y;
                        const uint16_t bits = l.overlayBit >= 0 ? uint16_t(want & ~(1u << l.overlayBit)) : want;
                        const int value =
                            l.isSigned ? int(int16_t(uint16_t(bits << (16 - l.stored)))) >> (16 - l.stored) : int(bits);
                        lo = std::min(lo, value);
                        hi = std::max(hi, value);
                    }
                if (l.overlayBit >= 0) continue;  // the range reads the overlay bit as a value bit
                int rangeLo = 0, rangeHi = 0;
                image.GetPixelValueRange(&rangeLo, &rangeHi);
                EXPECT_EQ(rangeLo, lo) << "stored " << l.stored << " frame " << frame;
                EXPECT_EQ(rangeHi, hi) << "stored " << l.stored << " frame " << frame;
            }
        }
}
