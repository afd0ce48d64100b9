// Reading image geometry from data sets, files and client values.
#include <gtest/gtest.h>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcitem.h>
#include <dcmtk/dcmdata/dcsequen.h>

#include "velkor/DicomReading.h"
#include "velkor/ScoutCalculator.h"
#include "velkor/velkor_support.h"

using namespace velkor;
using namespace velkor_test;

namespace {

// A data set with every attribute the reading needs; tests then change one.
DcmDataset CompleteDataset() {
    // The two spacings and the two sizes differ, so a reading that mixes up rows and columns gives
    // wrong numbers instead of passing by chance.
    DcmDataset ds;
    ds.putAndInsertString(DCM_ImageType, "ORIGINAL\\PRIMARY\\AXIAL");
    ds.putAndInsertString(DCM_SOPInstanceUID, "1.2.3.4");
    ds.putAndInsertString(DCM_FrameOfReferenceUID, "1.2.3.9");
    ds.putAndInsertString(DCM_SeriesInstanceUID, "1.2.3.5");
    ds.putAndInsertString(DCM_ImageOrientationPatient, "1\\0\\0\\0\\1\\0");
    ds.putAndInsertString(DCM_ImagePositionPatient, "-10\\-20\\30.5");
    // The first value is the distance between rows, the second the distance between columns.
    ds.putAndInsertString(DCM_PixelSpacing, "0.5\\0.8");
    ds.putAndInsertUint16(DCM_Rows, 256);
    ds.putAndInsertUint16(DCM_Columns, 512);
    return ds;
}

}  // namespace

// Size is pixel count times spacing along the same axis: 512 columns * 0.8 = 409.6 mm and 256 rows
// * 0.5 = 128 mm. Without the swap the width would come out as 512 * 0.5 = 256.
TEST(GeometryReading, CompleteDataSetFillsRecordWithSpacingSwappedAndSizeInMm) {
    DcmDataset ds = CompleteDataset();
    ImageData record;
    std::string series;
    std::vector<std::string> refs;
    ASSERT_TRUE(ExtractImageData(ds, record, series, refs));
    EXPECT_EQ(record.uid, "1.2.3.4");
    EXPECT_EQ(record.frameuid, "1.2.3.9");
    EXPECT_EQ(series, "1.2.3.5");
    EXPECT_FALSE(record.isLocalizer);
    EXPECT_DOUBLE_EQ(record.position[2], 30.5);
    EXPECT_DOUBLE_EQ(record.spacing[0], 0.8);  // between columns: second value
    EXPECT_DOUBLE_EQ(record.spacing[1], 0.5);
    EXPECT_DOUBLE_EQ(record.size[0], 409.6);
    EXPECT_DOUBLE_EQ(record.size[1], 128.0);
    EXPECT_TRUE(refs.empty());
}

// Takes one attribute at a time out of a fresh complete data set, so each failure can come only
// from the missing tag. The series UID counts as required although it is returned outside the
// record.
TEST(GeometryReading, EachRequiredAttributeIsNeeded) {
    for (const DcmTagKey& tag :
         {DCM_ImageType, DCM_SOPInstanceUID, DCM_FrameOfReferenceUID, DCM_ImageOrientationPatient,
          DCM_ImagePositionPatient, DCM_PixelSpacing, DCM_Rows, DCM_Columns, DCM_SeriesInstanceUID}) {
        DcmDataset ds = CompleteDataset();
        ds.findAndDeleteElement(tag);
        ImageData record;
        std::string series;
        std::vector<std::string> refs;
        EXPECT_FALSE(ExtractImageData(ds, record, series, refs)) << tag.toString().c_str();
    }
}

// A match in any one of the three attributes is enough. The rows pin down how each is matched:
// Image Type needs LOCALIZER in capitals, the description accepts "Localizer" and "localizer" but
// not "Scout", and the sequence name accepts "Scout".
TEST(GeometryReading, LocalizerTestLooksAtImageTypeSequenceNameAndDescription) {
    struct Case {
        const char* imageType;
        const char* sequenceName;
        const char* description;
        bool localizer;
    } cases[] = {
        {"ORIGINAL\\PRIMARY\\LOCALIZER", nullptr, nullptr, true},
        {"ORIGINAL\\PRIMARY\\localizer", nullptr, nullptr, false},  // Image Type is case-sensitive
        {"ORIGINAL\\PRIMARY\\AXIAL", nullptr, "Head Localizer", true},
        {"ORIGINAL\\PRIMARY\\AXIAL", "*tfl2d_Scout", nullptr, true},
        {"ORIGINAL\\PRIMARY\\AXIAL", "*se2d1", "fast localizer", true},  // falls through to the description
        {"ORIGINAL\\PRIMARY\\AXIAL", nullptr, "Scout", false},           // only LOCALIZER counts in the description
    };
    for (const Case& c : cases) {
        DcmDataset ds = CompleteDataset();
        // Replaces the AXIAL value from CompleteDataset; the other two attributes are absent
        // there, so a null in the table leaves them out.
        ds.putAndInsertString(DCM_ImageType, c.imageType);
        if (c.sequenceName) ds.putAndInsertString(DCM_SequenceName, c.sequenceName);
        if (c.description) ds.putAndInsertString(DCM_SeriesDescription, c.description);
        ImageData record;
        std::string series;
        std::vector<std::string> refs;
        ASSERT_TRUE(ExtractImageData(ds, record, series, refs));
        EXPECT_EQ(record.isLocalizer, c.localizer) << c.imageType << " / " << (c.sequenceName ? c.sequenceName : "")
                                                   << " / " << (c.description ? c.description : "");
    }
}

