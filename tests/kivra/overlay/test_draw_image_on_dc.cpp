// Painting the image under the owner's mapping: stretch mode, visibility, overlay planes.
#include "overlay_support.h"
#include "kivra/overlay/DrawImageOnDC.h"

using overlay_test::Canvas;
using overlay_test::FakeControl;

namespace {

// A 4×2 image: top row red, bottom row blue (bottom-up rows in memory).
class FakeImage : public IImageDrawSource {
public:
    FakeImage() {
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = 4;
        info.bmiHeader.biHeight = 2;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* p = nullptr;
        bitmap = CreateDIBSection(0, &info, DIB_RGB_COLORS, &p, 0, 0);
        bits = static_cast<uint32_t*>(p);
        // Indices 0 to 3 are the bottom row because the DIB is bottom-up. The values are 0xRRGGBB,
        // so that row is blue and the top row is red.
        for (int x = 0; x < 4; ++x) bits[x] = 0x0000FF, bits[4 + x] = 0xFF0000;
    }
    ~FakeImage() override { DeleteObject(bitmap); }
    HBITMAP GetStoredBitmap() override { return bitmap; }
    void BuildDisplay(HDC) override { ++builds; }
    // Refusing the display DIB leaves GetStoredDib as the one source that hands out DIB bits.
    bool GetDisplayDib(const BITMAPINFO**, const void**, HPALETTE*) override { return false; }
    bool GetStoredDib(const BITMAPINFO** i, const void** b, HPALETTE* pal) override {
        *i = &info, *b = bits, *pal = 0;
        return true;
    }
    // Draws nothing and only keeps the colour, so a test can tell from overlayColor that the call
    // was made.
    void DrawOverlayPlanes(HDC, COLORREF c) override { overlayColor = c; }
    RECT GetLogicalRect() override { return RECT{0, 0, 4, 2}; }

    BITMAPINFO info{};
    HBITMAP bitmap = 0;
    uint32_t* bits = nullptr;
    int builds = 0;
    COLORREF overlayColor = 0;
};

}  // namespace

TEST(DrawImage, StretchModeFollowsZoomAndSmoothingSettings) {
    FakeControl owner;
    Canvas cv(4, 4);
    struct Case {
        float zoom;
        bool noSmoothing, noSmoothingDown;
        int mode;
    };
    // A zoom of 1.0005 still counts as unscaled and needs no smoothing, while 1.002 does. The
    // zoom-down flag acts only below 1, so 2.0 stays HALFTONE with it; the general flag turns
    // smoothing off in both directions.
    const Case cases[] = {{1.0005f, false, false, COLORONCOLOR}, {1.002f, false, false, HALFTONE},
                          {0.5f, false, true, COLORONCOLOR},     {2.0f, false, true, HALFTONE},
                          {0.5f, false, false, HALFTONE},        {2.0f, true, false, COLORONCOLOR},
                          {0.5f, true, false, COLORONCOLOR}};
    for (const Case& k : cases) {
        // Both flags are set for each case because the owner is shared, and a value left from the
        // previous case would change the result.
        owner.SetNoSmoothing(k.noSmoothing);
        owner.SetNoSmoothingOnZoomDown(k.noSmoothingDown);
        EXPECT_EQ(ChooseImageStretchMode(cv.dc, &owner, k.zoom), k.mode) << k.zoom;
    }
}

TEST(DrawImage, ImageIsStretchedThroughTheMappingOrSkippedWhenPannedAway) {
    FakeControl owner(16, 8);
    owner.SetStretch(false);
    owner.SetPanOutside(true);
    owner.SetScrollBars(false);  // a 16×8 window has no room for them
    owner.SetNoSmoothing(true);  // nearest neighbour, so pixels can be checked exactly
    owner.SetZoom(2.0f);
    // Zoom 2 makes the 4×2 image 8×4 device pixels, and the pan moves it to columns 4 to 11 and
    // rows 2 to 5: red on rows 2 and 3, blue on 4 and 5.
    owner.SetPan(4, 2);
    FakeImage image;
    Canvas cv(16, 8);
    cv.Fill(0x808080);
    // The mapping is taken from the current zoom and pan, so it has to be set after them and again
    // after each change. The image itself is drawn in logical units.
    owner.SetViewMapping(cv.dc);
    DrawImageOnDC(cv.dc, image, &owner);
    EXPECT_EQ(image.builds, 1);
    EXPECT_EQ(image.overlayColor, kOverlayPlaneColor);
    EXPECT_EQ(GetStretchBltMode(cv.dc), COLORONCOLOR);  // zoom 2 with smoothing off
    EXPECT_EQ(cv.Map(0xFF0000),
              "................\n"
              "................\n"
              "....########....\n"
              "....########....\n"
              "................\n"
              "................\n"
              "................\n"
              "................\n");
    // Two opposite corners of the blue half, then the pixel just left of the image, which must
    // still be background.
    EXPECT_EQ(cv.Px(4, 4), 0x0000FFu);
    EXPECT_EQ(cv.Px(11, 5), 0x0000FFu);
    EXPECT_EQ(cv.Px(3, 4), 0x808080u);

    Canvas away(16, 8);
    away.Fill(0x808080);
    // The image would now start at device (100, 100), far outside the 16×8 canvas.
    owner.SetPan(100, 100);
    owner.SetViewMapping(away.dc);
    // Cleared so that the final check can only be met by the second call.
    image.overlayColor = 0;
    DrawImageOnDC(away.dc, image, &owner);
    EXPECT_EQ(away.Map(0x808080).find('.'), std::string::npos);
    EXPECT_EQ(image.overlayColor, kOverlayPlaneColor);  // the planes are still drawn
}
