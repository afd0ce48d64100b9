// The intrinsic controls' rules the program relies on: lists and combos raise
// Click on ListIndex, scroll bars Change only on a new value, menus load and
// unload items, picture boxes draw through GDI at known pixels, drag and drop.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

#include "forms_recorder.h"
#include "platform/forms/ComboBox.h"
#include "platform/forms/Label.h"
#include "platform/forms/ListBox.h"
#include "platform/forms/Menu.h"
#include "platform/forms/PictureBox.h"
#include "platform/forms/ScrollBar.h"
#include "platform/forms/Screen.h"
#include "platform/forms/TextBox.h"
#include "platform/win32/wingdi.h"

using namespace orvo::forms;
using forms_test::Recorder;
using Log = std::vector<std::string>;

namespace {

// One form for all the tests here, so a changed row can affect several of them. The list's items
// are out of order on purpose of the List(1) check, pic has no border so that its full 1500 twips
// are 100 pixels, and mnuExit follows the mnuSeries items so that loaded ones must land before it.
FormDesign design() {
    return FormDesign{
        u"frmControls",
        8000,
        6000,
        {{u"Caption", u"Controls"}},
        {
            {u"lst", &Make<ListBox>, -1, 100, 100, 2000, 1500, {{u"List", u"b\r\na\r\nc"}}},
            {u"cmbZoom", &Make<ComboBox>, -1, 2300, 100, 2000, 315, {{u"Style", 2}}},
            {u"vsb", &Make<VScrollBar>, -1, 4500, 100, 255, 1500, {{u"Min", 1}, {u"Max", 10}, {u"Value", 1}}},
            {u"pic",
             &Make<PictureBox>,
             -1,
             100,
             2000,
             1500,
             1500,
             {{u"AutoRedraw", true}, {u"ScaleMode", 3}, {u"BackColor", long(vbWhite)}, {u"BorderStyle", 0}}},
            {u"lblTarget", &Make<Label>, -1, 2000, 2000, 1500, 500, {{u"Caption", u"drop here"}}},
            {u"txtSource", &Make<TextBox>, -1, 2000, 2700, 1500, 315, {{u"DragMode", 1}}},
            {u"mnuFile", &Make<Menu>, -1, 0, 0, 0, 0, {{u"Caption", u"&File"}}},
            {u"mnuSeries", &Make<Menu>, 0, 0, 0, 0, 0, {{u"Caption", u"Series"}}, u"mnuFile"},
            {u"mnuSeries", &Make<Menu>, 1, 0, 0, 0, 0, {{u"Caption", u"-"}}, u"mnuFile"},
            {u"mnuExit", &Make<Menu>, -1, 0, 0, 0, 0, {{u"Caption", u"E&xit"}}, u"mnuFile"},
            {u"mnuPopup", &Make<Menu>, -1, 0, 0, 0, 0, {{u"Caption", u"Popup"}, {u"Visible", false}}},
            {u"mnuXY", &Make<Menu>, 10, 0, 0, 0, 0, {{u"Caption", u"Ten"}}, u"mnuPopup"},
            {u"mnuXY", &Make<Menu>, 20, 0, 0, 0, 0, {{u"Caption", u"Twenty"}}, u"mnuPopup"},
        }};
}

// Each handler writes a line to the recorder, so a test can compare both which events came and
// their order. The handlers are attached in the constructor, before Show, so events raised while
// loading are recorded too.
class frmControls : public Form {
public:
    explicit frmControls(Recorder* r) : Form(design()), rec(r) {
        lst.On(&ListBox::Click, [this] { (*rec)("lst.Click " + std::to_string(lst->ListIndex())); });
        cmbZoom.On(&ComboBox::Click, [this] {
            (*rec)("cmbZoom.Click " + ToUtf8(cmbZoom->Text()));
            // The nested handler sees index 0, so the condition fails there and the recursion ends
            // after one level. The line after it runs only when the nested Click has finished.
            if (cmbZoom->ListIndex() == 2) cmbZoom->ListIndex(0);  // re-entrant: a nested Click
            (*rec)("cmbZoom.Click end");
        });
        vsb.On(&VScrollBar::Change, [this] { (*rec)("vsb.Change " + std::to_string(vsb->Value())); });
        // A control array has one handler for all its elements and passes the element's index,
        // which also covers items loaded later.
        mnuSeries.On(&Menu::Click, [this](int i) { (*rec)("mnuSeries(" + std::to_string(i) + ").Click"); });
        mnuXY.On(&Menu::Click, [this](int i) { (*rec)("mnuXY(" + std::to_string(i) + ").Click"); });
        lblTarget.On(&Label::DragDrop,
                     [this](Control& source, float, float) { (*rec)("lblTarget.DragDrop " + ToUtf8(source.Name())); });
        lblTarget.On(&Label::DragOver, [this](Control&, float, float, int16_t state) {
            (*rec)("lblTarget.DragOver " + std::to_string(state));
        });
    }
    // Not owned: the recorder must outlive the form, whose handlers write through this pointer.
    Recorder* rec;
    Ctl<ListBox> lst{this, u"lst"};
    Ctl<ComboBox> cmbZoom{this, u"cmbZoom"};
    Ctl<VScrollBar> vsb{this, u"vsb"};
    Ctl<PictureBox> pic{this, u"pic"};
    Ctl<Label> lblTarget{this, u"lblTarget"};
    Ctl<TextBox> txtSource{this, u"txtSource"};
    ControlArray<Menu> mnuSeries{this, u"mnuSeries"};
    ControlArray<Menu> mnuXY{this, u"mnuXY"};
    Ctl<Menu> mnuFile{this, u"mnuFile"};
    Ctl<Menu> mnuPopup{this, u"mnuPopup"};
};

// Gives each test a new form, already shown, with an empty log. The recorder is declared before
// the form, so it is built first and destroyed last.
struct Controls : ::testing::Test {
    Recorder rec;
    std::shared_ptr<frmControls> f = New<frmControls>(&rec);
    void SetUp() override {
        f->Show();
        // Take returns the log and empties it; here it discards whatever loading and showing
        // recorded.
        rec.Take();
    }
    void TearDown() override {
        f->Unload();
        DoEvents();
    }
};

// The tests call this again after each later drawing step, so no check depends on whether an
// earlier copy follows the bitmap.
QImage pixels(PictureBox& p) { return *p.Image().Image(); }

}  // namespace

