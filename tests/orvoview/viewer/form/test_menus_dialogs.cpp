// The unsharp-mask, resample and view-setup dialogs: where they start, the
// preview, boxes that refuse letters, 0 and negative sizes, the aspect
// rule, and what OK and Cancel leave in the settings.
#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <cstdlib>

#include "measure_support.h"
#include "orvoview/viewer/engine/clsView.h"
#include "orvoview/viewer/form/ViewerMenusForm.h"
#include "orvoview/viewer/form/clsMeasures.h"
#include "orvoview/viewer/form/frmResample.h"
#include "orvoview/viewer/form/frmUnsharpMask.h"
#include "orvoview/viewer/form/frmViewSetup.h"
#include "platform/forms/Menu.h"
#include "resources/Pictures.h"

namespace {

using namespace measure_test;
using namespace orvo::forms;
using orvoview::viewer::clsView;
using orvoview::viewer::frmResample;
using orvoview::viewer::frmSetSize;
using orvoview::viewer::frmUnsharpMask;

// Each test gets its own memory store, made before SetUp runs, so what one dialog stores cannot
// become the starting values of another test.
class MenuDialogs : public ::testing::Test {
protected:
    void SetUp() override { EnsureFormsReady(); }
    MemorySettings store;
};

// The dialog is driven without a modal loop: Prepare fills it, Press(0) is OK, Press(1) is Cancel,
// and Finish gives the result. The first dialog is cancelled and the second confirmed.
TEST_F(MenuDialogs, UnsharpMaskStartsFromTheCellOrTheLastAmountAndPreviews) {
    clsMeasures m;
    m.UnsharpMask = 75;
    std::vector<int32_t> previews;
    {
        auto form = New<frmUnsharpMask>(m, [&](int32_t s) { previews.push_back(s); });
        form->Prepare(0);
        EXPECT_EQ(form->Slider1->Value(), 75) << "a cell at sharpness 0 starts from the last amount";
        EXPECT_EQ(form->Caption(), u"Unsharp mask");
        form->Slider1->Value(300);
        // The preview is called as the slider moves, before any button is pressed.
        EXPECT_EQ(previews.back(), 300);
        EXPECT_EQ(form->Label1->Caption(), u"Sharpness: 300");
        form->Press(1);
        // Cancel returns -1 because 0 is a valid sharpness, as the second dialog shows. A caller
        // must compare with -1 and not test for zero.
        EXPECT_EQ(form->Finish(), -1);
        EXPECT_EQ(m.UnsharpMask, 75);
        EXPECT_FALSE(m.bStore);
    }
    {
        auto form = New<frmUnsharpMask>(m, [&](int32_t s) { previews.push_back(s); });
        form->Prepare(120);
        // The cell's own sharpness of 120 wins over the remembered 75.
        EXPECT_EQ(form->Slider1->Value(), 120);
        form->Slider1->Value(0);
        form->Press(0);
        EXPECT_EQ(form->Finish(), 0);
        EXPECT_EQ(m.UnsharpMask, 0) << "the stored default becomes 0";
        EXPECT_TRUE(m.bStore) << "kept at program end";
    }
}

TEST_F(MenuDialogs, ResampleKeepsTheAspectAndRefusesSizesThatAreNone) {
    // The typed side is scaled by the image's other side over its own: 256 * 400 / 512 = 200.
    EXPECT_EQ(frmResample::AspectSide(256, 512, 400), 200);
    // The fraction goes before the multiplication: 100 * 512 / 400 = 128, whereas 100.9 would have
    // given 129.
    EXPECT_EQ(frmResample::AspectSide(100.9, 400, 512), 128) << "whole parts, rounded down";
    EXPECT_EQ(frmResample::AspectSide(256, 0, 400), -1) << "no size to take a proportion from";

    clsMeasures m;
    // A size that does not have the image's proportions, so the boxes below can be seen to come
    // from Roi unchanged.
    m.Roi.Width = 300, m.Roi.Height = 310, m.Roi.KeepAspect = true;
    auto form = New<frmResample>(m);
    form->Prepare(512, 400);
    // With the variable set to a path, a picture of the dialog is saved there; without it the test
    // runs the same.
    if (const char* path = ::getenv("ORVO_RESAMPLE_SHOT"))
        form->Window()->grab().toImage().save(QString::fromUtf8(path));
    EXPECT_EQ(form->Text1(0).Text(), u"300") << "the last confirmed size, not the image's";
    EXPECT_EQ(form->Text1(1).Text(), u"310");
    // ValidateBox does what leaving the box does: it checks the number and, with Keep Aspect on,
    // fills the other box, here 256 * 400 / 512 = 200.
    form->Text1(0).Text(u"256");
    EXPECT_TRUE(form->ValidateBox(0));
    EXPECT_EQ(form->Text1(1).Text(), u"200");
    // The other way round the proportion is inverted: 100 * 512 / 400 = 128.
    form->Text1(1).Text(u"100");
    EXPECT_TRUE(form->ValidateBox(1));
    EXPECT_EQ(form->Text1(0).Text(), u"128");
    // Refused text is cleared, and the other box keeps its 100, since there is no number to take a
    // proportion from.
    for (const char16_t* bad : {u"abc", u"0", u"-5", u""}) {
        form->Text1(0).Text(bad);
        EXPECT_FALSE(form->ValidateBox(0)) << "the focus stays";
        EXPECT_EQ(form->Text1(0).Text(), u"");
        EXPECT_EQ(form->Text1(1).Text(), u"100");
    }
    // The last refused entry has left box 0 empty, so OK has no width to confirm.
    form->Press(0);
    EXPECT_TRUE(form->Loaded()) << "OK with an empty box keeps the dialog";
    form->Press(1);
    EXPECT_FALSE(form->Finish());
    EXPECT_EQ(m.Roi.Width, 300) << "Cancel leaves Roi";
    EXPECT_FALSE(m.bStore);

    // Roi still holds 300 by 310 after the Cancel, so the second dialog starts from the same
    // numbers.
    auto again = New<frmResample>(m);
    again->Prepare(512, 400);
    again->Check1->Value(0);
    again->Text1(0).Text(u"256");
    EXPECT_TRUE(again->ValidateBox(0));
    EXPECT_EQ(again->Text1(1).Text(), u"310") << "without Keep Aspect the other box stays";
    again->Press(0);
    EXPECT_TRUE(again->Finish());
    EXPECT_EQ(m.Roi.Width, 256);
    EXPECT_EQ(m.Roi.Height, 310);
    EXPECT_FALSE(m.Roi.KeepAspect);
    // OK also marks the settings, so the size is stored at program end.
    EXPECT_TRUE(m.bStore);
}

TEST_F(MenuDialogs, ViewSetupBoxesPutThePreviousNumberBack) {
    // Asserted first, so that a missing picture resource stops the test here and not somewhere
    // inside the dialog.
    ASSERT_TRUE(orvo::resources::FindPicture("FONT_BUTTON"));
    clsView view;
    auto form = New<frmSetSize>(view);
    form->Prepare(2, 3);
    // A look at the layout from outside.
    if (const char* path = ::getenv("ORVO_SETUP_SHOT")) form->Window()->grab().toImage().save(QString::fromUtf8(path));
    EXPECT_EQ(form->Caption(), u"Set view properties");
    EXPECT_EQ(form->Text1(0).Text(), u"2");
    EXPECT_EQ(form->Text1(1).Text(), u"3");
    for (const char16_t* bad : {u"0", u"x", u"", u"-1"}) {
        // The box goes back to the last accepted number, unlike the resample dialog, which empties
        // it.
        form->Text1(0).Text(bad);
        form->ValidateBox(0);
        EXPECT_EQ(form->Text1(0).Text(), u"2");
    }
    form->Text1(0).Text(u"4");
    form->ValidateBox(0);
    form->Text1(1).Text(u"0");  // left unvalidated: OK still takes no 0
    // Counted just before Cancel, so only writes made from here on can fail the check.
    const auto writes = store.writes.size();
    form->Press(1);
    // Finish takes both by reference and returns whether OK was pressed, so a caller has to look
    // at the result and not only at the numbers.
    int16_t x = 2, y = 3;
    EXPECT_FALSE(form->Finish(x, y));
    EXPECT_EQ(x, 4) << "written back also on Cancel";
    EXPECT_EQ(store.writes.size(), writes) << "Cancel stores nothing";

    auto ok = New<frmSetSize>(view);
    ok->Prepare(2, 3);
    // OK with an unusable 0 keeps the 3 given to Prepare, so y comes back unchanged.
    ok->Text1(1).Text(u"0");
    ok->SetDefaultColours();
    ok->Press(0);
    EXPECT_TRUE(ok->Finish(x, y));
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 3);
    EXPECT_EQ(view.vBackColor, 0x808080);
    EXPECT_EQ(view.vFocusColor, 0x00FF00);
}

