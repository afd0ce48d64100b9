// An image's calibration unit reaches its cell each time the image is shown
// anew: after a page turn, a relayout and a move into the single cell.
#include <algorithm>
#include <string>

#include "orvoview/viewer/engine/CalibrationUnits.h"
#include "test_grid_fixture.h"

namespace {

using namespace grid_test;

class GridCalibration : public GridWindow {
public:
    // Image 5: 2.54 cm per 100 px; 6: 254 µm per px (the control takes mm);
    // 7: a DICOM image on its file's own spacing; 8: pixels; the others never calibrated.
    void Calibrate() {
        Set(5, 0.0254f, u"cm");
        Set(6, 254.0f, u"\u00b5m");
        Set(8, 1.0f, u"pixels");
        view->Images().Item(7)->CalibrationID = 1;
    }
    FakeCell::Calibration Expected(int32_t image) {
        switch (image) {
        case 5: return {0.0254f, 0.0254f, plkUnitCm};
        case 6: return {0.254f, 0.254f, plkUnitMm};
        case 8: return {1, 1, plkUnitPixel};
        default: return {0, 0, plkUnitDefault};
        }
    }
    // Every cell that shows an image holds that image's calibration.
    void ExpectCellsCalibrated() {
        int32_t shown = 0;
        for (int32_t i = 1; i <= view->mViewNumX * view->mViewNumY; ++i) {
            FakeCell& c = Cell(i);
            if (c.Tag().empty()) continue;
            ++shown;
            const int32_t image = ViewerGrid::TagPosition(c);
            const FakeCell::Calibration want = Expected(image);
            SCOPED_TRACE("cell " + std::to_string(i) + ", image " + std::to_string(image));
            EXPECT_FLOAT_EQ(float(c.calibration.x), float(want.x));
            EXPECT_FLOAT_EQ(float(c.calibration.y), float(want.y));
            EXPECT_EQ(c.calibration.unit, want.unit);
        }
        EXPECT_GT(shown, 0);
    }

private:
    void Set(int32_t image, float perPixel, const char16_t* unit) {
        orvoview::clsImage& r = *view->Images().Item(image);
        r.CalibrationID = 2;
        r.Calibration().ID = 2;
        r.Calibration().XW = r.Calibration().YH = perPixel;
        r.Calibration().Aspect = 1;
        r.Calibration().Unit = unit;
    }
};

TEST_F(GridCalibration, APageTurnShowsEachImageInItsOwnUnit) {
    Open(10, 1, 2, 2);
    Calibrate();
    Grid().cmdMove_Click(0);
    ASSERT_EQ(Tags(), T({u"5", u"6", u"7", u"8"}));
    EXPECT_EQ(Cell(1).calibration.unit, plkUnitCm);
    ExpectCellsCalibrated();
    // Back to the first page: those cells leave the units of 5 to 8 behind.
    Grid().cmdMove_Click(1);
    ASSERT_EQ(Tags(), T({u"1", u"2", u"3", u"4"}));
    ExpectCellsCalibrated();
}

TEST_F(GridCalibration, ARelayoutKeepsTheUnits) {
    Open(10, 1, 2, 2);
    Calibrate();
    Grid().ShowImagePage(false, 4);  // 4 to 7
    ASSERT_EQ(Tags(), T({u"4", u"5", u"6", u"7"}));
    view->mActiveCell = 2;
    Grid().RefreshXY(3, 3);
    const std::vector<String> tags = Tags();
    ASSERT_EQ(tags.size(), 9u);
    EXPECT_NE(std::find(tags.begin(), tags.end(), u"5"), tags.end());
    ExpectCellsCalibrated();
}

TEST_F(GridCalibration, TheActiveImageMovingIntoTheOnlyCellKeepsItsUnit) {
    Open(10, 1, 2, 2);
    Calibrate();
    Grid().ShowImagePage(false, 4);  // 4 to 7; image 4 is uncalibrated
    view->mActiveCell = 2;           // image 5, in cm
    ASSERT_EQ(Cell(1).calibration.unit, plkUnitDefault);
    Grid().RefreshXY(1, 1);
    ASSERT_EQ(Cell(1).Tag(), u"5");
    EXPECT_EQ(Cell(1).calibration.unit, plkUnitCm);
    EXPECT_FLOAT_EQ(float(Cell(1).calibration.x), 0.0254f);
}

}  // namespace
