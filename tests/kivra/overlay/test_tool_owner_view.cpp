// The tool owner's view mapping through a real window's device context.
#include <cmath>

#include "overlay_support.h"

using overlay_test::Event;
using overlay_test::FakeControl;

namespace {

// Checks how the owner converts between image and window coordinates in zoom, stretch and
// thumbnail mode, and how it places the image. A control built with a client size gets a real
// window, and one built without has none. Tests set the mode, layout size, zoom and pan, then
// compare the conversions with worked values or with GDI's own. The conversions change their
// argument in place, so the two helpers return the result instead, which lets calls be nested into
// round trips.
POINT ToDevice(FakeControl& c, POINT p) {
    c.LogicalToDevicePoint(p);
    return p;
}
POINT ToLogical(FakeControl& c, POINT p) {
    c.DeviceToLogicalPoint(p);
    return p;
}

}  // namespace

TEST(ToolOwnerView, ZoomModeMapsWithQuantisedZoomAndRoundsWithoutDrift) {
    FakeControl c(300, 200);
    ASSERT_NE(c.GetHwnd(), 0u);
    // Stretch is on by default and would fit the image to the window, ignoring the zoom under
    // test.
    c.SetStretch(false);
    c.SetPanOutside(true);  // keep the pans we set
    struct Case {
        float zoom;
        int panX, panY;
    };
    const Case cases[] = {{1.0f, 0, 0},        {2.0f, 13, -7},    {1.5f, -40, 25}, {0.25f, 5, 5},
                          {1.0f / 3, 100, -3}, {4.0f, -250, -90}, {0.7f, 17, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.zoom);
        c.SetZoom(k.zoom);
        c.SetPan(k.panX, k.panY);
        // A zoom of one third becomes 333. For x = 127 and pan 100 that gives 42.291, plus one
        // half and floored 42, so device 142.
        const long z1000 = long(k.zoom * 1000.0f);  // the zoom is quantised to 1/1000
        for (POINT p : {POINT{0, 0}, POINT{1, 1}, POINT{7, 3}, POINT{33, 99}, POINT{127, 95}, POINT{-5, 12}}) {
            POINT d = ToDevice(c, p);
            // GDI's rounding: the exact value plus one half, floored.
            EXPECT_EQ(d.x, k.panX + long(std::floor(double(p.x) * z1000 / 1000.0 + 0.5)));
            EXPECT_EQ(d.y, k.panY + long(std::floor(double(p.y) * z1000 / 1000.0 + 0.5)));
            // The enlarging direction is exact; repeating the other direction never drifts.
            if (k.zoom >= 1.0f) {
                POINT back = ToLogical(c, d);
                EXPECT_EQ(back.x, p.x);
                EXPECT_EQ(back.y, p.y);
            } else {
                // When shrinking, several logical points share one device pixel, so the exact
                // round trip has to start from a device point.
                POINT dev{p.x + 20, p.y + 10};
                POINT d1 = ToDevice(c, ToLogical(c, dev));
                EXPECT_EQ(d1.x, dev.x);
                EXPECT_EQ(d1.y, dev.y);
            }
            // A second trip must land where the first did; otherwise repeated conversions would
            // creep.
            POINT twice = ToDevice(c, ToLogical(c, ToDevice(c, ToLogical(c, d))));
            EXPECT_EQ(twice.x, ToDevice(c, ToLogical(c, d)).x);
        }
    }
}

TEST(ToolOwnerView, StretchModeFitsTheLayoutAndCentresIt) {
    FakeControl c(256, 128);
    c.SetImageSize(512, 512);                       // stretch is on by default
    EXPECT_FLOAT_EQ(c.GetEffectiveZoom(0), 0.25f);  // the scale GDI chose: the smaller of 256/512 and 128/512
    EXPECT_EQ(c.GetPan().x, 256);                   // logical offset: (256 - 128) / 2 / 0.25
    EXPECT_EQ(c.GetPan().y, 0);
    POINT tl = ToDevice(c, {0, 0}), br = ToDevice(c, {512, 512});
    // The image is 512 x 0.25 = 128 pixels wide in a 256-pixel client, which leaves 64 on each
    // side.
    EXPECT_EQ(tl.x, 64);
    EXPECT_EQ(tl.y, 0);
    EXPECT_EQ(br.x, 192);
    EXPECT_EQ(br.y, 128);
    RECT r{0, 0, 256, 128};
    c.DeviceToLogicalRect(r);
    // The rectangle reaches past the image: (0 - 64) / 0.25 = -256 on the left and (256 - 64) /
    // 0.25 = 768 on the right.
    EXPECT_EQ(r.left, -256);
    EXPECT_EQ(r.right, 768);
}

