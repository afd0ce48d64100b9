// The control's window: mouse messages reach the active tool and come back as
// MouseDown/MouseMove/MouseUp/DblClick/MouseWheel with the button and shift
// codes; key events share their by-reference key code; a paint of CT_small in
// a 512 x 512 control shows the display image the image object computed.
#include <cstring>
#include <set>

#include "kivra/image/CDrawImage.h"
#include "kivra/pixels/Dib.h"
#include "imagectrl_support.h"

using namespace imagectrl_test;

namespace {
LPARAM Point(int x, int y) { return LPARAM(DWORD(WORD(SHORT(x))) | (DWORD(WORD(SHORT(y))) << 16)); }
WPARAM Flags(WORD keys, WORD high = 0) { return WPARAM(DWORD(keys) | (DWORD(high) << 16)); }
}  // namespace

TEST(ImageCtrlWindow, MouseMessagesFireTheirEventsWithButtonAndShiftCodes) {
    Control c(200, 150);
    ASSERT_NE(c.hwnd, HWND(0));
    EXPECT_EQ(c.Get(u"hWnd"), double(LONG(c.hwnd)));
    struct Case {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        DISPID event;
        std::vector<double> args;
    };
    const Case cases[] = {
        {WM_LBUTTONDOWN, Flags(MK_LBUTTON | MK_SHIFT), Point(10, 20), kMouseDown, {1, 1, 10, 20}},
        {WM_MOUSEMOVE, Flags(MK_LBUTTON | MK_RBUTTON | MK_CONTROL), Point(11, 21), kMouseMove, {3, 2, 11, 21}},
        {WM_MOUSEMOVE, Flags(MK_MBUTTON | MK_XBUTTON1 | MK_XBUTTON2), Point(-5, 7), kMouseMove, {28, 0, -5, 7}},
        {WM_LBUTTONUP, Flags(MK_CONTROL | MK_SHIFT), Point(12, 22), kMouseUp, {1, 3, 12, 22}},
        {WM_LBUTTONDBLCLK, Flags(0), Point(1, 2), kDblClick, {1, 0, 1, 2}},
        {WM_RBUTTONDOWN, Flags(MK_RBUTTON), Point(30, 40), kMouseDown, {2, 0, 30, 40}},
        {WM_RBUTTONUP, Flags(0), Point(30, 40), kMouseUp, {2, 0, 30, 40}},
        {WM_RBUTTONDBLCLK, Flags(0), Point(3, 4), kDblClick, {2, 0, 3, 4}},
        {WM_MBUTTONDOWN, Flags(MK_MBUTTON), Point(5, 6), kMouseDown, {4, 0, 5, 6}},
        {WM_MBUTTONUP, Flags(0), Point(5, 6), kMouseUp, {4, 0, 5, 6}},
        {WM_MBUTTONDBLCLK, Flags(0), Point(5, 6), kDblClick, {4, 0, 5, 6}},
        {WM_XBUTTONDOWN, Flags(MK_XBUTTON1, 1), Point(7, 8), kMouseDown, {8, 0, 7, 8}},
        {WM_XBUTTONDOWN, Flags(MK_XBUTTON2 | MK_SHIFT, 2), Point(7, 8), kMouseDown, {16, 1, 7, 8}},
        {WM_XBUTTONUP, Flags(0, 2), Point(7, 8), kMouseUp, {16, 0, 7, 8}},
        {WM_XBUTTONDBLCLK, Flags(0, 1), Point(7, 8), kDblClick, {8, 0, 7, 8}},
        // The wheel passes the delta and the message's (screen) point unconverted.
        {WM_MOUSEWHEEL, Flags(MK_CONTROL, WORD(SHORT(-120))), Point(300, 400), kMouseWheel, {2, -120, 300, 400}},
    };
    for (const Case& k : cases) {
        c.sink.events.clear();
        EXPECT_EQ(SendMessageW(c.hwnd, k.message, k.wParam, k.lParam), 0) << std::hex << k.message;
        // The tool may fire events of its own first (selection changes); the mouse event comes last.
        ASSERT_FALSE(c.sink.events.empty()) << std::hex << k.message;
        EXPECT_EQ(c.sink.events.back().id, k.event) << std::hex << k.message;
        EXPECT_EQ(c.sink.events.back().args, k.args) << std::hex << k.message;
        EXPECT_EQ(c.sink.Of(k.event).size(), 1u) << std::hex << k.message;
    }
}

