// Drawing-object members through IDispatch: the value forms of CreateObject,
// selection and deletion with their events, labels and their texts under a
// calibration, moving, fonts, metafile objects, Embed and the labeler.
#include <cmath>
#include <cstdio>

#include "kivra/overlay/CDrawTool.h"
#include "kivra/overlay/CFontHolder.h"
#include "imagectrl_objects_support.h"

using namespace imagectrl_test;
using namespace objects_test;

namespace {

// Calls the control's members by name and judges them by the returned HRESULT with lastError, by
// values read back through object ids, and by the events collected in c.sink. These ids pick
// single events out of that record. Tests usually create objects, change them through a member and
// read them back with Data, Ids or Find; sink.events is cleared just before a step whose events
// matter, because the record keeps growing. A few tests go past the dispatch interface to the
// control object, its tools or its window, where the effect can't be reached by name.
enum : DISPID {
    kChangeSelection = 13,
    kNewObject = 16,
    kDeleteSelectionEvent = 17,
    kRoiChanged = 25,
    kDeleteSelectionEnd = 30
};

// Stands for the font argument of CreateText when no font is given. It holds no reference, so it
// needs no VariantClear.
VARIANT NullDisp() {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_DISPATCH;
    v.pdispVal = nullptr;
    return v;
}

// The format must take exactly one double. Output longer than 63 characters is cut to fit the
// buffer.
std::string Format(const char* f, double v) {
    char b[64];
    std::snprintf(b, sizeof b, f, v);
    return b;
}

}  // namespace

// Runs each type number with a list of values and compares either the error text or the object
// made. The values are coordinates in x, y pairs for most types, so the failing rows stop one
// value short of a pair or of the least number of points.
TEST(ImageCtrlObjects, CreateObjectValueForms) {
    struct Case {
        LONG type;
        std::vector<LONG> values;
        const char* error;  // null: made
        size_t dataCount;   // ObjectData values of the made object
        LONG shape;         // DrawShapeFromId of the made object
    };
    const char* kFew = "Unable to create object. Not enough points given.";
    const char* kType = "Invalid object type";
    // Type 1003 fails with three values and works with four; 1004 fails with five and works with
    // six. Surplus values are dropped: 1002 gets five and reports four. Type 6 needs a single
    // point but still reports four values. Type 0 fails for its points, not as an invalid type.
    const std::vector<Case> cases = {
        {1001, {10, 20, 110, 70}, nullptr, 4, 1001},
        {1002, {10, 20, 110, 70, 99}, nullptr, 4, 1002},
        {1003, {10, 20, 110}, kFew, 0, 0},
        {1003, {10, 20, 110, 20}, nullptr, 4, 1003},
        {1007, {0, 0, 50, 50}, nullptr, 4, 1007},
        {1014, {0, 0, 50, 0}, nullptr, 4, 0},
        {1004, {0, 0, 50, 0, 50, 50}, nullptr, 6, 1004},
        {1004, {0, 0, 50, 0, 50}, kFew, 0, 0},
        {1012, {0, 0, 50, 0, 10, 10, 10, 60}, nullptr, 8, 1012},
        {1011, {0, 0, 40, 40, 8, 8}, nullptr, 4, 1011},
        {1005, {0, 0, 10, 10, 20}, kFew, 0, 0},
        {1005, {0, 0, 10, 10, 20, 0}, nullptr, 6, 1005},
        {1006, {0, 0, 10, 10, 20, 0, 5, 5}, nullptr, 8, 1006},
        {1009, {5, 5, 6, 6}, nullptr, 4, 1009},
        {1029, {0, 0, 30, 0, 30, 30}, nullptr, 6, 1029},
        {6, {50, 50}, nullptr, 4, 6},
        {7, {10, 10, 30, 30}, nullptr, 4, 1002},  // ProbeType's shape
        {1027, {0, 0, 0, 0, 1, 3, 0, 0, 10, 0, 10, 10}, nullptr, 0, 1027},
        {3, {0, 0, 1, 1}, kType, 0, 0},
        {1000, {0, 0, 1, 1}, kType, 0, 0},
        {1010, {0, 0, 1, 1}, kType, 0, 0},
        {1021, {0, 0, 1, 1}, kType, 0, 0},
        {1030, {0, 0, 1, 1}, kType, 0, 0},
        {123456, {0, 0, 1, 1}, kType, 0, 0},
        {0, {0, 0, 1, 1}, kFew, 0, 0},
    };
    // Every row gets its own control, so an object count of 0 after a failure speaks for that row
    // alone.
    for (const Case& k : cases) {
        Control c;
        HRESULT hr = S_OK;
        const LONG id = Create(c, k.type, k.values, &hr);
        if (k.error) {
            EXPECT_EQ(hr, DISP_E_EXCEPTION) << k.type;
            EXPECT_EQ(c.lastError, k.error) << k.type;
            EXPECT_EQ(c.Get(u"ObjectCount"), 0) << k.type << ": nothing half made";
            continue;
        }
        ASSERT_EQ(hr, S_OK) << k.type << ": " << c.lastError;
        ASSERT_NE(id, 0) << k.type;
        // Starts at a value no row expects, so a call that leaves the output untouched can't pass.
        LONG shape = -1;
        EXPECT_EQ(c.Method(u"DrawShapeFromId", {Var(id), OutLong(&shape)}), S_OK);
        // A 0 in the table means the shape is not checked for that row; dataCount works the same
        // way below.
        if (k.shape) {
            EXPECT_EQ(shape, k.shape) << k.type;
        }
        if (k.dataCount) {
            EXPECT_EQ(Data(c, id).size(), k.dataCount) << k.type;
        }
        EXPECT_EQ(c.sink.Of(kNewObject).size(), 0u) << k.type << ": no NewObject for created objects";
    }

    // The probe is a probe; the rectangle is not.
    Control p;
    // Type 7 reports the same shape number as 1002, so DrawShapeFromId can't tell a probe from
    // that shape. IsProbe is what separates them.
    const LONG probe = Create(p, 7, {10, 10, 30, 30});
    const LONG rect = Create(p, 1001, {10, 10, 30, 30});
    VARIANT r;
    VariantInit(&r);
    ASSERT_EQ(p.Call(u"IsProbe", DISPATCH_METHOD, {Var(probe)}, &r), S_OK);
    EXPECT_EQ(r.boolVal, -1);
    ASSERT_EQ(p.Call(u"IsProbe", DISPATCH_METHOD, {Var(rect)}, &r), S_OK);
    EXPECT_EQ(r.boolVal, 0);
    // An unknown id raises an error here, unlike in MoveObject or SelectObject, which ignore it.
    EXPECT_EQ(p.Call(u"IsProbe", DISPATCH_METHOD, {Var(999)}, &r), DISP_E_EXCEPTION);
    EXPECT_EQ(p.lastError, "Invalid object id.");
}

