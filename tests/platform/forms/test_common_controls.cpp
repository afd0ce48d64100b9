// The common and 3-D controls on a real form: event order of values set from
// code and by the user (slider, flat scroll bar, grid selection, tab strip,
// ribbon groups), the grid's format string, picture-strip frames, list view
// items and keys, the up-down buddy, the progress bar's range, the animation
// playing the built-in file-copy clip.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSlider>
#include <QTabBar>
#include <QThread>
#include <QTreeWidget>
#include <QWidget>
#include <fstream>
#include <iterator>

#include "forms_recorder.h"
#include "platform/forms/Animation.h"
#include "platform/forms/CommonControlsInternal.h"
#include "platform/forms/FlatScrollBar.h"
#include "platform/forms/FlexGrid.h"
#include "platform/forms/Frame.h"
#include "platform/forms/ImageList.h"
#include "platform/forms/ListView.h"
#include "platform/forms/ProgressBar.h"
#include "platform/forms/SSCommand.h"
#include "platform/forms/SSOption.h"
#include "platform/forms/SSPanel.h"
#include "platform/forms/SSRibbon.h"
#include "platform/forms/Slider.h"
#include "platform/forms/TabStrip.h"
#include "platform/forms/TextBox.h"
#include "platform/forms/UpDown.h"
#include "platform/win32/qtapp.h"

using namespace orvo::forms;
using forms_test::Recorder;
using Log = std::vector<std::string>;

namespace {

// Builds one form holding every control under test, and checks values, errors and event order on
// the live widgets. Each test gets its own loaded form, attaches handlers that write to a
// recorder, changes a control from code or by simulated input, then takes the log and compares it.
// Taking empties the log, so each comparison covers only what happened since the one before.
// Several tests rely on the property values given here, such as the slider's Max of 20 or the
// grid's 10 rows and 3 columns.
FormDesign Design() {
    // An index of -1 marks a control that is not in an array. Ribbons 0 to 2 share group 1 inside
    // the panel and ribbon 3 is alone in group 2; "ribOut" has group number 1 as well but sits
    // directly on the form, to show that a group ends at its container.
    return FormDesign{
        u"frmControls",
        9000,
        7000,
        {},
        {
            {u"sld", &Make<Slider>, -1, 100, 100, 3000, 450, {{u"Max", 20}}},
            {u"vsb", &Make<FlatScrollBar>, -1, 3300, 100, 255, 2000, {{u"Max", 100}, {u"LargeChange", 10}}},
            {u"grd", &Make<FlexGrid>, -1, 100, 700, 4500, 1500, {{u"Rows", 10}, {u"Cols", 3}, {u"FixedCols", 0}}},
            {u"tabs", &Make<TabStrip>, -1, 4800, 100, 3000, 2000, {}},
            {u"pnl", &Make<SSPanel>, -1, 100, 2400, 4000, 600, {{u"Caption", u"Panel"}}},
            {u"rib", &Make<SSRibbon>, 0, 100, 100, 330, 330, {{u"GroupNumber", 1}}, u"pnl"},
            {u"rib", &Make<SSRibbon>, 1, 500, 100, 330, 330, {{u"GroupNumber", 1}}, u"pnl"},
            {u"rib", &Make<SSRibbon>, 2, 900, 100, 330, 330, {{u"GroupNumber", 1}}, u"pnl"},
            {u"rib", &Make<SSRibbon>, 3, 1300, 100, 330, 330, {{u"GroupNumber", 2}}, u"pnl"},
            {u"ribOut", &Make<SSRibbon>, -1, 4300, 2400, 330, 330, {{u"GroupNumber", 1}, {u"Value", true}}},
            {u"opt", &Make<SSOption>, 0, 100, 3100, 1500, 300, {{u"Caption", u"A"}, {u"Value", true}}},
            {u"opt", &Make<SSOption>, 1, 100, 3450, 1500, 300, {{u"Caption", u"B"}}},
            {u"cmd", &Make<SSCommand>, -1, 1800, 3100, 1200, 400, {{u"Caption", u"&OK"}}},
            {u"txtBuddy", &Make<TextBox>, -1, 3200, 3100, 400, 300, {{u"Text", u"1"}}},
            {u"upd",
             &Make<UpDown>,
             -1,
             3600,
             3100,
             240,
             300,
             {{u"Min", 1}, {u"Max", 3}, {u"Value", 1}, {u"BuddyControl", u"txtBuddy"}, {u"SyncBuddy", true}}},
            {u"prg", &Make<ProgressBar>, -1, 100, 3900, 3000, 255, {}},
            {u"img", &Make<ImageList>, -1, 0, 0, 480, 480, {}},
            {u"lvw", &Make<ListView>, -1, 4800, 2400, 3000, 1800, {{u"View", 3}, {u"SmallIcons", u"img"}}},
            {u"ani", &Make<Animation>, -1, 100, 4300, 4200, 1000, {}},
        }};
}

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt needs its application object before any widget is created.
        orvo::EnsureGuiApplication();
        form = std::make_unique<Form>(Design());
        form->Load();
    }
    template <typename T>
    T& Get(const char16_t* name, int index = -1) {
        return form->Get<T>(name, index);
    }
    std::unique_ptr<Form> form;
    Recorder rec;
};

