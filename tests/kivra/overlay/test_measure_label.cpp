// Measurement label texts with and without calibration, names and prefixes.
#include "overlay_support.h"

using overlay_test::FakeControl;
using overlay_test::TestBox;
using overlay_test::TestLabel;
using overlay_test::TestSegment;

namespace {

// A measuring object with fixed values.
class FixedMeasure : public CDrawObj, public virtual CHandleHolder, public virtual CMeasureHolder {
public:
    void Draw(HDC) override {}
    bool HasMeasure() override { return true; }
    PHInStream& Read(PHInStream& in, int32_t&) override { return in; }
    PHOutStream& Write(PHOutStream& out) override { return out; }
    float GetArea() override { return area; }
    float GetLength() override { return length; }
    float GetAngle() override { return angle; }
    // This and the density below have more than two decimals, so the expected 1.23 and 100.00 show
    // that labels round instead of cutting off digits.
    float GetStdDev() override { return 1.234f; }
    float GetDensity() override { return 99.999f; }
    float area = 0, length = 0, angle = 0;
};

}  // namespace

TEST(MeasureLabel, TextsFollowTypeUnitAndCalibration) {
    FixedMeasure m;
    m.SetId(12);
    CalibrationRecord cal;
    // The object keeps the address, not a copy: the loop below changes cal.unit and expects the
    // next text to follow. The record must therefore stay alive while texts are built.
    m.SetCalibration(&cal);
    m.area = 100.0f;
    m.length = 12.5f;
    m.angle = 90.0f;
    struct Case {
        int32_t type;
        int32_t unit;
        const char* text;
    };
    // Default and pixel units add no suffix, and areas get a squared one. The angle has its degree
    // sign whatever the unit, and deviation and density show none. Type 9, like plkLabelNone,
    // gives a bare zero. The \xB2 and \xB0 are single-byte characters, not UTF-8.
    const Case cases[] = {
        {plkLabelMeasureLength, plkUnitPixel, "Length: 12.50"},
        {plkLabelMeasureLength, plkUnitMm, "Length: 12.50 mm"},
        {plkLabelMeasurePerimeter, plkUnitCm, "Perimeter: 12.50 cm"},
        {plkLabelMeasureArea, plkUnitDefault, "Area: 100.00"},
        {plkLabelMeasureArea, plkUnitPixel, "Area: 100.00"},
        {plkLabelMeasureArea, plkUnitCm, "Area: 100.00 cm\xB2"},
        {plkLabelMeasureAngle, plkUnitMm, "Angle: 90.00\xB0"},
        {plkLabelMeasureStdDev, plkUnitMm, "StdDev: 1.23"},
        {plkLabelMeasureDensity, plkUnitMm, "Density: 100.00"},
        {plkLabelId, plkUnitMm, "Id: 12"},
        {plkLabelNone, plkUnitMm, "0.00"},
        {9, plkUnitMm, "0.00"},
        {plkLabelText, plkUnitMm, ""},  // free text is never rebuilt
    };
    for (const Case& k : cases) {
        cal.unit = k.unit;
        EXPECT_EQ(BuildMeasureLabelText(&m, k.type, nullptr, ""), k.text) << k.type << "/" << k.unit;
    }
}

TEST(MeasureLabel, LineLengthWithAndWithoutCalibration) {
    FakeControl c;
    auto* seg = new TestSegment();
    seg->AddPoint({0, 0}, true);
    seg->AddPoint({10, 7}, true);  // hand: sqrt(149) = 12.2066
    c.AddObject(seg, false, 0);
    auto* label = new TestLabel(plkLabelMeasureLength);
    label->SetOwnerObject(seg);
    c.AddObject(label, false, 0);
    // Ends in TestLabel::RefreshLabelText, which rebuilds the text from the segment's current
    // length.
    seg->UpdateLabel();
    EXPECT_EQ(label->text, "Length: 12.21");

    // Changing the owner's record is enough; the objects already added pick it up at the next
    // update.
    c.GetCalibration() = CalibrationRecord{0.2f, 0.5f, plkUnitMm};  // sqrt(2² + 3.5²) = 4.0311
    seg->UpdateLabel();
    EXPECT_EQ(label->text, "Length: 4.03 mm");

    // The name replaces the whole built-in "Length: ", punctuation included, so it has to bring
    // its own separator.
    c.labelNames[plkLabelMeasureLength] = "L = ";
    seg->UpdateLabel();
    EXPECT_EQ(label->text, "L = 4.03 mm");
    label->prefix = "Dist ";
    seg->UpdateLabel();
    EXPECT_EQ(label->text, "Dist 4.03 mm");  // the label's own prefix wins

    // A marker that only a refresh can overwrite, as UpdateLabel is not called again. The new
    // rectangle is still 10 by 7, only shifted by 5, so the length stays 4.03.
    label->text = "stale";
    seg->ChangeRect({5, 0, 15, 7});  // every move refreshes the label
    EXPECT_EQ(label->text, "Dist 4.03 mm");
}

TEST(MeasureLabel, OverlongNamesAreCutToTheLabelBuffer) {
    FixedMeasure m;
    // Rounded to two decimals this takes eight characters, the ones compared at the end of the cut
    // text.
    m.length = 12345.678f;
    std::string prefix(200, 'P');
    std::string t = BuildMeasureLabelText(&m, plkLabelMeasureLength, nullptr, prefix);
    EXPECT_EQ(t.size(), kMaxLabelText);
    EXPECT_EQ(t.substr(t.size() - 8), "12345.68");  // the number survives, the name is cut
    std::string id = BuildMeasureLabelText(&m, plkLabelId, prefix.c_str(), "");
    EXPECT_EQ(id.size(), kMaxLabelText);

    // A box has no measurements: its id can still be shown, without the prefix, but an area label
    // comes out empty.
    TestBox plain;
    plain.SetId(5);
    EXPECT_EQ(BuildMeasureLabelText(&plain, plkLabelId, nullptr, "ignored"), "Id: 5");
    EXPECT_EQ(BuildMeasureLabelText(&plain, plkLabelMeasureArea, nullptr, ""), "");
}
