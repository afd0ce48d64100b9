// Video objects: an MPEG-2 stream made with ffmpeg, wrapped in a DICOM file as
// encapsulated fragments; every frame asked for gives the stream's first picture,
// as the media detector decodes it from the bare stream.
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include "tests/kivra/support/dicom_test_util.h"
#include "kivra/codecs/DC3FrameDecoder.h"
#include "platform/media/mediadet.h"
#include "platform/win32/windows.h"
#include "tests/kivra/support/decode_support.h"

using namespace decodetest;
using dicomtest::Bytes;

namespace {

// Little-endian bytes of a US value: 48 gives 0x30, 0x00. The initializer list keeps the zero
// byte, which a C string would lose.
std::string US(uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; }

// The bare stream goes straight to the media detector for the expected picture, and the same bytes
// wrapped in DICOM go through DecodeFile and GrabVideoFrame.
TEST(VideoObject, AnyFrameGivesTheFirstPicture) {
    std::string missing;
    if (!HaveTools({"ffmpeg"}, &missing)) GTEST_SKIP() << missing;
    const std::string es = Temp("video.m2v");
    // Size and frame count must agree with the Rows, Columns and Number of Frames written below:
    // 48, 64 and 5.
    ASSERT_TRUE(Shell(
        "ffmpeg -nostdin -y -f lavfi -i testsrc=size=64x48:rate=10 -frames:v 5 -c:v mpeg2video -f mpeg2video " + es));
    std::ifstream f(es, std::ios::binary);
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    std::vector<uint8_t> stream((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    ASSERT_GT(stream.size(), 100u);

    Bytes b;
    b.preambleMeta("1.2.840.10008.1.2.4.100");
    b.expl(0x0028, 0x0002, "US", US(3)).expl(0x0028, 0x0004, "CS", "YBR_PARTIAL_420 ");
    b.expl(0x0028, 0x0008, "IS", "5 ").expl(0x0028, 0x0010, "US", US(48)).expl(0x0028, 0x0011, "US", US(64));
    b.expl(0x0028, 0x0100, "US", US(8)).expl(0x0028, 0x0101, "US", US(8)).expl(0x0028, 0x0102, "US", US(7));
    // The undefined length announces a sequence of items. The first item is the Basic Offset
    // Table, left empty here.
    b.explLong(0x7FE0, 0x0010, "OB", 0xFFFFFFFF).tag(0xFFFE, 0xE000).u32(0);
    // Two fragments: the stream is cut at an arbitrary even point.
    const size_t cut = (stream.size() / 3) & ~size_t(1);
    // The mask clears the lowest bit of a third of the size: 10001 bytes would give 3333, then
    // 3332. The first fragment is thus even, and only the second can need a padding byte.
    std::vector<uint8_t> first(stream.begin(), stream.begin() + long(cut)),
        second(stream.begin() + long(cut), stream.end());
    if (second.size() & 1) second.push_back(0);
    b.tag(0xFFFE, 0xE000).u32(uint32_t(first.size()));
    b.b.insert(b.b.end(), first.begin(), first.end());
    b.tag(0xFFFE, 0xE000).u32(uint32_t(second.size()));
    b.b.insert(b.b.end(), second.begin(), second.end());
    // The sequence delimiter has to close the value, since its length was left undefined.
    b.tag(0xFFFE, 0xE0DD).u32(0);
    const std::string file = dicomtest::WriteTempFile("video.dcm", b.b);

    BYTE* dib = nullptr;
    DWORD size = 0;
    ASSERT_EQ(MediaDetFirstPicture(stream.data(), stream.size(), MEDIADET_MPEG2, &dib, &size), S_OK);
    Samples expected;
    {
        // The DIB is a header followed directly by its pixels. The header is copied out to read
        // biSizeImage, and the pixels then go into a section so that FromBitmap can turn them into
        // samples.
        BITMAPINFOHEADER h;
        std::memcpy(&h, dib, sizeof h);
        uint8_t* bits = nullptr;
        HBITMAP bm = CreateDIBSection(0, reinterpret_cast<BITMAPINFO*>(dib), DIB_RGB_COLORS,
                                      reinterpret_cast<void**>(&bits), 0, 0);
        ASSERT_NE(bm, 0u);
        std::memcpy(bits, dib + sizeof h, h.biSizeImage);
        expected = FromBitmap(bm);
        DeleteObject(bm);
    }
    // First, middle and last of the five frames; each must equal the same picture.
    for (int frame : {1, 3, 5}) {
        std::string reason;
        const Samples s = DecodeFile(file, frame, &reason);
        ASSERT_FALSE(s.data.empty()) << reason;
        EXPECT_EQ(MaxDifference(s, expected), 0) << frame;
    }
    BYTE* grabbed = nullptr;
    DWORD grabbedSize = 0;
    EXPECT_EQ(GrabVideoFrame(("vdicommpeg2:" + file).c_str(), 4, &grabbed, &grabbedSize), S_OK);
    // The sizes must match before memcmp, which reads size bytes from both buffers and so compares
    // the headers as well as the pixels.
    ASSERT_EQ(grabbedSize, size);
    EXPECT_EQ(std::memcmp(grabbed, dib, size), 0);
    EXPECT_EQ(GrabVideoFrame(file.c_str(), 1, &grabbed, &grabbedSize), E_INVALIDARG);  // the scheme is required
    MediaDetFree(grabbed);
    MediaDetFree(dib);
}

}  // namespace
