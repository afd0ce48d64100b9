// Windows and the messages their procedures receive from synthetic Qt input.
#include <QWheelEvent>
#include <QWidget>

#include "window_util.h"
#include "platform/win32/gdi_internal.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QScreen>
#include <QTimer>

#include <atomic>
#include <thread>

using namespace wintest;

namespace {

class WindowMessages : public WindowTest {};

TEST_F(WindowMessages, CreationTellsTheProcedureAndDestructionGoesParentFirstChildrenInside) {
    HWND top = Top();
    ASSERT_NE(top, 0u);
    int tag = 7;
    HWND child =
        Make(WS_CHILD | WS_VISIBLE, WS_EX_CLIENTEDGE, top, 103, QRect(10, 20, 100, 50), u"OrvoTestWindow", &tag);
    ASSERT_NE(child, 0u);
    // MessagesOf keeps just the listed messages, in the order they arrived, so others may come in
    // between without breaking the test.
    auto created = MessagesOf(child, {WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE});
    EXPECT_EQ(created, (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE}));
    // The client edge takes two pixels on each side.
    const Msg* size = Last(child, WM_SIZE);
    // 100 - 2 * 2 = 96 and 50 - 2 * 2 = 46: WM_SIZE reports the client area, not the outer size
    // given at creation.
    EXPECT_EQ(LOWORD(size->lp), 96);
    EXPECT_EQ(HIWORD(size->lp), 46);
    RECT rc;
    ASSERT_TRUE(GetClientRect(child, &rc));
    EXPECT_EQ(rc.right, 96);
    EXPECT_EQ(rc.bottom, 46);
    EXPECT_EQ(GetDlgCtrlID(child), 103);
    EXPECT_EQ(GetDlgItem(top, 103), child);
    EXPECT_EQ(GetParent(child), top);
    EXPECT_TRUE(IsChild(top, child));

    HWND grandchild = Child(child, 5, QRect(0, 0, 10, 10));
    Log().clear();
    ASSERT_TRUE(DestroyWindow(top));
    std::vector<std::pair<HWND, UINT>> order;
    for (const Msg& m : Log())
        if (m.msg == WM_DESTROY || m.msg == WM_NCDESTROY) order.emplace_back(m.hwnd, m.msg);
    // WM_DESTROY runs from the outermost window inwards, so a parent hears of its end while its
    // children still exist. WM_NCDESTROY runs back out, so a window gets it after its children are
    // finished.
    std::vector<std::pair<HWND, UINT>> expected = {{top, WM_DESTROY},        {child, WM_DESTROY},
                                                   {grandchild, WM_DESTROY}, {grandchild, WM_NCDESTROY},
                                                   {child, WM_NCDESTROY},    {top, WM_NCDESTROY}};
    EXPECT_EQ(order, expected);
    // The handles are dead as soon as DestroyWindow returns; no event loop has to run first.
    EXPECT_FALSE(IsWindow(top));
    EXPECT_FALSE(IsWindow(child));
}

TEST_F(WindowMessages, CreateStructCarriesTheCallersValuesAndMinusOneFailsCreation) {
    int tag = 42;
    bool checked = false;
    // The CREATESTRUCT is examined inside the handler, while the message that carries it is being
    // handled; only the verdict is kept, in checked.
    React() = [&](HWND, UINT m, WPARAM, LPARAM l, LRESULT* r) {
        if (m != WM_CREATE) return false;
        auto* cs = reinterpret_cast<const CREATESTRUCTW*>(l);
        checked = cs->lpCreateParams == &tag && cs->x == 5 && cs->y == 6 && cs->cx == 70 && cs->cy == 80 &&
                  std::u16string(cs->lpszName) == u"test" && (cs->style & WS_POPUP);
        *r = 0;
        return true;
    };
    HWND h = Make(WS_POPUP, 0, 0, 0, QRect(5, 6, 70, 80), u"OrvoTestWindow", &tag);
    EXPECT_NE(h, 0u);
    // Needed besides the handle: if WM_CREATE had not come at all, the comparisons in the handler
    // would not have run and nothing would have failed.
    EXPECT_TRUE(checked);
    // An answer of -1 to WM_CREATE calls the creation off, and the caller gets a zero handle.
    React() = [](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
        if (m != WM_CREATE) return false;
        *r = -1;
        return true;
    };
    EXPECT_EQ(Make(WS_POPUP, 0, 0, 0, QRect(0, 0, 10, 10)), 0u);
}

TEST_F(WindowMessages, StaleAndMadeUpHandlesGiveErrorsNotCrashes) {
    HWND h = Top();
    ASSERT_TRUE(DestroyWindow(h));
    // One handle that was valid a moment ago and two that were made up, the last near the top of
    // the 32-bit range, to catch a lookup that uses the number as an index without checking it.
    for (HWND bad : {h, HWND(0x12345678u), HWND(0xFFFFFFF0u)}) {
        SCOPED_TRACE(bad);
        // A result of 0 from SendMessageW could also be a procedure's normal answer, so only the
        // error code shows the failure. It is cleared first so that an older error cannot pass for
        // it.
        SetLastError(0);
        EXPECT_EQ(SendMessageW(bad, WM_USER, 1, 2), 0);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
        EXPECT_FALSE(PostMessageW(bad, WM_USER, 1, 2));
        EXPECT_FALSE(DestroyWindow(bad));
        EXPECT_EQ(SetCapture(bad), 0u);
        // The refused SetCapture must leave no trace: a bad handle must not become the holder.
        EXPECT_EQ(GetCapture(), 0u);
        EXPECT_EQ(GetWindowLongW(bad, GWL_STYLE), 0);
        EXPECT_EQ(SetTimer(bad, 1, 100, nullptr), 0u);
        RECT r;
        EXPECT_FALSE(GetClientRect(bad, &r));
        EXPECT_FALSE(InvalidateRect(bad, nullptr, TRUE));
        EXPECT_EQ(GetDC(bad), 0u);
        EXPECT_FALSE(ShowWindow(bad, SW_SHOW));
    }
}

