// The EDIT class: notifications to the parent, limits, selection in CR LF
// units, line counts and subclassing.
#include <QWidget>

#include "window_util.h"

using namespace wintest;

namespace {

class EditControl : public WindowTest {
protected:
    // Makes a box with control id 103, the id that Notes looks for, and empties it. A single-line
    // box notifies the parent about that too, so tests that count notifications clear the log
    // after this call.
    HWND Edit(HWND parent, DWORD style, QRect r = QRect(0, 0, 200, 60)) {
        HWND e = Make(WS_CHILD | WS_VISIBLE | style, 0, parent, 103, r, u"EDIT");
        EXPECT_EQ(Text(e), u"test");  // the window name is the first text
        SetWindowTextW(e, u"");
        return e;
    }
    // Notification codes the parent got from the edit, in order.
    std::vector<WORD> Notes(HWND parent, HWND edit) {
        // WM_COMMAND carries the notification code in the high word of wParam, the control id in
        // the low word and the control's handle in lParam. Matching both id and handle keeps out
        // other children.
        std::vector<WORD> out;
        for (const Msg& m : Log())
            if (m.hwnd == parent && m.msg == WM_COMMAND && HWND(m.lp) == edit && LOWORD(m.wp) == 103)
                out.push_back(HIWORD(m.wp));
        return out;
    }
    // Reads at most 255 characters; longer text would be cut to fit the buffer.
    static std::u16string Text(HWND h) {
        char16_t buf[256] = {};
        GetWindowTextW(h, buf, 256);
        return buf;
    }
};

TEST_F(EditControl, TypingNotifiesUpdateThenChangeAndTheLimitGivesMaxText) {
    HWND parent = Top();
    HWND e = Edit(parent, ES_AUTOHSCROLL);
    ASSERT_NE(e, 0u);
    Log().clear();
    Type(e, QStringLiteral("ab"));
    // The pair comes once per character, not once for the whole string.
    EXPECT_EQ(Notes(parent, e), (std::vector<WORD>{EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE}));
    EXPECT_EQ(Text(e), u"ab");
    SendMessageW(e, EM_LIMITTEXT, 3, 0);
    EXPECT_EQ(SendMessageW(e, EM_GETLIMITTEXT, 0, 0), 3);
    Log().clear();
    // With "ab" in place a limit of 3 leaves room for one character. The c goes in with its update
    // and change; the d is refused and brings EN_MAXTEXT alone.
    Type(e, QStringLiteral("cd"));
    EXPECT_EQ(Text(e), u"abc");
    EXPECT_EQ(Notes(parent, e), (std::vector<WORD>{EN_UPDATE, EN_CHANGE, EN_MAXTEXT}));
    // A single-line box notifies on WM_SETTEXT too.
    Log().clear();
    SetWindowTextA(e, "xyz");
    EXPECT_EQ(Notes(parent, e), (std::vector<WORD>{EN_UPDATE, EN_CHANGE}));
    EXPECT_EQ(GetWindowTextLengthA(e), 3);
}

TEST_F(EditControl, MultiLineTextUsesCrLfForTextSelectionAndLines) {
    HWND parent = Top(QRect(0, 0, 400, 300));
    HWND e = Edit(parent, ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN, QRect(0, 0, 300, 200));
    Log().clear();
    SetWindowTextA(e, "one\r\ntwo\r\nthree");
    EXPECT_TRUE(Notes(parent, e).empty());  // a multi-line box is silent about WM_SETTEXT
    char buf[64] = {};
    // 3 + 2 + 3 + 2 + 5 = 15: a line break counts as two characters, however the widget stores it.
    EXPECT_EQ(GetWindowTextA(e, buf, sizeof buf), 15);
    EXPECT_STREQ(buf, "one\r\ntwo\r\nthree");
    EXPECT_EQ(SendMessageA(e, EM_GETLINECOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageA(e, EM_LINEINDEX, 2, 0), 10);
    // This message takes a character index, not a line number: 10 lies in "three", which has 5
    // characters.
    EXPECT_EQ(SendMessageA(e, EM_LINELENGTH, 10, 0), 5);
    // Select "two" by CR LF offsets.
    SendMessageA(e, EM_SETSEL, 5, 8);
    DWORD a = 0, b = 0;
    // The results come back through two DWORD pointers. The end is exclusive, so 5 to 8 covers the
    // three letters of "two".
    SendMessageA(e, EM_GETSEL, WPARAM(&a), LPARAM(&b));
    EXPECT_EQ(a, 5u);
    EXPECT_EQ(b, 8u);
    SendMessageA(e, EM_REPLACESEL, TRUE, LPARAM("2\r\n2"));
    // Three characters went out and four came in: 15 - 3 + 4 = 16.
    EXPECT_EQ(GetWindowTextA(e, buf, sizeof buf), 16);
    EXPECT_STREQ(buf, "one\r\n2\r\n2\r\nthree");
    EXPECT_EQ(SendMessageA(e, EM_GETLINECOUNT, 0, 0), 4);
    char line[50];
    WORD room = sizeof line;
    // EM_GETLINE reads the buffer's size from its first WORD and adds no closing zero, so the
    // string below is built from the returned length.
    std::memcpy(line, &room, sizeof room);
    LRESULT n = SendMessageA(e, EM_GETLINE, 3, LPARAM(line));
    EXPECT_EQ(std::string(line, size_t(n)), "three");
    // Enter goes in as a line break.
    SendMessageA(e, EM_SETSEL, 0, 0);
    Type(e, QStringLiteral("\n"));
    EXPECT_EQ(SendMessageA(e, EM_GETLINECOUNT, 0, 0), 5);
}

TEST_F(EditControl, WordWrapCountsSoftLinesAndFmtLinesShowsThem) {
    HWND parent = Top(QRect(0, 0, 400, 300));
    HWND e = Edit(parent, ES_MULTILINE | ES_AUTOVSCROLL, QRect(0, 0, 60, 200));
    SetWindowTextA(e, "word word word word word word word word");
    // The exact count depends on the font, so the test only asks for more than two lines and then
    // compares the breaks with this number.
    LRESULT count = SendMessageA(e, EM_GETLINECOUNT, 0, 0);
    EXPECT_GT(count, 2);
    // From here on the text that is read back shows a soft break as CR CR LF, while a hard one
    // stays CR LF.
    SendMessageA(e, EM_FMTLINES, TRUE, 0);
    char buf[256] = {};
    GetWindowTextA(e, buf, sizeof buf);
    std::string s = buf;
    size_t soft = 0;
    for (size_t p = s.find("\r\r\n"); p != std::string::npos; p = s.find("\r\r\n", p + 3)) ++soft;
    // The text has no hard breaks, so n lines are separated by n - 1 soft ones.
    EXPECT_EQ(soft, size_t(count - 1));
    // A box that scrolls sideways does not wrap.
    HWND flat = Edit(parent, ES_MULTILINE | ES_AUTOHSCROLL, QRect(0, 0, 60, 200));
    SetWindowTextA(flat, "word word word word word word word word");
    EXPECT_EQ(SendMessageA(flat, EM_GETLINECOUNT, 0, 0), 1);
}

TEST_F(EditControl, FocusAndColoursAreAskedOfTheParent) {
    HWND parent = Top();
    HWND other = Child(parent, 1, QRect(0, 100, 20, 20));
    HWND e = Edit(parent, 0);
    Log().clear();
    SetFocus(e);
    EXPECT_EQ(GetFocus(), e);
    SetFocus(other);
    EXPECT_EQ(Notes(parent, e), (std::vector<WORD>{EN_SETFOCUS, EN_KILLFOCUS}));
    HBRUSH yellow = CreateSolidBrush(RGB(255, 255, 0));
    // A React handler sees a message first: true means that *r is the answer, false lets the usual
    // handling go on. Here wParam is the DC whose text colour counts, and the returned brush gives
    // the background.
    React() = [&](HWND h, UINT m, WPARAM wp, LPARAM, LRESULT* r) {
        if (h != parent || m != WM_CTLCOLOREDIT) return false;
        SetTextColor(HDC(wp), RGB(0, 0, 255));
        *r = LRESULT(yellow);
        return true;
    };
    QWidget* box = orvo::ClientWidgetOf(e);
    // Drawing the box is what makes it ask the parent for colours, so the checks have to follow
    // the grab.
    QImage shot = box->grab().toImage();
    EXPECT_NE(Last(parent, WM_CTLCOLOREDIT), nullptr);
    EXPECT_EQ(box->palette().color(QPalette::Text), QColor(0, 0, 255));
    EXPECT_EQ(box->palette().color(QPalette::Base), QColor(255, 255, 0));
    // The bottom right corner lies away from the text, so it shows plain background.
    EXPECT_EQ(QColor(shot.pixel(shot.width() - 2, shot.height() - 2)), QColor(255, 255, 0));
    // The handler hands out the brush and refers to locals of this test, so it is removed before
    // the brush is deleted.
    React() = nullptr;
    DeleteObject(yellow);
}

// The box's former procedure. It is a global because a window procedure is a plain function and
// cannot capture anything.
LRESULT (*gEditProc)(HWND, UINT, WPARAM, LPARAM) = nullptr;
int gSwallowed = 0;

// A subclass in the way of the text tool: Enter and Escape end editing
// instead of reaching the box.
LRESULT SubclassProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_GETDLGCODE) return DLGC_WANTCHARS | DLGC_WANTALLKEYS | DLGC_WANTARROWS;
    // Enter comes as a key-down and as a character, and both must be stopped. 27 is the character
    // code of Escape, whose key-down still goes to the box.
    if ((m == WM_CHAR && (w == '\r' || w == 27)) || (m == WM_KEYDOWN && w == VK_RETURN)) {
        ++gSwallowed;
        return 0;
    }
    return CallWindowProcA(gEditProc, h, m, w, l);
}