TEST(ToolOwnerView, ZoomModeLayoutCentresSmallImagesAndKeepsEdgesInside) {
    FakeControl c(300, 200);
    c.SetStretch(false);
    c.SetImageSize(100, 100);
    EXPECT_EQ(c.GetPan().x, 100);  // ((300 - 100) / 2) at zoom 1
    // The same centring down the other axis: (200 - 100) / 2.
    EXPECT_EQ(c.GetPan().y, 50);

    c.SetZoom(4.0f);
    // Far more than the image can move: at zoom 4 it is 400 pixels wide, so the pan has to be
    // corrected.
    c.PanBy(-10000, 0, true);
    RECT client;
    GetClientRect(c.GetHwnd(), &client);  // narrower now: the scroll bars are shown
    RECT logical = client;
    c.DeviceToLogicalRect(logical);
    // The right edge is put on the client's right edge, as far as the logical client width (rounded) allows.
    EXPECT_EQ(c.GetPan().x, ((logical.right - logical.left) - 100) * 4);
    EXPECT_NEAR(ToDevice(c, {100, 0}).x, client.right, 2);

    c.SetPanOutside(true);
    POINT before = c.GetPan();
    c.PanBy(-10000, 0, true);
    EXPECT_EQ(c.GetPan().x, before.x - 10000);  // never corrected
}

TEST(ToolOwnerView, SetZoomIgnoresNonPositiveAndUnchangedValues) {
    FakeControl c(300, 200);
    c.SetStretch(false);
    // Zero and a negative zoom are refused, and 1 is already the current value, so none of the
    // three may report or repaint.
    for (float z : {0.0f, -1.0f, 1.0f}) c.SetZoom(z);
    EXPECT_TRUE(c.events.empty());
    EXPECT_EQ(c.GetZoom(), 1.0f);
    EXPECT_EQ(c.invalidations, 0);
}

TEST(ToolOwnerView, SetZoomInStretchModeKeepsTheCentrePointAndFiresOnlyZoomChanged) {
    FakeControl c(300, 200);
    c.SetImageSize(512, 512);
    POINT centre = c.GetClientCentre();
    EXPECT_EQ(centre.x, 256);
    EXPECT_EQ(centre.y, 256);
    c.SetZoom(2.0f);
    // Setting a zoom leaves stretch mode, since the two cannot both decide the scale.
    EXPECT_FALSE(c.GetStretch());
    POINT now = c.GetClientCentre();
    EXPECT_EQ(now.x, 256);
    EXPECT_EQ(now.y, 256);
    // The pan has to move to hold the centre point, but this is not reported as an event of its
    // own.
    ASSERT_EQ(c.events.size(), 1u);
    EXPECT_EQ(c.events[0], (Event{"ZoomChanged", 0}));
}

TEST(ToolOwnerView, WithoutWindowConversionsLeaveTheirArgumentAlone) {
    FakeControl c;
    POINT p{12, 34};
    c.LogicalToDevicePoint(p);
    c.DeviceToLogicalPoint(p);
    EXPECT_EQ(p.x, 12);
    EXPECT_EQ(p.y, 34);
    // With no window to measure, the scale falls back to 1.
    EXPECT_EQ(c.GetEffectiveZoom(0), 1.0f);
    RECT pr = c.GetPaintRect();
    EXPECT_TRUE(IsRectEmpty(&pr));
    // Without a client area there is nothing to pan, so the request is dropped.
    c.PanBy(5, 5, true);
    EXPECT_EQ(c.GetPan().x, 0);
}

