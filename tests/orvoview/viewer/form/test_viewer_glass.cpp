// The viewer window's magnifying glass over fakes: the toolbar's right
// button on the glass button builds the magnifier menu and ticks the glass's
// zoom and size; a press with the glass tool binds the glass to the cell
// pressed, sizes it in pixels, copies the image and centres the glass on the
// cursor; moves follow, the cell's own pan re-pans without moving it, the
// release hides it; a menu choice takes effect at the next press and is
// stored when the window lets the glass go.
#include "toolbar_support.h"
#include "orvoview/viewer/form/ViewerMagnifier.h"
#include "support/FakeCell.h"
#include "support/FakeHandles.h"
#include "measure_support.h"

namespace {

using namespace orvoview::viewer;
using orvoview::String;

// An imaging control as the glass sees it; the cell records the rest.
struct Control : IMagnifierControl {
    Control(orvo_test::FakeHandles& h, double l, double t) : cell(h), handles(h), left(l), top(t) {}
    ICell& Cell() override { return cell; }
    float ZoomEffective() override { return zoomEffective; }
    void SetOutputPixelRange(int32_t lo, int32_t hi) override { outLow = lo, outHigh = hi; }
    void SetActiveVoiLut(int32_t) override {}
    int32_t Sharpness() override { return 0; }
    void Duplicate(Handle& hb, BitInfo& bi) override {
        ++duplicates;
        hb = handles.Create(orvo_test::FakeHandles::kBitmap, 64, 64, 16);
        bi.assign(40, 0);
    }
    uint32_t GetDib() override { return GlobalAlloc(0, 64); }
    double Left() override { return left; }
    double Top() override { return top; }
    void SetSize(double w, double h) override { width = w, height = h; }
    void MoveTo(double l, double t) override { movedLeft = l, movedTop = t, ++moves; }
    void BringToFront() override {}
    void SetSmoothDisplay(bool on) override { smooth = on; }