// Covers what CreateObject accepts as its value list besides a plain long array, and the 2005 form
// that fits a polygon into a rectangle.
TEST(ImageCtrlObjects, CreateObjectArgumentForms) {
    Control c;
    // Nothing to make from nothing.
    VARIANT empty;
    VariantInit(&empty);
    // An empty VARIANT is a success that makes no object, so a caller can't take S_OK as proof
    // that there is a new id.
    EXPECT_EQ(c.Method(u"CreateObject", {Var(1001), empty}), S_OK);
    EXPECT_EQ(c.Get(u"ObjectCount"), 0);
    // A string is no array.
    VARIANT s = Str(u"10,20,30,40");
    EXPECT_EQ(c.Method(u"CreateObject", {Var(1001), s}), DISP_E_EXCEPTION);
    EXPECT_EQ(c.lastError, "Type Mismatch in Parameter. Pass a long array");
    VariantClear(&s);
    // A VARIANT array: each element converted, one that is no number counts 0.
    SAFEARRAY* a = SafeArrayCreateVector(VT_VARIANT, 0, 4);
    const char16_t* texts[] = {u"10", u"20", u"forty", u"40"};
    for (LONG i = 0; i < 4; ++i) {
        VARIANT e = Str(texts[i]);
        // SafeArrayPutElement stores a copy of the element, so the local string is released on
        // every pass.
        SafeArrayPutElement(a, &i, &e);
        VariantClear(&e);
    }
    VARIANT va;
    VariantInit(&va);
    va.vt = VT_ARRAY | VT_VARIANT;
    // From here the VARIANT owns the array; the VariantClear at the end of this block frees the
    // array and the strings in it.
    va.parray = a;
    LONG id = 0;
    ASSERT_EQ(c.Method(u"CreateObject", {Var(1001), va, OutLong(&id)}), S_OK) << c.lastError;
    EXPECT_EQ(Data(c, id), (std::vector<LONG>{10, 20, 0, 40}));
    VariantClear(&va);

    // 2005: a polygon of the points after the first four, fitted into their rectangle.
    const LONG poly = Create(c, 2005, {100, 100, 200, 150, 0, 0, 10, 0, 10, 10, 0, 10});
    LONG shape = 0;
    c.Method(u"DrawShapeFromId", {Var(poly), OutLong(&shape)});
    // 2005 is only a way of creating: the object reports the polygon shape 1006, so a caller can't
    // get the 2005 back.
    EXPECT_EQ(shape, 1006);
    CDrawObj* o = Find(c, poly);
    RECT bounds{};
    // The source points span 10 by 10 and the target rectangle 100 by 50, so x is stretched by 10
    // and y by 5. The proportions of the polygon are not kept.
    o->GetPosition()->GetRect(bounds);
    EXPECT_EQ(bounds.left, 100);
    EXPECT_EQ(bounds.top, 100);
    EXPECT_EQ(bounds.right, 200);
    EXPECT_EQ(bounds.bottom, 150);
}

// In the text form value 4 is a byte count, and the text starts at value 6 plus that count in
// whole LONGs, rounded up. Five bytes take two LONGs, so the text starts at value 8; four bytes
// take one, so it starts at 7.
TEST(ImageCtrlObjects, TextFormNeverReadsPastTheArray) {
    Control c;
    // A proper text: byte count 5, text from value 6 + 2.
    std::vector<LONG> v{10, 10, 0, 0, 5, 0, 0, 0};
    // Two more LONGs give eight bytes, room for the five letters and their zero.
    v.resize(8 + 2, 0);
    std::memcpy(&v[8], "Hello", 6);
    const LONG id = Create(c, 1008, v);
    auto* t = dynamic_cast<CDrawText*>(Find(c, id));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetTextString(), "Hello");
    // The text runs to the end of the array without its zero: cut there.
    std::vector<LONG> cut{0, 0, 0, 0, 4, 0, 0};
    LONG word = 0;
    std::memcpy(&word, "ABCD", 4);
    // This lands at index 7, the last value of the array, and its four letters leave no room for a
    // zero. Reading on until a zero turned up would leave the array.
    cut.push_back(word);
    const LONG id2 = Create(c, 1008, cut);
    auto* t2 = dynamic_cast<CDrawText*>(Find(c, id2));
    ASSERT_NE(t2, nullptr);
    EXPECT_EQ(t2->GetTextString(), "ABCD");
    // A byte count that puts the text past the end makes nothing.
    HRESULT hr = S_OK;
    // 400 bytes are 100 LONGs, which would put the text at value 106 of an array of 7. The
    // negative count below has to be refused as well, before it is used as an offset.
    Create(c, 1008, {0, 0, 0, 0, 400, 0, 0}, &hr);
    EXPECT_EQ(hr, DISP_E_EXCEPTION);
    Create(c, 1008, {0, 0, 0, 0, -1, 0, 0}, &hr);
    EXPECT_EQ(hr, DISP_E_EXCEPTION);
    // Only the two good texts are there, so the refused calls left no partly made object behind.
    EXPECT_EQ(c.Get(u"ObjectCount"), 2);
}