TEST_F(MenuDialogs, ViewSetupStoresTheAlbumOptionsByTheirRules) {
    struct Case {
        bool album, hide;
        const char16_t *count, *horizontal;
        int16_t storedCount;
        bool storedHide;
        int16_t storedHorizontal;
    };
    // The numbers come in as typed text. The horizontal maximum is at least 2, which is also what
    // text that is no number gives: both "1" and "x" store 2.
    const Case cases[] = {
        {true, true, u"0", u"1", 0, false, 2},    // a count of 0 stores the hide option off; 1 column is 2
        {true, true, u"-12", u"9", 12, true, 9},  // absolute values
        {true, false, u"5", u"x", 5, false, 2},
        {false, false, u"0", u"4", 20, true, 4},  // without the album count and hide stay
    };
    for (const Case& c : cases) {
        clsView view;
        // Start values that differ from most results, so a field that Store leaves alone can be
        // told from one it writes.
        view.AS_ImagesCountLarge = 20;
        view.AS_HideIfImageCount = true;
        view.AS_HideForModality = true;
        frmSetSize::Choice choice;
        choice.showSeriesGroup = c.album;
        choice.hideIfImageCount = c.hide;
        choice.imageCount = c.count;
        choice.maxHorizontal = c.horizontal;
        // Store needs no form, so the rules are checked on plain choices without opening the
        // dialog.
        frmSetSize::Store(choice, view);
        EXPECT_EQ(view.AS_ImagesCountLarge, c.storedCount);
        EXPECT_EQ(view.AS_HideIfImageCount, c.storedHide);
        EXPECT_EQ(view.AS_MaxImagesHoriz, c.storedHorizontal);
        // The choice leaves this option at its default. With the album on, the view's true is
        // overwritten by false; with it off, the true stays.
        EXPECT_EQ(view.AS_HideForModality, c.album ? false : true);
        EXPECT_EQ(view.AS_ShowSeriesGroup != 0, c.album);
    }
    // The options go to the settings as well as to the view.
    EXPECT_TRUE(store.Get(1, u"Forms\\View", u"AS_MaxImagesHoriz").has_value());

    clsView view;
    view.AS_ShowSeriesGroup = 0;
    auto form = New<frmSetSize>(view);
    form->Prepare(1, 1);
    // While the series group is off, the options that depend on it cannot be changed.
    EXPECT_FALSE(form->Check3->Enabled());
    EXPECT_FALSE(form->Check2->Enabled());
    EXPECT_FALSE(form->txt3->Enabled());
    form->Check1->Value(1);
    // The count box is looked at only after both Check1 and Check3 are ticked.
    form->Check3->Value(1);
    EXPECT_TRUE(form->Check3->Enabled());
    EXPECT_TRUE(form->Check2->Enabled());
    EXPECT_TRUE(form->txt3->Enabled());
    form->Press(1);
    int16_t x = 1, y = 1;
    form->Finish(x, y);
}