// The active tool (entry 0) gets every button: with the pan tool active, the
// wheel zooms and a right-button drag sets the window, whatever entry 2 holds.
TEST(ImageCtrlWindow, InputReachesTheActiveTool) {
    const std::string ct = kPydicom + "CT_small.dcm";
    if (!std::filesystem::exists(ct)) GTEST_SKIP() << "pydicom test files are missing";
    Control c(200, 150);
    ASSERT_EQ(c.Load(ct), S_OK);
    ASSERT_EQ(c.Put(u"ActiveTool", Var(plkToolPan)), S_OK);
    ASSERT_EQ(c.Object()->put_ActiveButtonTool(2, plkToolZoom), S_OK);
    c.sink.events.clear();
    POINT screen{100, 75};
    ClientToScreen(c.hwnd, &screen);
    SendMessageW(c.hwnd, WM_MOUSEWHEEL, Flags(0, WORD(120)), Point(screen.x, screen.y));
    ASSERT_EQ(c.sink.Of(kZoomChanged).size(), 1u) << "the pan tool zooms with the wheel";
    EXPECT_GT(c.sink.Of(kZoomChanged)[0].args[0], 0.0);
    EXPECT_EQ(c.sink.events.back().id, kMouseWheel);

    const double width = c.Get(u"WindowWidth");
    c.sink.events.clear();
    SendMessageW(c.hwnd, WM_RBUTTONDOWN, Flags(MK_RBUTTON), Point(100, 75));
    SendMessageW(c.hwnd, WM_MOUSEMOVE, Flags(MK_RBUTTON), Point(140, 95));
    SendMessageW(c.hwnd, WM_RBUTTONUP, Flags(0), Point(140, 95));
    EXPECT_NE(c.Get(u"WindowWidth"), width) << "the right button windows";
    EXPECT_EQ(c.sink.Of(kMouseDown).size(), 1u);
    EXPECT_EQ(c.sink.Of(kMouseMove).size(), 1u);
    EXPECT_EQ(c.sink.Of(kMouseUp).size(), 1u);
}

TEST(ImageCtrlWindow, KeyCodeIsSharedByEverySinkAndAltIsTracked) {
    Control c(100, 100);
    EventSink second;
    DWORD cookie = 0;
    ASSERT_EQ(c.point->Advise(&second, &cookie), S_OK);
    c.sink.clearKey = true;  // the first sink swallows the key
    SendMessageW(c.hwnd, WM_KEYDOWN, 'A', 0);
    ASSERT_EQ(c.sink.Of(kKeyDown).size(), 1u);
    ASSERT_EQ(second.Of(kKeyDown).size(), 1u);
    EXPECT_EQ(c.sink.Of(kKeyDown)[0].args[0], 'A');
    EXPECT_EQ(second.Of(kKeyDown)[0].args[0], 0);  // the later sink sees the earlier one's change
    SendMessageW(c.hwnd, WM_SYSKEYDOWN, VK_MENU, 0);
    EXPECT_TRUE(c.Object()->IsAltDown());
    SendMessageW(c.hwnd, WM_SYSKEYUP, VK_MENU, 0);
    EXPECT_FALSE(c.Object()->IsAltDown());
    EXPECT_EQ(second.Of(kKeyUp).size(), 1u);
    c.point->Unadvise(cookie);
}