// Sends a left press and release straight to the widget. sendEvent returns after the event is
// handled, so the log is complete when this returns. The release names the left button as its
// cause but reports none still held.
void Press(QWidget* w, QPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QMouseEvent down(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, mods);
    QApplication::sendEvent(w, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, mods);
    QApplication::sendEvent(w, &up);
}

// Returns the number of the RuntimeError the body raises, or 0 if it raises none. Other exceptions
// pass through and fail the test.
long ErrorOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const RuntimeError& e) {
        return e.Number();
    }
    return 0;
}

TEST_F(ControlsTest, SliderRaisesChangeThenScrollForCodeAndScrollThenChangeForKeys) {
    Slider& s = Get<Slider>(u"sld");
    s.Change += [&] { rec("Change " + std::to_string(s.Value())); };
    s.Scroll += [&] { rec("Scroll " + std::to_string(s.Value())); };
    s.Value(5);
    EXPECT_EQ(rec.Take(), (Log{"Change 5", "Scroll 5"}));
    s.Value(5);
    EXPECT_TRUE(rec.Take().empty());
    // One above the Max of 20: the value is refused, not clamped, and the old one stays.
    EXPECT_EQ(ErrorOf([&] { s.Value(21); }), 380);
    EXPECT_EQ(s.Value(), 5);
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(s.Widget(), &right);
    EXPECT_EQ(rec.Take(), (Log{"Scroll 6", "Change 6"}));
    // A handler setting the value again runs nested, at once.
    bool once = true;
    // Added after the logging handler and run after it, so "Change 9" is logged before the value
    // changes again.
    s.Change += [&] {
        if (once) {
            once = false;
            s.Value(1);
        }
    };
    s.Value(9);
    // The nested assignment finishes both its events first: "Change 1", "Scroll 1". The outer one
    // then raises its own Scroll, whose handler reads the value as it is by now, so "Scroll 1"
    // comes twice and 9 is never scrolled.
    EXPECT_EQ(rec.Take(), (Log{"Change 9", "Change 1", "Scroll 1", "Scroll 1"}));
    s.Max(3);  // a narrower range pulls the value in
    EXPECT_EQ(s.Value(), 1);
}

TEST_F(ControlsTest, FlatScrollBarRaisesNoChangeForTheSameValue) {
    FlatScrollBar& b = Get<FlatScrollBar>(u"vsb");
    b.Change += [&] { rec("Change " + std::to_string(b.Value())); };
    b.Scroll += [&] { rec("Scroll " + std::to_string(b.Value())); };
    b.Value(40);
    b.Value(40);
    // Unlike the slider, setting the value from code raises Change alone.
    EXPECT_EQ(rec.Take(), (Log{"Change 40"}));
    auto* bar = static_cast<QScrollBar*>(b.Widget());
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);    // a click on the track
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);  // an arrow
    // A page step adds the LargeChange of 10 to 40, and a single step then takes 1 off.
    EXPECT_EQ(rec.Take(), (Log{"Change 50", "Change 49"}));
    EXPECT_EQ(ErrorOf([&] { b.Value(101); }), 380);
    // Min above Max: the range runs the other way and still holds its values.
    b.Min(100);
    b.Max(0);
    b.Value(0);
    EXPECT_EQ(b.Value(), 0);
    // The log also covers the two limit changes above, so it shows that neither raised Change.
    EXPECT_EQ(rec.Take(), (Log{"Change 0"}));
    EXPECT_EQ(ErrorOf([&] { b.Value(101); }), 380);
}

