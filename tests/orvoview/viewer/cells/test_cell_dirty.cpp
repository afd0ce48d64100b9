// A real cell answers whether its drawings changed without asking the control
// while nothing could have changed them. Whatever happens to the control in
// between (a call through any cell object over it, the user drawing with the
// mouse, paints, reads), the cell's answer must be the control's own.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "orvoview/viewer/cells/OleCell.h"
#include "platform/win32/windows.h"
#include "support/KivraScope.h"

namespace {

using orvo::com::Variant;
using orvoview::viewer::MakeHostedCell;
using orvoview::viewer::OleCell;

// Takes one hosted cell through a table of steps and compares its Dirty with the control's own
// property after each. All steps act on the same control in table order, so each starts from the
// flag the one before it left. Reordering them would change what they prove: a clearing step needs
// a set flag before it, and a drawing step a clear one.
constexpr LONG kLineTool = 1003;

// Packs a mouse position as the messages carry it, x in the low word and y in the high: At(60, 50)
// is 0x0032003C. The 16-bit casts keep a negative x from spilling into y.
LPARAM At(int x, int y) { return LPARAM(uint32_t(uint16_t(x)) | uint32_t(uint16_t(y)) << 16); }

TEST(CellDirty, TheCellsAnswerIsTheControlsWhateverCameBetween) {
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
        bool dirty;
    };
    const std::vector<Step> steps = {
        {"a new picture", [] {}, false},
        {"asked again", [] {}, false},
        {"reads and a paint",
         [&] {
             c.Get(u"ImageWidth");
             InvalidateRect(window, nullptr, FALSE);
             // SendMessageW returns only after the window has handled the message, so the paint is
             // over before the flag is compared.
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
             // Makes the cell answer "clean" just before the stroke, so an answer it kept would be
             // stale afterwards. A failure here leaves only the lambda; the loop still runs its
             // checks.
             ASSERT_FALSE(cell->Dirty());
             SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, At(80, 20));
             SendMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, At(30, 70));
             SendMessageW(window, WM_LBUTTONUP, 0, At(30, 70));
         },
         true},
    };
    for (const Step& s : steps) {
        s.change();
        const bool control = c.Get(u"Dirty").boolVal != VARIANT_FALSE;
        // Tells a step that had no effect on the control apart from a cell that answers wrongly.
        EXPECT_EQ(control, s.dirty) << s.what << ": the step does not do what it says";
        EXPECT_EQ(cell->Dirty(), control) << s.what;
        // Nothing happens between the two questions, so the first must not alter the second
        // answer.
        EXPECT_EQ(cell->Dirty(), control) << s.what << ", asked twice";
    }
}

}  // namespace
