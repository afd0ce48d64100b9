// The JPEG glue on its own: encoders checked through the stream's headers and a
// decode back, reduced decoding for thumbnails, and thumbnails of frames.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "kivra/codecs/DC3DecodeError.h"
#include "kivra/codecs/DC3DibHelpers.h"
#include "kivra/codecs/DC3FrameDecoder.h"
#include "kivra/codecs/DC3JpegCodec.h"
#include "kivra/codecs/DC3JpegCodecInternal.h"
#include "kivra/dicom/DC3ListofAttributes.h"
#include "kivra/dicom/DC3Reader.h"
#include "kivra/pixels/Dib.h"
#include "platform/win32/windows.h"
#include "tests/kivra/support/decode_support.h"

using namespace decodetest;

namespace {

// A bottom-up DIB of w x h at the bit count, pixels from a pattern.
struct Dib {
    std::vector<uint8_t> info;  // header + 256-entry table
    std::vector<uint8_t> bits;
    // The pointer leads into the info vector, so it holds only while that vector is not resized.
    BITMAPINFO* header() { return reinterpret_cast<BITMAPINFO*>(info.data()); }

    Dib(int w, int h, int bitCount, bool grayTable = true) {
        // Room for 256 entries is kept at every bit count: 40 header bytes plus 1024 for the
        // table.
        info.assign(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
        DibInitHeader(&header()->bmiHeader, w, h, bitCount);
        auto* t = reinterpret_cast<RGBQUAD*>(info.data() + sizeof(BITMAPINFOHEADER));
        // RGBQUAD stores blue, green, red. Entry 10 of the colour table is thus blue 10, green
        // 245, red 5, while the gray table has equal parts in every entry.
        for (int i = 0; i < 256; ++i)
            t[i] = grayTable ? RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0} : RGBQUAD{BYTE(i), BYTE(255 - i), BYTE(i / 2), 0};
        const int64_t stride = orvo::DibRowStride(w, bitCount);
        bits.assign(size_t(stride * h), 0);
        // The pattern runs over the whole stride, row padding included. The product term keeps
        // rows from being plain shifts of each other: byte 5 of row 2 is 35 + 26 + 2 = 63.
        for (int y = 0; y < h; ++y)
            for (int64_t x = 0; x < stride; ++x)
                bits[size_t(y * stride + x)] = uint8_t((x * 7 + y * 13 + (x * y) / 5) & 0xFF);
        if (bitCount == 16)  // keep 16-bit samples in 12 bits for the 12-bit lossy form
            for (size_t i = 1; i < bits.size(); i += 2) bits[i] &= 0x0F;
    }
};

// Copies the block and leaves the handle with the caller. A null handle gives an empty vector.
// GlobalSize may exceed the size first asked for, so bytes can follow the end of the stream.
std::vector<uint8_t> Bytes(HGLOBAL g) {
    std::vector<uint8_t> out;
    if (!g) return out;
    auto* p = static_cast<uint8_t*>(GlobalLock(g));
    out.assign(p, p + GlobalSize(g));
    GlobalUnlock(g);
    return out;
}

// Start of scan: the predictor (Ss) and point transform (Al) of a lossless stream.
bool ScanParameters(const std::vector<uint8_t>& j, int* ss, int* al) {
    // The walk starts after the two-byte start marker. A segment's big-endian length counts itself
    // but not its marker, so the step is 2 + len: a one-component frame header of length 11 moves
    // i by 13. A byte other than 0xFF where a marker is due ends the search.
    for (size_t i = 2; i + 4 < j.size();) {
        if (j[i] != 0xFF) return false;
        const size_t len = size_t(j[i + 2]) << 8 | j[i + 3];
        if (j[i + 1] == 0xDA) {
            const size_t n = j[i + 4];
            // After the component count come two bytes per component, then Ss, Se and a byte with
            // Al in its low half. With one component Ss is at i + 7 and Al at i + 9.
            const size_t at = i + 5 + 2 * n;
            if (at + 2 >= j.size()) return false;
            *ss = j[at];
            *al = j[at + 2] & 0x0F;
            return true;
        }
        i += 2 + len;
    }
    return false;
}

// Decoded samples of a DIB (same layout as FromBitmap).
Samples SamplesOf(Dib& d) {
    const BITMAPINFOHEADER& h = d.header()->bmiHeader;
    uint8_t* p = nullptr;
    // The source pixels go through a real bitmap and FromBitmap, just as decoded ones do, so both
    // sides of a comparison have the same sample order and row handling.
    HBITMAP bm = dc3dib::CreateSection(h.biWidth, h.biHeight, h.biBitCount, nullptr, &p);
    std::memcpy(p, d.bits.data(), d.bits.size());
    Samples s = FromBitmap(bm);
    DeleteObject(bm);
    return s;
}

// A width of 37 leaves padding at the end of the rows at each depth tested: 37 bytes become 40, 74
// become 76 and 111 become 112. An encoder that took padding for pixels would fail the comparison.
TEST(JpegEncode, LosslessRoundTripsEveryDepth) {
    struct Case {
        int bits;
        bool grayTable;
        int predictor;
    } cases[] = {{8, true, 1}, {8, false, 4}, {24, true, 7}, {16, true, 6}, {16, true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        Dib d(37, 21, c.bits, c.grayTable);
        HGLOBAL g = EncodeJpegLossless(d.header(), d.bits.data(), c.predictor, 0);
        ASSERT_NE(g, 0u);
        dc3jpeg::FrameHeader fh;
        const std::vector<uint8_t> j = Bytes(g);
        ASSERT_TRUE(dc3jpeg::ParseFrameHeader(j.data(), j.size(), &fh));
        // 0xC3 is the start-of-frame marker of the lossless Huffman process.
        EXPECT_EQ(fh.marker, 0xC3);
        EXPECT_EQ(fh.precision, c.bits == 16 ? 16 : 8);
        EXPECT_EQ(fh.components, c.bits == 24 ? 3 : 1);  // palette indices are encoded as values
        HBITMAP bm = DecodeJpegHandleRgb(g, 0, 0);
        GlobalFree(g);
        ASSERT_NE(bm, 0u);
        // MaxDifference is negative when the layouts differ, so expecting exactly 0 checks size
        // and depth as well as the samples.
        EXPECT_EQ(MaxDifference(FromBitmap(bm), SamplesOf(d)), 0);
        DeleteObject(bm);
    }
}

TEST(JpegEncode, ThirtyTwoBitPixelsDropTheirFourthByte) {
    Dib d(16, 9, 32);
    HGLOBAL g = EncodeJpegLossless(d.header(), d.bits.data(), 1, 0);
    HBITMAP bm = DecodeJpegHandleRgb(g, 0, 0);
    GlobalFree(g);
    ASSERT_NE(bm, 0u);
    const Samples s = FromBitmap(bm), in = SamplesOf(d);
    ASSERT_EQ(s.bits, 24);
    // In Samples form the fourth byte of a 32-bit pixel comes first, so the colours start one byte
    // in. Pixel 2 has them at bytes 9 to 11 of the input and 6 to 8 of the 24-bit result.
    for (size_t p = 0; p < 16 * 9; ++p)
        for (int c = 0; c < 3; ++c) ASSERT_EQ(s.data[3 * p + c], in.data[4 * p + 1 + c]) << p;
    DeleteObject(bm);
}

TEST(JpegEncode, PredictorAndPointTransformAreClamped) {
    Dib d(8, 8, 16);  // 16-bit samples: a point transform of 15 is below their precision
    // Each row gives the requested predictor and point transform, then the pair expected in the
    // stream. Predictors are held to 1 to 7 and transforms to 0 to 15, so 9 and 20 become 7 and
    // 15, while 5 and 3 pass unchanged.
    const int cases[][4] = {{0, -1, 1, 0}, {9, 20, 7, 15}, {5, 3, 5, 3}};
    for (const auto& c : cases) {
        const std::vector<uint8_t> j = Bytes(EncodeJpegLossless(d.header(), d.bits.data(), c[0], c[1]));
        int ss = 0, al = 0;
        ASSERT_TRUE(ScanParameters(j, &ss, &al)) << j.size() << " bytes: " << DC3GetDecodeError();
        EXPECT_EQ(ss, c[2]);
        EXPECT_EQ(al, c[3]);
    }
}

TEST(JpegEncode, LossyFormsAndRefusedDepths) {
    // 24-bit: baseline YCbCr; 8-bit: a gray table gives one component, other
    // tables colour; 16-bit: the 12-bit extended process, decoded back to 16 bits.
    struct Case {
        const char* what;
        int width, height, bits;
        bool grayTable;
        int quality, marker, components, precision, decodedBits;  // 0: not checked
    } cases[] = {
        {"24-bit", 40, 24, 24, true, 98, 0xC0, 3, 8, 24},
        {"8-bit gray", 16, 16, 8, true, 90, 0, 1, 0, 0},
        {"8-bit colour", 16, 16, 8, false, 90, 0, 3, 0, 0},
        {"16-bit", 32, 32, 16, true, 95, 0xC1, 1, 12, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Dib d(c.width, c.height, c.bits, c.grayTable);
        HGLOBAL g = EncodeJpegLossy(d.header(), d.bits.data(), c.quality);
        const std::vector<uint8_t> j = Bytes(g);
        dc3jpeg::FrameHeader fh;
        ASSERT_TRUE(dc3jpeg::ParseFrameHeader(j.data(), j.size(), &fh));
        // A zero in the table skips the check. 0xC0 marks a baseline frame and 0xC1 an extended
        // sequential one.
        if (c.marker) {
            EXPECT_EQ(fh.marker, c.marker);
        }
        EXPECT_EQ(fh.components, c.components);
        if (c.precision) {
            EXPECT_EQ(fh.precision, c.precision);
        }
        if (c.decodedBits) {
            // The decoder reads from the handle itself, so the handle is freed only after this
            // block.
            HBITMAP bm = DecodeJpegHandle(g, 0, 0);
            ASSERT_NE(bm, 0u);
            EXPECT_EQ(FromBitmap(bm).bits, c.decodedBits);
            DeleteObject(bm);
        }
        GlobalFree(g);
    }
    // Both encoders refuse 1-bit and 4-bit images with a null handle, which the caller has to test
    // for.
    for (int bits : {1, 4}) {
        Dib d(8, 8, bits);
        EXPECT_EQ(EncodeJpegLossy(d.header(), d.bits.data(), 80), 0u);
        EXPECT_EQ(EncodeJpegLossless(d.header(), d.bits.data(), 1, 0), 0u);
    }
}

// The decoder alone does not hit the target size. It takes the largest power-of-two reduction that
// stays at or above it, up to 1/8: for 300 the ratio 3 allows only 1/2, giving 512.
TEST(JpegDecode, ReducedScaleForThumbnails) {
    Dib d(1024, 1024, 8);
    HGLOBAL g = EncodeJpegLossy(d.header(), d.bits.data(), 75);
    const std::vector<uint8_t> j = Bytes(g);
    GlobalFree(g);
    // target -> scale: 100 -> 1/8, 300 -> 1/2 (1024/300 = 3), 200 -> 1/4 (5), 0 -> full
    const int cases[][2] = {{100, 128}, {300, 512}, {200, 256}, {0, 1024}};
    for (const auto& c : cases) {
        HBITMAP bm = DecodeJpegMemory(j.data(), DWORD(j.size()), c[0], c[0]);
        ASSERT_NE(bm, 0u);
        const Samples s = FromBitmap(bm);
        EXPECT_EQ(s.width, c[1]) << c[0];
        EXPECT_EQ(s.height, c[1]) << c[0];
        DeleteObject(bm);
    }
}

TEST(FrameThumbnail, NativeKeepsTheNearestRowsAndColumns) {
    const std::string file = Pydicom("CT_small.dcm");  // 128 x 128, 16-bit
    if (file.empty()) GTEST_SKIP() << "CT_small.dcm is not installed";
    std::string reason;
    const Samples full = DecodeFile(file, 1, &reason);
    ASSERT_FALSE(full.data.empty()) << reason;
    // The 64 x 32 box limits a square image by its height, so one thumbnail pixel stands for a
    // step of 128 / 32 = 4 in each direction.
    const Samples thumb = DecodeFile(file, 1, &reason, 64, 32);  // fitted to 32 x 32
    ASSERT_EQ(thumb.width, 32);
    ASSERT_EQ(thumb.height, 32);
    // Samples must be copied, not averaged. Thumbnail pixel (3, 2) starts at byte (2 * 32 + 3) * 2
    // = 134 and must equal full pixel (12, 8) at byte (8 * 128 + 12) * 2 = 2072.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            for (int b = 0; b < 2; ++b)
                ASSERT_EQ(thumb.data[size_t((y * 32 + x) * 2 + b)], full.data[size_t((4 * y * 128 + 4 * x) * 2 + b)]);
}

// The smaller of the two box ratios scales both sides. For 256 x 1024 in a 100 x 100 box that is
// 100 / 1024, which gives 25 x 100.
TEST(FrameThumbnail, SizesFollowTheImageAspect) {
    struct Case {
        const char* file;
        int tw, th, w, h;
    } cases[] = {
        {"JPGExtended.dcm", 2048, 2048, 512, 2048},  // 256 x 1024 enlarged, never distorted
        {"JPGExtended.dcm", 100, 100, 25, 100},      // reduced scale, then resized
        {"SC_rgb_jpeg_dcmd.dcm", 40, 90, 40, 40},    // native, scaled while reading
        {"SC_rgb_rle.dcm", 50, 10, 10, 10},          // RLE decodes full size, then resized
        {"ExplVR_BigEnd.dcm", 40, 40, 40, 30},       // planar data: full decode, then resized
    };
    for (const Case& c : cases) {
        const std::string file = Pydicom(c.file);
        // A file that is not installed drops only its own row, and the others still run.
        if (file.empty()) continue;
        std::string reason;
        const Samples s = DecodeFile(file, 1, &reason, c.tw, c.th);
        EXPECT_EQ(s.width, c.w) << c.file << " " << reason;
        EXPECT_EQ(s.height, c.h) << c.file;
    }
}

TEST(FrameThumbnail, FromFileAfterTheStreamClosed) {
    const std::string file = Pydicom("MR_small_RLE.dcm");  // 64 x 64
    if (file.empty()) GTEST_SKIP() << "MR_small_RLE.dcm is not installed";
    DC3ListofAttributes ds;
    ASSERT_EQ(ReadDicomFile(file.c_str(), &ds), 1);
    // The data set was read by a call that has already returned, so the decoder gets the path to
    // read the pixels from again.
    HBITMAP bm = DecodeFrameFromFile(file.c_str(), &ds, 1, 32, 32);
    ASSERT_NE(bm, 0u);
    const Samples s = FromBitmap(bm);
    EXPECT_EQ(s.width, 32);
    EXPECT_EQ(s.height, 32);
    EXPECT_EQ(s.bits, 16);
    DeleteObject(bm);
    // A valid data set does not help when the file cannot be opened: the result is a null bitmap.
    EXPECT_EQ(DecodeFrameFromFile("/nonexistent.dcm", &ds, 1, 32, 32), 0u);
}

TEST(FrameNormalize, StoredBitsEndAtBitZero) {
    DC3ListofAttributes ds;
    const std::string dump = Temp("normalize.dcm");
    // Bits Stored 12, High Bit 11, signed: 0x0FFF becomes -1, 0x07FF stays 2047, bits above 11 drop.
    ASSERT_TRUE(Shell("cp '" + Pydicom("CT_small.dcm") + "' " + dump +
                      " && dcmodify -nb -m BitsStored=12 -m HighBit=11 -m PixelRepresentation=1 " + dump));
    ASSERT_EQ(ReadDicomFile(dump.c_str(), &ds), 1);
    // Rows of 10 samples: the wide steps and the tail both see every case.
    const uint16_t in[4] = {0x0FFF, 0x07FF, 0xF800, 0x1234};
    // Bit 11 is the sign once the upper four bits are dropped. 0xF800 becomes 0x0800, which is
    // -2048, and 0x1234 becomes 0x0234.
    const int16_t out[4] = {-1, 2047, -2048, 0x0234};
    uint16_t words[20];
    // The term i / 10 shifts the second row by one case, so a column sees a different value in
    // each row: word 0 is 0x0FFF and word 10 is 0x1234. Ten 16-bit samples fill 20 bytes, a
    // multiple of four, so the rows need no padding.
    for (int i = 0; i < 20; ++i) words[i] = in[(i + i / 10) % 4];
    BITMAPINFOHEADER h;
    DibInitHeader(&h, 10, 2, 16);
    // The values are rewritten in place, with 0 as the success result.
    EXPECT_EQ(NormalizePixelValues(&ds, &h, words), 0);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(int16_t(words[i]), out[(i + i / 10) % 4]) << i;
}

}  // namespace
