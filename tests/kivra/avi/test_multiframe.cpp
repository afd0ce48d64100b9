// Multi-frame files written frame by frame, read back frame by frame through our
// decoder and through DCMTK; the offset table and frame count patched at the end;
// the frame processors.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "tests/kivra/support/encode_test_util.h"
#include "kivra/avi/CFrameProcessor.h"
#include "kivra/avi/CMultiframeWriter.h"
#include "kivra/dicom/DC3ListofAttributes.h"
#include "kivra/dicom/DC3OtherByteString.h"
#include "kivra/dicom/DC3StringAttribute.h"
#include "platform/win32/windows.h"

using dibtest::TestDib;
using encodetest::Dcmftest;
using encodetest::Dump;
using encodetest::SamplesOf;

namespace {

// A minimal set of attributes for a multi-frame object. Image Type starts as ORIGINAL, so a test
// with lossy compression can see the writer turn it into DERIVED.
std::unique_ptr<DC3ListofAttributes> NewDataSet() {
    auto ds = std::make_unique<DC3ListofAttributes>();
    ds->Insert(new DC3UniqueIdentifier(DC3Tag(0x0008, 0x0016), "1.2.840.10008.5.1.4.1.1.7.2"));
    ds->Insert(new DC3UniqueIdentifier(DC3Tag(0x0008, 0x0018), "1.2.3.4.5.6.7.9"));
    const char* type[] = {"ORIGINAL", "PRIMARY"};
    ds->Insert(new DC3CodeString(DC3Tag(0x0008, 0x0008), 2, type));
    ds->Insert(new DC3PersonName(DC3Tag(0x0010, 0x0010), "Test^Frames"));
    return ds;
}

std::string TempFile(const std::string& name) { return (dicomtest::TempDir() / name).string(); }

// The pattern depends only on the position, the frame number and maxValue. A test can therefore
// refill the DIB later and get the very samples it wrote, without keeping copies of the frames.
void FillFrame(TestDib& d, int frame, uint32_t maxValue) {
    d.Fill([&](int x, int y) {
        // The multiplication wraps modulo 2^32 and scatters neighbouring values; the remainder
        // then keeps them in range, for example 0 to 4095 for the 16-bit case.
        uint32_t v = (uint32_t(x * 31 + y * 17 + frame * 1013 + x * y) * 2654435761u) % (maxValue + 1);
        return d.bitCount() == 24 ? v | uint32_t((x + frame) & 0xFF) << 8 : v;
    });
}

std::vector<uint8_t> FileBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Reads little-endian bytes on any host. The top byte is made unsigned before the shift, as
// shifting a set high bit into an int's sign would be a problem.
uint32_t U32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

// The Basic Offset Table entries of the file's encapsulated Pixel Data.
std::vector<uint32_t> OffsetTable(const std::string& path) {
    std::vector<uint8_t> b = FileBytes(path);
    // The Pixel Data tag (7FE0,0010), VR OB, two reserved bytes, the undefined length that marks
    // encapsulated data, and the tag of the first item, which is the offset table. The item's
    // length follows directly.
    const uint8_t start[] = {0xE0, 0x7F, 0x10, 0x00, 'O', 'B', 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0xE0};
    auto it = std::search(b.begin(), b.end(), std::begin(start), std::end(start));
    std::vector<uint32_t> table;
    // Without encapsulated OB Pixel Data the table stays empty, and the size checks in the tests
    // then fail.
    if (it == b.end()) return table;
    size_t at = size_t(it - b.begin()) + sizeof start;
    uint32_t length = U32(&b[at]);
    // The length is in bytes and each offset takes four, so 16 bytes make four entries. They start
    // 4 bytes on, behind the length itself.
    for (uint32_t i = 0; i < length / 4; ++i) table.push_back(U32(&b[at + 4 + 4 * i]));
    return table;
}

}  // namespace

