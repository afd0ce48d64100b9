// View and tool properties: every one round-trips through IDispatch, and the
// ones that fire or refuse do so as the control's contract says.
#include "imagectrl_support.h"

using namespace imagectrl_test;

TEST(ImageCtrlView, PropertiesRoundTrip) {
    struct Case {
        const char16_t* name;
        VARIANT value;
        double readBack;
    };
    const Case cases[] = {
        {u"Zoom", VarF(2.5f), 2.5},
        {u"Stretch", VarB(-1), -1},
        {u"Stretch", VarB(1), 0},  // only -1 turns it on
        {u"ScrollBars", VarB(0), 0},
        {u"ThumbnailMode", VarB(5), 5},
        {u"PanOutside", VarB(7), -1},
        {u"ImageWidth", Var(300), 300},
        {u"ImageHeight", Var(-4), -4},
        {u"SmoothDisplay", VarB(0), 0},
        {u"SmoothDisplayOnZoomDown", VarB(0), 0},
        {u"ForceOffscreenBitmap", VarB(-1), 1},
        {u"ObjectsVisible", VarB(0), 0},
        {u"SelectionVisible", VarB(-1), 1},
        {u"ActiveTool", Var(plkToolPan), plkToolPan},
        {u"LineWidth", Var(7), 7},
        {u"Filled", VarB(-1), -1},
        {u"Filled", VarB(1), 0},
        {u"Appearance", Var(0), 0},
        {u"MousePointer", Var(99), 99},
        {u"Dirty", VarB(-1), 1},
        {u"FontTransparency", VarB(0), 0},
        {u"WandPrecision", Var(-3), -3},
        {u"ProbeType", Var(1234), 1234},
        {u"ProbeWidth", Var(21), 21},
        {u"ProbeHeight", Var(22), 22},
        {u"PositionStyle", Var(2), 2},
        {u"PositionSize", Var(9), 9},
        {u"BackColor", Var(0x00123456), 0x00123456},
        {u"ForeColor", Var(0x00654321), 0x00654321},
        {u"FillColor", Var(0x00ABCDEF), 0x00ABCDEF},
        {u"TabStop", VarB(0), 0},
        {u"LoadOptions", Var(1), 1},
    };
    for (const Case& k : cases) {
        Control c;
        EXPECT_EQ(c.Put(k.name, k.value), S_OK) << orvo::Utf8FromUtf16(k.name);
        EXPECT_EQ(c.Get(k.name), k.readBack) << orvo::Utf8FromUtf16(k.name);
    }
}

TEST(ImageCtrlView, DefaultsOfANewControl) {
    Control c;
    const std::pair<const char16_t*, double> defaults[] = {
        {u"Zoom", 1.0},
        {u"Stretch", -1},
        {u"ScrollBars", -1},
        {u"ImageWidth", 512},
        {u"ImageHeight", 512},
        {u"ActiveTool", 0},
        {u"LineWidth", 1},
        {u"Filled", 0},
        {u"WandPrecision", 30},
        {u"ProbeType", 1002},
        {u"ProbeWidth", 10},
        {u"ProbeHeight", 10},
        {u"SelectionVisible", 1},
        {u"PositionSize", 5},
        {u"MousePointer", 0},
        {u"Appearance", 1},
        {u"BackColor", double(LONG(0x8000000F))},
        {u"ForeColor", double(LONG(0x80000008))},
        {u"FillColor", 255},
        {u"FontTransparency", 1},
        {u"hWnd", 0},
        {u"ZoomEffective", 1.0},
    };
    for (const auto& [name, value] : defaults) EXPECT_EQ(c.Get(name), value) << orvo::Utf8FromUtf16(name);
    // Without a window the visible part is the whole layout.
    EXPECT_EQ(c.Get(u"DibLeft"), 0);
    EXPECT_EQ(c.Get(u"DibTop"), 0);
    EXPECT_EQ(c.Get(u"DibRight"), 512);
    EXPECT_EQ(c.Get(u"DibBottom"), 512);
}