TEST_F(ControlsTest, GridFormatStringSetsColumnsAlignmentTextsAndWidths) {
    FlexGrid& g = Get<FlexGrid>(u"grd");
    // "|" parts the columns, and a leading "^" centres or "<" left-aligns one. Four parts widen
    // the three-column grid to four, and the texts land in row 0.
    g.FormatString(u"^Tag|^Type|<Description|<Text");
    EXPECT_EQ(g.Cols(), 4);
    EXPECT_EQ(g.FormatString(), u"^Tag|^Type|<Description|<Text");
    const Log headers{"Tag", "Type", "Description", "Text"};
    const int aligns[] = {flexAlignCenterCenter, flexAlignCenterCenter, flexAlignLeftCenter, flexAlignLeftCenter};
    for (long c = 0; c < 4; ++c) {
        EXPECT_EQ(ToUtf8(g.TextMatrix(0, c)), headers[size_t(c)]);
        EXPECT_EQ(g.ColAlignment(c), aligns[c]);
        EXPECT_GT(g.ColWidth(c), 0);
    }
    EXPECT_GT(g.ColWidth(2), g.ColWidth(0));  // widths follow the texts
    // No alignment mark keeps the column's own; an empty header is a narrow column.
    g.FormatString(u"Filename|<Name||<Date");
    // Column 0 was centred by the earlier string and has no mark in this one.
    EXPECT_EQ(g.ColAlignment(0), flexAlignCenterCenter);
    EXPECT_EQ(g.ColAlignment(1), flexAlignLeftCenter);
    EXPECT_LT(g.ColWidth(2), g.ColWidth(3));
    // Row headings after ";".
    g.FormatString(u"|A|B;|one|two");
    // The part after ";" fills column 0 downwards from row 0. Its first entry is empty, so "one"
    // falls in row 1 and "two" in row 2.
    EXPECT_EQ(g.TextMatrix(1, 0), u"one");
    EXPECT_EQ(g.TextMatrix(2, 0), u"two");
    EXPECT_EQ(g.TextMatrix(0, 1), u"A");
}

TEST_F(ControlsTest, GridRowAndColCollapseTheSelectionAndRaiseTheirEvents) {
    FlexGrid& g = Get<FlexGrid>(u"grd");
    // Handlers read the position when they run, so the log shows that Leave comes while the old
    // cell is still current and Enter once the new one is.
    g.LeaveCell += [&] { rec("Leave " + std::to_string(g.Row()) + "," + std::to_string(g.Col())); };
    g.EnterCell += [&] { rec("Enter " + std::to_string(g.Row()) + "," + std::to_string(g.Col())); };
    g.RowColChange += [&] { rec("RowColChange"); };
    g.SelChange += [&] { rec("SelChange " + std::to_string(g.RowSel()) + "," + std::to_string(g.ColSel())); };
    // The current cell starts at 1,1; this moves only the far corner of the selection, so no cell
    // is left or entered.
    g.ColSel(2);
    EXPECT_EQ(rec.Take(), (Log{"SelChange 1,2"}));
    g.Row(3);
    // Setting Row also brings the selection back to the single cell 3,1, undoing the extension to
    // column 2.
    EXPECT_EQ(rec.Take(), (Log{"Leave 1,1", "Enter 3,1", "RowColChange", "SelChange 3,1"}));
    g.Row(3);
    EXPECT_TRUE(rec.Take().empty());
    g.RowSel(5);
    g.ColSel(2);
    EXPECT_EQ(rec.Take(), (Log{"SelChange 5,1", "SelChange 5,2"}));
    // Rows count from 0, so with 10 rows the last valid one is 9. Row, Col and TextMatrix each
    // report a bad index with an error number of their own.
    EXPECT_EQ(ErrorOf([&] { g.Row(10); }), 30009);
    EXPECT_EQ(ErrorOf([&] { g.Col(-1); }), 30010);
    EXPECT_EQ(ErrorOf([&] { g.TextMatrix(0, 3, u"x"); }), 381);
    // The exam list keeps one row selected by resetting RowSel inside SelChange.
    g.SelChange.Clear();
    g.SelChange += [&] {
        rec("SelChange " + std::to_string(g.RowSel()));
        // The comparison also ends the recursion: 7 differs from row 3 and is reset, and the
        // nested call finds 3 equal to 3 and stops.
        if (g.RowSel() != g.Row()) g.RowSel(g.Row());
    };
    g.RowSel(7);
    EXPECT_EQ(rec.Take(), (Log{"SelChange 7", "SelChange 3"}));
    EXPECT_EQ(g.RowSel(), 3);
}

