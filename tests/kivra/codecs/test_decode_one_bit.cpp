// 1-bit gray (segmentation masks): every frame, either byte order, frames
// that begin inside a byte; black and white as DCMTK's renderer shows them.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "tests/kivra/support/decode_support.h"

using namespace decodetest;

namespace {

// DCMTK's rendering of a frame over the pixels' range, as 8-bit samples.
Samples Rendered(const std::string& file, int frame, const std::string& name) {
    // Any failure below returns with data empty, which the caller tests for.
    Samples s;
    const std::string pgm = Temp(name + ".pgm");
    if (!Shell("dcm2pnm -q +Wm +F " + std::to_string(frame) + " '" + file + "' " + pgm)) return s;
    std::FILE* f = std::fopen(pgm.c_str(), "rb");
    if (!f) return s;
    int w = 0, h = 0, max = 0;
    // A maximum of 255 means one byte a sample; a PGM with a larger maximum would hold two.
    if (std::fscanf(f, "P5 %d %d %d", &w, &h, &max) == 3 && max == 255) {
        std::fgetc(f);
        s.data.resize(size_t(w) * h);
        // Size and depth are set only after a full read. A short read clears the data, so a
        // partial picture is never compared.
        if (std::fread(s.data.data(), 1, s.data.size(), f) == s.data.size()) s.width = w, s.height = h, s.bits = 8;
        else s.data.clear();
    }
    std::fclose(f);
    return s;
}

// Two 3 x 3 frames in 18 bits: the second frame starts at bit 9 of the value.
std::string TwoOddFrames() {
    const int frames[2][9] = {{1, 0, 0, 0, 1, 0, 0, 1, 1}, {0, 1, 1, 1, 0, 1, 1, 0, 0}};
    // The 18 bits need three bytes; the fourth keeps the value's length even, as DICOM requires.
    uint8_t bytes[4] = {};
    // Bits fill each byte from the lowest up. Frame 1 sets bits 0, 4, 7 and 8, and frame 2 sets
    // bits 10, 11, 12, 14 and 15, which gives the bytes 0x91, 0xDD, 0, 0. Byte 1 thus holds the
    // end of one frame and the start of the next.
    for (int i = 0; i < 18; ++i)
        if (frames[i / 9][i % 9]) bytes[i / 8] |= uint8_t(1 << (i % 8));
    const std::string pixels = Temp("onebit.raw"), dump = Temp("onebit.dump"), file = Temp("onebit.dcm");
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before dump2dcm reads it. The dump below is written the same way and names this file after
    // "OB =".
    std::ofstream(pixels, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
    std::ofstream(dump) << "(0008,0016) UI =SecondaryCaptureImageStorage\n"
                           "(0008,0018) UI [1.2.3.4.5.6.7.8]\n"
                           "(0028,0002) US 1\n(0028,0004) CS [MONOCHROME2]\n(0028,0008) IS [2]\n"
                           "(0028,0010) US 3\n(0028,0011) US 3\n(0028,0100) US 1\n(0028,0101) US 1\n"
                           "(0028,0102) US 0\n(0028,0103) US 0\n"
                           "(7fe0,0010) OB ="
                        << pixels << "\n";
    return Shell("dump2dcm -q +te '" + dump + "' '" + file + "'") ? file : std::string();
}

TEST(OneBit, MasksShowBlackAndWhiteAsDcmtkRendersThem) {
    std::string missing;
    if (!HaveTools({"dcm2pnm", "dump2dcm"}, &missing)) GTEST_SKIP() << missing;
    const std::string odd = TwoOddFrames();
    ASSERT_FALSE(odd.empty()) << "dump2dcm cannot write the two-frame file";
    const struct {
        std::string file;
        int frame;
    } cases[] = {{Pydicom("liver_1frame.dcm"), 1}, {Pydicom("liver_expb_1frame.dcm"), 1}, {odd, 1}, {odd, 2}};
    // Numbers the renderings, so that each case writes its own PGM.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file + " frame " + std::to_string(c.frame));
        if (c.file.empty()) continue;  // a pydicom file that is not installed
        std::string reason;
        const Samples ours = DecodeFile(c.file, c.frame, &reason);
        ASSERT_FALSE(ours.data.empty()) << reason;
        const Samples dcmtk = Rendered(c.file, c.frame, "onebit" + std::to_string(++n));
        ASSERT_FALSE(dcmtk.data.empty()) << "dcm2pnm cannot render it";
        size_t at = 0;
        // The message is built only after the comparison has run, so it shows the value that
        // MaxDifference stored in at.
        EXPECT_EQ(MaxDifference(ours, dcmtk, &at), 0) << "first difference at sample " << at;
    }
}

}  // namespace