TEST(ToolOwnerView, ThumbnailModeFitsTheImagesRealSize) {
    FakeControl c(200, 100);
    c.imageW = 100;
    c.imageH = 100;
    c.SetThumbnailMode(true);
    c.SetImageSize(512, 512);  // the layout stays what it was; the real size is fitted
    // The 100 x 100 image fits a 200 x 100 client at scale 1, leaving (200 - 100) / 2 = 50 on the
    // left. Fitting the 512 layout would give a logical offset of 256 instead.
    EXPECT_EQ(c.GetPan().x, 50);
    EXPECT_EQ(c.GetPan().y, 0);
    POINT tl = ToDevice(c, {0, 0}), br = ToDevice(c, {100, 100});
    EXPECT_EQ(tl.x, 50);
    EXPECT_EQ(br.x, 150);
    EXPECT_EQ(br.y, 100);

    HDC dc = CreateCompatibleDC(0);
    c.SetStretchMapping(dc);  // the painting's mapping: the layout fitted and centred
    POINT org{};
    GetWindowOrgEx(dc, &org);
    // One scale serves both axes, and the centring is held in the window origin. That is in
    // logical units, which is why 50 device pixels appear as -256.
    EXPECT_EQ(GetMapMode(dc), MM_ISOTROPIC);
    EXPECT_EQ(org.x, -256);  // (200 - 512 × 100/512) / 2 / (100/512)
    EXPECT_EQ(org.y, 0);
    DeleteDC(dc);
}

