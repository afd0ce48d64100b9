// The text tool and its in-place editor: placing, editing, committing on focus
// loss or a click outside, cancelling, and the box following text and zoom.
#include "kivra/overlay/CFontHolder.h"
#include "kivra/overlay/CTextTool.h"
#include "tool_support.h"

using tool_test::ToolControl;

namespace {

// Drives the text tool through simulated clicks, typing and focus changes, and checks the objects,
// events and edit box that result. Every test builds a TextScene, which installs the tool as both
// the control's active tool and its text tool. A click opens an edit box; a click elsewhere, a
// loss of focus or a change of button tool commits its content, while Cancel throws it away. Event
// checks mostly go through Changes, because edits also fire selection changes that do not matter
// here.
struct TextScene {
    ToolControl c;
    CTextTool* t;
    TextScene() {
        t = static_cast<CTextTool*>(c.FindTool(plkToolText));
        c.tool = t;
        c.textTool = t;
        c.SetButtonTool(0, plkToolText);
    }
    // Returns 0 once the editor is gone, which is how the tests see that an edit has ended. Ask
    // again after each step instead of keeping the handle.
    HWND Box() const { return t->GetEditor() ? t->GetEditor()->GetHwnd() : 0; }
    // Needs an open box. The cast through uint8_t keeps characters above 0x7F from being
    // sign-extended, and SendMessageW returns only after the box has handled each one.
    void Type(const char* s) {
        for (; *s; ++s) SendMessageW(Box(), WM_CHAR, WPARAM(uint8_t(*s)), 0);
    }
    // An existing text object "old text" at (20, 20).
    CDrawText* Existing() {
        // The text lies directly behind the six integers because the tool reads both from one
        // array. The fifth integer is the text's offset, so 0 means right behind them.
        struct {
            int32_t v[6];
            char text[12];
        } block{{20, 20, 90, 40, 0, 0}, "old text"};
        // The count is in 32-bit units: six integers plus the 12 text bytes, which make three
        // more.
        auto* text = static_cast<CDrawText*>(t->CreateObjectFromPoints(block.v, 6 + 3, false));
        c.events.clear();
        return text;
    }
};

// The events besides the selection changes the edits make on the way.
std::vector<std::string> Changes(const ToolControl& c) {
    std::vector<std::string> out;
    for (const auto& e : c.events)
        if (e.name != "ChangeSelection") out.push_back(e.name);
    return out;
}

// A client rectangle starts at (0, 0), so right and bottom are the width and height.
RECT ClientOf(HWND h) {
    RECT r{};
    GetClientRect(h, &r);
    return r;
}

}  // namespace

TEST(TextTool, ClickTypeTwoLinesAndClickElsewhereMakesOneText) {
    TextScene s;
    s.c.Click(30, 40);
    // Stops here when no box opened, since the typing below needs its window.
    ASSERT_NE(s.Box(), 0u);
    EXPECT_EQ(GetDlgCtrlID(s.Box()), 103);
    EXPECT_EQ(GetParent(s.Box()), s.c.GetHwnd());
    EXPECT_TRUE(s.c.IsTextEditActive());
    s.Type("first\rsecond");
    s.c.Click(150, 120);
    EXPECT_EQ(s.Box(), 0u);
    EXPECT_FALSE(s.c.IsTextEditActive());
    ASSERT_EQ(Changes(s.c), std::vector<std::string>{"NewObject"});
    auto* text = dynamic_cast<CDrawText*>(s.c.LastObject());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(s.c.events.back().id, text->GetId());
    // The typed carriage return is stored as a CR LF pair.
    EXPECT_EQ(text->GetTextString(), "first\r\nsecond");
    EXPECT_EQ(text->GetLabelType(), plkLabelText);
    EXPECT_FALSE(text->IsBeingCreated());
    RECT r;
    text->GetRect(r);
    // The point of the first click becomes the top left corner of the text.
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.top, 40);
    EXPECT_EQ(s.c.GetLayer(0).size(), 1u);  // the second click only ended the edit
}