TEST_F(ControlsTest, GridMouseSelectsAndDragExtendsBeforeClick) {
    FlexGrid& g = Get<FlexGrid>(u"grd");
    // In this mode a press picks the single cell under the mouse; row selection is tried further
    // down.
    g.SelectionMode(flexSelectionFree);
    g.MouseDown += [&](int16_t, int16_t, float, float) { rec("MouseDown"); };
    g.MouseUp += [&](int16_t, int16_t, float, float) { rec("MouseUp"); };
    g.Click += [&] { rec("Click"); };
    g.SelChange += [&] { rec("SelChange " + std::to_string(g.Row()) + "," + std::to_string(g.Col())); };
    // Row 2, column 1: below the header and one default row, right of column 0.
    const QPoint cell(g.ColPixels(0) + 5, g.RowPixels(0) + g.RowPixels(1) + 5);
    Press(g.Widget(), cell);
    // The selection moves between MouseDown and MouseUp, so a Click handler already finds the new
    // cell current.
    EXPECT_EQ(rec.Take(), (Log{"MouseDown", "SelChange 2,1", "MouseUp", "Click"}));
    EXPECT_EQ(g.MouseRow(), 0);  // no move seen yet
    // Moves only the far corner, as a drag does.
    g.UserExtend(4, 2);
    EXPECT_EQ(g.RowSel(), 4);
    EXPECT_EQ(g.ColSel(), 2);
    g.SelectionMode(flexSelectionByRow);
    g.UserPress(6, 1, false);
    EXPECT_EQ(g.Row(), 6);
    // Selecting by row ignores the column pressed: the selection runs from column 0 to the last
    // one, 2.
    EXPECT_EQ(g.Col(), 0);
    EXPECT_EQ(g.ColSel(), 2);
}

TEST_F(ControlsTest, GridClearAddItemRemoveItemAndVisibility) {
    FlexGrid& g = Get<FlexGrid>(u"grd");
    g.TextMatrix(1, 1, u"x");
    g.Row(1);
    g.Col(1);
    // Colours the current cell, which is why Row and Col are set to 1 first.
    g.CellBackColor(vbRed);
    g.Clear();
    // Clear empties texts and cell colours but keeps the number of rows.
    EXPECT_EQ(g.Rows(), 10);
    EXPECT_EQ(g.TextMatrix(1, 1), u"");
    EXPECT_EQ(g.CellBackColor(), 0u);
    // Tabs part the cells. The row goes to the end as row 10, and its fourth field has no column
    // in a three-column grid.
    g.AddItem(u"a\tb\tc\td");
    EXPECT_EQ(g.Rows(), 11);
    EXPECT_EQ(g.TextMatrix(10, 2), u"c");
    g.AddItem(u"first", 1);
    EXPECT_EQ(g.TextMatrix(1, 0), u"first");
    // Inserting at 1 pushes the row added before from 10 to 11; removing row 1 brings it back.
    EXPECT_EQ(g.TextMatrix(11, 0), u"a");
    g.RemoveItem(1);
    EXPECT_EQ(g.TextMatrix(10, 0), u"a");
    // Row 0 is the fixed header and cannot be removed.
    EXPECT_EQ(ErrorOf([&] { g.RemoveItem(0); }), 30015);
    // 1500 twips hold the header and a few rows of 240.
    EXPECT_TRUE(g.RowIsVisible(0));
    EXPECT_TRUE(g.RowIsVisible(2));
    EXPECT_FALSE(g.RowIsVisible(10));
    int scrolls = 0;
    g.Scroll += [&] { ++scrolls; };
    // Row 10 is the last of the 11 rows, so bringing it up scrolls row 2 out of view, with a
    // single Scroll event.
    g.TopRow(10);
    EXPECT_TRUE(g.RowIsVisible(10));
    EXPECT_FALSE(g.RowIsVisible(2));
    EXPECT_EQ(scrolls, 1);
    // A width of 0 hides the column.
    g.ColWidth(1, 0);
    EXPECT_FALSE(g.ColIsVisible(1));
}