TEST_F(Controls, ListIndexRaisesClickAtOnceAlsoNested) {
    EXPECT_EQ(f->lst->ListCount(), 3);
    EXPECT_EQ(f->lst->List(1), u"a");
    f->lst->ListIndex(1);
    f->lst->ListIndex(1);
    // Two assignments give one Click, as the second doesn't change the index. No events are pumped
    // in between, so the Click must come from inside the setter.
    EXPECT_EQ(rec.Take(), Log{"lst.Click 1"});
    // Removing the selected item leaves nothing selected. The log isn't read again until the
    // combo's check, which expects no list entries, so neither this nor the failing calls, Clear
    // or AddItem below may raise Click.
    f->lst->RemoveItem(1);
    EXPECT_EQ(f->lst->ListIndex(), -1);
    EXPECT_EQ(f->lst->List(7), u"");
    // Two items are left, so 5 is out of range. Reading past the end gives an empty string, but
    // selecting there is error 380 and removing there is error 5; Trap returns false and Err holds
    // the number.
    EXPECT_FALSE(Trap([&] { f->lst->ListIndex(5); }));
    EXPECT_EQ(Err().Number, 380);
    EXPECT_FALSE(Trap([&] { f->lst->RemoveItem(9); }));
    EXPECT_EQ(Err().Number, 5);
    f->lst->Sorted(true);
    f->lst->Clear();
    for (const char16_t* s : {u"pear", u"Apple", u"fig"}) f->lst->AddItem(s);
    EXPECT_EQ(f->lst->List(0), u"Apple");
    // pear goes to 0, Apple goes before it, and fig then lands between them at 1. NewIndex is the
    // place the last item took after sorting, not the end of the list.
    EXPECT_EQ(f->lst->NewIndex(), 1);

    for (const char16_t* s : {u"25%", u"50%", u"100%"}) f->cmbZoom->AddItem(s);
    f->cmbZoom->ListIndex(2);
    // Selecting 2 logs 100%, the handler selects 0, which logs 25% and its end, and only then does
    // the outer handler end. The index must remain 0 afterwards: the outer assignment may not put
    // 2 back.
    EXPECT_EQ(rec.Take(), (Log{"cmbZoom.Click 100%", "cmbZoom.Click 25%", "cmbZoom.Click end", "cmbZoom.Click end"}));
    EXPECT_EQ(f->cmbZoom->ListIndex(), 0);
    // Setting the text of this Style 2 combo selects the item that matches it.
    f->cmbZoom->Text(u"50%");
    EXPECT_EQ(f->cmbZoom->ListIndex(), 1);
    f->cmbZoom->RemoveItem(1);
    EXPECT_EQ(f->cmbZoom->ListIndex(), -1);
    rec.Take();
}

