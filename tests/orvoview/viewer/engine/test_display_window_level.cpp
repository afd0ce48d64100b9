// Window/level and LUT of the cells (the gray bar, its caption, the preset
// menu and the cells' events) and the per-image display state (window, LUT
// and drawing objects stored per image, series or for all images).
#include "orvoview/viewer/engine/GrayBarControl.h"
#include "orvoview/viewer/engine/ViewerTopText.h"
#include "orvoview/viewer/engine/ViewerTopTextColl.h"
#include "platform/forms/ControlRef.h"
#include "platform/forms/Form.h"
#include "platform/forms/Screen.h"
#include "platform/forms/core/Locale.h"
#include "platform/forms/core/Strings.h"
#include "display_support.h"

namespace {

using namespace display_test;

// 1: series 1, 16-bit; 2: series 1, 8-bit; 3, 4: series 2, 16-bit; 5: series 0, 8-bit.
std::vector<ImageSpec> Images() {
    return {{1, 1, 1, orvoview::kFtDicom, false, 400, 40, 1, u"a"},
            {2, 1, 1, orvoview::kFtDicom, false, 256, 128, 1, u"b"},
            {3, 2, 1, orvoview::kFtDicom, false, 400, 40, 1, u"c"},
            {4, 2, 1, orvoview::kFtDicom, false, 400, 40, 1, u"d"},
            {5, 0, 1, orvoview::kFtDicom, false, 256, 128, 1, u"e"}};
}

struct WindowLevel : ::testing::Test {
    MemorySettings store;
    ErrorBox box;
    FakeHandles handles;
    Registry registry;
    std::unique_ptr<Engine> e;
    void SetUp() override {
        e = std::make_unique<Engine>(handles, &registry, Images(), u"", std::vector<int32_t>{16, 8, 16, 16, 8});
    }
    void TearDown() override {
        e.reset();
        ExpectClean(handles);
        EXPECT_TRUE(box.shown.empty()) << (box.shown.empty() ? "" : orvo::forms::ToUtf8(box.shown[0]));
        orvo::forms::ResetUserLocale();
    }
};

TEST_F(WindowLevel, TheBarShowsTheStoredWindowOrTheFullRange) {
    struct Case {
        float low, high;
        int32_t tempWW, tempWC;
        float width, center;
    } cases[] = {
        {-1024, 3071, 0, 0, 4096, 1024}, {0, 255, 0, 0, 256, 128},        {0, 4094, 0, 0, 4095, 2047.5f},
        {-1024, 3071, 0, 40, 0, 40},     {-1024, 3071, 400, 40, 400, 40},
    };
    for (const Case& c : cases) {
        e->Cell(1).densityMin = c.low;
        e->Cell(1).densityMax = c.high;
        e->Cell(1).ww = 123;  // the cell keeps its own window
        e->Record(1).TempWW = c.tempWW;
        e->Record(1).TempWC = c.tempWC;
        e->Display().ShowLevelWidth();
        EXPECT_EQ(e->bar.min, int32_t(c.low));
        EXPECT_EQ(e->bar.max, int32_t(c.high));
        EXPECT_EQ(e->bar.width, c.width) << c.low << ".." << c.high;
        EXPECT_EQ(e->bar.center, c.center) << c.low << ".." << c.high;
        EXPECT_FALSE(e->bar.sentEvent) << "showing a window never echoes as a user change";
        EXPECT_EQ(e->Cell(1).ww, 123);
    }
}

TEST_F(WindowLevel, CaptionInTheUsersNumberFormat) {
    struct Case {
        wchar_t decimal;
        float ww, wc, parameter;
        int32_t type;
        const char16_t* before;
        const char16_t* after;
    } cases[] = {
        {L'.', 400, 40, 4, 1, u"", u"W: 400   C: 40   A: 4.00"},
        {L',', 400.5f, 40, 4, 1, u"", u"W: 400,5   C: 40   A: 4,00"},
        {L'.', 350, -20.5f, 0, 0, u"W: 1   C: 2   A: 3.00", u"W: 350   C: -20.5"},
        // A LUT change: width and centre 0 keep the window part.
        {L'.', 0, 0, 0, 0, u"W: 400   C: 40   A: 4.00", u"W: 400   C: 40"},
        {L'.', 0, 0, 2.5f, 1, u"W: 400   C: 40", u"W: 400   C: 40   A: 2.50"},
    };
    for (const auto& c : cases) {
        orvo::forms::LocaleFormats f;
        f.decimal = char16_t(c.decimal);
        f.thousands = c.decimal == L',' ? u'.' : u',';
        orvo::forms::SetUserLocale(f);
        e->caption.text = c.before;
        e->Display().ShowCaption(c.ww, c.wc, c.parameter, c.type);
        EXPECT_EQ(e->caption.text, c.after);
    }
}

TEST_F(WindowLevel, DraggingResettingAndLutChangesGoOutAsViewProperties) {
    e->options.selected = kAll;
    e->Cell(2).ww = 77;
    // Dragging to 255.5 / 127.5 sends 256 / 128; halves go to the even number.
    e->Display().GrayLevel_NewWindow(255.5f, 127.5f);
    EXPECT_EQ(e->Cell(1).ww, 256);
    EXPECT_EQ(e->Cell(1).wc, 128);
    EXPECT_EQ(e->Cell(3).ww, 256) << "All: every 16-bit cell";
    EXPECT_EQ(e->Cell(2).ww, 77) << "the 8-bit cell keeps its window";
    EXPECT_EQ(e->Record(4).TempWW, 256);
    EXPECT_EQ(e->caption.text, u"W: 256   C: 128");
    e->Display().GrayLevel_NewWindow(40.5f, 41.5f);
    EXPECT_EQ(e->Cell(1).ww, 40);
    EXPECT_EQ(e->Cell(1).wc, 42);
    // Bad input: a width of 0 and values outside the image's range pass without harm.
    e->Display().GrayLevel_NewWindow(0, 1e6f);
    EXPECT_EQ(e->Cell(1).wc, 1e6f);

    // Double click: every cell back to its record's default window.
    e->Display().GrayLevel_DblClick();
    EXPECT_EQ(e->Cell(1).ww, 400);
    EXPECT_EQ(e->Cell(2).ww, 256);
    EXPECT_FALSE(e->Record(1).DirtyWidthCenter);

    // A LUT change in the active cell: caption, then the other cells of its bit count.
    e->Cell(1).lutType = 1;
    e->Cell(1).lutParameter = 7;  // beyond the pseudo-colour tables 1 to 5: passed on as it is
    e->Display().VImage1_VOIChanged(1);
    EXPECT_EQ(e->caption.text, u"W: 400   C: 40   A: 7.00");
    EXPECT_EQ(e->Cell(4).lutType, 1);
    EXPECT_EQ(e->Cell(4).lutParameter, 7);
    EXPECT_EQ(e->Cell(2).lutType, 0);
    EXPECT_EQ(e->Record(3).LutType, 1);
    e->Display().VImage1_VOIChanged(2);  // not the active cell
    EXPECT_EQ(e->Cell(2).lutType, 0);

    // A user zoom in any cell sends the active cell's pan position.
    e->Cell(1).panX = 11;
    e->Cell(1).panY = 12;
    e->Display().VImage1_ZoomChanged(3, 2.0f);
    EXPECT_EQ(e->Cell(4).zoom, 2.0f);
    EXPECT_EQ(e->Cell(4).panX, 11);

    // With Selected and an empty active cell, a reset changes no cell and not the bar.
    e->options.selected = kSelected;
    e->view->ClearView(1, false);
    e->Cell(3).ww = 5;
    e->bar.calls = 0;
    e->Display().GrayLevel_DblClick();
    e->Display().SetDefaultGrayLevel(0);
    EXPECT_EQ(e->Cell(3).ww, 5);
    EXPECT_EQ(e->bar.calls, 0);
}

TEST_F(WindowLevel, PresetMenuIsResetOncePerModalityAndBitCount) {
    e->Cell(1).attributeValues[{0x00080060, 0}] = String(u"CT");
    e->presetMenu.Load(1);
    e->presetMenu.Load(2);
    e->Display().ResetWindowPresetMenu(1);
    EXPECT_EQ(e->presetMenu.Count(), 1);
    EXPECT_EQ(e->presetMenu.Caption(0), u"Default");
    e->presetMenu.Load(1);
    e->Display().ResetWindowPresetMenu(1);
    EXPECT_EQ(e->presetMenu.Count(), 2) << "same modality and bit count: no second reset";
    e->Display().ResetWindowPresetMenu(2);  // 8-bit
    EXPECT_EQ(e->presetMenu.Count(), 1);

    // The replay entry SetWindow grows and cuts the table; a negative index does nothing.
    auto& d = e->Display();
    d.SetWindow(3, 80, 35, u"F3");
    EXPECT_EQ(d.PresetWidths(), (std::vector<float>{0, 0, 0, 80}));
    EXPECT_EQ(d.PresetShortcuts()[2], u"");
    d.SetWindow(-1, 1, 1, u"x");
    EXPECT_EQ(d.PresetWidths().size(), 4u);
    d.SetWindow(1, 1500, -600, u"L");
    EXPECT_EQ(d.PresetCenters(), (std::vector<float>{0, -600}));
    d.mnuLevelWidth_Click(1);
    EXPECT_EQ(e->bar.width, 1500);
    EXPECT_TRUE(e->bar.sentEvent);
}

TEST_F(WindowLevel, StoredWindowsFollowScopeBitCountAndSeries) {
    struct Case {
        const char* name;
        int option;
        int32_t series, bits;
        bool all;
        std::vector<int32_t> changed;  // records that take width 1000
    } cases[] = {
        {"series 2, 16-bit", kSeries, 2, 16, false, {3, 4}},
        {"series 1 leaves its 8-bit image", kSeries, 1, 16, false, {1}},
        {"all: every 16-bit image", kAll, 7, 16, false, {1, 3, 4}},
        {"all: every 8-bit image", kAll, 7, 8, false, {2, 5}},
        {"protocol window with Selected still goes to all", kSelected, 0, 16, true, {1, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int k = 1; k <= 5; ++k) e->Display().ResetImageWidthCenter(k);
        e->options.selected = c.option;
        e->Display().StoreSeriesWidthCenter(c.series, 1000, 50, c.bits, c.all);
        for (int k = 1; k <= 5; ++k) {
            const bool in = std::count(c.changed.begin(), c.changed.end(), k) > 0;
            EXPECT_EQ(e->Record(k).TempWW == 1000, in) << "record " << k;
            EXPECT_EQ(e->Record(k).DirtyWidthCenter, in) << "record " << k;
        }
    }
    // Selected: the active cell's own window, rounded halves to even.
    e->options.selected = kSelected;
    e->Cell(1).ww = 300.5f;
    e->Cell(1).wc = 41.5f;
    e->Display().StoreSeriesWidthCenter(2, 1000, 50, 16, false);
    EXPECT_EQ(e->Record(1).TempWW, 300);
    EXPECT_EQ(e->Record(1).TempWC, 42);
    // Storing what a record holds leaves its flag as it was.
    e->Record(1).DirtyWidthCenter = false;
    e->Display().StoreImageWidthCenter(1, 300, 42, 16);
    EXPECT_FALSE(e->Record(1).DirtyWidthCenter);

    // Resets: Series with series 0 touches series 0 only; the all-images flag every record.
    e->options.selected = kSeries;
    for (int k = 1; k <= 5; ++k) e->Record(k).TempWW = 9;
    e->Display().ResetSeriesWidthCenter(0, false);
    EXPECT_EQ(e->Record(5).TempWW, 256);
    EXPECT_EQ(e->Record(1).TempWW, 9);
    e->options.selected = kSelected;
    e->Display().ResetSeriesWidthCenter(0, true);
    for (int k = 1; k <= 4; ++k) EXPECT_NE(e->Record(k).TempWW, 9);

    // LUT: Series and the bit count; no flag.
    e->options.selected = kSeries;
    e->Display().StoreSeriesLut(1, 2, 3.0f, 8);
    EXPECT_EQ(e->Record(2).LutType, 2);
    EXPECT_EQ(e->Record(1).LutType, 0);
    EXPECT_EQ(e->Record(5).LutType, 0);
    EXPECT_FALSE(e->Record(2).DirtyWidthCenter);
}

TEST_F(WindowLevel, DrawingObjectsAreStoredOnlyWhenTheyChanged) {
    e->Cell(1).objects = std::vector<uint8_t>{9, 8, 7};
    e->Display().StoreCellOverlay(1);
    EXPECT_FALSE(e->Record(1).Overlay.has_value());
    EXPECT_FALSE(e->Record(1).DirtyOverlay);
    e->Cell(1).dirty = true;
    e->Display().StoreCellOverlay(1);
    EXPECT_EQ(e->Record(1).Overlay, (std::vector<uint8_t>{9, 8, 7}));
    EXPECT_TRUE(e->Record(1).DirtyOverlay);
    EXPECT_FALSE(e->Cell(1).dirty);
}

// The form's own bar control: the window shows in it, and a drag on it goes out.
class frmBarHost : public orvo::forms::Form {
public:
    frmBarHost()
        : Form(orvo::forms::FormDesign{
              u"frmBarHost",
              4000,
              1000,
              {{u"ScaleMode", orvo::forms::vbPixels}},
              {{u"GrayLevel", &orvo::forms::Make<orvoview::VGrayLevel>, -1, 0, 0, 3000, 300, {}}}}) {}
    orvo::forms::Ctl<orvoview::VGrayLevel> GrayLevel{this, u"GrayLevel"};
};

TEST(DisplayBarControl, TheRealBarFollowsTheActiveCellAndItsDragGoesOut) {
    MemorySettings store;
    FakeHandles handles;
    orvo::forms::Screen().SetLogicalDpiForTesting(96);
    auto host = orvo::forms::New<frmBarHost>();
    host->Show();
    orvoview::VGrayLevel& control = *host->GrayLevel;
    control.InitProperties();
    orvoview::viewer::GrayBarControl bar(control);
    {
        Engine e(handles, nullptr, Images(), u"", {16, 8, 16, 16, 8}, &bar);
        bar.Connect(e.Display());
        e.options.selected = kAll;
        e.Cell(1).densityMin = -1024;
        e.Cell(1).densityMax = 3071;
        e.Display().ShowLevelWidth();
        EXPECT_EQ(control.WindowMin(), -1024);
        EXPECT_EQ(control.WindowMax(), 3071);
        EXPECT_EQ(control.WindowWidth(), 400);
        EXPECT_EQ(control.WindowCenter(), 40);
        control.SetLowHigh(-200, 300);  // as a drag ends: the bar raises NewWindow
        EXPECT_EQ(e.Cell(3).ww, 500);
        EXPECT_EQ(e.Cell(3).wc, 50);
        EXPECT_EQ(e.Record(4).TempWW, 500);
    }
    host->Unload();
    ExpectClean(handles);
}

}  // namespace

namespace {

// A refresh shows the image's overlay texts with the window the cell now has,
// each item sent to the cell once: built, then shown again with another window.
TEST_F(WindowLevel, ARefreshSendsEachOverlayTextOnceWithTheCellsWindow) {
    e->view->TopText().SetShowTopText(true);
    FailingCell& cell = e->Cell(1);
    for (const auto& [image, width] : {std::pair{1, 400}, {3, 400}, {1, 300}, {1, 250}}) {
        e->view->Images().Record(image).TempWW = width;
        const int32_t sends = cell.topTextSends;
        e->view->RefreshImage(image, 1);
        const orvoview::viewer::clsTopTextColl& texts = orvoview::viewer::TopTextOf(e->view->Images().Record(image));
        ASSERT_TRUE(texts.Full);
        EXPECT_EQ(cell.topTextSends - sends, texts.Count()) << image;
        EXPECT_EQ(orvo::forms::ToUtf8(cell.topTexts[{orvoview::viewer::qcBottomLeft, 1}]),
                  "WW: " + std::to_string(width) + "    WC: 40");
    }
}

}  // namespace