// The conversions work the mapping out themselves; a DC given the same mapping
// through SetViewMapping must agree on every point, rectangle and scale.
TEST(ToolOwnerView, ConversionsAgreeWithTheMappedDC) {
    // Selects which setters the loop below uses; stretch and thumbnail both run with stretching
    // on.
    enum Mode { Zoom, Stretch, Thumbnail };
    struct Case {
        const char* name;
        int clientW, clientH;  // 0: no window
        Mode mode;
        float zoom;
        int layoutW, layoutH, imageW, imageH, panX, panY;
        RECT bounds;  // drawn without a window into these
    };
    // Besides ordinary sizes, the table holds those that strain the scaling: a zoom below one
    // thousandth, a zero layout, a negative or empty image, and drawing without a window.
    const Case cases[] = {
        {"zoom 1", 300, 200, Zoom, 1.0f, 512, 512, 128, 96, 0, 0, {}},
        {"zoom third, negative pan", 300, 200, Zoom, 1.0f / 3, 512, 512, 128, 96, -41, 17, {}},
        {"zoom 2.5", 616, 772, Zoom, 2.5f, 512, 512, 128, 96, -250, -90, {}},
        {"zoom tiny", 300, 200, Zoom, 0.0004f, 512, 512, 128, 96, 5, 5, {}},
        {"stretch wide client", 616, 772, Stretch, 1.0f, 512, 512, 128, 96, 0, 0, {}},
        {"stretch odd sizes", 333, 127, Stretch, 1.0f, 511, 97, 128, 96, 3, -2, {}},
        {"stretch rounding", 7, 5, Stretch, 1.0f, 3, 1000, 128, 96, 0, 0, {}},
        {"stretch zero layout", 300, 200, Stretch, 1.0f, 0, 512, 128, 96, 0, 0, {}},
        {"thumbnail", 200, 100, Thumbnail, 1.0f, 512, 512, 100, 100, 0, 0, {}},
        {"thumbnail negative image", 120, 90, Thumbnail, 1.0f, 512, 512, -64, 48, 4, 4, {}},
        {"thumbnail without image", 120, 90, Thumbnail, 1.0f, 512, 512, 0, 0, 0, 0, {}},
        {"no window, bounds", 0, 0, Stretch, 1.0f, 512, 384, 128, 96, 0, 0, {10, 20, 110, 95}},
        {"no window, thumbnail bounds", 0, 0, Thumbnail, 1.0f, 512, 384, 64, 200, 0, 0, {-3, 0, 61, 41}},
        {"no window, zero layout", 0, 0, Stretch, 1.0f, 0, 0, 128, 96, 0, 0, {0, 0, 50, 50}},
        {"no window, no bounds", 0, 0, Stretch, 1.0f, 512, 512, 128, 96, 0, 0, {}},
    };
    // The last two reach the ±2^30 bound under most mappings, where both clamp.
    const POINT points[] = {{0, 0},
                            {1, 1},
                            {-7, 3},
                            {-3, -1},
                            {511, 511},
                            {127, -95},
                            {1000, 333},
                            {-100000, 250000},
                            {1500000000, -1500000000},
                            {-1073741000, 1073741823}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        FakeControl c(k.clientW, k.clientH);
        c.imageW = k.imageW;
        c.imageH = k.imageH;
        c.SetRenderBounds(&k.bounds);
        // Set before the pan, which would otherwise be corrected to keep the image in view.
        c.SetPanOutside(true);
        c.SetThumbnailMode(k.mode == Thumbnail);
        c.SetStretch(k.mode != Zoom);
        c.SetImageSize(k.layoutW, k.layoutH);
        // Zoom mode only, because setting a zoom would switch stretching off in the other modes.
        if (k.mode == Zoom) c.SetZoom(k.zoom);
        // Comes last, since changing the layout size or the zoom also moves the pan.
        c.SetPan(k.panX, k.panY);

        HWND w = c.GetHwnd();
        // The reference context is the window's own, or a memory one when only render bounds are
        // given. With neither there is none, and the conversions must then leave their argument
        // alone.
        HDC dc = w ? GetDC(w) : (c.HasRenderBounds() ? CreateCompatibleDC(0) : HDC(0));
        if (dc) c.SetViewMapping(dc);
        for (const POINT& p : points) {
            // Both start at p, so without a context the expected value is simply the unchanged
            // point.
            POINT want = p, got = p;
            if (dc) LPtoDP(dc, &want, 1);
            c.LogicalToDevicePoint(got);
            EXPECT_EQ(got.x, want.x);
            EXPECT_EQ(got.y, want.y);
            want = got = p;
            if (dc) DPtoLP(dc, &want, 1);
            c.DeviceToLogicalPoint(got);
            EXPECT_EQ(got.x, want.x);
            EXPECT_EQ(got.y, want.y);

            // For p = (1000, 333) the right edge is 491, left of the left edge; for x = -100000 it
            // is -50009 and the order is normal.
            RECT r{p.x, p.y, p.x / 2 - 9, p.y + 31};  // corners either way round
            POINT d[2] = {{r.left, r.top}, {r.right, r.bottom}};
            if (dc) LPtoDP(dc, d, 2);
            RECT dev = r;
            c.LogicalToDeviceRect(dev);
            if (dc) {
                // Conversion to device coordinates puts the corners in order, so the smaller and
                // larger of GDI's two values are expected.
                EXPECT_EQ(dev.left, std::min(d[0].x, d[1].x));
                EXPECT_EQ(dev.top, std::min(d[0].y, d[1].y));
                EXPECT_EQ(dev.right, std::max(d[0].x, d[1].x));
                EXPECT_EQ(dev.bottom, std::max(d[0].y, d[1].y));
            } else {
                // With no mapping the rectangle is not even put in order.
                EXPECT_TRUE(EqualRect(&dev, &r));
            }
            POINT l[2] = {{r.left, r.top}, {r.right, r.bottom}};
            if (dc) DPtoLP(dc, l, 2);
            RECT log = r;
            c.DeviceToLogicalRect(log);
            // The other direction keeps the corners as they were given, so each is compared with
            // its own counterpart.
            EXPECT_EQ(log.left, l[0].x);
            EXPECT_EQ(log.top, l[0].y);
            EXPECT_EQ(log.right, l[1].x);
            EXPECT_EQ(log.bottom, l[1].y);
        }
        if (dc) {
            // The scale worked out without a context must equal the one read from the mapped
            // context, exactly and not just nearly.
            EXPECT_EQ(c.GetEffectiveZoom(0), c.GetEffectiveZoom(dc));
        }
        // A context borrowed from a window is released, while one created in memory is deleted.
        if (dc && w) ReleaseDC(w, dc);
        else if (dc) DeleteDC(dc);
    }
}
