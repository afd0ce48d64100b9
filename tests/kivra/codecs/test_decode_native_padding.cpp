// Native 8- and 16-bit frames are decoded into sections that are not zeroed first:
// the samples must land bottom-up and every row's padding must still read zero,
// even when the memory was used before, and frames larger than one read of rows
// come whole.
#include <gtest/gtest.h>
#include <cstring>
#include <fstream>
#include <vector>
#include "kivra/codecs/DC3DecodeError.h"
#include "kivra/codecs/DC3DibHelpers.h"
#include "kivra/codecs/DC3FrameDecoder.h"
#include "kivra/dicom/DC3ListofAttributes.h"
#include "kivra/dicom/DC3Reader.h"
#include "kivra/dicom/DC3istream.h"
#include "platform/win32/windows.h"
#include "tests/kivra/support/decode_support.h"

using namespace decodetest;

namespace {

void Put(std::vector<uint8_t>& out, uint16_t g, uint16_t e, const char* vr, const std::vector<uint8_t>& v) {
    auto u16 = [&](uint32_t x) { out.push_back(uint8_t(x)), out.push_back(uint8_t(x >> 8)); };
    u16(g), u16(e);
    out.push_back(uint8_t(vr[0])), out.push_back(uint8_t(vr[1]));
    if (!std::strcmp(vr, "OB") || !std::strcmp(vr, "OW")) {
        u16(0), u16(uint32_t(v.size())), u16(uint32_t(v.size()) >> 16);
    } else {
        u16(uint32_t(v.size()));
    }
    out.insert(out.end(), v.begin(), v.end());
}

std::vector<uint8_t> Text(const char* s, uint8_t pad) {
    std::vector<uint8_t> v(s, s + std::strlen(s));
    if (v.size() & 1) v.push_back(pad);
    return v;
}

std::vector<uint8_t> US(uint16_t x) { return {uint8_t(x), uint8_t(x >> 8)}; }

// Explicit little-endian gray file of the given frames, 8 or 16 bits (all stored,
// unsigned); byte i of the value is i * 7 + 1.
std::string MakeGray(const std::string& name, int columns, int rows, int frames, int bits,
                     std::vector<uint8_t>* pixels) {
    std::vector<uint8_t> meta, body;
    Put(meta, 2, 1, "OB", {0, 1});
    Put(meta, 2, 2, "UI", Text("1.2.840.10008.5.1.4.1.1.7", 0));
    Put(meta, 2, 3, "UI", Text("1.2.3.4", 0));
    Put(meta, 2, 0x10, "UI", Text("1.2.840.10008.1.2.1", 0));
    std::vector<uint8_t> file(132, 0);
    std::memcpy(file.data() + 128, "DICM", 4);
    const uint32_t n = uint32_t(meta.size());
    Put(file, 2, 0, "UL", {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)});
    file.insert(file.end(), meta.begin(), meta.end());
    Put(body, 0x28, 2, "US", US(1));
    Put(body, 0x28, 4, "CS", Text("MONOCHROME2", ' '));
    Put(body, 0x28, 8, "IS", Text(std::to_string(frames).c_str(), ' '));
    Put(body, 0x28, 0x10, "US", US(uint16_t(rows)));
    Put(body, 0x28, 0x11, "US", US(uint16_t(columns)));
    Put(body, 0x28, 0x100, "US", US(uint16_t(bits)));
    Put(body, 0x28, 0x101, "US", US(uint16_t(bits)));
    Put(body, 0x28, 0x102, "US", US(uint16_t(bits - 1)));
    Put(body, 0x28, 0x103, "US", US(0));
    pixels->resize(size_t(columns) * rows * frames * size_t(bits / 8));
    for (size_t i = 0; i < pixels->size(); ++i) (*pixels)[i] = uint8_t(i * 7 + 1);
    std::vector<uint8_t> value = *pixels;
    if (value.size() & 1) value.push_back(0);
    Put(body, 0x7FE0, 0x10, bits == 8 ? "OB" : "OW", value);
    file.insert(file.end(), body.begin(), body.end());
    const std::string path = Temp(name);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    return path;
}

// Decodes frame of file twice, the first section's memory filled with 0xA5 before
// it is released, and returns the second; null on failure.
HBITMAP DecodeOnUsedMemory(const std::string& file, int frame) {
    DC3ifstream in;
    DC3ListofAttributes ds;
    if (!in.Open(file.c_str(), nullptr) || !ReadDataSet(&in, &ds)) return 0;
    ds.SetFileName(file.c_str());
    HBITMAP first = DecodeFrame(&in, &ds, frame);
    dc3dib::SectionView v;
    if (!first || !dc3dib::View(first, &v)) return 0;
    std::memset(v.base, 0xA5, size_t(v.stride * v.height));
    DeleteObject(first);
    return DecodeFrame(&in, &ds, frame);
}

struct PadCase {
    int columns, rows, frames, frame, bits = 8;
};

class NativePadding : public ::testing::TestWithParam<PadCase> {};

TEST_P(NativePadding, SamplesBottomUpAndPaddingZero) {
    const PadCase c = GetParam();
    std::vector<uint8_t> pixels;
    const std::string file = MakeGray("pad_" + std::to_string(c.columns) + "x" + std::to_string(c.rows) + "_" +
                                          std::to_string(c.frames) + "_" + std::to_string(c.bits) + ".dcm",
                                      c.columns, c.rows, c.frames, c.bits, &pixels);
    HBITMAP bm = DecodeOnUsedMemory(file, c.frame);
    ASSERT_NE(bm, 0u) << DC3GetDecodeError();
    dc3dib::SectionView v;
    ASSERT_TRUE(dc3dib::View(bm, &v));
    ASSERT_EQ(v.width, c.columns);
    ASSERT_EQ(v.height, c.rows);
    ASSERT_EQ(v.bits, c.bits);
    const size_t rowBytes = size_t(c.columns) * size_t(c.bits / 8);
    const uint8_t* frame = pixels.data() + size_t(c.frame - 1) * rowBytes * size_t(c.rows);
    for (int y = 0; y < c.rows; ++y) {
        EXPECT_EQ(std::memcmp(v.Row(y), frame + size_t(y) * rowBytes, rowBytes), 0) << "row " << y;
        for (int64_t x = int64_t(rowBytes); x < v.stride; ++x)
            EXPECT_EQ(v.Row(y)[x], 0) << "padding of row " << y << " byte " << x;
    }
    DeleteObject(bm);
}

// Odd widths leave padding; rows of whole words do not (read in runs of rows and
// copied into place: 1000 x 400 and 700 x 300 take several runs, the last one short).
INSTANTIATE_TEST_SUITE_P(Gray, NativePadding,
                         ::testing::Values(PadCase{5, 3, 1, 1}, PadCase{5, 3, 2, 2}, PadCase{4, 3, 1, 1},
                                           PadCase{8, 5, 3, 2}, PadCase{1, 1, 1, 1}, PadCase{1000, 400, 2, 2},
                                           PadCase{3, 5, 1, 1, 16}, PadCase{700, 300, 2, 2, 16}));

}  // namespace