TEST_F(MenuDialogs, TheMenusDesignLoadsAndItsArraysTakeRunTimeItems) {
    // The menus are added to the design before the form is made from it, since the form builds its
    // controls from that design.
    orvo::forms::FormDesign design{u"frmMenusHost", 3000, 2000, {}, {}};
    orvoview::viewer::AddViewerMenusDesign(design);
    auto form = New<Form>(design);
    form->Load();
    EXPECT_EQ(form->Get<Menu>(u"mnuFilter", 65).Caption(), u"Unsharp Mask...");
    EXPECT_FALSE(form->Get<Menu>(u"mnuFilter", 140).Visible());
    EXPECT_EQ(form->Get<Menu>(u"mnuXY", 70).Caption(), u"3x4");
    orvoview::viewer::FormMenuArray labeler(*form, u"mnuLabeler");
    // The design brings three items; the run-time item must raise this to 4 and its unloading
    // bring it back.
    EXPECT_EQ(labeler.Count(), 3);
    // Index 100 leaves a gap after the design's items. Count gives the number of items and not the
    // highest index plus one.
    labeler.Load(100);
    labeler.SetCaption(100, u"c1");
    labeler.SetTag(100, u"t");
    EXPECT_EQ(labeler.Caption(100), u"c1");
    EXPECT_EQ(labeler.Tag(100), u"t");
    EXPECT_EQ(labeler.Count(), 4);
    labeler.Unload(100);
    EXPECT_EQ(labeler.Count(), 3);
    form->Unload();
}