// A frame is width / frames wide and starts at (frame - 1) times that. For 1600 pixels and 80
// frames each is 20 wide, so frame 45 starts at 44 * 20 = 880. Frame numbers outside 1 to frames,
// a count of 0, and a strip with fewer pixels than frames are refused.
TEST(PictureStrip, FramesAreOneBasedAndEquallyWide) {
    struct Case {
        int width, frames, frame;
        bool ok;
        int x, w;
    };
    for (const Case c :
         {Case{1600, 80, 1, true, 0, 20}, Case{1600, 80, 45, true, 880, 20}, Case{1600, 160, 89, true, 880, 10},
          Case{1600, 80, 80, true, 1580, 20}, Case{1600, 80, 0, false, 0, 0}, Case{1600, 80, 81, false, 0, 0},
          Case{1600, 0, 1, false, 0, 0}, Case{10, 20, 1, false, 0, 0}, Case{656, 41, 41, true, 640, 16}}) {
        int x = -1, w = -1;
        EXPECT_EQ(StripFrame(c.width, c.frames, c.frame, &x, &w), c.ok) << c.frames << "/" << c.frame;
        // The outputs are compared only on success; for a refused frame just the result counts.
        if (c.ok) {
            EXPECT_EQ(x, c.x);
            EXPECT_EQ(w, c.w);
        }
    }
}

TEST_F(ControlsTest, RibbonShowsTheFrameItIsGiven) {
    // A strip of three solid frames; the button shows the middle of the chosen one.
    QImage strip(30, 10, QImage::Format_RGB32);
    const QRgb colours[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
    for (int f = 0; f < 3; ++f)
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) strip.setPixel(f * 10 + x, y, colours[f]);
    // Ribbon 3 is the only member of its group.
    SSRibbon& r = Get<SSRibbon>(u"rib", 3);
    r.Picture(Picture::FromImage(strip));
    r.PictureFrames(3);
    for (int frame : {1, 2, 3}) {
        r.PictureFrame(frame);
        // grab() paints the widget there and then, so no event loop is needed before the pixel is
        // read.
        const QImage shot = r.Widget()->grab().toImage();
        EXPECT_EQ(shot.pixel(shot.width() / 2, shot.height() / 2), colours[frame - 1]) << frame;
    }
    r.PictureFrame(4);  // no such frame: the plain face
    const QImage shot = r.Widget()->grab().toImage();
    EXPECT_EQ(shot.pixel(shot.width() / 2, shot.height() / 2), QColorOf(vbButtonFace).rgb());
}

TEST_F(ControlsTest, ACaptionedRibbonTooLowForPictureAndTextShowsTheCaptionOverItsFace) {
    // A plain face picture as tall as the button (a toolbar's captioned buttons): the caption
    // cannot go below it and is drawn over the face; a tall button keeps it below the picture.
    SSRibbon& r = Get<SSRibbon>(u"rib", 3);
    const QRgb face = QColorOf(vbButtonFace).rgb();
    // Counts the pixels in the area with a grey level below 100, which here stand for caption
    // text.
    const auto dark = [&](const QImage& shot, QRect area) {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) n += qGray(shot.pixel(x, y)) < 100;
        return n;
    };
    QImage plain(12, 20, QImage::Format_RGB32);
    // The picture has the colour of the face, so any dark pixel must come from the caption.
    plain.fill(face);
    r.Picture(Picture::FromImage(plain));
    r.PictureFrames(1);
    r.PictureFrame(1);
    r.Caption(u"Mea.");
    // A 20-pixel picture in a button 22 high leaves no line for text beneath it.
    r.Widget()->resize(42, 22);
    QImage shot = r.Widget()->grab().toImage();
    // The area stays 3 pixels inside every side, so the button's edges are not counted as text.
    EXPECT_GT(dark(shot, QRect(3, 3, 36, 16)), 10) << "the caption on the face";
    r.Widget()->resize(42, 60);
    shot = r.Widget()->grab().toImage();
    // At 60 pixels high the upper part, down to row 22, must be free of text, and the caption is
    // looked for from row 24 on.
    EXPECT_EQ(dark(shot, QRect(3, 3, 36, 20)), 0) << "room enough: the picture on top";
    EXPECT_GT(dark(shot, QRect(3, 24, 36, 30)), 10) << "and the caption below it";
}

