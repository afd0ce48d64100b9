// The control as its host sees it: a size change repaints all of it, a click
// gives it the focus, a host window destroyed first leaves no dead handle, and
// drawn as a view object without a window it renders into the given bounds,
// draw after draw, with the background of the moment.
#include <cstring>
#include <set>

#include "imagectrl_support.h"

using namespace imagectrl_test;

namespace {
const std::string kCt = kPydicom + "CT_small.dcm";

// A 32-bit DIB section selected into a memory DC, filled with one colour.
struct Canvas {
    HDC dc = CreateCompatibleDC(0);
    HBITMAP bitmap = 0;
    HGDIOBJ old = 0;
    void* bits = nullptr;
    int w, h;
    Canvas(int width, int height, BYTE fill) : w(width), h(height) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, 0, 0);
        old = SelectObject(dc, bitmap);
        std::memset(bits, fill, size_t(w) * size_t(h) * 4);
    }
    ~Canvas() {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    DWORD At(int x, int y) const {  // top-down coordinates
        return static_cast<const DWORD*>(bits)[size_t(h - 1 - y) * size_t(w) + size_t(x)] & 0xFFFFFF;
    }
};
}  // namespace

TEST(ImageCtrlHost, EverySizeChangeInvalidatesTheWholeControl) {
    Control c(200, 150);
    ASSERT_NE(c.hwnd, HWND(0));
    const ULONG_PTR style = GetClassLongPtrA(c.hwnd, GCL_STYLE);
    EXPECT_EQ(style & (CS_HREDRAW | CS_VREDRAW), ULONG_PTR(CS_HREDRAW | CS_VREDRAW));
    struct Case {
        int w, h;
    };
    for (const Case& k : {Case{320, 240}, Case{120, 240}, Case{120, 90}, Case{400, 90}}) {
        ValidateRect(c.hwnd, nullptr);
        MoveWindow(c.hwnd, 0, 0, k.w, k.h, TRUE);
        RECT client{}, update{};
        GetClientRect(c.hwnd, &client);
        ASSERT_TRUE(GetUpdateRect(c.hwnd, &update, FALSE)) << k.w << "x" << k.h;
        EXPECT_EQ(update.left, 0);
        EXPECT_EQ(update.top, 0);
        EXPECT_EQ(update.right, client.right) << k.w << "x" << k.h;
        EXPECT_EQ(update.bottom, client.bottom) << k.w << "x" << k.h;
    }
}

TEST(ImageCtrlHost, AClickTakesTheFocus) {
    Control c(200, 150);
    ASSERT_NE(c.hwnd, HWND(0));
    SetFocus(c.host);
    ASSERT_NE(GetFocus(), c.hwnd);
    const LRESULT r = SendMessageW(c.hwnd, WM_MOUSEACTIVATE, WPARAM(c.host), MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
    EXPECT_TRUE(r == MA_ACTIVATE || r == MA_NOACTIVATE);
    EXPECT_EQ(GetFocus(), c.hwnd);
    // Keys now come to the control.
    c.sink.events.clear();
    SendMessageW(GetFocus(), WM_KEYDOWN, 'A', 0);
    SendMessageW(GetFocus(), WM_KEYUP, 'A', 0);
    EXPECT_EQ(c.sink.Of(31).size(), 1u);
    EXPECT_EQ(c.sink.Of(32).size(), 1u);
}

TEST(ImageCtrlHost, HostWindowDestroyedFirstLeavesNoHandle) {
    Control c(200, 150);
    ASSERT_NE(c.hwnd, HWND(0));
    EXPECT_NE(c.Get(u"hWnd"), 0.0);
    DestroyWindow(c.host);
    c.host = 0;
    EXPECT_FALSE(IsWindow(c.hwnd));
    EXPECT_EQ(c.Get(u"hWnd"), 0.0);
    // Members that used the window keep working without it.
    if (std::filesystem::exists(kCt)) {
        EXPECT_EQ(c.Load(kCt), S_OK) << c.lastError;
    }
    c.Get(u"DibRight");
    c.Get(u"DibBottom");
}

TEST(ImageCtrlHost, ViewObjectDrawsIntoItsBoundsWithoutAWindow) {
    if (!std::filesystem::exists(kCt)) GTEST_SKIP() << "pydicom test files are missing";
    Control c;  // never in-place active: no window
    ASSERT_EQ(c.Load(kCt), S_OK) << c.lastError;
    ASSERT_EQ(c.Put(u"BackColor", Var(0x00FF00)), S_OK);
    IViewObject* view = nullptr;
    ASSERT_EQ(c.disp->QueryInterface(IID_IViewObject, reinterpret_cast<void**>(&view)), S_OK);
    // The 128 x 128 slice into bounds of 64 x 64 at (32, 16) of a 160 x 100 canvas.
    Canvas canvas(160, 100, 0x55);
    const RECTL bounds{32, 16, 96, 80};
    ASSERT_EQ(view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, 0, canvas.dc, &bounds, nullptr, nullptr, 0), S_OK);
    GdiFlush();
    view->Release();
    std::set<DWORD> inside;
    for (int y = 16; y < 80; ++y)
        for (int x = 32; x < 96; ++x) inside.insert(canvas.At(x, y));
    EXPECT_GT(inside.size(), 30u) << "the slice's grey levels, not a flat fill";
    EXPECT_EQ(inside.count(0x555555), 0u);
    EXPECT_EQ(canvas.At(5, 5), 0x555555u) << "nothing outside the bounds";
    EXPECT_EQ(canvas.At(150, 90), 0x555555u);
}

