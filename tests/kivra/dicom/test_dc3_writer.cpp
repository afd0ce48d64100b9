/*
 * Saves data sets with SaveDataSet and checks the files from two sides: DCMTK's dcmdump and
 * dcmftest as an independent judge, and the program's own reader. Most tests read a pydicom
 * sample, save it and compare the two files; one builds its data set in memory. Pixel data is not
 * loaded with the data set, so a save also needs the path of the file it came from. Tests whose
 * tools or samples are not installed skip themselves.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include "tests/kivra/support/dicom_test_util.h"
#include "kivra/dicom/DC3ListofAttributes.h"
#include "kivra/dicom/DC3OtherWordString.h"
#include "kivra/dicom/DC3Reader.h"
#include "kivra/dicom/DC3SignedShort.h"
#include "kivra/dicom/DC3StringAttribute.h"
#include "kivra/dicom/DC3UnsignedShort.h"
#include "kivra/dicom/DC3Writer.h"
#include "kivra/dicom/DC3istream.h"

using dicomtest::DumpElement;

namespace {

// The reader's result is not checked here, so a failed read shows up only in what the caller finds
// in the data set. Large values may still be in the file at path, which therefore has to stay in
// place until the data set is saved.
std::unique_ptr<DC3ListofAttributes> Read(const std::string& path) {
    auto ds = std::make_unique<DC3ListofAttributes>();
    ReadDicomFile(path.c_str(), ds.get());
    return ds;
}

// dcmftest starts its line with "yes:" for a file it accepts; rfind from position 0 tests just
// that prefix.
bool DcmftestAccepts(const std::string& path) {
    const std::string out = dicomtest::RunCommand("dcmftest '" + path + "'");
    return out.rfind("yes:", 0) == 0;
}

// Data-set elements of dcmdump without what the writer is meant to change.
std::vector<DumpElement> DataSetDump(const std::string& path, bool* ok, bool withPixels = true) {
    std::vector<DumpElement> d = dicomtest::Dcmdump(path, ok, withPixels, true);
    // Top-level elements the writer drops go with everything nested in them.
    bool dropping = false;
    // The predicate carries state from one element to the next, so it depends on the dump being
    // visited front to back. The flag is captured by reference so that copies of the predicate
    // share it.
    std::erase_if(d, [&](const DumpElement& e) {
        // Only a top-level element sets the flag; nested ones inherit it. A group length inside a
        // kept sequence therefore stays in the list, while everything below a dropped element
        // goes.
        if (e.depth == 0)
            dropping = e.group == 0x0002 || e.element == 0x0000 || e.group <= 0x0001 ||
                       (e.group == 0x0008 && e.element == 0x0001);
        return dropping;
    });
    return d;
}

std::string TempPath(const std::string& name) { return (dicomtest::TempDir() / name).string(); }

// Saves a pydicom file with the given syntax and checks the result against DCMTK.
void RoundTrip(const std::string& name, const char* syntaxUid, const char* expectUid) {
    SCOPED_TRACE(name + " -> " + (syntaxUid ? syntaxUid : "(own syntax)"));
    const std::string src = dicomtest::PydicomFile(name);
    ASSERT_FALSE(src.empty());
    auto ds = Read(src);
    const std::string out = TempPath("rt_" + name);
    // A null syntaxUid keeps the data set's own syntax. The source path is passed as well because
    // the pixel data is fetched from there during the save.
    ASSERT_EQ(SaveDataSet(out.c_str(), syntaxUid, ds.get(), src.c_str()), 1);
    EXPECT_TRUE(DcmftestAccepts(out));
    bool okSrc = false, okOut = false;
    std::vector<DumpElement> a = DataSetDump(src, &okSrc);
    std::vector<DumpElement> b = DataSetDump(out, &okOut);
    ASSERT_TRUE(okOut) << "dcmdump rejects the written file";
    // Stops here on a difference, because the loop uses one index for both lists.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(testing::Message() << std::hex << a[i].group << "," << a[i].element);
        EXPECT_EQ(a[i].group, b[i].group);
        EXPECT_EQ(a[i].element, b[i].element);
        EXPECT_EQ(a[i].depth, b[i].depth);
        // "UN" and dcmdump's "ox" (OB or OW, not decided) do not name a definite VR, so a change
        // from them is no error.
        if (a[i].vr != "UN" && b[i].vr != "UN" && a[i].vr != "ox") {
            EXPECT_EQ(a[i].vr, b[i].vr);
        }
        if (a[i].vr == "SQ") {  // written with undefined length: compare the item count
            // The dump text differs before "#=" (explicit or undefined length), so only the part
            // from there on, which holds the item count, is compared. Both texts must contain the
            // mark, or substr throws.
            EXPECT_EQ(a[i].value.substr(a[i].value.find("#=")), b[i].value.substr(b[i].value.find("#=")));
            continue;
        }
        if (a[i].vr == "UN" || b[i].vr == "UN") continue;  // UN values print differently once their VR is known
        EXPECT_EQ(a[i].value, b[i].value);
    }
    // Our own reader sees the same data set again.
    auto again = Read(out);
    EXPECT_STREQ(again->GetText(DC3TAG(0x0002, 0x0010), ""), expectUid);
    // The two defaults differ on purpose in effect: if the element were missing on both sides, ""
    // against "?" would still fail.
    EXPECT_STREQ(again->GetText(DC3TAG(0x0002, 0x0013), ""), ds->GetText(DC3TAG(0x0002, 0x0013), "?"));
}

}  // namespace

TEST(DC3Writer, RoundTripsThroughDcmtk) {
    if (!dicomtest::HaveTool("dcmdump") || !dicomtest::HaveTool("dcmftest"))
        GTEST_SKIP() << "DCMTK tools not installed";
    // One sample stands for the whole set. Once it is found, a missing file further down is a
    // failure in RoundTrip, not a skip.
    if (dicomtest::PydicomFile("CT_small.dcm").empty()) GTEST_SKIP() << "python3-pydicom test files not installed";
    RoundTrip("CT_small.dcm", nullptr, "1.2.840.10008.1.2.1");
    RoundTrip("MR_small_implicit.dcm", nullptr, "1.2.840.10008.1.2");
    // From here a named syntax forces a conversion: explicit to implicit VR, then little to big
    // endian.
    RoundTrip("MR_small.dcm", "1.2.840.10008.1.2", "1.2.840.10008.1.2");
    RoundTrip("MR_small.dcm", "1.2.840.10008.1.2.2", "1.2.840.10008.1.2.2");
    // Big endian in, little endian out: 16-bit pixels, US/SS/UL/FL/FD values stay right.
    RoundTrip("MR_small_bigendian.dcm", "1.2.840.10008.1.2.1", "1.2.840.10008.1.2.1");
    RoundTrip("rtdose_expb.dcm", "1.2.840.10008.1.2.1", "1.2.840.10008.1.2.1");
    // With no syntax named, compressed files keep their compressed syntax, as the expected UIDs
    // show.
    RoundTrip("JPEG-lossy.dcm", nullptr, "1.2.840.10008.1.2.4.51");
    RoundTrip("SC_rgb_rle_2frame.dcm", nullptr, "1.2.840.10008.1.2.5");
    RoundTrip("rtplan.dcm", nullptr, "1.2.840.10008.1.2");
    RoundTrip("nested_priv_SQ.dcm", nullptr, "1.2.840.10008.1.2");
    RoundTrip("UN_sequence.dcm", nullptr, "1.2.840.10008.1.2.4.70");
    RoundTrip("waveform_ecg.dcm", nullptr, "1.2.840.10008.1.2.1");
    // Deflated in: written as plain explicit little endian.
    RoundTrip("image_dfl.dcm", nullptr, "1.2.840.10008.1.2.1");
}

TEST(DC3Writer, BigEndianPixelsMatchTheLittleEndianFile) {
    const std::string be = dicomtest::PydicomFile("MR_small_bigendian.dcm");
    const std::string le = dicomtest::PydicomFile("MR_small.dcm");
    if (be.empty() || le.empty()) GTEST_SKIP() << "python3-pydicom test files not installed";
    auto ds = Read(be);
    const std::string out = TempPath("be_to_le.dcm");
    ASSERT_EQ(SaveDataSet(out.c_str(), "1.2.840.10008.1.2.1", ds.get(), be.c_str()), 1);
    // The pixel bytes of our little-endian copy equal those of pydicom's little-endian file.
    auto pixels = [](const std::string& path) {
        auto d = Read(path);
        // Gives null when the element is missing or is not a large attribute; the empty result
        // then fails the size check below.
        auto* ow = dynamic_cast<DC3LargeAttribute*>(d->FindAttribute(DC3TAG(0x7FE0, 0x0010)));
        std::vector<uint8_t> bytes;
        if (!ow) return bytes;
        bytes.resize(ow->GetLength());
        DC3ifstream in;
        in.Open(path.c_str());
        // The attribute knows its length but not its bytes, so it needs an open stream on the same
        // file. The bytes must be read before that stream goes out of scope at the end of the
        // lambda.
        ow->AttachSource(&in);
        ow->ReadValueBytes(uint32_t(bytes.size()), bytes.data());  // machine order
        return bytes;
    };
    const std::vector<uint8_t> ours = pixels(out), theirs = pixels(le), source = pixels(be);
    // 8192 bytes are 4096 words of 16 bits. Checking the size first keeps empty vectors from
    // passing as equal.
    ASSERT_EQ(ours.size(), 8192u);
    EXPECT_TRUE(ours == theirs);
    EXPECT_TRUE(source == theirs);  // big-endian words come out in machine order
}

TEST(DC3Writer, FileMetaInformation) {
    const std::string src = dicomtest::PydicomFile("ExplVR_LitEndNoMeta.dcm");
    if (src.empty()) GTEST_SKIP() << "python3-pydicom test files not installed";
    auto ds = Read(src);
    // The source must have no transfer syntax element, so that the values checked below come from
    // the writer and not from a copied meta group.
    ASSERT_EQ(ds->FindAttribute(DC3TAG(0x0002, 0x0010)), nullptr);
    const std::string out = TempPath("meta.dcm");
    ASSERT_EQ(SaveDataSet(out.c_str(), nullptr, ds.get(), src.c_str()), 1);  // default: implicit LE
    std::ifstream f(out, std::ios::binary);
    std::vector<char> head(132);
    f.read(head.data(), 132);
    EXPECT_TRUE(std::all_of(head.begin(), head.begin() + 128, [](char c) { return c == 0; }));
    EXPECT_EQ(std::string(head.begin() + 128, head.end()), "DICM");

    auto meta = Read(out);
    EXPECT_STREQ(meta->GetText(DC3TAG(0x0002, 0x0010), ""), "1.2.840.10008.1.2");
    EXPECT_EQ(std::string(meta->GetText(DC3TAG(0x0002, 0x0012), "")),
              std::string(DC3GetOrganisationUidRoot()) + ".9.17.3.0.63.75");
    EXPECT_STREQ(meta->GetText(DC3TAG(0x0002, 0x0013), ""), "kvr_3.0.63.75");
    EXPECT_STREQ(meta->GetText(DC3TAG(0x0002, 0x0016), ""), "AENOTSPECIFIED");
    EXPECT_STREQ(meta->GetText(DC3TAG(0x0002, 0x0002), ""), meta->GetText(DC3TAG(0x0008, 0x0016), "?"));
    EXPECT_STREQ(meta->GetText(DC3TAG(0x0002, 0x0003), ""), meta->GetText(DC3TAG(0x0008, 0x0018), "?"));
    // (0002,0000): value lengths plus explicit little-endian header lengths (12 for OB, 8 else).
    uint32_t expected = 0;
    for (DC3Attribute* a = meta->First(); a; a = meta->NextAttribute()) {
        // The group length counts what follows it, so its own element is left out.
        if (a->GetTag().group != 0x0002 || a->GetTag().element == 0) continue;
        // Odd lengths are rounded up for the pad byte: a 17-character UID counts (17 + 1) & ~1 =
        // 18, plus 8 for the header, 26 in all. An 18-byte length stays 18. The OB header is 4
        // bytes longer because it has two reserved bytes and a 32-bit length.
        expected += ((a->GetLength() + 1) & ~1u) + (std::string(a->GetVR()) == "OB" ? 12 : 8);
    }
    EXPECT_EQ(uint32_t(meta->GetInt(DC3TAG(0x0002, 0x0000), 0)), expected);
    if (dicomtest::HaveTool("dcmftest")) {
        EXPECT_TRUE(DcmftestAccepts(out));
    }
}

TEST(DC3Writer, ResolvesXSAndDropsCommandGroups) {
    // Builds a data set with a command element, a group length and a value whose VR is either US
    // or SS, each of which the writer has to treat specially. The new attributes pass to the list,
    // and nothing here deletes them.
    auto build = [](bool withPixelRepresentation) {
        auto ds = std::make_unique<DC3ListofAttributes>();
        ds->Insert(new DC3UniqueIdentifier(DC3Tag(0x0008, 0x0016), "1.2.840.10008.5.1.4.1.1.7"));
        ds->Insert(new DC3UniqueIdentifier(DC3Tag(0x0008, 0x0018), "1.2.3.4"));
        ds->Insert(new DC3UnsignedShort(DC3Tag(0x0000, 0x0100), uint16_t(1)));
        ds->Insert(new DC3UnsignedShort(DC3Tag(0x0008, 0x0000), uint16_t(1)));
        // The bits tell the two readings apart: 0xFFF0 is 65520 as US but 65520 - 65536 = -16 as
        // SS.
        const uint16_t smallest = 0xFFF0;
        ds->Insert(new DC3USorSS(DC3Tag(0x0028, 0x0106), 2, 1, &smallest));
        // Pixel Representation 1 means signed, which settles the VR above as SS.
        if (withPixelRepresentation) ds->Insert(new DC3UnsignedShort(DC3Tag(0x0028, 0x0103), uint16_t(1)));
        return ds;
    };
    auto ds = build(true);
    const std::string out = TempPath("xs.dcm");
    // No source file is needed, since every value was built in memory.
    ASSERT_EQ(SaveDataSet(out.c_str(), "1.2.840.10008.1.2.1", ds.get(), nullptr), 1);
    auto back = Read(out);
    DC3Attribute* s = back->FindAttribute(DC3TAG(0x0028, 0x0106));
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->GetVR(), "SS");
    EXPECT_EQ(back->GetInt(DC3TAG(0x0028, 0x0106), 0), -16);
    EXPECT_EQ(back->FindAttribute(DC3TAG(0x0000, 0x0100)), nullptr);
    EXPECT_EQ(back->FindAttribute(DC3TAG(0x0008, 0x0000)), nullptr);

    auto noPr = build(false);
    // The save still succeeds; only the element whose VR cannot be settled is left out.
    ASSERT_EQ(SaveDataSet(out.c_str(), "1.2.840.10008.1.2.1", noPr.get(), nullptr), 1);
    EXPECT_EQ(Read(out)->FindAttribute(DC3TAG(0x0028, 0x0106)), nullptr);  // unresolved XS is not written
}

TEST(DC3Writer, FailuresAreReported) {
    const std::string src = dicomtest::PydicomFile("CT_small.dcm");
    if (src.empty()) GTEST_SKIP() << "python3-pydicom test files not installed";
    const std::string out = TempPath("fail.dcm");
    // Clears away a file from an earlier run, which would make the checks for a missing file fail.
    std::filesystem::remove(out);
    // Pixel data left in a file that is not named: the save fails, nothing is left behind.
    auto ds = Read(src);
    EXPECT_EQ(SaveDataSet(out.c_str(), nullptr, ds.get(), nullptr), 0);
    EXPECT_FALSE(std::filesystem::exists(out));
    // Each call reads a fresh data set. The temporary lives until the end of the full expression,
    // so its pointer is valid throughout the save.
    EXPECT_EQ(SaveDataSet(out.c_str(), "1.2.3.4", Read(src).get(), src.c_str()), 0);  // unknown syntax
    EXPECT_EQ(SaveDataSet("/nonexistent-dir/x.dcm", nullptr, Read(src).get(), src.c_str()), 0);

    // Pixel data cut short by the end of the file is not padded with made-up bytes.
    std::ifstream whole(src, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(whole)), {});
    // The cut has to fall inside the pixel data, leaving the header before it whole. The sample
    // must be longer than 20000 bytes, as the subtraction is unsigned.
    bytes.resize(bytes.size() - 20000);
    const std::string cut = dicomtest::WriteTempFile("cut.dcm", bytes);
    auto truncated = Read(cut);
    // Shows that the element itself was read, so the save below fails for its missing bytes and
    // not for a missing element.
    ASSERT_NE(truncated->FindAttribute(DC3TAG(0x7FE0, 0x0010)), nullptr);
    EXPECT_EQ(SaveDataSet(out.c_str(), nullptr, truncated.get(), cut.c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(out));

    // The source may be the target itself.
    const std::string copy = TempPath("self.dcm");
    std::filesystem::copy_file(src, copy, std::filesystem::copy_options::overwrite_existing);
    auto self = Read(copy);
    // The pixel data is still in the file being replaced, so the save must read it before the old
    // contents are gone.
    ASSERT_EQ(SaveDataSet(copy.c_str(), nullptr, self.get(), copy.c_str()), 1);
    if (dicomtest::HaveTool("dcmftest")) {
        EXPECT_TRUE(DcmftestAccepts(copy));
    }
    // An equal element count shows that saving a file onto itself loses no top-level entry.
    EXPECT_EQ(Read(copy)->Count(), Read(src)->Count());
}

TEST(DC3Writer, RoundTripsEveryFileDcmtkReads) {
    if (!dicomtest::HaveTool("dcmdump") || !dicomtest::HaveTool("dcmftest"))
        GTEST_SKIP() << "DCMTK tools not installed";
    std::string outputs;
    unsigned done = 0;
    for (const std::string& path : dicomtest::AllPydicomFiles()) {
        bool ok = false;
        // Pixel values are left out of the dump; this test compares only the number of elements,
        // while RoundTrip compares values.
        const std::vector<DumpElement> a = DataSetDump(path, &ok, false);
        // A file counts only if both DCMTK and the program's own check take it as DICOM.
        if (!ok || !IsDicomFile(path.c_str())) continue;
        SCOPED_TRACE(path);
        auto ds = Read(path);
        // Each output gets a number of its own, since all of them must still exist for the single
        // dcmftest run at the end.
        const std::string out = TempPath("every" + std::to_string(done) + ".dcm");
        ASSERT_EQ(SaveDataSet(out.c_str(), nullptr, ds.get(), path.c_str()), 1);
        bool okOut = false;
        const std::vector<DumpElement> b = DataSetDump(out, &okOut, false);
        ASSERT_TRUE(okOut);
        EXPECT_EQ(a.size(), b.size());
        outputs += " '" + out + "'";
        ++done;
    }
    // Guards against a loop that skipped nearly everything and so proved nothing. It also makes
    // the test fail, not skip, where the samples are missing.
    EXPECT_GT(done, 60u);
    // One dcmftest run over every file written: each line must say yes.
    const std::string verdict = dicomtest::RunCommand("dcmftest" + outputs);
    EXPECT_EQ(verdict.find("no:"), std::string::npos) << verdict;
}
