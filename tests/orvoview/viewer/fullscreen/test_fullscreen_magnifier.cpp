// The magnifying glass: settings and menu ticks, its size in pixels or twips,
// the pan that brings the image point under the cursor to the glass's centre,
// full precision or display copy, darkening of mammograms, and a glass zoom
// with a fraction that comes back unrounded from the settings store.
#include <gtest/gtest.h>

#include <map>

#include "orvoview/core/mdlSettings.h"
#include "orvoview/viewer/fullscreen/Magnifier.h"
#include "platform/forms/core/Conversion.h"
#include "support/FakeCell.h"
#include "support/FakeViewerControls.h"

namespace {

using namespace orvoview::viewer;
using orvoview::SettingValue;
using orvoview::String;

// Keeps settings in a map keyed by section and key name. The leading int is ignored, so values
// written under different ints would share one slot. Get answers nullopt for an absent key, which
// is how a test presents a fresh user whose defaults must apply.
struct MemoryStore : orvoview::SettingsStore {
    std::map<std::pair<String, String>, SettingValue> values;
    std::optional<SettingValue> Get(int, const String& s, const String& k) override {
        auto it = values.find({s, k});
        if (it == values.end()) return std::nullopt;
        return it->second;
    }
    void Set(int, const String& s, const String& k, const SettingValue& v) override { values[{s, k}] = v; }
};

// Plays both parts, the glass and the source under it: the public fields feed values in and record
// what was called. The cell takes its handle table from the constructor, but Duplicate goes
// through handles_, which starts null and must be set before the first copy.
struct GlassControl : IMagnifierControl {
    explicit GlassControl(orvo_test::FakeHandles& h) : cell(h) {}
    ICell& Cell() override { return cell; }
    float ZoomEffective() override { return zoomEffective; }
    void SetOutputPixelRange(int32_t lo, int32_t hi) override { outLow = lo, outHigh = hi; }
    void SetActiveVoiLut(int32_t i) override { voiLut = i; }
    int32_t Sharpness() override { return sharpness; }
    // Stands for the full-precision copy: a new 16-bit bitmap handle and a zeroed 40-element
    // header. Comparing this counter with dibs tells a test which of the two copy routes LoadView
    // took.
    void Duplicate(Handle& hb, BitInfo& bi) override {
        ++duplicates;
        hb = handles().Create(orvo_test::FakeHandles::kBitmap, 512, 512, 16);
        bi.assign(40, 0);
    }
    uint32_t GetDib() override {
        ++dibs;
        return GlobalAlloc(0, 64);
    }
    double Left() override { return left; }
    double Top() override { return top; }
    void SetSize(double w, double h) override { width = w, height = h; }
    void MoveTo(double l, double t) override { movedLeft = l, movedTop = t; }
    void BringToFront() override { ++fronts; }
    orvo_test::FakeHandles& handles() { return *handles_; }

