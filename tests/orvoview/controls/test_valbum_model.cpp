// The album's behaviour on fake cells: filling and caching, scrolling,
// focus and reload, stored selection, mouse selection, menu and events.
#include <gtest/gtest.h>

#include "valbum_support.h"

using namespace album_test;

namespace {

struct Album {
    FakeView view;
    CountingThumbnails thumbs;
    AlbumModel model{view, thumbs};
    EventLog events{model};
    Album(int cols = 3, int rows = 2) { model.SetGrid(cols, rows); }
};

std::vector<int32_t> Tags(const AlbumModel& m) {
    std::vector<int32_t> t;
    for (int u = 1; u <= m.CellCount(); ++u) t.push_back(m.TagOf(u));
    return t;
}

std::vector<int32_t> SelectedOf(const clsImages& list) {
    std::vector<int32_t> s;
    for (int32_t i = 1; i <= list.Count(); ++i)
        if (list.Item(i)->Selected) s.push_back(i);
    return s;
}

TEST(VAlbumModel, TwelveImagesOnThreeByTwoScrollByRows) {
    Album a;
    a.model.ImagesCollection(MakeList(12));
    EXPECT_TRUE(a.model.ScrollEnabled());
    EXPECT_EQ(a.model.ScrollMax(), 2);
    EXPECT_EQ(a.view.plans.back().largeChange, 2);
    EXPECT_EQ(Tags(a.model), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
    a.model.ScrollChanged(2);
    EXPECT_EQ(Tags(a.model), (std::vector<int32_t>{7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(a.view.shown.size(), 6u);
}

TEST(VAlbumModel, SevenImagesLeaveTheLastCellsEmpty) {
    Album a;
    a.model.ImagesCollection(MakeList(7));
    EXPECT_EQ(a.model.ScrollMax(), 1);
    a.model.ScrollChanged(1);
    EXPECT_EQ(Tags(a.model), (std::vector<int32_t>{4, 5, 6, 7, 0, 0}));
    EXPECT_EQ(a.view.shown.count(5), 0u);
    EXPECT_EQ(a.view.shown.count(6), 0u);
}

TEST(VAlbumModel, AllFitOrEmptyDisablesTheBar) {
    Album a;
    a.model.ImagesCollection(MakeList(12));
    a.model.ScrollChanged(2);
    a.model.ImagesCollection(MakeList(5));
    EXPECT_FALSE(a.model.ScrollEnabled());
    EXPECT_EQ(a.model.Value(), 0);
    a.model.ImagesCollection(MakeList(0));
    EXPECT_FALSE(a.model.ScrollEnabled());
    EXPECT_TRUE(a.view.shown.empty());
    EXPECT_EQ(Tags(a.model), (std::vector<int32_t>(6, 0)));
}

TEST(VAlbumModel, EachThumbnailIsMadeOnceAndRefreshMakesItAgain) {
    Album a;
    a.model.ImagesCollection(MakeList(12));
    for (long v : {1L, 2L, 0L, 2L, 1L}) a.model.ScrollChanged(v);
    for (int id = 101; id <= 112; ++id) EXPECT_EQ(a.thumbs.reads[id], 1) << id;
    a.model.ScrollChanged(0);
    a.model.RefreshThumbnail(2);
    EXPECT_EQ(a.thumbs.reads[102], 2);
    EXPECT_EQ(a.thumbs.reads[101], 1);
    a.model.RefreshThumbnail(99);  // out of range: nothing
}

// A maker that fails on one image, as a broken control would.
class FailingThumbnails : public CountingThumbnails {
public:
    uint32_t MakeDib(clsImage& image, bool formView) override {
        if (image.ID() == 103) orvo::forms::Raise(5, u"ImageCache", u"broken");
        return CountingThumbnails::MakeDib(image, formView);
    }
};

TEST(VAlbumModel, OneCellsFailureDoesNotStopTheOthers) {
    FakeView view;
    FailingThumbnails thumbs;
    AlbumModel model(view, thumbs);
    model.SetGrid(3, 2);
    model.ImagesCollection(MakeList(6));
    EXPECT_EQ(view.shown.size(), 5u);
    EXPECT_EQ(view.shown.count(3), 0u);
    EXPECT_EQ(model.TagOf(3), 3);  // the cell still stands for its image
    EXPECT_EQ(thumbs.reads[106], 1);
}

TEST(VAlbumModel, RegridKeepsTheFirstRow) {
    Album a;
    a.model.ImagesCollection(MakeList(30));
    a.model.ScrollChanged(2);
    a.model.SetGrid(4, 2);  // 3 -> 4 columns at row 2: row Int(6 / 4) = 1
    EXPECT_EQ(a.model.Value(), 1);
    EXPECT_EQ(a.model.TagOf(1), 5);
}

TEST(VAlbumModel, ShowFocusScrollsByWholeRows) {
    Album a(4, 3);
    a.model.ImagesCollection(MakeList(40));
    a.model.ScrollChanged(3);
    ASSERT_EQ(a.model.TagOf(1), 13);
    a.model.Focus = 30;
    a.model.ShowFocus();
    EXPECT_EQ(a.model.Value(), 5);
    EXPECT_EQ(a.model.TagOf(1), 21);
    a.model.pHidden = true;
    a.model.Focus = 1;
    a.model.ShowFocus();
    EXPECT_EQ(a.model.Value(), 5);
}

TEST(VAlbumModel, SettingAListFocusesTheFirstImage) {
    Album a;
    a.model.ImagesCollection(MakeList(4));
    EXPECT_EQ(a.events.Take(), (std::vector<std::string>{"CurrentChange(1)", "CountChange(4)"}));
    a.model.ImagesCollection(MakeList(0));
    EXPECT_EQ(a.events.Take(), (std::vector<std::string>{"CurrentChange(0)", "CountChange(0)"}));
}

TEST(VAlbumModel, RefreshWithAnUnknownIdRaisesCurrentChangeTwice) {
    Album a;
    a.model.ImagesCollection(MakeList(12));
    a.model.ScrollChanged(2);
    a.model.SelectOneImage(9);
    a.events.Take();
    a.model.RefreshImagesCollection(999);
    EXPECT_EQ(a.events.Take(), (std::vector<std::string>{"CurrentChange(1)", "CurrentChange(1)", "CountChange(12)"}));
    EXPECT_EQ(a.model.Focus, 1);
    EXPECT_EQ(a.model.Value(), 0);
    EXPECT_EQ(a.model.FocusOnNewImageID, 0);
    a.model.RefreshImagesCollection(111);  // known: focused and brought onto the page
    EXPECT_EQ(a.model.Focus, 11);
    EXPECT_EQ(a.model.Value(), 2);
}

TEST(VAlbumModel, SelectOneImageBounds) {
    Album a;
    a.model.ImagesCollection(MakeList(5));
    a.events.Take();
    a.model.SelectOneImage(6);
    EXPECT_TRUE(a.events.Take().empty());
    a.model.SelectOneImage(0);
    EXPECT_EQ(a.events.Take(), (std::vector<std::string>{"CurrentChange(0)"}));
    a.model.SelectOneImageByID(104);
    EXPECT_EQ(a.model.Focus, 4);
    a.model.SelectOneImageByID(4);  // no such ID
    EXPECT_EQ(a.model.Focus, 4);
}

TEST(VAlbumModel, StoredSelectionBelongsToOneExam) {
    Album a;
    auto exam1 = MakeList(12);
    a.model.ImagesCollection(exam1);
    a.model.ScrollChanged(2);
    exam1->Item(8)->Selected = exam1->Item(10)->Selected = true;
    a.model.SelectOneImage(10);
    a.model.StoreSelection(true);
    // Another exam clears the stored state.
    auto other = MakeList(12, [](clsImage& img, int) { img.ExamID = 2; });
    a.model.ImagesCollection(other);
    EXPECT_EQ(a.model.Focus, 1);
    EXPECT_EQ(a.model.Value(), 0);
    EXPECT_EQ(a.model.StoredFocus(), 0);
    // Back to the first exam after storing again: only CountChange, stored row, then restore.
    a.model.ImagesCollection(exam1);
    a.model.ScrollChanged(2);
    a.model.SelectOneImage(10);
    a.model.StoreSelection(true);
    auto again = MakeList(12);
    a.events.Take();
    a.model.ImagesCollection(again);
    EXPECT_EQ(a.events.Take(), (std::vector<std::string>{"CountChange(12)"}));
    EXPECT_EQ(a.model.Value(), 2);
    a.model.StoreSelection(false);
    EXPECT_EQ(SelectedOf(*again), (std::vector<int32_t>{8, 10}));
    EXPECT_EQ(a.model.Focus, 10);
}

TEST(VAlbumModel, FocusAfterDeleteCases) {
    struct Case {
        std::vector<int32_t> selected;
        int32_t focus;
        int32_t chosenId;
    } cases[] = {
        {{}, 5, 104},         // last of five, nothing else selected: image 4
        {{2, 3, 4}, 3, 105},  // focused one selected: the next unselected
        {{3, 4, 5}, 5, 102},  // none after: the first unselected before
        {{2, 3}, 1, 101},     // focused one not selected stays
        {{1, 2, 3, 4, 5}, 3, 0},
        {{}, 1, 102},
    };
    for (const Case& c : cases) {
        Album a;
        auto list = MakeList(5);
        a.model.ImagesCollection(list);
        for (int32_t i : c.selected) list->Item(i)->Selected = true;
        a.model.Focus = c.focus;
        a.model.SetFocusAfterDelete();
        EXPECT_EQ(a.model.FocusOnNewImageID, c.chosenId) << c.focus;
    }
}

TEST(VAlbumModel, MouseSelectionRules) {
    Album a(4, 3);
    auto list = MakeList(10);
    a.model.AllowMultiSelect = true;
    a.model.ImagesCollection(list);
    list->Item(1)->Selected = true;
    a.model.SelectOneImage(3);
    a.events.Take();
    // Shift: range 3..7, image 1 stays selected.
    a.model.CellMouseDown(7, 1, 1);
    EXPECT_EQ(SelectedOf(*list), (std::vector<int32_t>{1, 3, 4, 5, 6, 7}));
    EXPECT_EQ(a.events.Take(),
              (std::vector<std::string>{"CurrentChange(7)", "SelectionChange(6)", "MouseDown(7,1,1)"}));
    // Ctrl on a selected image unselects it and focuses it.
    a.model.CellMouseDown(5, 1, 2);
    EXPECT_EQ(SelectedOf(*list), (std::vector<int32_t>{1, 3, 4, 6, 7}));
    EXPECT_EQ(a.model.Focus, 5);
    a.events.Take();
    // A right press keeps the selection and moves the focus.
    a.model.CellMouseDown(2, 2, 0);
    EXPECT_EQ(SelectedOf(*list).size(), 5u);
    EXPECT_EQ(a.events.Take(), (std::vector<std::string>{"CurrentChange(2)", "MouseDown(2,2,0)"}));
    // Shift+Ctrl is a plain press: the selection goes.
    a.model.CellMouseDown(4, 1, 3);
    EXPECT_TRUE(SelectedOf(*list).empty());
    EXPECT_EQ(a.events.Take(),
              (std::vector<std::string>{"SelectionChange(0)", "CurrentChange(4)", "MouseDown(4,1,3)"}));
    // An empty cell: the selection is cleared, the focus stays, no MouseDown.
    list->Item(2)->Selected = true;
    a.model.CellMouseDown(12, 1, 0);
    EXPECT_EQ(a.model.Focus, 4);
    EXPECT_EQ(a.events.Take(), (std::vector<std::string>{"SelectionChange(0)"}));
    // Double clicks, whatever keys: the cell's image; nothing on an empty cell.
    a.model.CellDblClick(6);
    a.model.CellDblClick(11);
    EXPECT_EQ(a.events.Take(), (std::vector<std::string>{"DblClick(6)"}));
}

TEST(VAlbumModel, WithoutMultiSelectShiftIsAPlainPress) {
    Album a;
    auto list = MakeList(6);
    a.model.ImagesCollection(list);
    a.events.Take();
    a.model.CellMouseDown(4, 1, 1);
    EXPECT_TRUE(SelectedOf(*list).empty());
    EXPECT_EQ(a.events.Take(),
              (std::vector<std::string>{"SelectionChange(0)", "CurrentChange(4)", "MouseDown(4,1,1)"}));
}

TEST(VAlbumModel, RightPressShowsTheMenuBeforeMouseDown) {
    Album a;
    a.model.AllowPopupMenu = true;
    a.model.ReadOnly = true;
    a.model.AllowMultiSelect = true;
    a.model.ImagesCollection(MakeList(6));
    a.events.Take();
    a.view.menuAnswer = 62;
    a.model.CellMouseDown(3, 2, 0);
    EXPECT_EQ(a.events.Take(), (std::vector<std::string>{"CurrentChange(3)", "PopupMenuClick(9)", "MouseDown(3,2,0)"}));
    a.view.menuAnswer = 1000 + 10;  // Select / All
    a.model.CellMouseDown(3, 2, 0);
    EXPECT_EQ(a.events.Take(), (std::vector<std::string>{"SelectionChange(6)", "MouseDown(3,2,0)"}));
    a.view.menuAnswer = 80;
    a.model.CellMouseDown(2, 2, 0);
    EXPECT_EQ(a.view.infoShown, 1);
    EXPECT_EQ(a.view.infoFocus, 2);
    // Read-only and empty: no menu at all.
    a.model.ImagesCollection(MakeList(0));
    const int before = a.view.menusShown;
    a.model.CellMouseDown(1, 2, 0);
    EXPECT_EQ(a.view.menusShown, before);
}

TEST(VAlbumModel, MenuMatrix) {
    struct Case {
        const char* name;
        bool readOnly, multi, import, images, dicom;
        std::vector<int> shown, disabled;
    } cases[] = {
        {"exam window", true, true, false, true, true, {10, 30, 40, 62, 65, 78, 80}, {}},
        {"exam window, not DICOM", true, true, false, true, false, {10, 30, 40, 62, 65, 80}, {}},
        {"editable, empty",
         false,
         false,
         false,
         false,
         false,
         {34, 35, 40, 50, 53, 54, 55, 58, 60, 62, 65, 80},
         {40, 54, 55, 62, 80}},
        {"import mode", true, false, true, true, false, {55, 65, 80}, {}},
    };
    for (const Case& c : cases) {
        AlbumMenuInput in;
        in.readOnly = c.readOnly;
        in.allowMultiSelect = c.multi;
        in.importImage = c.import;
        in.hasImages = c.images;
        in.focusSet = c.images;
        in.focusIsDicom = c.dicom;
        const AlbumMenu m = PrepareAlbumMenu(in);
        std::vector<int> shown, disabled;
        for (const auto& [i, item] : m) {
            if (item.shown) shown.push_back(i);
            if (item.shown && !item.enabled) disabled.push_back(i);
        }
        EXPECT_EQ(shown, c.shown) << c.name;
        EXPECT_EQ(disabled, c.disabled) << c.name;
    }
    // Import mode hides Copy and Export for good.
    AlbumMenuInput in;
    in.importImage = true;
    AlbumMenu m = PrepareAlbumMenu(in);
    in.importImage = false;
    m = PrepareAlbumMenu(in, m);
    EXPECT_FALSE(m[40].shown);
    EXPECT_FALSE(m[62].shown);
    // Delete from Report follows the focused image's report flag.
    in.hasImages = in.focusSet = true;
    EXPECT_FALSE(PrepareAlbumMenu(in)[54].enabled);
    in.focusInReport = true;
    EXPECT_TRUE(PrepareAlbumMenu(in)[54].enabled);
}

TEST(VAlbumModel, ListDeletionReloadsTheAlbum) {
    Album a;
    auto list = MakeList(8);
    a.model.ImagesCollection(list);
    list->Item(2)->Selected = true;
    a.model.Focus = 2;
    a.model.SetFocusAfterDelete();
    a.events.Take();
    list->DeleteImage(1, true, 2);
    const auto log = a.events.Take();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "CountChange(7)");
    EXPECT_EQ(a.model.Focus, 2);  // the image after the deleted one, now at 2
}

// A view whose cells move with their pictures when whole rows scroll.
class ShiftingView : public FakeView {
public:
    int cells = 0;  // the grid's cells
    int loads = 0;
    void ShowCell(int cell, uint32_t dib, bool fresh) override {
        ++loads;
        FakeView::ShowCell(cell, dib, fresh);
    }
    bool ShiftCells(int d) override {
        std::map<int, uint32_t> moved;
        for (const auto& [cell, dib] : shown) {
            if (cell > cells) {  // hidden past the grid: stays where it is
                moved[cell] = dib;
                continue;
            }
            int to = cell - d;
            if (to < 1) to += cells;  // the control goes round to the other end, picture and all
            else if (to > cells) to -= cells;
            moved[to] = dib;
        }
        shown = moved;
        return true;
    }
    bool HoldsPicture(int cell) const override { return shown.count(cell) != 0; }
};

// Scrolling by fewer rows than shown loads only the rows that come into
// view; whatever happens to the list, the grid or a thumbnail in between,
// every cell ends with its own image's picture.
TEST(VAlbumModel, RowsStillOnShowKeepTheirPicturesWhileScrolling) {
    ShiftingView view;
    CountingThumbnails thumbs;
    AlbumModel model{view, thumbs};
    model.SetGrid(3, 3);
    view.cells = 9;
    auto list = MakeList(20);
    model.ImagesCollection(list);
    struct Step {
        const char* what;
        std::function<void()> act;
        int loads;  // -1: any
    };
    const Step steps[] = {
        {"one row down", [&] { model.ScrollChanged(1); }, 3},
        {"two rows down", [&] { model.ScrollChanged(3); }, 6},
        {"to the last rows, which are not full", [&] { model.ScrollChanged(4); }, 2},
        {"one row up", [&] { model.ScrollChanged(3); }, 3},
        {"as many rows as shown", [&] { model.ScrollChanged(0); }, 9},
        {"a thumbnail made anew", [&] { model.RefreshThumbnail(5); }, 1},
        {"the same place again", [&] { model.ScrollChanged(0); }, 0},
        {"by focus",
         [&] {
             model.Focus = 12;
             model.ShowFocus();
         },
         3},
        {"another list",
         [&] {
             list = MakeList(20);
             model.ImagesCollection(list);
         },
         9},
        {"one row down in it", [&] { model.ScrollChanged(1); }, 3},
        {"a narrower grid",
         [&] {
             model.SetGrid(2, 3);
             view.cells = 6;
         },
         -1},
        {"one row down in it", [&] { model.ScrollChanged(model.Value() + 1); }, 2},
    };
    for (const Step& s : steps) {
        view.loads = 0;
        s.act();
        if (s.loads >= 0) {
            EXPECT_EQ(view.loads, s.loads) << s.what;
        }
        for (int u = 1; u <= model.CellCount(); ++u) {
            const int32_t i = model.TagOf(u);
            if (i == 0) {
                EXPECT_EQ(view.shown.count(u), 0u) << s.what << " cell " << u;
                continue;
            }
            ASSERT_EQ(view.shown.count(u), 1u) << s.what << " cell " << u;
            EXPECT_EQ(view.shown[u], list->Item(i)->Dib) << s.what << " cell " << u << " image " << i;
        }
    }
}

// Pictures made ahead while idle: the next page first, then the one before,
// one a call and none further; a scroll shows them as first showings without
// reading their files, a thumbnail made anew is read again, and another list
// is never given the old list's pictures.
TEST(VAlbumModel, PicturesMadeAheadAreTheNeighbouringPagesOwn) {
    Album a(3, 2);
    auto list = MakeList(30);
    a.model.ImagesCollection(list);
    a.model.ScrollChanged(2);  // images 7 to 12 shown
    EXPECT_GT(a.view.aheadWanted, 0);
    std::vector<int32_t> made;
    for (int n = 0; n < 40; ++n) {
        std::vector<uint32_t> before;
        for (int32_t i = 1; i <= list->Count(); ++i) before.push_back(list->Item(i)->Dib);
        if (!a.model.MakeAhead()) break;
        for (int32_t i = 1; i <= list->Count(); ++i)
            if (!before[size_t(i - 1)] && list->Item(i)->Dib) made.push_back(i);
    }
    // 1 to 6 were shown by the first fill: the next page alone is made, in order.
    EXPECT_EQ(made, (std::vector<int32_t>{13, 14, 15, 16, 17, 18}));

    a.model.RefreshThumbnail(14);  // its file was written again
    const auto readsBefore = a.thumbs.reads;
    a.view.fresh.clear();
    a.model.ScrollChanged(4);  // images 13 to 18
    for (int u = 1; u <= 6; ++u) {
        const int32_t i = a.model.TagOf(u);
        EXPECT_EQ(a.view.shown[u], list->Item(i)->Dib) << "cell " << u;
        EXPECT_TRUE(a.view.fresh[u]) << "cell " << u;
        EXPECT_EQ(a.thumbs.reads[100 + i], readsBefore.at(100 + i) + (i == 14 ? 1 : 0)) << "image " << i;
    }

    // Another list of other images, at once: only its own pictures, made as needed.
    const auto oldReads = a.thumbs.reads;
    auto other = MakeList(30, [](clsImage& img, int i) { img.SetID(500 + i); });
    a.model.ImagesCollection(other);
    while (a.model.MakeAhead()) {}
    for (int u = 1; u <= a.model.CellCount(); ++u) {
        const int32_t i = a.model.TagOf(u);
        ASSERT_GT(i, 0);
        EXPECT_EQ(a.view.shown[u], other->Item(i)->Dib) << "cell " << u;
        EXPECT_NE(other->Item(i)->Dib, 0u);
    }
    for (int32_t i = 1; i <= 30; ++i) EXPECT_LE(a.thumbs.reads[500 + i], 1) << "image " << i;
    for (const auto& [id, n] : oldReads) EXPECT_EQ(a.thumbs.reads[id], n) << "old image " << id;
}

// Each fill names the two rows each side of the shown ones whose pictures are
// still to be made, the next first, for their files to be read meanwhile.
TEST(VAlbumModel, AFillNamesTheRowsBesideItsOwnToBeReadAhead) {
    Album a(3, 2);
    a.model.ImagesCollection(MakeList(30));
    const struct {
        long row;
        std::vector<int32_t> named;
    } steps[] = {
        {2, {113, 114, 115, 116, 117, 118}},  // 7 to 12 shown; 1 to 6 were made by the first fill
        {3, {116, 117, 118, 119, 120, 121}},  // 13 to 15 made by this fill
        {8, {124, 123, 122, 121, 120, 119}},  // the last rows: the ones before alone
        {7, {121, 120, 119, 118, 117, 116}},  // 28 to 30 made
        {1, {}},                              // all made
    };
    for (const auto& s : steps) {
        a.model.ScrollChanged(s.row);
        ASSERT_FALSE(a.thumbs.readAhead.empty());
        EXPECT_EQ(a.thumbs.readAhead.back(), s.named) << "row " << s.row;
    }
}

// A picture made ahead marks one first showing of that very picture: one
// dropped and made again (ahead, or by another album over the same records)
// leaves no second mark and no mark on the new picture's showings.
TEST(VAlbumModel, AMadeAheadMarkOutlivesNoDroppedPicture) {
    struct Case {
        const char* what;
        bool againAhead;          // made again ahead; else made by someone else
        std::vector<bool> fresh;  // image 13's showings on page 4, each after paging away and back
    };
    const Case cases[] = {
        {"made ahead again", true, {true, false}},
        {"made again elsewhere", false, {false, false}},
    };
    for (const Case& c : cases) {
        Album a(3, 2);
        auto list = MakeList(30);
        a.model.ImagesCollection(list);
        a.model.ScrollChanged(2);
        while (a.model.MakeAhead()) {}
        clsImage& img = *list->Item(13);
        ASSERT_NE(img.Dib, 0u) << c.what;
        GlobalFree(HGLOBAL(img.Dib));
        img.Dib = 0;
        if (c.againAhead) EXPECT_TRUE(a.model.MakeAhead()) << c.what;
        else img.Dib = a.thumbs.MakeDib(img, false);
        ASSERT_NE(img.Dib, 0u) << c.what;
        for (size_t k = 0; k < c.fresh.size(); ++k) {
            a.model.ScrollChanged(4);
            ASSERT_EQ(a.model.TagOf(1), 13) << c.what;
            EXPECT_EQ(a.view.shown[1], img.Dib) << c.what << " showing " << k;
            EXPECT_EQ(a.view.fresh[1], c.fresh[k]) << c.what << " showing " << k;
            a.model.ScrollChanged(2);
        }
    }
}

// Import and print preview pictures, and a hidden album's, are neither made
// nor read ahead.
TEST(VAlbumModel, NoPicturesAheadWhereTheyDependOnTheMoment) {
    for (int mode = 0; mode < 3; ++mode) {
        Album a(3, 2);
        a.model.pImportImage = mode == 0;
        a.model.pPrintPreview = mode == 1;
        a.model.pHidden = mode == 2;
        a.model.ImagesCollection(MakeList(30));
        const auto reads = a.thumbs.reads;
        EXPECT_FALSE(a.model.MakeAhead()) << "mode " << mode;
        EXPECT_EQ(a.thumbs.reads, reads) << "mode " << mode;
        for (const auto& named : a.thumbs.readAhead) EXPECT_TRUE(named.empty()) << "mode " << mode;
    }
}

// An event loop run while a picture is made (a fill's or one made ahead)
// makes none ahead inside it.
TEST(VAlbumModel, NoPictureAheadInsideAnotherPicturesMaking) {
    struct Nesting : CountingThumbnails {
        AlbumModel* model = nullptr;
        int nestedMade = 0;
        uint32_t MakeDib(clsImage& image, bool formView) override {
            if (model && model->MakeAhead()) ++nestedMade;
            return CountingThumbnails::MakeDib(image, formView);
        }
    };
    FakeView view;
    Nesting thumbs;
    AlbumModel model{view, thumbs};
    thumbs.model = &model;
    model.SetGrid(3, 2);
    model.ImagesCollection(MakeList(30));
    EXPECT_TRUE(model.MakeAhead());
    EXPECT_EQ(thumbs.nestedMade, 0);
    for (const auto& [id, n] : thumbs.reads) EXPECT_EQ(n, 1) << "image " << id;
}

}  // namespace
