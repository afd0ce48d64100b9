// The viewer's keys over recording fakes: the clipboard combinations and
// their character codes, the text-edit guard, Space between the selection
// tool and the last tool, Esc's deferred close, the page keys, media keys.
#include <gtest/gtest.h>

#include "toolbar_support.h"
#include "orvoview/viewer/form/ViewerKeys.h"

namespace {

using namespace toolbar_test;

// Runs ViewerKeys over the toolbar fakes and checks what each key leaves in them. KeyDown takes
// the code by reference, and Down returns what is left of it: 0 means the viewer consumed the key,
// an unchanged code goes on to the control. Cell actions land in ops.log, page moves in moves, and
// the media keys, which arrive through KeyUp, change the slider and the cine timer. Each test
// builds its own Keys, so the logs start empty.
struct Keys : Window {
    orvo_test::FakeTimer close;
    std::map<int32_t, bool> moveEnabled{{0, true}, {1, true}};
    std::vector<int32_t> moves;
    std::unique_ptr<ViewerKeys> keys;
    Keys() {
        KeyParts p;
        p.toolbar = bar.get();
        p.slider = &slider;
        p.cineTimer = &cine;
        p.closeTimer = &close;
        p.moveEnabled = [this](int32_t i) { return moveEnabled[i]; };
        p.moveClick = [this](int32_t i) { moves.push_back(i); };
        keys = std::make_unique<ViewerKeys>(p);
    }
    int16_t Down(int16_t code, int16_t shift = 0) {
        keys->KeyDown(code, shift);
        return code;
    }
};

TEST(ToolbarKeys, CtrlCombinationsAndTheirCharacterCodes) {
    struct Case {
        int16_t code, shift;
        const char* log;
    };
    // Shift 2 is Ctrl alone. 99, 118, 120 and 97 are the lower-case c, v, x and a, so both forms
    // of a letter must act alike. Shift 3 adds the Shift key and must do nothing, which rules out
    // a test of the Ctrl bit alone.
    for (const Case& c : {Case{'C', 2, "cell1.Copy|"}, Case{99, 2, "cell1.Copy|"}, Case{'V', 2, "cell1.Paste|"},
                          Case{118, 2, "cell1.Paste|"}, Case{'X', 2, "cell1.Copy|cell1.DeleteSelection|"},
                          Case{120, 2, "cell1.Copy|cell1.DeleteSelection|"}, Case{'A', 2, "cell1.SelectAll|"},
                          Case{97, 2, "cell1.SelectAll|"}, Case{'C', 3, ""}, Case{'C', 0, ""}}) {
        Keys k;
        const int16_t left = k.Down(c.code, c.shift);
        std::string log;
        for (auto& s : k.ops.log) log += s + "|";
        EXPECT_EQ(log, c.log) << c.code << " shift " << c.shift;
        EXPECT_EQ(left, c.code) << "the key stays for the control";
    }
}

TEST(ToolbarKeys, ATextBeingTypedOwnsEveryKey) {
    Keys k;
    k.ops.cells[0].tool = 1008;
    k.ops.cells[0].textEdit = true;
    // Delete would come back as 0 outside a text edit; here it has to reach the text unchanged.
    EXPECT_EQ(k.Down(46), 46);
    k.Down('C', 2);
    k.Down(27);
    k.Down(32);
    EXPECT_TRUE(k.ops.log.empty());
    EXPECT_FALSE(k.close.enabled);
    EXPECT_FALSE(k.buttons.Value(16));
}

TEST(ToolbarKeys, SpaceTogglesBetweenSelectionAndTheLastTool) {
    Keys k;
    k.Down(32);  // nothing current yet: selection
    k.ops.log.clear();
    Keys fresh;
    // Makes selection current without any tool before it, so Space has nothing to return to.
    fresh.bar->SetActiveTool(16, 0);
    fresh.Down(32);
    EXPECT_TRUE(fresh.buttons.Value(16)) << "no tool before: nothing happens";
    EXPECT_EQ(fresh.ops.cells[0].tool, 0);

    Keys w;
    // Button 21 stands for tool 1003. The first Space goes to selection (button 16, tool 0), the
    // second brings back 21 from mToolButton.
    w.Press(21);
    EXPECT_EQ(w.bar->mToolButton, 21);
    w.Down(32);
    EXPECT_TRUE(w.buttons.Value(16));
    EXPECT_EQ(w.ops.cells[0].tool, 0);
    w.Down(32);
    EXPECT_TRUE(w.buttons.Value(21));
    EXPECT_EQ(w.ops.cells[0].tool, 1003);
    w.Down(32);
    EXPECT_EQ(w.ops.cells[0].tool, 0);
}

TEST(ToolbarKeys, EscStartsTheDeferredCloseDeleteAndPagesAreConsumed) {
    Keys k;
    EXPECT_EQ(k.Down(27), 27);
    EXPECT_TRUE(k.close.enabled);
    EXPECT_EQ(k.Down(46), 0);
    EXPECT_EQ(k.ops.log.back(), "cell1.DeleteSelection");
    // Index 0 is the move for page down, 1 the one for page up. A disabled move is not clicked,
    // but its key is still consumed.
    k.moveEnabled[0] = false;
    EXPECT_EQ(k.Down(34), 0) << "page down on the last page";
    EXPECT_TRUE(k.moves.empty());
    EXPECT_EQ(k.Down(33), 0);
    EXPECT_EQ(k.moves, std::vector<int32_t>{1});
    // 120 and 65 act only together with Ctrl, so here they pass through.
    for (int16_t ignored : {45, 123, 120, 65}) EXPECT_EQ(k.Down(ignored), ignored);
}

TEST(ToolbarKeys, MediaKeysStepTheSliderPageAndPlay) {
    Keys k;
    // 1 is the slider's lowest position: 174 steps down only above it, and 175 stops at max in the
    // same way.
    k.slider.value = 1;
    k.keys->KeyUp(174, 0);
    EXPECT_EQ(k.slider.value, 1);
    k.slider.value = 5;
    k.keys->KeyUp(174, 0);
    EXPECT_EQ(k.slider.value, 4);
    k.slider.value = k.slider.max;
    k.keys->KeyUp(175, 0);
    EXPECT_EQ(k.slider.value, k.slider.max);
    k.keys->KeyUp(176, 0);
    k.keys->KeyUp(177, 0);
    EXPECT_EQ(k.moves, (std::vector<int32_t>{0, 1}));
    k.keys->KeyUp(178, 0);
    EXPECT_FALSE(k.cine.enabled) << "stop while nothing plays";
    k.keys->KeyUp(179, 0);
    EXPECT_TRUE(k.cine.enabled);
    k.keys->KeyUp(178, 0);
    EXPECT_FALSE(k.cine.enabled);
    // The play key obeys its button: with 39 disabled, 179 must not start the timer that 178 has
    // just stopped.
    k.buttons.b[39].enabled = false;
    k.keys->KeyUp(179, 0);
    EXPECT_FALSE(k.cine.enabled);
}

}  // namespace
