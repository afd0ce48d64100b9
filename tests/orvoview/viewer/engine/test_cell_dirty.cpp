// A real cell answers whether its drawings changed, and whether it holds an
// image, without asking the control while nothing could have changed them,
// and puts the scout lines' colour only when the control may not have it.
// Whatever happens to the control in between (a call through any cell object
// over it, scout lines, the user drawing with the mouse, paints, reads), the
// cell's answers must be the control's own.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "orvoview/viewer/engine/OleCell.h"
#include "platform/win32/windows.h"
#include "support/KivraScope.h"

namespace {

using orvo::com::Variant;
using orvoview::viewer::MakeHostedCell;
using orvoview::viewer::OleCell;

// The first mouse step hands this to ActiveTool. The later drags do not choose a tool again, so
// they rely on it still being active.
constexpr LONG kLineTool = 1003;

// Packs a point the way mouse messages carry it, x in the low 16 bits and y in the high 16: At(60,
// 50) gives 0x0032003C. The casts through uint16_t keep the sign bits of a negative x out of y's
// half.
LPARAM At(int x, int y) { return LPARAM(uint32_t(uint16_t(x)) | uint32_t(uint16_t(y)) << 16); }

TEST(CellDirty, TheCellsAnswersAreTheControlsWhateverCameBetween) {
    orvo_test::KivraScope kivra;
    if (!kivra.Registered()) GTEST_SKIP() << orvo_test::KivraScope::kNotBuilt;
    auto cell = MakeHostedCell();
    cell->Move(0, 0, 120, 100);
    orvo::forms::OleControl& c = cell->Control();
    c.Call(u"NewImage", {Variant(LONG(64)), Variant(LONG(48)), Variant(LONG(24))});
    c.Call(u"Fill", {Variant(LONG(0x203040))});
    const HWND window = c.ControlWindow();
    ASSERT_NE(window, HWND(0));

    struct Step {
        const char* what;
        std::function<void()> change;
        // What the control's own Dirty must read after the step. A step that had no effect
        // therefore fails by itself instead of passing because cell and control agree.
        bool dirty;
    };
    // The steps run in order on one cell, and each starts from what the one before left, so
    // adding, moving or removing a step changes what the later ones test.
    const std::vector<Step> steps = {
        {"a new picture", [] {}, false},
        {"asked again", [] {}, false},
        {"reads and a paint",
         [&] {
             c.Get(u"ImageWidth");
             InvalidateRect(window, nullptr, FALSE);
             // Sent, not posted, so the paint is over when the step returns and no message loop is
             // needed.
             SendMessageW(window, WM_PAINT, 0, 0);
         },
         false},
        {"set through the control itself", [&] { c.Put(u"Dirty", Variant(true)); }, true},
        {"cleared through the cell", [&] { cell->SetDirty(false); }, false},
        {"set through another cell object", [&] { OleCell(c).SetDirty(true); }, true},
        {"cleared through the control itself", [&] { c.Put(u"Dirty", Variant(false)); }, false},
        {"a line drawn with the mouse",
         [&] {
             c.Put(u"ActiveTool", Variant(kLineTool));
             SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, At(10, 10));
             SendMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, At(60, 50));
             SendMessageW(window, WM_LBUTTONUP, 0, At(60, 50));
         },
         true},
        {"cleared through the cell again", [&] { cell->SetDirty(false); }, false},
        {"a second line, drawn once the cell knew it clean",
         [&] {
             // Makes the cell answer "clean" right before the drag, so an answer it kept past the
             // mouse messages would now be wrong. A failure here leaves only the lambda; the
             // checks in the loop still run.
             ASSERT_FALSE(cell->Dirty());
             SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, At(80, 20));
             SendMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, At(30, 70));
             SendMessageW(window, WM_LBUTTONUP, 0, At(30, 70));
         },
         true},
        {"cleared, then scout lines through the cell",
         [&] {
             cell->SetDirty(false);
             cell->RemoveAllScoutLine();
             cell->AddScoutLine(0, 10, 63, 12, {});
             cell->RemoveAllScoutLine();
             cell->AddScoutLine(0, 20, 63, 22, {});
         },
         false},
        {"the colour put through the control itself", [&] { c.Put(u"ScoutLineForeColor", Variant(LONG(0xFF))); },
         false},
        {"set through the control itself, then a scout line through the cell",
         [&] {
             // The flag goes up behind the cell's back, and the scout line that follows must
             // neither clear it nor make the cell report clean.
             c.Put(u"Dirty", Variant(true));
             cell->AddScoutLine(0, 30, 63, 30, {});
         },
         true},
        {"cleared through the cell once more", [&] { cell->SetDirty(false); }, false},
        {"a line drawn with the mouse after scout lines",
         [&] {
             cell->AddScoutLine(3, 0, 3, 47, {});
             SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, At(20, 90));
             SendMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, At(90, 30));
             SendMessageW(window, WM_LBUTTONUP, 0, At(90, 30));
         },
         true},
        {"emptied through the control itself (the drawings' flag stays)", [&] { c.Call(u"Clear"); }, true},
        {"a new picture again (the flag cleared), and a scout line",
         [&] {
             c.Call(u"NewImage", {Variant(LONG(64)), Variant(LONG(48)), Variant(LONG(24))});
             cell->AddScoutLine(0, 5, 63, 5, {});
         },
         false},
    };
    for (const Step& s : steps) {
        s.change();
        // Read past the cell, as the reference for both questions below. The comparison is with
        // VARIANT_FALSE because a true VARIANT_BOOL is -1, not 1.
        const bool control = c.Get(u"Dirty").boolVal != VARIANT_FALSE;
        EXPECT_EQ(control, s.dirty) << s.what << ": the step does not do what it says";
        EXPECT_EQ(cell->Dirty(), control) << s.what;
        EXPECT_EQ(cell->Dirty(), control) << s.what << ", asked twice";
        EXPECT_EQ(cell->IsImage(), c.Get(u"IsImage").boolVal != VARIANT_FALSE) << s.what;
        // The same colour is set after every step, so the cell may leave the call out when the
        // control still has it. After the step that puts 0xFF directly into the control, leaving
        // it out would show as 0xFF here.
        cell->SetScoutLineForeColor(0x00FF00);
        EXPECT_EQ(c.Get(u"ScoutLineForeColor").lVal, 0x00FF00) << s.what;
    }
}

}  // namespace
