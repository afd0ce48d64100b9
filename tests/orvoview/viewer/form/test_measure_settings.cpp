// Measurement settings and the measurement link: which measurements and
// label each object kind gets by the flags, moves and rescales, the stored
// keys (and out-of-range stored values put right), the calibration record,
// the pixel size from a calibration line and what a control is handed.
#include <cmath>

#include "measure_support.h"
#include "orvoview/viewer/form/Calibration.h"
#include "platform/forms/core/Strings.h"

namespace {

using namespace measure_test;
using orvoview::clsCalibration;
using orvoview::clsImage;

// Records what the (empty) measurement record store is asked.
struct RecordingMeasures : clsMeasures {
    // One text for each call, in call order, such as "refresh 2 3" for object 2 and measure type
    // 3, so a test can compare both what was asked for and in which order.
    std::vector<String> calls;
    // Logs the id and the type and touches neither the cell nor the record, so a test using this
    // sees only which refreshes the settings decide on, not measured values.
    float RefreshOneMeasure(IToolCell&, clsImage&, int32_t id, int32_t type) override {
        calls.push_back(u"refresh " + orvo::forms::CStr(long(id)) + u" " + orvo::forms::CStr(long(type)));
        return 0;
    }
    // The ids stand between brackets so that an empty list still shows in the log, as [].
    void DeleteMeasure(int32_t image, const String& ids, bool all) override {
        calls.push_back(u"delete " + orvo::forms::CStr(long(image)) + u" [" + ids + u"] " + orvo::forms::CStr(all));
    }
    void RSRequery() override { calls.push_back(u"requery"); }
};

// One row of the table: an object of this kind, drawn by the probe or not, is made under the
// defaults as changed by settings, and must end with exactly these measurements and this label.
struct KindCase {
    const char* name;
    int32_t kind;
    bool probe;
    // Runs on freshly built settings just before the object is made, so a row names only the flags
    // that differ from the defaults.
    std::function<void(clsMeasures&)> settings;
    // Compared as an ordered list, so a change in the order of measuring fails the row as well as
    // a missing or extra one.
    std::vector<int32_t> measures;
    int32_t label;  // 0: no label
};

// Each row gets its own settings, cell and record, so no flag, object or label of one row can
// reach the next.
TEST(MeasureSettings, ObjectKindAndFlagsGiveMeasurementsAndOneLabel) {
    // The settings take no store as an argument, yet their constructor reads stored values. The
    // memory store therefore has to exist before the first clsMeasures; while it is empty, the
    // defaults apply.
    MemorySettings store;
    const auto defaults = [](clsMeasures&) {};
    const std::vector<KindCase> cases = {
        {"rectangle, defaults", plkToolRect, false, defaults, {plkMeasureArea}, plkLabelMeasureArea},
        {"probe drawn as rectangle", plkToolRect, true, defaults, {plkMeasureDensity}, plkLabelMeasureDensity},
        {"line", plkToolLine, false, defaults, {plkMeasureLength}, plkLabelMeasureLength},
        {"polyline", plkToolPolyline, false, defaults, {plkMeasureLength}, plkLabelMeasureLength},
        {"three-point angle", plkToolAngle3pt, false, defaults, {plkMeasureAngle}, plkLabelMeasureAngle},
        {"angle", plkToolAngle, false, defaults, {plkMeasureAngle}, plkLabelMeasureAngle},
        {"wand region", plkToolWand, false, defaults, {plkMeasureArea}, plkLabelMeasureArea},
        {"text", plkToolText, false, defaults, {}, 0},
        {"arrow", plkToolArrow, false, defaults, {}, 0},
        {"calibration line", plkToolCalibration, false, defaults, {}, 0},
        {"ellipse with every closed-shape flag off",
         plkToolEllipse,
         false,
         [](clsMeasures& m) { m.MeasArea = m.MeasPerimeter = m.MeasDensity = m.MeasSDeviation = false; },
         {},
         0},
        {"polygon, perimeter and area, perimeter label",
         plkToolPolygon,
         false,
         [](clsMeasures& m) {
             // The area is on by default, so switching the perimeter on gives two measurements.
             // Still only one label is made, and choice 2 makes it the perimeter's.
             m.MeasPerimeter = true;
             m.MeasPolygonLabel = 2;
         },
         {plkMeasurePerimeter, plkMeasureArea},
         plkLabelMeasurePerimeter},
        {"round rectangle, all four",
         plkToolRoundRect,
         false,
         [](clsMeasures& m) {
             // With the default area all four are measured. Their order is fixed (perimeter, area,
             // standard deviation, density) and does not follow the order in which flags were set;
             // label choice 4 is the standard deviation.
             m.MeasPerimeter = m.MeasSDeviation = m.MeasDensity = true;
             m.MeasPolygonLabel = 4;
         },
         {plkMeasurePerimeter, plkMeasureArea, plkMeasureStdDev, plkMeasureDensity},
         plkLabelMeasureStdDev},
        {"line without its label",
         plkToolLine,
         false,
         [](clsMeasures& m) { m.MeasPolylineLabel = 0; },
         {plkMeasureLength},
         0},
        {"line without its length", plkToolLine, false, [](clsMeasures& m) { m.MeasLength = false; }, {}, 0},
        {"probe, label kind none",
         plkToolEllipse,
         true,
         [](clsMeasures& m) { m.MeasProbeLabel = 0; },
         {plkMeasureDensity},
         0},
        {"probe with area: closed-shape flags do not count",
         plkToolEllipse,
         true,
         [](clsMeasures& m) {
             // The probe has flags of its own. Its area joins its default density although
             // MeasArea is off, and label choice 1 picks the area.
             m.MeasProbeArea = true;
             m.MeasArea = false;
             m.MeasProbeLabel = 1;
         },
         {plkMeasureArea, plkMeasureDensity},
         plkLabelMeasureArea},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.name);
        clsMeasures m;
        c.settings(m);
        FakeToolCell cell;
        clsImage record;
        // The cell keeps the drawn kind, a rectangle or an ellipse, and separately that the probe
        // made it; the call below then names plkToolProbe as the tool instead of the drawn kind.
        const int32_t id = cell.Add(c.kind, {}, c.probe);
        m.NewObject(cell, record, id, c.probe ? plkToolProbe : c.kind, {}, {});
        std::vector<int32_t> types;
        // The types are gathered in the order they were measured, and each measurement must be for
        // the new object and no other.
        for (auto& [type, measuredId] : cell.measured) {
            EXPECT_EQ(measuredId, id);
            types.push_back(type);
        }
        EXPECT_EQ(types, c.measures);
        // A row without a label needs the id to be absent. Indexing would insert an entry for it,
        // so the presence is asked with count.
        if (c.label == 0) EXPECT_EQ(cell.labels.count(id), 0u);
        else EXPECT_EQ(cell.labels[id], c.label);
        // The record's calibration is handed over once, before the measurements: never set, the file's own.
        ASSERT_EQ(cell.scales.size(), c.measures.empty() ? 0u : 1u);
        for (const auto& s : cell.scales) EXPECT_EQ(std::make_tuple(s.x, s.y, s.unit), std::make_tuple(0.0f, 0.0f, 0));
    }
}