// Follows two objects and a region of interest through selecting and deleting. The region lives
// beside the objects but is left out of ObjectCount and the id arrays, and the two ways of
// deleting treat it differently.
TEST(ImageCtrlObjects, SelectionDeletionAndIdArrays) {
    Control c;
    ASSERT_EQ(c.Method(u"NewImage", {Var(200), Var(200), Var(8)}), S_OK);
    VARIANT r;
    VariantInit(&r);
    ASSERT_EQ(c.Call(u"Objects", DISPATCH_PROPERTYGET, {}, &r), S_OK);
    EXPECT_EQ(r.vt, VT_EMPTY) << "no objects: no array";
    ASSERT_EQ(c.Method(u"SetRoi", {Var(10), Var(10), Var(50), Var(50)}), S_OK);
    const LONG a = Create(c, 1001, {0, 0, 20, 20});
    const LONG b = Create(c, 1003, {0, 0, 20, 20});
    EXPECT_EQ(c.Get(u"ObjectCount"), 2) << "the region of interest is not counted";
    EXPECT_EQ(Ids(c, u"Objects"), (std::vector<LONG>{a, b}));

    c.sink.events.clear();
    ASSERT_EQ(c.Method(u"SelectAll", {}), S_OK);
    // Three events are expected although AffectedObjects lists two ids, so the number of events is
    // not the number of listed objects.
    EXPECT_EQ(c.sink.Of(kChangeSelection).size(), 3u);
    EXPECT_EQ(Ids(c, u"AffectedObjects"), (std::vector<LONG>{a, b}));
    // With the second argument 0 the selection is replaced, so a drops out. With -1, as in the
    // next call, the object is added to what is selected.
    ASSERT_EQ(c.Method(u"SelectObject", {Var(b), VarB(0)}), S_OK);
    EXPECT_EQ(Ids(c, u"AffectedObjects"), (std::vector<LONG>{b}));
    ASSERT_EQ(c.Method(u"SelectObject", {Var(a), VarB(-1)}), S_OK);
    // The ids come in the order of selecting, b before a, and not in the drawing order that
    // Objects uses.
    EXPECT_EQ(Ids(c, u"AffectedObjects"), (std::vector<LONG>{b, a}));
    c.sink.events.clear();
    ASSERT_EQ(c.Method(u"SelectObject", {Var(4242), VarB(0)}), S_OK);
    EXPECT_TRUE(c.sink.events.empty()) << "an unknown id does nothing";

    // Cleared first, so that the check after the deletion shows that deleting set it again.
    c.Put(u"Dirty", VarB(0));
    c.sink.events.clear();
    ASSERT_EQ(c.Method(u"DeleteSelection", {}), S_OK);
    ASSERT_EQ(c.sink.events.size() >= 2, true);
    EXPECT_EQ(c.sink.Of(kDeleteSelectionEvent).size(), 1u);
    EXPECT_EQ(c.sink.Of(kDeleteSelectionEnd).size(), 1u);
    EXPECT_EQ(c.Get(u"ObjectCount"), 0);
    EXPECT_NE(c.Get(u"Dirty"), 0);
    // Nothing selected: nothing happens.
    c.sink.events.clear();
    ASSERT_EQ(c.Method(u"DeleteSelection", {}), S_OK);
    EXPECT_TRUE(c.sink.events.empty());
    LONG l = 0, t = 0, rr = 0, bb = 0;
    ASSERT_EQ(c.Method(u"GetRoi", {OutLong(&l), OutLong(&t), OutLong(&rr), OutLong(&bb)}), S_OK);
    EXPECT_EQ(rr, 50) << "the region of interest stays";
    ASSERT_EQ(c.Method(u"DeleteAll", {}), S_OK);
    ASSERT_EQ(c.Method(u"GetRoi", {OutLong(&l), OutLong(&t), OutLong(&rr), OutLong(&bb)}), S_OK);
    // Without a region GetRoi answers with the whole image, here 200 wide; before DeleteAll the
    // right edge was still 50.
    EXPECT_EQ(rr, 200) << "DeleteAll takes the region of interest too";
    EXPECT_TRUE(c.sink.Of(kRoiChanged).empty());

    // Deleting the newest object hands its id out again.
    const LONG x = Create(c, 1001, {0, 0, 5, 5});
    const LONG y = Create(c, 1001, {0, 0, 5, 5});
    ASSERT_EQ(c.Method(u"DeleteObject", {Var(y)}), S_OK);
    // An id is therefore not unique over time. A host that keeps the id of a deleted object may
    // find a different object under it later.
    EXPECT_EQ(Create(c, 1001, {0, 0, 5, 5}), y);
    EXPECT_NE(x, y);
}

// Ids are shared by all layers. Once the only object of layer 0 is deleted, numbering from that
// layer alone would start over and give the second layer 1 object the id that scout already has.
TEST(ImageCtrlObjects, LayerZeroEmptiedKeepsLocalizerIdsUnique) {
    Control c;
    kivra::CImageCtrl* ctrl = c.Object();
    const LONG drawing = Create(c, 1001, {0, 0, 5, 5});
    ctrl->SetObjectLayer(1);
    const LONG scout = Create(c, 1003, {0, 0, 50, 50});
    // Back to layer 0 before deleting, as the drawing lies there. The layer is switched again only
    // for the creation that follows.
    ctrl->SetObjectLayer(0);
    ASSERT_EQ(c.Method(u"DeleteObject", {Var(drawing)}), S_OK);
    ctrl->SetObjectLayer(1);
    const LONG scout2 = Create(c, 1003, {0, 0, 60, 60});
    ctrl->SetObjectLayer(0);
    EXPECT_NE(scout, scout2);
}

