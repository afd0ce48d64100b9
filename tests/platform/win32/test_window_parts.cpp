// Cursors, menus and window scroll bars.
#include <QMouseEvent>
#include <QKeyEvent>

#include "window_util.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QScrollBar>
#include <QTimer>

#include "platform/win32/cursor_resource.h"
#include "platform/win32/menu_resource.h"

using namespace wintest;

namespace {

// Tests drive the Win32 calls and check them through handles, the message log or the Qt object
// behind a window. A menu test has to call Choose() before TrackPopupMenu: the observer it
// installs answers the menu while that call is still running, and it stays in place until replaced
// or cleared.
class WindowParts : public WindowTest {
protected:
    void TearDown() override {
        // The observer is set through a free function, not on the fixture, so it would outlive
        // this test and answer a later test's menu with an old text.
        orvo::SetPopupMenuObserver(nullptr);
        WindowTest::TearDown();
    }
    // Picks the item with this text when the next popup menu opens.
    static void Choose(const QString& text) {
        // The text is captured by value, since the observer runs after Choose() has returned.
        orvo::SetPopupMenuObserver([text](QMenu* menu) {
            // The zero timer puts the pick off until the menu's own event loop runs. With the menu
            // as context object, the timer is dropped if the menu dies first.
            QTimer::singleShot(0, menu, [menu, text] {
                for (QAction* a : menu->actions())
                    if (a->text() == text) {
                        // Return triggers the active action, so the item has to be made active
                        // before the key is sent.
                        menu->setActiveAction(a);
                        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                        QCoreApplication::sendEvent(menu, &enter);
                        return;
                    }
                // Without a match the menu is closed, or TrackPopupMenu would keep waiting for a
                // choice. The comparison includes the ampersand, so "Copy" would not find "&Copy".
                menu->close();
            });
        });
    }
};

TEST_F(WindowParts, SystemCursorsAreSharedAndMapToQtShapes) {
    struct Case {
        LPCSTR id;
        Qt::CursorShape shape;
    } cases[] = {
        {IDC_ARROW, Qt::ArrowCursor},     {IDC_WAIT, Qt::WaitCursor},          {IDC_CROSS, Qt::CrossCursor},
        {IDC_SIZEALL, Qt::SizeAllCursor}, {IDC_SIZENWSE, Qt::SizeFDiagCursor}, {IDC_SIZENESW, Qt::SizeBDiagCursor},
        {IDC_SIZEWE, Qt::SizeHorCursor},  {IDC_SIZENS, Qt::SizeVerCursor},     {IDC_HAND, Qt::PointingHandCursor},
        {IDC_IBEAM, Qt::IBeamCursor},     {IDC_NO, Qt::ForbiddenCursor}};
    // Loading twice must give one handle, and DestroyCursor must report success yet leave the
    // cursor usable, because other holders share it.
    for (const Case& c : cases) {
        HCURSOR h = LoadCursorA(0, c.id);
        ASSERT_NE(h, 0u);
        EXPECT_EQ(LoadCursorA(0, c.id), h);
        ASSERT_NE(orvo::CursorFromHandle(h), nullptr);
        EXPECT_EQ(orvo::CursorFromHandle(h)->shape(), c.shape);
        EXPECT_TRUE(DestroyCursor(h));  // shared: stays
        EXPECT_NE(orvo::CursorFromHandle(h), nullptr);
    }
    EXPECT_EQ(LoadCursorA(0, MAKEINTRESOURCEA(1)), 0u);
}

TEST_F(WindowParts, ResourceCursorsAreFoundByModuleAndIdAndOwnCursorsDie) {
    // One bit per pixel: 32 pixels take 4 bytes a row, and 32 rows make 128 bytes.
    uint8_t andPlane[32 * 4], xorPlane[32 * 4];
    // AND 1 with XOR 0 leaves the screen pixel as it is, so the picture starts out fully
    // transparent; AND 0 with XOR 0 gives black.
    std::memset(andPlane, 0xFF, sizeof andPlane);
    std::memset(xorPlane, 0, sizeof xorPlane);
    // The top bit is the leftmost pixel: 0x7F is 0111 1111, which clears the bit of pixel (0,0)
    // alone.
    andPlane[0] = 0x7F;  // one black pixel at the hot spot
    orvo::CursorImage img;
    img.andPlane = andPlane;
    img.xorPlane = xorPlane;
    HMODULE module = HMODULE(0x1234);
    ASSERT_TRUE(orvo::RegisterCursorResource(module, 203, img));
    HCURSOR h = LoadCursorA(module, MAKEINTRESOURCEA(203));
    ASSERT_NE(h, 0u);
    EXPECT_EQ(LoadCursorA(module, MAKEINTRESOURCEA(203)), h);
    EXPECT_EQ(LoadCursorA(module, MAKEINTRESOURCEA(204)), 0u);
    // The same planes were accepted above and id 205 is new, so only the hot spot can cause the
    // refusal.
    img.hotX = 40;  // outside the picture
    EXPECT_FALSE(orvo::RegisterCursorResource(module, 205, img));

    // A cursor from CreateCursor belongs to the caller, unlike the shared ones: the first
    // DestroyCursor ends it and the second fails. Destroying it while it is current also leaves
    // GetCursor at 0.
    HCURSOR own = CreateCursor(0, 0, 0, 32, 32, andPlane, xorPlane);
    ASSERT_NE(own, 0u);
    HWND w = Child(Top(), 1, QRect(0, 0, 50, 50));
    // The move comes before SetCursor because the picture is then looked for on the client widget
    // of the window under the pointer.
    Mouse(w, QEvent::MouseMove, QPoint(5, 5), Qt::NoButton, Qt::NoButton);  // the pointer is over w
    SetCursor(own);
    EXPECT_EQ(GetCursor(), own);
    EXPECT_EQ(orvo::ClientWidgetOf(w)->cursor().pixmap().isNull(), false);
    EXPECT_TRUE(DestroyCursor(own));
    EXPECT_FALSE(DestroyCursor(own));
    EXPECT_EQ(GetCursor(), 0u);
    POINT p;
    SetCursorPos(17, 23);
    ASSERT_TRUE(GetCursorPos(&p));
    EXPECT_EQ(p.x, 17);
    EXPECT_EQ(p.y, 23);
}

TEST_F(WindowParts, PopupMenuReturnsTheChosenCommandOrPostsIt) {
    HWND w = Top();
    HMENU m = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuA(m, MF_STRING, 32769, "&Copy"));
    ASSERT_TRUE(AppendMenuA(m, MF_SEPARATOR, 0, nullptr));
    ASSERT_TRUE(AppendMenuA(m, MF_STRING | MF_GRAYED, 32770, "&Paste"));
    EXPECT_EQ(GetMenuItemCount(m), 3);
    // The return value is the state before the call, so the first call reports unchecked and the
    // second checked. An unknown id gives -1.
    EXPECT_EQ(CheckMenuItem(m, 32769, MF_CHECKED), DWORD(MF_UNCHECKED));
    EXPECT_EQ(CheckMenuItem(m, 32769, MF_UNCHECKED), DWORD(MF_CHECKED));
    EXPECT_EQ(CheckMenuItem(m, 999, MF_CHECKED), DWORD(-1));
    // This also enables the item, which the first choice below depends on: a grayed item could not
    // be picked.
    EXPECT_EQ(EnableMenuItem(m, 32770, MF_ENABLED), BOOL(MF_GRAYED));
    EXPECT_EQ(GetMenuItemID(m, 1), 0u);

