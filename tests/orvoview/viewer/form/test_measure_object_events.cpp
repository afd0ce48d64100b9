// Drawing-object events of the viewer's cells: measuring new objects, the
// calibration line, the region tool giving way, deletions, the measurement
// filter, "Current Calibration...", and sharing objects between the cells of
// one window and of two windows.
#include "measure_support.h"
#include "orvoview/viewer/engine/ViewerDisplay.h"
#include "orvoview/viewer/engine/ViewerGrid.h"
#include "orvoview/viewer/engine/frmView.h"
#include "orvoview/viewer/form/Calibration.h"

namespace {

using namespace measure_test;
using orvoview::clsImage;

// Replaces the two calls that reach the measurement table by a log in call order, so a test can
// check both what was asked and in which sequence.
struct RecordingMeasures : clsMeasures {
    std::vector<String> calls;
    // Three ids deleted from image 12 are logged as "delete 12 [4, 9, 17] False".
    void DeleteMeasure(int32_t image, const String& ids, bool all) override {
        calls.push_back(u"delete " + orvo::forms::CStr(long(image)) + u" [" + ids + u"] " + orvo::forms::CStr(all));
    }
    void RSRequery() override { calls.push_back(u"requery"); }
};

// The windows are locals of each test and hold a pointer to these measures, so they are gone
// before the fixture's members are destroyed.
class ObjectEventsTest : public ::testing::Test {
protected:
    MemorySettings store;
    RecordingMeasures measures;
};

// Two guards with different outcomes. A cell with a record but no image loses the new object,
// since there is nothing to draw on; a cell without a Tag keeps it, but nothing is measured.
TEST_F(ObjectEventsTest, NewObjectOnACellWithoutImageIsDeletedAndAnEmptyTagDoesNothing) {
    FakeWindow w(2, &measures);
    AddImages(w.images, {12});
    ObjectEvents events(w, w.share);
    w.Show(1, 1);
    w.C(1).image = false;
    const int32_t id = w.C(1).Add(plkToolRect);
    events.NewObject(1, id);
    EXPECT_TRUE(w.C(1).objects.empty());
    EXPECT_TRUE(w.C(1).measured.empty());
    const int32_t other = w.C(2).Add(plkToolRect);  // cell 2 has no Tag
    events.NewObject(2, other);
    EXPECT_EQ(w.C(2).objects.size(), 1u);
    EXPECT_TRUE(w.C(2).measured.empty());
}

// Show takes the cell first and then the position of the record, counted from 1. Cells 1 and 3
// therefore show image 12 and cell 2 shows image 15, which gives one cell that must reload and one
// that must not.
TEST_F(ObjectEventsTest, NewObjectIsMeasuredAndSharedToTheOtherCellOfTheImage) {
    FakeWindow w(4, &measures);
    AddImages(w.images, {12, 15});
    ObjectEvents events(w, w.share);
    w.Show(1, 1), w.Show(2, 2), w.Show(3, 1);
    const int32_t id = w.C(1).Add(plkToolRect);
    events.NewObject(1, id);
    EXPECT_EQ(w.C(1).labels[id], plkLabelMeasureArea);
    EXPECT_EQ(w.C(3).objects.size(), 1u) << "the other cell of image 12 shows the new object";
    EXPECT_EQ(w.C(3).loads, 1);
    EXPECT_EQ(w.C(1).loads, 0) << "the sending cell keeps its own";
    EXPECT_EQ(w.C(2).loads, 0) << "another image is left alone";
    EXPECT_FALSE(w.images.Item(1)->Overlay) << "the sender's record waits for the engine to store the cell";
}

// Every measurement of a new object shares one shape, calibration, label and
// unit: the control is asked each once, whatever the number of measurements.
TEST_F(ObjectEventsTest, NewObjectAsksTheControlOnceForWhatItsMeasurementsShare) {
    // Stands in for the table and keeps type and unit of each measurement, in the order in which
    // they are added.
    struct Recorded : clsMeasures {
        std::vector<std::pair<int32_t, String>> added;  // (type, unit)
        void AddMeasureToRS(clsImage&, int32_t, int32_t type, float, const String& unit) override {
            added.push_back({type, unit});
        }
    };
    constexpr int32_t kTagPixelSpacing = 0x00280030;
    for (const bool spacing : {false, true}) {
        SCOPED_TRACE(spacing ? "with a pixel spacing" : "without a pixel spacing");
        Recorded m;
        // Area is on by default, so these three make four measurements in all.
        m.MeasPerimeter = m.MeasSDeviation = m.MeasDensity = true;
        FakeWindow w(1, &m);
        AddImages(w.images, {12});
        // The record's CalibrationID stays 0, so this is no calibration by hand. The unit then
        // depends on the spacing attribute: "mm" when the cell has one, "pixel" when not.
        w.images.Item(1)->Calibration().ID = 1;  // the file's own
        ObjectEvents events(w, w.share);
        w.Show(1, 1);
        // The escaped backslash is a single one in the value, the separator DICOM puts between row
        // and column spacing.
        if (spacing) w.C(1).attributes[kTagPixelSpacing] = String(u"0.5\\0.5");
        const int32_t rect = w.C(1).Add(plkToolRect);
        events.NewObject(1, rect);
        const String unit = spacing ? u"mm" : u"pixel";
        EXPECT_EQ(m.added, (std::vector<std::pair<int32_t, String>>{{plkMeasurePerimeter, unit},
                                                                    {plkMeasureArea, unit},
                                                                    {plkMeasureStdDev, unit},
                                                                    {plkMeasureDensity, unit}}));
        // Four measurements are taken but the shape, the scale and the label are each requested
        // once. A query moved into the loop over the measurements would raise those counts to
        // four.
        EXPECT_EQ(w.C(1).measured.size(), 4u);
        EXPECT_EQ(w.C(1).shapeQueries, 1);
        EXPECT_EQ(w.C(1).scales.size(), 1u);
        EXPECT_EQ(w.C(1).labelRequests, 1);
        EXPECT_EQ(w.C(1).labels[rect], plkLabelMeasureArea);
    }
}

// The Tag names record 9 of an empty list, so the lookup fails inside the handler. The error must
// end as a message and not leave NewObject.
TEST_F(ObjectEventsTest, ErrorsOfNewObjectAreReportedAndEndTheHandler) {
    FakeWindow w(1, &measures);
    ObjectEvents events(w, w.share);
    w.C(1).tag = u"9";  // no such record
    orvoview::SetMessageWindow(nullptr);
    struct Box : orvoview::MessageWindow {
        String text;
        void ShowModal(const String& m, const String&, bool) override { text = m; }
    } box;
    orvoview::SetMessageWindow(&box);
    events.NewObject(1, w.C(1).Add(plkToolRect));
    // Takes the local box out before it goes out of scope, so that no later message is sent to it.
    orvoview::SetMessageWindow(nullptr);
    // Compares only the handler's name and the line break, 9 + 2 = 11 characters, because the
    // wording after them belongs to the error.
    EXPECT_EQ(box.text.substr(0, 11), u"NewObject\r\n");
}

// Follows a confirmed line to its end: the dialog sets the calibration, the line is removed, the
// cell is rescaled, the tool before it returns, the measurements are requeried and the second cell
// of the image follows.
TEST_F(ObjectEventsTest, ConfirmedCalibrationLineCalibratesRescalesAndRestoresTheTool) {
    FakeWindow w(2, &measures);
    AddImages(w.images, {12});
    ObjectEvents events(w, w.share);
    w.Show(1, 1), w.Show(2, 1);
    const int32_t rect = w.C(1).Add(plkToolRect);
    const int32_t line = w.C(1).Add(plkToolCalibration, {10, 20, 110, 20});
    // Deliberately not the 100 pixels the line spans, to show that the dialog gets the control's
    // measured value and, separately, the extents.
    w.C(1).measureValue = 50;
    // Plays a confirmed dialog: it fills the settings and the record and returns true. The line
    // runs 100 pixels across, so 25.4 / 100 gives 0.254 per pixel.
    w.calibrationDialog = [&](float, float dx, float dy, clsImage& r) {
        const auto p = CalibrateLine(25.4f, 1, dx, dy);
        SetCalibrationID(measures.Calibration, 1, p->XW, p->YH, 1, u"cm");
        r.CalibrationID = 2;
        SetCalibrationID(r.Calibration(), 1, p->XW, p->YH, 1, u"cm");
        return true;
    };
    events.NewObject(1, line);
    EXPECT_EQ(w.log.front(), u"calibration dialog 50 100 0");
    EXPECT_EQ(w.C(1).objects.count(line), 0u) << "the line goes";
    EXPECT_EQ(w.C(1).objects.count(rect), 1u);
    clsImage& record = *w.images.Item(1);
    EXPECT_TRUE(record.DirtyOverlay);
    ASSERT_FALSE(w.C(1).scales.empty());
    EXPECT_FLOAT_EQ(w.C(1).scales.back().x, 0.254f);
    EXPECT_EQ(w.C(1).scales.back().unit, plkUnitCm);
    EXPECT_NE(std::find(w.log.begin(), w.log.end(), u"previous tool"), w.log.end());
    EXPECT_EQ(measures.calls.back(), u"requery") << "measurements rescaled";
    // Cell 2 shows the same record: it reloads the objects and gets the calibration.
    EXPECT_EQ(w.C(2).loads, 1);
    ASSERT_FALSE(w.C(2).scales.empty());
    EXPECT_EQ(w.C(2).scales.back().unit, plkUnitCm);
}

// With no dialog action set the window answers as cancelled. The line is still deleted and the
// tool before it still returns, but record and scale stay untouched.
TEST_F(ObjectEventsTest, CancelledCalibrationLineOnlyGoesAway) {
    FakeWindow w(1, &measures);
    AddImages(w.images, {12});
    ObjectEvents events(w, w.share);
    w.Show(1, 1);
    const int32_t line = w.C(1).Add(plkToolCalibration, {0, 0, 30, 40});
    events.NewObject(1, line);
    EXPECT_TRUE(w.C(1).objects.empty());
    EXPECT_EQ(w.images.Item(1)->CalibrationID, 0);
    EXPECT_FALSE(w.images.Item(1)->DirtyOverlay);
    EXPECT_TRUE(w.C(1).scales.empty());
    // A line of 30 by 40 is 50 long, yet 7.5 is passed: the first number comes from the control
    // and is not worked out from the end points.
    EXPECT_EQ(w.log, (std::vector<String>{u"calibration dialog 7.5 30 40", u"previous tool"}));
}

// The tool is given back only once a region has really been drawn. The whole 512 by 512 area and
// an empty rectangle do not count, but one that is a single pixel narrower does.
TEST_F(ObjectEventsTest, RegionToolGivesWayOnlyForARealRegion) {
    FakeWindow w(1, &measures);
    AddImages(w.images, {12});
    ObjectEvents events(w, w.share);
    w.Show(1, 1);
    w.buttons[45] = true;
    struct Case {
        RoiRect roi;
        bool restores;
    };
    const Case cases[] = {
        {{0, 0, 512, 512}, false}, {{0, 0, 0, 0}, false}, {{10, 10, 100, 90}, true}, {{0, 0, 511, 512}, true}};
    for (const Case& c : cases) {
        // Each case starts with an empty log, so any entry found afterwards comes from this change
        // of region.
        w.log.clear();
        w.C(1).roi = c.roi;
        events.RoiChanged(1);
        EXPECT_EQ(!w.log.empty(), c.restores) << c.roi.Right;
    }
    w.log.clear();
    w.buttons[45] = false;
    events.RoiChanged(1);
    EXPECT_TRUE(w.log.empty()) << "another tool";
    w.buttons[45] = true;
    w.loading = true;
    events.RoiChanged(1);
    EXPECT_TRUE(w.log.empty()) << "while the window loads";
}

// One deletion of several objects must reach the table as a single call with all ids, followed by
// one requery. Sharing waits for DeleteSelectionEnd, so the other cell reloads once and not per
// object.
TEST_F(ObjectEventsTest, DeletingASelectionRecordsTheIdsOnceAndSharesAtTheEnd) {
    FakeWindow w(2, &measures);
    AddImages(w.images, {12});
    ObjectEvents events(w, w.share);
    w.Show(1, 1), w.Show(2, 1);
    w.C(1).Add(plkToolLine);
    w.C(1).affected = {4, 9, 17};
    events.DeleteSelection(1);
    EXPECT_EQ(measures.calls, (std::vector<String>{u"delete 12 [4, 9, 17] False", u"requery"}));
    EXPECT_EQ(w.C(2).loads, 0) << "not shared yet";
    events.DeleteSelectionEnd(1);
    EXPECT_EQ(w.C(2).loads, 1);
    measures.calls.clear();
    w.C(1).affected.clear();
    events.DeleteSelection(1);
    events.MoveSelection(1);
    EXPECT_TRUE(measures.calls.empty()) << "no affected objects: nothing";
    events.DeleteObject(1, 3);
    EXPECT_EQ(measures.calls, (std::vector<String>{u"delete 12 [3] False", u"requery"}));
}

// Builds the condition that limits the table to the images on screen, joined by OR in cell order.
// Cells without an image are passed over, and with none left, or for video, the filter is empty.
TEST_F(ObjectEventsTest, FilterMeasureNamesTheShownImagesInCellOrder) {
    FakeWindow w(3, &measures);
    AddImages(w.images, {12, 15});
    ObjectEvents events(w, w.share);
    w.Show(1, 1), w.Show(3, 2);
    w.C(2).image = false;
    EXPECT_EQ(events.FilterMeasure(), u"ImageID = 12 OR ImageID = 15");
    w.video = true;
    EXPECT_EQ(events.FilterMeasure(), u"");
    w.video = false;
    w.C(1).image = w.C(3).image = false;
    EXPECT_EQ(events.FilterMeasure(), u"");
}

// Result 1 of the dialog means apply to all. Three records but only two cells: record 3 can get
// the calibration only if the handler walks the records and not just the cells.
TEST_F(ObjectEventsTest, ApplyToAllReachesImagesNoCellShows) {
    FakeWindow w(2, &measures);
    AddImages(w.images, {10, 11, 12});
    ObjectEvents events(w, w.share);
    w.Show(1, 1), w.Show(2, 2);
    clsImage& active = *w.images.Item(1);
    active.CalibrationID = 2;
    SetCalibrationID(active.Calibration(), 1, 0.5f, 0.5f, 1, u"mm");
    w.selectResult = 1;
    events.SelectImageCalibration();
    for (int32_t i = 1; i <= 3; ++i) {
        EXPECT_EQ(w.images.Item(i)->CalibrationID, 2);
        EXPECT_FLOAT_EQ(w.images.Item(i)->Calibration().XW, 0.5f);
        EXPECT_EQ(w.images.Item(i)->Calibration().Unit, u"mm");
    }
    for (int32_t c = 1; c <= 2; ++c) {
        // One scale for each cell, so a cell is not set twice, once for its record and once for
        // itself.
        ASSERT_EQ(w.C(c).scales.size(), 1u);
        EXPECT_EQ(w.C(c).scales[0].unit, plkUnitMm);
    }
    // From an uncalibrated image every record becomes never set: file spacing again.
    active.CalibrationID = 0;
    SetCalibrationID(active.Calibration(), 0, 0, 0, 0, {});
    events.SelectImageCalibration();
    for (int32_t i = 1; i <= 3; ++i) {
        EXPECT_EQ(w.images.Item(i)->CalibrationID, 0);
        EXPECT_EQ(w.images.Item(i)->Calibration().XW, 0.0f);
    }
    // A scale of 0 with the default unit hands the cell back to the spacing of its file.
    EXPECT_EQ(w.C(2).scales.back().x, 0.0f);
    EXPECT_EQ(w.C(2).scales.back().unit, plkUnitDefault);
}

// Result 2 means the dialog has already reset the record. What remains is to rescale the active
// cell, mark its overlay as changed and requery the measurements.
TEST_F(ObjectEventsTest, RemovedCalibrationGivesTheActiveCellTheFileSpacing) {
    FakeWindow w(2, &measures);
    AddImages(w.images, {10});
    ObjectEvents events(w, w.share);
    w.Show(1, 1);
    w.active = 1;
    w.C(1).Add(plkToolLine);
    clsImage& record = *w.images.Item(1);
    record.CalibrationID = 0;  // what Delete in the dialog leaves
    SetCalibrationID(record.Calibration(), 0, 0, 0, 0, {});
    w.selectResult = 2;
    events.SelectImageCalibration();
    EXPECT_TRUE(record.DirtyOverlay);
    ASSERT_FALSE(w.C(1).scales.empty());
    EXPECT_EQ(std::make_tuple(w.C(1).scales[0].x, w.C(1).scales[0].unit), std::make_tuple(0.0f, plkUnitDefault));
    EXPECT_EQ(measures.calls, (std::vector<String>{u"requery"}));
    w.selectResult = 0;
    // Cleared first, since the flag set by the removal above would otherwise hide whether result 0
    // really does nothing.
    record.DirtyOverlay = false;
    events.SelectImageCalibration();
    EXPECT_FALSE(record.DirtyOverlay);
}

// Image 12 in cells 1 and 3 of window A and in cells 1 and 2 of window B; a
// calibration line confirmed on cell 1 of A.
TEST_F(ObjectEventsTest, CalibrationSharedToASecondWindowReachesEveryCellAndRecordThere) {
    FakeWindow a(4, &measures), b(4, &measures);
    AddImages(a.images, {12, 13});
    AddImages(b.images, {12, 13});
    a.Show(1, 1), a.Show(3, 1), a.Show(2, 2);
    b.Show(1, 1), b.Show(2, 1), b.Show(3, 2);
    ObjectEvents events(a, a.share);
    const int32_t kept = a.C(1).Add(plkToolLine);
    const int32_t line = a.C(1).Add(plkToolCalibration, {0, 0, 100, 0});
    // Writes only the record, as a confirmed dialog would, so what window b receives must come
    // from there.
    a.calibrationDialog = [&](float, float, float, clsImage& r) {
        r.CalibrationID = 2;
        SetCalibrationID(r.Calibration(), 1, 0.254f, 0.254f, 1, u"mm");
        return true;
    };
    events.NewObject(1, line);
    EXPECT_EQ(a.C(1).loads, 0);
    EXPECT_EQ(a.C(3).loads, 1);
    EXPECT_EQ(a.C(2).loads, 0);
    // The other window: both its cells of image 12, the one with the sender's index too.
    EXPECT_EQ(b.C(1).loads, 1);
    EXPECT_EQ(b.C(2).loads, 1);
    EXPECT_EQ(b.C(3).loads, 0);
    EXPECT_EQ(b.C(1).objects.count(kept), 1u);
    ASSERT_FALSE(b.C(1).scales.empty());
    EXPECT_FLOAT_EQ(b.C(1).scales.back().x, 0.254f);
    EXPECT_EQ(b.C(1).scales.back().unit, plkUnitMm);
    // Its record takes the objects and the calibration; the sender's records wait for the engine.
    clsImage& theirs = *b.images.Item(1);
    EXPECT_EQ(theirs.CalibrationID, 2);
    EXPECT_FLOAT_EQ(theirs.Calibration().XW, 0.254f);
    ASSERT_TRUE(theirs.Overlay);
    // The record must hold the sender's objects as they are after the calibration line was
    // removed. It is not marked as changed, because the edit belongs to the other window.
    EXPECT_EQ(theirs.Overlay, a.C(1).SaveObjects());
    EXPECT_FALSE(theirs.DirtyOverlay);
    EXPECT_FALSE(a.images.Item(1)->Overlay);
    EXPECT_FALSE(b.images.Item(2)->Overlay) << "another image's record";
}

// Moving and scaling share in the same way. In an NM view sharing is off: cell 1 then has two
// objects while cell 4 keeps the one it received before.
TEST_F(ObjectEventsTest, MovedObjectReachesTheOtherCellAndNmViewsShareNothing) {
    FakeWindow w(4, &measures);
    AddImages(w.images, {12});
    ObjectEvents events(w, w.share);
    w.Show(1, 1), w.Show(4, 1);
    const int32_t id = w.C(1).Add(plkToolRect);
    events.MoveObject(1, id);
    EXPECT_EQ(w.C(4).objects.count(id), 1u);
    w.nm = true;
    w.C(1).Add(plkToolLine);
    events.ScaleObject(1, id);
    EXPECT_EQ(w.C(4).objects.size(), 1u) << "an NM view shares nothing";
}

// One receiver that fails to load must not stop the round: cell 1 of window b keeps its ellipse
// and cell 2 still gets the rectangle.
TEST_F(ObjectEventsTest, ObjectsThatDoNotParseLeaveTheCellUsableAndOthersStillLoad) {
    FakeWindow a(2, &measures), b(2, &measures);
    AddImages(a.images, {12});
    AddImages(b.images, {12});
    a.Show(1, 1);
    b.Show(1, 1), b.Show(2, 1);
    b.C(1).failLoad = true;
    b.C(1).Add(plkToolEllipse);
    ObjectEvents events(a, a.share);
    events.MoveObject(1, a.C(1).Add(plkToolRect));
    EXPECT_EQ(b.C(1).objects.size(), 1u) << "left as it was";
    EXPECT_EQ(b.C(2).loads, 1);
    b.C(1).failLoad = false;
    events.MoveObject(1, 1);
    // Counts 1 and not 2, so the failed attempt left no trace and the cell takes part again.
    EXPECT_EQ(b.C(1).loads, 1) << "usable again";
}

// The receiver list is shared by all windows: each enters it while alive and leaves it when
// destroyed. The exact counts hold only because no other window exists during this test.
TEST_F(ObjectEventsTest, ClosedWindowsReceiveNothing) {
    auto a = std::make_unique<FakeWindow>(1, &measures);
    AddImages(a->images, {12});
    a->Show(1, 1);
    {
        FakeWindow b(1, &measures);
        EXPECT_EQ(OverlayShare::Receivers().size(), 2u);
    }
    EXPECT_EQ(OverlayShare::Receivers().size(), 1u);
    ObjectEvents events(*a, a->share);
    events.MoveObject(1, a->C(1).Add(plkToolRect));  // no dangling receiver is called
}

// An engine whose drawing objects go through a window's overlay sharing, as the form's window hands them on.
struct SharingView : frmView {
    explicit SharingView(OverlayShare& s) : frmView(ViewerParts{}), share(s) {}
    void ShareOverlay(int32_t cell, int32_t calibration) override { share.ShareOverlay(int16_t(cell), calibration); }
    void RefreshOverlay2(int16_t index, int32_t image, const orvoview::ByteVariant& objects,
                         int32_t calibration) override {
        share.RefreshOverlay2(index, image, objects, calibration);
    }
    OverlayShare& share;
};

// Enters through the engine and not through the object events, to show that a change of line style
// takes the same road to the second cell and to the other window.
TEST_F(ObjectEventsTest, TheEnginesLineStyleAndOverlayBroadcastShareThroughTheOverlaySharing) {
    FakeWindow w(2, &measures), other(1, &measures);
    AddImages(w.images, {12});
    AddImages(other.images, {12});
    w.Show(1, 1), w.Show(2, 1), other.Show(1, 1);
    SharingView view(w.share);
    w.C(1).Add(plkToolLine);
    view.Grid().ActionToAll(orvoview::viewer::vaLineWidth, 1, 3, 0, 0, 0, 0);  // a line-width change on cell 1
    EXPECT_EQ(w.C(2).loads, 1);
    EXPECT_EQ(other.C(1).loads, 1);
    ASSERT_TRUE(other.images.Item(1)->Overlay);
    // A window's own series check hands stored objects in with index 0.
    int16_t none = 0;
    view.Display().SetProperty(u"refreshoverlay", none, 12.0, orvoview::ByteVariant{}, 0.0);
    // Index 0 names no sender, so cell 1 reloads as well; it was left out of the round before,
    // when it was the sender itself.
    EXPECT_EQ(w.C(1).loads, 1);
    EXPECT_FALSE(w.images.Item(1)->Overlay);
}

}  // namespace