// Checks label texts and measured values together, first at 0.5 mm per pixel and then in plain
// pixels. Each runs under two ANSI code pages, because the stored label is bytes while the shown
// one is Unicode.
TEST(ImageCtrlObjects, LabelTextsUnderCalibration) {
    for (UINT page : {1252u, 1250u}) {
        SetAnsiCodePage(page);
        Control c;
        const auto [rect, angle] = MakeCalibratedScene(c, 1);
        const LONG line = Create(c, 1003, {10, 10, 110, 10});
        Label(c, line, 6);
        // 100 pixels at 0.5 mm make 50 mm. The area scales by the square: 200 square pixels times
        // 0.25 give the 50.00 mm\xB2 of the rectangle.
        EXPECT_EQ(LabelText(c, line), "Length: 50.00 mm");
        EXPECT_EQ(LabelText(c, rect), "Area: 50.00 mm\xB2");
        // Byte 0xB2 is the superscript two in page 1252 but a different character in 1250. The
        // shown text must have the superscript in both, so converting the bytes with the current
        // page would fail in the second round.
        EXPECT_EQ(ShownLabel(c, rect), u"Area: 50.00 mm\u00B2") << "page " << page;
        EXPECT_EQ(ShownLabel(c, angle), u"Angle: 90.00\u00B0") << "page " << page;
        VARIANT r;
        VariantInit(&r);
        ASSERT_EQ(c.Call(u"HaveLabel", DISPATCH_METHOD, {Var(line)}, &r), S_OK);
        // This member answers 1 for true where IsProbe answers -1, so callers should test for
        // nonzero.
        EXPECT_EQ(r.boolVal, 1);
        // Measure and Label number the same quantities differently: length is 5 here and 6 as a
        // label, area 0 and 1, perimeter 1 and 2.
        EXPECT_FLOAT_EQ(Measure(c, 5, line), 50.0f);
        EXPECT_FLOAT_EQ(Measure(c, 0, rect), 50.0f);
        EXPECT_FLOAT_EQ(Measure(c, 1, rect), 30.0f);
        EXPECT_FLOAT_EQ(Measure(c, 2, angle), 90.0f);
        EXPECT_EQ(Measure(c, 2, line), 0.0f) << "a line has no angle";
        EXPECT_EQ(Measure(c, 6, rect), 0.0f);
        // An unknown id measures 0 without an error, so 0 alone does not tell a missing object
        // from one that lacks the quantity.
        EXPECT_EQ(Measure(c, 0, 999), 0.0f);
        // Pixels: no unit, no separator.
        ASSERT_EQ(c.Method(u"SetMetricCalibration", {VarF(1), VarF(1), Var(1)}), S_OK);
        EXPECT_EQ(LabelText(c, line), "Length: 100.00");
        EXPECT_EQ(LabelText(c, rect), "Area: 200.00");
        // Id labels and free text; RemoveLabel.
        Label(c, rect, 8);
        EXPECT_EQ(LabelText(c, rect), "Id: " + std::to_string(rect));
        Label(c, rect, 7, u"free");
        EXPECT_EQ(LabelText(c, rect), "free");
        ASSERT_EQ(c.Method(u"RemoveLabel", {Var(rect)}), S_OK);
        ASSERT_EQ(c.Call(u"HaveLabel", DISPATCH_METHOD, {Var(rect)}, &r), S_OK);
        EXPECT_EQ(r.boolVal, 0);
        EXPECT_EQ(c.Call(u"HaveLabel", DISPATCH_METHOD, {Var(999)}, &r), DISP_E_EXCEPTION);
        EXPECT_EQ(c.lastError, "Invalid id: Object does not exist");
    }
    // The code page outlives the Control objects, so it is set back for the tests that run after
    // this one.
    SetAnsiCodePage(1252);
}

// MeasureLabels is one string split at backslashes into a prefix per kind of measure: the first
// for area, the second for perimeter, the third for angle. A part reading {default} keeps the
// built-in prefix, and an empty part means no prefix at all.
TEST(ImageCtrlObjects, MeasureLabelsSplitJoinAndPrefixes) {
    Control c;
    const auto [rect, angle] = MakeCalibratedScene(c, 1);
    const LONG rect2 = Create(c, 1001, {50, 50, 60, 70});
    Label(c, rect2, 2);
    VARIANT text = Str(u"Fläche\\{default}\\\\");
    ASSERT_EQ(c.Put(u"MeasureLabels", text), S_OK);
    VariantClear(&text);
    // No separator is added between prefix and number. The literal is split because the c after
    // \xE4 is a hex digit and would be read as part of the escape.
    EXPECT_EQ(LabelText(c, rect),
              "Fl\xE4"
              "che50.00 mm\xB2");
    // The sides are 10 and 20 pixels, so the perimeter is 60 pixels, or 30 mm at 0.5 mm each.
    EXPECT_EQ(LabelText(c, rect2), "Perimeter: 30.00 mm");
    EXPECT_EQ(ShownLabel(c, angle), u"90.00\u00B0");
    VARIANT got;
    VariantInit(&got);
    ASSERT_EQ(c.Call(u"MeasureLabels", DISPATCH_PROPERTYGET, {}, &got), S_OK);
    // One trailing backslash is lost on the way back: two were put in after {default} and one
    // returns.
    EXPECT_EQ(std::u16string(got.bstrVal), u"Fläche\\{default}\\");
    VariantClear(&got);
    // A label's own prefix wins over the host's.
    Label(c, rect, 1, u"Mine ");
    EXPECT_EQ(LabelText(c, rect), "Mine 50.00 mm\xB2");
    VARIANT none = Str(u"");
    // An empty string brings back all built-in prefixes. It is not taken as a single empty prefix
    // for area.
    ASSERT_EQ(c.Put(u"MeasureLabels", none), S_OK);
    VariantClear(&none);
    EXPECT_EQ(ShownLabel(c, angle), u"Angle: 90.00\u00B0");
}

// A line drawn on a blank image must keep its label when a file's attributes are loaded, and the
// label must then follow the new pixel spacing without being set again.
TEST(ImageCtrlObjects, LoadingAppliesTheImageCalibrationToSurvivingLabels) {
    const std::string file = kPydicom + "CT_small.dcm";
    if (!std::filesystem::exists(file)) GTEST_SKIP() << "pydicom test files are missing";
    Control c;
    ASSERT_EQ(c.Method(u"NewImage", {Var(128), Var(128), Var(8)}), S_OK);
    const LONG line = Create(c, 1003, {10, 10, 110, 10});
    Label(c, line, 6);
    // The starting point is uncalibrated, so the length is the plain 100 pixels with no unit.
    EXPECT_EQ(LabelText(c, line), "Length: 100.00");
    VARIANT name = Str(orvo::ToUtf16(file));
    ASSERT_EQ(c.Method(u"LoadAttributes", {name}), S_OK) << c.lastError;
    VariantClear(&name);
    EXPECT_EQ(c.Get(u"CalibrationUnit"), 2);
    const float v = Measure(c, 5, line);
    EXPECT_NEAR(v, 66.1468f, 0.01f) << "CT_small: 0.661468 mm per pixel";
    // Built from the measured value and not from a fixed text, so this checks that the label and
    // the measuring member agree to two decimals.
    EXPECT_EQ(LabelText(c, line), Format("Length: %.2f mm", v));
    // The unit is the image's, whatever the host set.
    ASSERT_EQ(c.Method(u"SetMetricCalibration", {VarF(0.2f), VarF(0.2f), Var(3)}), S_OK);
    EXPECT_EQ(c.Get(u"CalibrationUnit"), 2);
    // 100 pixels times 0.2 give 20.00. The label takes the unit passed with the call, while the
    // property read above still gives the image's 2.
    EXPECT_EQ(LabelText(c, line), "Length: 20.00 cm");
}