    Choose(QStringLiteral("&Paste"));
    EXPECT_EQ(TrackPopupMenu(m, TPM_RETURNCMD | TPM_RIGHTBUTTON, 120, 130, 0, w, nullptr), 32770);
    // Dropping the first menu's messages makes sure that WM_COMMAND and WM_INITMENUPOPUP below
    // come from the second one.
    Log().clear();
    Choose(QStringLiteral("&Copy"));
    EXPECT_TRUE(TrackPopupMenu(m, TPM_RIGHTBUTTON, 120, 130, 0, w, nullptr));
    // Without TPM_RETURNCMD the command arrives as a posted message, so the queue has to be pumped
    // before it can be seen.
    EXPECT_TRUE(PumpUntil([&] { return Last(w, WM_COMMAND) != nullptr; }));
    EXPECT_EQ(LOWORD(Last(w, WM_COMMAND)->wp), 32769);
    EXPECT_NE(Last(w, WM_INITMENUPOPUP), nullptr);
    EXPECT_TRUE(DestroyMenu(m));
    EXPECT_FALSE(IsMenu(m));
    EXPECT_EQ(TrackPopupMenu(m, TPM_RETURNCMD, 0, 0, 0, w, nullptr), 0);
}

TEST_F(WindowParts, LoadMenuBuildsTheRegisteredTemplate) {
    // The first field is the depth: an item belongs to the nearest popup before it that is one
    // level up. "Context" therefore holds "Cu&t", "More" and "&Delete", while "Deep" lies inside
    // "More".
    const orvo::MenuResourceItem items[] = {
        {0, MF_POPUP, 0, u"Context"},      {1, MF_STRING, 32771, u"Cu&t"},
        {1, MF_POPUP, 0, u"More"},         {2, MF_STRING | MF_CHECKED, 32772, u"Deep"},
        {1, MF_STRING, 32773, u"&Delete"},
    };
    HMODULE module = HMODULE(0x4321);
    ASSERT_TRUE(orvo::RegisterMenuResource(module, 210, items, std::size(items)));
    // The depth jumps from 0 to 2 with no popup at depth 1 to hold the second item, so the whole
    // template is refused.
    const orvo::MenuResourceItem bad[] = {{0, MF_STRING, 1, u"a"}, {2, MF_STRING, 2, u"b"}};
    EXPECT_FALSE(orvo::RegisterMenuResource(module, 211, bad, std::size(bad)));
    HMENU bar = LoadMenuA(module, MAKEINTRESOURCEA(210));
    ASSERT_NE(bar, 0u);
    HMENU popup = GetSubMenu(bar, 0);
    ASSERT_NE(popup, 0u);
    // "Deep" counts for "More", not for this popup: five template items, three of them here.
    EXPECT_EQ(GetMenuItemCount(popup), 3);
    EXPECT_EQ(GetMenuItemID(popup, 2), 32773u);
    EXPECT_EQ(GetMenuItemID(popup, 1), UINT(-1));                      // a popup item has no command
    EXPECT_TRUE(GetMenuState(bar, 32772, MF_BYCOMMAND) & MF_CHECKED);  // found in a submenu
    char text[16];
    // The length leaves out the terminating null but counts the ampersand: C, u, & and t make 4.
    EXPECT_EQ(GetMenuStringA(popup, 0, text, sizeof text, MF_BYPOSITION), 4);
    EXPECT_STREQ(text, "Cu&t");
    EXPECT_EQ(LoadMenuA(module, MAKEINTRESOURCEA(999)), 0u);
    DestroyMenu(bar);
}