// The dialogs as the window opens them: modal, answered from a timer.
TEST_F(MenuDialogs, ModalDialogsReturnWhatTheUserConfirmed) {
    clsMeasures m;
    m.Roi.KeepAspect = true;
    // ShowMe does not return until its dialog closes, so the answer has to be queued first and
    // then runs inside the dialog's own event loop. The form is made inside ShowMe, so the timer
    // finds it by type among the open forms.
    QTimer::singleShot(50, [] {
        for (Form* f : Forms())
            if (auto* r = dynamic_cast<frmResample*>(f)) {
                r->Text1(0).Text(u"256");
                r->ValidateBox(0);
                r->Press(0);
            }
    });
    EXPECT_TRUE(frmResample::ShowMe(512, 400, nullptr, m));
    EXPECT_EQ(m.Roi.Width, 256);
    // 256 * 400 / 512 = 200, by Keep Aspect.
    EXPECT_EQ(m.Roi.Height, 200);

    std::vector<int32_t> previews;
    QTimer::singleShot(50, [] {
        for (Form* f : Forms())
            if (auto* u = dynamic_cast<frmUnsharpMask*>(f)) {
                u->Slider1->Value(640);
                u->Unload();  // closed another way: Cancel
            }
    });
    EXPECT_EQ(frmUnsharpMask::ShowMe(nullptr, 120, m, [&](int32_t s) { previews.push_back(s); }), -1);
    ASSERT_FALSE(previews.empty());
    // Closing sends no further preview, so the last one stays at 640 and not at the cell's 120.
    // Putting the picture back after -1 is left to the caller.
    EXPECT_EQ(previews.back(), 640);

    clsView view;
    int16_t x = 3, y = 2;
    QTimer::singleShot(50, [] {
        for (Form* f : Forms())
            if (auto* s = dynamic_cast<frmSetSize*>(f)) {
                s->Text1(0).Text(u"4");
                s->Press(0);
            }
    });
    EXPECT_TRUE(frmSetSize::ShowMe(x, y, nullptr, view));
    // Both numbers go in as the start values and come back as the result; the box that was not
    // touched returns its 2.
    EXPECT_EQ(x, 4);
    EXPECT_EQ(y, 2);
}

}  // namespace