TEST(CMultiframeWriter, FramesWrittenOneByOneReadBackOneByOne) {
    std::string missing;
    if (!decodetest::HaveTools({"dcmdjpeg", "dcmdump", "dcmftest"}, &missing)) GTEST_SKIP() << missing;
    struct Case {
        int bits;
        uint32_t maxValue;
        const char* uid;
    } cases[] = {
        {8, 255, "1.2.840.10008.1.2.4.70"},
        {16, 4095, "1.2.840.10008.1.2.4.57"},
        {24, 0xFFFFFF, "1.2.840.10008.1.2.4.70"},
    };
    const int frames = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits");
        TestDib dib(29, 19, c.bits);
        auto ds = NewDataSet();
        std::string file = TempFile("mf_" + std::to_string(c.bits) + ".dcm");
        {
            // The writer lives in its own block, so the file is complete and the writer gone
            // before other tools open it.
            CMultiframeWriter writer(c.uid, ds.get(), dib.info(), frames, 85.0f);
            ASSERT_EQ(writer.Begin(file.c_str(), nullptr), 0);
            for (int k = 1; k <= frames; ++k) {
                FillFrame(dib, k, c.maxValue);
                writer.AddFrame(dib.bits());
            }
            EXPECT_TRUE(writer.IsGood());
            EXPECT_EQ(writer.End(), 1);
        }
        EXPECT_TRUE(Dcmftest(file));
        auto d = Dump(file);
        EXPECT_EQ(d["0028,0008"], std::to_string(frames));
        EXPECT_EQ(d["0002,0010"], c.uid);
        EXPECT_EQ(OffsetTable(file).size(), size_t(frames));
        std::string native = file + ".native.dcm";
        ASSERT_TRUE(decodetest::Shell("dcmdjpeg '" + file + "' '" + native + "'"));
        for (int k = 1; k <= frames; ++k) {
            // After writing, the DIB still holds the last frame, so each frame's pattern is made
            // again before comparing. Frame numbers start at 1, as in the writing loop.
            FillFrame(dib, k, c.maxValue);
            decodetest::Samples ours = SamplesOf(dib);
            // Both transfer syntaxes used here are lossless JPEG, so not a single sample may
            // differ, neither in DCMTK's decoding nor in ours.
            EXPECT_EQ(decodetest::MaxDifference(ours, decodetest::Reference(native, k)), 0) << "DCMTK frame " << k;
            std::string reason;
            EXPECT_EQ(decodetest::MaxDifference(ours, decodetest::DecodeFile(file, k, &reason)), 0)
                << "frame " << k << " " << reason;
        }
    }
}

// Planned 100, given 40: the count says 40, the table holds 40 offsets (a table
// of 100 with 60 zeros does not describe the file), and what followed Pixel Data
// in the data set follows it in the file.
TEST(CMultiframeWriter, AShortRunIsCountedAndItsTableFitsIt) {
    std::string missing;
    if (!decodetest::HaveTools({"dcmdjpeg", "dcmdump", "dcmftest"}, &missing)) GTEST_SKIP() << missing;
    TestDib dib(16, 16, 8);
    auto ds = NewDataSet();
    const uint8_t padding[4] = {0, 0, 0, 0};
    // Data Set Trailing Padding sorts after Pixel Data, so it can only reach the file if the
    // writer puts out the rest of the data set after the last fragment.
    ds->Insert(new DC3OtherByteString(DC3Tag(0xFFFC, 0xFFFC), 4, padding));
    std::string file = TempFile("mf_short.dcm");
    CMultiframeWriter writer("1.2.840.10008.1.2.4.50", ds.get(), dib.info(), 100, 90.0f);
    ASSERT_EQ(writer.Begin(file.c_str(), nullptr), 0);
    for (int k = 1; k <= 40; ++k) {
        dib.Fill([&](int x, int y) { return (x * 8 + y * 4 + k * 3) & 0xFF; });
        writer.AddFrame(dib.bits());
    }
    EXPECT_EQ(writer.End(), 1);
    EXPECT_TRUE(Dcmftest(file));
    auto d = Dump(file);
    EXPECT_EQ(d["0028,0008"], "40");
    // The .50 transfer syntax is lossy, so Lossy Image Compression must say "01" and the image no
    // longer counts as ORIGINAL.
    EXPECT_EQ(d["0028,2110"], "01");
    EXPECT_EQ(d["0008,0008"], "DERIVED\\PRIMARY");
    EXPECT_EQ(d.count("FFFC,FFFC"), 1u);
    std::vector<uint32_t> table = OffsetTable(file);
    ASSERT_EQ(table.size(), 40u);
    // Strictly rising offsets rule out unused zero entries as well as frames recorded out of
    // order.
    for (size_t i = 1; i < table.size(); ++i) EXPECT_GT(table[i], table[i - 1]);
    std::string native = file + ".native.dcm";
    ASSERT_TRUE(decodetest::Shell("dcmdjpeg '" + file + "' '" + native + "'"));
    EXPECT_EQ(Dump(native)["0028,0008"], "40");
    std::string reason;
    decodetest::Samples last = decodetest::DecodeFile(file, 40, &reason);
    // The DIB still holds frame 40 from the loop above. Lossy frames cannot match exactly, so
    // closeness is measured as a signal-to-noise ratio.
    EXPECT_GE(encodetest::Psnr(SamplesOf(dib), last, 255), 30.0) << reason;
    EXPECT_GE(encodetest::Psnr(SamplesOf(dib), decodetest::Reference(native, 40), 255), 30.0);
}