TEST(TextTool, FocusLossCommitsAndAnEmptyBoxLeavesNothing) {
    TextScene s;
    s.c.Click(30, 40);
    s.Type("kept");
    SetFocus(s.c.GetHwnd());  // the box loses the focus
    EXPECT_EQ(s.Box(), 0u);
    EXPECT_EQ(s.c.Count("NewObject"), 1);
    s.c.Click(60, 60);
    s.c.Click(100, 100);  // nothing typed
    // The second edit ended empty, so the layer still holds just the "kept" text.
    EXPECT_EQ(s.c.GetLayer(0).size(), 1u);
    EXPECT_EQ(Changes(s.c), std::vector<std::string>{"NewObject"});
}

TEST(TextTool, EditingAnExistingTextFiresChangeThenNewObjectAndPutsItOnTop) {
    TextScene s;
    CDrawText* text = s.Existing();
    const int32_t id = text->GetId();
    // A second object, so that the order in the layer can be checked. 0x58 read as bytes is "X"
    // with its terminator, one 32-bit unit behind the six integers, hence the count of 7.
    auto* other = static_cast<CDrawText*>(
        s.t->CreateObjectFromPoints(std::vector<int32_t>{0, 60, 40, 80, 0, 0, 0x58}.data(), 7, false));
    s.c.events.clear();
    s.c.DblClk(30, 25);
    ASSERT_NE(s.Box(), 0u);
    EXPECT_TRUE(s.t->IsEditingExisting());
    EXPECT_EQ(s.c.FindObject(id, nullptr), nullptr);  // out of the layer while edited
    // Moves the caret to the end so that the typed character is appended.
    SendMessageW(s.Box(), WM_KEYDOWN, VK_END, 0);
    s.Type("!");
    s.c.Click(150, 120);
    ASSERT_EQ(Changes(s.c), (std::vector<std::string>{"ChangeObject", "NewObject"}));
    for (const auto& e : s.c.events)
        if (e.name != "ChangeSelection") {
            // Both events carry the id from before the edit: the object is taken out and put back,
            // not replaced by a new one.
            EXPECT_EQ(e.id, id);
        }
    EXPECT_EQ(s.c.LastObject(), text);
    EXPECT_NE(text->GetTextString().find('!'), std::string::npos);
    EXPECT_NE(s.c.GetLayer(0).front(), text);
    (void)other;
}

TEST(TextTool, EmptyingAnExistingTextDeletesItWithoutEvent) {
    TextScene s;
    const int32_t id = s.Existing()->GetId();
    // A single click inside the rectangle (20, 20) to (90, 40) is enough to open the existing
    // text; other tests use a double click.
    s.c.Click(30, 25);
    SetWindowTextW(s.Box(), u"");
    // Calls the focus handler directly, so the commit does not depend on a real focus change.
    s.t->OnEditKillFocus();
    EXPECT_EQ(s.c.FindObject(id, nullptr), nullptr);
    EXPECT_TRUE(s.c.GetLayer(0).empty());
    EXPECT_EQ(s.c.Count("DeleteObject"), 0);
}

// The object keeps ANSI text and the box is wide: both ways through the ANSI
// page, and what the page cannot hold becomes its default character.
TEST(TextTool, EditingGoesThroughTheAnsiPage) {
    TextScene s;
    // The C is written as \x43 because a hex escape swallows every hex digit after it, so "\xb0C"
    // would be read as one oversized character. Five bytes with the terminator fit the two 32-bit
    // units passed below.
    struct {
        int32_t v[6];
        char text[8];
    } block{{20, 20, 90, 40, 0, 0}, "\xb0\x43 \xe9"};
    auto* text = static_cast<CDrawText*>(s.t->CreateObjectFromPoints(block.v, 6 + 2, false));
    ASSERT_NE(text, nullptr);
    s.c.DblClk(30, 25);
    ASSERT_NE(s.Box(), 0u);
    char16_t shown[16] = {};
    GetWindowTextW(s.Box(), reinterpret_cast<LPWSTR>(shown), 16);
    // Expects an ANSI code page that maps 0xB0 and 0xE9 to the same code points, as Windows-1252
    // does.
    EXPECT_EQ(std::u16string(shown), u"\u00b0C \u00e9");
    SendMessageW(s.Box(), WM_KEYDOWN, VK_END, 0);
    // Sent directly because Type can only send single bytes.
    SendMessageW(s.Box(), WM_CHAR, WPARAM(0x4e2d), 0);
    s.Type("!");
    s.c.Click(150, 120);
    EXPECT_EQ(text->GetTextString(), "\xb0\x43 \xe9?!");
}

