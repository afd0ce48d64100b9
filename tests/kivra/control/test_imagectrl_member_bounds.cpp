// Members whose settings or arguments the control must hold to: the counter
// settings reach the counters placed afterwards, the 16-bit container's offset
// keeps objects within the coordinate limits, CreateObject makes the type
// asked for, Zoom takes every positive value, and a one-frame palette video
// converts back to DICOM. Each through IDispatch on pydicom's CT_small.
#include <climits>
#include <cmath>
#include <limits>

#include "kivra/overlay/CDrawCounter.h"
#include "kivra/overlay/CDrawTool.h"
#include "imagectrl_exchange_support.h"
#include "imagectrl_objects_support.h"

using imagectrl_test::Control;
using imagectrl_test::kPydicom;
using imagectrl_test::Var;
using imagectrl_test::VarF;

namespace {

// The counter objects of the control, in drawing order.
std::vector<CDrawCounter*> Counters(Control& c) {
    std::vector<CDrawCounter*> out;
    for (LONG id : objects_test::Ids(c, u"Objects"))
        if (auto* counter = dynamic_cast<CDrawCounter*>(objects_test::Find(c, id))) out.push_back(counter);
    return out;
}

void ClickCounterTool(Control& c, POINT p) {
    CDrawTool* tool = c.Object()->FindTool(plkToolCounter);
    ASSERT_NE(tool, nullptr);
    tool->OnLButtonDown(0, p);
    tool->OnLButtonUp(0, p);
}

}  // namespace

TEST(ImageCtrlMemberBounds, CountersPlacedAfterSetActiveCounterTakeItsSettings) {
    Control c;
    ASSERT_EQ(c.Load(kPydicom + "CT_small.dcm"), S_OK) << c.lastError;
    ASSERT_EQ(c.Put(u"ForeColor", Var(0x00123456)), S_OK);
    ASSERT_EQ(c.Put(u"LineWidth", Var(2)), S_OK);
    const struct {
        const char16_t* name;
        LONG style;
        LONG colour;  // an OLE colour
        LONG thickness;
        int32_t wantStyle;
        COLORREF wantColour;
        int wantWidth;
    } cases[] = {
        // Before any counter is named, the control's pen and style 0.
        {nullptr, 0, 0, 0, 0, 0x00123456, 2},
        {u"Cells", plkCounterCircle, 0x000000FF, 3, plkCounterCircle, 0x000000FF, 3},
        {u"Nuclei", plkCounterDiagonalCross, LONG(0x80000000u | COLOR_WINDOW), 1, plkCounterDiagonalCross,
         GetSysColor(COLOR_WINDOW), 1},
        // An empty name keeps the settings before it.
        {u"", plkCounterTriangle, 0x0000FF00, 7, plkCounterDiagonalCross, GetSysColor(COLOR_WINDOW), 1},
        // A thickness no record could hold is kept within the pen widths records keep.
        {u"Wide", plkCounterTriangle, 0x0000FF00, INT_MAX, plkCounterTriangle, 0x0000FF00, 0xFFFF},
    };
    size_t placed = 0;
    for (const auto& k : cases) {
        if (k.name) {
            VARIANT name = objects_test::Str(k.name);
            ASSERT_EQ(c.Method(u"SetActiveCounter", {name, Var(k.style), Var(k.colour), Var(k.thickness)}), S_OK);
            VariantClear(&name);
        }
        ClickCounterTool(c, POINT{20 + 10 * LONG(placed), 30});
        std::vector<CDrawCounter*> counters = Counters(c);
        ASSERT_EQ(counters.size(), ++placed);
        CDrawCounter* mark = counters.back();
        const std::string what = k.name ? orvo::Utf8FromUtf16(k.name) : std::string("(none)");
        EXPECT_EQ(mark->GetStyle(), k.wantStyle) << what;
        EXPECT_EQ(mark->CPenHolder::GetColor(), k.wantColour) << what;
        EXPECT_EQ(mark->CPenHolder::GetWidth(), k.wantWidth) << what;
    }
    // Counters already placed keep what they were made with.
    std::vector<CDrawCounter*> counters = Counters(c);
    EXPECT_EQ(counters.front()->CPenHolder::GetColor(), 0x00123456u);
    EXPECT_EQ(counters[1]->GetStyle(), plkCounterCircle);
}