// A paint without smoothing in a 512 x 512 control scales the 128 x 128 slice by
// exactly 4: each block of 4 x 4 screen pixels is one pixel of the display image.
TEST(ImageCtrlWindow, PaintShowsTheDisplayImageOfTheImageObject) {
    const std::string ct = kPydicom + "CT_small.dcm";
    if (!std::filesystem::exists(ct)) GTEST_SKIP() << "pydicom test files are missing";
    Control c(512, 512);
    ASSERT_EQ(c.Load(ct), S_OK) << c.lastError;
    ASSERT_EQ(c.Put(u"SmoothDisplay", VarB(0)), S_OK);
    ASSERT_EQ(c.Put(u"Appearance", Var(0)), S_OK);  // flat: no client edge
    RECT client{};
    GetClientRect(c.hwnd, &client);
    ASSERT_EQ(client.right, 512);
    ASSERT_EQ(client.bottom, 512);

    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = 512;
    bi.bmiHeader.biHeight = 512;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC mem = CreateCompatibleDC(0);
    HBITMAP shot = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, 0, 0);
    ASSERT_NE(shot, HBITMAP(0));
    HGDIOBJ old = SelectObject(mem, shot);
    std::memset(bits, 0x55, 512 * 512 * 4);
    c.sink.events.clear();
    SendMessageW(c.hwnd, WM_PAINT, WPARAM(mem), 0);
    GdiFlush();
    ASSERT_EQ(c.sink.Of(kPaint).size(), 1u);  // Paint fired once, with the context drawn on

    CDrawImage* image = c.Object()->image;
    ASSERT_NE(image, nullptr);
    const BITMAPINFO* dinfo = nullptr;
    const void* dbits = nullptr;
    HPALETTE pal = 0;
    if (!image->GetDisplayDib(&dinfo, &dbits, &pal)) {
        ASSERT_TRUE(image->GetStoredDib(&dinfo, &dbits, &pal));
    }
    int mismatches = 0;
    std::set<DWORD> levels;
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) {
            const DWORD want = DibGetPixel(dinfo, dbits, x, y) & 0xFFFFFF;  // RGB, red low
            levels.insert(want);
            const int sx = 4 * x + 1, sy = 4 * y + 2;
            const BYTE* px = static_cast<const BYTE*>(bits) + (size_t(511 - sy) * 512 + size_t(sx)) * 4;
            const DWORD got = DWORD(px[2]) | DWORD(px[1]) << 8 | DWORD(px[0]) << 16;
            if (got != want && ++mismatches <= 5)
                ADD_FAILURE() << "pixel " << x << "," << y << ": screen " << std::hex << got << " display " << want;
        }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(levels.size(), 100u);  // a windowed slice, not a flat field
    SelectObject(mem, old);
    DeleteObject(shot);
    DeleteDC(mem);
}

// Caliper ruler on the right of a 150 x 150 view of 1 mm pixels: v = 75 gives a
// 50 mm ruler with 5 intervals, centred, 5 pixels in from the right edge.
TEST(ImageCtrlWindow, CaliperRulerFollowsTheCalibration) {
    for (int unit : {plkUnitMm, plkUnitPixel}) {
        Control c(150, 150);
        ASSERT_EQ(c.Put(u"Appearance", Var(0)), S_OK);
        ASSERT_EQ(c.Method(u"NewImage", {Var(150), Var(150), Var(24)}), S_OK);
        c.Object()->GetCalibration() = CalibrationRecord{1.0f, 1.0f, unit};
        ASSERT_EQ(c.Put(u"CaliperVisible", VarB(-1)), S_OK);
        ASSERT_EQ(c.Put(u"CaliperPosition", Var(1)), S_OK);

        BITMAPINFO bi{};
        bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 150, 150, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        HDC mem = CreateCompatibleDC(0);
        HBITMAP shot = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, 0, 0);
        HGDIOBJ old = SelectObject(mem, shot);
        SendMessageW(c.hwnd, WM_PAINT, WPARAM(mem), 0);
        GdiFlush();
        auto rgb = [&](int x, int y) {
            const BYTE* px = static_cast<const BYTE*>(bits) + (size_t(149 - y) * 150 + size_t(x)) * 4;
            return DWORD(px[2]) | DWORD(px[1]) << 8 | DWORD(px[0]) << 16;
        };
        const DWORD yellow = 0x00FFFF;  // the corner-text colour, red low
        if (unit == plkUnitMm) {
            EXPECT_EQ(rgb(145, 75), yellow);  // the ruler line
            EXPECT_EQ(rgb(145, 50), yellow);  // its ends: 50 pixels long, centred
            EXPECT_EQ(rgb(145, 100), yellow);
            EXPECT_NE(rgb(145, 45), yellow);
            EXPECT_EQ(rgb(142, 60), yellow);  // the second of six ticks, towards the image
            EXPECT_NE(rgb(142, 65), yellow);
        } else {
            EXPECT_NE(rgb(145, 75), yellow) << "no ruler in pixel units";
        }
        SelectObject(mem, old);
        DeleteObject(shot);
        DeleteDC(mem);
    }
}

