// The localizer menu of a viewer window: the large window opened once and
// filled by the redraw that follows, and the choice of a localizer for a
// series reaching that exam's series only, through the window's own handler.
#include <gtest/gtest.h>

#include "orvoview/viewer/engine/viewer_support.h"
#include "orvoview/viewer/engine/ViewerTopText.h"
#include "orvoview/viewer/engine/frmView.h"
#include "orvoview/viewer/form/LocalizerMenu.h"
#include "orvoview/viewer/form/scout_support.h"
#include "orvoview/viewer/form/clsScout.h"
#include "platform/forms/Menu.h"
#include "platform/win32/qtapp.h"
#include "support/FakeCell.h"

using namespace orvoview;
using namespace orvoview::viewer;
using namespace scout_test;

namespace {

// A window whose image list the test sets: exams A (1) and B (2) both have a
// series 5; series 3 of exam A holds the localizers.
struct MenuView : frmView {
    using frmView::frmView;
    void Setup() {
        mImage->Clear();
        struct S {
            int32_t id, exam, series, number;
        };
        for (const S& s : {S{1, 1, 3, 1}, S{2, 1, 3, 2}, S{3, 1, 5, 1}, S{4, 1, 5, 2}, S{5, 2, 5, 1}, S{6, 2, 5, 2}}) {
            clsImage img;
            img.SetID(s.id);
            img.SetLargeFT(kFtDicom);
            img.ExamID = s.exam;
            img.SeriesNumber = s.series;
            img.SeriesID = s.series;
            img.ImageNumber = s.number;
            mImage->Add(img);
        }
        mViewNumX = 1, mViewNumY = 1;
        mHasExtras = true;
        mNewSeries = -2;
        mActiveCell = 1;
    }
    void ActionToAll(int32_t) override {}
};

class LocalizerMenuTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(orvo::EnsureGuiApplication());
        auto made = std::make_shared<RecordingCalc>();
        calc = made.get();
        scout = std::make_unique<clsScout>(*cache, [made] { return made; });
        ViewerParts parts;
        parts.cells.push_back(&cell);
        parts.topTextParts.scout = scout.get();
        view = std::make_unique<MenuView>(std::move(parts));
        view->Setup();
        scout->Fill(view->Images(), false);
        cell.TakeNewImage(16, 16, 16);
        cell.SetTag(u"3");  // image 3: exam A, series 5
        host.largeWindowOpen = [this] { return scout->SecondView; };
        host.openLargeWindow = [this] {
            ++opened;
            scout->SecondView = true;
        };
        host.linesClick = [this](int32_t item, const String& tag) {
            ++redraws;
            view->TopText().mnuLocalizer_Click(item, tag);
        };
    }
    void TearDown() override {
        view.reset();
        cell.Clear();
    }

    viewer_test::MemorySettings settings;
    std::unique_ptr<clsView> cache = std::make_unique<clsView>();
    RecordingCalc* calc = nullptr;
    std::unique_ptr<clsScout> scout;
    orvo_test::FakeHandles handles;
    orvo_test::FakeCell cell{handles};
    std::unique_ptr<MenuView> view;
    LocalizerMenuHost host;
    int32_t opened = 0, redraws = 0;
};

TEST_F(LocalizerMenuTest, TheLargeWindowOpensOnceAndEveryChoiceRedraws) {
    LocalizerMenuClick(host, kLocMenuLargeWindow, u"");
    LocalizerMenuClick(host, kLocMenuLargeWindow, u"");
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(redraws, 2);      // the redraw also fills the new window
    scout->SecondView = false;  // closed by the user
    LocalizerMenuClick(host, kLocMenuLargeWindow, u"");
    EXPECT_EQ(opened, 2);

    LocalizerMenuClick(host, 30, u"");
    EXPECT_FALSE(scout->DisplayAllLines());
    LocalizerMenuClick(host, 20, u"");
    EXPECT_TRUE(scout->DisplayAllLines());
}

TEST_F(LocalizerMenuTest, AChoiceReachesTheSeriesOfItsOwnExamOnly) {
    LocalizerMenuClick(host, 101, u"2");
    std::vector<int32_t> chosen;
    for (const ImagePtr& img : view->Images()) chosen.push_back(img->ActiveLocalizer);
    // Series 5 of exam A takes localizer 2; series 5 of exam B and series 3 keep none.
    EXPECT_EQ(chosen, (std::vector<int32_t>{0, 0, 2, 2, 0, 0}));
}

}  // namespace

namespace {

struct MenuHost : orvo::forms::Form {
    static orvo::forms::FormDesign Design() {
        orvo::forms::FormDesign d{u"frmMenuHost", 3000, 2000, {}, {}};
        AddLocalizerMenuDesign(d);
        return d;
    }
    MenuHost() : Form(Design()) {}
};

TEST(LocalizerMenuForm, TheFormsItemsLoadAndUnloadFromItem100) {
    ASSERT_TRUE(orvo::EnsureGuiApplication());
    auto form = orvo::forms::New<MenuHost>();
    form->Load();
    FormLocalizerMenu menu(*form);
    EXPECT_EQ(menu.Count(), 5);
    EXPECT_EQ(form->Get<orvo::forms::Menu>(u"mnuLocalizer", 20).Caption(), u"#4820");
    EXPECT_FALSE(form->Get<orvo::forms::Menu>(u"mnuLocalizerM").Visible());
    menu.Load(100);
    menu.SetCaption(100, u"Localizer S:3 I:1");
    menu.SetTag(100, u"1");
    menu.SetVisible(100, true);
    menu.SetChecked(100, true);
    EXPECT_EQ(menu.Count(), 6);
    const auto& item = form->Get<orvo::forms::Menu>(u"mnuLocalizer", 100);
    EXPECT_EQ(item.Caption(), u"Localizer S:3 I:1");
    EXPECT_EQ(item.Tag(), u"1");
    EXPECT_TRUE(item.Checked());
    menu.Unload(100);
    EXPECT_EQ(menu.Count(), 5);
    form->Unload();
}

}  // namespace