    orvo_test::FakeCell cell;
    orvo_test::FakeHandles* handles_ = nullptr;
    float zoomEffective = 1;
    int32_t outLow = 0, outHigh = 255, voiLut = -1, sharpness = 3, duplicates = 0, dibs = 0, fronts = 0;
    double left = 0, top = 0, width = 0, height = 0, movedLeft = 0, movedTop = 0;
};

struct FullScreenGlass : ::testing::Test {
    MemoryStore store;
    orvo_test::FakeHandles h;
    GlassControl glass{h}, source{h};
    orvoview::clsImage record;
    // The store has to be installed before a clsMagnGlass is constructed, because the tests read
    // Width and zoom straight after construction. Glass and source share one handle table, and the
    // source's window of 400/40 is what the glass should later take over.
    void SetUp() override {
        orvoview::SetSettingsStore(&store);
        glass.handles_ = source.handles_ = &h;
        source.cell.TakeNewImage(512, 512, 16);
        source.cell.ww = 400, source.cell.wc = 40;
        record.SetLargeFT(orvoview::kFtDicom);
        record.FileName = u"/cd/ct.dcm";
    }
    // The store is a member of the fixture, so the global pointer to it is cleared before the
    // fixture goes. A glass local to a test body has already been destroyed by then and has
    // written its settings into the live store.
    void TearDown() override { orvoview::SetSettingsStore(nullptr); }
    // Puts the DICOM Modality attribute (0008,0060) into the source cell, not the record. Without
    // this call the source has no modality.
    void Modality(const String& m) { source.cell.attributeValues[{0x00080060, 0}] = m; }
};

TEST_F(FullScreenGlass, AFreshUserGets256PixelsAtTwiceTheSourceAndTheseTicks) {
    clsMagnGlass g;
    EXPECT_EQ(g.Width, 256);
    EXPECT_EQ(g.Height, 256);
    EXPECT_DOUBLE_EQ(g.zoom, 2);
    source.zoomEffective = 1.5f;
    g.InitView(&glass, &source, true);
    EXPECT_DOUBLE_EQ(glass.width, 256);
    // The glass magnifies relative to what the source shows: 1.5 on the source times the default 2
    // gives 3.
    EXPECT_FLOAT_EQ(glass.cell.zoom, 3);
    EXPECT_TRUE(glass.cell.panOutside);
    orvo_test::FakeMenu menu;
    const clsMagnGlass::Ticks t = g.SetMenu(menu, u"CT");
    // A zoom item's index is ten times its factor, so 2 ticks item 20. A size item's index is the
    // size in pixels, except that 1024 sits at 990.
    EXPECT_EQ(t.zoomItem, 20);
    EXPECT_EQ(t.sizeItem, 256);
    EXPECT_EQ(menu.items.size(), 16u);  // element 0, seven zooms, the separator, seven sizes
    EXPECT_EQ(menu.items[15].caption, u"150%");
    EXPECT_EQ(menu.items[100].caption, u"-");
    EXPECT_EQ(menu.items[990].caption, u"Size 1024 x 1024");
    EXPECT_FALSE(menu.items[0].visible);
    g.SetMenu(menu, u"CT");
    EXPECT_EQ(menu.items.size(), 16u);  // built once
}

TEST_F(FullScreenGlass, SizeItem990Means1024AndIsStoredAtTheEnd) {
    {
        // The inner scope ends the glass's life before the store is read below; the size is
        // written by its destruction, not by ClickMenu.
        clsMagnGlass g;
        g.ClickMenu(990);
        EXPECT_EQ(g.Width, 1024);
        EXPECT_EQ(g.Height, 1024);
        orvo_test::FakeMenu menu;
        EXPECT_EQ(g.SetMenu(menu, u"").sizeItem, 990);
        EXPECT_TRUE(store.values.empty());  // written only at the end of its life
    }
    EXPECT_EQ(orvoview::SettingToLong(store.values.at({u"MagnifyGlass", u"Width"})), 1024);
    EXPECT_EQ(orvoview::SettingToLong(store.values.at({u"MagnifyGlass", u"Height"})), 1024);
    clsMagnGlass next;
    EXPECT_EQ(next.Width, 1024);
}

TEST_F(FullScreenGlass, AZoomOfOneAndAHalfComesBackOneAndAHalf) {
    {
        clsMagnGlass g;
        // Item 15 stands for 1.5, a value that rounding to a whole number on the way to or from
        // the store would turn into 1 or 2.
        g.ClickMenu(15);
    }
    clsMagnGlass again;
    EXPECT_DOUBLE_EQ(again.zoom, 1.5);
    orvo_test::FakeMenu menu;
    EXPECT_EQ(again.SetMenu(menu, u"").zoomItem, 15);
    // A reader of the stored number (an older store) still gets its value.
    store.values[{u"MagnifyGlass", u"Zoom"}] = 3.0;
    EXPECT_DOUBLE_EQ(clsMagnGlass().zoom, 3);
}

TEST_F(FullScreenGlass, AStoredZoomOfTwoAndAHalfTicksNothingButIsUsed) {
    // The zoom is stored here as text, and no menu item matches 2.5. The tick is therefore 0,
    // while the glass still magnifies by the stored value.
    store.values[{u"MagnifyGlass", u"Zoom"}] = String(u"2.5");
    clsMagnGlass g;
    orvo_test::FakeMenu menu;
    EXPECT_EQ(g.SetMenu(menu, u"").zoomItem, 0);
    // Multiplying by a source zoom of 0 would leave the glass at zoom 0; taken as 1, it gives 1 *
    // 2.5.
    source.zoomEffective = 0;  // unknown counts as 1
    g.InitView(&glass, &source, true);
    EXPECT_FLOAT_EQ(glass.cell.zoom, 2.5f);
}

TEST_F(FullScreenGlass, PanCentresTheImagePointInPixelsAndTwips) {
    // The arguments are twips per pixel, 15 across and 12 down. They differ so that swapped axes
    // would show in the sizes and positions below.
    clsMagnGlass g(15, 12);
    source.cell.stretch = false;
    source.cell.zoom = 2;
    source.cell.panX = 10, source.cell.panY = 20;  // image point at the source's top-left
    source.left = 300, source.top = 150;
    g.InitView(&glass, &source, true);  // pixels
    // Set after InitView, which computes the glass's zoom itself and would overwrite an earlier
    // value. At zoom 4 the 256-pixel glass covers 64 image pixels, so half of it is 32.
    glass.cell.zoom = 4;
    int32_t x = 100, y = 60;
    g.MovePan(x, y, false);
    // px = 100/2 + 10 = 60, minus 128/4 = 28; py = 60/2 + 20 = 50, minus 32 = 18.
    EXPECT_EQ(glass.cell.panX, 28);
    EXPECT_EQ(glass.cell.panY, 18);
    // The glass is centred on the cursor: 100 minus half of 256, plus the source's left edge at
    // 300, gives 272.
    EXPECT_DOUBLE_EQ(glass.movedLeft, 100 - 128 + 300);
    EXPECT_DOUBLE_EQ(glass.movedTop, 60 - 128 + 150);

    g.InitView(&glass, &source, false);  // twips: 15 across, 12 down
    EXPECT_DOUBLE_EQ(glass.width, 256 * 15);
    EXPECT_DOUBLE_EQ(glass.height, 256 * 12);
    glass.cell.zoom = 4;
    x = 5, y = 7;
    g.MovePan(x, y, false);
    // Only the cursor part is scaled to twips, as Left is in twips already: -123 * 15 + 300 =
    // -1545, a position off the left edge.
    EXPECT_DOUBLE_EQ(glass.movedLeft, (5 - 128) * 15.0 + 300);  // not clamped at the edge
    EXPECT_DOUBLE_EQ(glass.movedTop, (7 - 128) * 12.0 + 150);

    // An automatic pan reuses the last cursor and leaves the glass where it is.
    glass.movedLeft = -1;
    // Both start at 0, so the 5 and 7 expected below can only come from MovePan writing the
    // remembered cursor back.
    int32_t ax = 0, ay = 0;
    source.cell.panX = 30;
    g.MovePan(ax, ay, true);
    EXPECT_EQ(ax, 5);
    EXPECT_EQ(ay, 7);
    EXPECT_EQ(glass.cell.panX, orvo::forms::RoundHalfEven(5 / 2.0 + 30 - 32));  // 0.5 rounds to even
    EXPECT_DOUBLE_EQ(glass.movedLeft, -1);
}

TEST_F(FullScreenGlass, SixteenBitDicomIsCopiedInFullPrecisionWithTheSourcesDisplay) {
    clsMagnGlass g;
    Modality(u"CT");
    // Values picked to be recognisable, so that the glass's cell can only show lutType 2 by taking
    // it from the source.
    source.cell.lutType = 2, source.cell.lutParameter = 0.5f;
    g.InitView(&glass, &source, true);
    g.LoadView(record);
    EXPECT_EQ(source.duplicates, 1);
    EXPECT_EQ(source.dibs, 0);
    EXPECT_EQ(glass.cell.ww, 400);
    EXPECT_EQ(glass.cell.wc, 40);
    EXPECT_EQ(glass.cell.lutType, 2);
    EXPECT_EQ(glass.cell.sharpness, 3);
    // The fake starts at -1, so 0 proves that the VOI LUT was chosen explicitly.
    EXPECT_EQ(glass.voiLut, 0);
    EXPECT_EQ(source.outHigh, 255);  // CT is not darkened
    EXPECT_TRUE(g.HideView());
    // The key is the modality followed by DarkerORG. With nothing stored beforehand, 0 is recorded
    // for CT, where the mammogram test finds 1 for MG.
    EXPECT_EQ(orvoview::SettingToLong(store.values.at({u"Forms\\View", u"CTDarkerORG"})), 0);
}

TEST_F(FullScreenGlass, EightBitUsesTheDisplayCopyUnlessItIsRescaled) {
    clsMagnGlass g;
    source.cell.TakeNewImage(256, 256, 8);
    g.InitView(&glass, &source, true);
    g.LoadView(record);
    EXPECT_EQ(source.dibs, 1);
    // The slope is 1.0, which changes no value, yet it is enough to switch an 8-bit DICOM image to
    // the full-precision copy.
    source.cell.attributeValues[{0x00281053, 0}] = 1.0;  // Rescale Slope
    g.LoadView(record);
    EXPECT_EQ(source.duplicates, 1);
    record.SetLargeFT(orvoview::kFtJpg);
    g.LoadView(record);
    // The slope attribute is still set, but the record's file type decides first, so dibs goes
    // from 1 to 2.
    EXPECT_EQ(source.dibs, 2);  // not DICOM: display copy
    EXPECT_TRUE(g.HideView());
    EXPECT_TRUE(store.values.empty());  // no modality: nothing stored
}

TEST_F(FullScreenGlass, MammogramsDarkenTheSourceOnlyWhileTheGlassIsUp) {
    clsMagnGlass g;
    Modality(u"MG");
    g.InitView(&glass, &source, true);
    g.LoadView(record);
    g.ShowView();
    EXPECT_TRUE(glass.cell.visible);
    // Darkening lowers the top of the source's output range from 255 to 63, and leaving the glass
    // must put 255 back.
    EXPECT_EQ(source.outHigh, 63);
    EXPECT_TRUE(g.HideView());
    EXPECT_FALSE(glass.cell.visible);
    EXPECT_EQ(source.outHigh, 255);
    EXPECT_EQ(orvoview::SettingToLong(store.values.at({u"Forms\\View", u"MGDarkerORG"})), 1);
    // A stored 0 turns it off for mammograms.
    store.values[{u"Forms\\View", u"MGDarkerORG"}] = 0.0;
    clsMagnGlass off;
    off.InitView(&glass, &source, true);
    off.LoadView(record);
    EXPECT_EQ(source.outHigh, 255);
    // InitView was never called on this one, so there is no source to restore, and HideView
    // reports that with false.
    EXPECT_FALSE(clsMagnGlass().HideView());  // no glass bound
}

}  // namespace