// Feeds ready-made fragments, so each byte of the result can be foretold. Lengths 3 and 5 are
// padded to 4 and 6, and each item adds an 8-byte header, so the frames start at 0, 12 and 26.
TEST(CMultiframeWriter, OddFragmentsArePaddedAndOffsetsCountThePadding) {
    TestDib dib(4, 4, 8);
    auto ds = NewDataSet();
    std::string file = TempFile("mf_odd.dcm");
    CMultiframeWriter writer("1.2.840.10008.1.2.4.70", ds.get(), dib.info(), 3, 85.0f);
    ASSERT_EQ(writer.Begin(file.c_str(), nullptr), 0);
    const uint8_t a[3] = {1, 2, 3}, b[5] = {4, 5, 6, 7, 8};
    writer.AddEncodedFrame(a, 3);
    writer.AddEncodedFrame(b, 5);
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, 2);
    std::memcpy(GlobalLock(g), "xy", 2);
    GlobalUnlock(g);
    writer.AddGlobalFrame(g);
    writer.AddEncodedFrame(a, 3);  // beyond the plan: dropped
    // AddGlobalFrame leaves the memory with the caller, who frees it here before End is called.
    GlobalFree(g);
    EXPECT_EQ(writer.FramesWritten(), 3);
    EXPECT_EQ(writer.End(), 1);
    std::vector<uint32_t> table = OffsetTable(file);
    EXPECT_EQ(table, (std::vector<uint32_t>{0, 4 + 8, 4 + 8 + 6 + 8}));
    std::vector<uint8_t> bytes = FileBytes(file);
    // An item tag, the length 4 and the data 1, 2, 3 with a zero behind it: the stored length
    // counts the padding byte.
    const uint8_t firstItem[] = {0xFE, 0xFF, 0x00, 0xE0, 4, 0, 0, 0, 1, 2, 3, 0};
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), std::begin(firstItem), std::end(firstItem)), bytes.end());
    // The last fragment, "xy", is even and gets no padding. The sequence delimiter with length
    // zero follows and ends the file, as this data set has nothing after Pixel Data.
    const uint8_t tail[] = {'x', 'y', 0xFE, 0xFF, 0xDD, 0xE0, 0, 0, 0, 0};
    ASSERT_GE(bytes.size(), sizeof tail);
    EXPECT_TRUE(std::equal(std::begin(tail), std::end(tail), bytes.end() - sizeof tail));
}

TEST(CMultiframeWriter, BeginRefusesWhatItCannotWrite) {
    TestDib dib8(4, 4, 8), dib4(4, 4, 4);
    struct Case {
        const char* uid;
        const BITMAPINFO* header;
        std::string file;
        // Each refusal has its own code: 1 for no header, 2 for a 4-bit DIB, 3 for an unknown
        // transfer syntax, 4 for a known but uncompressed one, 5 for a file that cannot be
        // created.
        int code;
    } cases[] = {
        {"1.2.840.10008.1.2.4.70", nullptr, TempFile("b1.dcm"), 1},
        {"1.2.840.10008.1.2.4.70", dib4.info(), TempFile("b2.dcm"), 2},
        {"1.2.3.4.5", dib8.info(), TempFile("b3.dcm"), 3},
        {"1.2.840.10008.1.2.1", dib8.info(), TempFile("b4.dcm"), 4},
        {"1.2.840.10008.1.2.4.70", dib8.info(), "/nonexistent-dir/x.dcm", 5},
    };
    for (const Case& c : cases) {
        auto ds = NewDataSet();
        CMultiframeWriter writer(c.uid, ds.get(), c.header, 5, 85.0f);
        EXPECT_EQ(writer.Begin(c.file.c_str(), nullptr), c.code) << c.uid;
        writer.AddEncodedFrame("ab", 2);  // ignored without a begun file
        // End reports 0 when Begin failed, and the frame added in between must do no harm.
        EXPECT_EQ(writer.End(), 0);
    }
}