TEST_F(Controls, ScrollBarChangesOnlyOnANewValue) {
    f->vsb->Value(5);
    f->vsb->Value(5);
    EXPECT_EQ(rec.Take(), Log{"vsb.Change 5"});
    EXPECT_FALSE(Trap([&] { f->vsb->Value(11); }));
    EXPECT_EQ(Err().Number, 380);
    f->vsb->Max(3);  // the value no longer fits: back to Min, without an event
    EXPECT_EQ(f->vsb->Value(), 1);
    // Empty here also shows that the refused value 11 raised no Change.
    EXPECT_TRUE(rec.Take().empty());
}

TEST_F(Controls, MenuArraysLoadItemsAfterTheirNeighbour) {
    auto* bar = static_cast<QMenuBar*>(f->MenuBarWidget());
    EXPECT_TRUE(bar->isVisible() || !f->Visible());
    // The new item goes after element 1 and not at the end of the menu, so Exit stays last.
    // Element 3 in turn follows element 2.
    Menu& two = f->mnuSeries.Load(2);
    two.Caption(u"Second series");
    Menu& three = f->mnuSeries.Load(3);
    // A caption of "-" makes the item a separator, which is why the loop below asks isSeparator
    // and not the text.
    three.Caption(u"-");
    QMenu* file = f->mnuFile->SubMenu();
    std::vector<std::string> texts;
    for (QAction* a : file->actions()) texts.push_back(a->isSeparator() ? "-" : a->text().toStdString());
    EXPECT_EQ(texts, (std::vector<std::string>{"Series", "-", "Second series", "-", "E&xit"}));
    two.Checked(true);
    EXPECT_TRUE(two.Action()->isChecked());
    two.Action()->trigger();
    EXPECT_EQ(rec.Take(), Log{"mnuSeries(2).Click"});
    f->mnuSeries.Unload(3);
    EXPECT_EQ(file->actions().size(), 4);
    two.Visible(false);
    EXPECT_FALSE(two.Action()->isVisible());
}

TEST_F(Controls, PopupMenuRunsTheChosenItemBeforeReturning) {
    // PopupMenu doesn't return while the menu is open, so the timer is started first and fires
    // from the popup's own event loop. Triggering the action from code doesn't close the menu;
    // without close() the call would go on waiting.
    QTimer::singleShot(50, [&] {
        QMenu* menu = f->mnuPopup->SubMenu();
        EXPECT_TRUE(menu->isVisible());
        EXPECT_EQ(menu->defaultAction(), f->mnuXY(20).Action());  // the default item
        f->mnuXY(20).Action()->trigger();
        menu->close();
    });
    f->PopupMenu(*f->mnuPopup, vbPopupMenuRightButton, 100, 100, &f->mnuXY(20));
    // Read with no DoEvents before it: the Click must have run by the time PopupMenu returns. 20
    // is the element's index, not its position.
    EXPECT_EQ(rec.Take(), Log{"mnuXY(20).Click"});
}