TEST_F(WindowMessages, ClickArrivesAsActivateCursorDownAndUp) {
    HWND top = Top();
    HWND w = Child(top, 1, QRect(10, 10, 100, 80));
    Log().clear();
    // The last arguments are the button that changed, the buttons held after the event, and the
    // modifiers. A press therefore lists the left button as held, and the release lists none.
    Mouse(w, QEvent::MouseButtonPress, QPoint(30, 40), Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
    Mouse(w, QEvent::MouseButtonRelease, QPoint(30, 40), Qt::LeftButton, Qt::NoButton, Qt::ShiftModifier);
    auto seq = MessagesOf(w, {WM_MOUSEACTIVATE, WM_SETCURSOR, WM_LBUTTONDOWN, WM_LBUTTONUP});
    EXPECT_EQ(seq, (std::vector<UINT>{WM_MOUSEACTIVATE, WM_SETCURSOR, WM_LBUTTONDOWN, WM_LBUTTONUP}));
    const Msg* down = Last(w, WM_LBUTTONDOWN);
    // The flags describe the state after the event, so the button being pressed is among them. On
    // the release below only MK_SHIFT is left.
    EXPECT_EQ(down->wp, MK_LBUTTON | MK_SHIFT);
    EXPECT_EQ(GET_X_LPARAM(down->lp), 30);
    EXPECT_EQ(GET_Y_LPARAM(down->lp), 40);
    const Msg* cursor = Last(w, WM_SETCURSOR);
    // WM_SETCURSOR packs the hit-test code in the low word and the mouse message that caused it in
    // the high word.
    EXPECT_EQ(LOWORD(cursor->lp), HTCLIENT);
    EXPECT_EQ(HIWORD(cursor->lp), WM_LBUTTONDOWN);
    EXPECT_EQ(Last(w, WM_LBUTTONUP)->wp, MK_SHIFT);
    // DefWindowProc passes WM_MOUSEACTIVATE and WM_SETCURSOR up to the parent.
    EXPECT_NE(Last(top, WM_MOUSEACTIVATE), nullptr);
    EXPECT_NE(Last(top, WM_SETCURSOR), nullptr);
}

TEST_F(WindowMessages, DragUnderCaptureGoesToTheCapturingWindowWithoutSetCursor) {
    HWND top = Top();
    HWND a = Child(top, 1, QRect(0, 0, 100, 100));
    HWND b = Child(top, 2, QRect(120, 0, 100, 100));
    // The capture is taken and released inside the handlers, as a program would do it. Returning
    // false lets the normal handling go on afterwards. SetCapture returns the former holder, here
    // nobody.
    React() = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT*) {
        if (h == a && m == WM_LBUTTONDOWN) {
            EXPECT_EQ(SetCapture(a), 0u);
        }
        if (h == a && m == WM_LBUTTONUP) {
            EXPECT_TRUE(ReleaseCapture());
        }
        return false;
    };
    Mouse(a, QEvent::MouseButtonPress, QPoint(50, 50), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(GetCapture(), a);
    Log().clear();
    // The pointer is over b now; the capture sends it to a, in a's coordinates.
    Mouse(b, QEvent::MouseMove, QPoint(10, 20), Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(MessagesOf(b).empty());
    // The move is the only message: while a window holds the capture, no WM_SETCURSOR is sent.
    EXPECT_EQ(MessagesOf(a), (std::vector<UINT>{WM_MOUSEMOVE}));
    const Msg* move = Last(a, WM_MOUSEMOVE);
    EXPECT_EQ(move->wp, MK_LBUTTON);
    // b starts 120 pixels to the right of a, so x = 10 in b is 130 in a, outside a's own width of
    // 100. Both have the same top, so y stays 20.
    EXPECT_EQ(GET_X_LPARAM(move->lp), 130);
    EXPECT_EQ(GET_Y_LPARAM(move->lp), 20);
    Mouse(b, QEvent::MouseButtonRelease, QPoint(10, 20), Qt::LeftButton, Qt::NoButton);
    // The log was not cleared after the move, so that still leads the list. WM_CAPTURECHANGED
    // comes last because the handler releases the capture while WM_LBUTTONUP is being handled.
    EXPECT_EQ(MessagesOf(a), (std::vector<UINT>{WM_MOUSEMOVE, WM_LBUTTONUP, WM_CAPTURECHANGED}));
    // lParam names the new holder; after a plain release there is none.
    EXPECT_EQ(Last(a, WM_CAPTURECHANGED)->lp, 0);
    EXPECT_EQ(GetCapture(), 0u);

    // Taking the capture away tells the loser who has it now.
    React() = nullptr;
    SetCapture(a);
    Log().clear();
    EXPECT_EQ(SetCapture(b), a);
    ASSERT_NE(Last(a, WM_CAPTURECHANGED), nullptr);
    EXPECT_EQ(HWND(Last(a, WM_CAPTURECHANGED)->lp), b);
    // A window going away gives its capture back.
    DestroyWindow(b);
    EXPECT_EQ(GetCapture(), 0u);
}

TEST_F(WindowMessages, CaptureByAHiddenWindowIsRefused) {
    HWND top = Top();
    // WS_CHILD without WS_VISIBLE makes a window that is not shown.
    HWND hidden = Child(top, 1, QRect(0, 0, 10, 10), WS_CHILD);
    EXPECT_EQ(SetCapture(hidden), 0u);
    EXPECT_EQ(GetCapture(), 0u);
    // Here the parent is the hidden one, a popup made without WS_VISIBLE. What counts is whether
    // the window can be seen, so its ancestors matter too.
    HWND inHiddenParent = Child(Top(QRect(0, 0, 50, 50), WS_POPUP), 2, QRect(0, 0, 10, 10));
    EXPECT_EQ(SetCapture(inHiddenParent), 0u);
    EXPECT_EQ(GetCapture(), 0u);
}

// A menu opened on a button-down eats the button-up: it takes the capture, or
// the holder would keep every later click (a grab on X).
TEST_F(WindowMessages, APopupOpeningTakesTheCapture) {
    HWND top = Top();
    HWND a = Child(top, 1, QRect(0, 0, 100, 100));
    ASSERT_EQ(SetCapture(a), 0u);
    Log().clear();
    QMenu menu;
    menu.addAction(QStringLiteral("item"));
    menu.popup(QPoint(10, 10));
    EXPECT_EQ(GetCapture(), 0u);
    ASSERT_NE(Last(a, WM_CAPTURECHANGED), nullptr);
    // lParam is 0 because the capture went to a Qt menu and not to another of these windows.
    EXPECT_EQ(Last(a, WM_CAPTURECHANGED)->lp, 0);
    menu.close();
    // Without a capture a popup leaves the windows alone.
    Log().clear();
    menu.popup(QPoint(10, 10));
    // Stronger than checking for WM_CAPTURECHANGED: no message of any kind may reach the window.
    EXPECT_TRUE(MessagesOf(a).empty());
    menu.close();
}

TEST_F(WindowMessages, ActivationTellsBothWindowsOnceAndGivesTheFocus) {
    HWND a = Top(QRect(0, 0, 50, 50)), b = Top(QRect(60, 0, 50, 50));
    SetActiveWindow(a);
    // Without this, activation events still queued in Qt could arrive after the log is cleared and
    // be counted as part of the switch below.
    QCoreApplication::processEvents();  // Qt's own activation catches up
    Log().clear();
    EXPECT_EQ(SetActiveWindow(b), a);
    SetActiveWindow(b);  // no change, no messages
    // Qt reports the same switch again through its own events. They are let in here, so that a
    // second WM_ACTIVATE would show up in the lists.
    QCoreApplication::processEvents();
    auto activations = [](HWND h) {
        std::vector<WPARAM> v;
        for (const Msg& m : Log())
            if (m.hwnd == h && m.msg == WM_ACTIVATE) v.push_back(m.wp);
        return v;
    };
    EXPECT_EQ(activations(a), (std::vector<WPARAM>{WA_INACTIVE}));
    EXPECT_EQ(activations(b), (std::vector<WPARAM>{WA_ACTIVE}));
    EXPECT_EQ(GetActiveWindow(), b);
    EXPECT_EQ(GetFocus(), b);  // DefWindowProc's WM_ACTIVATE
}

TEST_F(WindowMessages, DoubleClickNeedsTheClassStyle) {
    // Pairs a window class with the message that its second press must bring.
    struct Case {
        const char16_t* cls;
        UINT second;
    } cases[] = {{u"OrvoTestDbl", WM_LBUTTONDBLCLK}, {u"OrvoTestWindow", WM_LBUTTONDOWN}};
    HWND top = Top();
    for (const Case& c : cases) {
        HWND w = Child(top, 1, QRect(0, 0, 50, 50), WS_CHILD | WS_VISIBLE, 0, c.cls);
        Log().clear();
        QPoint p(5, 5);
        Mouse(w, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
        Mouse(w, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
        // Qt sends a double-click event in place of the second press. For a class without the
        // double-click style it must be turned back into a plain button-down, or the window would
        // miss a press.
        Mouse(w, QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton);
        Mouse(w, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(MessagesOf(w, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK}),
                  (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, c.second, WM_LBUTTONUP}));
    }
}

TEST_F(WindowMessages, OtherButtonsCarryTheirFlagsAndXButtonNumbers) {
    HWND w = Child(Top(), 1, QRect(0, 0, 50, 50));
    // flags is the held-button bit expected in the low word of wParam. x is the button number
    // expected in the high word, 0 for buttons that have messages of their own.
    struct Case {
        Qt::MouseButton button;
        UINT down;
        WPARAM flags;
        WORD x;
    } cases[] = {{Qt::RightButton, WM_RBUTTONDOWN, MK_RBUTTON, 0},
                 {Qt::MiddleButton, WM_MBUTTONDOWN, MK_MBUTTON, 0},
                 {Qt::BackButton, WM_XBUTTONDOWN, MK_XBUTTON1, XBUTTON1},
                 {Qt::ForwardButton, WM_XBUTTONDOWN, MK_XBUTTON2, XBUTTON2}};
    for (const Case& c : cases) {
        Log().clear();
        Mouse(w, QEvent::MouseButtonPress, QPoint(1, 2), c.button, c.button, Qt::ControlModifier);
        Mouse(w, QEvent::MouseButtonRelease, QPoint(1, 2), c.button, Qt::NoButton);
        const Msg* d = Last(w, c.down);
        ASSERT_NE(d, nullptr) << c.down;
        // Control was held during the press, so its flag joins the button's. The release is sent
        // without modifiers.
        EXPECT_EQ(LOWORD(d->wp), c.flags | MK_CONTROL);
        EXPECT_EQ(HIWORD(d->wp), c.x);
        // In the right, middle and X button messages the up code directly follows the down code,
        // so down + 1 finds it.
        ASSERT_NE(Last(w, c.down + 1), nullptr);
        // On release the button's flag is gone from the low word, so only the high word can still
        // tell which X button it was.
        EXPECT_EQ(HIWORD(Last(w, c.down + 1)->wp), c.x);
    }
}

TEST_F(WindowMessages, WheelTurnGivesScreenPointAndDeltaAndClimbsToTheParent) {
    HWND top = Top(QRect(300, 200, 200, 200));
    HWND w = Child(top, 1, QRect(20, 30, 100, 100));
    Log().clear();
    QWidget* c = orvo::ClientWidgetOf(w);
    QPoint local(10, 15);
    QPoint global = c->mapToGlobal(local);
    // The angle delta of -240 is two notches towards the user, 120 units each, which gives the -2
    // * WHEEL_DELTA below.
    QWheelEvent e(QPointF(local), QPointF(global), QPoint(), QPoint(0, -240), Qt::NoButton, Qt::ControlModifier,
                  Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(c, &e);
    const Msg* m = Last(w, WM_MOUSEWHEEL);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(m->wp), -2 * WHEEL_DELTA);
    EXPECT_EQ(GET_KEYSTATE_WPARAM(m->wp), MK_CONTROL);
    // Unlike the button messages, the wheel message carries screen coordinates. The test turns
    // them back with ScreenToClient and must arrive at the local point (10, 15).
    EXPECT_EQ(GET_X_LPARAM(m->lp), global.x());
    EXPECT_EQ(GET_Y_LPARAM(m->lp), global.y());
    POINT p{GET_X_LPARAM(m->lp), GET_Y_LPARAM(m->lp)};
    ScreenToClient(w, &p);
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.y, 15);
    EXPECT_NE(Last(top, WM_MOUSEWHEEL), nullptr);  // unhandled, so DefWindowProc passed it up
}

TEST_F(WindowMessages, KeysWithAltAreSystemKeysAndTypedKeysBringCharacters) {
    HWND w = Child(Top(), 1, QRect(0, 0, 50, 50));
    Log().clear();
    SHORT altDuring = 0;
    // The Alt state is read while the message is being handled, because GetKeyState must agree
    // with the message in progress. A negative result means that the key is down.
    React() = [&](HWND, UINT m, WPARAM wp, LPARAM, LRESULT*) {
        if (m == WM_SYSKEYDOWN && wp == 'X') altDuring = GetKeyState(VK_MENU);
        return false;
    };
    // Sent without the Alt modifier, yet it must come as WM_SYSKEYDOWN: the key itself decides
    // here, not the modifiers of the event.
    Key(w, QEvent::KeyPress, Qt::Key_Alt, Qt::NoModifier);
    Key(w, QEvent::KeyPress, Qt::Key_X, Qt::AltModifier, QStringLiteral("x"));
    Key(w, QEvent::KeyRelease, Qt::Key_X, Qt::AltModifier, QStringLiteral("x"));
    Key(w, QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
    Key(w, QEvent::KeyPress, Qt::Key_B, Qt::ShiftModifier, QStringLiteral("B"));
    Key(w, QEvent::KeyPress, Qt::Key_Plus, Qt::KeypadModifier, QStringLiteral("+"));
    std::vector<std::pair<UINT, WPARAM>> got;
    for (const Msg& m : Log())
        if (m.hwnd == w && m.msg >= WM_KEYFIRST && m.msg <= WM_KEYLAST) got.emplace_back(m.msg, m.wp);
    // Alt gives no character, X under Alt gives WM_SYSCHAR, and the later keys give WM_KEYDOWN
    // with WM_CHAR. B and plus have no key-up because the test does not release them.
    std::vector<std::pair<UINT, WPARAM>> expected = {
        {WM_SYSKEYDOWN, VK_MENU}, {WM_SYSKEYDOWN, 'X'},   {WM_SYSCHAR, 'x'},
        {WM_SYSKEYUP, 'X'},       {WM_SYSKEYUP, VK_MENU}, {WM_KEYDOWN, 'B'},
        {WM_CHAR, 'B'},           {WM_KEYDOWN, VK_ADD},   {WM_CHAR, '+'}};
    EXPECT_EQ(got, expected);
    EXPECT_LT(altDuring, 0);
    // Alt was released above, so its state must have been reset by the time the later keys came.
    EXPECT_GE(GetKeyState(VK_MENU), 0);
    // The last WM_SYSKEYUP is that of Alt itself. It still reports Alt as held, although this very
    // message ends that.
    const Msg* sys = Last(w, WM_SYSKEYUP);
    EXPECT_TRUE(sys->lp & (1 << 29));           // context code: Alt held
    EXPECT_TRUE(DWORD(sys->lp) & 0x80000000u);  // transition: released
}

TEST_F(WindowMessages, TimersPostWmTimerUntilKilledAndTickInsideModalLoops) {
    HWND w = Top();
    int ticks = 0;
    QEventLoop modal;
    React() = [&](HWND h, UINT m, WPARAM wp, LPARAM, LRESULT*) {
        if (h == w && m == WM_TIMER && wp == 123) {
            ++ticks;
            // Two ticks show that the timer repeats. Leaving on the second also keeps the test
            // short.
            if (ticks == 2) modal.quit();
        }
        return false;
    };
    ASSERT_EQ(SetTimer(w, 123, 20, nullptr), 123u);
    // A nested loop stands for a modal dialog: the timer still reaches the window.
    QTimer::singleShot(10000, &modal, &QEventLoop::quit);
    // Ends at the second tick, or after ten seconds if the timer does not work; the check of ticks
    // tells the two apart.
    modal.exec();
    EXPECT_GE(ticks, 2);
    ASSERT_TRUE(KillTimer(w, 123));
    int after = ticks;
    QEventLoop idle;
    // 200 ms is ten periods of the 20 ms timer, so a timer that was still alive would have ticked
    // by then.
    QTimer::singleShot(200, &idle, &QEventLoop::quit);
    idle.exec();
    EXPECT_EQ(ticks, after);
    // The timer is gone already, so a second attempt reports failure.
    EXPECT_FALSE(KillTimer(w, 123));
}

TEST_F(WindowMessages, TimerCallbacksRunWithoutAWindow) {
    // TIMERPROC is a plain function pointer, so the lambda cannot capture and has to use statics.
    // The count is reset below because statics keep their value when the test is repeated.
    static int calls;
    static UINT_PTR seenId;
    calls = 0;
    TIMERPROC proc = [](HWND h, UINT m, UINT_PTR id, DWORD) {
        if (h == 0 && m == WM_TIMER) ++calls, seenId = id;
    };
    // With no window the id passed in does not count. The returned id names the timer, both for
    // the callback and for KillTimer.
    UINT_PTR id = SetTimer(0, 0, 10, proc);
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(PumpUntil([] { return calls >= 1; }));
    EXPECT_EQ(seenId, id);
    EXPECT_TRUE(KillTimer(0, id));
}

TEST_F(WindowMessages, PostedMessagesWaitForTheLoopAndGetMessageEndsOnQuit) {
    HWND w = Top();
    Log().clear();
    ASSERT_TRUE(PostMessageW(w, WM_USER + 1, 11, 22));
    // PostMessageW only queues. The procedure must not have run when the call returns, which is
    // the difference from SendMessageW.
    EXPECT_TRUE(MessagesOf(w, {WM_USER + 1}).empty());  // not yet
    EXPECT_TRUE(PumpUntil([&] { return !MessagesOf(w, {WM_USER + 1}).empty(); }));
    EXPECT_EQ(Last(w, WM_USER + 1)->lp, 22);

    // A program's own loop takes them instead.
    PostMessageW(w, WM_USER + 2, 1, 0);
    PostMessageW(w, WM_USER + 3, 2, 0);
    // The quit is asked for before the two messages have been read, but must not overtake them:
    // the loop sees both first.
    PostQuitMessage(5);
    MSG msg;
    std::vector<UINT> seen;
    // GetMessageW returns 0 for WM_QUIT and -1 on an error, so the comparison with 0 ends the loop
    // in both cases.
    while (GetMessageW(&msg, 0, 0, 0) > 0) {
        seen.push_back(msg.message);
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    EXPECT_EQ(msg.message, WM_QUIT);
    // The exit code given to PostQuitMessage.
    EXPECT_EQ(msg.wParam, 5u);
    EXPECT_EQ(seen, (std::vector<UINT>{WM_USER + 2, WM_USER + 3}));
    // seen shows what the loop fetched; this shows that DispatchMessageW brought it to the window,
    // once and in order.
    EXPECT_EQ(MessagesOf(w, {WM_USER + 2, WM_USER + 3}), (std::vector<UINT>{WM_USER + 2, WM_USER + 3}));
    // The quit was used up by the loop and must not turn up a second time.
    EXPECT_FALSE(PeekMessageW(&msg, 0, 0, 0, PM_REMOVE));
}

TEST_F(WindowMessages, OtherThreadsPostAndSendThroughTheGuiThread) {
    HWND w = Top();
    std::thread::id procThread;
    // Runs on the thread that owns the window, whoever sent the message, and the id it records
    // proves that. The 99 has to find its way back to the sender.
    React() = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT* r) {
        if (h != w || m != WM_USER + 7) return false;
        procThread = std::this_thread::get_id();
        *r = 99;
        return true;
    };
    // Atomic because the worker writes these while the test's own thread reads them.
    std::atomic<LRESULT> sent{0};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        PostMessageW(w, WM_USER + 8, 1, 2);
        sent = SendMessageW(w, WM_USER + 7, 0, 0);  // waits for the GUI thread
        done = true;
    });
    // The pumping has to come before the join. The worker waits in SendMessageW until this thread
    // handles the message, so joining first would leave both waiting for each other.
    EXPECT_TRUE(PumpUntil([&] { return done.load() && !MessagesOf(w, {WM_USER + 8}).empty(); }));
    worker.join();
    EXPECT_EQ(sent.load(), 99);
    EXPECT_EQ(procThread, std::this_thread::get_id());
}

TEST_F(WindowMessages, WindowValuesAndFrameChanges) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = RecordProc;
    // Room for three LONGs, at offsets 0, 4 and 8. Offset 8 just fits, since 8 + 4 = 12; offset 10
    // does not, since 10 + 4 = 14.
    wc.cbWndExtra = 12;
    wc.lpszClassName = u"OrvoTestExtra";
    RegisterClassW(&wc);
    HWND top = Top();
    HWND w = Child(top, 9, QRect(0, 0, 100, 60), WS_CHILD | WS_VISIBLE, 0, u"OrvoTestExtra");
    ASSERT_NE(w, 0u);
    // The value needs more than 32 bits, so it comes back whole only if it is stored as a full
    // LONG_PTR. The 0 returned is the value it replaces.
    EXPECT_EQ(SetWindowLongPtrW(w, GWLP_USERDATA, LONG_PTR(0x1234567890LL)), 0);
    EXPECT_EQ(GetWindowLongPtrW(w, GWLP_USERDATA), LONG_PTR(0x1234567890LL));
    EXPECT_EQ(SetWindowLongW(w, 8, 77), 0);
    EXPECT_EQ(GetWindowLongW(w, 8), 77);
    // A stored value can also be 0, so the error code is what shows that the read was refused.
    SetLastError(0);
    EXPECT_EQ(GetWindowLongW(w, 10), 0);  // would read past the extra bytes
    EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
    EXPECT_EQ(GetWindowLongPtrW(w, GWLP_ID), 9);
    EXPECT_EQ(GetWindowLongPtrW(w, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(RecordProc));

    // A new frame style shows after SWP_FRAMECHANGED, with WM_SIZE for the smaller client.
    LONG style = GetWindowLongW(w, GWL_STYLE);
    EXPECT_TRUE(style & WS_VISIBLE);
    SetWindowLongW(w, GWL_STYLE, style | WS_DLGFRAME);
    SetWindowLongW(w, GWL_EXSTYLE, WS_EX_STATICEDGE);
    EXPECT_EQ(GetWindowLongW(w, GWL_EXSTYLE), LONG(WS_EX_STATICEDGE));
    Log().clear();
    // The flags leave position, size, order and activation alone, so the zeros in between are not
    // used. Only the frame is worked out anew.
    SetWindowPos(w, 0, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT rc;
    GetClientRect(w, &rc);
    // The dialog frame takes 3 pixels on a side and the static edge 1. That leaves 100 - 8 = 92 by
    // 60 - 8 = 52.
    EXPECT_EQ(rc.right, 100 - 2 * (3 + 1));
    EXPECT_EQ(rc.bottom, 60 - 2 * (3 + 1));
    ASSERT_NE(Last(w, WM_SIZE), nullptr);
    // The outer size did not change; WM_SIZE comes because the client area became smaller.
    EXPECT_EQ(LOWORD(Last(w, WM_SIZE)->lp), 92);

    // Moving and mapping points.
    MoveWindow(w, 30, 40, 100, 60, TRUE);
    RECT wr, tr;
    GetWindowRect(w, &wr);
    GetWindowRect(top, &tr);
    // MoveWindow takes a child's position relative to its parent, so the difference between the
    // two window rectangles gives it back.
    EXPECT_EQ(wr.left - tr.left, 30);
    EXPECT_EQ(wr.top - tr.top, 40);
    POINT p{0, 0};
    ClientToScreen(w, &p);
    // The client origin lies inside the frame, 3 + 1 = 4 pixels from the window's corner.
    EXPECT_EQ(p.x, wr.left + 4);
    POINT q{0, 0};
    // Maps a point from w to top: 30 + 4 = 34 and 40 + 4 = 44. The result packs the shift, with x
    // in the low word, read as a short because it may be negative.
    int shift = MapWindowPoints(w, top, &q, 1);
    EXPECT_EQ(q.x, 34);
    EXPECT_EQ(q.y, 44);
    EXPECT_EQ(short(LOWORD(shift)), 34);
}

TEST_F(WindowMessages, ProgramWidgetsParentOurWindowsAndFindWindowSeesTopLevels) {
    QWidget host;
    host.resize(300, 200);
    host.show();
    HWND parent = orvo::WindowFromWidget(&host);
    ASSERT_NE(parent, 0u);
    // Asking again must return the same handle and not register the widget a second time.
    EXPECT_EQ(orvo::WindowFromWidget(&host), parent);
    HWND child = Child(parent, 4, QRect(10, 10, 50, 50));
    ASSERT_NE(child, 0u);
    // The widget behind the new window is a real Qt child of the host, so Qt's own rules for
    // showing and deleting apply to it.
    EXPECT_EQ(orvo::WidgetFromWindow(child)->parentWidget(), &host);
    EXPECT_TRUE(IsWindowVisible(child));

    WNDCLASSW wc{};
    wc.lpfnWndProc = RecordProc;
    wc.lpszClassName = u"Tarkel2MainWnd";
    RegisterClassW(&wc);
    HWND main = Make(WS_OVERLAPPEDWINDOW, 0, 0, 0, QRect(0, 0, 100, 100), u"Tarkel2MainWnd");
    // The class is found although the case differs; the null title means that any title will do.
    EXPECT_EQ(FindWindowA("tarkel2mainwnd", nullptr), main);
    EXPECT_EQ(FindWindowW(nullptr, u"no such title"), 0u);
    WINDOWPLACEMENT wp{};
    // The structure carries its own size, and the call checks it: at the end a length of 12 is
    // refused.
    wp.length = sizeof wp;
    ASSERT_TRUE(GetWindowPlacement(main, &wp));
    EXPECT_EQ(wp.rcNormalPosition.right - wp.rcNormalPosition.left, 100);
    wp.rcNormalPosition = RECT{10, 20, 210, 170};
    // The window was made without WS_VISIBLE, so this command is what shows it, as IsWindowVisible
    // confirms below.
    wp.showCmd = SW_SHOWNORMAL;
    ASSERT_TRUE(SetWindowPlacement(main, &wp));
    WINDOWPLACEMENT back{};
    back.length = sizeof back;
    ASSERT_TRUE(GetWindowPlacement(main, &back));
    EXPECT_EQ(back.rcNormalPosition.left, 10);
    EXPECT_EQ(back.rcNormalPosition.bottom, 170);
    EXPECT_EQ(back.showCmd, UINT(SW_SHOWNORMAL));
    EXPECT_TRUE(IsWindowVisible(main));
    back.length = 12;
    EXPECT_FALSE(GetWindowPlacement(main, &back));
}

TEST_F(WindowMessages, WindowsMayGoAwayInTheirOwnHandlersOrWithTheirQtParent) {
    HWND top = Top();
    HWND w = Child(top, 1, QRect(0, 0, 50, 50));
    React() = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT*) {
        // Returning false after this sends the message on to the normal handling of a window that
        // is already gone. The code that delivers the click must cope with that.
        if (h == w && m == WM_LBUTTONDOWN) DestroyWindow(w);
        return false;
    };
    Mouse(w, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
    EXPECT_FALSE(IsWindow(w));
    // Runs deletions that were put off until it is safe, so trouble in them would show inside this
    // test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    auto* host = new QWidget;
    host->show();
    HWND parent = orvo::WindowFromWidget(host);
    HWND child = Child(parent, 2, QRect(0, 0, 20, 20));
    Log().clear();
    delete host;  // the program drops its widget: our window is destroyed with it
    EXPECT_FALSE(IsWindow(parent));
    EXPECT_FALSE(IsWindow(child));
    // The handles serve only as keys into the log here; the windows themselves no longer exist.
    // The child must get its farewell messages although Qt, not DestroyWindow, started the end.
    EXPECT_EQ(MessagesOf(child, {WM_DESTROY, WM_NCDESTROY}), (std::vector<UINT>{WM_DESTROY, WM_NCDESTROY}));
}

TEST_F(WindowMessages, UpdateWindowPaintsSynchronouslyIntoWhatTheWidgetShows) {
    HWND top = Top(QRect(0, 0, 120, 100));
    HWND w = Child(top, 1, QRect(10, 10, 80, 60));
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT painted{};
    // Uses up the update region that a new window starts with. Otherwise the later paint would
    // cover the whole window and not just the small part.
    ASSERT_TRUE(UpdateWindow(w));  // the first, whole paint: the class brush
    React() = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT* r) {
        if (h != w || m != WM_PAINT) return false;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        painted = ps.rcPaint;
        // Deliberately the whole client area. Only the clipping set up by BeginPaint can keep the
        // fill within the part.
        RECT all{0, 0, 80, 60};
        FillRect(dc, &all, red);  // clipped to the update region
        EndPaint(h, &ps);
        *r = 0;
        return true;
    };
    Log().clear();
    RECT part{5, 5, 25, 15};
    InvalidateRect(w, &part, TRUE);
    RECT upd;
    EXPECT_TRUE(GetUpdateRect(w, &upd, FALSE));
    EXPECT_EQ(upd.right, 25);
    UpdateWindow(w);
    // WM_ERASEBKGND comes second because BeginPaint sends it, from within the handling of
    // WM_PAINT. The TRUE given to InvalidateRect asked for it.
    EXPECT_EQ(MessagesOf(w, {WM_PAINT, WM_ERASEBKGND}), (std::vector<UINT>{WM_PAINT, WM_ERASEBKGND}));
    EXPECT_EQ(painted.left, 5);
    EXPECT_EQ(painted.bottom, 15);
    // The paint has made the region valid again, so nothing is left to update.
    EXPECT_FALSE(GetUpdateRect(w, &upd, FALSE));
    QImage shot = orvo::ClientWidgetOf(w)->grab().toImage();
    // (10, 10) lies in the part from (5, 5) to (25, 15) and must be red.
    EXPECT_EQ(QColor(shot.pixel(10, 10)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(shot.pixel(40, 40)), QColor(255, 255, 255));  // outside the update region: the class brush
    DeleteObject(red);
}

// Boxes invalidated one after another make the region their union, whether
// they merge into one box (a line moved along itself) or not.
TEST_F(WindowMessages, InvalidatedBoxesMakeTheirUnion) {
    HWND top = Top(QRect(0, 0, 120, 100));
    HWND w = Child(top, 1, QRect(0, 0, 100, 80));
    UpdateWindow(w);
    // a and b are the boxes in the order they are invalidated, and kind is what GetUpdateRgn must
    // return for their union.
    struct Case {
        RECT a, b;
        int kind;
    };
    // The right and bottom edges are exclusive: boxes over rows 10 to 15 and 15 to 20 join without
    // a gap, while a start at 16 leaves row 15 out and keeps two boxes. In the last case the rows
    // stop at 80, the client's height.
    const Case cases[] = {
        {{0, 10, 100, 15}, {0, 12, 100, 17}, SIMPLEREGION},   // the same width, overlapping
        {{0, 10, 100, 15}, {0, 15, 100, 20}, SIMPLEREGION},   // touching
        {{0, 10, 100, 15}, {0, 16, 100, 20}, COMPLEXREGION},  // a gap between
        {{0, 10, 100, 15}, {0, 12, 90, 17}, COMPLEXREGION},   // another width
        {{10, 0, 20, 80}, {18, 0, 30, 80}, SIMPLEREGION},     // side by side, the same height
        {{10, 0, 20, 80}, {22, 0, 30, 80}, COMPLEXREGION},
        {{0, 10, 100, 15}, {0, 70, 100, 200}, COMPLEXREGION},  // held to the client
    };
    for (const Case& c : cases) {
        // Empties the update region, so that a case does not inherit the boxes of the one before.
        ValidateRect(w, nullptr);
        InvalidateRect(w, &c.a, FALSE);
        InvalidateRect(w, &c.b, FALSE);
        // GetUpdateRgn fills a region that exists already, so an empty one is made first.
        HRGN rgn = CreateRectRgn(0, 0, 0, 0);
        EXPECT_EQ(GetUpdateRgn(w, rgn, FALSE), c.kind) << c.b.top;
        // A QRect built from two corners includes the second one, hence the - 1 on right and
        // bottom.
        const QRegion expected = (QRegion(QRect(QPoint(c.a.left, c.a.top), QPoint(c.a.right - 1, c.a.bottom - 1))) |
                                  QRect(QPoint(c.b.left, c.b.top), QPoint(c.b.right - 1, c.b.bottom - 1))) &
                                 QRect(0, 0, 100, 80);
        EXPECT_EQ(orvo::RegionToQRegion(rgn), expected) << c.b.top;
        DeleteObject(rgn);
    }
    ValidateRect(w, nullptr);
}

// A window that paints all of its update region has a paint of exactly what
// Qt exposes drawn straight into the screen's image, not copied through its
// own. Its own image catches up only where it is needed: a reader of its pixels
// gets them painted in first (and nothing more is put on the screen for that),
// and a drawing through GetDC finds those parts invalid and repainted, as
// Windows repaints what is invalid.
TEST_F(WindowMessages, APaintOfWhatIsExposedGoesStraightToTheScreenAndTheImageCatchesUpWhenRead) {
    HWND top = Top(QRect(0, 0, 120, 100));
    HWND w = Child(top, 1, QRect(10, 10, 80, 60), WS_CHILD | WS_VISIBLE, 0, u"OrvoTestWhole");
    // The handler reads this by reference at the time of the paint. Changing it between steps
    // shows which paint a pixel comes from.
    COLORREF colour = RGB(255, 0, 0);
    int paints = 0;
    React() = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT* r) {
        if (h != w || m != WM_PAINT) return false;
        ++paints;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        HBRUSH brush = CreateSolidBrush(colour);
        RECT all{0, 0, 80, 60};
        FillRect(dc, &all, brush);  // clipped to the update region
        DeleteObject(brush);
        EndPaint(h, &ps);
        *r = 0;
        return true;
    };
    QWidget* window = orvo::WidgetFromWindow(top);
    ASSERT_NE(window, nullptr);
    // What the screen shows once the window's pending paint is done.
    auto screen = [&](int x, int y) {
        // Waits until nothing is left to paint and then lets Qt bring the result to the screen.
        // The added 10 is the child's position in the top window.
        PumpUntil([&] { return !GetUpdateRect(w, nullptr, FALSE); });
        QCoreApplication::processEvents();
        const QImage shot = QGuiApplication::primaryScreen()->grabWindow(window->winId()).toImage();
        return QColor(shot.pixel(10 + x, 10 + y));
    };
    // Looks at the stored image directly, without a DC, so the look itself does not make it catch
    // up.
    auto image = [&](int x, int y) { return QColor(orvo::FindWindowObject(w)->backing.pixel(x, y)); };
    // Reads as a program does, through GetDC and GetPixel. This is the access that must bring the
    // image up to date first.
    auto read = [&](int x, int y) {
        HDC dc = GetDC(w);
        const COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(w, dc);
        return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
    };
    ASSERT_TRUE(PumpUntil([&] { return paints > 0 && !GetUpdateRect(w, nullptr, FALSE); })) << "first shown";
    const QColor red(255, 0, 0), green(0, 255, 0), yellow(255, 255, 0);

    paints = 0;
    InvalidateRect(w, nullptr, FALSE);
    EXPECT_EQ(screen(5, 5), red);
    EXPECT_EQ(paints, 1);
    EXPECT_NE(image(5, 5), red) << "the window's own image is not written by a paint to the screen";

    EXPECT_EQ(read(5, 5), red) << "a reader gets the pixels as shown";
    // The second paint is the one that fills the image for the reader.
    EXPECT_EQ(paints, 2);
    EXPECT_EQ(image(5, 5), red);
    EXPECT_EQ(screen(5, 5), red);
    EXPECT_EQ(paints, 2) << "painting the image for a reader asks for no paint of the screen";

    // Part of the window only: the rest of the screen keeps what it showed.
    colour = RGB(255, 255, 0);
    RECT part{0, 0, 20, 10};
    InvalidateRect(w, &part, FALSE);
    EXPECT_EQ(screen(5, 5), yellow);
    // The procedure now fills with yellow, so red here proves that the paint stayed within the
    // part.
    EXPECT_EQ(screen(40, 40), red);
    EXPECT_EQ(paints, 3);
    // Still red: the image catches up only in the part that was out of date. A repaint of the
    // whole image would have made this pixel yellow.
    EXPECT_EQ(read(40, 40), red);
    EXPECT_EQ(read(5, 5), yellow);

    // Drawn through GetDC where the image is older: that part is painted again.
    colour = RGB(0, 255, 0);
    InvalidateRect(w, nullptr, FALSE);
    EXPECT_EQ(screen(5, 5), green);
    // The image is older than the screen at this point, because the green went to the screen only.
    HDC dc = GetDC(w);
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    RECT corner{0, 0, 10, 10};
    FillRect(dc, &corner, blue);
    DeleteObject(blue);
    ReleaseDC(w, dc);
    // Green and not blue: the corner was drawn where the image was out of date, so it counts as
    // invalid and the window's own paint goes over it.
    EXPECT_EQ(screen(5, 5), green);
    EXPECT_EQ(screen(40, 40), green);
    EXPECT_EQ(read(40, 40), green);

    // A DC the procedure takes during such a paint and keeps draws in the window's image afterwards.
    HDC kept = 0;
    // A copy of the handler so far. The new one takes its DC first and then passes the message on
    // to this copy.
    auto painting = React();
    React() = [&](HWND h, UINT m, WPARAM wp, LPARAM lp, LRESULT* r) {
        if (h == w && m == WM_PAINT && !kept) kept = GetDC(h);
        return painting(h, m, wp, lp, r);
    };
    InvalidateRect(w, nullptr, FALSE);
    EXPECT_EQ(screen(5, 5), green);
    ASSERT_NE(kept, HDC(0));
    // Reads through the kept DC once the paint is over. Green shows that it refers to the window's
    // image and that the image has been brought up to date.
    EXPECT_EQ(GetPixel(kept, 40, 40), RGB(0, 255, 0));
    ReleaseDC(w, kept);
}

// Moved with nothing changed onto a place Qt cannot copy it to (a sibling
// was there), such a window is painted once more, into its own image this
// time: the moves after that copy the image and ask for no paint (an album's
// cells change places at every scroll).
TEST_F(WindowMessages, AWindowPaintedStraightToTheScreenKeepsItsPixelsWhenMoved) {
    HWND top = Top(QRect(0, 0, 200, 100));
    // Two places side by side, sharing the edge at x = 50. The cells trade them in the loop below.
    const QRect places[] = {{10, 10, 40, 30}, {50, 10, 40, 30}};
    const COLORREF colours[] = {RGB(255, 0, 0), RGB(0, 0, 255)};
    HWND cells[2];
    for (int i = 0; i < 2; ++i) cells[i] = Child(top, 1 + i, places[i], WS_CHILD | WS_VISIBLE, 0, u"OrvoTestWhole");
    int paints = 0;
    React() = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT* r) {
        if ((h != cells[0] && h != cells[1]) || m != WM_PAINT) return false;
        ++paints;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        // The colour belongs to the cell and not to the place, so a wrong copy shows up as the
        // wrong colour.
        HBRUSH brush = CreateSolidBrush(colours[h == cells[0] ? 0 : 1]);
        RECT all{0, 0, 40, 30};
        FillRect(dc, &all, brush);
        DeleteObject(brush);
        EndPaint(h, &ps);
        *r = 0;
        return true;
    };
    QWidget* window = orvo::WidgetFromWindow(top);
    ASSERT_NE(window, nullptr);
    // Waits until neither cell has anything left to paint, then lets Qt finish its own work on the
    // screen.
    auto settle = [&] {
        PumpUntil([&] { return !GetUpdateRect(cells[0], nullptr, FALSE) && !GetUpdateRect(cells[1], nullptr, FALSE); });
        QCoreApplication::processEvents();
    };
    auto shown = [&](const QRect& at) {
        return QColor(QGuiApplication::primaryScreen()->grabWindow(window->winId()).toImage().pixel(at.center()));
    };
    auto image = [&](HWND h) { return QColor(orvo::FindWindowObject(h)->backing.pixel(5, 5)); };
    settle();
    // Asks for a full paint now that the windows have been shown, so the images are known to be
    // behind the screen when the swaps begin.
    for (HWND h : cells) InvalidateRect(h, nullptr, FALSE);
    settle();
    const QColor red(255, 0, 0), blue(0, 0, 255);
    ASSERT_NE(image(cells[0]), red) << "painted straight to the screen";

    // Reset once, before the loop. The limit of 2 below therefore holds for the four swaps
    // together, one paint per cell.
    paints = 0;
    for (int swap = 1; swap <= 4; ++swap) {
        // For swap 1 a is 1 and b is 0, so the cells change places; swap 2 puts them back, and so
        // on.
        const int a = swap % 2, b = 1 - a;  // where the red cell goes, and the blue one
        // The red cell moves first, onto the place where the blue one still is. This is the case
        // with a sibling in the way.
        SetWindowPos(cells[0], 0, places[a].x(), places[a].y(), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        SetWindowPos(cells[1], 0, places[b].x(), places[b].y(), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        settle();
        EXPECT_EQ(shown(places[a]), red) << swap;
        EXPECT_EQ(shown(places[b]), blue) << swap;
        EXPECT_LE(paints, 2) << swap << ": painted once each, into its image, then copied";
    }
    // The images now hold the colours, which is what lets the later moves do without a paint.
    EXPECT_EQ(image(cells[0]), red);
    EXPECT_EQ(image(cells[1]), blue);
}

TEST_F(WindowMessages, ScrollWindowExMovesPixelsAndReportsTheUncoveredStrip) {
    HWND w = Child(Top(), 1, QRect(0, 0, 100, 100));
    HDC dc = GetDC(w);
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    RECT cell{0, 0, 10, 10};
    FillRect(dc, &cell, blue);
    ReleaseDC(w, dc);
    // Drops what is still waiting to be painted, so that the update region below comes from the
    // scroll alone.
    ValidateRect(w, nullptr);
    RECT exposed;
    // Moving the content 20 to the right uncovers the strip from x = 0 to 20 over the full height
    // of 100, a single box and so a SIMPLEREGION.
    EXPECT_EQ(ScrollWindowEx(w, 20, 0, nullptr, nullptr, 0, &exposed, SW_INVALIDATE), SIMPLEREGION);
    EXPECT_EQ(exposed.left, 0);
    EXPECT_EQ(exposed.right, 20);
    EXPECT_EQ(exposed.bottom, 100);
    RECT upd;
    EXPECT_TRUE(GetUpdateRect(w, &upd, FALSE));
    EXPECT_EQ(upd.right, 20);
    QImage shot = orvo::ClientWidgetOf(w)->grab().toImage();
    // The blue cell was drawn at x 0 to 10 and now lies at 20 to 30, so (25, 5) falls inside it.
    EXPECT_EQ(QColor(shot.pixel(25, 5)), QColor(0, 0, 255));
    DeleteObject(blue);
}

}  // namespace