TEST_F(WindowParts, ScrollBarsKeepWin32StateAndReportActions) {
    HWND w = Child(Top(QRect(0, 0, 300, 300)), 1, QRect(0, 0, 200, 150));
    RECT rc;
    GetClientRect(w, &rc);
    EXPECT_EQ(rc.right, 200);
    ASSERT_TRUE(ShowScrollBar(w, SB_BOTH, TRUE));
    GetClientRect(w, &rc);
    EXPECT_EQ(rc.right, 200 - GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_EQ(rc.bottom, 150 - GetSystemMetrics(SM_CYHSCROLL));
    // Position 500 lies past the end. With range 0 to 99 and a page of 10, the last position is 99
    // - 10 + 1 = 90, where the page shows 90 to 99.
    SCROLLINFO si{sizeof si, SIF_POS | SIF_PAGE | SIF_RANGE, 0, 99, 10, 500, 0};
    EXPECT_EQ(SetScrollInfo(w, SB_VERT, &si, TRUE), 90);  // clamped to max - page + 1
    SCROLLINFO got{sizeof got, SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(w, SB_VERT, &got));
    EXPECT_EQ(got.nMin, 0);
    EXPECT_EQ(got.nMax, 99);
    EXPECT_EQ(got.nPage, 10u);
    EXPECT_EQ(got.nPos, 90);
    // SetScrollPos returns the previous position, 90, whereas SetScrollInfo above returned the new
    // one.
    EXPECT_EQ(SetScrollPos(w, SB_VERT, 40, TRUE), 90);

    // A click on the bar's arrow reports SB_LINEDOWN and SB_ENDSCROLL; the
    // position stays where the program put it.
    QScrollBar* bar = nullptr;
    // The window has a bar for each direction, so the orientation picks the vertical one.
    for (QScrollBar* b : orvo::WidgetFromWindow(w)->findChildren<QScrollBar*>())
        if (b->orientation() == Qt::Vertical) bar = b;
    ASSERT_NE(bar, nullptr);
    Log().clear();
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // The release ends the scroll action; SB_ENDSCROLL is expected from it, after the SB_LINEDOWN
    // of the step.
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &up);
    std::vector<WORD> codes;
    for (const Msg& m : Log())
        if (m.hwnd == w && m.msg == WM_VSCROLL) codes.push_back(LOWORD(m.wp));
    EXPECT_EQ(codes, (std::vector<WORD>{SB_LINEDOWN, SB_ENDSCROLL}));
    EXPECT_EQ(GetScrollPos(w, SB_VERT), 40);
    // A plain QScrollBar would have moved by one step, so its value has to be held at the Win32
    // position.
    EXPECT_EQ(bar->value(), 40);

    // A range the page covers hides the bar, as Windows does.
    SCROLLINFO all{sizeof all, SIF_RANGE | SIF_PAGE, 0, 9, 20, 0, 0};
    // Range 0 to 9 is 10 units and the page is 20, so nothing is left to scroll. The client gets
    // its full width of 200 back; the horizontal bar takes height only.
    SetScrollInfo(w, SB_VERT, &all, TRUE);
    GetClientRect(w, &rc);
    EXPECT_EQ(rc.right, 200);
    EXPECT_FALSE(GetWindowLongW(w, GWL_STYLE) & WS_VSCROLL);
}

}  // namespace