// Covers reading, setting, clipping and clearing the region, then the two routes by which tools
// set it. The automation member sets it silently, whereas the tool routes fire an event.
TEST(ImageCtrlObjects, RegionOfInterest) {
    Control none;
    // Starting at 9 shows that the call really writes zeros when no image is loaded.
    LONG l = 9, t = 9, r = 9, b = 9;
    ASSERT_EQ(none.Method(u"GetRoi", {OutLong(&l), OutLong(&t), OutLong(&r), OutLong(&b)}), S_OK);
    EXPECT_EQ(l + t + r + b, 0);

    Control c;
    ASSERT_EQ(c.Method(u"NewImage", {Var(100), Var(80), Var(8)}), S_OK);
    c.sink.events.clear();
    // The corners are given the wrong way round on purpose; they must come back ordered, left
    // before right and top before bottom.
    ASSERT_EQ(c.Method(u"SetRoi", {Var(50), Var(60), Var(10), Var(20)}), S_OK);
    ASSERT_EQ(c.Method(u"GetRoi", {OutLong(&l), OutLong(&t), OutLong(&r), OutLong(&b)}), S_OK);
    EXPECT_EQ(std::vector<LONG>({l, t, r, b}), std::vector<LONG>({10, 20, 50, 60}));
    EXPECT_EQ(c.Object()->GetLayer(0).size(), 1u) << "the ROI object";
    EXPECT_EQ(c.Get(u"ObjectCount"), 0);
    // Four zeros remove the region object instead of making an empty region, and GetRoi falls back
    // to the full 100 by 80.
    ASSERT_EQ(c.Method(u"SetRoi", {Var(0), Var(0), Var(0), Var(0)}), S_OK);
    ASSERT_EQ(c.Method(u"GetRoi", {OutLong(&l), OutLong(&t), OutLong(&r), OutLong(&b)}), S_OK);
    EXPECT_EQ(std::vector<LONG>({l, t, r, b}), std::vector<LONG>({0, 0, 100, 80}));
    EXPECT_TRUE(c.Object()->GetLayer(0).empty());
    // Clipped to the layout.
    ASSERT_EQ(c.Method(u"SetRoi", {Var(-20), Var(-20), Var(30), Var(500)}), S_OK);
    ASSERT_EQ(c.Method(u"GetRoi", {OutLong(&l), OutLong(&t), OutLong(&r), OutLong(&b)}), S_OK);
    // -20 is raised to 0 and 500 lowered to the image height of 80; the right edge of 30 already
    // fits.
    EXPECT_EQ(std::vector<LONG>({l, t, r, b}), std::vector<LONG>({0, 0, 30, 80}));
    EXPECT_TRUE(c.sink.Of(kRoiChanged).empty());
    // Only the ROI selected: DeleteSelection removes it without events.
    c.Object()->CToolOwner::SelectObject(c.Object()->GetLayer(0).front(), false);
    c.sink.events.clear();
    ASSERT_EQ(c.Method(u"DeleteSelection", {}), S_OK);
    EXPECT_TRUE(c.sink.events.empty());
    EXPECT_TRUE(c.Object()->GetLayer(0).empty());

    // The tool owner's slots: an object's rectangle becomes the image's ROI
    // (announced), and a rectangle becomes the ROI object (announced).
    CDrawObj* shape = Find(c, Create(c, 1001, {5, 6, 25, 36}));
    c.sink.events.clear();
    c.Object()->SetRoiFromObject(shape, true);
    ASSERT_EQ(c.sink.Of(kRoiChanged).size(), 1u);
    // The event carries left, top, width and height, while GetRoi hands out edges: the shape 5, 6,
    // 25, 36 is announced as 5, 6, 20, 30.
    EXPECT_EQ(c.sink.Of(kRoiChanged)[0].args, (std::vector<double>{5, 6, 20, 30}));
    c.Object()->SetRoiFromObject(shape, true);
    EXPECT_EQ(c.sink.Of(kRoiChanged).size(), 1u) << "no change, no event";
    // The new region differs from the last one, so it is announced; 1 to 11 and 2 to 12 give a
    // width and height of 10.
    c.Object()->SetRoiRect(RECT{1, 2, 11, 12});
    ASSERT_EQ(c.sink.Of(kRoiChanged).size(), 2u);
    EXPECT_EQ(c.sink.Of(kRoiChanged)[1].args, (std::vector<double>{1, 2, 10, 10}));
    ASSERT_EQ(c.Method(u"GetRoi", {OutLong(&l), OutLong(&t), OutLong(&r), OutLong(&b)}), S_OK);
    EXPECT_EQ(std::vector<LONG>({l, t, r, b}), std::vector<LONG>({1, 2, 11, 12}));
}

// MoveObject takes the new position of the top left corner, MoveObjects an offset for everything.
// In both cases the label must travel with its object.
TEST(ImageCtrlObjects, MovingObjectsAndLabels) {
    Control c;
    const LONG rect = Create(c, 1001, {10, 10, 30, 30});
    Label(c, rect, 8);
    CDrawObj* label = Find(c, rect)->GetLabel();
    RECT before{};
    label->GetPosition()->GetRect(before);
    c.Put(u"Dirty", VarB(0));
    ASSERT_EQ(c.Method(u"MoveObject", {Var(rect), Var(50), Var(70)}), S_OK);
    EXPECT_EQ(Data(c, rect), (std::vector<LONG>{50, 70, 70, 90}));
    RECT after{};
    label->GetPosition()->GetRect(after);
    // The rectangle went from 10, 10 to 50, 70, so the label has to shift by the same 40 and 60.
    EXPECT_EQ(after.left - before.left, 40);
    EXPECT_EQ(after.top - before.top, 60);
    EXPECT_NE(c.Get(u"Dirty"), 0);
    ASSERT_EQ(c.Method(u"MoveObjects", {Var(-5), Var(5)}), S_OK);
    EXPECT_EQ(Data(c, rect), (std::vector<LONG>{45, 75, 65, 95}));
    RECT moved{};
    label->GetPosition()->GetRect(moved);
    EXPECT_EQ(moved.left - after.left, -5);
    ASSERT_EQ(c.Method(u"MoveObject", {Var(777), Var(0), Var(0)}), S_OK) << "unknown ids are silent";
}

