// Colour samples of 16 and 32 bits (RLE and native, either byte order, every
// frame): shown at 8 bits a sample, as DCMTK's renderer shows them.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/kivra/support/decode_support.h"

using namespace decodetest;

namespace {

// DCMTK's rendering of a frame as 8-bit R G B samples.
Samples Rendered(const std::string& file, int frame, const std::string& name) {
    Samples s;
    const std::string ppm = Temp(name + ".ppm");
    if (!Shell("dcm2pnm -q +op +F " + std::to_string(frame) + " '" + file + "' " + ppm)) return s;
    std::FILE* f = std::fopen(ppm.c_str(), "rb");
    if (!f) return s;
    int w = 0, h = 0, max = 0;
    if (std::fscanf(f, "P6 %d %d %d", &w, &h, &max) == 3 && max == 255) {
        std::fgetc(f);
        s.data.resize(size_t(w) * h * 3);
        if (std::fread(s.data.data(), 1, s.data.size(), f) == s.data.size()) s.width = w, s.height = h, s.bits = 24;
        else s.data.clear();
    }
    std::fclose(f);
    return s;
}

TEST(WideColour, SixteenAndThirtyTwoBitSamplesShowAsDcmtkRendersThem) {
    std::string missing;
    if (!HaveTools({"dcm2pnm", "dcmdrle"}, &missing)) GTEST_SKIP() << missing;
    const struct {
        const char* file;
        const char* make;  // "" the file itself, else the DCMTK command that makes the input from it
        const char* name;
        int frame;
    } cases[] = {
        {"SC_rgb_rle_16bit.dcm", "", "rle16", 1},
        {"SC_rgb_rle_16bit_2frame.dcm", "", "rle16f2", 2},
        {"SC_rgb_rle_32bit.dcm", "", "rle32", 1},
        {"SC_rgb_rle_32bit_2frame.dcm", "", "rle32f2", 2},
        {"SC_rgb_rle_16bit_2frame.dcm", "dcmdrle", "native16f2", 2},
        {"SC_rgb_rle_32bit.dcm", "dcmdrle +tb", "native32be", 1},
        {"SC_rgb_rle_16bit.dcm", "dcmdrle +tb", "native16be", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.make + " frame " + std::to_string(c.frame));
        std::string input = Pydicom(c.file);
        if (input.empty()) GTEST_SKIP() << c.file << " is not installed";
        if (*c.make) {
            const std::string made = Temp(std::string("wide_") + c.name + ".dcm");
            ASSERT_TRUE(Shell(std::string(c.make) + " '" + input + "' " + made));
            input = made;
        }
        std::string reason;
        const Samples ours = DecodeFile(input, c.frame, &reason);
        ASSERT_FALSE(ours.data.empty()) << reason;
        const Samples dcmtk = Rendered(input, c.frame, c.name);
        ASSERT_FALSE(dcmtk.data.empty()) << "dcm2pnm cannot render it";
        size_t at = 0;
        const int diff = MaxDifference(ours, dcmtk, &at);
        ASSERT_GE(diff, 0) << "layout differs: ours " << ours.width << "x" << ours.height << "x" << ours.bits;
        EXPECT_LE(diff, 1) << "first difference at sample byte " << at;  // DCMTK rounds where we truncate
    }
}

// A scaled decode (the album's thumbnails) of wide colour gives the asked size.
TEST(WideColour, ThumbnailSizeDecodes) {
    const std::string file = Pydicom("SC_rgb_rle_32bit.dcm");
    if (file.empty()) GTEST_SKIP() << "file is not installed";
    std::string reason;
    const Samples s = DecodeFile(file, 1, &reason, 40, 40);
    ASSERT_FALSE(s.data.empty()) << reason;
    EXPECT_EQ(s.width, 40);
    EXPECT_EQ(s.height, 40);
    EXPECT_EQ(s.bits, 24);
}

}  // namespace