TEST(ImageCtrlView, ZoomAndStretchFireZoomChangedWithTheStoredZoom) {
    Control c(200, 200);
    EXPECT_EQ(c.Put(u"Zoom", VarF(2.0f)), S_OK);
    EXPECT_EQ(c.Get(u"Stretch"), 0);  // a zoom clears stretch mode
    ASSERT_EQ(c.sink.Of(kZoomChanged).size(), 1u);
    EXPECT_EQ(c.sink.Of(kZoomChanged)[0].args, std::vector<double>{2.0});
    EXPECT_EQ(c.Put(u"Zoom", VarF(2.0f)), S_OK);  // the same zoom: nothing
    EXPECT_EQ(c.Put(u"Zoom", VarF(0.0f)), S_OK);  // not positive: ignored
    EXPECT_EQ(c.Put(u"Zoom", VarF(-1.0f)), S_OK);
    EXPECT_EQ(c.sink.Of(kZoomChanged).size(), 1u);
    EXPECT_EQ(c.Get(u"Zoom"), 2.0);

    // Stretch on fires ZoomChanged with the stored zoom, which stretch mode does not change.
    EXPECT_EQ(c.Put(u"Stretch", VarB(-1)), S_OK);
    ASSERT_EQ(c.sink.Of(kZoomChanged).size(), 2u);
    EXPECT_EQ(c.sink.Of(kZoomChanged)[1].args, std::vector<double>{2.0});
    EXPECT_EQ(c.Put(u"Stretch", VarB(-1)), S_OK);  // no change, no event
    EXPECT_EQ(c.sink.Of(kZoomChanged).size(), 2u);

    // ThumbnailMode turns Stretch on without an event.
    EXPECT_EQ(c.Put(u"Stretch", VarB(0)), S_OK);
    const size_t before = c.sink.Of(kZoomChanged).size();
    EXPECT_EQ(c.Put(u"ThumbnailMode", VarB(-1)), S_OK);
    EXPECT_EQ(c.Get(u"Stretch"), -1);
    EXPECT_EQ(c.sink.Of(kZoomChanged).size(), before);
    EXPECT_TRUE(c.sink.Of(kPanChanged).empty());  // none of these pans with notification
}

// Stretched, the zoom in effect is the fit of the image into the window, not
// the stored zoom; the glass and the position readout scale by it.
TEST(ImageCtrlView, ZoomEffectiveOfAStretchedImageIsItsFit) {
    Control c(200, 100);
    ASSERT_EQ(c.Method(u"NewImage", {Var(512), Var(512), Var(8)}), S_OK);
    EXPECT_EQ(c.Put(u"Zoom", VarF(3.0f)), S_OK);
    EXPECT_NEAR(c.Get(u"ZoomEffective"), 3.0, 1e-6);
    EXPECT_EQ(c.Put(u"Stretch", VarB(-1)), S_OK);
    RECT client{};
    GetClientRect(c.hwnd, &client);  // inside the control's border
    ASSERT_GT(client.bottom, 50);
    EXPECT_NEAR(c.Get(u"ZoomEffective"), client.bottom / 512.0, 1e-3);
    ASSERT_EQ(c.Method(u"NewImage", {Var(50), Var(40), Var(8)}), S_OK);
    EXPECT_NEAR(c.Get(u"ZoomEffective"), client.bottom / 40.0, 1e-3);  // a small image is enlarged to the window
}

TEST(ImageCtrlView, ButtonToolTableRefusesIndexesOutsideIt) {
    Control c;
    DrawShapeConstants v{};
    kivra::CImageCtrl* o = c.Object();
    EXPECT_EQ(o->put_ActiveButtonTool(16, plkToolZoom), E_INVALIDARG);
    EXPECT_EQ(o->put_ActiveButtonTool(-1, plkToolZoom), E_INVALIDARG);
    EXPECT_EQ(o->get_ActiveButtonTool(16, &v), E_INVALIDARG);
    EXPECT_EQ(c.Get(u"ScrollBars"), -1);  // the flag after the table is untouched
    EXPECT_EQ(c.Put(u"MousePointer", Var(5)), S_OK);
    EXPECT_EQ(o->put_ActiveButtonTool(2, plkToolZoom), S_OK);
    EXPECT_EQ(c.Get(u"ActiveButtonTool", {Var(2)}), plkToolZoom);
    EXPECT_EQ(c.Get(u"ActiveButtonTool", {Var(1)}), plkToolNone);
    EXPECT_EQ(c.Get(u"MousePointer"), 0);  // setting a button tool resets the pointer
    EXPECT_EQ(c.Get(u"ActiveTool"), plkToolSelection);

    // Starred getters refuse a missing out pointer; PositionSize ignores non-positive sizes.
    EXPECT_EQ(o->get_WandPrecision(nullptr), E_POINTER);
    EXPECT_EQ(o->get_SelectionVisible(nullptr), E_POINTER);
    EXPECT_EQ(o->get_ZoomEffective(nullptr), S_OK);
    EXPECT_EQ(c.Put(u"PositionSize", Var(0)), S_OK);
    EXPECT_EQ(c.Get(u"PositionSize"), 5);
}

