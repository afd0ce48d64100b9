// The series caption, the series album focus, the localizer menu and the
// reference lines of the other cells, through a fake localizer object;
// the overlay text of a viewer's cells.
#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>
#include <functional>
#include <map>

#include "orvoview/viewer/engine/SeriesCaption.h"
#include "orvoview/viewer/engine/ViewerTopText.h"
#include "orvoview/viewer/engine/frmView.h"
#include "platform/win32/qtapp.h"
#include "support/FakeViewerControls.h"
#include "toptext_support.h"

namespace {

using namespace toptext_test;
using orvoview::viewer::frmView;
using orvoview::viewer::ICell;
using orvoview::viewer::ViewerParts;

// Widths in pixels of a real font, as the form measures them.
struct QtMeasure : orvoview::viewer::ITextMeasure {
    // A QFont needs a running GUI application, so build this only after SetUp has passed
    // EnsureGuiApplication. The size is in points, which means the pixel widths also depend on the
    // screen's resolution.
    explicit QtMeasure(int pointSize) : font(QStringLiteral("DejaVu Sans")) { font.setPointSize(pointSize); }
    int32_t TextWidth(const String& text) override {
        return QFontMetrics(font).horizontalAdvance(QString::fromStdU16String(text));
    }
    QFont font;
};

// ShowLocalizer looks the image position up in `localizers` and leaves its outcome in `shown` and
// `tagIndex`, and LocalizerIndex and TagIndex then answer from those two. Asking LocalizerIndex
// for an entry before a successful ShowLocalizer, or past the end of the list, throws from at().
struct FakeScout : orvoview::viewer::IScout {
    std::map<int32_t, std::vector<int32_t>> localizers;  // image position -> its localizers
    int32_t tagIndex = 0, clears = 0;
    bool all = true;
    std::vector<int32_t> shown;
    std::vector<std::tuple<int32_t, ICell*, int32_t>> cuts;
    float lw = 0, lc = 0;
    bool ShowLocalizer(int32_t position, int32_t chosen, int32_t& count) override {
        auto it = localizers.find(position);
        if (it == localizers.end()) {
            // -1 goes with the false return. `shown` and `tagIndex` keep the values of the last
            // successful call, so after a failure only Clear brings the tag back to 0.
            count = -1;
            return false;
        }
        const auto& l = it->second;
        // A choice that is not in the list falls back to the last entry: with {1, 2}, choosing 0
        // gives 2 and choosing 1 gives 1. back() needs at least one entry, so a test must not
        // register an empty list.
        tagIndex = std::find(l.begin(), l.end(), chosen) != l.end() ? chosen : l.back();
        // The highest index, not the number of localizers: {1, 2} gives 1 and a single localizer
        // gives 0, which keeps -1 free for none.
        count = int32_t(l.size()) - 1;
        shown = l;
        return true;
    }
    void Clear() override { ++clears, tagIndex = 0; }
    bool DisplayAllLines() override { return all; }
    void SetDisplayAllLines(bool a) override { all = a; }
    int32_t TagIndex() override { return tagIndex; }
    int32_t LocalizerIndex(int32_t n) override { return shown.at(size_t(n)); }
    bool GetIntersectionLine(int32_t forslice, ICell& v, int32_t withslice) override {
        // Records the call and also puts a line on the cell, so a test can check which cells were
        // asked for a line as well as what each cell ends up holding.
        cuts.emplace_back(forslice, &v, withslice);
        v.AddScoutLine(0, 0, 10, 10, u"");
        return true;
    }
    void UpdateLW(float w, float c) override { lw = w, lc = c; }
    bool IfImageLocalizer(int32_t) override { return false; }
};

// The setters go through at(), so touching an item that was not loaded throws and fails the test.
// Load replaces whatever stands at the index with a blank, invisible, unticked item.
struct FakeLocalizerMenu : orvoview::viewer::ILocalizerMenu {
    struct Item {
        String caption, tag;
        bool visible = false, checked = false;
    };
    // The items a window's menu has from the start. Localizer items are loaded from index 100
    // upward, so they do not collide with these.
    std::map<int32_t, Item> items{{10, {}}, {15, {}}, {20, {}}, {30, {}}, {99, {}}};
    int32_t popups = 0;
    int32_t Count() override { return int32_t(items.size()); }
    void Load(int32_t i) override { items[i] = {}; }
    void Unload(int32_t i) override { items.erase(i); }
    void SetCaption(int32_t i, const String& c) override { items.at(i).caption = c; }
    void SetTag(int32_t i, const String& t) override { items.at(i).tag = t; }
    void SetVisible(int32_t i, bool v) override { items.at(i).visible = v; }
    void SetChecked(int32_t i, bool c) override { items.at(i).checked = c; }
    void Popup() override { ++popups; }
};

struct FakeCaption : orvoview::viewer::ICaptionButton {
    String caption;
    void SetCaption(const String& c) override { caption = c; }
};

// Calls are kept as text in one list, so a single comparison checks arguments and order together:
// "series 1 9" is series 1 of exam 9, and "focus" has to follow it.
struct FakeAlbum : orvoview::viewer::ISeriesAlbum {
    bool visible = true;
    std::vector<std::string> calls;
    bool Visible() override { return visible; }
    void SelectOneImageByID(int32_t id) override { calls.push_back("id " + std::to_string(id)); }
    void SelectOneImageBySeries(int32_t s, int32_t e) override {
        calls.push_back("series " + std::to_string(s) + " " + std::to_string(e));
    }
    void ShowFocus() override { calls.push_back("focus"); }
};

// A window whose images and cells the test sets directly.
struct TestView : frmView {
    using frmView::frmView;
    // Writes the form's protected state directly instead of loading a study. The active cell is 1
    // whatever cell number a test later passes to ShowLocalizerLines, and mnuLocalizer_Click
    // relies on that.
    void Setup(std::vector<orvoview::clsImage*> records, int16_t x, int16_t y) {
        mImage->Clear();
        for (auto* r : records) mImage->Add(*r);
        mViewNumX = x, mViewNumY = y;
        mHasExtras = true;
        mReferenceLine = true;
        mNewSeries = -2;
        mShowTopText = true;
        mActiveCell = 1;
    }
    // These return references so that a test can flip the flag between two calls on the same
    // window.
    bool& ReferenceLine() { return mReferenceLine; }
    bool& MultiExam() { return mMultiExam; }
    int32_t actions = 0;
    // Counts action 20 alone; other action numbers add nothing. The form's own handling does not
    // run.
    void ActionToAll(int32_t a) override { actions += a == 20; }
};

// Four cells in a 2 x 2 window over five records. The view holds plain pointers to the cells and
// the fakes, so it is declared last and is destroyed before them; the handles come first because
// the cells are built on them.
struct Localizer : ::testing::Test {
    orvo_test::FakeHandles handles;
    std::vector<std::unique_ptr<TextCell>> cells;
    FakeScout scout;
    FakeLocalizerMenu menu;
    FakeCaption caption;
    FakeAlbum album;
    orvo_test::FakeMenu series;
    std::unique_ptr<QtMeasure> measure;
    std::unique_ptr<TestView> view;