TEST_F(EditControl, SubclassedBoxSeesKeysFirstAndPassesTheRestOn) {
    HWND parent = Top();
    HWND e = Edit(parent, ES_MULTILINE | ES_WANTRETURN);
    gEditProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(e, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SubclassProc)));
    ASSERT_NE(gEditProc, nullptr);
    gSwallowed = 0;
    Type(e, QStringLiteral("hi\nyo"));
    // The box is multi-line and wants Enter, so without the subclass the newline would end up in
    // the text.
    EXPECT_EQ(gSwallowed, 2);  // WM_KEYDOWN and WM_CHAR of Enter
    char buf[32] = {};
    GetWindowTextA(e, buf, sizeof buf);  // through the subclass and on to the box, in ANSI
    EXPECT_STREQ(buf, "hiyo");
    // 128 + 4 + 1, the three flags that SubclassProc returns, so the answer comes from the
    // subclass and not from the box.
    EXPECT_EQ(SendMessageA(e, WM_GETDLGCODE, 0, 0), 133);
    // Sending WM_LBUTTONDOWN puts the caret there (start of the text).
    SendMessageA(e, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(0, 0));
    // Starting from 9 proves that EM_GETSEL really wrote the zeros.
    DWORD a = 9, b = 9;
    SendMessageA(e, EM_GETSEL, WPARAM(&a), LPARAM(&b));
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(b, 0u);
    // Puts the box's procedure back, so that what follows, its destruction included, no longer
    // passes through SubclassProc.
    SetWindowLongPtrA(e, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(gEditProc));
}

}  // namespace
