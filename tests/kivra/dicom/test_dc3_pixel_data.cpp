/*
 * Checks the byte layout of written pixel data, encapsulated and native. The first test plans
 * three frames, adds them one fragment at a time, compares the offset table, padding and file
 * size, then reads the file back. The second hands the writer a set of callbacks and lets it pull
 * one odd-sized frame, first as an encapsulated frame, then as plain bytes. In both tests the
 * output stream is closed before the file is read, so that the bytes compared are complete.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include "tests/kivra/support/dicom_test_util.h"
#include "kivra/dicom/DC3ListofAttributes.h"
#include "kivra/dicom/DC3PixelData.h"
#include "kivra/dicom/DC3Reader.h"
#include "kivra/dicom/DC3StringAttribute.h"
#include "kivra/dicom/DC3UnsignedShort.h"
#include "kivra/dicom/DC3Writer.h"
#include "kivra/dicom/DC3ostream.h"

namespace {
// A path that cannot be opened gives an empty vector, so the checks on size or content fail, not
// the read itself.
std::vector<uint8_t> FileBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), {});
}

// Goes through memcpy because the offset need not be aligned. The bytes are taken in host order,
// which matches the file on a little-endian machine. The caller must make sure that four bytes
// exist at the offset.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    uint32_t v;
    std::memcpy(&v, &b[at], 4);
    return v;
}

// Writes every attribute of a small secondary-capture data set, then the pixel data.
void WriteHeaderAttributes(DC3ListofAttributes& ds, DC3ostream& out) {
    for (DC3Attribute* a = ds.First(); a; a = ds.NextAttribute()) a->Write(out);
}

std::unique_ptr<DC3ListofAttributes> SmallDataSet(const char* frames) {
    auto ds = std::make_unique<DC3ListofAttributes>();
    ds->Insert(new DC3UniqueIdentifier(DC3Tag(0x0008, 0x0016), "1.2.840.10008.5.1.4.1.1.7"));
    ds->Insert(new DC3UniqueIdentifier(DC3Tag(0x0008, 0x0018), "1.2.3.4.5"));
    ds->Insert(new DC3IntegerString(DC3Tag(0x0028, 0x0008), frames));
    return ds;
}
}  // namespace

TEST(DC3PixelData, MultiFrameOffsetTable) {
    auto ds = SmallDataSet("3");
    BuildFileMetaInformation(ds.get(), "1.2.840.10008.1.2.4.50", 1);
    const std::string path = (dicomtest::TempDir() / "frames.dcm").string();
    // The frame count fixes the size of the offset table before any fragment exists: 3 frames need
    // 3 * 4 = 12 bytes, the item length searched for below.
    DC3EncapsulatedFrames pixels(DC3Tag(0x7FE0, 0x0010), 3);
    {
        DC3ofstream out;
        ASSERT_EQ(out.Open(path.c_str(), "1.2.840.10008.1.2.4.50"), 1);
        WriteHeaderAttributes(*ds, out);
        ASSERT_EQ(pixels.Write(out), 1);
        // Only the middle frame has an odd size, so its item must grow from 1001 to 1002 bytes.
        const std::vector<uint8_t> a(1000, 1), b(1001, 2), c(998, 3);
        EXPECT_EQ(pixels.AddFragment(out, a.data(), 1000), 1);
        EXPECT_EQ(pixels.AddFragment(out, b.data(), 1001), 2);
        EXPECT_EQ(pixels.AddFragment(out, c.data(), 998), 3);
        EXPECT_EQ(pixels.AddFragment(out, c.data(), 998), -1);  // all planned frames written
        EXPECT_EQ(pixels.Finish(out), 1);
        out.Close();
    }
    const std::vector<uint8_t> bytes = FileBytes(path);
    // Pixel data header (12 bytes), then the offset-table item.
    const uint8_t pixelTag[] = {0xE0, 0x7F, 0x10, 0x00, 'O',  'B',  0,  0, 0xFF, 0xFF,
                                0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0xE0, 12, 0, 0,    0};
    // Matching all 20 bytes at once also checks the VR, the undefined length and the table's item
    // length.
    auto at = std::search(bytes.begin(), bytes.end(), std::begin(pixelTag), std::end(pixelTag));
    ASSERT_NE(at, bytes.end());
    const size_t table = size_t(at - bytes.begin()) + sizeof pixelTag;
    // Offsets count from the first byte after the table and include the 8-byte item headers: 0,
    // then 8 + 1000 = 1008, then 1008 + 8 + 1002 = 2018.
    EXPECT_EQ(U32(bytes, table), 0u);
    EXPECT_EQ(U32(bytes, table + 4), 1008u);
    EXPECT_EQ(U32(bytes, table + 8), 2018u);
    EXPECT_EQ(bytes.size(), table + 12 + (8 + 1000) + (8 + 1002) + (8 + 998) + 8);
    if (dicomtest::HaveTool("dcmftest")) {
        // rfind with position 0 can match only at the start, so this asks whether the output
        // begins with "yes:".
        EXPECT_EQ(dicomtest::RunCommand("dcmftest '" + path + "'").rfind("yes:", 0), 0u);
    }
    // Our reader walks the fragments up to the delimiter.
    DC3ListofAttributes back;
    ASSERT_EQ(ReadDicomFile(path.c_str(), &back), 1);
    DC3Attribute* p = back.FindAttribute(DC3TAG(0x7FE0, 0x0010));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetLength(), DC3_UNDEFINED_LENGTH);
}

TEST(DC3PixelData, FramesPulledFromASource) {
    struct Producer {
        std::vector<uint8_t> data;
        size_t pos = 0;
        int begun = 0, ended = 0;
    } producer;
    producer.data.assign(7, 0xAB);  // odd: the writer ends the value with a zero byte
    DC3FrameSource source;
    source.user = &producer;
    source.begin = [](void* u) { ++static_cast<Producer*>(u)->begun; };
    // Copies at most the requested number of bytes and moves the position on. With 7 bytes and a
    // larger maximum, the first call returns 7 and the next returns -1 for the end.
    source.read = [](void* u, void* out, int32_t maximum) -> int32_t {
        auto* p = static_cast<Producer*>(u);
        if (p->pos >= p->data.size()) return -1;
        const int32_t n = int32_t(std::min<size_t>(size_t(maximum), p->data.size() - p->pos));
        std::memcpy(out, p->data.data() + p->pos, size_t(n));
        p->pos += size_t(n);
        return n;
    };
    source.end = [](void* u) { return ++static_cast<Producer*>(u)->ended; };

    const std::string path = (dicomtest::TempDir() / "pulled.bin").string();
    {
        DC3ofstream out;
        out.Open(path.c_str(), "1.2.840.10008.1.2.4.50");
        DC3EncapsulatedFrame frame(DC3Tag(0x7FE0, 0x0010), 7);
        frame.SetFrameSource(&source);
        EXPECT_EQ(frame.Write(out), 1);
        out.Close();
    }
    std::vector<uint8_t> bytes = FileBytes(path);
    // header 12, empty table item 8, fragment item 8 + 8 bytes, delimiter 8
    ASSERT_EQ(bytes.size(), 12u + 8 + 8 + 8 + 8);
    // The table item starts at byte 12, so its length is at 16. The fragment item starts at 20,
    // with its length at 24 and its data at 28.
    EXPECT_EQ(U32(bytes, 16), 0u);
    EXPECT_EQ(U32(bytes, 24), 8u);
    EXPECT_EQ(bytes[28 + 6], 0xAB);
    EXPECT_EQ(bytes[28 + 7], 0x00);  // odd fragment padded
    EXPECT_EQ(producer.begun, 1);
    EXPECT_EQ(producer.ended, 1);

    // The begin callback only counts and does not rewind, so without this the second pull would
    // get -1 at once.
    producer.pos = 0;
    {
        DC3ofstream out;
        out.Open(path.c_str(), "1.2.840.10008.1.2.1");
        // Eight bytes are declared but the source delivers seven, so the writer has to fill the
        // last one to keep the length true.
        DC3PixelBytes native(DC3Tag(0x7FE0, 0x0010), 8);
        native.SetFrameSource(&source);
        native.Write(out);
        out.Close();
    }
    bytes = FileBytes(path);
    ASSERT_EQ(bytes.size(), 12u + 8);
    EXPECT_EQ(bytes[12 + 6], 0xAB);
    EXPECT_EQ(bytes[12 + 7], 0x00);  // the short last byte is a zero
}