TEST(TextTool, CancelKeepsAnExistingTextUnchanged) {
    // A frame change or DeleteSelection cancels the active tool during the edit.
    TextScene s;
    CDrawText* text = s.Existing();
    const int32_t id = text->GetId();
    RECT before;
    text->GetRect(before);
    s.c.Click(30, 25);
    // Gives Cancel a changed content to discard; otherwise the old text would prove nothing.
    SetWindowTextW(s.Box(), u"changed");
    s.t->Cancel();
    EXPECT_EQ(s.Box(), 0u);
    // The same object is back in the layer under its old id, after being out of it during the
    // edit.
    ASSERT_EQ(s.c.FindObject(id, nullptr), text);
    EXPECT_EQ(text->GetTextString(), "old text");
    RECT after;
    text->GetRect(after);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.bottom, before.bottom);
    EXPECT_FALSE(text->IsBeingCreated());
    EXPECT_TRUE(Changes(s.c).empty());
    s.c.Click(60, 60);  // a new text cancelled leaves nothing
    s.Type("gone");
    s.t->Cancel();
    // Only the existing text is left; the cancelled new one was never added for good.
    EXPECT_EQ(s.c.GetLayer(0).size(), 1u);
}

TEST(TextTool, ChangingTheButtonToolEndsAndKeepsTheEdit) {
    TextScene s;
    s.c.Click(30, 40);
    s.Type("abc");
    // Unlike Cancel, switching the tool commits, so the typed text arrives as a new object.
    s.c.SetButtonTool(0, plkToolSelection);
    EXPECT_EQ(s.Box(), 0u);
    EXPECT_EQ(s.c.Count("NewObject"), 1);
}

TEST(TextTool, TheBoxFollowsTheZoomAndGrowsWithItsText) {
    int heights[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        TextScene s;
        s.c.SetZoom(i == 0 ? 1.0f : 2.0f);
        s.c.Click(30, 40);
        ASSERT_NE(s.t->GetEditor(), nullptr);
        LOGFONTA lf{};
        s.t->GetEditor()->GetFontHolder()->GetLogFont(lf);
        heights[i] = lf.lfHeight;
        // Taken before typing, as the reference for the growth check.
        const LONG width = ClientOf(s.Box()).right;
        s.Type("a line much wider than the box it starts in");
        const TTextEdit* e = s.t->GetEditor();
        EXPECT_GT(ClientOf(s.Box()).right, width);
        EXPECT_GE(ClientOf(s.Box()).right, e->GetCharWidth());
        s.Type("\rsecond");
        // The carriage return starts a second line, so the box must be at least two lines high.
        EXPECT_GE(ClientOf(s.Box()).bottom, 2 * e->GetLineHeight());
        s.c.Click(190, 140);
    }
    // Comparing the signed values works whether the font height is given as positive or negative.
    EXPECT_EQ(heights[1], 2 * heights[0]);
}

TEST(TextTool, CreateObjectFromPointsReadsTheTextOnlyInsideTheArray) {
    TextScene s;
    struct {
        int32_t v[6];
        char text[8];
    } block{{1, 2, 50, 20, 0, 0}, "hello"};
    auto* text = dynamic_cast<CDrawText*>(s.t->CreateObjectFromPoints(block.v, 8, true));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetTextString(), "hello");
    EXPECT_EQ(s.c.Count("NewObject"), 1);
    struct {
        int32_t v[6];
        char text[4];
    } unterminated{{1, 2, 50, 20, 0, 0}, {'a', 'b', 'c', 'd'}};
    // A count of 7 leaves one 32-bit unit, four bytes, for the text. With no terminator in it,
    // only the count can end the reading.
    text = dynamic_cast<CDrawText*>(s.t->CreateObjectFromPoints(unterminated.v, 7, false));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetTextString(), "abcd");  // stops at the array's end
    int32_t far[6] = {1, 2, 50, 20, 4000, 0};  // the text would start beyond the array
    EXPECT_EQ(s.t->CreateObjectFromPoints(far, 6, false), nullptr);
    // An offset pointing back before the text area is refused just like one that is too large.
    int32_t negative[6] = {1, 2, 50, 20, -100, 0};
    EXPECT_EQ(s.t->CreateObjectFromPoints(negative, 6, false), nullptr);
}
