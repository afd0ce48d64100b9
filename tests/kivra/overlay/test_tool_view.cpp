// View tools: pan, windowing by drag, zoom by clicks, wheel and middle drag,
// and the magnifying glass's off-screen cache.
#include <cmath>

#include "kivra/overlay/CMagnifyingGlassTool.h"
#include "kivra/overlay/CNoneTool.h"
#include "kivra/overlay/CPanTool.h"
#include "kivra/overlay/CZoomTool.h"
#include "tool_support.h"

using tool_test::Box;
using tool_test::MakeImage;
using tool_test::ToolControl;

// Sends mouse, wheel and timer input to the view tools and checks the control's pan, zoom, cursor
// and events, and the image's window width and centre. A test first makes its tool the control's
// active one, since input goes there. A press then picks the mode, moves act while the button flag
// is set, and the release returns the tool to idle. Windowing tests also hand the control an
// image, whose window values the drag changes directly and ContrastChanged reports.
TEST(ViewTools, PanToolLeftDragMovesTheImageWithTheMouse) {
    ToolControl c;
    CPanTool t(&c);
    c.tool = &t;
    c.Down(50, 50);
    EXPECT_EQ(t.GetMode(), CPanTool::kPanning);
    EXPECT_TRUE(c.GetNoSmoothingOnZoomDown());  // fast display while dragging
    c.Move(60, 45);
    c.Move(70, 40);
    // The pan is the whole way from the press at (50, 50) to (70, 40), reached over two moves that
    // each fire one event.
    EXPECT_EQ(c.GetPan().x, 20);
    EXPECT_EQ(c.GetPan().y, -10);
    EXPECT_EQ(c.Count("PanChanged"), 2);
    c.Move(90, 40, 0);  // button no longer held: no pan
    EXPECT_EQ(c.GetPan().x, 20);
    c.Up(90, 40);
    EXPECT_EQ(t.GetMode(), CPanTool::kIdle);
    EXPECT_FALSE(c.GetNoSmoothingOnZoomDown());
    EXPECT_FALSE(t.IsCapturing());
}

TEST(ViewTools, ZoomToolClicksStepByTheZoomReachedAndStayInRange) {
    struct Case {
        float from;
        bool in;
        float to;
    };
    // The step depends on the range being entered, not only on the start: from 1.0 it is 0.25
    // going in but 0.125 going out, and from 3.0 it is 1.0 in but 0.25 out. The cases from 0.1 and
    // 15.5 would overshoot and stop at the limits 0.05 and 16.
    const Case cases[] = {{1.0f, true, 1.25f},  {1.0f, false, 0.875f}, {3.0f, true, 4.0f},  {3.0f, false, 2.75f},
                          {0.5f, true, 0.625f}, {0.1f, false, 0.05f},  {15.5f, true, 16.0f}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.from << (k.in ? " in" : " out"));
        ToolControl c;
        CZoomTool t(&c);
        c.tool = &t;
        c.SetZoom(k.from);
        POINT device{60, 40};
        POINT logical = device;
        // Converted before the click, while the old zoom and pan still apply; afterwards the same
        // device point would name another image point.
        c.DeviceToLogicalPoint(logical);
        if (k.in) c.Down(device.x, device.y);
        else c.RDown(device.x, device.y);
        EXPECT_FLOAT_EQ(c.GetZoom(), k.to);
        // The clicked image point is now at the client centre (within a pixel of the image).
        c.LogicalToDevicePoint(logical);
        // The centre is (100, 75). One image pixel covers as many device pixels as the zoom, so
        // the tolerance grows with it, for example 4 at zoom 4.
        EXPECT_NEAR(logical.x, 100, std::ceil(k.to));
        EXPECT_NEAR(logical.y, 75, std::ceil(k.to));
    }
}

TEST(ViewTools, WheelZoomsOnlyWithoutShiftCtrlOrAlt) {
    ToolControl c;
    CPanTool t(&c);
    c.tool = &t;
    c.Wheel(-120, MK_SHIFT);
    c.Wheel(-120, MK_CONTROL);
    // Wheel key flags have no bit for Alt, so its state is set on the control and must be cleared
    // again before the plain turns.
    c.SetAltDown(true);
    c.Wheel(-120);
    c.SetAltDown(false);
    EXPECT_FLOAT_EQ(c.GetZoom(), 1.0f);
    c.Wheel(-120);  // a negative delta zooms in
    // The wheel steps more finely than a click: 0.125 from 1.0, where the zoom tool adds 0.25.
    EXPECT_FLOAT_EQ(c.GetZoom(), 1.125f);
    c.Wheel(120);
    EXPECT_FLOAT_EQ(c.GetZoom(), 1.0f);
    c.Wheel(120);
    // Below 1.0 the step shrinks to 0.05, while the turn before went from 1.125 to 1.0 in one step
    // of 0.125.
    EXPECT_FLOAT_EQ(c.GetZoom(), 0.95f);
}

