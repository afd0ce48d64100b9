// Image action tools: labeler texts and clicks, sharpening by drag, turning a
// poly-polygon, the stack cursor.
#include "kivra/overlay/CDrawPPoly.h"
#include "kivra/overlay/CDrawText.h"
#include "kivra/overlay/CLabelerTool.h"
#include "kivra/overlay/CRotateTool.h"
#include "kivra/overlay/CSharpenTool.h"
#include "tool_support.h"

using tool_test::MakeImage;
using tool_test::ToolControl;

namespace {

// Keeps the order of layer 0 and skips objects that are not texts, so the result can be compared
// directly with the expected click sequence.
std::vector<std::string> PlacedTexts(const ToolControl& c) {
    std::vector<std::string> out;
    for (CDrawObj* o : c.GetLayer(0))
        if (auto* t = dynamic_cast<CDrawText*>(o)) out.push_back(t->GetTextString());
    return out;
}

}  // namespace

TEST(LabelerTool, TextIsSplitAtBackslashes) {
    ToolControl c;
    auto* t = static_cast<CLabelerTool*>(c.FindTool(plkToolLabeler));
    struct Case {
        const char* in;
        std::vector<std::string> texts;
        const char* out;
    };
    const Case cases[] = {{"L1\\L2\\L3", {"L1", "L2", "L3"}, "L1\\L2\\L3"},
                          {"a\\\\b", {"a", "", "b"}, "a\\\\b"},
                          {"a\\b\\", {"a", "b"}, "a\\b"},
                          {"", {}, ""}};
    for (const Case& k : cases) {
        // Moves the index away from the start first, so the 0 expected below shows that SetText
        // resets it.
        t->SetIndex(1);
        t->SetText(k.in);
        EXPECT_EQ(t->GetTexts(), k.texts) << k.in;
        EXPECT_EQ(t->GetText(), k.out);
        EXPECT_EQ(t->GetIndex(), 0);
    }
    t->SetText("a\\b\\c");
    // The index is limited to 0 through the number of texts, so 5 becomes 3 and not 2. The value 3
    // is a valid position past the last text, from which clicks place nothing.
    t->SetIndex(5);
    EXPECT_EQ(t->GetIndex(), 3);
    t->SetIndex(-2);
    EXPECT_EQ(t->GetIndex(), 0);
    // A step of 0 would never advance, so it becomes 1. Negative steps are kept and walk
    // backwards.
    t->SetStep(0);
    EXPECT_EQ(t->GetStep(), 1);
    t->SetStep(-1);
    EXPECT_EQ(t->GetStep(), -1);
}

TEST(LabelerTool, ClicksPlaceTheTextsByStepAndRepeatTheLast) {
    struct Case {
        int32_t start, step;
        std::vector<std::string> placed;
    };
    // Stepping stops at the first or last text. From 0 by 2 the index goes 0, 2, and then stays at
    // 2 instead of reaching 4, so L3 repeats. Starting at 3 there is no current text and no object
    // is created.
    const Case cases[] = {{0, 1, {"L1", "L2", "L3", "L3"}},
                          {0, 2, {"L1", "L3", "L3", "L3"}},
                          {2, -1, {"L3", "L2", "L1", "L1"}},
                          {3, 1, {}}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.start << " " << k.step);
        ToolControl c;
        auto* t = static_cast<CLabelerTool*>(c.FindTool(plkToolLabeler));
        c.tool = t;
        t->SetText("L1\\L2\\L3");
        t->SetIndex(k.start);
        t->SetStep(k.step);
        for (int i = 0; i < 4; ++i) c.Click(20 + 30 * i, 50);
        EXPECT_EQ(PlacedTexts(c), k.placed);
        EXPECT_EQ(c.Count("NewObject"), int(k.placed.size()));
        // The checks below take the front of the layer, which is not allowed when nothing was
        // placed.
        if (k.placed.empty()) continue;
        auto* first = dynamic_cast<CDrawText*>(c.GetLayer(0).front());
        RECT r;
        first->GetRect(r);
        EXPECT_NEAR((r.left + r.right) / 2, 20, 3);  // the click is the text's middle
        EXPECT_NEAR((r.top + r.bottom) / 2, 50, 3);
        EXPECT_EQ(first->GetLabelType(), plkLabelText);
        EXPECT_FALSE(first->IsBeingCreated());
    }
}

