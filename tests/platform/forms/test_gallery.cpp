// A gallery form with every intrinsic control kind, drawn offscreen and
// checked at known pixels (the Shape's fill, the Line, the PictureBox's
// drawing), with window styles and the screen's twips per pixel.
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <cstdlib>

#include "platform/forms/CheckBox.h"
#include "platform/forms/ComboBox.h"
#include "platform/forms/CommandButton.h"
#include "platform/forms/ControlRef.h"
#include "platform/forms/Frame.h"
#include "platform/forms/Image.h"
#include "platform/forms/Label.h"
#include "platform/forms/Line.h"
#include "platform/forms/ListBox.h"
#include "platform/forms/OptionButton.h"
#include "platform/forms/PictureBox.h"
#include "platform/forms/Screen.h"
#include "platform/forms/ScrollBar.h"
#include "platform/forms/Shape.h"
#include "platform/forms/TextBox.h"
#include "platform/forms/Timer.h"

using namespace orvo::forms;

namespace {

// Form builds every control from the table passed to its constructor, and Form_Load then draws
// into picView. The tests find the other controls by name through GetControl, so a renamed row has
// to be renamed there too.
class frmGallery : public Form {
public:
    // A row gives name, factory, array index, then left, top, width and height in twips, the
    // properties and, last, the container's name if it isn't the form. Index -1 means the control
    // belongs to no array; the two optMode rows share a name and differ by index 0 and 1. The Line
    // has no size of its own, as its end points come from X1 to Y2.
    frmGallery()
        : Form(FormDesign{
              u"frmGallery",
              7500,
              4500,
              {{u"Caption", u"Gallery"}, {u"BorderStyle", vbFixedDialog}, {u"BackColor", long(vbButtonFace)}},
              {
                  {u"lblTitle", &Make<Label>, -1, 120, 120, 3000, 255, {{u"Caption", u"Patient: µm 2°"}}},
                  {u"txtName", &Make<TextBox>, -1, 120, 480, 2400, 315, {{u"Text", u"ANONYMIZED"}}},
                  {u"cmdOK", &Make<CommandButton>, -1, 120, 900, 1215, 375, {{u"Caption", u"OK"}, {u"Default", true}}},
                  {u"chkAll", &Make<CheckBox>, -1, 120, 1380, 2000, 255, {{u"Caption", u"All images"}, {u"Value", 1}}},
                  {u"fraMode", &Make<Frame>, -1, 120, 1740, 2400, 1100, {{u"Caption", u"Mode"}}},
                  {u"optMode",
                   &Make<OptionButton>,
                   0,
                   120,
                   300,
                   2000,
                   255,
                   {{u"Caption", u"Stack"}, {u"Value", true}},
                   u"fraMode"},
                  {u"optMode", &Make<OptionButton>, 1, 120, 650, 2000, 255, {{u"Caption", u"Tile"}}, u"fraMode"},
                  {u"lstSeries",
                   &Make<ListBox>,
                   -1,
                   2700,
                   120,
                   2000,
                   1200,
                   {{u"List", u"Series 1\r\nSeries 2\r\nScout"}}},
                  {u"cmbZoom",
                   &Make<ComboBox>,
                   -1,
                   2700,
                   1440,
                   2000,
                   315,
                   {{u"Style", 2}, {u"List", u"50%\r\n100%"}, {u"ListIndex", 1}}},
                  {u"hsb", &Make<HScrollBar>, -1, 2700, 1900, 2000, 255, {{u"Max", 10}, {u"Value", 4}}},
                  {u"vsb", &Make<VScrollBar>, -1, 4800, 120, 255, 1800, {}},
                  {u"shpBox",
                   &Make<Shape>,
                   -1,
                   5300,
                   120,
                   900,
                   600,
                   {{u"FillStyle", 0}, {u"FillColor", long(vbRed)}, {u"BorderColor", long(vbBlack)}}},
                  {u"shpRound",
                   &Make<Shape>,
                   -1,
                   6300,
                   120,
                   900,
                   600,
                   {{u"Shape", vbShapeCircle}, {u"BorderWidth", 2}}},
                  {u"linDiag",
                   &Make<Line>,
                   -1,
                   0,
                   0,
                   0,
                   0,
                   {{u"X1", 5300},
                    {u"Y1", 1500},
                    {u"X2", 7200},
                    {u"Y2", 1500},
                    {u"BorderColor", long(vbBlue)},
                    {u"BorderWidth", 3}}},
                  {u"picView",
                   &Make<PictureBox>,
                   -1,
                   2700,
                   2300,
                   1800,
                   1500,
                   {{u"AutoRedraw", true}, {u"ScaleMode", vbPixels}, {u"BackColor", long(vbBlack)}}},
                  {u"imgLogo", &Make<Image>, -1, 5300, 2300, 900, 900, {{u"Stretch", true}, {u"BorderStyle", 1}}},
                  {u"tmrClose", &Make<Timer>, -1, 0, 0, 0, 0, {{u"Interval", 100}, {u"Enabled", false}}},
              }}) {}
    // Found by name, so the string must match the picView row. It is a member because both
    // Form_Load and the test use it.
    Ctl<PictureBox> picView{this, u"picView"};

protected:
    // Runs as part of Show, before the test grabs the window. AutoRedraw keeps what is drawn here,
    // so it is still there when the box is painted.
    void Form_Load() override {
        // ScaleMode is vbPixels, so these are pixels: 1800 x 1500 twips at 15 twips each is 120 x
        // 100, and 119, 99 is the last one. The final 1 draws only the outline; the test finds
        // (60, 30) still black.
        picView->Line(0, 0, 119, 99, long(vbGreen), 1);
        picView->Line(10, 50, 110, 50, long(vbWhite));
    }
};

// Takes p in w's own coordinates, while img must be a grab of w's whole top-level window with one
// image pixel to each widget pixel. The mask removes the alpha byte, which RGB32 fills with 0xFF,
// so results compare with plain 0xRRGGBB values.
uint32_t at(const QImage& img, QWidget* w, const QPoint& p) { return img.pixel(w->mapTo(w->window(), p)) & 0xFFFFFF; }

}  // namespace