// The nine values are the row direction in t[0..2], the column direction in t[3..5] and their
// cross product in t[6..8]. For row (0,1,0) and column (0,0,-1) the x part is 1 * -1 - 0 * 0 = -1,
// giving (-1,0,0).
TEST(GeometryReading, NormalIsRowCrossColumn) {
    struct Case {
        const char* orientation;
        double normal[3];
    } cases[] = {
        {"1\\0\\0\\0\\1\\0", {0, 0, 1}},
        {"0\\1\\0\\0\\0\\-1", {-1, 0, 0}},
        {"1\\0\\0\\0\\0\\-1", {0, 1, 0}},
    };
    for (const Case& c : cases) {
        DcmDataset ds;
        ds.putAndInsertString(DCM_ImageOrientationPatient, c.orientation);
        double t[9] = {};
        ASSERT_TRUE(ReadOrientation(ds, t));
        // Adding 0.0 turns a negative zero, which products such as 0 * -1 yield, into a plain
        // zero.
        for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(t[6 + k] + 0.0, c.normal[k]) << c.orientation;
    }
    DcmDataset shortValue;
    shortValue.putAndInsertString(DCM_ImageOrientationPatient, "1\\0\\0\\0");
    // Filled with 9 so that an entry set to zero can be told from one not written. Four values are
    // given, so index 4 is the first one missing.
    double t[9] = {9, 9, 9, 9, 9, 9, 9, 9, 9};
    EXPECT_FALSE(ReadOrientation(shortValue, t));
    EXPECT_EQ(t[4], 0.0);  // the first missing value is zeroed
    EXPECT_EQ(t[5], 9.0);  // later ones untouched
}

// The first item has both UIDs and the referenced one wins; the second has only its own, which is
// used; the third has neither and adds nothing to the list, not even an empty string.
TEST(GeometryReading, ReferencedImagesTakeReferencedUidElseOwnUid) {
    DcmDataset ds;
    DcmItem* first = nullptr;
    DcmItem* second = nullptr;
    DcmItem* third = nullptr;
    // Item number -2 appends a new item to the sequence, creating the sequence on the first call.
    ASSERT_TRUE(ds.findOrCreateSequenceItem(DCM_ReferencedImageSequence, first, -2).good());
    first->putAndInsertString(DCM_ReferencedSOPInstanceUID, "1.1");
    first->putAndInsertString(DCM_SOPInstanceUID, "9.9");
    ASSERT_TRUE(ds.findOrCreateSequenceItem(DCM_ReferencedImageSequence, second, -2).good());
    second->putAndInsertString(DCM_SOPInstanceUID, "2.2");
    ASSERT_TRUE(ds.findOrCreateSequenceItem(DCM_ReferencedImageSequence, third, -2).good());
    third->putAndInsertString(DCM_ReferencedSOPClassUID, "1.2.840.10008.5.1.4.1.1.2");
    std::vector<std::string> list;
    ReadReferencedImages(ds, list);
    EXPECT_EQ(list, (std::vector<std::string>{"1.1", "2.2"}));
}

// In these literals "\\" is one backslash, so the first input has two in a row and an empty part
// between them. A trailing separator adds no part, and empty input gives an empty list and not a
// list with one empty string.
TEST(GeometryReading, SplitStringKeepsInnerEmptyPartsButNoEmptyLastPart) {
    using L = std::vector<std::string>;
    EXPECT_EQ(SplitString("a\\\\b", '\\'), (L{"a", "", "b"}));
    EXPECT_EQ(SplitString("a\\b\\", '\\'), (L{"a", "b"}));
    EXPECT_EQ(SplitString("\\a", '\\'), (L{"", "a"}));
    EXPECT_EQ(SplitString("", '\\'), L{});
    EXPECT_EQ(SplitString("1.2.3", '\\'), L{"1.2.3"});
}