// Draws into the same context one after another: each fills with the colour
// BackColor names at that moment (a system colour included; the control keeps
// its brush between paints) and leaves the context's mapping as it found it.
TEST(ImageCtrlHost, RepeatedDrawsFillWithTheBackColourOfTheMomentAndLeaveTheMapping) {
    Control c;  // no window: the view maps into the bounds
    IViewObject* view = nullptr;
    ASSERT_EQ(c.disp->QueryInterface(IID_IViewObject, reinterpret_cast<void**>(&view)), S_OK);
    Canvas canvas(16, 16, 0x55);
    const COLORREF face = GetSysColor(15);  // COLOR_BTNFACE, what 0x8000000F names
    const DWORD faceRgb = DWORD(GetRValue(face)) << 16 | DWORD(GetGValue(face)) << 8 | DWORD(GetBValue(face));
    const struct {
        LONG backColor;
        DWORD want;  // as Canvas::At reads it
    } cases[] = {{0x000000FF, 0xFF0000},
                 {0x0000FF00, 0x00FF00},
                 {0x0000FF00, 0x00FF00},
                 {LONG(0x8000000F), faceRgb},
                 {0x000000FF, 0xFF0000}};
    const RECTL bounds{0, 0, 16, 16};
    for (const auto& k : cases) {
        ASSERT_EQ(c.Put(u"BackColor", Var(k.backColor)), S_OK);
        ASSERT_EQ(view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, 0, canvas.dc, &bounds, nullptr, nullptr, 0), S_OK);
        GdiFlush();
        EXPECT_EQ(canvas.At(8, 8), k.want) << std::hex << k.backColor;
        EXPECT_EQ(canvas.At(0, 15), k.want) << std::hex << k.backColor;
        EXPECT_EQ(GetMapMode(canvas.dc), MM_TEXT);
    }
    view->Release();
}

// The region of interest is clipped to the image, and the caller gets the clipped region.
TEST(ImageCtrlHost, ImageRegionIsWrittenBackClipped) {
    Control c;
    ASSERT_EQ(c.Method(u"NewImage", {Var(100), Var(80), Var(24)}), S_OK);
    struct Case {
        RECT in, out;
    };
    const Case cases[] = {
        {{-10, -5, 1000, 50}, {0, 0, 100, 50}},
        {{20, 30, 60, 70}, {20, 30, 60, 70}},
        {{0, 0, 0, 0}, {0, 0, 100, 80}},  // empty: the whole image
        {{90, 70, 500, 500}, {90, 70, 100, 80}},
    };
    for (const Case& k : cases) {
        RECT r = k.in;
        c.Object()->SetImageRoi(r, false);
        EXPECT_EQ(r.left, k.out.left);
        EXPECT_EQ(r.top, k.out.top);
        EXPECT_EQ(r.right, k.out.right);
        EXPECT_EQ(r.bottom, k.out.bottom);
    }
}

// Names with characters of the ANSI page open through Load: a DICOM file and a
// JPEG in a folder and with names beyond ASCII.
TEST(ImageCtrlHost, LoadOpensNamesBeyondAscii) {
    if (!std::filesystem::exists(kCt)) GTEST_SKIP() << "pydicom test files are missing";
    TempDir dir;
    const std::filesystem::path folder = dir.path / u8"\u00C4rzte \u00E9t\u00E9";
    std::filesystem::create_directories(folder);
    const std::filesystem::path dcm = folder / u8"Scan_\u00E4\u00DF.dcm";
    std::filesystem::copy_file(kCt, dcm);
    const std::filesystem::path jpg = folder / u8"Bild_\u00E4.jpg";
    const std::string cmd = "convert -size 40x30 gradient: '" + jpg.string() + "' 2>/dev/null";
    const bool haveJpg = std::system(cmd.c_str()) == 0 && std::filesystem::exists(jpg);
    for (const auto& p : {dcm, jpg}) {
        if (p == jpg && !haveJpg) continue;
        Control c;
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocString(orvo::Utf16FromUtf8(p.string()).c_str());
        EXPECT_EQ(c.Method(u"Load", {v}), S_OK) << p.string() << ": " << c.lastError;
        VariantClear(&v);
        EXPECT_GT(c.Get(u"ImageWidth"), 0.0) << p.string();
    }
}