    orvo_test::FakeCell cell;
    orvo_test::FakeHandles& handles;
    double left, top;
    float zoomEffective = 1;
    int32_t outLow = 0, outHigh = 255, duplicates = 0, moves = 0;
    bool smooth = true;
    double width = 0, height = 0, movedLeft = 0, movedTop = 0;
};

class ViewerGlass : public ::testing::Test {
protected:
    void SetUp() override {
        measure_test::AddImages(w.images, {12, 13});
        w.images.Item(2)->FileName = u"/cd/ct.dcm";
        for (int i = 1; i <= 2; ++i) w.Show(i, i);
        source.cell.TakeNewImage(512, 512, 16);
        source.cell.zoom = 1.5f, source.zoomEffective = 1.5f;
        source.cell.ww = 400, source.cell.wc = 40;
        glass.cell.visible = false;  // designed hidden
    }
    ViewerMagnifierParts Parts() {
        ViewerMagnifierParts p;
        p.glass = &glass;
        p.cell = [this](int32_t i) -> IMagnifierControl* { return i == 2 ? &source : nullptr; };
        p.menu = &menu;
        p.check = [this](int32_t item, bool on) { ticks[item] = on; };
        return p;
    }
    std::vector<int32_t> Ticked() {
        std::vector<int32_t> out;
        for (auto [item, on] : ticks)
            if (on) out.push_back(item);
        return out;
    }
    measure_test::MemorySettings store;
    orvo_test::FakeHandles h;
    Control glass{h, 0, 0}, source{h, 300, 40};  // the cell sits at 300, 40 in the window
    orvo_test::FakeMenu menu;
    std::map<int32_t, bool> ticks;
    measure_test::FakeWindow w{2};
    CellMouse mouse{w};
};

TEST_F(ViewerGlass, TheToolbarsRightButtonBuildsTheMenuAndTicksZoomAndSize) {
    ViewerMagnifier glassObject(Parts());
    toolbar_test::Window bar;
    bar.bar->Parts().magnifier = &glassObject;
    bar.bar->MouseDown(6, 2);
    ASSERT_EQ(bar.menus.shown.size(), 1u);
    EXPECT_EQ(bar.menus.shown[0].menu, "mnuMagGlassMain");
    EXPECT_EQ(menu.items.size(), 16u);
    EXPECT_EQ(menu.items[990].caption, u"Size 1024 x 1024");
    EXPECT_FALSE(menu.items[0].visible);
    EXPECT_EQ(Ticked(), (std::vector<int32_t>{20, 256}));
    EXPECT_EQ(glassObject.Glass().sLastModality, u"CT");
    // A choice ticks itself at the next opening, the old items lose theirs.
    glassObject.ClickMenu(990);
    glassObject.ClickMenu(30);
    bar.bar->MouseDown(6, 2);
    EXPECT_EQ(menu.items.size(), 16u) << "built once";
    EXPECT_EQ(Ticked(), (std::vector<int32_t>{30, 990}));
    bar.bar->MouseDown(6, 1);  // the left button presses the tool, no menu
    EXPECT_EQ(bar.menus.shown.size(), 2u);
}

TEST_F(ViewerGlass, APressBindsTheCellAndCentresTheGlassInWindowPixels) {
    ViewerMagnifier glassObject(Parts());
    w.glass = &glassObject;
    w.C(2).tool = plkToolMagnifyingGlass;
    w.active = 1;
    mouse.MouseDown(2, 1, 0, 100, 60);
    EXPECT_EQ(w.active, 1) << "the glass does not activate the cell";
    EXPECT_TRUE(glassObject.HasSource());
    EXPECT_TRUE(glassObject.Visible());
    EXPECT_DOUBLE_EQ(glass.width, 256) << "pixels, not twips";
    EXPECT_FLOAT_EQ(glass.cell.zoom, 3);  // twice what the cell shows
    EXPECT_EQ(source.duplicates, 1) << "a 16-bit DICOM image goes over in full precision";
    EXPECT_NE(glass.cell.AttributesHandle(), 0u) << "the glass reads the file's attributes";
    EXPECT_FLOAT_EQ(glass.cell.ww, 400);
    // Centred on the cursor: cell position + cursor - half the glass.
    EXPECT_DOUBLE_EQ(glass.movedLeft, 300 + 100 - 128);
    EXPECT_DOUBLE_EQ(glass.movedTop, 40 + 60 - 128);
    // The image point under the cursor (100 / 1.5, 60 / 1.5) comes to the glass's centre.
    EXPECT_EQ(glass.cell.panX, orvo::forms::RoundHalfEven(100 / 1.5 - 128 / 3.0));
    EXPECT_EQ(glass.cell.panY, orvo::forms::RoundHalfEven(60 / 1.5 - 128 / 3.0));

    mouse.MouseMove(2, 1, 0, 130, 90);
    EXPECT_DOUBLE_EQ(glass.movedLeft, 300 + 130 - 128);
    EXPECT_EQ(glassObject.Glass().lLastX, 130);
    // The cell panned under the glass: re-panned at the last cursor, not moved.
    const int32_t moves = glass.moves;
    mouse.PanChanged(2, 5, 5);
    EXPECT_EQ(glass.moves, moves);
    mouse.MouseUp(2, 1, 0, 130, 90);
    EXPECT_FALSE(glassObject.Visible());
    EXPECT_TRUE(store.values.empty()) << "an image without a modality stores no darkening flag";
}

TEST_F(ViewerGlass, ACellWithoutAControlBindsNothingAndTheReleaseIsHarmless) {
    ViewerMagnifier glassObject(Parts());
    w.glass = &glassObject;
    w.C(1).tool = plkToolMagnifyingGlass;
    mouse.MouseDown(1, 1, 0, 10, 10);
    EXPECT_FALSE(glassObject.HasSource());
    EXPECT_FALSE(glassObject.Visible());
    mouse.MouseMove(1, 1, 0, 20, 20);
    mouse.MouseUp(1, 1, 0, 20, 20);
    EXPECT_EQ(glass.moves, 0);
    EXPECT_TRUE(store.values.empty());
}

TEST_F(ViewerGlass, AMenuChoiceTakesEffectAtTheNextPressAndIsStoredAtTheEnd) {
    {
        ViewerMagnifier glassObject(Parts());
        w.glass = &glassObject;
        w.C(2).tool = plkToolMagnifyingGlass;
        glassObject.ClickMenu(512);
        glassObject.ClickMenu(15);
        mouse.MouseDown(2, 1, 0, 100, 60);
        EXPECT_DOUBLE_EQ(glass.width, 512);
        EXPECT_FLOAT_EQ(glass.cell.zoom, 1.5f * 1.5f);
        EXPECT_FALSE(glass.smooth) << "enlarged: the blocks need no smoothing";
        mouse.MouseUp(2, 1, 0, 100, 60);
        source.zoomEffective = 0.2f;  // a mammogram fitted into the cell
        mouse.MouseDown(2, 1, 0, 100, 60);
        EXPECT_FLOAT_EQ(glass.cell.zoom, 0.2f * 1.5f);
        EXPECT_TRUE(glass.smooth) << "reduced: averaged";
        mouse.MouseUp(2, 1, 0, 100, 60);
        w.glass = &w.noGlass;
    }
    EXPECT_EQ(orvoview::SettingToLong(store.values.at({u"MagnifyGlass", u"Width"})), 512);
    EXPECT_DOUBLE_EQ(orvoview::SettingToDouble(store.values.at({u"MagnifyGlass", u"Zoom"})), 1.5);
}

}  // namespace
