// The fixture writers against independent readers: the program's index
// decipherer, Python's zlib, DCMTK's dciodvfy.
#include <gtest/gtest.h>

#include <cstdio>

#include "orvoview/core/CdIndexCipher.h"
#include "tests/orvoview/exam/exam_support.h"
#include "tools/fixtures/CdIndexWriter.h"
#include "tools/fixtures/PhantomSeries.h"

namespace orvoview::test {
namespace {

using namespace orvo::fixtures;

// Checks the fixture writers by reading their output back with code they do not share. Index bytes
// are cut into records and deciphered with the program's cipher, the index CRC is compared with
// one computed by Python, and the phantom series go through DICOM command-line tools. The outside
// tools are started through a shell, which hands back their standard output as text and drops
// their exit status, so the tests judge that text alone.
std::string run(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// The length-prefixed records of an index file.
std::vector<std::string> records(const std::string& bytes) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at + 4 <= bytes.size()) {
        uint32_t n = uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8 | uint8_t(bytes[at + 2]) << 16 |
                     uint32_t(uint8_t(bytes[at + 3])) << 24;
        out.push_back(bytes.substr(at + 4, n));
        at += 4 + n;
    }
    return out;
}

TEST(FixtureWriters, IndexDeciphersWithTheProgramsCipher) {
    IndexEntry e;
    e.FileName = "exam1.orv";
    e.Crc = "-12345";
    e.ImageNo = 3;
    e.Reports = {{"Summary", "s.pdf"}};
    // The two bytes above 0x7F show that text outside ASCII survives the cipher unchanged.
    const std::string text = IndexText({e}) + "Note=\xE8\xF0\r\n";
    std::vector<std::string> two = records(IndexFileBytes(text));
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].find_first_not_of("abcdefghijklmnop"), std::string::npos);
    EXPECT_EQ(DecryptText(two[0], kIndexKey1), kIndexMarker);
    EXPECT_EQ(DecryptText(two[1], kIndexKey2), text);
    // With false there is no marker record, and the text itself is then enciphered with the first
    // key instead of the second.
    std::vector<std::string> one = records(IndexFileBytes(text, false));
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(DecryptText(one[0], kIndexKey1), text);
}

TEST(FixtureWriters, IndexCrcMatchesZlibOnBothSidesOfTheBlockSize) {
    TempDir dir;
    // An empty file, exactly one block of 1048576 bytes, one byte more, and three blocks with a
    // rest of 5.
    for (size_t size : {size_t(0), size_t(1048576), size_t(1048577), size_t(3 * 1048576 + 5)}) {
        std::string bytes(size, '\0');
        // The block CRCs are combined by XOR, so two equal blocks would cancel out. One block
        // further on, the shifted product grows by 128 times an odd number, so each byte differs
        // from the one a block before it.
        for (size_t i = 0; i < size; ++i) bytes[i] = char((i * 2654435761u) >> 13);
        const std::string path = dir / ("f" + std::to_string(size));
        Touch(path, bytes);
        // The oracle: Python's zlib, block by block.
        std::string expected =
            run("python3 -c \"import sys,zlib\nd=open('" + path +
                "','rb').read()\nc=0\nfor i in range(0,len(d),1048576): c^=zlib.crc32(d[i:i+1048576])\n"
                "print(c-(1<<32) if c>=1<<31 else c)\"");
        while (!expected.empty() && (expected.back() == '\n' || expected.back() == '\r')) expected.pop_back();
        // The text is a signed 32-bit decimal: an unsigned 4294967295 is expected as -1, and the
        // empty file as 0.
        EXPECT_EQ(IndexCrcText(path), expected) << size;
    }
    EXPECT_EQ(IndexCrc(dir / "missing"), 0);
}

TEST(FixtureWriters, PhantomSeriesAreValidDicom) {
    TempDir dir;
    PhantomSpec ct;
    ct.Slices = 3;
    ct.Rows = 32;
    ct.Columns = 48;
    ct.Scouts = true;
    PhantomSpec mr;
    mr.Modality = "MR";
    mr.Slices = 2;
    mr.SeriesNumber = 4;
    PhantomSpec us;
    us.Modality = "US";
    us.Frames = 5;
    us.BitsAllocated = 8;
    std::vector<PhantomFile> all;
    for (auto [spec, prefix] : {std::pair{ct, "ct"}, std::pair{mr, "mr"}, std::pair{us, "us"}}) {
        std::vector<PhantomFile> files = WritePhantomSeries(spec, dir.path(), prefix);
        all.insert(all.end(), files.begin(), files.end());
    }
    ASSERT_EQ(all.size(), 3u + 2u + 2u + 1u);
    // The scouts follow the three slices of their series, so index 3 is the first scout; it shares
    // the slices' frame of reference.
    EXPECT_TRUE(all[3].Localizer);
    EXPECT_EQ(all[3].FrameOfReferenceUID, all[0].FrameOfReferenceUID);
    EXPECT_EQ(all[7].Frames, 5);
    for (const PhantomFile& f : all) {
        // Standard error is merged in because only standard output is collected.
        std::string report = run("dciodvfy '" + f.Path + "' 2>&1");
        EXPECT_EQ(report.find("Error"), std::string::npos) << f.Path << "\n" << report;
        if (!f.ImageOrientation.empty()) {
            std::string dump = run("dcmdump +P 0020,0037 '" + f.Path + "' 2>&1");
            EXPECT_NE(dump.find("[" + f.ImageOrientation + "]"), std::string::npos) << dump;
        }
    }
}

}  // namespace
}  // namespace orvoview::test
