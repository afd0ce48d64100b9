// The image record: defaults, sub-objects, file sizes, texts and the DIB it owns.
#include <gtest/gtest.h>

#include "orvoview/records/clsCalibration.h"
#include "orvoview/records/clsImage.h"
#include "platform/win32/winbase.h"
#include "tests/orvoview/records/records_support.h"

namespace orvoview::test {
namespace {

TEST(ImageRecord, NewRecordHasDefaultsAndItsSubObjectsOnDemand) {
    clsImage img;
    EXPECT_EQ(img.ID(), 0);
    EXPECT_EQ(img.CurrentFrame, 0);
    EXPECT_FALSE(img.Overlay.has_value());
    EXPECT_EQ(img.Dib, 0u);
    EXPECT_FALSE(img.LargeNotExist());
    EXPECT_FALSE(img.SmallNotExist());
    EXPECT_EQ(img.Calibration().XW, 0.0f);
    EXPECT_EQ(&img.Calibration(), &img.Calibration());  // never replaced
    EXPECT_EQ(img.DA().ImageOrientation, u"");
}

TEST(ImageRecord, MissingFilesStillAnswerFalse) {
    clsImage img;
    img.FileName = u"/no/such/file.dcm";
    img.Thumbnail = u"/no/such/m1.jpg";
    EXPECT_FALSE(img.LargeNotExist());
    EXPECT_FALSE(img.SmallNotExist());
}

TEST(ImageRecord, CalculateFileSizeMeasuresWhatExists) {
    TempDir dir;
    Touch(dir / "a.dcm", std::string(1234, 'x'));
    clsImage img;
    img.FileName = FromUtf8(dir / "a.dcm");
    img.Thumbnail = FromUtf8(dir / "missing.jpg");
    img.CalculateFileSize();
    EXPECT_EQ(img.LargeSize, 1234);
    EXPECT_EQ(img.SmallSize, 0);
}

TEST(ImageRecord, CodeSetterMarksTextChangedAndInitTextClearsIt) {
    clsImage img;
    img.SetCode(u"A");
    EXPECT_TRUE(img.TextChanged());
    img.InitText(u"B", u"C");
    EXPECT_FALSE(img.TextChanged());
    EXPECT_EQ(img.Code(), u"B");
    EXPECT_EQ(img.Comment(), u"C");
    img.SetComment(u"D");
    EXPECT_TRUE(img.TextChanged());
}

TEST(ImageRecord, FreesItsDibExactlyOnce) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 64);
    ASSERT_NE(h, 0u);
    {
        clsImage img;
        img.Dib = h;
    }
    EXPECT_EQ(GlobalSize(h), 0u) << "the record's end frees the block";
    // A record whose DIB was freed and cleared by its user frees nothing.
    HGLOBAL h2 = GlobalAlloc(GMEM_MOVEABLE, 64);
    {
        clsImage img;
        img.Dib = h2;
        EXPECT_EQ(GlobalFree(img.Dib), 0u);
        img.Dib = 0;
    }
    EXPECT_EQ(GlobalSize(h2), 0u);
}

// The calibration dialog's lengths and what the export and the viewer's cells
// make of them; anything else is no length.
TEST(ImageRecord, CalibrationUnitsInMillimetres) {
    // The last: Greek mu is not the micro sign the dialog offers.
    const std::pair<String, double> cases[] = {
        {u"pm", 1e-9}, {u"nm", 1e-6},  {u"\u00b5m", 1e-3}, {u"mm", 1}, {u"cm", 10},  {u"dm", 100},    {u"m", 1000},
        {u"km", 1e6},  {u"pixels", 0}, {u"", 0},           {u"MM", 0}, {u"inch", 0}, {u"\u03bcm", 0},
    };
    for (const auto& [unit, mm] : cases) EXPECT_EQ(MillimetresPerUnit(unit), mm) << orvo::forms::ToUtf8(unit);
    for (const String& unit : kCalibrationUnits) EXPECT_GT(MillimetresPerUnit(unit), 0) << orvo::forms::ToUtf8(unit);
}

}  // namespace
}  // namespace orvoview::test