// A move leaves an object's length, perimeter and area as they were but puts other pixels under
// it, so only standard deviation (type 3) and density (type 4) are refreshed. A rescale changes
// the sizes as well, so everything that is switched on is refreshed.
TEST(MeasureSettings, MovesRefreshOnlyPixelDependentMeasuresAndRescalesRefreshAll) {
    MemorySettings store;
    RecordingMeasures m;
    // These are the closed-shape flags. The probe does not follow them and keeps its default
    // density alone, which is why its move gives one refresh where the rectangle's gives two.
    m.MeasSDeviation = m.MeasDensity = m.MeasPerimeter = true;
    FakeToolCell cell;
    clsImage record;
    const int32_t line = cell.Add(plkToolLine);
    // The cell numbers objects in the order they are added: the rectangle is 2 and the probe 3 in
    // the logged texts.
    const int32_t rect = cell.Add(plkToolRect);
    const int32_t probe = cell.Add(plkToolEllipse, {}, true);
    EXPECT_FALSE(m.MoveObject(cell, record, line));
    EXPECT_TRUE(m.calls.empty()) << "a line has nothing that a move changes";
    EXPECT_FALSE(m.MoveObject(cell, record, rect));
    EXPECT_EQ(m.calls, (std::vector<String>{u"refresh 2 3", u"refresh 2 4"}));
    // The log only grows, so it is emptied before the next call to let each comparison see that
    // call alone.
    m.calls.clear();
    EXPECT_FALSE(m.MoveObject(cell, record, probe));
    EXPECT_EQ(m.calls, (std::vector<String>{u"refresh 3 4"}));
    m.calls.clear();
    m.ScaleObject(cell, record, rect);
    // Perimeter and area come first, then the two that depend on pixels, the same order in which a
    // new object is measured.
    EXPECT_EQ(m.calls, (std::vector<String>{u"refresh 2 1", u"refresh 2 0", u"refresh 2 3", u"refresh 2 4"}));
    m.calls.clear();
    m.ScaleObject(cell, record, 99);  // an id the control does not know gets nothing
    EXPECT_TRUE(m.calls.empty());
}