TEST(GeometryReading, RecordFromValuesKeepsLow16BitsOfSizesAndToleratesShortValues) {
    // 65537 is 0x10001, whose low 16 bits are 1, so the width is 1 * 3 = 3. The height is 10 rows
    // * 2 = 20, with the spacing swapped as when reading a data set.
    ImageData r = RecordFromValues("u", "f", true, "1\\2\\3", "1\\0\\0\\0\\1\\0", "2\\3", 65537, 10, "a\\b");
    EXPECT_TRUE(r.isLocalizer);
    EXPECT_DOUBLE_EQ(r.spacing[0], 3.0);
    EXPECT_DOUBLE_EQ(r.size[0], 3.0);  // 65537 columns store as 1
    EXPECT_DOUBLE_EQ(r.size[1], 20.0);
    EXPECT_DOUBLE_EQ(r.transmat[8], 1.0);
    EXPECT_EQ(r.refimages, (std::vector<std::string>{"a", "b"}));

    // Only the first orientation value is present: it is kept, and the missing ones and the normal
    // stay zero.
    ImageData empty = RecordFromValues("u", "f", false, "", "1\\0", "", 0, 0, "");
    EXPECT_EQ(empty.uid, "u");
    EXPECT_EQ(empty.transmat[0], 1.0);
    for (int k = 1; k < 9; ++k) EXPECT_EQ(empty.transmat[k], 0.0) << k;  // nothing unset is left undefined
    for (double v : empty.position) EXPECT_EQ(v, 0.0);
}

// Six inputs go in: a good file, one without Image Type, plain text, a path that does not exist,
// an empty name and a folder. Each gets a record at its own index, so a failed file does not shift
// the ones after it, and series is -1 for those that could not be used.
TEST(GeometryReading, UnreadableMissingAndIncompleteFilesGiveInvalidRecords) {
    if (!HaveStudies() || !HaveTool("dcmodify")) GTEST_SKIP() << "needs python3-pydicom's studies and dcmodify";
    TempDir dir;
    const std::string good = dir.path() + "/good.dcm";
    const std::string noType = dir.path() + "/notype.dcm";
    const std::string garbage = dir.path() + "/garbage.dcm";
    ASSERT_TRUE(CopyAndModify(kCtStudy + "/CT5N/2062", good, ""));
    // Erases Image Type, one of the required attributes, from an otherwise readable copy.
    ASSERT_TRUE(CopyAndModify(kCtStudy + "/CT5N/2062", noType, "-ea " + Quote("(0008,0008)")));
    {
        std::FILE* f = std::fopen(garbage.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("not a DICOM file at all, only some text that DCMTK cannot parse", f);
        std::fclose(f);
    }
    ScoutCalculator calc;
    // Capture covers just this call, so the diagnostics checked below come from reading these
    // files.
    testing::internal::CaptureStderr();
    calc.CalculateFromFiles({good, noType, garbage, dir.path() + "/missing.dcm", "", dir.path()});
    const std::string diagnostics = testing::internal::GetCapturedStderr();
    ASSERT_EQ(calc.Records().size(), 6u);
    EXPECT_TRUE(calc.Records()[0].valid);
    EXPECT_EQ(calc.Records()[0].series, 0);
    for (size_t i = 1; i < 6; ++i) {
        EXPECT_FALSE(calc.Records()[i].valid) << i;
        EXPECT_EQ(calc.Records()[i].series, -1) << i;
    }
    EXPECT_NE(diagnostics.find("reading file: " + garbage), std::string::npos) << diagnostics;
}

TEST(GeometryReadingDeathTest, MissingDataDictionaryIsReportedAndReadsNothing) {
    if (!HaveStudies()) GTEST_SKIP() << "needs python3-pydicom's studies";
    // The threadsafe style runs the test program again for the child instead of only forking, so
    // the child does not inherit a dictionary this process has already loaded. The variable must
    // be set before EXPECT_EXIT for the child to see it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child process starts with a dictionary path that holds nothing.
    setenv("DCMDICTPATH", "/nonexistent/dicom.dic", 1);
    // The child reports through its exit code: 0 only if the dictionary is not loaded and the
    // record is invalid. The text is matched against the child's standard error.
    EXPECT_EXIT(
        {
            ScoutCalculator calc;
            calc.CalculateFromFiles({kCtStudy + "/CT5N/2062"});
            std::exit(!DataDictionaryLoaded() && !calc.Records()[0].valid ? 0 : 1);
        },
        testing::ExitedWithCode(0), "data dictionary not loaded");
    // Taken out again so that later tests in this process do not see the empty path.
    unsetenv("DCMDICTPATH");
}