// A property-change sink that refuses edits: stock puts end with S_FALSE and store nothing.
TEST(ImageCtrlView, RefusedStockPutsStoreNothing) {
    struct Refuser final : IPropertyNotifySink {
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** o) override {
            if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IPropertyNotifySink)) {
                *o = this;
                return S_OK;
            }
            return E_NOINTERFACE;
        }
        ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
        ULONG STDMETHODCALLTYPE Release() override { return 1; }
        HRESULT STDMETHODCALLTYPE OnChanged(DISPID) override {
            ++changed;
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE OnRequestEdit(DISPID) override { return S_FALSE; }
        int changed = 0;
    } refuser;
    Control c;
    IConnectionPointContainer* cpc = nullptr;
    c.disp->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&cpc));
    IConnectionPoint* p = nullptr;
    ASSERT_EQ(cpc->FindConnectionPoint(IID_IPropertyNotifySink, &p), S_OK);
    DWORD cookie = 0;
    ASSERT_EQ(p->Advise(&refuser, &cookie), S_OK);
    kivra::CImageCtrl* o = c.Object();
    EXPECT_EQ(o->put_BackColor(0x00112233), S_FALSE);
    EXPECT_EQ(o->put_MousePointer(plkMPCross), S_FALSE);
    EXPECT_EQ(c.Get(u"BackColor"), double(LONG(0x8000000F)));
    EXPECT_EQ(c.Get(u"MousePointer"), 0);
    EXPECT_EQ(refuser.changed, 0);
    p->Unadvise(cookie);
    p->Release();
    cpc->Release();
}

// Without a window the view-change sequence tells the site's advise sink; a
// view object draws the same pipeline into any context (Paint fires there too).
TEST(ImageCtrlView, ViewChangesReachTheSiteAndTheViewObjectDraws) {
    Control c;
    orvo::forms::ControlSite* site = orvo::forms::ControlSite::Create();
    ASSERT_EQ(site->Site(c.disp, 0, RECT{0, 0, 32, 32}), S_OK);  // sited, not activated
    const int before = site->ViewChanges();
    EXPECT_EQ(c.Put(u"BackColor", Var(0x000000FF)), S_OK);
    EXPECT_EQ(c.Put(u"ObjectsVisible", VarB(0)), S_OK);
    EXPECT_EQ(site->ViewChanges(), before + 2);
    EXPECT_EQ(c.Put(u"ObjectsVisible", VarB(0)), S_OK);  // unchanged: no repaint
    EXPECT_EQ(site->ViewChanges(), before + 2);

    IViewObject* view = nullptr;
    ASSERT_EQ(c.disp->QueryInterface(IID_IViewObject, reinterpret_cast<void**>(&view)), S_OK);
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 32, 32, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC mem = CreateCompatibleDC(0);
    HBITMAP bmp = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, 0, 0);
    HGDIOBJ old = SelectObject(mem, bmp);
    RECTL bounds{0, 0, 32, 32};
    EXPECT_EQ(view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, 0, mem, &bounds, nullptr, nullptr, 0), S_OK);
    GdiFlush();
    // No image: the background (red here) fills the bounds.
    const BYTE* px = static_cast<const BYTE*>(bits) + (16 * 32 + 16) * 4;
    EXPECT_EQ(px[2], 0xFF);
    EXPECT_EQ(px[1], 0x00);
    EXPECT_EQ(c.sink.Of(kPaint).size(), 1u);
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    view->Release();
    site->Close();
    site->Release();
}