TEST(SharpenTool, DragUpSharpensWithinRangeAndDoubleClickTurnsItOff) {
    auto image = MakeImage(16, 16, 8, [](int x, int y) { return (x * 7 + y * 3) & 0xFF; });
    // The control is tall enough for a drag of 1200 pixels, more than the 1000 needed to reach the
    // upper limit.
    ToolControl c(200, 1500);
    c.image = image.get();
    c.tool = c.FindTool(plkToolSharpen);
    c.Down(50, 1300);
    c.Move(50, 1250);
    EXPECT_EQ(image->GetSharpness(), 50);
    c.Move(50, 100);
    EXPECT_EQ(image->GetSharpness(), 1000);
    c.Up(50, 100);
    c.Down(50, 100);
    // Each drag starts from the current sharpness: 40 pixels down from 1000 gives 960. Each pixel
    // counts for one unit.
    c.Move(50, 140);
    EXPECT_EQ(image->GetSharpness(), 960);
    c.Up(50, 140);
    c.DblClk(50, 140);
    EXPECT_EQ(image->GetSharpness(), 0);
    c.Down(50, 100);
    c.Move(50, 300);  // down from 0 stays 0
    EXPECT_EQ(image->GetSharpness(), 0);
    c.Up(50, 300);
}

TEST(RotateTool, AQuarterTurnAnticlockwiseOnScreenIsMinusNinety) {
    ToolControl c;
    auto* drawing = new CDrawPPoly(RECT{0, 0, 0, 0});
    for (POINT p : {POINT{40, 40}, POINT{80, 40}, POINT{80, 80}, POINT{40, 80}}) drawing->AddVertex(p, true, 0);
    c.AddObject(drawing, false, 0);
    c.SelectObject(drawing, false);
    c.tool = c.FindTool(plkToolRotate);
    const POINT centre = drawing->GetCentre();
    const float before = drawing->GetRotation();
    c.Down(centre.x + 30, centre.y);
    // Screen y grows downwards, so moving up from the right of the centre turns through about -45
    // degrees here and reaches -90 at the next point.
    c.Move(centre.x + 21, centre.y - 21);
    c.Move(centre.x, centre.y - 30);
    c.Up(centre.x, centre.y - 30);
    EXPECT_NEAR(drawing->GetRotation() - before, -90.0f, 0.01f);
    EXPECT_FALSE(c.tool->IsCapturing());
    c.SelectObject(nullptr, false);  // nothing selected: nothing turns
    c.Down(centre.x + 30, centre.y);
    // This drag is a quarter turn the other way. Had it reached the drawing, the rotation would be
    // back at its starting value and the last check would fail.
    c.Move(centre.x, centre.y + 30);
    c.Up(centre.x, centre.y + 30);
    EXPECT_NEAR(drawing->GetRotation() - before, -90.0f, 0.01f);
}

TEST(StackTool, OnlyCapturesAndShowsTheStackCursor) {
    ToolControl c;
    CDrawTool* t = c.FindTool(plkToolStack);
    c.tool = t;
    EXPECT_NE(t->GetCursor(), 0u);
    EXPECT_NE(t->GetCursor(), LoadCursorA(0, IDC_ARROW));
    c.Down(10, 10);
    EXPECT_TRUE(t->IsCapturing());
    c.Move(40, 40);
    c.Up(40, 40);
    EXPECT_FALSE(t->IsCapturing());
    // The whole drag must leave the control's event list empty, so capturing the mouse is not
    // reported as a change.
    EXPECT_TRUE(c.events.empty());
}