TEST_F(ControlsTest, RibbonGroupReleasesTheOthersEachWithItsClick) {
    ControlArray<SSRibbon> rib{form.get(), u"rib"};
    rib.On(&SSRibbon::Click,
           [&](int i) { rec("rib(" + std::to_string(i) + ").Click " + (rib(i).Value() ? "1" : "0")); });
    // The handler logs Value as well as the index, so a press and a release can be told apart in
    // the log.
    rib(0).Value(true);
    EXPECT_EQ(rec.Take(), (Log{"rib(0).Click 1"}));
    rib(3).Value(true);  // another group
    rib(1).Value(true);
    // Ribbon 3 belongs to group 2 and leaves ribbon 0 down. Pressing ribbon 1 releases ribbon 0,
    // whose Click with value 0 comes before ribbon 1's own.
    EXPECT_EQ(rec.Take(), (Log{"rib(3).Click 1", "rib(0).Click 0", "rib(1).Click 1"}));
    rib(1).Value(true);
    EXPECT_TRUE(rec.Take().empty());
    EXPECT_TRUE(Get<SSRibbon>(u"ribOut").Value());  // same number, another container
    // A user click on the pressed member releases it only when all may be up.
    rib(1).GroupAllowAllUp(false);
    rib(1).UserClicked();
    EXPECT_TRUE(rib(1).Value());
    rib(1).GroupAllowAllUp(true);
    rib(1).UserClicked();
    // The log covers both user clicks, so it also shows that the refused one raised no Click.
    EXPECT_EQ(rec.Take(), (Log{"rib(1).Click 0"}));
    // Look forces the drawn state without touching Value.
    rib(2).Look(2);
    EXPECT_TRUE(rib(2).Pressed());
    EXPECT_FALSE(rib(2).Value());
}

TEST_F(ControlsTest, OptionGroupAndCommandValue) {
    ControlArray<SSOption> opt{form.get(), u"opt"};
    opt.On(&SSOption::Click, [&](int i) { rec("opt(" + std::to_string(i) + ").Click"); });
    opt(1).Value(true);
    EXPECT_FALSE(opt(0).Value());
    opt(1).Value(true);
    // The option that loses its value raises no Click, unlike a released ribbon, and setting a
    // value already held raises none either.
    EXPECT_EQ(rec.Take(), (Log{"opt(1).Click"}));
    SSCommand& cmd = Get<SSCommand>(u"cmd");
    cmd.Click += [&] { rec("cmd.Click"); };
    // Setting Value to true acts as a click, so with the mouse press below two clicks are logged.
    // The value does not stay set.
    cmd.Value(true);
    Press(cmd.Widget(), QPoint(5, 5));
    EXPECT_EQ(rec.Take(), (Log{"cmd.Click", "cmd.Click"}));
    EXPECT_FALSE(cmd.Value());
}

TEST_F(ControlsTest, TabStripSelectsByCodeAndMouseWithBeforeClick) {
    TabStrip& t = Get<TabStrip>(u"tabs");
    t.BeforeClick += [&](int16_t& cancel) {
        rec("BeforeClick");
        // Any value but 0 refuses the tab change; the control's Tag serves as the test's switch
        // for it.
        cancel = t.Tag() == u"lock";
    };
    t.Click += [&] { rec("Click " + ToUtf8(t.SelectedItem()->Key())); };
    // Index 0 appends, while a positive index inserts at that place: "mid" goes in at 2 and moves
    // "all" to 3.
    t.Tabs().Add(0, u"default", u"Osnovni podaci");
    t.Tabs().Add(0, u"all", u"Found Exams");
    t.Tabs().Add(2, u"mid", u"Middle");
    EXPECT_TRUE(rec.Take().empty());  // the first tab is selected without events
    EXPECT_EQ(t.SelectedItem()->Key(), u"default");
    EXPECT_EQ(t.Tabs().Item(u"all").Index(), 3);
    t.Tabs()(3).Selected(true);
    t.Tabs()(3).Selected(true);
    // Selecting the tab that is already selected does not even ask BeforeClick.
    EXPECT_EQ(rec.Take(), (Log{"BeforeClick", "Click all"}));
    t.Tag(u"lock");
    t.Tabs()(1).Selected(true);
    EXPECT_EQ(t.SelectedItem()->Key(), u"all");
    t.Tag(u"");
    // Drops the BeforeClick logged by the refused change, which would otherwise head the next
    // comparison.
    rec.Take();
    auto* bar = t.Widget()->findChild<QTabBar*>();
    ASSERT_NE(bar, nullptr);
    // The tab bar counts from 0, so its tab 1 is the control's second, "mid".
    Press(bar, bar->tabRect(1).center());
    EXPECT_EQ(rec.Take(), (Log{"BeforeClick", "Click mid"}));
    // A key in use, a key that is a number, an index past the end and an unknown key each have an
    // error number of their own.
    EXPECT_EQ(ErrorOf([&] { t.Tabs().Add(0, u"all"); }), 35602);
    EXPECT_EQ(ErrorOf([&] { t.Tabs().Add(0, u"12"); }), 35603);
    EXPECT_EQ(ErrorOf([&] { t.Tabs().Item(4); }), 35600);
    EXPECT_EQ(ErrorOf([&] { t.Tabs().Item(u"none"); }), 35601);
    // Removes the tab that is selected at this point; another must take its place, so SelectedItem
    // does not become null.
    t.Tabs().Remove(u"mid");
    EXPECT_EQ(t.Tabs().Count(), 2);
    EXPECT_NE(t.SelectedItem(), nullptr);
    // The client area lies inside the control, below the tabs.
    EXPECT_GT(t.ClientTop(), t.Top());
    EXPECT_LT(t.ClientTop() + t.ClientHeight(), t.Top() + t.Height());
    EXPECT_GT(t.ClientLeft(), t.Left());
}