// MousePointer picks the cursor over the client area; 0 and 99 leave it to the active tool.
TEST(ImageCtrlWindow, CursorFollowsMousePointer) {
    Control c(100, 100);
    const LPARAM client = LPARAM(HTCLIENT) | (LPARAM(WM_MOUSEMOVE) << 16);
    ASSERT_EQ(c.Put(u"MousePointer", Var(plkMPCross)), S_OK);
    EXPECT_EQ(SendMessageW(c.hwnd, WM_SETCURSOR, WPARAM(c.hwnd), client), 1);
    EXPECT_EQ(GetCursor(), LoadCursorA(0, IDC_CROSS));
    ASSERT_EQ(c.Put(u"MousePointer", Var(plkMPZoom)), S_OK);
    EXPECT_EQ(SendMessageW(c.hwnd, WM_SETCURSOR, WPARAM(c.hwnd), client), 1);
    EXPECT_NE(GetCursor(), LoadCursorA(0, IDC_CROSS));
}

// Scrolling moves the pan offset by the scroll code and fires nothing.
TEST(ImageCtrlWindow, ScrollBarsMoveTheView) {
    const std::string ct = kPydicom + "CT_small.dcm";
    if (!std::filesystem::exists(ct)) GTEST_SKIP() << "pydicom test files are missing";
    Control c(120, 120);
    ASSERT_EQ(c.Load(ct), S_OK);
    ASSERT_EQ(c.Put(u"Zoom", VarF(4.0f)), S_OK);  // 512 x 512 device pixels in a small window
    ASSERT_EQ(c.Method(u"Pan", {Var(0), Var(0)}), S_OK);
    EXPECT_EQ(c.Get(u"DibLeft"), 0);
    c.sink.events.clear();
    SendMessageW(c.hwnd, WM_HSCROLL, WPARAM(SB_THUMBTRACK) | (WPARAM(200) << 16), 0);
    EXPECT_EQ(c.Get(u"DibLeft"), 50);  // 200 device pixels at zoom 4
    SendMessageW(c.hwnd, WM_VSCROLL, WPARAM(SB_LINEDOWN), 0);
    EXPECT_EQ(c.Get(u"DibTop"), 2);  // 8 device pixels
    SendMessageW(c.hwnd, WM_HSCROLL, WPARAM(SB_LINEUP), 0);
    EXPECT_EQ(c.Get(u"DibLeft"), 48);
    EXPECT_TRUE(c.sink.Of(kPanChanged).empty());
    EXPECT_TRUE(c.sink.Of(kZoomChanged).empty());
    // A pan past the coordinate range at this zoom keeps to the image.
    ASSERT_EQ(c.Method(u"Pan", {Var(INT_MAX), Var(INT_MIN)}), S_OK);
    UpdateWindow(c.hwnd);
    EXPECT_GE(c.Get(u"DibLeft"), 0);
    EXPECT_LE(c.Get(u"DibLeft"), 512);
    EXPECT_GE(c.Get(u"DibTop"), 0);
    EXPECT_LE(c.Get(u"DibTop"), 512);
}