TEST(MeasureSettings, StoreWritesEveryKeyOnlyWhenMarked) {
    MemorySettings store;
    clsMeasures m;
    m.Store();
    EXPECT_TRUE(store.writes.empty());
    // Changed values alone are not written: Store does nothing until this mark is set, and then
    // writes all keys, not just the changed ones.
    m.bStore = true;
    m.Roi.Left = 7;
    m.Store();
    // Only key names are listed, without sections, so Width and Height occur twice: first with the
    // ROI's values, then after Tool with the probe's.
    const std::vector<String> order = {u"MeasureLength",
                                       u"MeasureAngle",
                                       u"MeasurePerimeter",
                                       u"MeasureArea",
                                       u"MeasureSDeviation",
                                       u"MeasureDensity",
                                       u"MeasureProbePerimeter",
                                       u"MeasureProbeArea",
                                       u"MeasureProbeSDeviation",
                                       u"MeasureProbeDensity",
                                       u"TableDefUnit",
                                       u"MeasurePolylineLabel",
                                       u"MeasureAngleLabel",
                                       u"MeasurePolygonLabel",
                                       u"MeasureProbeLabel",
                                       u"Left",
                                       u"Top",
                                       u"Right",
                                       u"Bottom",
                                       u"Width",
                                       u"Height",
                                       u"KeepAspect",
                                       u"Tool",
                                       u"Width",
                                       u"Height",
                                       u"CalibrationID",
                                       u"WandPrecision",
                                       u"UnsharpMask"};
    EXPECT_EQ(store.writes, order);
    // Storing does not clear the mark, so another Store would write everything once more.
    EXPECT_TRUE(m.bStore);
    // Flags are held as bool and numbers as double, even for whole-number fields. std::get throws
    // on another type, so these lines check the stored type along with the value.
    EXPECT_EQ(std::get<bool>(store.values[{u"Forms\\SelectForMeasure", u"MeasureLength"}]), true);
    EXPECT_EQ(std::get<double>(store.values[{u"Forms\\Roi", u"Left"}]), 7);
    // Nothing in this test sets the probe's tool; a default is written like any other value.
    EXPECT_EQ(std::get<double>(store.values[{u"Forms\\Probe", u"Tool"}]), 1001);
    // What was stored reads back.
    clsMeasures again;
    // The constructor has already read the store, so no call of Load is needed here.
    EXPECT_EQ(again.Roi.Left, 7);
}

// Measures() makes the shared settings on first use and ResetMeasures drops them. The test resets
// at both ends, because the shared object outlives a test and would otherwise carry values read
// from another store.
TEST(MeasureSettings, ProgramEndStoresTheSharedSettingsOnlyWhenMarked) {
    MemorySettings store;
    ResetMeasures();
    StoreMeasures();  // never made: nothing read, nothing written
    EXPECT_TRUE(store.writes.empty());
    // This first use builds the shared settings from the still empty store; the change then lives
    // only in memory.
    Measures().WandPrecision = 99;
    StoreMeasures();
    EXPECT_TRUE(store.writes.empty()) << "changed without a dialog's mark";
    Measures().bStore = true;
    StoreMeasures();
    // 28 is the length of the key list in the test of Store above. A key added there has to be
    // counted here too.
    EXPECT_EQ(store.writes.size(), 28u);
    EXPECT_EQ(std::get<double>(store.values[{u"Forms\\Measure", u"WandPrecision"}]), 99);
    // Once the shared object is dropped, the next Measures() has to build a new one, so the 99
    // below can only come from the store.
    ResetMeasures();
    EXPECT_EQ(Measures().WandPrecision, 99) << "read again on first use";
    ResetMeasures();
}