TEST(ImageCtrlMemberBounds, SixteenBitObjectsMovedByTheOffsetStayWithinTheLimits) {
    Control source;
    ASSERT_EQ(source.Load(kPydicom + "CT_small.dcm"), S_OK) << source.lastError;
    objects_test::Create(source, plkToolLine, {10, 20, 30, 40});
    const std::vector<uint8_t> bytes = objects_test::SaveBytes(source, 2);
    ASSERT_FALSE(bytes.empty());
    const LONG limit = LONG(kivra::CImageCtrl::kCoordinateLimit);
    const struct {
        const char* what;
        LONG dx, dy;
        HRESULT result;
        size_t objects;               // after the call; the image held one before
        std::vector<LONG> firstData;  // the line's points, when one is there
    } cases[] = {
        {"no offset", 0, 0, S_OK, 1, {10, 20, 30, 40}},
        {"a small offset", 5, -10, S_OK, 1, {5, 30, 25, 50}},
        {"negated, INT_MIN would overflow", INT_MIN, 0, E_INVALIDARG, 1, {10, 20, 30, 40}},
        {"in y too", 0, INT_MIN, E_INVALIDARG, 1, {10, 20, 30, 40}},
        {"past the limits", INT_MAX, 0, E_INVALIDARG, 1, {10, 20, 30, 40}},
        {"at the limit, negated it would not fit", -limit, 0, E_INVALIDARG, 1, {10, 20, 30, 40}},
        // Within the range, but the line would land past the limit: it is left out.
        {"pushing the line past the limit", -(limit - 15), 0, S_OK, 0, {}},
    };
    for (const auto& k : cases) {
        Control c;
        ASSERT_EQ(c.Load(kPydicom + "CT_small.dcm"), S_OK) << c.lastError;
        objects_test::Create(c, plkToolLine, {10, 20, 30, 40});
        objects_test::LoadBytes(c, 2, bytes, k.dx, k.dy);
        EXPECT_EQ(c.lastScode, k.result) << k.what;
        const std::vector<LONG> ids = objects_test::Ids(c, u"Objects");
        ASSERT_EQ(ids.size(), k.objects) << k.what;
        if (!ids.empty()) {
            EXPECT_EQ(objects_test::Data(c, ids.front()), k.firstData) << k.what;
        }
    }
}

TEST(ImageCtrlMemberBounds, CreateObjectMakesTheTypeAskedFor) {
    Control c;
    ASSERT_EQ(c.Load(kPydicom + "CT_small.dcm"), S_OK) << c.lastError;
    const struct {
        LONG type;
        std::vector<LONG> values;
    } cases[] = {
        {plkToolLine, {0, 0, 30, 40}},
        {plkToolArrow, {0, 0, 30, 40}},
        {plkToolCalibration, {0, 0, 30, 40}},
        {plkToolRect, {5, 5, 30, 40}},
    };
    for (const auto& k : cases) {
        const LONG id = objects_test::Create(c, k.type, k.values);
        ASSERT_NE(id, 0) << k.type;
        LONG shape = -1;
        EXPECT_EQ(c.Method(u"DrawShapeFromId", {Var(id), objects_test::OutLong(&shape)}), S_OK);
        EXPECT_EQ(shape, k.type);
        EXPECT_EQ(objects_test::Data(c, id).size(), 4u) << k.type;
    }
}

TEST(ImageCtrlMemberBounds, ZoomTakesEveryPositiveValueAndIgnoresTheRest) {
    Control c(120, 90);
    ASSERT_EQ(c.Load(kPydicom + "CT_small.dcm"), S_OK) << c.lastError;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float value;
        bool taken;
    } cases[] = {
        {2.0f, true},  {0.0f, false}, {-1.0f, false}, {nan, false}, {2.0f, false},  // the same zoom again
        {0.01f, true}, {40.0f, true},                                               // beyond what the tools reach
    };
    float zoom = 2.0f;
    for (const auto& k : cases) {
        c.sink.events.clear();
        ASSERT_EQ(c.Put(u"Zoom", VarF(k.value)), S_OK) << k.value;
        if (k.taken) zoom = k.value;
        EXPECT_FLOAT_EQ(float(c.Get(u"Zoom")), zoom) << k.value;
        EXPECT_EQ(c.sink.Of(imagectrl_test::kZoomChanged).size(), k.taken ? 1u : 0u) << k.value;
        EXPECT_EQ(c.Get(u"Stretch"), 0) << k.value;
    }
}

TEST(ImageCtrlMemberBounds, OneFramePaletteVideoConvertsBackToDicom) {
    if (!exchange_test::Have("dcmdump")) GTEST_SKIP() << "dcmdump missing";
    imagectrl_test::TempDir dir;
    // CT_small has no Number of Frames: its video is one 8-bit frame with a grey palette.
    const std::string avi = (dir.path / "one.avi").string();
    Control c;
    ASSERT_EQ(c.Method(u"ConvertAvi", {exchange_test::VarS(kPydicom + "CT_small.dcm"), exchange_test::VarS(avi),
                                       exchange_test::VarS(""), Var(0)}),
              S_OK)
        << c.lastError;
    const struct {
        LONG type;  // ConvertAviConstants
        int side;
    } cases[] = {{plkConvertNone, 128}, {plkConvertCrop, 512}, {plkConvertResample, 512}, {plkConvertCrop1024, 128}};
    for (const auto& k : cases) {
        const std::string back = (dir.path / ("back" + std::to_string(k.type) + ".dcm")).string();
        Control d;
        ASSERT_EQ(d.Method(u"ConvertAvi", {exchange_test::VarS(avi), exchange_test::VarS(back),
                                           exchange_test::VarS("1.2.840.10008.1.2.4.70"), Var(k.type)}),
                  S_OK)
            << k.type << ": " << d.lastError;
        const std::string dump = exchange_test::Shell("dcmdump -q '" + back + "'");
        EXPECT_NE(dump.find("(0028,0008) IS [1]"), std::string::npos) << k.type << "\n" << dump;
        Control e;
        ASSERT_EQ(e.Load(back), S_OK) << k.type << ": " << e.lastError;
        EXPECT_EQ(e.Get(u"ImageWidth"), k.side) << k.type;
        EXPECT_EQ(e.Get(u"ImageHeight"), k.side) << k.type;
    }
}
