// Corner text: entries, placement in the eight quadrants and background modes.
#include "overlay_support.h"
#include "kivra/overlay/CTopText.h"

using overlay_test::Canvas;
using overlay_test::FakeControl;

TEST(TopText, PlacementInTheEightQuadrants) {
    const RECT area{0, 0, 400, 300};
    const int h = 16, w = 50, th = 16;
    struct Case {
        int32_t q, line;
        POINT at;
    };
    const Case cases[] = {
        {qcTopLeft, 1, {2, 0}},         {qcTopLeft, 3, {2, 32}},         {qcTopRight, 1, {347, 0}},
        {qcBottomLeft, 1, {2, 281}},    {qcBottomLeft, 2, {2, 265}},     {qcBottomRight, 1, {347, 281}},
        {qcTopCenter, 2, {175, 16}},    {qcBottomCenter, 1, {175, 281}}, {qcLeftCenter, 1, {2, 142}},
        {qcRightCenter, 2, {347, 158}},
    };
    for (const Case& k : cases) {
        POINT p{};
        ASSERT_TRUE(TopTextPosition(k.q, k.line, area, h, w, th, p)) << k.q;
        EXPECT_EQ(p.x, k.at.x) << k.q << " line " << k.line;
        EXPECT_EQ(p.y, k.at.y) << k.q << " line " << k.line;
    }
    POINT p{};
    EXPECT_FALSE(TopTextPosition(8, 1, area, h, w, th, p));
    // Lines past any screen stay far off it, within reach of the text's extent.
    ASSERT_TRUE(TopTextPosition(qcTopLeft, INT32_MAX, area, h, w, th, p));
    EXPECT_EQ(p.y, 1 << 28);
    ASSERT_TRUE(TopTextPosition(qcBottomRight, INT32_MIN, area, h, w, th, p));
    EXPECT_EQ(p.y, 1 << 28);
    ASSERT_TRUE(TopTextPosition(qcLeftCenter, INT32_MIN, area, h, w, th, p));
    EXPECT_EQ(p.y, -(1 << 28));
}

TEST(TopText, EntriesAreKeyedByQuadrantAndLine) {
    CTopTextList list(nullptr);
    EXPECT_EQ(list.AddTopText(CTopText(u"first", qcTopLeft, 1)), 1);
    EXPECT_EQ(list.AddTopText(CTopText(u"other", qcTopRight, 1)), 2);
    EXPECT_EQ(list.AddTopText(CTopText(u"second", qcTopLeft, 1)), 2);
    EXPECT_EQ(list.Entries().back().text, u"second");
    list.RemoveTopText(CTopText(u"", qcBottomLeft, 4));
    EXPECT_EQ(list.Entries().size(), 2u);
    list.RemoveTopText(CTopText(u"", qcTopRight, 1));
    EXPECT_EQ(list.Entries().size(), 1u);
    list.RemoveAll();
    EXPECT_TRUE(list.Entries().empty());
}

TEST(TopText, DrawsInDevicePixelsWithItsBackgroundMode) {
    FakeControl owner;
    owner.SetStretch(false);
    owner.SetImageSize(120, 60);  // without a window the layout size is the drawing area
    CTopTextList list(&owner);
    Canvas cv(120, 60);

    list.Draw(cv.dc, true);  // empty: nothing
    list.AddTopText(CTopText(u"MM", qcBottomRight, 1));
    list.SetShown(false);
    list.Draw(cv.dc, true);
    EXPECT_EQ(cv.Map(0).find('.'), std::string::npos);
    list.SetShown(true);

    // A mapping set by the caller does not move the text.
    SetMapMode(cv.dc, MM_ISOTROPIC);
    SetWindowExtEx(cv.dc, 1000, 1000, nullptr);
    SetViewportExtEx(cv.dc, 3000, 3000, nullptr);
    list.SetBackColor(0x0000FF);  // red shadow
    list.Draw(cv.dc, true);
    EXPECT_EQ(GetMapMode(cv.dc), MM_ISOTROPIC);  // restored

    // Yellow text ends 3 pixels left of the right edge and 3 above the bottom; the shadow lies one lower right.
    // Text is smoothed: classify pixels as mostly yellow (fore) or mostly red (shadow).
    auto yellow = [](uint32_t v) { return (v >> 16) > 0xC0 && ((v >> 8) & 0xFF) > 0xC0; };
    auto red = [](uint32_t v) { return (v >> 16) > 0xC0 && ((v >> 8) & 0xFF) < 0x60; };
    int maxX = -1, maxY = -1, minX = 1000, shadowMaxX = -1, shadowMaxY = -1;
    for (int y = 0; y < cv.h; ++y)
        for (int x = 0; x < cv.w; ++x) {
            if (yellow(cv.Px(x, y))) maxX = std::max(maxX, x), maxY = std::max(maxY, y), minX = std::min(minX, x);
            if (red(cv.Px(x, y))) shadowMaxX = std::max(shadowMaxX, x), shadowMaxY = std::max(shadowMaxY, y);
        }
    ASSERT_GE(maxX, 0) << "no text drawn";
    EXPECT_LE(maxX, 120 - 3 - 1);
    EXPECT_LE(maxY, 60 - 3 - 1);
    EXPECT_GT(minX, 60);
    EXPECT_EQ(shadowMaxX, maxX + 1);
    EXPECT_EQ(shadowMaxY, maxY + 1);

    // Opaque mode fills the line's rectangle with the back colour.
    Canvas op(120, 60);
    list.SetBackMode(plkBackModeOpaque);
    list.Draw(op.dc, true);
    EXPECT_EQ(op.Px(116, 56), 0xFF0000u);
}
