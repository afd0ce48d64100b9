// The tool owner's layers, ids, selection, drawing order and button table.
#include <cmath>

#include "overlay_support.h"
#include "kivra/overlay/CDrawTool.h"
#include "kivra/overlay/PositionMarkInfo.h"

using overlay_test::Event;
using overlay_test::FakeControl;
using overlay_test::TestBox;
using overlay_test::TestLabel;
using overlay_test::TestSegment;

namespace {

// Checks how the tool owner keeps objects in ordered layers, gives out ids, handles selection and
// creation, and draws the grid. Tests allocate objects with new, hand them to the control and
// never delete them themselves. Layer order is drawing order, back to front, and this helper
// copies it into a vector so that it can be compared in one step. The control's event list holds a
// name and an id per entry, and is cleared where earlier steps would blur a check.
std::vector<CDrawObj*> Layer0(FakeControl& c) { return {c.GetLayer(0).begin(), c.GetLayer(0).end()}; }

}  // namespace

TEST(ToolOwnerObjects, IdsComeFromTheirRangesAndAreReusedAndReset) {
    FakeControl c;
    auto* a = new TestBox();
    auto* b = new TestBox();
    // The second argument asks for a NewObject event and the third names the layer, where -1 means
    // the current one.
    c.AddObject(a, false, 0);
    c.AddObject(b, false, 0);
    EXPECT_EQ(a->GetId(), 1);
    EXPECT_EQ(b->GetId(), 2);

    auto* scout = new TestBox();
    c.AddObject(scout, false, 1);
    // Layer 1 numbers its objects in a range of its own, so this first one does not continue from
    // 2.
    EXPECT_EQ(scout->GetId(), 0x01000001);

    auto* label = new TestLabel(plkLabelMeasureLength);
    // The owner must be set before the label is added, because the layer is taken from it: layer 1
    // is asked for below, yet the label lands in layer 0.
    label->SetOwnerObject(a);
    c.AddObject(label, false, 1);  // a label goes to its owner's layer
    // Labels draw from a third range, whichever layer they are in.
    EXPECT_EQ(label->GetId(), 0x20000001);
    EXPECT_EQ(Layer0(c).back(), label);

    // DeleteObject takes the pointer by reference and nulls it, while b itself is left dangling
    // and must not be used again.
    CDrawObj* del = b;
    c.DeleteObject(del, false);
    EXPECT_EQ(del, nullptr);
    auto* again = new TestBox();
    c.AddObject(again, false, 0);
    EXPECT_EQ(again->GetId(), 2);  // the newest id is given again

    auto* kept = new TestBox();
    // An id set beforehand is kept, and the counter moves past it so that later objects cannot
    // collide with it.
    kept->SetId(40);
    c.AddObject(kept, false, 0);
    EXPECT_EQ(kept->GetId(), 40);
    auto* next = new TestBox();
    c.AddObject(next, false, 0);
    EXPECT_EQ(next->GetId(), 41);  // the counter was raised

    c.DeleteAllObjects(0);
    auto* first = new TestBox();
    c.AddObject(first, false, 0);
    // Emptying the layer restarts its numbering, even after the jump to 40.
    EXPECT_EQ(first->GetId(), 1);
}

TEST(ToolOwnerObjects, NotifiedAddAndDeleteFireOnceAndRoiStaysSilentAndFirst) {
    FakeControl c;
    auto* a = new TestBox();
    c.AddObject(a, true, -1);
    // The type passed to the box is all that makes it a region of interest here.
    auto* roi = new TestBox({}, plkToolRoi);
    c.AddObject(roi, true, -1);
    // Added second but placed first: a region is kept behind everything else in its layer.
    EXPECT_EQ(Layer0(c).front(), roi);
    auto* b = new TestBox();
    c.AddObject(b, false, 0);

    c.MoveToBack(b);
    // The back, for an ordinary object, is the place just in front of the region.
    EXPECT_EQ(Layer0(c), (std::vector<CDrawObj*>{roi, b, a}));
    // None of the four moves may shift the region itself; each is tried in turn through a member
    // pointer.
    for (auto op :
         {&CToolOwner::MoveForward, &CToolOwner::MoveBackward, &CToolOwner::MoveToFront, &CToolOwner::MoveToBack})
        (c.*op)(roi);
    EXPECT_EQ(Layer0(c).front(), roi);
    c.MoveBackward(a);  // the object before is not an ROI: swap
    EXPECT_EQ(Layer0(c), (std::vector<CDrawObj*>{roi, a, b}));
    c.MoveBackward(a);  // an ROI in front: stays
    EXPECT_EQ(Layer0(c), (std::vector<CDrawObj*>{roi, a, b}));

    // Read now, because the object is gone once the expected events are compared.
    int32_t id = a->GetId();
    CDrawObj* del = a;
    c.DeleteObject(del, true);
    // The region was added with notification on, yet left no event.
    EXPECT_EQ(c.events, (std::vector<Event>{{"NewObject", 1}, {"DeleteObject", id}}));
}