TEST(CFrameProcessor, CropCentresAndPads) {
    struct Case {
        bool fixed;
        int outW, outH, dstX, dstY;
        // The 640-pixel width is cut to 512 around the centre: (640 - 512) / 2 = 64, so columns 64
        // to 575 remain. The height of 480 is too small to cut. With a fixed size it is centred in
        // 512 rows at (512 - 480) / 2 = 16; otherwise the output keeps 480 rows.
        RECT source;
    } cases[] = {
        {true, 512, 512, 0, 16, {64, 0, 576, 480}},
        {false, 512, 480, 0, 0, {64, 0, 576, 480}},
    };
    TestDib frame(640, 480, 8);
    frame.Fill([](int x, int y) { return (x * 3 + y * 5) & 0xFF; });
    for (const Case& c : cases) {
        CCropFrameProcessor crop(512, 512, false, c.fixed);
        ASSERT_TRUE(crop.Start(frame.info()));
        EXPECT_TRUE(crop.Changed());
        EXPECT_EQ(crop.DestinationX(), c.dstX);
        EXPECT_EQ(crop.DestinationY(), c.dstY);
        RECT r = crop.SourceRect();
        EXPECT_EQ(r.left, c.source.left);
        EXPECT_EQ(r.right, c.source.right);
        EXPECT_EQ(r.top, c.source.top);
        EXPECT_EQ(r.bottom, c.source.bottom);
        const BITMAPINFO* outInfo = nullptr;
        const void* outBits = nullptr;
        ASSERT_TRUE(crop.Process(frame.info(), frame.bits(), &outInfo, &outBits));
        ASSERT_EQ(outInfo->bmiHeader.biWidth, c.outW);
        ASSERT_EQ(outInfo->bmiHeader.biHeight, c.outH);
        const int stride = (c.outW + 3) & ~3;
        // Output rows are stored bottom-up, so image row y lies at outH - 1 - y. The stride is
        // rounded up to four bytes, as DIB rows are.
        auto at = [&](int x, int y) {
            return static_cast<const BYTE*>(outBits)[size_t(stride) * (c.outH - 1 - y) + x];
        };
        for (int y = 0; y < c.outH; y += 7)
            for (int x = 0; x < c.outW; x += 5) {
                int sy = y - c.dstY;
                // Rows above or below the picture are padding and must be 0. For example, output
                // row 16 shows source row 0, and row 15 is still padding.
                uint32_t want = sy < 0 || sy >= 480 ? 0 : frame.Get(x + 64, sy);
                ASSERT_EQ(at(x, y), want) << x << "," << y;
            }
        // Comes after the pixel checks, because outBits points to the processor's output.
        crop.FreeBuffers();
    }
    // A target equal to the frame's size leaves nothing to do, and Changed tells so.
    CCropFrameProcessor same(640, 480, true, false);
    ASSERT_TRUE(same.Start(frame.info()));
    EXPECT_FALSE(same.Changed());
}

TEST(CFrameProcessor, GrayModeTurnsColourFramesIntoGray) {
    TestDib frame(20, 10, 24);
    frame.Fill([](int x, int y) { return uint32_t(x * 12) << 16 | uint32_t(y * 20) << 8 | 50u; });
    CCropFrameProcessor crop(20, 10, true, true);
    // Prepare already announces the output format, 8 bits a pixel, before Start and before a frame
    // is processed.
    const BITMAPINFO* prepared = crop.Prepare(frame.info());
    ASSERT_TRUE(prepared);
    EXPECT_EQ(prepared->bmiHeader.biBitCount, 8);
    ASSERT_TRUE(crop.Start(frame.info()));
    const BITMAPINFO* outInfo = nullptr;
    const void* outBits = nullptr;
    ASSERT_TRUE(crop.Process(frame.info(), frame.bits(), &outInfo, &outBits));
    EXPECT_EQ(outInfo->bmiHeader.biBitCount, 8);
    const BYTE* row0 = static_cast<const BYTE*>(outBits) + 20 * 9;  // image row 0
    for (int x = 0; x < 20; ++x) {
        // Green is 0 in image row 0 and blue is 50 throughout. At x = 10, red is 120 and the
        // expected gray is 0.299 * 120 + 0.114 * 50 = 41.58; the tolerance leaves room for
        // rounding.
        double luminance = 0.299 * (x * 12) + 0.587 * 0 + 0.114 * 50;
        EXPECT_NEAR(row0[x], luminance, 2.0) << x;
    }
}

TEST(CFrameProcessor, ResampleGivesExactlyTheTargetSize) {
    TestDib frame(8, 6, 16);
    // The values run from 1000 to 1000 + 7 + 50 = 1057, the limits checked below. A zero or a
    // value from outside the picture mixed in would pull a result under 1000.
    frame.Fill([](int x, int y) { return 1000 + x + 10 * y; });
    CResampleFrameProcessor resample(4, 3);
    ASSERT_TRUE(resample.Start(frame.info()));
    EXPECT_TRUE(resample.Changed());
    const BITMAPINFO* outInfo = nullptr;
    const void* outBits = nullptr;
    ASSERT_TRUE(resample.Process(frame.info(), frame.bits(), &outInfo, &outBits));
    EXPECT_EQ(outInfo->bmiHeader.biWidth, 4);
    EXPECT_EQ(outInfo->bmiHeader.biHeight, 3);
    const WORD* w = static_cast<const WORD*>(outBits);
    for (int i = 0; i < 4; ++i) {
        EXPECT_GE(w[i], 1000);  // values of the source, nothing blended in
        EXPECT_LE(w[i], 1057);
    }
    CResampleFrameProcessor same(8, 6);
    ASSERT_TRUE(same.Start(frame.info()));
    EXPECT_FALSE(same.Changed());
}