// Two kinds of correction: a choice outside its list falls back to a fixed one, while a size or
// precision is pulled to the nearest end of its range.
TEST(MeasureSettings, StoredValuesOutsideTheirRangesArePutRight) {
    MemorySettings store;
    auto put = [&](const String& section, const String& key, double v) { store.values[{section, key}] = v; };
    put(u"TablesDefault", u"TableDefUnit", 12);
    put(u"Forms\\SelectForMeasure", u"MeasurePolygonLabel", 9);
    put(u"Forms\\SelectForMeasure", u"MeasureProbeLabel", -1);
    put(u"Forms\\Probe", u"Tool", 5);
    put(u"Forms\\Probe", u"Width", 0);
    put(u"Forms\\Probe", u"Height", 500);
    put(u"Forms\\Measure", u"WandPrecision", 45000);
    clsMeasures m;
    // The choices: unit 12 becomes 3, polygon label 9 becomes 1, probe label -1 becomes 3 and tool
    // 5 becomes 1001.
    EXPECT_EQ(m.TableDefUnit, 3);
    EXPECT_EQ(m.MeasPolygonLabel, 1);
    EXPECT_EQ(m.MeasProbeLabel, 3);
    EXPECT_EQ(m.ProbeTool, 1001);
    // The amounts: width 0 rises to 1, height 500 drops to 80 and precision 45000 drops to 30000.
    EXPECT_EQ(m.ProbeWidth, 1);
    EXPECT_EQ(m.ProbeHeight, 80);
    EXPECT_EQ(m.WandPrecision, 30000);
    // Values in range are taken as stored.
    put(u"TablesDefault", u"TableDefUnit", 4);
    put(u"Forms\\SelectForMeasure", u"MeasureProbeLabel", 2);
    put(u"Forms\\Probe", u"Tool", 1002);
    put(u"Forms\\Probe", u"Width", 35);
    // Load on existing settings replaces what the constructor had corrected, so a correction does
    // not stick once the stored value is good.
    m.Load();
    EXPECT_EQ(m.TableDefUnit, 4);
    EXPECT_EQ(m.MeasProbeLabel, 2);
    EXPECT_EQ(m.ProbeTool, 1002);
    EXPECT_EQ(m.ProbeWidth, 35);
    EXPECT_EQ(m.UnitAngle, u"\u00b0");
}

// The length unit passes unchanged for lengths and perimeters and gets ^2 for an area. Angles,
// standard deviation and density ignore it and have texts of their own.
TEST(MeasureSettings, UnitTexts) {
    MemorySettings store;
    clsMeasures m;
    EXPECT_EQ(m.UnitText(u"mm", plkMeasureArea), u"mm^2");
    EXPECT_EQ(m.UnitText(u"mm", plkMeasurePerimeter), u"mm");
    EXPECT_EQ(m.UnitText(u"mm", plkMeasureLength), u"mm");
    EXPECT_EQ(m.UnitText(u"mm", plkMeasureAngle), u"\u00b0");
    EXPECT_EQ(m.UnitText(u"mm", plkMeasureStdDev), u"Std");
    EXPECT_EQ(m.UnitText(u"mm", plkMeasureDensity), u"GL");
    // A type that has no unit gives an empty text, not the length unit.
    EXPECT_EQ(m.UnitText(u"mm", plkMeasurePositionCount), u"");
}

TEST(CalibrationRecord, ResetMakesTheRecordNeverSetSoTheFileSpacingApplies) {
    clsCalibration c;
    SetCalibrationID(c, 1, 0.254f, 0.5f, 2.0f, u"cm");
    EXPECT_EQ(c.ID, 1);
    EXPECT_EQ(c.Name, u"");
    EXPECT_EQ(c.Unit, u"cm");
    EXPECT_FLOAT_EQ(c.YH, 0.5f);
    // Id 0 means reset: the sizes and the unit passed with it are ignored, and the record gets its
    // name from the reset.
    SetCalibrationID(c, 0, 5, 5, 5, u"cm");
    EXPECT_EQ(c.ID, 0);
    EXPECT_EQ(c.Name, u"Uncalibrated");
    // Not 1.0 x 1.0: a DICOM image would then measure one unit per pixel.
    EXPECT_EQ(c.XW, 0.0f);
    EXPECT_EQ(c.YH, 0.0f);
    const ControlScale s = ControlCalibration(c);
    EXPECT_EQ(std::make_tuple(s.x, s.y, s.unit), std::make_tuple(0.0f, 0.0f, plkUnitDefault));
}