TEST(ToolOwnerObjects, LabelsGoWithTheirObjectsAndPositionMarksWithTheirLabels) {
    FakeControl c;
    auto* seg = new TestSegment();
    c.AddObject(seg, false, 0);
    auto* label = new TestLabel(plkLabelMeasureLength);
    label->SetOwnerObject(seg);
    c.AddObject(label, false, 0);
    CDrawObj* del = seg;
    EXPECT_EQ(c.DeleteObject(del, true), 0);  // the label went too
    // The label is removed along with its segment, but only the segment is reported.
    EXPECT_EQ(c.events, (std::vector<Event>{{"DeleteObject", 1}}));

    // The position type makes the link work both ways; with other types only the label depends on
    // the object.
    auto* mark = new TestBox({0, 0, 5, 5}, plkToolPosition);
    c.AddObject(mark, false, 0);
    auto* markLabel = new TestLabel(plkLabelId);
    markLabel->SetOwnerObject(mark);
    c.AddObject(markLabel, false, 0);
    // An unrelated object, to show that the deletion stops at the mark and its label.
    auto* other = new TestBox();
    c.AddObject(other, false, 0);
    CDrawObj* l = markLabel;
    EXPECT_EQ(c.DeleteObject(l, false), 1);  // deleting the label of a position mark deletes the mark
    EXPECT_EQ(Layer0(c), (std::vector<CDrawObj*>{other}));
}

TEST(ToolOwnerObjects, MeasuringObjectsGetTheOwnersCalibration) {
    FakeControl c;
    auto* seg = new TestSegment();
    seg->AddPoint({0, 0}, true);
    seg->AddPoint({3, 4}, true);
    c.AddObject(seg, false, 0);
    EXPECT_FLOAT_EQ(seg->GetLength(), 5.0f);
    // The calibration is changed after the segment was added, so the segment must look it up on
    // each measurement and not keep a copy. The points are 3 and 4 apart: 3 x 0.5 = 1.5 and 4 x 2
    // = 8, about 8.14 in all.
    c.GetCalibration() = CalibrationRecord{0.5f, 2.0f, plkUnitMm};
    EXPECT_FLOAT_EQ(seg->GetLength(), std::sqrt(1.5f * 1.5f + 8.0f * 8.0f));
}

TEST(ToolOwnerObjects, SelectionFiresAsTheOwnerSays) {
    FakeControl c;
    // Clearing an empty selection still fires the event, with id 0.
    c.SelectObject(nullptr, false);
    EXPECT_EQ(c.events, (std::vector<Event>{{"ChangeSelection", 0}}));
    c.events.clear();

    auto* a = new TestBox({0, 0, 10, 10});
    auto* b = new TestBox({20, 20, 30, 30});
    c.AddObject(a, false, 0);
    c.AddObject(b, false, 0);
    c.SelectObject(a, false);
    EXPECT_TRUE(a->IsSelected());
    // With true the object joins the selection; with false it would replace it.
    c.SelectObject(b, true);
    EXPECT_EQ(c.GetSelectionCount(), 2);
    b->SetBeingCreated(true);
    // A null object without adding deselects everything.
    c.SelectObject(nullptr, false);
    EXPECT_FALSE(a->IsSelected());
    c.events.clear();
    c.SelectObject(b, false);  // being created: no ChangeSelection
    EXPECT_TRUE(c.events.empty());
    b->SetBeingCreated(false);

    // The rectangle covers only a corner of each box, so touching it is enough to be selected.
    c.SelectInRect({5, 5, 25, 25}, false);
    EXPECT_EQ(c.GetSelectionCount(), 2);
    EXPECT_EQ(c.FindObjectAt({25, 25}), b);
    EXPECT_EQ(c.FindObjectAt({50, 50}), nullptr);

    c.events.clear();
    // Ending a move reports the selection as a whole, with id 0, and marks the drawing as changed.
    c.EndMove(false);
    EXPECT_EQ(c.events, (std::vector<Event>{{"MoveSelection", 0}}));
    EXPECT_TRUE(c.GetDirty());
}

