// Counter, position and metafile tools; the region-of-interest and probe tools.
#include "kivra/overlay/CCounterTool.h"
#include "kivra/overlay/CDrawText.h"
#include "kivra/overlay/CEnhMetafileTool.h"
#include "kivra/overlay/CProbeTool.h"
#include "kivra/overlay/CRoiTool.h"
#include "tool_support.h"

using tool_test::ToolControl;

namespace {

// Drives the marking tools with simulated clicks and drags, then checks the objects they leave in
// layer 0 and the events the control recorded. A test usually finds a tool, makes it the control's
// current one and sends mouse input; some call the tool directly with an array of values instead.
// Rectangles are read through the position base class and compared as text, so a failure shows all
// four edges at once. The object passed in must have that base, because the cast is not checked.
RECT RectOf(CDrawObj* o) {
    RECT r{};
    dynamic_cast<CPositionHolder*>(o)->GetRect(r);
    return r;
}

std::string Str(RECT r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

}  // namespace

TEST(MarkTools, PositionClickCentresANumberedMarkAndFiresForMarkAndLabel) {
    struct Case {
        int32_t size;
        // Expected edges for a click at (100, 100). Half the size is rounded down: 5 gives 100 - 2
        // = 98 and 98 + 5 = 103, while 4 gives 98 and 102.
        const char* rect;
    };
    for (const Case& k : {Case{5, "98,98,103,103"}, Case{4, "98,98,102,102"}}) {
        // A new control for each size, so that numbering starts at 1 and the event list is empty.
        ToolControl c;
        c.SetPositionSize(k.size);
        c.tool = c.FindTool(plkToolPosition);
        c.Click(100, 100);
        // The mark is at the front of the layer, so its label comes after it in drawing order.
        auto* mark = dynamic_cast<CDrawPosition*>(c.GetLayer(0).front());
        ASSERT_NE(mark, nullptr);
        EXPECT_EQ(Str(RectOf(mark)), k.rect);
        auto* label = dynamic_cast<CDrawText*>(mark->GetLabel());
        ASSERT_NE(label, nullptr);
        EXPECT_STREQ(label->GetText(), "1");
        EXPECT_EQ(label->GetLabelType(), plkLabelText);
        // One click makes two objects and reports both, the mark before its label; the ids below
        // confirm that order.
        ASSERT_EQ(c.Names(), (std::vector<std::string>{"NewObject", "NewObject"}));
        EXPECT_EQ(c.events[0].id, mark->GetId());
        EXPECT_EQ(c.events[1].id, label->GetId());
        EXPECT_FALSE(mark->IsBeingCreated());
        EXPECT_FALSE(c.tool->IsCapturing());
    }
}

TEST(MarkTools, PositionNumbersFollowTheLookOfTheMarks) {
    ToolControl c;
    c.tool = c.FindTool(plkToolPosition);
    // Clicks at (x, 50) and returns the number of the mark made there. The mark is recognised by
    // its left edge, x - 2 at the default size of 5, so the clicks must use different x values. A
    // result of -1 means that no mark was found.
    auto numberAt = [&c](int x) {
        c.Click(x, 50);
        for (CDrawObj* o : c.GetLayer(0))
            if (auto* m = dynamic_cast<CDrawPosition*>(o); m && RectOf(m).left == x - 2) return m->GetNumber();
        return -1;
    };
    EXPECT_EQ(numberAt(10), 1);
    EXPECT_EQ(numberAt(30), 2);
    EXPECT_EQ(numberAt(50), 3);
    c.SetPositionStyle(plkPositionCross);
    EXPECT_EQ(numberAt(70), 1);  // another style starts again
    c.SetPositionStyle(0);
    for (CDrawObj* o : c.GetLayer(0))
        if (auto* m = dynamic_cast<CDrawPosition*>(o); m && m->GetNumber() == 2 && m->GetStyle() == 0) {
            // DeleteObject takes the pointer by reference, so it needs a CDrawObj* variable and
            // not the derived pointer m.
            CDrawObj* doomed = m;
            c.DeleteObject(doomed, false);
            // The deletion changes the list being walked, so the loop must not go on to another
            // element.
            break;
        }
    // Marks 1 and 3 of this style remain. The next number is one above the highest, and the gap
    // left by 2 is not filled.
    EXPECT_EQ(numberAt(90), 4);
    auto* t = static_cast<CPositionTool*>(c.FindTool(plkToolPosition));
    // Five clicks made five marks, counting the one in the other style, and one was deleted.
    EXPECT_EQ(t->GetCount(), 4);  // the deleted mark left the tool's list
}

TEST(MarkTools, CounterClicksMakeACounterWithItsOwnLabelEachTime) {
    ToolControl c;
    c.tool = c.FindTool(plkToolCounter);
    c.Click(20, 20);
    c.Click(40, 40);
    int counters = 0;
    // Labels share the layer with the counters, so objects are told apart by type before counting.
    for (CDrawObj* o : c.GetLayer(0))
        if (o->GetType() == plkToolCounter) {
            ++counters;
            ASSERT_NE(o->GetLabel(), nullptr);
            EXPECT_STREQ(static_cast<CDrawText*>(o->GetLabel())->GetText(), "XX");
        }
    EXPECT_EQ(counters, 2);
    // Two clicks, each reporting a counter and its label.
    EXPECT_EQ(c.Count("NewObject"), 4);
    const int32_t v[] = {1, 2};
    // The counter tool makes nothing from a pair of values that the position tool accepts.
    EXPECT_EQ(c.tool->CreateObjectFromPoints(v, 2, false), nullptr);
}

TEST(MarkTools, PositionAndMetafileFromValues) {
    ToolControl c;
    const int32_t v[] = {50, 60};
    CDrawObj* mark = c.FindTool(plkToolPosition)->CreateObjectFromPoints(v, 2, false);
    ASSERT_NE(mark, nullptr);
    // The values are the centre, as with a click: 50 - 2 = 48 and 60 - 2 = 58, each plus the size
    // 5.
    EXPECT_EQ(Str(RectOf(mark)), "48,58,53,63");
    // Unlike a click, creation from values adds no label.
    EXPECT_EQ(mark->GetLabel(), nullptr);
    // A single value cannot give both x and y, so nothing is made.
    EXPECT_EQ(c.FindTool(plkToolPosition)->CreateObjectFromPoints(v, 1, false), nullptr);

    CDrawTool* meta = c.FindTool(plkToolEnhMetafile);
    // With no file name the metafile is recorded in memory; closing the recording context turns it
    // into the handle used below.
    HDC rec = CreateEnhMetaFileW(0, nullptr, nullptr, nullptr);
    ASSERT_NE(rec, 0u);
    Rectangle(rec, 0, 0, 10, 10);
    HENHMETAFILE emf = CloseEnhMetaFile(rec);
    ASSERT_NE(emf, 0u);
    // A valid GDI handle of the wrong kind: the tool has to check what the handle is, not merely
    // that it is not zero.
    HBITMAP bitmap = CreateBitmap(4, 4, 1, 32, nullptr);
    // Four edges, then the metafile handle as the fifth value. Exactly five are accepted: the same
    // array is refused with a count of 4 or 6.
    const int32_t good[] = {10, 10, 40, 30, int32_t(emf)};
    const int32_t bad[] = {10, 10, 40, 30, int32_t(bitmap)};
    EXPECT_EQ(meta->CreateObjectFromPoints(bad, 5, false), nullptr);
    EXPECT_EQ(meta->CreateObjectFromPoints(good, 4, false), nullptr);
    EXPECT_EQ(meta->CreateObjectFromPoints(good, 6, false), nullptr);
    CDrawObj* picture = meta->CreateObjectFromPoints(good, 5, true);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(Str(RectOf(picture)), "10,10,40,30");
    // Only the last call asked for notification, so the mark made earlier from values and the
    // refused calls reported nothing.
    EXPECT_EQ(c.Count("NewObject"), 1);
    DeleteEnhMetaFile(emf);  // the object keeps its own copy
    DeleteObject(bitmap);
}

TEST(RoiTool, DragDrawsTheRegionClippedToTheImageAndReportsIt) {
    ToolControl c;  // image 128 x 96
    c.tool = c.FindTool(plkToolRoi);
    c.Down(100, 50);
    // The drag ends outside the image on both axes, so 150 is cut to 128 and 120 to 96.
    c.Move(150, 120);
    c.Up(150, 120);
    ASSERT_EQ(c.GetLayer(0).size(), 1u);
    CDrawObj* roi = c.GetLayer(0).front();
    EXPECT_EQ(Str(RectOf(roi)), "100,50,128,96");
    EXPECT_EQ(Str(c.imageRoi), "100,50,128,96");
    // A COLORREF holds blue in its high byte, so this is pure blue.
    EXPECT_EQ(roi->CPenHolder::GetColor(), 0x00FF0000u);
    EXPECT_EQ(roi->CPenHolder::GetStyle(), PS_DOT);
    EXPECT_EQ(c.Count("NewObject"), 0);
    // The region reports through RoiChanged instead of NewObject. Only a lower bound is checked,
    // since the number of reports during a drag is not part of the rule.
    EXPECT_GE(c.Count("RoiChanged"), 1);
    EXPECT_EQ(c.GetObjectCount(), 0);  // the region is not counted
}

TEST(RoiTool, ASecondRegionReplacesTheFirstAndDeletingClearsTheImageRegion) {
    ToolControl c;
    c.tool = c.FindTool(plkToolRoi);
    c.Click(10, 10);  // a click starts a region that follows the mouse
    c.Move(30, 30, 0);
    c.Click(30, 30);
    EXPECT_EQ(Str(c.imageRoi), "10,10,30,30");
    // This time the region is made by one drag, so both ways of drawing are covered.
    c.Down(50, 50);
    c.Up(70, 80);
    ASSERT_EQ(c.GetLayer(0).size(), 1u);
    // Replacing the old region is silent, although only one object is left in the layer.
    EXPECT_EQ(c.Count("DeleteObject"), 0);
    CDrawObj* roi = c.GetLayer(0).front();
    c.DeleteObject(roi, true);
    EXPECT_EQ(Str(c.imageRoi), "0,0,0,0");
    // The tool's own list must let go of the deleted region too, or it would keep a pointer to a
    // dead object.
    EXPECT_EQ(c.FindTool(plkToolRoi)->GetListedObjectCount(), 0);
    // A region equal to the whole 128 x 96 image is refused.
    RECT whole{0, 0, 128, 96};
    EXPECT_EQ(c.FindTool(plkToolRoi)->CreateObject(&whole, false), nullptr);
}

TEST(ProbeTool, ClickDropsAHollowDottedProbeOfTheProbeSize) {
    struct Case {
        int32_t probeType;
        // The type the probe must have, which differs from the requested one where the fallback
        // applies.
        int32_t type;
    };
    // A ProbeType naming a tool that cannot draw a probe falls back to the ellipse.
    for (const Case& k : {Case{plkToolEllipse, plkToolEllipse}, Case{plkToolRect, plkToolRect},
                          Case{plkToolLine, plkToolEllipse}, Case{plkToolText, plkToolEllipse}}) {
        SCOPED_TRACE(k.probeType);
        ToolControl c;
        c.SetProbeType(k.probeType);
        c.tool = c.FindTool(plkToolProbe);
        c.Down(50, 60);
        CDrawObj* probe = c.LastObject();
        ASSERT_NE(probe, nullptr);
        EXPECT_EQ(probe->GetType(), k.type);
        // Checked before the release: the press alone creates the probe, 5 pixels to each side of
        // (50, 60).
        EXPECT_EQ(Str(RectOf(probe)), "45,55,55,65");
        c.Up(50, 60);
        EXPECT_TRUE(dynamic_cast<CObjStatusHolder*>(probe)->IsProbe());
        EXPECT_EQ(probe->CBrushHolder::GetStyle(), BS_NULL);
        EXPECT_EQ(probe->CPenHolder::GetStyle(), PS_DOT);
        // ProbeCreated is the only event; a probe does not also report NewObject.
        ASSERT_EQ(c.Names(), std::vector<std::string>{"ProbeCreated"});
        EXPECT_EQ(c.events[0].id, probe->GetId());
    }
}

TEST(ProbeTool, DraggingMovesTheProbeBeforeItIsReported) {
    ToolControl c;
    c.tool = c.FindTool(plkToolProbe);
    c.Down(50, 60);
    c.Move(70, 65);
    c.Move(90, 70);
    c.Up(90, 70);
    // The probe stays centred on the cursor: (90, 70) less and plus 5 on both axes.
    EXPECT_EQ(Str(RectOf(c.LastObject())), "85,65,95,75");
    // Two moves still give one report, because the probe is announced on release.
    EXPECT_EQ(c.Count("ProbeCreated"), 1);
    EXPECT_EQ(c.Count("NewObject"), 0);
}