TEST_F(ControlsTest, ListViewItemsKeysSelectionAndIcons) {
    ImageList& img = Get<ImageList>(u"img");
    QImage dot(16, 16, QImage::Format_RGB32);
    dot.fill(qRgb(255, 0, 0));
    img.ListImages().Add(u"RedPoint", Picture::FromImage(dot));
    EXPECT_EQ(ErrorOf([&] { img.ListImages().Add(u"RedPoint", Picture::FromImage(dot)); }), 35602);
    // An empty picture is refused.
    EXPECT_EQ(ErrorOf([&] { img.ListImages().Add(u"x", Picture()); }), 380);
    ListView& lv = Get<ListView>(u"lvw");
    lv.ColumnHeaders().Add(0, u"", u"Data", 2000);
    lv.ItemClick += [&](ListItem& item) { rec("ItemClick " + ToUtf8(item.Key())); };
    lv.Click += [&] { rec("Click"); };
    // Item 3 names its icon by key and the others by position; both refer to the one image in the
    // list.
    for (int id : {7, 3, 9})
        lv.ListItems().Add(0, u"k" + FromUtf8(std::to_string(id)), u"Item " + FromUtf8(std::to_string(id)), {},
                           id == 3 ? orvo::forms::Value(u"RedPoint") : orvo::forms::Value(1));
    EXPECT_EQ(ErrorOf([&] { lv.ListItems().Add(0, u"k7", u"again"); }), 35602);
    EXPECT_EQ(ErrorOf([&] { lv.ListItems().Add(0, u"42", u"number"); }), 35603);
    EXPECT_EQ(lv.ListItems().Count(), 3);
    EXPECT_EQ(lv.ListItems()(u"k9").Index(), 3);
    EXPECT_EQ(lv.SelectedItem(), nullptr);
    lv.ListItems()(u"k3").Selected(true);
    EXPECT_EQ(lv.SelectedItem()->Key(), u"k3");
    EXPECT_TRUE(rec.Take().empty());  // selecting from code raises nothing
    auto* tree = static_cast<QTreeWidget*>(lv.Widget());
    // Rows count from 0 here, so this is the second item, "k3", whose icon was looked up by key.
    EXPECT_FALSE(tree->topLevelItem(1)->icon(0).isNull());
    const QRect row = tree->visualItemRect(tree->topLevelItem(2));
    // Item views take mouse input on their viewport, not on the outer widget.
    Press(tree->viewport(), row.center());
    EXPECT_EQ(rec.Take(), (Log{"ItemClick k9", "Click"}));
    EXPECT_EQ(lv.SelectedItem()->Key(), u"k9");
    EXPECT_FALSE(lv.ListItems()(u"k7").Selected());
    lv.ListItems().Remove(u"k3");
    // Indexes close up after a removal: "k9" moves from 3 to 2.
    EXPECT_EQ(lv.ListItems()(u"k9").Index(), 2);
    lv.Sorted(true);
    lv.SortOrder(lvwDescending);
    // "Item 9" and "Item 7" are left, and descending order puts 9 first; position follows the
    // sorting while keys stay with their items.
    EXPECT_EQ(lv.ListItems()(1).Key(), u"k9");
    lv.ListItems().Clear();
    // Clearing the items must clear the selection too, or it would point to an item that is gone.
    EXPECT_EQ(lv.SelectedItem(), nullptr);
}