TEST(ToolOwnerObjects, EndNewObjectClearsCreationAndFiresNewObjectOrProbeCreated) {
    FakeControl c;
    auto* a = new TestBox();
    a->SetBeingCreated(true);
    c.AddObject(a, false, 0);
    // With true the call reports nothing, so the event below can only come from the call with
    // false.
    c.EndNewObject(true);
    EXPECT_TRUE(c.events.empty());
    c.EndNewObject(false);
    EXPECT_FALSE(a->IsBeingCreated());
    auto* probe = new TestBox();
    probe->SetProbe(true);
    c.AddObject(probe, false, 0);
    // Works on the newest object, now the probe; its probe flag turns NewObject into ProbeCreated.
    c.EndNewObject(false);
    EXPECT_EQ(c.events, (std::vector<Event>{{"NewObject", 1}, {"ProbeCreated", 2}}));
}

TEST(ToolOwnerObjects, ToolsAndButtonTableWithItsBounds) {
    FakeControl c;
    EXPECT_EQ(c.GetTools().size(), 30u);
    EXPECT_EQ(c.FindTool(plkToolNone), c.GetNoneTool());
    // The band has no tool of its own and shares the none tool.
    EXPECT_EQ(c.FindTool(plkToolBand), c.GetNoneTool());
    EXPECT_EQ(c.FindTool(plkToolLine)->GetToolId(), plkToolLine);
    EXPECT_EQ(c.GetButtonTool(0), plkToolSelection);
    EXPECT_EQ(c.GetButtonTool(15), plkToolNone);

    c.SetButtonTool(2, plkToolLine);
    EXPECT_EQ(c.GetButtonTool(2), plkToolLine);
    // The last assigned id is static, shared by every owner, so it is read through the class.
    EXPECT_EQ(CToolOwner::GetLastAssignedToolId(), plkToolLine);
    // Noted so that the two refused writes can be shown to leave this setting alone as well.
    bool scrollBars = c.GetScrollBars();
    c.SetButtonTool(16, plkToolZoom);  // past the 16-entry table: ignored
    c.SetButtonTool(-1, plkToolZoom);
    EXPECT_EQ(c.GetScrollBars(), scrollBars);
    EXPECT_EQ(c.GetButtonTool(16), plkToolNone);
    EXPECT_EQ(CToolOwner::GetLastAssignedToolId(), plkToolLine);

    // Only layers 0 and 1 can be made current; a request for 2 leaves the setting unchanged.
    c.SetObjectLayer(2);
    EXPECT_EQ(c.GetObjectLayer(), 0);
    c.SetObjectLayer(1);
    auto* s = new TestBox();
    c.AddObject(s, false, -1);
    EXPECT_EQ(c.GetLayer(1).size(), 1u);
}

namespace {

class TestMark : public TestBox, public PositionMarkInfo {
public:
    // CPositionHolder is a virtual base, so the most derived class has to initialise it; the
    // rectangle passed to TestBox would not reach it otherwise.
    TestMark(RECT r, int32_t style, int32_t number)
        : CPositionHolder(r), TestBox(r, plkToolPosition), style_(style), number_(number) {}
    // The owner reads style and number through this interface when it works out the next number.
    int32_t GetMarkStyle() override { return style_; }
    int32_t GetMarkNumber() override { return number_; }

private:
    int32_t style_, number_;
};

}  // namespace

TEST(ToolOwnerObjects, RepeatedFindsCycleThroughAStackAndPositionNumbersCount) {
    FakeControl c;
    // All three boxes contain (5, 5), and the last one added lies on top.
    auto* a = new TestBox({0, 0, 10, 10});
    auto* b = new TestBox({2, 2, 12, 12});
    auto* d = new TestBox({4, 4, 14, 14});
    for (CDrawObj* o : {static_cast<CDrawObj*>(a), static_cast<CDrawObj*>(b), static_cast<CDrawObj*>(d)})
        c.AddObject(o, false, 0);
    CDrawObj* hit = c.FindNextObjectAt({5, 5}, nullptr);
    EXPECT_EQ(hit, d);  // topmost first
    hit = c.FindNextObjectAt({5, 5}, hit);
    EXPECT_EQ(hit, a);  // after the last, from the front
    hit = c.FindNextObjectAt({5, 5}, hit);
    EXPECT_EQ(hit, b);
    // Leaving out the top box gives the next one down.
    EXPECT_EQ(c.FindObjectAtExcept({5, 5}, d), b);
    EXPECT_EQ(c.FindObject(b->GetId(), nullptr), b);

    // With no marks present the numbering starts at 1.
    EXPECT_EQ(c.NextPositionNumber(0, 5, 0, 1), 1);
    c.AddObject(new TestMark({0, 0, 5, 5}, 0, 3), false, 0);
    c.AddObject(new TestMark({0, 0, 5, 5}, 1, 9), false, 0);  // another style
    // Only marks of the same style and size count: 3 leads to 4, and the 9 in style 1 is passed
    // over. Asking for size 6 below finds no match and starts at 1.
    EXPECT_EQ(c.NextPositionNumber(0, 5, 0, 1), 4);
    EXPECT_EQ(c.NextPositionNumber(0, 6, 0, 1), 1);
}