// Each row sets a font height, scales once and reads the height back, for negative and positive
// heights alike.
TEST(ImageCtrlObjects, TextScaleSteps) {
    struct Case {
        LONG height;
        float factor;
        LONG want;
    };
    // Small factors still change the height: -10 by 1.05 gives -11, and 12 by 1.0 steps up to 13.
    // Shrinking stops at one unit, so -1 halved stays -1; a height of 0 would make Windows pick a
    // default size.
    for (const Case& k : std::vector<Case>{
             {-10, 1.05f, -11}, {-1, 0.5f, -1}, {-10, 2.0f, -20}, {12, 1.0f, 13}, {12, 0.95f, 11}, {-20, 0.5f, -10}}) {
        Control c;
        VARIANT text = Str(u"Scale me");
        ASSERT_EQ(c.Method(u"CreateText", {Var(5), Var(5), text, NullDisp()}), S_OK) << c.lastError;
        VariantClear(&text);
        std::vector<LONG> ids = Ids(c, u"Objects");
        ASSERT_EQ(ids.size(), 1u);
        auto* t = dynamic_cast<CDrawText*>(Find(c, ids[0]));
        ASSERT_NE(t, nullptr);
        // The text was created without a font, so it may have no holder yet, and the lines below
        // need one to set the height.
        if (!t->GetFontHolder()) t->SetFontHolder(new CFontHolder(LOGFONTA{}));
        LOGFONTA lf{};
        // The font is read first and only its height replaced, which keeps the remaining fields as
        // they were.
        t->GetFontHolder()->GetLogFont(lf);
        lf.lfHeight = k.height;
        t->GetFontHolder()->SetLogFont(lf);
        ASSERT_EQ(c.Method(u"TextScale", {VarF(k.factor)}), S_OK);
        t->GetFontHolder()->GetLogFont(lf);
        EXPECT_EQ(lf.lfHeight, k.want) << k.height << " x " << k.factor;
    }
}

// Creates text without and with content, then changes the font of what is already drawn.
TEST(ImageCtrlObjects, CreateTextAndFonts) {
    Control c;
    VARIANT empty = Str(u"");
    // Empty text is accepted but makes no object.
    ASSERT_EQ(c.Method(u"CreateText", {Var(5), Var(5), empty, NullDisp()}), S_OK);
    VariantClear(&empty);
    EXPECT_EQ(c.Get(u"ObjectCount"), 0);
    VARIANT fv = FontVariant(u"Arial", 120000, FW_BOLD, FALSE);
    VARIANT text = Str(u"Grüße");
    ASSERT_EQ(c.Method(u"CreateText", {Var(5), Var(5), text, fv}), S_OK) << c.lastError;
    VariantClear(&text);
    std::vector<LONG> ids = Ids(c, u"Objects");
    ASSERT_EQ(ids.size(), 1u);
    auto* t = dynamic_cast<CDrawText*>(Find(c, ids[0]));
    ASSERT_NE(t, nullptr);
    // The text is kept in single ANSI bytes, one for each umlaut or sharp s. The literal is split
    // since the e after \xDF would otherwise count as a hex digit.
    EXPECT_EQ(t->GetTextString(),
              "Gr\xFC\xDF"
              "e");
    // 7 is the label type for free text, the same one used when a label is given its own words.
    EXPECT_EQ(t->GetLabelType(), 7);
    ASSERT_NE(t->GetFontHolder(), nullptr);
    LOGFONTA lf{};
    t->GetFontHolder()->GetLogFont(lf);
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    // SetObjectFont: a missing font is refused; a font reaches the text.
    EXPECT_EQ(c.Object()->SetObjectFont(nullptr), E_INVALIDARG);
    VARIANT f2 = FontVariant(u"Arial", 80000, FW_NORMAL, TRUE);
    ASSERT_EQ(c.Method(u"SetObjectFont", {f2}), S_OK);
    // The holder is fetched again after the call, so the check does not depend on whether the font
    // was changed in place or replaced.
    t->GetFontHolder()->GetLogFont(lf);
    EXPECT_EQ(lf.lfItalic, 1);
    VariantClear(&fv);
    VariantClear(&f2);
}

// Names beginning with # pick a built-in picture, other names are file paths, and the two fail
// with different messages.
TEST(ImageCtrlObjects, MetafileObjects) {
    Control c;
    LONG id = 0;
    VARIANT name = Str(u"#CIRCLE_FILL");
    ASSERT_EQ(c.Method(u"CreateMetafileObject", {Var(0), name, Var(10), Var(10), Var(50), Var(50), OutLong(&id)}), S_OK)
        << c.lastError;
    VariantClear(&name);
    // The last two numbers of the call are width and height, not a corner: 10 plus 50 gives the
    // edges at 60.
    EXPECT_EQ(Data(c, id), (std::vector<LONG>{10, 10, 60, 60}));
    VARIANT bad = Str(u"#NO_SUCH_PICTURE");
    EXPECT_EQ(c.Method(u"CreateMetafileObject", {Var(0), bad, Var(0), Var(0), Var(5), Var(5)}), DISP_E_EXCEPTION);
    EXPECT_EQ(c.lastError, "Invalid metafile handle");
    VariantClear(&bad);
    VARIANT missing = Str(u"/nonexistent/picture.emf");
    EXPECT_EQ(c.Method(u"CreateMetafileObject", {Var(0), missing, Var(0), Var(0), Var(5), Var(5)}), DISP_E_EXCEPTION);
    EXPECT_EQ(c.lastError, "Invalid metafile file");
    VariantClear(&missing);
    VARIANT nothing = Str(u"");
    // An empty name gives the message of an unknown picture, not that of a missing file.
    EXPECT_EQ(c.Method(u"CreateMetafileObject", {Var(0), nothing, Var(0), Var(0), Var(5), Var(5)}), DISP_E_EXCEPTION);
    EXPECT_EQ(c.lastError, "Invalid metafile handle");
    VariantClear(&nothing);
    // Only the circle is counted; the three failed calls added nothing.
    EXPECT_EQ(c.Get(u"ObjectCount"), 1);
    EXPECT_EQ(c.Object()->CreateViewRectangle(0, 0, 1, 1, 0), E_NOTIMPL);
}

