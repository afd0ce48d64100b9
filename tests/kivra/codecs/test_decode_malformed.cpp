// Damaged pixel data: every case gives a null result and a reason, never a crash,
// an over-read or a partly decoded picture reported as success.
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <vector>
#include "tests/kivra/support/dicom_test_util.h"
#include "kivra/codecs/DC3JpegCodec.h"
#include "platform/win32/windows.h"
#include "tests/kivra/support/decode_support.h"

using namespace decodetest;
using dicomtest::Bytes;

namespace {

// The transfer syntaxes for JPEG lossless with first-order prediction, RLE lossless, and
// uncompressed explicit little endian.
const char* const kLossless = "1.2.840.10008.1.2.4.70";
const char* const kRle = "1.2.840.10008.1.2.5";
const char* const kNative = "1.2.840.10008.1.2.1";

// The value as two bytes, low byte first: 8 becomes 08 00. Building the string from a character
// list keeps the zero byte, which would end a C string.
std::string US(uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; }

// An 8 x 8 gray image encoded by our lossless encoder.
std::vector<uint8_t> SmallJpeg() {
    // Laid out as a BITMAPINFO with room for the 256 palette entries of an 8-bit DIB, since
    // BITMAPINFO itself declares just one. Fields not set below stay zero.
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD c[256];
    } info{};
    info.h.biSize = 40;
    info.h.biWidth = 8;
    info.h.biHeight = 8;
    info.h.biPlanes = 1;
    info.h.biBitCount = 8;
    for (int i = 0; i < 256; ++i) info.c[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    uint8_t bits[64];
    // The values run from 0 to 189 without wrapping, so each pixel is different and a shifted or
    // turned row would show. Rows of 8 bytes need no padding to the DIB's four-byte boundary.
    for (int i = 0; i < 64; ++i) bits[i] = uint8_t(i * 3);
    // Predictor 1 without a point transform, as the kLossless syntax requires.
    HGLOBAL g = EncodeJpegLossless(reinterpret_cast<BITMAPINFO*>(&info), bits, 1, 0);
    std::vector<uint8_t> out;
    if (g) {
        auto* p = static_cast<uint8_t*>(GlobalLock(g));
        // Copies the stream out so that the global block can be freed here. If the encoder gave no
        // block, the vector returned is empty.
        out.assign(p, p + GlobalSize(g));
        GlobalUnlock(g);
        GlobalFree(g);
    }
    return out;
}

// A Part-10 file with an 8 x 8 8-bit gray image; pixel() writes the Pixel Data element.
std::string MakeFile(const std::string& name, const char* syntax, int frames,
                     const std::function<void(Bytes&)>& pixel) {
    // Elements go in by ascending tag, as a data set requires, with Pixel Data last. Text values
    // are padded to even length with a space, hence "MONOCHROME2 " and "2 " for two frames. Number
    // of Frames is written only when there is more than one.
    Bytes b;
    b.preambleMeta(syntax);
    b.expl(0x0028, 0x0002, "US", US(1)).expl(0x0028, 0x0004, "CS", "MONOCHROME2 ");
    if (frames > 1)
        b.expl(0x0028, 0x0008, "IS", std::to_string(frames) + (std::to_string(frames).size() & 1 ? " " : ""));
    b.expl(0x0028, 0x0010, "US", US(8)).expl(0x0028, 0x0011, "US", US(8));
    b.expl(0x0028, 0x0100, "US", US(8)).expl(0x0028, 0x0101, "US", US(8)).expl(0x0028, 0x0102, "US", US(7));
    pixel(b);
    return dicomtest::WriteTempFile(name, b.b);
}

// The length is written as given and not taken from the data, so a case can announce more bytes
// than follow.
void Item(Bytes& b, const std::vector<uint8_t>& data, uint32_t length) {
    b.tag(0xFFFE, 0xE000).u32(length);
    b.b.insert(b.b.end(), data.begin(), data.end());
}

// Writes Pixel Data of undefined length: first the offset table item with four bytes per entry,
// then one item per fragment. An empty offset list still writes the table item, with length 0.
void Encapsulated(Bytes& b, const std::vector<uint32_t>& offsets, const std::vector<std::vector<uint8_t>>& fragments,
                  bool delimiter = true) {
    b.explLong(0x7FE0, 0x0010, "OB", 0xFFFFFFFF);
    b.tag(0xFFFE, 0xE000).u32(uint32_t(offsets.size() * 4));
    for (uint32_t o : offsets) b.u32(o);
    for (const auto& f : fragments) {
        std::vector<uint8_t> even = f;
        // Item lengths must be even, so an odd fragment gets a zero byte; offsets into the data
        // have to count it.
        if (even.size() & 1) even.push_back(0);
        Item(b, even, uint32_t(even.size()));
    }
    if (delimiter) b.tag(0xFFFE, 0xE0DD).u32(0);
}

// An RLE frame with its 64-byte header: the segment count, then the offsets, of which only the
// first is set. Both are parameters so that either can be wrong; the good form is count 1 and
// offset 64, where the segment begins.
std::vector<uint8_t> RleFrame(uint32_t count, uint32_t offset, const std::vector<uint8_t>& segment) {
    std::vector<uint8_t> f(64, 0);
    std::memcpy(&f[0], &count, 4);
    std::memcpy(&f[4], &offset, 4);
    f.insert(f.end(), segment.begin(), segment.end());
    return f;
}

// The file is built by a function, so it is written when the test runs and not when the table is
// set up. Frames count from 1.
struct Case {
    const char* name;
    std::function<std::string()> make;
    int frame;
    const char* reason;  // part of the expected reason
};

// Lets GoogleTest print a case by its name.
std::ostream& operator<<(std::ostream& o, const Case& c) { return o << c.name; }

class Malformed : public ::testing::TestWithParam<Case> {};

TEST_P(Malformed, GivesNullWithReason) {
    const Case& c = GetParam();
    const std::string file = c.make();
    std::string reason;
    const Samples s = DecodeFile(file, c.frame, &reason);
    EXPECT_TRUE(s.data.empty());
    // Alternatives separated by '|': the reader may already refuse the element.
    bool found = false;
    std::string wanted = c.reason;
    // Tries each piece between bars. For "past the end|no Pixel Data" the first bar is at 12, the
    // second piece runs from 13 to the end at 26, and start then becomes 27, which ends the loop.
    for (size_t start = 0, bar; start <= wanted.size(); start = bar + 1) {
        bar = wanted.find('|', start);
        if (bar == std::string::npos) bar = wanted.size();
        found = found || reason.find(wanted.substr(start, bar - start)) != std::string::npos;
    }
    EXPECT_TRUE(found) << "reason: " << reason;
}

const std::vector<uint8_t> kRun = {0x80 + 1, 7};  // 128 copies of 7: beyond the 64 wanted

INSTANTIATE_TEST_SUITE_P(
    Table, Malformed,
    ::testing::Values(
        Case{"fragment_past_end",
             [] {
                 // The item claims 100000 bytes, far more than the small JPEG and the rest of the
                 // file hold.
                 return MakeFile("m1.dcm", kLossless, 1, [](Bytes& b) {
                     b.explLong(0x7FE0, 0x0010, "OB", 0xFFFFFFFF).tag(0xFFFE, 0xE000).u32(0);
                     Item(b, SmallJpeg(), 100000);
                 });
             },
             1, "past the end|no Pixel Data"},
        Case{"offset_table_points_inside_a_fragment",
             [] {
                 // The first fragment's item starts at 0 and the second only after the whole first
                 // JPEG, so offset 10 lands just behind the first item's 8-byte header.
                 return MakeFile("m2.dcm", kLossless, 2, [](Bytes& b) {
                     Encapsulated(b, {0, 10}, {SmallJpeg(), SmallJpeg()});
                 });
             },
             2, "does not point at a fragment"},
        Case{"offset_table_past_the_data",
             [] {
                 return MakeFile("m3.dcm", kLossless, 2, [](Bytes& b) {
                     Encapsulated(b, {0, 0x7FFFFFF0}, {SmallJpeg(), SmallJpeg()});
                 });
             },
             2, "does not point at a fragment"},
        Case{"offset_table_too_short",
             [] {
                 // Two fragments but a single table entry: frame 2 has nothing to look up.
                 return MakeFile("m4.dcm", kLossless, 2, [](Bytes& b) {
                     Encapsulated(b, {0}, {SmallJpeg(), SmallJpeg()});
                 });
             },
             2, "no entry"},
        Case{"offset_table_descending",
             [] {
                 // Frame 2 would start at 500 and end where frame 3 starts, at 8.
                 return MakeFile("m5.dcm", kLossless, 3, [](Bytes& b) {
                     Encapsulated(b, {0, 500, 8}, {SmallJpeg(), SmallJpeg(), SmallJpeg()});
                 });
             },
             2, "not ascending"},
        Case{"fewer_fragments_than_frames",
             [] { return MakeFile("m6.dcm", kLossless, 3, [](Bytes& b) { Encapsulated(b, {}, {SmallJpeg()}); }); }, 3,
             "fewer fragments"},
        Case{"frame_beyond_number_of_frames",
             [] {
                 // Both streams are intact; the fault is in asking for frame 3 of two.
                 return MakeFile("m7.dcm", kLossless, 2, [](Bytes& b) {
                     Encapsulated(b, {}, {SmallJpeg(), SmallJpeg()});
                 });
             },
             3, "out of range"},
        Case{"truncated_jpeg_stream",
             [] {
                 // The stream is shortened before it is wrapped, so the item's length is right and
                 // the damage is left for the JPEG decoder to find.
                 return MakeFile("m8.dcm", kLossless, 1, [](Bytes& b) {
                     std::vector<uint8_t> j = SmallJpeg();
                     j.resize(j.size() - 20);
                     Encapsulated(b, {}, {j});
                 });
             },
             1, "JPEG"},
        Case{"not_a_jpeg_stream",
             [] {
                 return MakeFile("m9.dcm", kLossless, 1,
                                 [](Bytes& b) { Encapsulated(b, {}, {std::vector<uint8_t>(64, 0x55)}); });
             },
             1, "JPEG"},
        Case{"no_offset_table_item",
             [] {
                 // A different tag stands where the offset table's item tag has to be.
                 return MakeFile("m10.dcm", kLossless, 1, [](Bytes& b) {
                     b.explLong(0x7FE0, 0x0010, "OB", 0xFFFFFFFF).tag(0x0008, 0x0016).u32(4).u32(0);
                 });
             },
             1, "no offset table"},
        Case{"rle_segment_offset_past_data",
             [] {
                 // The fragment is 66 bytes long, 64 of header and 2 of segment, so offset 5000
                 // lies beyond it.
                 return MakeFile("m11.dcm", kRle, 1, [](Bytes& b) { Encapsulated(b, {}, {RleFrame(1, 5000, kRun)}); });
             },
             1, "outside"},
        Case{
            "rle_segment_count_does_not_fit",
            [] { return MakeFile("m12.dcm", kRle, 1, [](Bytes& b) { Encapsulated(b, {}, {RleFrame(0, 64, kRun)}); }); },
            1, "segments"},
        Case{"rle_header_cut",
             [] {
                 return MakeFile("m13.dcm", kRle, 1,
                                 [](Bytes& b) { Encapsulated(b, {}, {std::vector<uint8_t>(20, 1)}); });
             },
             1, "header"},
        Case{"native_shorter_than_rows_by_columns",
             [] {
                 // 8 x 8 pixels of one byte need 64 bytes; 40 are given.
                 return MakeFile("m14.dcm", kNative, 1,
                                 [](Bytes& b) { b.expl(0x7FE0, 0x0010, "OB", std::string(40, 'x')); });
             },
             1, "shorter"},
        Case{"native_second_frame_missing",
             [] {
                 // 64 bytes are exactly one frame, while the file announces two.
                 return MakeFile("m15.dcm", kNative, 2,
                                 [](Bytes& b) { b.expl(0x7FE0, 0x0010, "OB", std::string(64, 'x')); });
             },
             2, "fewer frames"}));

// The good forms of the same builders decode: the table above fails for its damage only.
TEST(MalformedControls, IntactFilesDecode) {
    std::string reason;
    const std::string jpeg = MakeFile("ok1.dcm", kLossless, 2, [](Bytes& b) {
        const std::vector<uint8_t> j = SmallJpeg();
        // Offsets count from the first fragment's item, so the second is at 8 bytes of item header
        // plus the JPEG's length rounded up to even: a stream of 151 bytes would put it at 160.
        Encapsulated(b, {0, uint32_t(8 + ((j.size() + 1) & ~size_t(1)))}, {j, j});
    });
    // Frame 2 is asked for so that the decode depends on the table's second entry.
    Samples s = DecodeFile(jpeg, 2, &reason);
    ASSERT_EQ(s.data.size(), 64u) << reason;
    // The encoder took a bottom-up DIB: its memory row 7 is the top image row.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(s.data[size_t(y * 8 + x)], uint8_t(((7 - y) * 8 + x) * 3));
    const std::string rle =
        MakeFile("ok2.dcm", kRle, 1, [](Bytes& b) { Encapsulated(b, {}, {RleFrame(1, 64, kRun)}); });
    s = DecodeFile(rle, 1, &reason);
    ASSERT_EQ(s.data.size(), 64u) << reason;
    // The run supplies 128 bytes for a picture of 64, so a surplus in a segment is accepted and
    // does not explain the failures in the RLE cases above.
    EXPECT_EQ(s.data.front(), 7);
    EXPECT_EQ(s.data.back(), 7);
}

}  // namespace