    void SetUp() override {
        // Has to come before QtMeasure, whose font needs the application. ASSERT leaves SetUp at
        // once if there is none.
        ASSERT_TRUE(orvo::EnsureGuiApplication());
        measure = std::make_unique<QtMeasure>(8);
        ViewerParts p;
        for (int i = 0; i < 4; ++i) {
            cells.push_back(std::make_unique<TextCell>(handles));
            // The fixture keeps ownership; the view receives only the pointer.
            p.cells.push_back(cells.back().get());
        }
        p.seriesMenu = &series;
        p.topTextParts.scout = &scout;
        p.topTextParts.localizerMenu = &menu;
        p.topTextParts.measure = measure.get();
        p.topTextParts.seriesCaption = &caption;
        p.topTextParts.seriesAlbum = &album;
        view = std::make_unique<TestView>(std::move(p));
        std::vector<std::shared_ptr<orvoview::clsImage>> recs;
        std::vector<orvoview::clsImage*> raw;
        for (int i = 1; i <= 5; ++i) {
            auto r = Record();
            // IDs run from 101 to 105 and differ from the positions 1 to 5, so mixing up the two
            // would show in a test.
            r->SetID(100 + i);
            r->SeriesNumber = i <= 2 ? 1 : 2;  // 1, 2: scouts of series 1; 3..5: series 2
            r->ImageNumber = i;
            r->ExamID = 9;
            // Window widths 801 to 805 tell the records apart: a width of 802 arriving at the
            // scout can only have come from image 2.
            r->TempWW = 800 + i, r->TempWC = 40;
            recs.push_back(r);
            raw.push_back(r.get());
        }
        // `raw` points into `recs`, which ends with SetUp. Tests therefore reach the records
        // through view->Images() afterwards.
        view->Setup(raw, 2, 2);
        // A cell's tag is the position of its image as text, so cell 1 shows image 2 and cell 4
        // shows image 5. Adding to the character works for single digits only.
        for (int i = 0; i < 4; ++i) cells[size_t(i)]->SetTag(orvoview::String(1, char16_t(u'2' + i)));  // images 2..5
        // Item 1 is just "-", so series 1 stands at index 2 and series 2 at index 3. A lookup that
        // took the series number for the index would pick the wrong caption.
        series.Load(1);
        series.SetCaption(1, u"-");
        series.Load(2);
        series.SetCaption(2, u"1: Scouts");
        series.Load(3);
        series.SetCaption(3, u"2: Abdomen with a long description that does not fit");
    }
    void TearDown() override {
        // The view goes first because it holds plain pointers to the cells cleared next.
        view.reset();
        for (auto& c : cells) c->Clear();
    }
};

TEST_F(Localizer, CaptionIsCutByMeasuredWidth) {
    QtMeasure m(8);
    EXPECT_EQ(orvoview::viewer::SeriesCaptionText(u"Series", u"1: Scouts", m), u"Series 1: Scouts");
    const String cut = orvoview::viewer::SeriesCaptionText(u"Series", u"2: Abdomen with a long description", m);
    // Guards the next lines: size() - 3 is unsigned and would wrap round to a huge number for a
    // shorter text.
    ASSERT_GE(cut.size(), 3u);
    EXPECT_EQ(cut.substr(cut.size() - 3), u"...");
    // The limit of 155 pixels applies to the text before the dots; the dots come on top of it.
    EXPECT_LE(m.TextWidth(cut.substr(0, cut.size() - 3)), 155);
    // Three more characters must go over the limit, so the head may fall short of 155 pixels by
    // less than the width of " de".
    EXPECT_GT(m.TextWidth(cut.substr(0, cut.size() - 3) + u" de"), 155);  // cut no further than needed
    // A font in which "Series" alone is too wide: the loop ends with an empty head.
    QtMeasure huge(200);
    // "Series" and the dots remain even when nothing of the item's own text fits. The next line
    // shows the dots appearing for an empty item text too, since the width of "Series" alone is
    // already over the limit.
    EXPECT_EQ(orvoview::viewer::SeriesCaptionText(u"Series", u"2: Abdomen", huge), u"Series ...");
    EXPECT_EQ(orvoview::viewer::SeriesCaptionText(u"Series", u"", huge), u"Series ...");
}

TEST_F(Localizer, SeriesCaptionAndAlbumFollowTheActiveImage) {
    view->TopText().ShowSeriesCaption(1);  // image 2, series 1
    EXPECT_EQ(caption.caption, u"Series 1: Scouts");
    // Series number first, then the record's exam, 9, and the focus only after the selection.
    EXPECT_EQ(album.calls, (std::vector<std::string>{"series 1 9", "focus"}));
    view->TopText().ShowSeriesCaption(2);  // image 3, series 2: a long caption
    EXPECT_EQ(caption.caption.substr(0, 10), u"Series 2: ");
    EXPECT_EQ(caption.caption.substr(caption.caption.size() - 3), u"...");
    // With several exams the item of the image's own exam counts.
    view->MultiExam() = true;
    // Two items now start with "1:", item 2 for exam 8 and item 4 for exam 9. The record's ExamID
    // is 9, so item 4 must win although item 2 comes first.
    series.SetTag(2, u"8");
    series.Load(4);
    series.SetCaption(4, u"1: Scouts of exam 9");
    series.SetTag(4, u"9");
    view->TopText().ShowSeriesCaption(1);
    EXPECT_EQ(caption.caption, u"Series 1: Scouts of exam 9");
}

// The steps build on one another: the menu items and scout lines left by one call are the starting
// point of the next, so the order of the blocks matters.
TEST_F(Localizer, MenuItemsAndReferenceLines) {
    scout.localizers[3] = {1, 2};  // image 3 (cell 2) has two scouts
    view->TopText().ShowLocalizerLines(2);
    // Image 3 has no choice of its own yet, its ActiveLocalizer being 0, so the fake falls back to
    // the last of {1, 2}.
    EXPECT_EQ(scout.tagIndex, 2);  // the last one listed
    EXPECT_EQ(view->actions, 1);
    // 802 is the window width of image 2, the localizer on show, and not the 803 of image 3 in the
    // cell.
    EXPECT_EQ(scout.lw, 802);
    // ASSERT, because operator[] below would otherwise quietly create the missing items and
    // compare blanks.
    ASSERT_TRUE(menu.items.count(100) && menu.items.count(101));
    // The caption is built from the localizer record's own series and image number, while the
    // index counts the localizers from 100.
    EXPECT_EQ(menu.items[100].caption, u"Localizer S:1 I:1");
    EXPECT_EQ(menu.items[101].caption, u"Localizer S:1 I:2");
    EXPECT_FALSE(menu.items[100].checked);
    EXPECT_TRUE(menu.items[101].checked);
    EXPECT_TRUE(menu.items[101].visible);
    // Reference lines on every other cell, cut by image 3.
    ASSERT_EQ(scout.cuts.size(), 3u);
    for (auto& [forslice, cell, withslice] : scout.cuts) EXPECT_EQ(forslice, 3);
    EXPECT_TRUE(cells[1]->scoutLines.empty());
    EXPECT_EQ(cells[0]->scoutLines.size(), 1u);

    // Choosing the first scout: kept for the series, ticked.
    view->TopText().mnuLocalizer_Click(100, u"1");  // the active cell is cell 1, image 2, series 1
    EXPECT_EQ(view->Images().Item(1)->ActiveLocalizer, 1);
    EXPECT_EQ(view->Images().Item(3)->ActiveLocalizer, 0);

    // Reference lines off: every cell loses its lines, none is drawn.
    view->ReferenceLine() = false;
    scout.cuts.clear();
    view->TopText().ShowLocalizerLines(2);
    EXPECT_TRUE(scout.cuts.empty());
    for (auto& c : cells) EXPECT_TRUE(c->scoutLines.empty());
    // Five fixed items and two localizers: switching the reference lines off does not touch the
    // menu.
    EXPECT_EQ(menu.Count(), 7);

    // No localizer: the view is cleared, the menu has its five fixed items.
    view->TopText().ShowLocalizerLines(3);
    EXPECT_EQ(menu.Count(), 5);
    EXPECT_GE(scout.clears, 1);

    // Right button: the tick on all lines or current line, then the menu.
    scout.all = false;
    // Button 1 must not open the menu; button 2 does.
    view->TopText().Localizer_MouseDown(1, 0, 0, 0);
    EXPECT_EQ(menu.popups, 0);
    view->TopText().Localizer_MouseDown(2, 0, 0, 0);
    EXPECT_EQ(menu.popups, 1);
    // With all lines off, item 20 loses its tick and item 30 gets it. The double click afterwards
    // brings the scout back to all lines.
    EXPECT_FALSE(menu.items[20].checked);
    EXPECT_TRUE(menu.items[30].checked);
    view->TopText().Localizer_DblClick();
    EXPECT_TRUE(scout.all);
}

// Stepping keeps the localizer items the last call loaded when they are the
// ones wanted again; after every step the menu holds exactly what a window
// showing the image for the first time loads.
TEST_F(Localizer, MenuItemsStayOnlyWhileTheyAreTheOnesWanted) {
    // Counts loads and unloads only, because they are what shows whether items were kept; the work
    // itself is passed on to the plain fake.
    struct CountingMenu : FakeLocalizerMenu {
        int32_t loads = 0, unloads = 0;
        void Load(int32_t i) override { ++loads, FakeLocalizerMenu::Load(i); }
        void Unload(int32_t i) override { ++unloads, FakeLocalizerMenu::Unload(i); }
    } counted;
    // A window over the fixture's cells and scout, showing copies of the records of `from`.
    auto window = [&](FakeLocalizerMenu& menu, TestView& from) {
        ViewerParts p;
        for (auto& c : cells) p.cells.push_back(c.get());
        p.topTextParts.scout = &scout;
        p.topTextParts.localizerMenu = &menu;
        auto made = std::make_unique<TestView>(std::move(p));
        std::vector<orvoview::clsImage*> records;
        for (int32_t i = 1; i <= from.Images().Count(); ++i) records.push_back(from.Images().Item(i).get());
        made->Setup(records, 2, 2);
        for (int32_t i = 1; i <= made->Images().Count(); ++i)  // a choice a copy does not take over
            made->Images().Item(i)->ActiveLocalizer = from.Images().Item(i)->ActiveLocalizer;
        return made;
    };
    auto owned = window(counted, *view);
    TestView& stepped = *owned;
    // Images 3 and 5 have the same list on purpose: moving between them must keep the items, while
    // moving to image 4 must not.
    scout.localizers[3] = {1, 2};
    scout.localizers[4] = {2};
    scout.localizers[5] = {1, 2};

    // `before` changes the records or the menu just ahead of the call, and `kept` says whether
    // that call may leave the menu without a single load or unload.
    struct Step {
        const char* what;
        int32_t cell;
        std::function<void()> before;
        bool kept;  // the items were already the wanted ones
    };
    // Each step starts from the menu the step before it left, so `kept` is true only in this
    // order. In the last step the wanted items are the same as before, but item 101 is gone from
    // the menu, so comparing the wanted items alone would not notice.
    const std::vector<Step> steps = {
        {"an image with two localizers", 2, [] {}, false},
        {"the same image again", 2, [] {}, true},
        {"another image with the same localizers", 4, [] {}, true},
        {"a localizer's record renumbered", 4,
         [&] {
             // The localizer list stays {1, 2}, yet the caption of item 100 has to change from S:1
             // I:1 to S:2 I:11, so the items may not be kept.
             stepped.Images().Item(1)->ImageNumber += 10;
             stepped.Images().Item(1)->SeriesNumber += 1;
         },
         false},
        {"the first localizer chosen for the series", 2,
         [&] {
             // Moves the tick from item 101 to item 100 while the captions stay the same; a
             // changed choice alone must count as a difference.
             for (int32_t i = 1; i <= stepped.Images().Count(); ++i) stepped.Images().Item(i)->ActiveLocalizer = 1;
         },
         false},
        {"an image with one localizer", 3, [] {}, false},
        {"an image without localizers", 1, [] {}, false},
        {"an image without localizers again", 1, [] {}, true},
        {"two localizers again", 2, [] {}, false},
        {"an item unloaded elsewhere", 2, [&] { counted.Unload(101); }, false},
    };
    for (const Step& st : steps) {
        st.before();
        // Reset after `before`, since the last step unloads an item there itself and that must not
        // count as work of the call.
        counted.loads = counted.unloads = 0;
        stepped.TopText().ShowLocalizerLines(st.cell);
        EXPECT_EQ(counted.loads + counted.unloads == 0, st.kept) << st.what;
        // A window of its own, with a menu that starts with its fixed items only.
        FakeLocalizerMenu fresh;
        // Runs after the stepped window, whose result already stands in `counted`, so the shared
        // scout being changed here does no harm. The temporary window ends with the statement,
        // before `fresh` does.
        window(fresh, stepped)->TopText().ShowLocalizerLines(st.cell);
        // Equal sizes together with the lookup of each fresh index below prove that both menus
        // hold the same set of items.
        ASSERT_EQ(counted.items.size(), fresh.items.size()) << st.what;
        for (const auto& [index, item] : fresh.items) {
            ASSERT_TRUE(counted.items.count(index)) << st.what << ": item " << index;
            const auto& got = counted.items.at(index);
            EXPECT_EQ(got.caption, item.caption) << st.what << ": item " << index;
            EXPECT_EQ(got.tag, item.tag) << st.what << ": item " << index;
            EXPECT_EQ(got.visible, item.visible) << st.what << ": item " << index;
            EXPECT_EQ(got.checked, item.checked) << st.what << ": item " << index;
        }
    }
}

TEST_F(Localizer, TheMammographyLabelSurvivesTheReferenceLines) {
    TextCell& mg = *cells[0];
    // View Position CC and Image Laterality R, with no view code sequence, so the label comes from
    // these two alone: R + CC.
    mg.Set(0x00185101, u"CS", u"CC");
    mg.Set(0x00200062, u"CS", u"R");
    view->cTopText.Add(u"Image.acrViewCode", 0, 1, u"", true);
    view->TopText().ShowCellTopText(1);
    // The label is held as a scout line of the cell. Removing the reference lines removes it as
    // well, so it has to be put back each time.
    ASSERT_EQ(mg.scoutLines.size(), 1u);
    EXPECT_EQ(mg.scoutLines[0].label, u"RCC");
    // Both cells' images need a localizer, as each of the two cells is passed to
    // ShowLocalizerLines in turn.
    scout.localizers[2] = {1};
    scout.localizers[3] = {1};
    view->TopText().ShowLocalizerLines(2);  // cell 1 gets a reference line and keeps its label
    // The label first, then the line added by the scout, which carries an empty label.
    ASSERT_EQ(mg.scoutLines.size(), 2u);
    EXPECT_EQ(mg.scoutLines[0].label, u"RCC");
    view->TopText().ShowLocalizerLines(1);  // the active cell: lines removed, label back
    ASSERT_EQ(mg.scoutLines.size(), 1u);
    EXPECT_EQ(mg.scoutLines[0].label, u"RCC");
}

TEST_F(Localizer, OverlayTextOfTheCellsAndTheFontIDPerCell) {
    view->cTopText.Add(u"Image.ImageNumber", 0, 1, u"Im", true);
    view->cTopText.rsFontName = u"Arial";
    view->cTopText.ID = 4;
    for (int c = 1; c <= 4; ++c) view->TopText().ShowCellTopText(c);
    // The second round must not set the font again. The font ID is remembered for each cell, so
    // each ends with exactly one setting; a single remembered ID for the window would miss cells 2
    // to 4.
    for (int c = 1; c <= 4; ++c) view->TopText().ShowCellTopText(c);
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(cells[size_t(c)]->Text(0, 1), u"Im " + orvoview::String(1, char16_t(u'2' + c)));
        EXPECT_EQ(cells[size_t(c)]->topFontSets, 1);
    }
    view->TopText().SetShowTopText(false);
    // Emptied by hand, so that any text found afterwards can only have been written by the call
    // with the overlay switched off.
    cells[0]->topTexts.clear();
    view->TopText().ShowCellTopText(1);
    EXPECT_TRUE(cells[0]->topTexts.empty());
}

}  // namespace
