// Paging: pages turned with the buttons, images chosen in the album, one
// series per cell (also of several exams), and the buttons' state.
#include "test_grid_fixture.h"

namespace {

using namespace grid_test;

TEST_F(GridWindow, TenImagesInTwoByTwoPageWithTheButtons) {
    Open(10, 1, 2, 2);
    struct Step {
        int32_t button;  // cmdMove index: 0 next, 1 previous
        std::vector<String> tags;
        bool prev, next;
    };
    EXPECT_EQ(Tags(), T({u"1", u"2", u"3", u"4"}));
    EXPECT_FALSE(move.enabled[1]);
    EXPECT_TRUE(move.enabled[0]);
    const Step steps[] = {
        {0, T({u"5", u"6", u"7", u"8"}), true, true},  {0, T({u"9", u"10", u"", u""}), true, false},
        {0, T({u"9", u"10", u"", u""}), true, false},  // next is disabled: nothing
        {1, T({u"5", u"6", u"7", u"8"}), true, true},  {1, T({u"1", u"2", u"3", u"4"}), false, true},
        {1, T({u"1", u"2", u"3", u"4"}), false, true},
    };
    for (const Step& s : steps) {
        Grid().cmdMove_Click(s.button);
        EXPECT_EQ(Tags(), s.tags);
        EXPECT_EQ(move.enabled[1], s.prev);
        EXPECT_EQ(move.enabled[0], s.next);
    }
}

TEST_F(GridWindow, AfterAPageTurnTheSameCellStaysActiveWhenItShowsAnImage) {
    Open(10, 1, 2, 2);
    view->mActiveCell = 4;
    Grid().cmdMove_Click(0);
    EXPECT_EQ(view->ActiveCell(), 4);
    EXPECT_TRUE(Cell(4).selectionVisible);
    Grid().cmdMove_Click(0);  // 9, 10: cell 4 is empty
    EXPECT_EQ(view->ActiveCell(), 1);
    EXPECT_FALSE(Cell(4).selectionVisible);
    EXPECT_EQ(album.shown, (std::vector<int32_t>{9, 10}));
}

TEST_F(GridWindow, AlbumClicksShowAnImageOrAPage) {
    Open(10, 1, 2, 2);
    // Left click on 7: the active cell only.
    Grid().VAlbum1_MouseDown(7, 1, 0);
    EXPECT_EQ(Tags(), T({u"7", u"2", u"3", u"4"}));
    EXPECT_EQ(album.focus, 7);
    // Right click on 7: the page 7 to 10 with cell 1 active.
    Grid().VAlbum1_MouseDown(7, 2, 0);
    EXPECT_EQ(Tags(), T({u"7", u"8", u"9", u"10"}));
    EXPECT_EQ(view->ActiveCell(), 1);
    EXPECT_FALSE(move.enabled[0]);
    // Right click on 10: image 10 in cell 1, the others emptied.
    Grid().VAlbum1_MouseDown(10, 2, 0);
    EXPECT_EQ(Tags(), T({u"10", u"", u"", u""}));
    for (int i = 2; i <= 4; ++i) EXPECT_FALSE(Cell(i).IsImage());
    // A press with no thumbnail focused, or past the list, changes nothing.
    Grid().VAlbum1_MouseDown(0, 1, 0);
    Grid().VAlbum1_MouseDown(11, 2, 0);
    EXPECT_EQ(Tags(), T({u"10", u"", u"", u""}));
}

TEST_F(GridWindow, APagePastTheLastImageShowsTheLastWholePage) {
    Open(10, 1, 2, 2);
    Grid().ShowImagePage(false, 50);
    EXPECT_EQ(Tags(), T({u"9", u"10", u"", u""}));
    EXPECT_FALSE(move.enabled[0]);
}

TEST_F(GridWindow, SeriesPagesShowOneSeriesPerCell) {
    struct Case {
        const char* name;
        int32_t count;
        std::function<int32_t(int32_t)> series, exam;
        bool multiExam;
        std::vector<String> tags;
    };
    const std::vector<Case> cases = {
        {"five series", 10, [](int32_t i) { return (i + 1) / 2; }, nullptr, false, T({u"1", u"3", u"5", u"7"})},
        {"three series", 6, [](int32_t i) { return (i + 1) / 2; }, nullptr, false, T({u"1", u"3", u"5", u""})},
        // Series 1 of exam 1, then series 1 and 2 of exam 2: equal numbers of two exams are two series.
        {"two exams with equal series numbers", 6, [](int32_t i) { return i <= 4 ? 1 : 2; },
         [](int32_t i) { return i <= 2 ? 1 : 2; }, true, T({u"1", u"3", u"5", u""})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.count, 1, 2, 2, c.series, c.exam, c.multiExam);
        view->mActiveCell = 3;
        Grid().MoveImage(1, 2, -1, 0, 0);
        EXPECT_EQ(Tags(), c.tags);
        EXPECT_EQ(view->ActiveCell(), 1);
        EXPECT_FALSE(Cell(3).selectionVisible);
        EXPECT_TRUE(Cell(1).selectionVisible);
        Close();
    }
}

// The localizer object: images 3 and 4 are localizers; it draws no lines.
struct TwoLocalizers : orvoview::viewer::IScout {
    bool ShowLocalizer(int32_t, int32_t, int32_t& count) override { return count = 0, false; }
    void Clear() override {}
    bool DisplayAllLines() override { return false; }
    void SetDisplayAllLines(bool) override {}
    int32_t TagIndex() override { return 0; }
    int32_t LocalizerIndex(int32_t) override { return 0; }
    bool GetIntersectionLine(int32_t, orvoview::viewer::ICell&, int32_t) override { return false; }
    void UpdateLW(float, float) override {}
    bool IfImageLocalizer(int32_t id) override { return id == 3 || id == 4; }
};

TEST_F(GridWindow, SeriesPagesPassOverLocalizerSeriesAndStartAtAChosenSeries) {
    static TwoLocalizers localizers;  // outlives the window, which closes after the test
    scout = &localizers;
    Open(8, 1, 2, 2, [](int32_t i) { return (i + 1) / 2; });
    view->mHasExtras = true;
    Grid().MoveImage(1, 2, -1, 0, 0);
    EXPECT_EQ(Tags(), T({u"1", u"5", u"7", u""}));
    Grid().MoveImage(1, 2, 3, 1, 0);  // from series 3 on
    EXPECT_EQ(Tags(), T({u"5", u"7", u"", u""}));
}

// Records the stack steps of every cell in place of taking them.
struct StackSteps : TestView {
    using TestView::TestView;
    std::vector<int32_t> steps;
    void MoveStackImageAll(int32_t index, int32_t) override { steps.push_back(index); }
};

TEST_F(GridWindow, WithTheStackToolTheButtonsStepTheStacks) {
    OpenOn<StackSteps>();
    Open(10, 1, 2, 2);
    const std::vector<int32_t>& steps = ViewAs<StackSteps>().steps;
    toolbar.down[40] = true;
    Grid().cmdMove_Click(0);
    Grid().cmdMove_Click(1);
    EXPECT_EQ(steps, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(Tags(), T({u"1", u"2", u"3", u"4"}));
}

TEST_F(GridWindow, AViewOfOneImageHasNowhereToPage) {
    Open(1, 1, 2, 2);
    EXPECT_EQ(Tags(), T({u"1", u"", u"", u""}));
    EXPECT_FALSE(move.enabled[0]);
    EXPECT_FALSE(move.enabled[1]);
    Grid().cmdMove_Click(0);
    Grid().cmdMove_Click(1);
    EXPECT_EQ(Tags(), T({u"1", u"", u"", u""}));
    const int32_t decodes = decoder.decodes;
    Grid().ShowImageAndFocus(1, true, false);  // a single image without force: nothing
    EXPECT_EQ(decoder.decodes, decodes);
    Grid().MoveImage(0, 1);  // no image chosen
    EXPECT_EQ(Tags(), T({u"1", u"", u"", u""}));
}

}  // namespace

namespace {

using namespace grid_test;

TEST_F(GridWindow, InVideoModeTheButtonsStepOneImageByTheAlbumsFocus) {
    Open(3, 1, 1, 1);
    view->mVideo = true;
    Grid().ShowImageAndFocus(3, true, false);
    EXPECT_EQ(player.tag, u"3");
    EXPECT_EQ(album.focus, 3);
    EXPECT_FALSE(move.enabled[0]);
    EXPECT_TRUE(move.enabled[1]);
    Grid().cmdMove_Click(0);  // disabled: nothing
    EXPECT_EQ(player.tag, u"3");
    Grid().cmdMove_Click(1);
    EXPECT_EQ(player.tag, u"2");
    EXPECT_EQ(album.focus, 2);
    EXPECT_TRUE(move.enabled[0]);
    Grid().VAlbum1_MouseDown(1, 1, 0);  // a thumbnail shows its video
    EXPECT_EQ(player.tag, u"1");
    EXPECT_FALSE(move.enabled[1]);
    view->mVideo = false;
}

}  // namespace