TEST_F(Controls, PictureBoxDrawsThroughGdiAtKnownPixels) {
    PictureBox& p = *f->pic;
    // An ASSERT, because every coordinate below assumes 1500 twips make 100 pixels.
    ASSERT_EQ(p.ScaleWidth(), 100);
    // Covers x = 10 to 19, so 20 keeps the white background. The box on the next line, with style
    // 2, is filled from 30 to 40 with both ends included.
    p.Line(10, 10, 20, 10, long(vbRed));  // the last pixel is left out, as GDI's lines
    p.Line(30, 30, 40, 40, long(vbBlue), 2);
    p.PSet(50, 50, long(vbGreen));
    QImage img = pixels(p);
    EXPECT_EQ(img.pixel(10, 10) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(img.pixel(19, 10) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(img.pixel(20, 10) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(img.pixel(30, 30) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(img.pixel(40, 40) & 0xFFFFFF, 0x0000FFu);  // a filled box includes its far corner
    EXPECT_EQ(img.pixel(41, 41) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(img.pixel(50, 50) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(p.Point(50, 50), long(vbGreen));
    EXPECT_EQ(p.CurrentX(), 50);

    // The hDC is our GDI's, on the same bitmap.
    HDC dc = p.hDC();
    // A COLORREF has red in its low byte, so 0x00FFFF is red plus green. The same yellow read from
    // the QImage is 0xFFFF00.
    HBRUSH brush = CreateSolidBrush(0x00FFFF);  // yellow
    RECT r{60, 60, 70, 70};
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    EXPECT_EQ(pixels(p).pixel(65, 65) & 0xFFFFFF, 0xFFFF00u);

    p.CurrentX(5);
    p.CurrentY(70);
    float y = p.CurrentY();
    // Print ends its line: CurrentY moves down by the text and CurrentX returns to 0, not to the 5
    // it started from.
    p.Print(u"Hi");
    EXPECT_GT(p.CurrentY(), y);
    EXPECT_EQ(p.CurrentX(), 0);
    EXPECT_GT(p.TextWidth(u"Hi"), 5);
    p.Cls();
    // The red line went through (10, 10), so white here shows that Cls painted the BackColor over
    // it.
    EXPECT_EQ(pixels(p).pixel(10, 10) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(p.CurrentY(), 0);
}

TEST_F(Controls, AutomaticDragDropsOnAnotherControl) {
    QWidget* source = f->txtSource->Widget();
    QWidget* target = f->lblTarget->Widget();
    f->Window()->move(0, 0);
    QPoint from = source->mapToGlobal(QPoint(5, 5)), to = target->mapToGlobal(QPoint(5, 5));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), from, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(source, &press);
    // The drag holds the mouse; where it moves and lets go decides the target.
    QMouseEvent move(QEvent::MouseMove, source->mapFromGlobal(to), to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, source->mapFromGlobal(to), to, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    // The drop target is looked up by screen position, so the test is skipped where Qt can't find
    // the label, or a child of it, at that point.
    if (QApplication::widgetAt(to) != target && !target->isAncestorOf(QApplication::widgetAt(to)))
        GTEST_SKIP() << "no window stacking to find the drop target on this platform";
    QApplication::sendEvent(source, &move);
    QApplication::sendEvent(source, &release);
    EXPECT_EQ(rec.Take(), (Log{"lblTarget.DragOver 0", "lblTarget.DragDrop txtSource"}));
}

TEST_F(Controls, MouseMoveArrivesWithoutAButtonPressed) {
    // Hover effects rely on moves with no button down; Qt delivers them only to widgets that track the mouse.
    struct Case {
        Control* control;
        const char* name;
    } cases[] = {{&*f->pic, "pic"}, {&*f->lblTarget, "lblTarget"}, {&*f->lst, "lst"}, {&*f->txtSource, "txtSource"}};
    for (const Case& c : cases) {
        std::vector<std::pair<int16_t, float>> moves;
        // The handler refers to this pass's vector, so it has to be cleared before the vector goes
        // out of scope at the end of the pass.
        c.control->MouseMove += [&](int16_t button, int16_t, float x, float) { moves.push_back({button, x}); };
        // The widget the pointer is over: a list's items sit on its viewport.
        QWidget* w = c.control->Widget();
        QWidget* over = w->childAt(4, 4) ? w->childAt(4, 4) : w;
        QPoint local = over->mapFrom(w, QPoint(4, 4));
        QMouseEvent move(QEvent::MouseMove, QPointF(local), QPointF(over->mapToGlobal(local)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        // QApplication drops a move with no button for a widget that doesn't track the mouse, even
        // when sent directly. The one recorded move therefore shows that tracking is on.
        QApplication::sendEvent(over, &move);
        ASSERT_EQ(moves.size(), 1u) << c.name;
        EXPECT_EQ(moves[0].first, 0) << c.name;
        c.control->MouseMove.Clear();
    }
}

TEST_F(Controls, ValidateRunsAsTheFocusLeavesAndNotAsTheFormUnloads) {
    // A box's Validate reads the form's other boxes: as the form unloads they are going.
    f->txtSource.On(&TextBox::Validate, [this](bool&) { rec("txtSource.Validate"); });
    f->Window()->activateWindow();
    DoEvents();
    // Focus changes reach the widgets only in an active window; without one Validate couldn't run
    // and the check would fail for the wrong reason.
    if (!f->Window()->isActiveWindow()) GTEST_SKIP() << "no window activation on this platform";
    f->txtSource->Widget()->setFocus();
    f->vsb->Widget()->setFocus();
    EXPECT_EQ(rec.Take(), Log{"txtSource.Validate"});
    f->txtSource->Widget()->setFocus();
    // The box must hold the focus as the form unloads, or the empty log at the end would prove
    // nothing. DoEvents comes before that check so that a late focus change would still be
    // recorded.
    ASSERT_TRUE(f->txtSource->Widget()->hasFocus());
    f->Unload();
    DoEvents();
    EXPECT_EQ(rec.Take(), Log{});
}
