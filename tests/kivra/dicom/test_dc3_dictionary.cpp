/*
 * Checks the tables that turn a tag or a UID into a VR, a keyword, a multiplicity or a name, and
 * the printed forms of a tag. Standard elements are found by tag alone. Private ones also need a
 * DC3PrivateCreators filled beforehand with the creator elements, since a private tag says only
 * which block it lies in, and the creator says what that block means. Some tests sample telling
 * rows, others walk a whole table up to its closing null row to check rules that hold for each
 * entry.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <tuple>
#include <sstream>
#include <string>
#include "kivra/dicom/DC3Dictionary.h"
#include "kivra/dicom/DC3PrivateCreators.h"
#include "kivra/dicom/DC3PrivateDictionary.h"
#include "kivra/dicom/DC3Tag.h"

namespace {
// Building a std::string from a null pointer is undefined behaviour; as "(null)" a missing text
// fails the comparison instead.
std::string Str(const char* s) { return s ? s : "(null)"; }
}  // namespace

TEST(DC3Dictionary, TellingRowsAndFallbacks) {
    struct Case {
        uint16_t g, e;
        const char* vr;
        const char* keyword;
        uint16_t vmMin, vmMax;
    };
    // Some expected VRs are marks of the table and not VRs a file can hold: XS, XO and OX stand
    // where the tag alone does not settle the VR, NONE where the element has none. A vmMax of
    // 0xFFFF is an open upper end, so LUTData takes 1 to n values.
    const Case cases[] = {
        {0x0028, 0x3006, "XO", "LUTData", 1, 0xFFFF},
        {0x0018, 0x9810, "XS", "ZeroVelocityPixelValue", 1, 1},
        {0x6000, 0x3000, "OX", "OverlayData", 1, 1},
        {0x6012, 0x3000, "OX", "OverlayData", 1, 1},  // repeating group masked to 6000
        {0x5004, 0x0010, "US", "NumberOfPoints", 1, 1},
        {0x0010, 0x1010, "AS", "PatientAge", 1, 1},
        {0x7FE0, 0x0010, "OX", "PixelData", 1, 1},
        {0x7FE0, 0x0008, "OF", "FloatPixelData", 1, 1},
        {0x7FE0, 0x0009, "OD", "DoubleFloatPixelData", 1, 1},  // PS3.6 2022a keyword
        {0x0002, 0x0017, "AE", "SendingApplicationEntityTitle", 1, 1},
        {0x0002, 0x0102, "OB", "PrivateInformation", 1, 1},
        {0x0080, 0x0013, "SQ", "ReferencedSurfaceDataSequence", 1, 1},
        {0xFFFA, 0xFFFA, "SQ", "DigitalSignaturesSequence", 1, 1},
        {0xFFFC, 0xFFFC, "OB", "DataSetTrailingPadding", 1, 1},
        {0xFFFE, 0xE000, "NONE", "Item", 1, 1},
        {0xFFFE, 0xE0DD, "NONE", "SequenceDelimitationItem", 1, 1},
        {0x0000, 0x0000, "UL", "CommandGroupLength", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.g << "," << c.e);
        const DC3DictEntry* e = DC3Dictionary::Find(DC3Tag(c.g, c.e));
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(Str(e->vr), c.vr);
        EXPECT_EQ(Str(e->keyword), c.keyword);
        EXPECT_EQ(e->vmMin, c.vmMin);
        EXPECT_EQ(e->vmMax, c.vmMax);
    }
    // Odd and out-of-range repeating groups find nothing of their own.
    EXPECT_EQ(DC3Dictionary::Find(DC3Tag(0x6020, 0x3000)), nullptr);
    // Element 0000 without entry is a group length; FindKeyword has no fallback.
    EXPECT_EQ(Str(DC3Dictionary::GetVR(DC3Tag(0x0009, 0x0000))), "UL");
    EXPECT_EQ(Str(DC3Dictionary::GetKeyword(DC3Tag(0x0009, 0x0000))), "GroupLength");
    EXPECT_EQ(DC3Dictionary::FindKeyword(DC3Tag(0x0009, 0x0000)), nullptr);
    // The fallback is for element 0000; this other element of the same odd group yields null.
    EXPECT_EQ(DC3Dictionary::GetVR(DC3Tag(0x0009, 0x0001)), nullptr);
    EXPECT_EQ(Str(DC3GroupLengthTable::GetVR(0)), "UL");
    EXPECT_EQ(DC3GroupLengthTable::GetKeyword(1), nullptr);
    // The library form carries the group in the low half.
    EXPECT_EQ(DC3Tag(0x00107FE0u).group, 0x7FE0);
    // Group 7FE0 in the low half and element 0010 in the high half give 0x00107FE0. Comparing such
    // numbers would therefore sort by element first, which is not tag order.
    EXPECT_EQ(DC3TAG(0x7FE0, 0x0010), 0x00107FE0u);
}

TEST(DC3Dictionary, CommandGroupAndCounts) {
    unsigned command = 0, total = 0;
    // A row with a null vr ends the table and is not part of the count.
    for (const DC3DictEntry* e = g_dc3StandardDictionary; e->vr; ++e) {
        ++total;
        command += e->group == 0x0000;
    }
    EXPECT_EQ(total, g_dc3StandardDictionaryCount);
    EXPECT_EQ(command, 46u);
    // Generated from DICOM 2022a: a later edition than the 3,876 rows of the
    // original table, so it must hold at least as many.
    EXPECT_GE(total, 3876u);
}

// Second real source: DCMTK's dicom.dic must agree with ours on the VR of
// every plain (non-repeating, non-ambiguous) element both know.
TEST(DC3Dictionary, AgreesWithDcmtkDictionary) {
    std::ifstream f("/usr/share/libdcmtk17/dicom.dic");
    if (!f) GTEST_SKIP() << "DCMTK dictionary not installed";
    // Columns are separated by tabs: tag, two-letter VR, keyword, multiplicity and a source that
    // starts with DICOM. A tag with a range in either half does not match the four hex digits,
    // which keeps repeating groups out.
    const std::regex row(R"(^\(([0-9A-F]{4}),([0-9A-F]{4})\)\t([A-Za-z]{2})\t(\S+)\t\S+\t(DICOM\S*))");
    std::string line;
    unsigned compared = 0, mismatched = 0;
    std::ostringstream diffs;
    while (std::getline(f, line)) {
        std::smatch m;
        if (!std::regex_search(line, m, row)) continue;
        const std::string vr = m[3];
        if (std::islower(uint8_t(vr[0]))) continue;  // DCMTK's pseudo VRs
        const DC3Tag t(uint16_t(std::stoul(m[1], nullptr, 16)), uint16_t(std::stoul(m[2], nullptr, 16)));
        const DC3DictEntry* e = DC3Dictionary::Find(t);
        // Left out are tags our table lacks and rows without a single VR to compare: NONE fails
        // the two-letter test, the X test covers XS and XO, and OX is named by itself.
        if (!e || std::string(e->vr).size() != 2 || e->vr[0] == 'X' || !std::strcmp(e->vr, "OX")) continue;
        ++compared;
        if (vr != e->vr) {
            ++mismatched;
            diffs << line << " vs " << e->vr << "\n";
        }
    }
    // Without a lower bound the test would pass when no line matched the pattern, since nothing
    // compared means nothing mismatched.
    EXPECT_GT(compared, 3500u);
    EXPECT_LE(mismatched, 5u) << diffs.str();
}

TEST(DC3PrivateDictionary, CreatorsAndTellingRows) {
    // The table's form: private (odd) groups, element bytes, one row per
    // (creator, group, element), creators kept with their inner blanks.
    std::set<std::tuple<std::string, uint16_t, uint16_t>> keys;
    unsigned oneOne = 0, oneN = 0;
    for (const DC3PrivateEntry* e = g_dc3PrivateDictionary; e->vr; ++e) {
        SCOPED_TRACE(e->creator);
        EXPECT_NE(std::string(e->creator), "");
        EXPECT_EQ(e->group % 2, 1);
        // A row holds just the low byte of the element; the high byte is the block, which each
        // data set assigns by its creator elements.
        EXPECT_LE(e->element, 0xFF);
        EXPECT_LE(e->vmMin, e->vmMax);
        EXPECT_TRUE(keys.insert({e->creator, e->group, e->element}).second)
            << std::hex << e->group << "," << e->element;
        oneOne += e->vmMin == 1 && e->vmMax == 1;
        oneN += e->vmMin == 1 && e->vmMax == 0xFFFF;
    }
    EXPECT_GT(keys.size(), 400u);
    EXPECT_GT(oneOne, oneN);

    DC3PrivateCreators creators;
    // A creator at element 0010 reserves 1000 to 10FF of its group, so (0003,1008) is looked up as
    // byte 08 under this creator.
    creators.Add(DC3Tag(0x0003, 0x0010), "SIEMENS ISI");
    const DC3PrivateEntry* isi = DC3PrivateDictionary::Find(DC3Tag(0x0003, 0x1008), &creators);
    ASSERT_NE(isi, nullptr);
    EXPECT_EQ(Str(isi->vr), "US");
    EXPECT_EQ(Str(isi->keyword), "ISICommandField");

    // Element 0011 reserves 1100 to 11FF: (0019,1116) has block 11 and byte 16. The two blanks
    // inside the creator are part of the key.
    creators.Add(DC3Tag(0x0019, 0x0011), "SIEMENS MR VA0  GEN");
    const DC3PrivateEntry* mr = DC3PrivateDictionary::Find(DC3Tag(0x0019, 0x1116), &creators);
    ASSERT_NE(mr, nullptr);
    EXPECT_EQ(Str(mr->vr), "UL");
    EXPECT_EQ(mr->vmMin, 2);
    EXPECT_EQ(mr->vmMax, 2);

    creators.Add(DC3Tag(0x0009, 0x0010), "SIEMENS CM VA0  CMS");
    EXPECT_EQ(Str(DC3PrivateDictionary::GetKeyword(DC3Tag(0x0009, 0x1010), &creators)), "StorageMode");
}

TEST(DC3PrivateDictionary, CreatorLookupTrimsAndNewestWins) {
    DC3PrivateCreators creators;
    // Trailing blank of the file's creator text is ignored.
    creators.Add(DC3Tag(0x0029, 0x0010), "SIEMENS MED HG ");
    const DC3PrivateEntry* e = DC3PrivateDictionary::Find(DC3Tag(0x0029, 0x1010), &creators);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(Str(e->creator), "SIEMENS MED HG");
    EXPECT_EQ(Str(e->keyword), "ListOfGroupNumbers");
    // A second creator for the same block: the newest is used.
    creators.Add(DC3Tag(0x0029, 0x0010), "SIEMENS MED MG");
    // The block number is the high byte of the element, so 1008 finds the creator at 0010, whereas
    // 1108 asks for one at 0011, which this group was not given.
    EXPECT_EQ(Str(creators.Find(DC3Tag(0x0029, 0x1008))), "SIEMENS MED MG");
    EXPECT_EQ(creators.Find(DC3Tag(0x0029, 0x1108)), nullptr);
    // No creator, no entry.
    EXPECT_EQ(DC3PrivateDictionary::Find(DC3Tag(0x0031, 0x1010), &creators), nullptr);
    creators.Add(DC3Tag(0x0031, 0x0010), nullptr);
    EXPECT_EQ(creators.Find(DC3Tag(0x0031, 0x1010)), nullptr);
}

TEST(DC3Dictionary, UidNames) {
    EXPECT_EQ(Str(GetUidName("1.2.840.10008.5.1.4.1.1.2")), "CT Image Storage");
    EXPECT_EQ(Str(GetUidName("1.2.840.10008.5.1.4.1.1.88.71")), "Acquisition Context SR Storage");
    EXPECT_EQ(Str(GetUidName("1.2.840.10008.1.2.1")), "Explicit VR Little Endian");  // from the syntax table
    EXPECT_EQ(GetUidName("1.2.840.10008.5.1.4.1.1.2 "), nullptr);                    // exact comparison
    EXPECT_EQ(GetUidName(nullptr), nullptr);
    std::set<std::string> uids;
    std::string previous;
    for (const DC3UidName* u = g_dc3UidNames; u->uid; ++u) {
        EXPECT_TRUE(uids.insert(u->uid).second) << u->uid;
        EXPECT_NE(u->name[0], '\0') << u->uid;
        // Rows must be sorted by name in byte order; equal names may stand side by side.
        EXPECT_LE(previous, std::string(u->name));
        previous = u->name;
    }
    EXPECT_EQ(uids.size(), g_dc3UidNameCount);
    EXPECT_EQ(uids.count("1.2.840.10008.1.2"), 0u);  // syntaxes are not in this table
}

TEST(DC3Tag, PrintForms) {
    std::ostringstream s;
    DC3Tag(0x0008, 0x0060).Print(s);
    s << 10;  // the stream is back to decimal with blank fill
    // If Print left the stream in hex, the 10 would come out as a.
    EXPECT_EQ(s.str(), "(0008,0060) 10");

    struct Case {
        DC3Tag tag;
        const char* withVR;
        const char* name;
    };
    DC3PrivateCreators creators;
    creators.Add(DC3Tag(0x0029, 0x0010), "SIEMENS MED HG");
    // PrintWithVR gets no creators, so private data elements show un and no keyword; PrintName
    // does get them. The ? marks a name that is only required not to be empty. (0029,1099) prints
    // Private even though its block has a creator, while an unknown standard tag prints (unknown).
    const Case cases[] = {
        {DC3Tag(0x7FE0, 0x0010), "(7fe0,0010) OX PixelData ", "PixelData"},
        {DC3Tag(0x0029, 0x0010), "(0029,0010) LO PrivateCreator ", "PrivateCreator"},
        {DC3Tag(0x0029, 0x0000), "(0029,0000) UL GroupLength ", "GroupLength"},
        {DC3Tag(0x0029, 0x1008), "(0029,1008) un  ", "?"},
        {DC3Tag(0x0029, 0x1099), "(0029,1099) un  ", "Private"},
        {DC3Tag(0x0008, 0x0009), "(0008,0009)   ", "(unknown)"},
    };
    for (const Case& c : cases) {
        std::ostringstream a, b;
        c.tag.PrintWithVR(a);
        EXPECT_EQ(a.str(), c.withVR);
        c.tag.PrintName(b, &creators);
        if (std::string(c.name) != "?") EXPECT_EQ(b.str(), c.name);
        else EXPECT_FALSE(b.str().empty());
    }
}