// Contrasts the two ways of burning drawings into pixels: EmbedObjects does nothing to a 16-bit
// image, while Embed turns it into 8-bit gray and removes the objects.
TEST(ImageCtrlObjects, EmbedOnSixteenBitGray) {
    const std::string file = kPydicom + "CT_small.dcm";
    if (!std::filesystem::exists(file)) GTEST_SKIP() << "pydicom test files are missing";
    Control c;
    ASSERT_EQ(c.Load(file), S_OK) << c.lastError;
    ASSERT_EQ(c.Get(u"ImageBitCount"), 16);
    ASSERT_EQ(c.Put(u"ForeColor", Var(0x00FFFFFF)), S_OK);
    ASSERT_EQ(c.Put(u"LineWidth", Var(3)), S_OK);
    // A horizontal line at y 20 from x 4 to 60, three pixels thick. The point 30, 20 read later
    // lies on it, and 30, 40 well away from it.
    Create(c, 1003, {4, 20, 60, 20});
    // EmbedObjects leaves a 16-bit image alone.
    ASSERT_EQ(c.Method(u"EmbedObjects", {}), S_OK);
    EXPECT_EQ(c.Get(u"ObjectCount"), 1);
    EXPECT_EQ(c.Get(u"ImageBitCount"), 16);
    ASSERT_EQ(c.Method(u"Embed", {}), S_OK);
    EXPECT_EQ(c.Get(u"ImageBitCount"), 8);
    EXPECT_EQ(c.Get(u"Grayscale"), -1);
    EXPECT_EQ(c.Get(u"ObjectCount"), 0);
    VARIANT r;
    VariantInit(&r);
    ASSERT_EQ(c.Call(u"PixelValue", DISPATCH_METHOD, {Var(30), Var(20)}, &r), S_OK);
    // Only the low byte is compared, since the image is 8-bit gray by now and white is 255.
    EXPECT_EQ(r.lVal & 0xFF, 0xFF) << "the white line is in the pixels";
    ASSERT_EQ(c.Call(u"PixelValue", DISPATCH_METHOD, {Var(30), Var(40)}, &r), S_OK);
    EXPECT_NE(r.lVal & 0xFF, 0xFF) << "and nowhere else";
}

// Embed with nothing to draw keeps the pixels it would have copied: the
// same depth and window as drawing on a copy gives, and the picture of the
// image as it was (16-bit gray converted as Embed does): an album's
// thumbnails are made this way.
TEST(ImageCtrlObjects, EmbedWithNothingToDrawMatchesDrawingOnACopy) {
    for (const char* name : {"CT_small.dcm", "SC_rgb_dcmtk_+eb+cr.dcm", "MR_small_padded.dcm"}) {
        SCOPED_TRACE(name);
        const std::string file = kPydicom + name;
        if (!std::filesystem::exists(file)) GTEST_SKIP() << "pydicom test files are missing";
        auto dibBytes = [](Control& c) {
            VARIANT r;
            VariantInit(&r);
            EXPECT_EQ(c.Call(u"GetDib", DISPATCH_METHOD, {}, &r), S_OK);
            // The handle comes back in a 32-bit integer. Going through uint32_t keeps a value with
            // the top bit set from being sign-extended into a different handle.
            const HGLOBAL dib = HGLOBAL(uint32_t(r.lVal));
            std::vector<uint8_t> bytes;
            if (const auto* p = static_cast<const uint8_t*>(GlobalLock(dib))) {
                // The bytes are copied while the block is locked, because the handle is freed
                // before the function returns.
                bytes.assign(p, p + GlobalSize(dib));
                GlobalUnlock(dib);
            }
            GlobalFree(dib);
            return bytes;
        };
        // plain is embedded with nothing drawn, drawn is embedded with a line, and converted is
        // not embedded at all, so it shows the picture as it was.
        Control plain, drawn, converted;
        for (Control* c : {&plain, &drawn, &converted}) {
            ASSERT_EQ(c->Load(file), S_OK) << c->lastError;
            // The region is itself an object in the layer, so this also checks that a region alone
            // counts as nothing to draw.
            ASSERT_EQ(c->Method(u"SetRoi", {Var(2), Var(2), Var(20), Var(20)}), S_OK);
        }
        // Embed reduces 16-bit gray to 8 bits, so the reference must take the same step before the
        // bytes can be compared. Images of other depths are compared as loaded.
        if (converted.Get(u"ImageBitCount") == 16) {
            ASSERT_EQ(converted.Method(u"Convert", {Var(8), VarB(VARIANT_TRUE)}), S_OK);
        }
        ASSERT_EQ(drawn.Put(u"ForeColor", Var(0x00FFFFFF)), S_OK);
        Create(drawn, 1003, {4, 20, 60, 20});
        ASSERT_EQ(plain.Method(u"Embed", {}), S_OK);
        ASSERT_EQ(drawn.Method(u"Embed", {}), S_OK);
        for (const char16_t* p : {u"ImageBitCount", u"Grayscale", u"ObjectCount", u"WindowWidth", u"WindowCenter",
                                  u"ImageWidth", u"ImageHeight"})
            EXPECT_EQ(plain.Get(p), drawn.Get(p)) << std::string(p, p + std::char_traits<char16_t>::length(p));
        LONG roi[4] = {};
        ASSERT_EQ(plain.Object()->GetRoi(&roi[0], &roi[1], &roi[2], &roi[3]), S_OK);
        // The small region set above is gone after Embed, which leaves the full image as the
        // answer.
        EXPECT_EQ(std::vector<LONG>(roi, roi + 4),
                  (std::vector<LONG>{0, 0, LONG(plain.Get(u"ImageWidth")), LONG(plain.Get(u"ImageHeight"))}));
        const std::vector<uint8_t> bytes = dibBytes(plain);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(bytes, dibBytes(converted));
        EXPECT_NE(bytes, dibBytes(drawn)) << "the line is in the drawn copy alone";
    }
}

// On a 24-bit image EmbedObjects does draw, and the image stays at 24 bits.
TEST(ImageCtrlObjects, EmbedObjectsKeepsTheBitDepth) {
    Control c;
    ASSERT_EQ(c.Method(u"NewImage", {Var(64), Var(64), Var(24)}), S_OK);
    ASSERT_EQ(c.Put(u"ForeColor", Var(0x000000FF)), S_OK);
    ASSERT_EQ(c.Put(u"LineWidth", Var(3)), S_OK);
    Create(c, 1003, {4, 20, 60, 20});
    ASSERT_EQ(c.Method(u"EmbedObjects", {}), S_OK);
    EXPECT_EQ(c.Get(u"ImageBitCount"), 24);
    EXPECT_EQ(c.Get(u"ObjectCount"), 0);
    VARIANT r;
    VariantInit(&r);
    ASSERT_EQ(c.Call(u"PixelValue", DISPATCH_METHOD, {Var(30), Var(20)}, &r), S_OK);
    // ForeColor has red in its low byte, and PixelValue must return the colour in that same order.
    // The mask drops the top byte, which is no part of the colour.
    EXPECT_EQ(r.lVal & 0xFFFFFF, 0x0000FF) << std::hex << r.lVal;
}

