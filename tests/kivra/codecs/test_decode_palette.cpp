// Palette colour tables: the standard's colour palettes shipped with pydicom
// (plain tables against DCMTK's rendering, segmented ones against their
// definition), and the table forms the reader must handle.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <vector>
#include "kivra/codecs/DC3DibHelpers.h"
#include "kivra/codecs/DC3FrameDecoder.h"
#include "kivra/dicom/DC3ListofAttributes.h"
#include "kivra/dicom/DC3PaletteLut.h"
#include "kivra/dicom/DC3Reader.h"
#include "kivra/dicom/DC3UnsignedShort.h"
#include "kivra/dicom/DC3istream.h"
#include "platform/win32/windows.h"
#include "tests/kivra/support/decode_support.h"

using namespace decodetest;

namespace {

// The 8-bit gray image of pydicom turned into a PALETTE COLOR image carrying the named palette.
std::string PaletteImage(const std::string& palette) {
    const std::string source = Pydicom(palette + ".dcm", true), image = Pydicom("image_dfl.dcm");
    if (source.empty() || image.empty()) return {};
    const std::string out = Temp("palette_" + palette + ".dcm"), values = Temp("palette_" + palette + ".txt");
    // dcmodify takes OW values as the hex words dcmdump prints.
    const std::string script = "dcmconv +te '" + image + "' " + out +
                               " && set -- -nb -i '(0028,0004)=PALETTE COLOR' && "
                               "dcmdump -q +L '" +
                               source + "' | grep -E '^\\(0028,1(10[123]|20[123]|22[123])\\)' > " + values +
                               " && "
                               "while read -r tag vr val rest; do set -- \"$@\" -i \"$tag=$val\"; done < " +
                               values +
                               " && "
                               "dcmodify \"$@\" " +
                               out;
    return Shell("bash -c \"" +
                 [&] {
                     std::string s;
                     for (char c : script) {
                         if (c == '"' || c == '$' || c == '\\') s += '\\';
                         s += c;
                     }
                     return s;
                 }() +
                 "\"")
               ? out
               : std::string();
}

struct Decoded {
    std::vector<uint8_t> index;
    RGBQUAD table[256];
    int width = 0, height = 0;
};

bool DecodePalette(const std::string& file, Decoded* d) {
    DC3ifstream in;
    DC3ListofAttributes ds;
    if (!in.Open(file.c_str(), nullptr) || !ReadDataSet(&in, &ds)) return false;
    HBITMAP bm = DecodeFrame(&in, &ds, 1);
    if (!bm) return false;
    dc3dib::SectionView v;
    dc3dib::View(bm, &v);
    dc3dib::ColourTable(bm, d->table);
    d->width = v.width;
    d->height = v.height;
    for (int y = 0; y < v.height; ++y) d->index.insert(d->index.end(), v.Row(y), v.Row(y) + v.width);
    DeleteObject(bm);
    return v.bits == 8;
}

TEST(Palette, PlainTableMatchesDcm2pnmRendering) {
    std::string missing;
    if (!HaveTools({"dcmconv", "dcmodify", "dcmdump", "dcm2pnm", "bash"}, &missing)) GTEST_SKIP() << missing;
    for (const char* name : {"hotiron", "pet", "hotmetalblue"}) {
        SCOPED_TRACE(name);
        const std::string file = PaletteImage(name);
        ASSERT_FALSE(file.empty());
        const std::string ppm = Temp(std::string(name) + ".ppm");
        ASSERT_TRUE(Shell("dcm2pnm +op " + file + " " + ppm));
        std::FILE* f = std::fopen(ppm.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        int w = 0, h = 0, max = 0;
        ASSERT_EQ(std::fscanf(f, "P6 %d %d %d", &w, &h, &max), 3);
        std::fgetc(f);
        std::vector<uint8_t> rgb(size_t(w) * h * 3);
        ASSERT_EQ(std::fread(rgb.data(), 1, rgb.size(), f), rgb.size());
        std::fclose(f);
        Decoded d;
        ASSERT_TRUE(DecodePalette(file, &d));
        ASSERT_EQ(d.width, w);
        ASSERT_EQ(d.height, h);
        int worst = 0;
        for (size_t i = 0; i < d.index.size(); ++i) {
            const RGBQUAD& q = d.table[d.index[i]];
            worst = std::max({worst, std::abs(q.rgbRed - rgb[3 * i]), std::abs(q.rgbGreen - rgb[3 * i + 1]),
                              std::abs(q.rgbBlue - rgb[3 * i + 2])});
        }
        EXPECT_EQ(worst, 0);
    }
}

TEST(Palette, SegmentedStandardPaletteExpandsAsDefined) {
    std::string missing;
    if (!HaveTools({"dcmconv", "dcmodify", "dcmdump", "bash"}, &missing)) GTEST_SKIP() << missing;
    // "Fall": red 255; green one discrete 255, then linear down to 0 over 255 entries; blue 0.
    const std::string file = PaletteImage("fall");
    ASSERT_FALSE(file.empty());
    Decoded d;
    ASSERT_TRUE(DecodePalette(file, &d));
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(d.table[i].rgbRed, 255) << i;
        EXPECT_EQ(d.table[i].rgbGreen, 255 - i) << i;
        EXPECT_EQ(d.table[i].rgbBlue, 0) << i;
    }
}

// In-memory data sets for the table forms.
void Descriptor(DC3ListofAttributes& ds, uint16_t element, uint16_t count, uint16_t first, uint16_t bits) {
    const uint16_t v[3] = {count, first, bits};
    ds.ReplaceAttribute(new DC3UnsignedShort(DC3Tag(0x0028, element), 6, 3, v));
}

void Data(DC3ListofAttributes& ds, uint16_t element, const std::vector<uint16_t>& words) {
    ds.ReplaceAttribute(new DC3OtherWordList(DC3Tag(0x0028, element), uint32_t(words.size() * 2),
                                             uint32_t(words.size()), words.data()));
}

TEST(Palette, TableForms) {
    RGBQUAD t[256];
    {  // no palette: gray ramp
        DC3ListofAttributes ds;
        ReadPaletteLut(t, 256, nullptr, &ds);
        for (int i = 0; i < 256; ++i)
            ASSERT_TRUE(t[i].rgbRed == i && t[i].rgbGreen == i && t[i].rgbBlue == i && t[i].rgbReserved == 0);
    }
    {  // write and read back: the same colours (bytes x 257 shifted back by 8)
        RGBQUAD in[256];
        for (int i = 0; i < 256; ++i) in[i] = RGBQUAD{BYTE(i * 7), BYTE(255 - i), BYTE(i ^ 0x5A), 0};
        DC3ListofAttributes ds;
        WritePaletteLut(in, 256, &ds);
        ReadPaletteLut(t, 256, nullptr, &ds);
        EXPECT_EQ(0, std::memcmp(in, t, sizeof t));
        RemovePaletteLut(&ds);
        EXPECT_EQ(ds.Count(), 0u);
    }
    {  // 16-bit segmented linear 0..65535 over 256 entries, first mapped value 10
        DC3ListofAttributes ds;
        for (uint16_t c = 0; c < 3; ++c) {
            Descriptor(ds, uint16_t(0x1101 + c), 256, 10, 16);
            Data(ds, uint16_t(0x1221 + c), {0, 1, 0, 1, 255, 65535});
        }
        ReadPaletteLut(t, 256, nullptr, &ds);
        for (int i = 0; i < 256; ++i) EXPECT_EQ(t[i].rgbGreen, i < 10 ? 0 : std::min(i - 10, 255)) << i;
    }
    {  // entry count 0 stands for 65536 entries
        DC3ListofAttributes ds;
        std::vector<uint16_t> words(65536);
        for (size_t i = 0; i < words.size(); ++i) words[i] = uint16_t(65535 - i);
        Descriptor(ds, 0x1101, 0, 0, 16);
        Data(ds, 0x1201, words);
        ReadPaletteLut(t, 256, nullptr, &ds);
        EXPECT_EQ(t[0].rgbRed, 255);
        EXPECT_EQ(t[255].rgbRed, 255);    // 65280 >> 8
        EXPECT_EQ(t[255].rgbGreen, 255);  // green keeps the ramp
    }
    {  // an indirect segment that points at itself stops instead of recursing forever
        DC3ListofAttributes ds;
        Descriptor(ds, 0x1101, 256, 0, 16);
        Data(ds, 0x1221, {2, 1, 0, 0});
        ReadPaletteLut(t, 256, nullptr, &ds);
        EXPECT_EQ(t[200].rgbRed, 200);  // the channel failed and keeps the ramp
    }
    {  // an indirect segment repeating an earlier one
        DC3ListofAttributes ds;
        Descriptor(ds, 0x1101, 256, 0, 16);
        Data(ds, 0x1221, {0, 1, 0x8000, 1, 127, 0xFF00, 2, 1, 6, 0});
        ReadPaletteLut(t, 256, nullptr, &ds);
        EXPECT_EQ(t[0].rgbRed, 0x80);
        EXPECT_EQ(t[127].rgbRed, 0xFF);
        EXPECT_EQ(t[254].rgbRed, 0xFF);  // the linear segment again, from 0xFF00 to 0xFF00
        EXPECT_EQ(t[255].rgbRed, 0xFF);
    }
}

}  // namespace