TEST(ToolOwnerObjects, GridLinesFollowCellsGapsAndCalibration) {
    FakeControl c;
    c.SetImageSize(20, 10);
    c.SetGridColor(0x0000FF);
    overlay_test::Canvas cv(20, 10);
    // Turns the canvas into one character per column, a bar where any pixel has the grid colour.
    // The colour was set as a COLORREF, red in the low byte, while the canvas reads red in the
    // high byte. Rows start at 100, beyond the canvas height of 10, so no horizontal line can fill
    // every column.
    auto columns = [&cv] {
        std::string s;
        for (int x = 0; x < cv.w; ++x) {
            bool any = false;
            for (int y = 0; y < cv.h; ++y) any |= cv.Px(x, y) == 0xFF0000;
            s += any ? '|' : '.';
        }
        return s;
    };
    // First line at 2, then one every 6 pixels: 2, 8 and 14; the next, 20, is just past the
    // canvas.
    c.SetGridData(2, 100, 6, 100, 0, 0, false);
    c.DrawGrid(cv.dc);
    EXPECT_EQ(columns(), "..|.....|.....|.....");
    // The canvas keeps its lines between drawings, so it is wiped before each new layout.
    cv.Fill(0);
    c.SetGridData(1, 100, 4, 100, 3, 0, false);  // step 7, and a second line one cell width after each
    c.DrawGrid(cv.dc);
    EXPECT_EQ(columns(), ".|...|..|...|..|...|");  // 1, 5; 8, 12; 15, 19
    cv.Fill(0);
    c.GetCalibration() = CalibrationRecord{0.5f, 0.5f, plkUnitMm};
    c.SetGridData(1, 100, 3, 100, 0, 0, true);  // millimetres at 0.5 mm per pixel: offset 2, step 6
    c.DrawGrid(cv.dc);
    EXPECT_EQ(columns(), "..|.....|.....|.....");
    cv.Fill(0);
    // Steps of 6 from -999998 reach -2 and then 4, so the visible lines are 4, 10 and 16.
    c.SetGridData(-999998, 100, 6, 100, 0, 0, false);  // far-off first line: skipped to, not stepped to
    c.DrawGrid(cv.dc);
    EXPECT_EQ(columns(), "....|.....|.....|...");
    // A layout two billion pixels wide with a small step: only the lines in
    // the clip are drawn (a float counter stalls long before the far end).
    cv.Fill(0);
    c.SetImageSize(2000000000, 10);
    c.SetGridData(2, 100, 6, 100, 0, 0, false);
    c.DrawGrid(cv.dc);
    EXPECT_EQ(columns(), "..|.....|.....|.....");
    // A billion pixels drawn whole into the 20: a line a pixel, not one per
    // grid step (a hundred and sixty million).
    cv.Fill(0);
    c.SetImageSize(1000000000, 10);
    SetMapMode(cv.dc, MM_ANISOTROPIC);
    // One device pixel now stands for fifty million logical units, so every column holds many
    // lines and must be marked.
    SetWindowExtEx(cv.dc, 1000000000, 10, nullptr);
    SetViewportExtEx(cv.dc, 20, 10, nullptr);
    c.DrawGrid(cv.dc);
    EXPECT_EQ(columns(), "||||||||||||||||||||");
    // The mapping is put back before the last case, which counts in plain pixels again.
    SetMapMode(cv.dc, MM_TEXT);
    cv.Fill(0);
    c.SetGridData(NAN, NAN, 6, 100, 0, 0, false);  // no numbers: no lines
    c.DrawGrid(cv.dc);
    EXPECT_EQ(columns(), "....................");
}