TEST(Gallery, EveryIntrinsicKindDrawsWhereItsTableSays) {
    auto f = New<frmGallery>();
    f->Show();
    QWidget* window = f->Window();
    QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Saved before the checks, so the picture is there to look at when one of them fails. Without
    // the variable nothing is written.
    if (const char* dir = std::getenv("ORVO_SCREENSHOT_DIR")) shot.save(QString(dir) + "/gallery.png");

    Control& box = f->GetControl(u"shpBox");
    // The shape is 900 x 600 twips, 60 x 40 pixels, so its middle (30, 20) lies well inside the
    // border and shows the fill.
    EXPECT_EQ(at(shot, box.Widget(), QPoint(box.Widget()->width() / 2, box.Widget()->height() / 2)), 0xFF0000u);
    EXPECT_EQ(at(shot, box.Widget(), QPoint(0, 0)), 0x000000u);  // its border
    // The blue line, 3 pixels wide, at y = 1500 twips = 100 pixels.
    QPoint inWindow = f->ClientWidget()->mapTo(window, QPoint(TwipsToPixelsX(6000), TwipsToPixelsY(1500)));
    // This point is already in window coordinates, so the pixel is read directly and not through
    // at(). x = 6000 twips is pixel 400, between the line's ends at 5300 and 7200.
    EXPECT_EQ(shot.pixel(inWindow) & 0xFFFFFF, 0x0000FFu);
    // Inside the picture box's sunken border: its own pixels from (0, 0).
    QWidget* canvas = f->picView->ClientWidget();
    // The three points tell the drawing steps apart: (60, 50) is on the white line, (0, 30) on the
    // green outline's left edge, and (60, 30) on neither, so it keeps the black BackColor.
    EXPECT_EQ(at(shot, canvas, QPoint(60, 50)), 0xFFFFFFu);
    EXPECT_EQ(at(shot, canvas, QPoint(0, 30)), 0x00FF00u);
    EXPECT_EQ(at(shot, canvas, QPoint(60, 30)), 0x000000u);
    EXPECT_NE(at(shot, f->picView->Widget(), QPoint(0, 30)), 0x00FF00u);  // the border is outside
    // The table has 17 rows: each optMode element counts as a control of its own, and so do the
    // Timer, which shows nothing, and the controls inside the frame.
    EXPECT_EQ(f->Controls().size(), 17u);
    EXPECT_EQ(f->GetControl(u"optMode", 1).TypeName(), u"OptionButton");
    f->Unload();
    DoEvents();
}

// Two separate checks: how a form's style properties become Qt window flags, and how the screen's
// dpi sets the twips conversion.
TEST(Gallery, WindowStylesAndScreenScale) {
    struct Case {
        int border;
        bool topMost, taskbar;
        Qt::WindowType type;
        Qt::WindowFlags required;
    } cases[] = {
        {vbFixedDialog, false, true, Qt::Dialog, {}},
        {vbBSNone, false, true, Qt::Window, Qt::FramelessWindowHint},
        {vbSizableToolWindow, false, true, Qt::Tool, {}},
        {vbSizable, true, true, Qt::Window, Qt::WindowStaysOnTopHint},
        // Out of the task bar through the window manager's state: still a normal window.
        {vbSizable, false, false, Qt::Window, {}},
    };
    for (const Case& c : cases) {
        // Form's constructor is inherited, so each case can pass its own design without a named
        // form class.
        struct F : Form {
            using Form::Form;
        };
        auto f = New<F>(FormDesign{u"frmStyle",
                                   3000,
                                   2000,
                                   {{u"BorderStyle", c.border}, {u"TopMost", c.topMost}, {u"ShowInTaskbar", c.taskbar}},
                                   {}});
        f->Load();
        Qt::WindowFlags flags = f->Window()->windowFlags();
        // The types share bits, since both Qt::Dialog and Qt::Tool contain Qt::Window. The masked
        // value is therefore compared whole; testing for a single bit would accept a Tool as a
        // Window.
        EXPECT_EQ(flags & Qt::WindowType_Mask, c.type) << c.border;
        // Only asks that the required hints are present, others may be set as well. An empty set
        // passes, leaving the type check to decide that case.
        EXPECT_EQ(flags & c.required, c.required) << c.border;
        f->Unload();
    }
    DoEvents();

    // A twip is 1/1440 inch, so 120 dpi gives 1440 / 120 = 12 twips per pixel and 1500 twips give
    // 125 pixels. The setting stays in force for later conversions until it is set again.
    Screen().SetLogicalDpiForTesting(120);
    EXPECT_EQ(Screen().TwipsPerPixelX(), 12);
    EXPECT_EQ(TwipsToPixelsX(1500), 125);
    Screen().SetLogicalDpiForTesting(96);
    EXPECT_EQ(Screen().TwipsPerPixelY(), 15);
    // Both halves are needed: 112.5 twips is 7.5 pixels and goes up to 8, while 97.5 is 6.5 and
    // goes down to 6. Rounding halves upward would pass the first and give 7 for the second.
    EXPECT_EQ(TwipsToPixelsX(7.5 * 15), 8);  // 7.5 pixels: half to even
    EXPECT_EQ(TwipsToPixelsX(6.5 * 15), 6);
    Screen().SetLogicalDpiForTesting(0);
    EXPECT_GT(Screen().Width(), 0);
}
