/*
 * Exercises the reading of DICOM files: real ones, hand-built ones and damaged ones. Some tests
 * read installed samples and compare them with dcmdump's listing or with fixed dump lines, and
 * pass over samples or tools that are absent. Others build a byte stream with Bytes, store it in a
 * temporary file and check the tags, VRs and values that come back. Walking a data set with First
 * and NextAttribute, or a sequence with Rewind and Next, moves a position held in the object, so
 * two walks over one object must not be mixed.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include "tests/kivra/support/dicom_test_util.h"
#include "kivra/dicom/DC3Attribute.h"
#include "kivra/dicom/DC3AttributeTag.h"
#include "kivra/dicom/DC3LargeAttribute.h"
#include "kivra/dicom/DC3ListofAttributes.h"
#include "kivra/dicom/DC3OtherByteString.h"
#include "kivra/dicom/DC3Reader.h"
#include "kivra/dicom/DC3SequenceOfItems.h"
#include "kivra/dicom/DC3StringAttribute.h"
#include "kivra/dicom/DC3istream.h"
#include "kivra/dicom/DC3Writer.h"
#include "kivra/dicom/DC3UnsignedShort.h"

using dicomtest::Bytes;
using dicomtest::DumpElement;
using namespace std::string_literals;

namespace {

// Empty parts are kept, so the result always has one part more than there are separators: "a\\b"
// split at the backslash gives "a", "" and "b", and an empty string gives one empty part. The
// value counts compared below rely on this.
std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    parts.push_back(cur);
    return parts;
}

std::string Trim(const std::string& s) {
    // The explicit count of 2 makes the NUL part of the character set; without it the set would
    // end at the NUL and hold just the space. DICOM pads values to even length with either one.
    size_t b = s.find_first_not_of(" \0", 0, 2), e = s.find_last_not_of(" \0", std::string::npos, 2);
    // A string of nothing but padding has no first kept character and becomes empty.
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// Accepts pairs in which one side is less specific than the other, such as our XS for dcmdump's US
// or SS. The argument order matters: ours "UN" against "SQ" passes, ours "SQ" against "UN" does
// not.
bool SameVR(const std::string& ours, const std::string& dcmtk, DC3Tag tag) {
    if (ours == dcmtk) return true;
    if (tag.IsPrivate() && ours == "UN") return true;  // no private dictionary entry on our side
    if (ours == "XS") return dcmtk == "US" || dcmtk == "SS";
    if (ours == "OX") return dcmtk == "OB" || dcmtk == "OW";
    if (ours == "XO") return dcmtk == "US" || dcmtk == "SS" || dcmtk == "OW";
    if (ours == "OW") return dcmtk == "OB" || dcmtk == "ox";  // implicit pixel data
    if (ours == "UN")
        return dcmtk == "SQ" || dcmtk == "UC" || dcmtk == "UR" || dcmtk == "OL" || dcmtk == "OV" || dcmtk == "SV" ||
               dcmtk == "UV";
    return false;
}

// Compares our top-level elements with dcmdump's: tags in order, VRs, and the
// values of text, number, tag and sequence elements.
void CompareWithDcmdump(const std::string& file, DC3ListofAttributes& ds, bool compareMeta = true) {
    // The ASSERT macros return from this helper only, not from the test that called it, so a
    // caller goes on with its next file after a mismatch.
    bool ok = false;
    std::vector<DumpElement> dump = dicomtest::Dcmdump(file, &ok);
    ASSERT_TRUE(ok) << "dcmdump rejects " << file;
    std::vector<DC3Attribute*> ours;
    for (DC3Attribute* a = ds.First(); a; a = ds.NextAttribute())
        if (compareMeta || a->GetTag().group != 0x0002) ours.push_back(a);
    // Our side leaves out group 0002 above, so the dump has to lose it too or the counts would
    // differ.
    if (!compareMeta) std::erase_if(dump, [](const DumpElement& d) { return d.group == 0x0002; });
    // dcmdump lists the meta group apart; our data set holds one tag order.
    std::stable_sort(dump.begin(), dump.end(), [](const DumpElement& x, const DumpElement& y) {
        // The sort is stable so that elements with equal tags keep their file order and still pair
        // up with ours by index.
        return DC3Tag(x.group, x.element) < DC3Tag(y.group, y.element);
    });
    ASSERT_EQ(ours.size(), dump.size()) << file;
    for (size_t i = 0; i < ours.size(); ++i) {
        DC3Attribute* a = ours[i];
        const DumpElement& d = dump[i];
        const DC3Tag tag = a->GetTag();
        SCOPED_TRACE(testing::Message() << file << " " << std::hex << tag.group << "," << tag.element << " dcmdump "
                                        << d.vr << " " << d.value);
        // Once the tags differ, each later pair would be shifted as well, so the comparison stops
        // here.
        ASSERT_EQ(tag, DC3Tag(d.group, d.element));
        const std::string vr = a->GetVR() ? a->GetVR() : "";
        EXPECT_TRUE(SameVR(vr, d.vr, tag)) << "ours " << vr;
        if (d.value == "(no value available)") {
            // An element without a value may show this as a zero count or as a zero length; either
            // will do.
            EXPECT_EQ(a->GetValueCount() == 0 || a->GetLength() == 0, true);
            continue;
        }
        // dcmdump puts text in square brackets, which are cut off before comparing: [A\B] becomes
        // A\B and then the two parts A and B.
        if (a->IsText() && d.value.size() >= 2 && d.value.front() == '[') {
            const std::vector<std::string> theirs = Split(d.value.substr(1, d.value.size() - 2), '\\');
            // In LT and ST a backslash is ordinary text and not a separator, so these two go to
            // the branch that compares the value as a whole.
            if (auto* s = dynamic_cast<DC3StringAttribute*>(a);
                s && std::strcmp(a->GetVR(), "LT") && std::strcmp(a->GetVR(), "ST")) {
                ASSERT_EQ(s->Count(), theirs.size());
                for (uint32_t k = 0; k < s->Count(); ++k) EXPECT_EQ(Trim(s->Value(k)), Trim(theirs[k]));
            } else {
                // GetText reads at the current position, so go back to the first value before
                // asking for it.
                a->Rewind();
                EXPECT_EQ(Trim(a->GetText() ? a->GetText() : ""), Trim(d.value.substr(1, d.value.size() - 2)));
            }
        } else if (a->IsBinaryNumber() && !dynamic_cast<DC3AttributeTag*>(a) && d.vr != "OW" && d.vr != "OB") {
            const std::vector<std::string> theirs = Split(d.value, '\\');
            ASSERT_EQ(a->GetValueCount(), theirs.size());
            // Start at the first value; the loop then takes one step for each number that dcmdump
            // printed, and the count check above keeps the two sides equal in length.
            a->Rewind();
            for (const std::string& t : theirs) {
                const double expect = std::stod(t);
                const double got = a->IsDouble() ? a->GetDouble() : a->IsReal() ? a->GetFloat() : a->GetInt();
                // The margin is relative because dcmdump prints rounded decimals: for 1000 it is
                // about 0.001. The small fixed part keeps a margin when the expected value is 0.
                EXPECT_NEAR(got, expect, std::fabs(expect) * 1e-6 + 1e-9);
                a->Next();
            }
        } else if (auto* at = dynamic_cast<DC3AttributeTag*>(a)) {
            const std::vector<std::string> theirs = Split(d.value, '\\');
            ASSERT_EQ(at->Count(), theirs.size());
            for (uint32_t k = 0; k < at->Count(); ++k) {
                char buf[16];
                // Builds dcmdump's spelling of a tag in lower-case hex, for example (0028,0010):
                // 11 characters and the NUL, which fit the buffer.
                std::snprintf(buf, sizeof buf, "(%04x,%04x)", at->At(k).group, at->At(k).element);
                EXPECT_EQ(buf, theirs[k]);
            }
        } else if (vr == "SQ" || d.vr == "SQ") {
            // dcmdump writes the number of items after "#=", and stoul stops at the first
            // character that is not a digit. A listing without that mark leaves the count
            // unchecked.
            const size_t hash = d.value.find("#=");
            if (hash != std::string::npos) {
                EXPECT_EQ(a->GetValueCount(), std::stoul(d.value.substr(hash + 2)));
            }
        } else if (auto* ob = dynamic_cast<DC3OtherByteString*>(a); ob && ob->IsInMemory() && d.vr == "OB") {
            // Only values held in memory are compared, as PrintValues gives no bytes for one left
            // in the file. It separates bytes with commas where dcmdump uses backslashes, so 00,01
            // becomes 00\01.
            std::ostringstream s;
            ob->PrintValues(s);
            std::string mine = s.str();
            std::replace(mine.begin(), mine.end(), ',', '\\');
            EXPECT_EQ(mine, d.value);
        }
    }
}

// The data set is returned even when the read reports failure, so callers can look at whatever was
// inserted before that. The result code is handed out only if asked for.
std::unique_ptr<DC3ListofAttributes> Read(const std::string& path, int* result = nullptr) {
    auto ds = std::make_unique<DC3ListofAttributes>();
    const int r = ReadDicomFile(path.c_str(), ds.get());
    if (result) *result = r;
    return ds;
}

// Every call uses the same file name, so do not count on the file of an earlier call still holding
// its bytes.
std::unique_ptr<DC3ListofAttributes> ReadBytes(const std::vector<uint8_t>& bytes, int* result = nullptr) {
    return Read(dicomtest::WriteTempFile("bytes.dcm", bytes), result);
}

}  // namespace

TEST(DC3Reader, ReadsEveryPydicomFile) {
    const std::vector<std::string> files = dicomtest::AllPydicomFiles();
    if (files.empty()) GTEST_SKIP() << "python3-pydicom test files not installed";
    unsigned withElements = 0;
    for (const std::string& f : files) {
        SCOPED_TRACE(f);
        // Starts at a value outside 0 and 1, so the check below would notice a result that was
        // never set.
        int result = -1;
        auto ds = Read(f, &result);
        EXPECT_TRUE(result == 0 || result == 1);
        EXPECT_STREQ(ds->GetFileName(), f.c_str());
        if (ds->Count() > 0) ++withElements;
        // Every value that was left in the file can be read back through a stream.
        DC3ifstream in;
        // First doubles as the test for an empty data set. The loop calls it again, which restarts
        // the walk from the beginning.
        if (in.Open(f.c_str()) && ds->First()) {
            for (DC3Attribute* a = ds->First(); a; a = ds->NextAttribute())
                if (auto* large = dynamic_cast<DC3LargeAttribute*>(a); large && !large->IsInMemory()) {
                    // A value left in the file needs an open stream before its bytes can be
                    // fetched. Up to 64 bytes are enough to exercise this without loading whole
                    // images.
                    large->AttachSource(&in);
                    uint8_t buf[64];
                    large->ReadValueBytes(sizeof buf, buf);
                    // All values share this one stream, so its state is reset before the next
                    // value is read.
                    in.ClearState();
                }
        }
    }
    // Some samples may yield nothing, but more than nine in ten must give elements. The division
    // rounds down: for 85 files the bound is 76, so at least 77 are needed.
    EXPECT_GT(withElements, files.size() * 9 / 10);
}

TEST(DC3Reader, MatchesDcmdump) {
    if (!dicomtest::HaveTool("dcmdump")) GTEST_SKIP() << "dcmdump not installed";
    const char* files[] = {
        "CT_small.dcm",
        "MR_small.dcm",
        "MR_small_implicit.dcm",
        "MR_small_bigendian.dcm",
        "MR_small_expb.dcm",
        "ExplVR_BigEndNoMeta.dcm",
        "ExplVR_LitEndNoMeta.dcm",
        "rtplan.dcm",
        "rtstruct.dcm",
        "rtdose.dcm",
        "JPEG2000.dcm",
        "SC_rgb_rle.dcm",
        "JPEG-lossy.dcm",
        "image_dfl.dcm",
        "UN_sequence.dcm",
        "nested_priv_SQ.dcm",
        "priv_SQ.dcm",
        "reportsi.dcm",
        "waveform_ecg.dcm",
        "test-SR.dcm",
        "emri_small.dcm",
        "no_meta_group_length.dcm",
        "meta_missing_tsyntax.dcm",
        "liver_1frame.dcm",
        "OBXXXX1A.dcm",
        "badVR.dcm",
        "empty_charset_LEI.dcm",
    };
    unsigned compared = 0;
    for (const char* name : files) {
        const std::string path = dicomtest::PydicomFile(name);
        // A sample that is not installed is passed over; the count at the end makes sure that
        // enough of them were compared.
        if (path.empty()) continue;
        bool ok = false;
        // This first run only finds out whether dcmdump accepts the file. CompareWithDcmdump runs
        // it again and treats a refusal as a failure.
        dicomtest::Dcmdump(path, &ok);
        if (!ok) continue;  // DCMTK rejects it: only the no-crash test applies
        auto ds = Read(path);
        CompareWithDcmdump(path, *ds);
        ++compared;
    }
    // These samples lie in a subdirectory, so the path is built by hand and its existence checked
    // here. They bring in text in other character sets.
    for (const char* name : {"chrSQEncoding.dcm", "chrX1.dcm", "chrJapMulti.dcm"}) {
        const std::string path = std::string(dicomtest::kPydicomData) + "/charset_files/" + name;
        if (!std::filesystem::exists(path)) continue;
        auto ds = Read(path);
        CompareWithDcmdump(path, *ds);
        ++compared;
    }
    // Guards against a run that passes because nearly all samples were missing.
    EXPECT_GE(compared, 15u);
}

// pydicom's no_meta.dcm holds one stray byte before its data set: a bare data
// set is known by its first group (0008), so neither this reader nor DCMTK
// takes it; without that byte it reads as DCMTK reads it.
TEST(DC3Reader, BareDataSetAfterAStrayByteIsNoDicomFile) {
    const std::string path = dicomtest::PydicomFile("no_meta.dcm");
    if (path.empty()) GTEST_SKIP() << "python3-pydicom test files not installed";
    DC3ifstream in;
    EXPECT_FALSE(in.Open(path.c_str()));
    std::ifstream file(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 1u);
    // Dropping the first byte puts the group number of the first element at the start of the file,
    // where the reader looks for it.
    const std::string bare = dicomtest::WriteTempFile("no_meta_bare.dcm", {bytes.begin() + 1, bytes.end()});
    EXPECT_GT(Read(bare)->Count(), 20);
    // Plain return and not a skip, because the checks above have already run and should count.
    if (!dicomtest::HaveTool("dcmdump")) return;
    // Starts as true, so the expectation below holds only if Dcmdump itself reported the refusal.
    bool ok = true;
    dicomtest::Dcmdump(path, &ok);
    EXPECT_FALSE(ok) << "DCMTK reads the file with the stray byte";
    CompareWithDcmdump(bare, *Read(bare));
}

TEST(DC3Reader, SequencesItemsAndEncapsulatedPixelData) {
    // JPEG baseline: pixel data kept as OB of undefined length, fragments skipped.
    const std::string jpeg = dicomtest::PydicomFile("JPEG-lossy.dcm");
    if (jpeg.empty()) GTEST_SKIP() << "python3-pydicom test files not installed";
    auto ds = Read(jpeg);
    auto* pixels = dynamic_cast<DC3OtherByteString*>(ds->FindAttribute(DC3TAG(0x7FE0, 0x0010)));
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(pixels->GetLength(), DC3_UNDEFINED_LENGTH);
    // The fragments stay in the file; the element records only that the pixel data is there.
    EXPECT_EQ(pixels->IsInMemory(), 0);
    EXPECT_STREQ(ds->GetText(DC3TAG(0x0002, 0x0010), ""), "1.2.840.10008.1.2.4.51");

    // Defined-length sequence of 0, empty item, nested undefined sequence, stray delimiter.
    Bytes b;
    // A bare data set needs group 0008 first to be recognised, and the letters CS mark it as
    // explicit VR.
    b.expl(0x0008, 0x0005, "CS", "ISO_IR 100");
    b.explLong(0x0008, 0x1110, "SQ", 0);
    // Two items: one of length 0 and one of undefined length that holds a UI and another sequence.
    // The four delimiters at the end close the inner item, the inner sequence, the outer item and
    // the outer sequence, in that order.
    b.explLong(0x0008, 0x1115, "SQ", DC3_UNDEFINED_LENGTH)
        .tag(0xFFFE, 0xE000)
        .u32(0)
        .tag(0xFFFE, 0xE000)
        .u32(DC3_UNDEFINED_LENGTH)
        .expl(0x0008, 0x1150, "UI", "1.2.3.4\0"s)
        .explLong(0x0008, 0x1199, "SQ", DC3_UNDEFINED_LENGTH)
        .tag(0xFFFE, 0xE000)
        .u32(DC3_UNDEFINED_LENGTH)
        .expl(0x0008, 0x1155, "UI", "1.2\0"s)
        .tag(0xFFFE, 0xE00D)
        .u32(0)
        .tag(0xFFFE, 0xE0DD)
        .u32(0)
        .tag(0xFFFE, 0xE00D)
        .u32(0)
        .tag(0xFFFE, 0xE0DD)
        .u32(0);
    b.tag(0xFFFE, 0xE00D).u32(0);  // stray delimiter at the top level
    // Placed after the stray delimiter to show that reading goes on behind it.
    b.expl(0x0008, 0x0016, "UI", "1.2.840.10008.5.1.4.1.1.2\0"s);
    int result = 0;
    ds = ReadBytes(b.b, &result);
    EXPECT_EQ(result, 1);
    auto* empty = dynamic_cast<DC3SequenceOfItems*>(ds->FindAttribute(DC3TAG(0x0008, 0x1110)));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetValueCount(), 0);
    auto* seq = dynamic_cast<DC3SequenceOfItems*>(ds->FindAttribute(DC3TAG(0x0008, 0x1115)));
    ASSERT_NE(seq, nullptr);
    ASSERT_EQ(seq->GetValueCount(), 2);
    // Rewind selects the first item, and Next below moves on to the second.
    seq->Rewind();
    EXPECT_EQ(seq->CurrentItem()->dataSet, nullptr);  // item of length 0
    seq->Next();
    DC3ListofAttributes* item = seq->CurrentItem()->dataSet;
    ASSERT_NE(item, nullptr);
    // The value was stored with a NUL to reach 8 bytes; the text comes back without it.
    EXPECT_STREQ(item->GetText(DC3TAG(0x0008, 0x1150), ""), "1.2.3.4");
    auto* inner = dynamic_cast<DC3SequenceOfItems*>(item->FindAttribute(DC3TAG(0x0008, 0x1199)));
    ASSERT_NE(inner, nullptr);
    inner->Rewind();
    EXPECT_STREQ(inner->CurrentItem()->dataSet->GetText(DC3TAG(0x0008, 0x1155), ""), "1.2");
    EXPECT_STREQ(ds->GetText(DC3TAG(0x0008, 0x0016), ""), "1.2.840.10008.5.1.4.1.1.2");
}

// An item that never ends inside a defined-length sequence stops at the
// sequence's end, at every level: what follows is read once, where it belongs.
TEST(DC3Reader, DefinedLengthSequencesBoundTheirItems) {
    Bytes b;
    b.expl(0x0008, 0x0005, "CS", "ISO_IR 100");
    // Four bytes, so each UI below takes 8 + 4 = 12 bytes with its header. The sequence lengths
    // are sums of such sizes (20 inside, 52 outside) and have to change if this text does.
    const std::string uid = "1.2\0"s;
    // Outer: item header, the UI, the inner SQ's header and its 20 bytes.
    b.explLong(0x0008, 0x1115, "SQ", 8 + 12 + 12 + 20)
        .tag(0xFFFE, 0xE000)
        .u32(DC3_UNDEFINED_LENGTH)
        .expl(0x0008, 0x1150, "UI", uid)
        .explLong(0x0008, 0x1199, "SQ", 8 + 12)
        .tag(0xFFFE, 0xE000)
        .u32(DC3_UNDEFINED_LENGTH)
        .expl(0x0008, 0x1155, "UI", uid);
    b.expl(0x0010, 0x0010, "PN", "Doe^John");
    b.expl(0x0020, 0x0013, "IS", "7 ");
    int result = 0;
    auto ds = ReadBytes(b.b, &result);
    EXPECT_EQ(result, 1);
    std::vector<uint32_t> tags;
    for (DC3Attribute* a = ds->First(); a; a = ds->NextAttribute()) tags.push_back(a->GetTag().Value());
    // If an item ran past its sequence, the name and the number would end up inside it and be
    // missing from this list.
    EXPECT_EQ(tags, (std::vector<uint32_t>{DC3TAG(0x0008, 0x0005), DC3TAG(0x0008, 0x1115), DC3TAG(0x0010, 0x0010),
                                           DC3TAG(0x0020, 0x0013)}));
    auto* outer = dynamic_cast<DC3SequenceOfItems*>(ds->FindAttribute(DC3TAG(0x0008, 0x1115)));
    ASSERT_NE(outer, nullptr);
    ASSERT_EQ(outer->GetValueCount(), 1);
    outer->Rewind();
    DC3ListofAttributes* item = outer->CurrentItem()->dataSet;
    ASSERT_NE(item, nullptr);
    // Just the UI and the inner sequence; neither of the two elements that follow has slipped in.
    EXPECT_EQ(item->Count(), 2u);
    auto* inner = dynamic_cast<DC3SequenceOfItems*>(item->FindAttribute(DC3TAG(0x0008, 0x1199)));
    ASSERT_NE(inner, nullptr);
    inner->Rewind();
    ASSERT_NE(inner->CurrentItem()->dataSet, nullptr);
    EXPECT_EQ(inner->CurrentItem()->dataSet->Count(), 1u);
    EXPECT_EQ(inner->CurrentItem()->dataSet->FindAttribute(DC3TAG(0x0010, 0x0010)), nullptr);
}

// Covers two ways in which the VR is not simply read from the file: private tags, whose dictionary
// entry depends on a creator element read earlier, and a lone element in implicit form within an
// explicit file.
TEST(DC3Reader, PrivateElementsAndImplicitFallback) {
    Bytes b;
    b.impl(0x0008, 0x0005, "ISO_IR 100");
    b.impl(0x0029, 0x1010, std::string("\x01\x00", 2));  // before its creator: UN
    b.impl(0x0029, 0x0010, "SIEMENS MED HG  ");
    b.impl(0x0029, 0x1010, std::string("\x07\x00", 2));  // US from the private dictionary
    b.impl(0x0029, 0x1099, "xyz\0"s);
    int result = 0;
    auto ds = ReadBytes(b.b, &result);
    ASSERT_EQ(result, 1);
    std::vector<std::string> vrs;
    for (DC3Attribute* a = ds->First(); a; a = ds->NextAttribute()) vrs.push_back(a->GetVR() ? a->GetVR() : "");
    // The list is in tag order, so the creator (0029,0010) moves ahead of the element that
    // preceded it in the file. The two elements with tag (0029,1010) are both kept, in the order
    // they were read: UN first, then US. The last one has a creator but no dictionary entry and
    // stays UN.
    EXPECT_EQ(vrs, (std::vector<std::string>{"CS", "LO", "UN", "US", "UN"}));
    ds->FindAttribute(DC3TAG(0x0029, 0x1010));
    // The lookup stops at the UN element, which does not count as a US, so the default 0 comes
    // back: neither its stored 1 nor the 7 of the second one.
    EXPECT_EQ(ds->GetUShort(DC3TAG(0x0029, 0x1010), 0), 0);  // the first (UN) one
    std::ostringstream name;
    // A private tag has no name of its own; the creators gathered by the data set select the
    // dictionary to look in.
    DC3Tag(0x0029, 0x1010).PrintName(name, &ds->Creators());
    EXPECT_EQ(name.str(), "ListOfGroupNumbers");

    // Explicit file with an implicit element (no letters where the VR belongs).
    Bytes e;
    e.expl(0x0008, 0x0005, "CS", "ISO_IR 100");
    // After the tag comes a four-byte length of 2, so the bytes where a VR would stand are 02 00,
    // and then the value 64.
    e.tag(0x0028, 0x0010).u32(2).u16(64);
    // Back in explicit form, to show that the fallback holds for one element and not for the rest
    // of the file.
    e.expl(0x0028, 0x0011, "US", std::string("\x20\x00", 2));
    ds = ReadBytes(e.b);
    EXPECT_EQ(ds->GetUShort(DC3TAG(0x0028, 0x0010), 0), 64);
    EXPECT_EQ(ds->GetUShort(DC3TAG(0x0028, 0x0011), 0), 32);
}

TEST(DC3Reader, MalformedInputFailsCleanly) {
    struct Case {
        const char* name;
        Bytes bytes;
        // In tag order, as the data set is walked, which need not be the order in which the bytes
        // were appended.
        std::vector<uint32_t> expectTags;  // what must be there afterwards
    };
    // Common beginning of the explicit cases; its first element lets the reader recognise a bare
    // data set and its VR form.
    auto start = [] {
        Bytes b;
        b.expl(0x0008, 0x0005, "CS", "ISO_IR 100");
        return b;
    };
    std::vector<Case> cases;
    {  // FD of 12 bytes: skipped, the next element is read
        Bytes b = start();
        // An FD value takes 8 bytes, so 12 is one and a half values. The CS after it is found only
        // if exactly 12 bytes are skipped.
        b.expl(0x0018, 0x9087, "FD", std::string(12, '\0')).expl(0x0008, 0x0060, "CS", "CT");
        cases.push_back({"misaligned FD", b, {DC3TAG(0x0008, 0x0005), DC3TAG(0x0008, 0x0060)}});
    }
    {  // odd US length
        Bytes b = start();
        // Three bytes cannot be split into 16-bit numbers. The next element then starts at an odd
        // offset, and the reader must not round the length.
        b.expl(0x0028, 0x0010, "US", std::string(3, '\1')).expl(0x0008, 0x0060, "CS", "CT");
        cases.push_back({"odd US", b, {DC3TAG(0x0008, 0x0005), DC3TAG(0x0008, 0x0060)}});
    }
    {  // text length past the end of the file
        Bytes b = start();
        // Claims 1000 bytes where only five follow; the element is dropped and the one before it
        // stays.
        b.tag(0x0010, 0x0010).raw("PN").u16(1000).raw("short");
        cases.push_back({"text past the end", b, {DC3TAG(0x0008, 0x0005)}});
    }
    {  // absurd lengths: 4 GB text (explicit long form via UT) and numbers
        Bytes b = start();
        // Unlike text, a binary value of this kind stays in the data set although just four of its
        // claimed bytes exist.
        b.explLong(0x0028, 0x3006, "OW", 0xFFFFFFF0u).raw("abcd");
        cases.push_back({"4 GB OW", b, {DC3TAG(0x0008, 0x0005), DC3TAG(0x0028, 0x3006)}});
    }
    {
        Bytes b;
        b.impl(0x0008, 0x0005, "ISO_IR 100");
        b.tag(0x0018, 0x1020).u32(0xFFFFFFF0u).raw("V1.0");  // LO claiming 4 GB
        cases.push_back({"4 GB implicit", b, {DC3TAG(0x0008, 0x0005)}});
    }
    {  // undefined length on a text VR, then a normal element
        Bytes b;
        b.impl(0x0008, 0x0005, "ISO_IR 100");
        // A text value cannot have an undefined length. The element is expected to remain, and the
        // one after it must be read as usual.
        b.tag(0x0008, 0x0060).u32(DC3_UNDEFINED_LENGTH);
        b.impl(0x0010, 0x0010, "Doe^John");
        cases.push_back(
            {"undefined text", b, {DC3TAG(0x0008, 0x0005), DC3TAG(0x0008, 0x0060), DC3TAG(0x0010, 0x0010)}});
    }
    {  // undefined-length UN holding implicit items
        Bytes b = start();
        // The content of such a UN element is in implicit form even though the file around it is
        // explicit, and the delimiters mark its end. The name added after it checks that explicit
        // reading resumes.
        b.explLong(0x0009, 0x1001, "UN", DC3_UNDEFINED_LENGTH)
            .tag(0xFFFE, 0xE000)
            .u32(DC3_UNDEFINED_LENGTH)
            .impl(0x0008, 0x0060, "MR")
            .tag(0xFFFE, 0xE00D)
            .u32(0)
            .tag(0xFFFE, 0xE0DD)
            .u32(0);
        b.expl(0x0010, 0x0010, "PN", "Doe^John");
        cases.push_back({"undefined UN", b, {DC3TAG(0x0008, 0x0005), DC3TAG(0x0009, 0x1001), DC3TAG(0x0010, 0x0010)}});
    }
    {  // newer VRs with the long header form (UC, UR, OV): kept, the stream stays in step
        Bytes b = start();
        b.expl(0x0008, 0x0119, "UC", "long code value ")
            .expl(0x0008, 0x0120, "UR", "http://x/ ")
            .expl(0x0018, 0x9478, "OV", std::string(8, '\1'))  // not in every dictionary: any tag will do
            .expl(0x0010, 0x0010, "PN", "Doe^John");
        cases.push_back({"newer VRs",
                         b,
                         {DC3TAG(0x0008, 0x0005), DC3TAG(0x0008, 0x0119), DC3TAG(0x0008, 0x0120),
                          DC3TAG(0x0010, 0x0010), DC3TAG(0x0018, 0x9478)}});
    }
    {  // sequences nested 5000 deep, then an element
        Bytes b = start();
        // Each level adds a 12-byte sequence header and an 8-byte item header, about 100,000 bytes
        // in all. A reader that recursed without a limit could exhaust the stack here.
        for (int i = 0; i < 5000; ++i)
            b.explLong(0x0008, 0x1115, "SQ", DC3_UNDEFINED_LENGTH).tag(0xFFFE, 0xE000).u32(DC3_UNDEFINED_LENGTH);
        // Closes the levels from the inside out, the item before its sequence. These have to be
        // consumed for the name behind them to be found at the top level.
        for (int i = 0; i < 5000; ++i) b.tag(0xFFFE, 0xE00D).u32(0).tag(0xFFFE, 0xE0DD).u32(0);
        b.expl(0x0010, 0x0010, "PN", "Doe^John");
        cases.push_back({"deep nesting", b, {DC3TAG(0x0008, 0x0005), DC3TAG(0x0008, 0x1115), DC3TAG(0x0010, 0x0010)}});
    }
    {  // unterminated undefined-length sequence at the end
        Bytes b = start();
        b.explLong(0x0008, 0x1115, "SQ", DC3_UNDEFINED_LENGTH).tag(0xFFFE, 0xE000).u32(DC3_UNDEFINED_LENGTH);
        b.expl(0x0008, 0x1150, "UI", "1.2\0"s);
        // The sequence runs into the end of the file: it is dropped.
        cases.push_back({"unterminated", b, {DC3TAG(0x0008, 0x0005)}});
    }
    {  // "DICM" without the preamble: the meta group follows it
        Bytes b;
        // The explicit size keeps the padding NUL: 17 characters and one NUL make 18. The UID
        // names implicit little endian, which is why the next element is written with impl.
        b.raw("DICM").expl(0x0002, 0x0010, "UI", std::string("1.2.840.10008.1.2\0", 18));
        b.impl(0x0008, 0x0060, "CT");
        cases.push_back({"no preamble", b, {DC3TAG(0x0002, 0x0010), DC3TAG(0x0008, 0x0060)}});
    }
    {  // Part-10 file cut inside the meta group
        Bytes b;
        b.preambleMeta("1.2.840.10008.1.2.1");
        // Seven bytes less cuts into the value of the last meta element, the transfer syntax, so
        // only the group length is left.
        b.b.resize(b.b.size() - 7);
        cases.push_back({"cut meta", b, {DC3TAG(0x0002, 0x0000)}});
    }
    {  // unknown transfer syntax: stays explicit little endian
        Bytes b;
        b.preambleMeta("1.2.3.4.5.6");
        b.expl(0x0008, 0x0060, "CS", "CT");
        cases.push_back(
            {"unknown syntax", b, {DC3TAG(0x0002, 0x0000), DC3TAG(0x0002, 0x0010), DC3TAG(0x0008, 0x0060)}});
    }
    {  // deflated syntax whose data is not deflate
        Bytes b;
        // The meta group itself is never compressed, so both of its elements are read before
        // inflating fails.
        b.preambleMeta("1.2.840.10008.1.2.1.99");
        b.raw("this is not deflate data at all, nope");
        cases.push_back({"bad deflate", b, {DC3TAG(0x0002, 0x0000), DC3TAG(0x0002, 0x0010)}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int result = -1;
        auto ds = ReadBytes(c.bytes.b, &result);
        // Either result is accepted, as a damaged file may be refused or partly read. What counts
        // is the list of tags below.
        EXPECT_TRUE(result == 0 || result == 1);
        std::vector<uint32_t> tags;
        for (DC3Attribute* a = ds->First(); a; a = ds->NextAttribute()) tags.push_back(a->GetTag().Value());
        EXPECT_EQ(tags, c.expectTags);
    }
}

TEST(DC3Reader, TruncatedFilesKeepWhatWasRead) {
    const std::string ct = dicomtest::PydicomFile("CT_small.dcm");
    if (ct.empty()) GTEST_SKIP() << "python3-pydicom test files not installed";
    std::ifstream f(ct, std::ios::binary);
    const std::vector<uint8_t> whole((std::istreambuf_iterator<char>(f)), {});
    auto full = Read(ct);
    uint32_t previous = 0;
    // The cuts must stay in rising order, because each count is compared with the one before. The
    // first lies inside the 128-byte preamble, where there is no element to find yet.
    for (size_t cut : {size_t(100), size_t(140), size_t(400), size_t(900), whole.size() / 2, whole.size() - 1}) {
        SCOPED_TRACE(cut);
        int result = -1;
        auto ds = ReadBytes(std::vector<uint8_t>(whole.begin(), whole.begin() + long(cut)), &result);
        // Even a file cut this early counts as read; the loss shows only in the number of
        // elements.
        EXPECT_EQ(result, 1);
        EXPECT_GE(ds->Count(), previous);
        EXPECT_LE(ds->Count(), full->Count());
        previous = ds->Count();
        if (cut == whole.size() / 2) {  // inside the pixel data: a large value is kept
            EXPECT_NE(ds->FindAttribute(DC3TAG(0x7FE0, 0x0010)), nullptr);
        }
    }
    // Cut in the trailing padding (read into memory): only that element is lost.
    EXPECT_EQ(previous, full->Count() - 1);
}

// Damaged copies of real files: every read ends, nothing crashes, and whatever
// was read can be written again.
TEST(DC3Reader, SurvivesDamagedFiles) {
    const char* names[] = {"CT_small.dcm", "rtplan.dcm", "JPEG-lossy.dcm", "MR_small_bigendian.dcm", "image_dfl.dcm"};
    uint32_t seed = 12345;
    // A small generator with a fixed seed, so each run damages the files in the same way and a
    // failure can be repeated. The low bits of such a generator repeat quickly, hence the shift.
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    unsigned files = 0;
    for (const char* name : names) {
        const std::string path = dicomtest::PydicomFile(name);
        if (path.empty()) continue;
        std::ifstream f(path, std::ios::binary);
        const std::vector<uint8_t> whole((std::istreambuf_iterator<char>(f)), {});
        const size_t span = std::min<size_t>(whole.size(), 4096);  // the header, where lengths live
        for (int round = 0; round < 60; ++round) {
            std::vector<uint8_t> bytes = whole;
            // One to eight damaged places per copy; the same place may be hit twice.
            const int flips = 1 + int(next() % 8);
            for (int k = 0; k < flips; ++k) {
                const size_t at = next() % span;
                // A random byte, a byte of all ones, which makes lengths huge, or a flipped top
                // bit, which turns 0x02 into 0x82.
                switch (next() % 3) {
                case 0: bytes[at] = uint8_t(next()); break;
                case 1: bytes[at] = 0xFF; break;
                default: bytes[at] ^= 0x80; break;
                }
            }
            // Rounds 0, 7, 14 and so on up to 56, nine in all, also cut the copy short, possibly
            // down to nothing.
            if (round % 7 == 0) bytes.resize(next() % bytes.size());
            const std::string damaged = dicomtest::WriteTempFile("damaged.dcm", bytes);
            DC3ListofAttributes ds;
            const int r = ReadDicomFile(damaged.c_str(), &ds);
            EXPECT_TRUE(r == 0 || r == 1);
            std::ostringstream dump;
            // Printing touches the header and value of each element, so a wrong length or count
            // left by the reader would show here.
            for (DC3Attribute* a = ds.First(); a; a = ds.NextAttribute()) a->PrintLine(dump);
            // The return value is not checked: this step has to finish, not to succeed.
            SaveDataSet((dicomtest::TempDir() / "damaged_out.dcm").c_str(), nullptr, &ds, damaged.c_str());
            ++files;
        }
    }
    // With none of the samples installed this fails and does not skip.
    EXPECT_GT(files, 0u);
}

// The text dump of a real file, line by line as the toolkit prints it.
TEST(DC3Dump, RealFileLines) {
    const std::string ct = dicomtest::PydicomFile("CT_small.dcm");
    if (ct.empty()) GTEST_SKIP() << "python3-pydicom test files not installed";
    auto ds = Read(ct);
    // Gives an empty string when the element is missing, so the comparison fails with a readable
    // message instead of a null access.
    auto line = [&](uint16_t g, uint16_t e) {
        std::ostringstream s;
        DC3Attribute* a = ds->FindAttribute(DC3Tag(g, e));
        if (a) a->PrintLine(s);
        return s.str();
    };
    auto values = [&](uint16_t g, uint16_t e) {
        std::ostringstream s;
        if (DC3Attribute* a = ds->FindAttribute(DC3Tag(g, e))) a->PrintValues(s);
        return s.str();
    };
    EXPECT_EQ(line(0x0028, 0x0010), "(0028,0010) US Rows \t VR=<US>   VL=<2>  [128]\n");
    // VL is printed in hex: the text has 8 + 1 + 7 + 1 + 5 = 22 characters, which is 16 in hex. In
    // the same way 8000 below stands for 32768 bytes, and c for 12.
    EXPECT_EQ(line(0x0008, 0x0008), "(0008,0008) CS ImageType \t VR=<CS>   VL=<16>  <ORIGINAL\\PRIMARY\\AXIAL> \n");
    EXPECT_EQ(values(0x0008, 0x0016), "[CT Image Storage]");
    EXPECT_EQ(values(0x0002, 0x0001), "00,01");
    EXPECT_EQ(line(0x7FE0, 0x0010), "(7fe0,0010) OX PixelData \t VR=<OW>   VL=<8000>  \n");
    // The element is found, but its value is not printed, just as the line above ends after the
    // length.
    EXPECT_EQ(values(0x7FE0, 0x0010), "");
    EXPECT_EQ(values(0x0028, 0x0030), "0.661468\\0.661468");
    EXPECT_EQ(line(0x0009, 0x0010), "(0009,0010) LO PrivateCreator \t VR=<LO>   VL=<c>  <GEMS_IDEN_01> \n");
}

// More than 65,535 numbers: every value is kept and the next element is read in step.
TEST(DC3Reader, LongNumberValuesStayInStep) {
    // The values are one more than a 16-bit counter can hold, so a count kept in 16 bits would
    // wrap to 1 and the reader would lose its place.
    Bytes b;
    b.impl(0x0008, 0x0005, "ISO_IR 100");
    // 65537 values of 2 bytes each make 131074.
    b.tag(0x0028, 0x3006).u32(131074);  // LUT Data: XO in the dictionary, read as OW in implicit files
    // The cast wraps at the end: the last value, for i = 65536, is written as 0.
    for (uint32_t i = 0; i < 65537; ++i) b.u16(uint16_t(i));
    b.tag(0x0028, 0x0106).u32(131075);  // odd length for 16-bit values: skipped
    // All 131075 bytes must be passed over; being one byte off would garble every element after
    // this one.
    b.zeros(131075);
    b.tag(0x0028, 0x1101).u32(131074);  // Red Palette Descriptor (XS): 65537 values
    for (uint32_t i = 0; i < 65537; ++i) b.u16(7);
    // A short text at the very end, found only if each of the long values before it was stepped
    // over exactly.
    b.impl(0x0028, 0x2110, "01");
    int result = 0;
    auto ds = ReadBytes(b.b, &result);
    ASSERT_EQ(result, 1);
    // The cast also checks that the dictionary's XS led to the class that holds either signed or
    // unsigned numbers.
    auto* xs = dynamic_cast<DC3USorSS*>(ds->FindAttribute(DC3TAG(0x0028, 0x1101)));
    ASSERT_NE(xs, nullptr);
    EXPECT_EQ(xs->Count(), 65537u);
    EXPECT_EQ(xs->GetValueCount(), 0xFFFF);  // the 16-bit count saturates
    EXPECT_EQ(ds->FindAttribute(DC3TAG(0x0028, 0x0106)), nullptr);
    EXPECT_NE(ds->FindAttribute(DC3TAG(0x0028, 0x3006)), nullptr);
    EXPECT_STREQ(ds->GetText(DC3TAG(0x0028, 0x2110), ""), "01");
}