TEST(ViewTools, MiddleDragZoomsByOnePer150PixelsUpWithinLimits) {
    struct Case {
        int dy;
        float zoom;
    };
    // The zoom is 1 - dy / 150: 150 pixels up give 2.0 and 75 down give 0.5. 1000 down would be
    // negative and 5000 up more than 34, so both stop at the limits. Each case needs a new control
    // to start from 1.0.
    for (const Case& k : {Case{-150, 2.0f}, Case{1000, 0.05f}, Case{75, 0.5f}, Case{-5000, 16.0f}}) {
        ToolControl c;
        CPanTool t(&c);
        c.tool = &t;
        c.MDown(100, 75);
        EXPECT_EQ(t.GetMode(), CPanTool::kZooming);
        c.Move(100, 75 + k.dy, MK_MBUTTON);
        EXPECT_FLOAT_EQ(c.GetZoom(), k.zoom) << k.dy;
        c.MUp(100, 75 + k.dy);
        EXPECT_EQ(t.GetMode(), CPanTool::kIdle);
    }
}

namespace {

// A 12-bit image: stored values 0 … 4095 (window step 5).
std::unique_ptr<CDrawImage> TwelveBitImage() {
    // The divisor is 4095 as well, so each pixel simply holds its own index, y * 64 + x.
    return MakeImage(64, 64, 16, [](int x, int y) { return (y * 64 + x) * 4095 / (64 * 64 - 1); });
}

}  // namespace

TEST(ViewTools, WindowingDragChangesWidthAndCentreByTheStepRule) {
    auto image = TwelveBitImage();
    struct Case {
        int dx, dy;
        UINT keys;
        float dWidth, dCentre;
    };
    // 16-bit images move in steps of ceil(4095 / 1000) = 5; Ctrl moves pixel by pixel.
    const Case cases[] = {{10, 0, 0, 50, 0}, {10, 0, MK_CONTROL, 10, 0}, {0, 4, 0, 0, 20}, {-3, -2, 0, -15, -10}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.dx << "," << k.dy << " keys " << k.keys);
        ToolControl c;
        c.image = image.get();
        // The cases share one image, so the window left by the previous case has to be reset.
        image->SetWindow(400.0f, 1000.0f);
        CPanTool t(&c);
        c.tool = &t;
        c.RDown(100, 75, k.keys);
        EXPECT_EQ(t.GetMode(), CPanTool::kWindowing);
        EXPECT_EQ(t.GetStep(), 5);
        c.Move(100 + k.dx, 75 + k.dy, MK_RBUTTON | k.keys);
        // Horizontal movement changes the width and vertical movement the centre. For (-3, -2) at
        // step 5 that is -15 and -10, both reported in a single event.
        EXPECT_FLOAT_EQ(image->windowWidth, 400.0f + k.dWidth);
        EXPECT_FLOAT_EQ(image->windowCenter, 1000.0f + k.dCentre);
        ASSERT_EQ(c.Count("ContrastChanged"), 1);
        EXPECT_FLOAT_EQ(c.events.back().a, image->windowWidth);
        EXPECT_FLOAT_EQ(c.events.back().b, image->windowCenter);
        c.RUp(100 + k.dx, 75 + k.dy);
        EXPECT_EQ(t.GetMode(), CPanTool::kIdle);
    }
}

TEST(ViewTools, WindowingNeverMakesTheWidthSmallerThanOne) {
    auto image = TwelveBitImage();
    ToolControl c;
    c.image = image.get();
    image->SetWindow(40.0f, 100.0f);
    CContrastTool t(&c);  // windowing on the left button
    c.tool = &t;
    c.Down(100, 75);
    // 50 pixels left at step 5 would take 250 from a width of 40, so the result is held at 1.
    c.Move(50, 75);
    EXPECT_FLOAT_EQ(image->windowWidth, 1.0f);
    c.Up(50, 75);
}

TEST(ViewTools, EightBitImagesWindowPixelByPixelAndCtrlUsesTheStep) {
    auto image = MakeImage(16, 16, 8, [](int x, int) { return x * 16; });
    ToolControl c;
    c.image = image.get();
    image->SetWindow(100.0f, 128.0f);
    CContrastTool t(&c);
    c.tool = &t;
    c.Down(100, 75);
    c.Move(110, 75);
    EXPECT_FLOAT_EQ(image->windowWidth, 110.0f);
    c.Move(110, 75, MK_LBUTTON | MK_CONTROL);  // step max(2, 240/1000) = 2
    // The mouse has not moved since the last step, yet the width goes from 110 to 120: it is
    // worked out from the width at the press, 100 + 10 * 2, and not added to the last result.
    EXPECT_FLOAT_EQ(image->windowWidth, 120.0f);
    c.Up(110, 75);
}