TEST(CalibrationRecord, ControlGetsMmOrCmWithValuesInThatUnit) {
    struct Case {
        const char16_t* unit;
        float xw;
        float x;
        int32_t controlUnit;
    };
    // Metric units other than cm are converted to mm: 254 µm / 1000, 0.00254 dm x 100 and
    // 254000000 pm / 1000000000 are all 0.254 mm. Pixels and inch keep their number and go over as
    // pixels; an empty unit leaves the control's default.
    const Case cases[] = {
        {u"mm", 0.254f, 0.254f, plkUnitMm},       {u"cm", 0.0254f, 0.0254f, plkUnitCm},
        {u"\u00b5m", 254.0f, 0.254f, plkUnitMm},  {u"nm", 254000.0f, 0.254f, plkUnitMm},
        {u"pm", 254000000.0f, 0.254f, plkUnitMm}, {u"dm", 0.00254f, 0.254f, plkUnitMm},
        {u"m", 0.000254f, 0.254f, plkUnitMm},     {u"km", 0.000000254f, 0.254f, plkUnitMm},
        {u"pixels", 1.0f, 1.0f, plkUnitPixel},    {u"inch", 0.01f, 0.01f, plkUnitPixel},
        {u"", 0.5f, 0.5f, plkUnitDefault},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(orvo::forms::ToUtf8(c.unit));
        clsCalibration cal;
        // The pixel height is twice the width, so swapped axes or a conversion applied to just one
        // of them would show.
        SetCalibrationID(cal, 1, c.xw, 2 * c.xw, 2, c.unit);
        const ControlScale s = ControlCalibration(cal);
        // The tolerance is a share of the expected value, since float rounding grows with the
        // value.
        EXPECT_NEAR(s.x, c.x, c.x * 1e-5);
        EXPECT_NEAR(s.y, 2 * c.x, c.x * 2e-5);
        EXPECT_EQ(s.unit, c.controlUnit);
    }
    // The settings hand exactly that to the cell.
    MemorySettings store;
    clsMeasures m;
    FakeToolCell cell;
    clsImage record;
    record.CalibrationID = 2;
    SetCalibrationID(record.Calibration(), 1, 25.4f, 25.4f, 1, u"\u00b5m");
    m.SetMetricCalibration(cell, record);
    ASSERT_EQ(cell.scales.size(), 1u);
    // 25.4 µm / 1000 = 0.0254 mm.
    EXPECT_NEAR(cell.scales[0].x, 0.0254f, 1e-7);
    EXPECT_EQ(cell.scales[0].unit, plkUnitMm);
}

// The width is L / hypot(dx, a * dy) and the height is a times the width. For a vertical line of
// 100 pixels, length 50 and a = 2, that is 50 / 200 = 0.25 and 0.5. The sign of dx and dy does not
// matter, as the last two rows show.
TEST(CalibrationMaths, PixelSizeFromALine) {
    struct Case {
        float dx, dy, L, a, xw, yh;
    };
    const Case cases[] = {{100, 0, 25.4f, 1, 0.254f, 0.254f},
                          {0, 100, 50, 2, 0.25f, 0.5f},
                          {30, 40, 10, 1, 0.2f, 0.2f},
                          {-30, -40, 10, 1, 0.2f, 0.2f}};
    for (const Case& c : cases) {
        const auto p = CalibrateLine(c.L, c.a, c.dx, c.dy);
        ASSERT_TRUE(p);
        EXPECT_FLOAT_EQ(p->XW, c.xw);
        EXPECT_FLOAT_EQ(p->YH, c.yh);
        // The line measures its true length with these pixel sizes.
        EXPECT_NEAR(std::hypot(c.dx * p->XW, c.dy * p->YH), c.L, c.L * 1e-6);
    }
    // A length of 0 or less, a ratio of 0 or a line without extent gives no result instead of a
    // zero, negative or infinite pixel size, so a caller has to test the result before using it.
    EXPECT_FALSE(CalibrateLine(0, 1, 100, 0));
    EXPECT_FALSE(CalibrateLine(25.4f, 0, 100, 0));
    EXPECT_FALSE(CalibrateLine(-1, 1, 100, 0));
    EXPECT_FALSE(CalibrateLine(25.4f, 1, 0, 0)) << "a line of no length";
}

}  // namespace