// With the cache flag, the first paint composes the frame off-screen and keeps
// it; the next paint copies it without drawing (no second Paint event).
TEST(ImageCtrlWindow, CachedFrameIsCopiedUntilTheFlagIsCleared) {
    Control c(64, 64);
    ASSERT_EQ(c.Method(u"NewImage", {Var(32), Var(32), Var(24)}), S_OK);
    kivra::CImageCtrl* o = c.Object();
    o->SetCacheOffscreen(true);
    HDC mem = CreateCompatibleDC(0);
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 64, 64, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP shot = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, 0, 0);
    HGDIOBJ old = SelectObject(mem, shot);
    c.sink.events.clear();
    SendMessageW(c.hwnd, WM_PAINT, WPARAM(mem), 0);
    EXPECT_NE(o->cachedBitmap.Get(), HBITMAP(0));
    SendMessageW(c.hwnd, WM_PAINT, WPARAM(mem), 0);
    EXPECT_EQ(c.sink.Of(kPaint).size(), 1u);
    o->SetCacheOffscreen(false);
    EXPECT_EQ(o->cachedBitmap.Get(), HBITMAP(0));
    SendMessageW(c.hwnd, WM_PAINT, WPARAM(mem), 0);
    EXPECT_EQ(c.sink.Of(kPaint).size(), 2u);
    SelectObject(mem, old);
    DeleteObject(shot);
    DeleteDC(mem);
}

// A frame composed in place (ForceOffscreenBitmap on a raster DC) has the
// pixels of one composed off-screen (the kept-frame path), whatever part of the
// window the image covers, and leaves nothing of what the DC held before.
TEST(ImageCtrlWindow, FrameComposedInPlaceEqualsTheOffscreenOne) {
    const std::string ct = kPydicom + "CT_small.dcm";
    if (!std::filesystem::exists(ct)) GTEST_SKIP() << "pydicom test files are missing";
    const int w = 150, h = 110;
    struct Case {
        const char* name;
        bool image, stretch;
        float zoom;
    } cases[] = {
        {"inside the window", true, false, 0.5f},
        {"stretched (averaged)", true, true, 1.0f},
        {"larger than the window", true, false, 2.0f},
        {"no image", false, false, 1.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Control c(w, h);
        if (k.image) {
            ASSERT_EQ(c.Load(ct), S_OK);
        }
        ASSERT_EQ(c.Put(u"BackColor", Var(0x00336699)), S_OK);
        ASSERT_EQ(c.Put(u"Stretch", VarB(k.stretch ? -1 : 0)), S_OK);
        if (!k.stretch) {
            ASSERT_EQ(c.Put(u"Zoom", VarF(k.zoom)), S_OK);
        }
        VARIANT text;
        VariantInit(&text);
        text.vt = VT_BSTR;
        text.bstrVal = SysAllocString(u"W 400 C 40");
        ASSERT_EQ(c.Method(u"AddTopText", {Var(0), Var(1), text}), S_OK);
        VariantClear(&text);
        kivra::CImageCtrl* o = c.Object();
        auto paint = [&](bool kept) {
            HDC mem = CreateCompatibleDC(0);
            BITMAPINFO bi{};
            bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
            void* bits = nullptr;
            HBITMAP shot = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, 0, 0);
            HGDIOBJ old = SelectObject(mem, shot);
            std::vector<uint32_t> out(size_t(w) * h, 0x0012AB34u);  // what the DC held
            std::memcpy(bits, out.data(), out.size() * 4);
            o->SetForceOffscreen(!kept);
            o->SetCacheOffscreen(kept);
            SendMessageW(c.hwnd, WM_PAINT, WPARAM(mem), 0);
            o->SetCacheOffscreen(false);
            std::memcpy(out.data(), bits, out.size() * 4);
            SelectObject(mem, old);
            DeleteObject(shot);
            DeleteDC(mem);
            return out;
        };
        const std::vector<uint32_t> offscreen = paint(true), inPlace = paint(false);
        RECT client{};
        GetClientRect(c.hwnd, &client);  // inside the border and scroll bars: what the control paints
        ASSERT_GT(client.right, w / 2);
        ASSERT_GT(client.bottom, h / 2);
        int differ = 0, stale = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const size_t i = size_t(h - 1 - y) * w + size_t(x);  // bottom-up rows
                differ += inPlace[i] != offscreen[i];
                stale += x < client.right && y < client.bottom && inPlace[i] == 0x0012AB34u;
            }
        EXPECT_EQ(differ, 0);
        EXPECT_EQ(stale, 0);
    }
}