TEST(ViewTools, WindowingWithoutImageOnlyCaptures) {
    ToolControl c;
    CPanTool t(&c);
    c.tool = &t;
    c.RDown(100, 75);
    // The press still captures the mouse, so the release has to give it back even though no window
    // value changed.
    EXPECT_TRUE(t.IsCapturing());
    c.Move(150, 75, MK_RBUTTON);
    EXPECT_EQ(c.Count("ContrastChanged"), 0);
    c.RUp(150, 75);
    EXPECT_FALSE(t.IsCapturing());
}

TEST(ViewTools, DoubleClickRestoresTheDefaultWindowAndAlwaysFires) {
    auto image = TwelveBitImage();
    ToolControl c;
    c.image = image.get();
    float w0 = 0, c0 = 0;
    int lut = 0;
    float par = 0;
    image->GetDefaultWindow(&w0, &c0, &lut, &par);
    // Moves the window away from the default so that the double click has something to restore.
    image->SetWindow(10.0f, 20.0f);
    CPanTool t(&c);
    c.tool = &t;
    c.Send(WM_RBUTTONDBLCLK, MK_RBUTTON, 100, 75);
    // Values from 1.0e30 up are not compared; the event count below is checked in either case.
    if (w0 < 1.0e30f) {
        EXPECT_FLOAT_EQ(image->windowWidth, w0);
    }
    if (c0 < 1.0e30f) {
        EXPECT_FLOAT_EQ(image->windowCenter, c0);
    }
    c.Send(WM_RBUTTONDBLCLK, MK_RBUTTON, 100, 75);  // unchanged, still fired
    EXPECT_EQ(c.Count("ContrastChanged"), 2);
}

TEST(ViewTools, RightPressOfThePanToolSelectsTheObjectUnderIt) {
    ToolControl c;
    CPanTool t(&c);
    c.tool = &t;
    auto* b = new Box(RECT{10, 10, 40, 40});
    c.AddObject(b, false, 0);
    c.RDown(20, 20);
    // The selection happens on the press, before the button is released.
    EXPECT_TRUE(c.IsSelected(b));
    c.RUp(20, 20);
}

TEST(ViewTools, PanToolTimerScrollsAwayFromTheEdgeOnlyWhilePanning) {
    ToolControl c;
    CPanTool t(&c);
    c.tool = &t;
    // Two pixels from the left edge. Tick takes no position, so the cursor itself is moved there,
    // and SetCursorPos wants screen coordinates.
    POINT screen{2, 75};
    ClientToScreen(c.GetHwnd(), &screen);
    SetCursorPos(screen.x, screen.y);
    c.Tick();  // idle
    EXPECT_EQ(c.GetPan().x, 0);
    c.Down(100, 75);
    c.Tick();
    EXPECT_EQ(c.GetPan().x, -10);  // opposite to the shape tools' auto-scroll
    c.Up(100, 75);
}

TEST(ViewTools, MagnifyingGlassUsesTheOffscreenCacheWhileDown) {
    // Both starting values are needed: with one alone, a tool that resets the cache to a fixed
    // value could pass.
    for (bool before : {false, true}) {
        ToolControl c;
        CMagnifyingGlassTool t(&c);
        c.tool = &t;
        c.SetCacheOffscreen(before);
        c.Down(10, 10);
        EXPECT_TRUE(c.GetCacheOffscreen());
        c.Down(10, 10);  // a lost release must not save the glass's own setting
        c.Up(10, 10);
        EXPECT_EQ(c.GetCacheOffscreen(), before);
        c.Down(10, 10);
        // Cancelling during a press must restore the setting just as a release does.
        t.Cancel();
        EXPECT_EQ(c.GetCacheOffscreen(), before);
        EXPECT_FALSE(t.IsCapturing());
    }
}

TEST(ViewTools, CursorsFollowTheMode) {
    ToolControl c;
    CPanTool pan(&c);
    CContrastTool contrast(&c);
    CZoomTool zoom(&c);
    CNoneTool none(&c);
    CMagnifyingGlassTool glass(&c);
    HCURSOR hand = pan.GetCursor();
    ASSERT_NE(hand, 0u);
    EXPECT_NE(contrast.GetCursor(), hand);
    EXPECT_NE(zoom.GetCursor(), hand);
    EXPECT_NE(glass.GetCursor(), 0u);
    EXPECT_EQ(none.GetCursor(), 0u);
    c.tool = &contrast;
    c.RDown(10, 10);  // the contrast tool pans with the right button
    EXPECT_EQ(contrast.GetCursor(), hand);
    c.RUp(10, 10);
    c.tool = &pan;
    c.MDown(10, 10);
    // During a middle drag the pan tool shows the zoom tool's cursor, and the hand returns on
    // release.
    EXPECT_EQ(pan.GetCursor(), zoom.GetCursor());
    c.MUp(10, 10);
    EXPECT_EQ(pan.GetCursor(), hand);
}
