/*
 * Looks up DICOM tags in the standard and private tables and compares the rows with known values,
 * with fixed counts and, where it is installed, with DCMTK's dictionary. Whole tables are walked
 * up to an end row whose vr, or uid for the UID names, is null. A private lookup needs a
 * DC3PrivateCreators object filled beforehand, because the same private tag means different things
 * under different creators. The last test prints tags and uses such an object to name the private
 * ones.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include "kivra/dicom/DC3Dictionary.h"
#include "kivra/dicom/DC3PrivateCreators.h"
#include "kivra/dicom/DC3PrivateDictionary.h"
#include "kivra/dicom/DC3Tag.h"

namespace {
// Makes EXPECT_EQ compare the characters and not the pointers, and turns a null result into a
// readable failure instead of undefined behaviour in std::string.
std::string Str(const char* s) { return s ? s : "(null)"; }
}

TEST(DC3Dictionary, TellingRowsAndFallbacks)
{
    // A vmMax of 0xFFFF means there is no upper limit, as in the 1-n of LUTData. XO, XS, OX and
    // NONE are codes of this table, not VRs of the standard; XS, for one, marks a tag that may be
    // US or SS.
    struct Case { uint16_t g, e; const char* vr; const char* keyword; uint16_t vmMin, vmMax; };
    const Case cases[] = {
        {0x0028, 0x3006, "XO", "LUTData", 1, 0xFFFF},
        {0x0018, 0x9810, "XS", "ZeroVelocityPixelValue", 1, 1},
        {0x6000, 0x3000, "OX", "OverlayData", 1, 1},
        {0x6012, 0x3000, "OX", "OverlayData", 1, 1},     // repeating group masked to 6000
        {0x5004, 0x0010, "US", "NumberOfPoints", 1, 1},
        {0x0010, 0x1010, "AS", "PatientAge", 1, 1},
        {0x7FE0, 0x0010, "OX", "PixelData", 1, 1},
        {0x7FE0, 0x0008, "OF", "FloatPixelData", 1, 1},
        {0x7FE0, 0x0009, "OD", "DoubleFloatPixelData", 1, 1},   // PS3.6 2022a keyword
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
        // Adds the tag in hex to a failure message, since the line number is the same for every
        // row.
        SCOPED_TRACE(testing::Message() << std::hex << c.g << "," << c.e);
        const DC3DictEntry* e = DC3Dictionary::Find(DC3Tag(c.g, c.e));
        // ASSERT leaves the test here, so the lines below never follow a null entry.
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
    // Code that needs an answer for group lengths must use GetVR or GetKeyword, since Find-style
    // calls report only real rows.
    EXPECT_EQ(DC3Dictionary::FindKeyword(DC3Tag(0x0009, 0x0000)), nullptr);
    EXPECT_EQ(DC3Dictionary::GetVR(DC3Tag(0x0009, 0x0001)), nullptr);
    // This table is asked with the element number alone: 0 has an answer and 1 has none.
    EXPECT_EQ(Str(DC3GroupLengthTable::GetVR(0)), "UL");
    EXPECT_EQ(DC3GroupLengthTable::GetKeyword(1), nullptr);
    // The library form carries the group in the low half.
    EXPECT_EQ(DC3Tag(0x00107FE0u).group, 0x7FE0);
    // The macro and the constructor must agree on this layout: group 7FE0 in the low 16 bits and
    // element 0010 in the high ones.
    EXPECT_EQ(DC3TAG(0x7FE0, 0x0010), 0x00107FE0u);
}

TEST(DC3Dictionary, CommandGroupAndCounts)
{
    unsigned command = 0, total = 0;
    // The end row is not counted, so g_dc3StandardDictionaryCount must leave it out as well.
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
TEST(DC3Dictionary, AgreesWithDcmtkDictionary)
{
    std::ifstream f("/usr/share/libdcmtk17/dicom.dic");
    if (!f)
        GTEST_SKIP() << "DCMTK dictionary not installed";
    // The groups are tag group, tag element, VR and keyword. Four plain hex digits are required on
    // each side of the comma, so rows that cover a range of groups don't match, and the last
    // column must begin with DICOM.
    const std::regex row(R"(^\(([0-9A-F]{4}),([0-9A-F]{4})\)\t([A-Za-z]{2})\t(\S+)\t\S+\t(DICOM\S*))");
    std::string line;
    unsigned compared = 0, mismatched = 0;
    std::ostringstream diffs;
    while (std::getline(f, line)) {
        std::smatch m;
        if (!std::regex_search(line, m, row))
            continue;
        const std::string vr = m[3];
        if (std::islower(uint8_t(vr[0])))
            continue;   // DCMTK's pseudo VRs
        const DC3Tag t(uint16_t(std::stoul(m[1], nullptr, 16)), uint16_t(std::stoul(m[2], nullptr, 16)));
        const DC3DictEntry* e = DC3Dictionary::Find(t);
        // Leaves out tags our table doesn't know and rows whose VR is a table code: NONE fails the
        // length test, XS and XO begin with X, and OX is named outright.
        if (!e || std::string(e->vr).size() != 2 || e->vr[0] == 'X' || !std::strcmp(e->vr, "OX"))
            continue;
        ++compared;
        if (vr != e->vr) {
            ++mismatched;
            diffs << line << " vs " << e->vr << "\n";
        }
    }
    // Without this floor, a change in the layout of DCMTK's file could leave nothing to compare
    // and the test would still pass.
    EXPECT_GT(compared, 3500u);
    // A few differences between the two dictionaries are tolerated; the differing rows are printed
    // when there are more than five.
    EXPECT_LE(mismatched, 5u) << diffs.str();
}

TEST(DC3PrivateDictionary, CreatorsAndTellingRows)
{
    // Counts rows under the exact creator text, so "SPI RELEASE 1" and "SPI Release 1" stay two
    // creators.
    std::map<std::string, unsigned> perCreator;
    unsigned oneOne = 0, oneN = 0;
    for (const DC3PrivateEntry* e = g_dc3PrivateDictionary; e->vr; ++e) {
        ++perCreator[e->creator];
        oneOne += e->vmMin == 1 && e->vmMax == 1;
        oneN += e->vmMin == 1 && e->vmMax == 0xFFFF;
        // Private rows hold only the low byte of the element, because the high byte is the block a
        // creator happens to reserve in a given file.
        EXPECT_LE(e->element, 0xFF);
    }
    EXPECT_EQ(perCreator.size(), 26u);
    // Every creator with at least the entries of the original table, in exactly its groups.
    struct Creator { const char* name; unsigned entries; std::set<uint16_t> groups; };
    // The entry counts are lower limits, but the group sets must match exactly, so a row added in
    // a new group needs a change here too.
    const Creator creatorsTable[] = {
        {"SIEMENS ISI", 40, {0x0003, 0x0009, 0x0011, 0x0031, 0x0055, 0x0193, 0x0307, 0x0309, 0x4009}},
        {"SPI RELEASE 1", 7, {0x0009, 0x0011}},
        {"SPI Release 1", 7, {0x0009, 0x0011}},
        {"SPI", 7, {0x0009, 0x0011}},
        {"SIEMENS MED", 16, {0x0009, 0x0021, 0x7001, 0x7003, 0x7005}},
        {"SIEMENS CM VA0  CMS", 51, {0x0009, 0x0011, 0x0013, 0x0019, 0x0021, 0x0029, 0x0051, 0x6021}},
        {"SIEMENS CM VA0  LAB", 8, {0x0009}},
        {"SIENET", 6, {0x0009, 0x0095, 0x0099}},
        {"ISI", 1, {0x0009}},
        {"SIEMENS RIS", 13, {0x0011, 0x0031, 0x0033}},
        {"SIEMENS DLR.01", 41, {0x0019, 0x0041}},
        {"SIEMENS CM VA0  ACQU", 4, {0x0019}},
        {"SIEMENS CT VA0  GEN", 13, {0x0019, 0x0021}},
        {"SIEMENS CT VA0  COAD", 15, {0x0019}},
        {"SIEMENS MR VA0  GEN", 53, {0x0019, 0x0021}},
        {"SIEMENS MR VA0  COAD", 39, {0x0019}},
        {"SIEMENS CT VA0  RAW", 2, {0x0021}},
        {"SIEMENS MR VA0  RAW", 17, {0x0021}},
        {"SIEMENS MED MG", 8, {0x0029}},
        {"SIEMENS MED HG", 8, {0x0029}},
        {"CAMTRONICS", 6, {0x0029}},
        {"ISG shadow", 3, {0x0029}},
        {"MERGE TECHNOLOGIES, INC.", 1, {0x0009}},
        {"SPI-P-GV-CT Release 1", 54, {0x0009, 0x0019, 0x0021, 0x0029}},
        {"TOSHIBA_MEC_1.0", 15, {0x0009, 0x0011, 0x0019, 0x0021, 0x7FF1}},
        {"TOSHIBA_MEC_CT_1.0", 26, {0x0019, 0x7FF1}},
    };
    for (const Creator& c : creatorsTable) {
        SCOPED_TRACE(c.name);
        std::set<uint16_t> groups;
        for (const DC3PrivateEntry* e = g_dc3PrivateDictionary; e->vr; ++e)
            if (std::string(e->creator) == c.name)
                groups.insert(e->group);
        // Indexing the map adds a 0 for a name it lacks, so a missing creator fails this line. The
        // check of the map's size has to come before the loop for the same reason.
        EXPECT_GE(perCreator[c.name], c.entries);
        EXPECT_EQ(groups, c.groups);
    }
    EXPECT_EQ(perCreator.count("SIEMENS CM VA0  CMS"), 1u);   // two blanks kept
    EXPECT_EQ(perCreator["SIEMENS ISI"], 40u);
    EXPECT_EQ(perCreator["TOSHIBA_MEC_CT_1.0"], 26u);
    EXPECT_GT(oneOne, oneN);

    DC3PrivateCreators creators;
    // The creator element (0003,0010) reserves elements 1000 to 10FF of its group, so (0003,1008)
    // is looked up as element 08 of SIEMENS ISI.
    creators.Add(DC3Tag(0x0003, 0x0010), "SIEMENS ISI");
    const DC3PrivateEntry* isi = DC3PrivateDictionary::Find(DC3Tag(0x0003, 0x1008), &creators);
    ASSERT_NE(isi, nullptr);
    EXPECT_EQ(Str(isi->vr), "US");
    EXPECT_EQ(Str(isi->keyword), "ISICommandField");

    // A creator at element 0011 reserves 1100 to 11FF instead, so (0019,1116) is element 16 of
    // this creator. The block number must not affect which row is found.
    creators.Add(DC3Tag(0x0019, 0x0011), "SIEMENS MR VA0  GEN");
    const DC3PrivateEntry* mr = DC3PrivateDictionary::Find(DC3Tag(0x0019, 0x1116), &creators);
    ASSERT_NE(mr, nullptr);
    EXPECT_EQ(Str(mr->vr), "UL");
    EXPECT_EQ(mr->vmMin, 2);
    EXPECT_EQ(mr->vmMax, 2);

    creators.Add(DC3Tag(0x0009, 0x0010), "SIEMENS CM VA0  CMS");
    EXPECT_EQ(Str(DC3PrivateDictionary::GetKeyword(DC3Tag(0x0009, 0x1010), &creators)), "StorageMode");
}

TEST(DC3PrivateDictionary, CreatorLookupTrimsAndNewestWins)
{
    DC3PrivateCreators creators;
    // Trailing blank of the file's creator text is ignored.
    creators.Add(DC3Tag(0x0029, 0x0010), "SIEMENS MED HG ");
    // The entry carries the table's spelling of the creator, without the trailing blank that was
    // added above.
    const DC3PrivateEntry* e = DC3PrivateDictionary::Find(DC3Tag(0x0029, 0x1010), &creators);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(Str(e->creator), "SIEMENS MED HG");
    EXPECT_EQ(Str(e->keyword), "ListOfGroupNumbers");
    // A second creator for the same block: the newest is used.
    creators.Add(DC3Tag(0x0029, 0x0010), "SIEMENS MED MG");
    EXPECT_EQ(Str(creators.Find(DC3Tag(0x0029, 0x1008))), "SIEMENS MED MG");
    // Element 1108 lies in block 11, which nobody has reserved in this group; the creator of block
    // 10 must not answer for it.
    EXPECT_EQ(creators.Find(DC3Tag(0x0029, 0x1108)), nullptr);
    // No creator, no entry.
    EXPECT_EQ(DC3PrivateDictionary::Find(DC3Tag(0x0031, 0x1010), &creators), nullptr);
    // A null creator text is accepted, but the block still has no creator afterwards.
    creators.Add(DC3Tag(0x0031, 0x0010), nullptr);
    EXPECT_EQ(creators.Find(DC3Tag(0x0031, 0x1010)), nullptr);
}

TEST(DC3Dictionary, UidNames)
{
    EXPECT_EQ(Str(GetUidName("1.2.840.10008.5.1.4.1.1.2")), "CT Image Storage");
    EXPECT_EQ(Str(GetUidName("1.2.840.10008.5.1.4.1.1.88.71")), "Acquisition Context SR Storage");
    EXPECT_EQ(Str(GetUidName("1.2.840.10008.1.2.1")), "Explicit VR Little Endian");   // from the syntax table
    EXPECT_EQ(GetUidName("1.2.840.10008.5.1.4.1.1.2 "), nullptr);   // exact comparison
    EXPECT_EQ(GetUidName(nullptr), nullptr);
    // Walks the whole table for three rules: no UID occurs twice, no name is empty, and the rows
    // are ordered by name. Equal names may follow each other, and the first row is compared with
    // an empty string.
    std::set<std::string> uids;
    std::string previous;
    for (const DC3UidName* u = g_dc3UidNames; u->uid; ++u) {
        EXPECT_TRUE(uids.insert(u->uid).second) << u->uid;
        EXPECT_NE(u->name[0], '\0') << u->uid;
        EXPECT_LE(previous, std::string(u->name));
        previous = u->name;
    }
    EXPECT_EQ(uids.size(), g_dc3UidNameCount);
    EXPECT_EQ(uids.count("1.2.840.10008.1.2"), 0u);   // syntaxes are not in this table
}

TEST(DC3Tag, PrintForms)
{
    std::ostringstream s;
    DC3Tag(0x0008, 0x0060).Print(s);
    // If Print left the stream in hex, this would come out as "a".
    s << 10;   // the stream is back to decimal with blank fill
    EXPECT_EQ(s.str(), "(0008,0060) 10");

    struct Case { DC3Tag tag; const char* withVR; const char* name; };
    DC3PrivateCreators creators;
    creators.Add(DC3Tag(0x0029, 0x0010), "SIEMENS MED HG");
    // PrintWithVR gets no creators, so it prints private data elements as "un" without a name,
    // while PrintName can look them up: (0029,1099) has no row under this creator and becomes
    // "Private". For (0008,0009), both VR and keyword are empty, which leaves only the three
    // blanks.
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
        // A "?" in the table stands for a name that only has to be non-empty, not for the printed
        // text.
        if (std::string(c.name) != "?")
            EXPECT_EQ(b.str(), c.name);
        else
            EXPECT_FALSE(b.str().empty());
    }
}