// Steps through a list of texts split at backslashes. Each click places the text at the current
// index and then moves on by LabelerStep, which may be negative but is turned into 1 when set to
// 0.
TEST(ImageCtrlObjects, LabelerStepping) {
    Control c;
    VARIANT text = Str(u"one\\two\\three\\");
    ASSERT_EQ(c.Put(u"LabelerText", text), S_OK);
    VariantClear(&text);
    VARIANT got;
    VariantInit(&got);
    ASSERT_EQ(c.Call(u"LabelerText", DISPATCH_PROPERTYGET, {}, &got), S_OK);
    EXPECT_EQ(std::u16string(got.bstrVal), u"one\\two\\three");
    VariantClear(&got);
    ASSERT_EQ(c.Put(u"LabelerStep", Var(0)), S_OK);
    EXPECT_EQ(c.Get(u"LabelerStep"), 1);
    ASSERT_EQ(c.Put(u"LabelerStep", Var(2)), S_OK);
    CDrawTool* labeler = c.Object()->FindTool(1025);
    ASSERT_NE(labeler, nullptr);
    for (int i = 0; i < 4; ++i) labeler->OnLButtonDown(0, POINT{20 + 30 * i, 40});
    std::vector<std::string> placed;
    for (LONG id : Ids(c, u"Objects")) placed.push_back(dynamic_cast<CDrawText*>(Find(c, id))->GetTextString());
    // With step 2 the index goes from 0 to 2. The next step would leave the list, so the index
    // stays on the last text and further clicks repeat it.
    EXPECT_EQ(placed, (std::vector<std::string>{"one", "three", "three", "three"}));
    ASSERT_EQ(c.Put(u"LabelerIndex", Var(10)), S_OK);
    // The index is limited to the number of texts, one past the last, and not to the last text
    // itself. That end position is what makes the next click place nothing.
    EXPECT_EQ(c.Get(u"LabelerIndex"), 3);
    labeler->OnLButtonDown(0, POINT{5, 5});
    EXPECT_EQ(c.Get(u"ObjectCount"), 4) << "index at the end: clicks place nothing";
    ASSERT_EQ(c.Put(u"LabelerIndex", Var(-4)), S_OK);
    EXPECT_EQ(c.Get(u"LabelerIndex"), 0);
    ASSERT_EQ(c.Put(u"LabelerStep", Var(-3)), S_OK);
    EXPECT_EQ(c.Get(u"LabelerStep"), -3);

    VARIANT name = Str(u"Cells");
    ASSERT_EQ(c.Method(u"SetActiveCounter", {name, Var(1), Var(0x000000FF), Var(2)}), S_OK);
    VariantClear(&name);
    EXPECT_EQ(c.Object()->GetActiveCounterName(), "Cells");
    VARIANT blank = Str(u"");
    ASSERT_EQ(c.Method(u"SetActiveCounter", {blank, Var(2), Var(0), Var(1)}), S_OK);
    VariantClear(&blank);
    EXPECT_EQ(c.Object()->GetActiveCounterName(), "Cells") << "an empty name changes nothing";
}

// A click of the labeler tool drops its label centred on the point: the text
// as painted (its rectangle after a paint is the extent drawn) has the click
// at its middle, whatever the text's width; the object's own rectangle holds it.
TEST(ImageCtrlObjects, LabelerCentresItsTextOnTheClick) {
    // Mouse messages carry x in the low word and y in the high word. 120, 90 is the middle of the
    // 240 by 180 window made below.
    const LPARAM at = LPARAM(DWORD(WORD(120)) | (DWORD(WORD(90)) << 16));
    const struct {
        const char16_t* text;
        const char* label;
    } cases[] = {{u"C1", "C1"}, {u"A wider label", "wide"}, {u"two\r\nlines", "two lines"}};
    for (const auto& [shown, label] : cases) {
        Control c(240, 180);
        ASSERT_EQ(c.Method(u"NewImage", {Var(240), Var(180), Var(24)}), S_OK) << c.lastError;
        // A second entry follows each text, so a click that placed more than the current entry
        // would be noticed. The line break in the last case belongs to the entry; only the
        // backslash separates.
        VARIANT text = Str(std::u16string(shown) + u"\\next");
        ASSERT_EQ(c.Put(u"LabelerText", text), S_OK);
        VariantClear(&text);
        // The clicks go through the window this time, so the labeler has to be the active tool to
        // receive them.
        ASSERT_EQ(c.Put(u"ActiveTool", Var(1025)), S_OK);
        SendMessageW(c.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(c.hwnd, WM_LBUTTONUP, 0, at);
        const std::vector<LONG> ids = Ids(c, u"Objects");
        ASSERT_EQ(ids.size(), 1u) << "one label per click";
        auto* placed = dynamic_cast<CDrawText*>(Find(c, ids[0]));
        ASSERT_NE(placed, nullptr);
        // Copied before the paint, because painting replaces the rectangle with the extent of the
        // text actually drawn.
        const RECT fitted = placed->Rect();
        InvalidateRect(c.hwnd, nullptr, TRUE);
        UpdateWindow(c.hwnd);
        SendMessageW(c.hwnd, WM_PAINT, 0, 0);
        // The click is in the window's pixels, the object in the view's units.
        POINT drawn[2] = {{placed->Rect().left, placed->Rect().top}, {placed->Rect().right, placed->Rect().bottom}};
        HDC dc = GetDC(c.hwnd);
        // The device context needs the view's mapping before LPtoDP, or the object's units would
        // be taken for pixels.
        c.Object()->SetViewMapping(dc);
        LPtoDP(dc, drawn, 2);
        ReleaseDC(c.hwnd, dc);
        const RECT painted = placed->Rect();
        // The rectangle fitted at the click may be larger than the painted one but must enclose it
        // on every side.
        EXPECT_TRUE(fitted.left <= painted.left && fitted.top <= painted.top && fitted.right >= painted.right &&
                    fitted.bottom >= painted.bottom)
            << label;
        // Rules out an empty or tiny rectangle, which would pass the centre checks below with no
        // text drawn.
        ASSERT_GT(drawn[1].x - drawn[0].x, 4);
        ASSERT_GT(drawn[1].y - drawn[0].y, 4);
        EXPECT_NEAR((drawn[0].x + drawn[1].x) / 2.0, 120, 1) << label;
        EXPECT_NEAR((drawn[0].y + drawn[1].y) / 2.0, 90, 1) << label;
    }
}