TEST_F(ControlsTest, UpDownStepsWithinRangeAndWritesItsBuddy) {
    UpDown& u = Get<UpDown>(u"upd");
    u.Change += [&] { rec("Change " + std::to_string(u.Value())); };
    u.UpClick += [&] { rec("UpClick"); };
    u.DownClick += [&] { rec("DownClick"); };
    // A step changes the value first and raises its click afterwards, so an UpClick handler
    // already reads the new value.
    u.Step(+1);
    u.Step(+1);
    u.Step(+1);  // at Max: no change, still the click
    EXPECT_EQ(rec.Take(), (Log{"Change 2", "UpClick", "Change 3", "UpClick", "UpClick"}));
    // The text box is the BuddyControl and SyncBuddy is on, so each new value is written to it.
    EXPECT_EQ(Get<TextBox>(u"txtBuddy").Text(), u"3");
    u.Wrap(true);
    // With Wrap on, a step up from the Max of 3 goes to the Min of 1.
    u.Step(+1);
    EXPECT_EQ(u.Value(), 1);
    // Wrap applies to steps only; a value set from code is still held to the range.
    EXPECT_EQ(ErrorOf([&] { u.Value(4); }), 380);
}

TEST_F(ControlsTest, ProgressBarRefusesValuesOutsideItsRange) {
    ProgressBar& p = Get<ProgressBar>(u"prg");
    p.Max(50);
    p.Value(25);
    EXPECT_EQ(ErrorOf([&] { p.Value(51); }), 380);
    EXPECT_EQ(ErrorOf([&] { p.Value(-1); }), 380);
    EXPECT_EQ(ErrorOf([&] { p.Max(0); }), 380);
    // None of the three refused calls above may have disturbed the value.
    EXPECT_EQ(p.Value(), 25.0f);
    // Half full: blocks reach the middle and no further.
    const QImage shot = p.Widget()->grab().toImage();
    int last = -1;
    // Scans the middle row of pixels for the rightmost one in the highlight colour, which is where
    // the filled part ends.
    for (int x = 0; x < shot.width(); ++x)
        if (shot.pixel(x, shot.height() / 2) == QColorOf(vbHighlight).rgb()) last = x;
    // The fill is made of whole blocks and need not end exactly at the middle, so one bar height
    // either way is allowed.
    EXPECT_NEAR(last, shot.width() / 2, shot.height());
}

TEST_F(ControlsTest, AnimationPlaysTheFileCopyClip) {
    std::ifstream f(ORVO_SOURCE_DIR "/resources/pictures/FILECOPY.avi", std::ios::binary);
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    Animation& a = Get<Animation>(u"ani");
    a.Open(bytes.data(), bytes.size());
    EXPECT_EQ(a.FrameCount(), 16);
    a.Play(1);
    EXPECT_TRUE(a.IsPlaying());
    // The frames advance only while events are processed, so the loop has to pump them. The 400
    // rounds bound the wait if the clip never ends; each sleeps 5 ms, so that is at least two
    // seconds.
    for (int i = 0; i < 400 && a.IsPlaying(); ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    EXPECT_FALSE(a.IsPlaying());
    // Frames count from 0: after one pass through 16 frames the last, 15, stays current.
    EXPECT_EQ(a.CurrentFrame(), 15);
    // The end frame 16 is one past the last.
    EXPECT_EQ(ErrorOf([&] { a.Play(1, 5, 16); }), 380);
    const std::vector<uint8_t> junk(1000, 7);
    // A thousand equal bytes are not a clip. The bytes are refused with 380, while a file that
    // does not exist gives 53.
    EXPECT_EQ(ErrorOf([&] { a.Open(junk.data(), junk.size()); }), 380);
    EXPECT_EQ(a.FrameCount(), 16);  // a failed open keeps the clip
    EXPECT_EQ(ErrorOf([&] { a.Open(u"/nonexistent/clip.avi"); }), 53);
}

}  // namespace
