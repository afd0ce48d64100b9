// A gallery form with every control kind, rendered as a whole window and
// checked at known pixels: the panel's back colour, a ribbon's face frame from
// the built-in strip, the grid's selection, the progress bar, the shape, the
// animation's first frame and the media player's picture. With
// ORVO_GALLERY_PNG set, the rendering is also written there to look at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QThread>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "platform/forms/Animation.h"
#include "platform/forms/CheckBox.h"
#include "platform/forms/ComboBox.h"
#include "platform/forms/CommandButton.h"
#include "platform/forms/CommonControlsInternal.h"
#include "platform/forms/ControlRef.h"
#include "platform/forms/Form.h"
#include "platform/forms/FlatScrollBar.h"
#include "platform/forms/FlexGrid.h"
#include "platform/forms/Frame.h"
#include "platform/forms/Image.h"
#include "platform/forms/ImageList.h"
#include "platform/forms/Label.h"
#include "platform/forms/Line.h"
#include "platform/forms/ListBox.h"
#include "platform/forms/ListView.h"
#include "platform/forms/MediaPlayer.h"
#include "platform/forms/OptionButton.h"
#include "platform/forms/PictureBox.h"
#include "platform/forms/ProgressBar.h"
#include "platform/forms/SSCommand.h"
#include "platform/forms/SSOption.h"
#include "platform/forms/SSPanel.h"
#include "platform/forms/SSRibbon.h"
#include "platform/forms/ScrollBar.h"
#include "platform/forms/Shape.h"
#include "platform/forms/Slider.h"
#include "platform/forms/TabStrip.h"
#include "platform/forms/TextBox.h"
#include "platform/forms/Timer.h"
#include "platform/forms/UpDown.h"
#include "platform/forms/core/Strings.h"
#include "platform/win32/qtapp.h"

using namespace orvo::forms;

namespace {

// The trailing slash matters, since bare file names are appended to it; ORVO_SOURCE_DIR has to be
// a string literal for the concatenation to compile.
const std::string kPictures = ORVO_SOURCE_DIR "/resources/pictures/";
// An OLE colour keeps red in its lowest byte, so 0x706868 is red 0x68, green 0x68 and blue 0x70,
// the order the pixel check below spells out for qRgb.
constexpr OLE_COLOR kPanelBack = 0x706868;

// Each row gives name, maker, index, left, top, width, height and properties, then the container's
// name if the control sits in one. Index -1 marks a single control, while 0 and up make elements
// of a control array. Places and sizes are twips, so at 15 to the pixel the 9600 wide form is 640
// pixels. A child's place counts from its container's corner.
FormDesign Design() {
    return FormDesign{
        u"frmGallery",
        9600,
        7200,
        {{u"Caption", u"Controls"}},
        {
            {u"pnlTop",
             &Make<SSPanel>,
             -1,
             0,
             0,
             9600,
             600,
             {{u"Caption", u"Panel caption"},
              {u"BackColor", long(kPanelBack)},
              {u"ForeColor", long(vbWhite)},
              {u"Alignment", ssLeftMiddle}}},
            {u"pbMain", &Make<SSRibbon>, 0, 6000, 120, 330, 330, {{u"GroupNumber", 1}}, u"pnlTop"},
            {u"pbMain", &Make<SSRibbon>, 1, 6360, 120, 330, 330, {{u"GroupNumber", 1}, {u"Value", true}}, u"pnlTop"},
            {u"pbMain", &Make<SSRibbon>, 2, 6720, 120, 330, 330, {{u"GroupNumber", 1}}, u"pnlTop"},
            {u"pbMain", &Make<SSRibbon>, 3, 7080, 120, 330, 330, {}, u"pnlTop"},
            {u"lbl", &Make<Label>, -1, 120, 720, 1500, 255, {{u"Caption", u"Label text"}}},
            {u"txt", &Make<TextBox>, -1, 1680, 690, 1800, 300, {{u"Text", u"Text box"}}},
            {u"cmd", &Make<CommandButton>, -1, 3600, 660, 1200, 360, {{u"Caption", u"Command"}}},
            {u"chk", &Make<CheckBox>, -1, 4920, 690, 1200, 300, {{u"Caption", u"Check"}, {u"Value", 1}}},
            {u"opt", &Make<OptionButton>, -1, 6240, 690, 1200, 300, {{u"Caption", u"Option"}, {u"Value", true}}},
            {u"ssCmd", &Make<SSCommand>, -1, 7560, 660, 1560, 390, {{u"Caption", u"&OK"}, {u"ButtonStyle", 1}}},
            {u"fra", &Make<Frame>, -1, 120, 1140, 2400, 1200, {{u"Caption", u"Frame"}}},
            {u"optIn", &Make<OptionButton>, -1, 120, 300, 2000, 300, {{u"Caption", u"Inside"}}, u"fra"},
            {u"ssOpt", &Make<SSOption>, 0, 120, 700, 1000, 300, {{u"Caption", u"3-D A"}, {u"Value", true}}, u"fra"},
            {u"ssOpt", &Make<SSOption>, 1, 1200, 700, 1000, 300, {{u"Caption", u"3-D B"}}, u"fra"},
            {u"pic", &Make<PictureBox>, -1, 2640, 1140, 1200, 1200, {{u"BackColor", long(vbWhite)}}},
            {u"img", &Make<Image>, -1, 3960, 1140, 2145, 810, {}},
            {u"shp",
             &Make<Shape>,
             -1,
             6240,
             1140,
             900,
             600,
             {{u"FillStyle", 0}, {u"FillColor", long(vbYellow)}, {u"BackStyle", 1}, {u"BackColor", long(vbYellow)}}},
            {u"lin", &Make<Line>, -1, 0, 0, 0, 0, {{u"X1", 7300}, {u"Y1", 1140}, {u"X2", 9000}, {u"Y2", 1740}}},
            {u"lst", &Make<ListBox>, -1, 3960, 2040, 1500, 900, {}},
            {u"cbo", &Make<ComboBox>, -1, 5580, 2040, 1500, 315, {{u"Style", 2}}},
            {u"hsb", &Make<HScrollBar>, -1, 7200, 2040, 1900, 255, {{u"Max", 10}, {u"Value", 3}}},
            {u"vsb", &Make<VScrollBar>, -1, 9180, 1140, 255, 1800, {{u"Max", 10}}},
            {u"tmr", &Make<Timer>, -1, 0, 0, 0, 0, {{u"Interval", 0}}},
            {u"ils", &Make<ImageList>, -1, 0, 0, 480, 480, {}},
            {u"tabs", &Make<TabStrip>, -1, 120, 2460, 3720, 2100, {{u"Tab1", u"Exam"}, {u"Tab2", u"Images"}}},
            {u"lvw", &Make<ListView>, -1, 240, 2880, 3480, 1560, {{u"View", 3}, {u"SmallIcons", u"ils"}}},
            {u"grd", &Make<FlexGrid>, -1, 3960, 3060, 5160, 1320, {{u"Rows", 5}, {u"Cols", 4}, {u"FixedCols", 0}}},
            {u"prg", &Make<ProgressBar>, -1, 120, 4680, 3720, 255, {{u"Value", 60}}},
            {u"sld", &Make<Slider>, -1, 3960, 4500, 2400, 450, {{u"Max", 10}, {u"Value", 4}}},
            {u"txtN", &Make<TextBox>, -1, 6480, 4560, 420, 300, {{u"Text", u"1"}}},
            {u"upd", &Make<UpDown>, -1, 6900, 4560, 240, 300, {{u"Min", 1}, {u"Max", 9}}},
            {u"fsb", &Make<FlatScrollBar>, -1, 7320, 4620, 1800, 255, {{u"Orientation", 1}, {u"Max", 10}}},
            {u"ani", &Make<Animation>, -1, 120, 5100, 4320, 1020, {{u"BackStyle", 1}}},
            {u"mp", &Make<MediaPlayer>, -1, 4560, 5100, 1200, 900, {{u"AutoStart", false}}},
        }};
}

// The strips mark their background with a key colour; the program paints it
// in the button face before giving them to buttons.
Picture Strip(const char* file, QRgb key) {
    Picture loaded = Picture::Load(FromUtf8(kPictures + file));
    // In a 32-bit format setPixel takes a colour; in a palette image it would take a palette
    // index, and the face colour could not be written.
    QImage image = loaded.Image()->convertToFormat(QImage::Format_RGB32);
    const QRgb face = QColorOf(vbButtonFace).rgb();
    // The mask drops the alpha byte, so pixels match the key by red, green and blue alone. The
    // match is exact: a shade next to the key stays as it is.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (key & 0xFFFFFF)) image.setPixel(x, y, face);
    return Picture::FromImage(image);
}

// The point is in the control's own pixels, from its widget's top left corner; mapTo climbs
// through the containers to the window, so nested controls such as the ribbons need no offsets
// added. The shot must be of this form's window, at one image pixel per widget pixel.
QRgb At(const QImage& shot, Form& form, Control& c, QPoint p) {
    return shot.pixel(c.Widget()->mapTo(form.Window(), p));
}

// Compares channel by channel and ignores alpha. With tolerance 6 an expected 0x30 (48) accepts 42
// to 54; the default of 0 asks for equal colours.
bool Near(QRgb a, QRgb b, int tolerance = 0) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

TEST(ControlGallery, EveryKindShowsWhereAndAsItShould) {
    // Qt needs its application object before the first widget is made, so this comes ahead of the
    // form.
    orvo::EnsureGuiApplication();
    Form form(Design());
    // The controls are looked up and filled between Load and Show, so the window is first shown
    // with its contents in place.
    form.Load();
    ControlArray<SSRibbon> pb{&form, u"pbMain"};
    const Picture pbStrip = Strip("ImagePB.bmp", qRgb(128, 0, 128));
    // Strip frame for each ribbon by index. Ribbon 1 gets 28, and the pixel check on pb(1) relies
    // on that pairing.
    const int faces[] = {4, 28, 13, 23};
    for (int i = 0; i < 4; ++i) {
        pb(i).Picture(pbStrip);
        pb(i).PictureFrames(80);
        pb(i).PictureFrame(faces[i]);
        pb(i).ToolTipText(u"Face " + FromUtf8(std::to_string(faces[i])));
    }
    SSCommand& ok = form.Get<SSCommand>(u"ssCmd");
    // This strip's key is 255, 0, 255, not the 128, 0, 128 of the ribbons' strip; with the wrong
    // key the background would keep its key colour on the button.
    ok.Picture(Strip("ImageCB.bmp", qRgb(255, 0, 255)));
    ok.PictureFrames(41);
    ok.PictureFrame(1);
    form.Get<Image>(u"img").Picture(Picture::Load(FromUtf8(kPictures + "LOGO.bmp")));
    for (const char16_t* s : {u"One", u"Two", u"Three"}) {
        form.Get<ListBox>(u"lst").AddItem(s);
        form.Get<ComboBox>(u"cbo").AddItem(s);
    }
    form.Get<ListBox>(u"lst").ListIndex(1);
    form.Get<ComboBox>(u"cbo").ListIndex(0);
    // The design ties the list view to this image list through SmallIcons, and the items below
    // name their icons by these keys, so the pictures are added first.
    ImageList& ils = form.Get<ImageList>(u"ils");
    ils.ListImages().Add(u"RedPoint", Picture::Load(FromUtf8(kPictures + "BITMAP_REDPOINT.bmp")));
    ils.ListImages().Add(u"Play", Picture::Load(FromUtf8(kPictures + "BITMAP_PLAY.bmp")));
    ListView& lvw = form.Get<ListView>(u"lvw");
    lvw.ColumnHeaders().Add(0, u"", u"Data", 3000);
    lvw.ListItems().Add(0, u"k1", u"First exam", {}, u"RedPoint");
    lvw.ListItems().Add(0, u"k2", u"Second exam", {}, u"Play");
    lvw.ListItems()(u"k2").Selected(true);
    FlexGrid& grd = form.Get<FlexGrid>(u"grd");
    // The bars separate the columns, four here to match Cols; ^ centres a column and < aligns it
    // left. The texts become the headings in row 0.
    grd.FormatString(u"^Tag|^Type|<Description|<Text");
    grd.ColWidth(2, 1800);
    const char16_t* rows[][4] = {{u"(0010,0010)", u"PN", u"Patient's Name", u"Doe^Jane"},
                                 {u"(0008,0060)", u"CS", u"Modality", u"CT"},
                                 {u"(0028,0010)", u"US", u"Rows", u"512"},
                                 {u"(0028,0011)", u"US", u"Columns", u"512"}};
    // Row 0 holds the headings, so data row r goes to grid row r + 1: "Modality", in rows[1],
    // lands in grid row 2.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) grd.TextMatrix(r + 1, c, rows[r][c]);
    // The order counts: setting Row or Col collapses the selection to that cell, so ColSel comes
    // last to stretch it over columns 0 to 3 of row 2.
    grd.Row(2);
    grd.Col(0);
    grd.ColSel(3);
    std::ifstream clip(kPictures + "FILECOPY.avi", std::ios::binary);
    // The extra parentheses round the first iterator keep this from being parsed as a function
    // declaration. The bytes live until the test ends, so they outlast the form's Unload.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(clip)), std::istreambuf_iterator<char>());
    Animation& ani = form.Get<Animation>(u"ani");
    ani.Open(bytes.data(), bytes.size());
    MediaPlayer& mp = form.Get<MediaPlayer>(u"mp");
    // The process id keeps test runs going on at the same time from writing the same file.
    const std::string video =
        (std::filesystem::temp_directory_path() / ("orvo_gallery_" + std::to_string(getpid()) + ".avi")).string();
    // The clip is one second of a single colour, 80 by 60 pixels. Where ffmpeg is absent or fails,
    // system returns non-zero and only the media player's checks are skipped.
    const bool haveVideo =
        std::system(("ffmpeg -nostdin -y -v error -f lavfi -i color=c=0x3060C0:s=80x60:r=10:d=1 -c:v mjpeg -q:v 2 " +
                     video + " >/dev/null 2>&1")
                        .c_str()) == 0;
    if (haveVideo) mp.FileName(FromUtf8(video));
    form.Show();
    QElapsedTimer t;
    // Painting and loading go on through the event loop, so it is run for 300 ms before the
    // picture is taken.
    t.start();
    while (t.elapsed() < 300) QApplication::processEvents(QEventLoop::AllEvents, 20);

    // One grab serves all the pixel checks. It renders the widgets themselves rather than copying
    // the screen, and is taken before the optional hold, so looking at the window cannot change
    // the results.
    const QImage shot = form.Window()->grab().toImage();
    if (const char* out = std::getenv("ORVO_GALLERY_PNG")) shot.save(QString::fromLocal8Bit(out));
    // A person may look at the real window meanwhile (a screenshot under Xvfb).
    if (const char* hold = std::getenv("ORVO_GALLERY_HOLD_MS")) {
        // Events keep running so the held window still repaints. A value that is not a number
        // reads as 0 and ends the loop at once.
        t.restart();
        while (t.elapsed() < std::atoi(hold)) QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // The sample lies 20 pixels from the right edge, about x = 620, clear of the caption on the
    // left and of the last ribbon, which ends at 7410 twips or 494 pixels.
    SSPanel& panel = form.Get<SSPanel>(u"pnlTop");
    EXPECT_EQ(At(shot, form, panel, QPoint(panel.Widget()->width() - 20, 20)), qRgb(0x68, 0x68, 0x70));
    // Face 28 of the strip is the red line colour, in the ribbon's middle.
    QWidget* red = pb(1).Widget();
    EXPECT_EQ(At(shot, form, pb(1), QPoint(red->width() / 2, red->height() / 2)), qRgb(255, 0, 0));
    // The grid's selected row (2), away from its current cell (column 0).
    const QPoint cell(grd.ColPixels(0) + grd.ColPixels(1) + grd.ColPixels(2) - 6,
                      grd.RowPixels(0) + grd.RowPixels(1) + grd.RowPixels(2) / 2);
    // The point is 6 pixels inside the right edge of column 2, halfway down the row. That column
    // is left-aligned and wide, so the short text does not reach it.
    EXPECT_EQ(At(shot, form, grd, cell), QColorOf(vbHighlight).rgb());
    ProgressBar& prg = form.Get<ProgressBar>(u"prg");
    // The bar fills from the left, so x = 5 is within the filled part at the design's Value of 60.
    EXPECT_EQ(At(shot, form, prg, QPoint(5, prg.Widget()->height() / 2)), QColorOf(vbHighlight).rgb());
    Shape& shp = form.Get<Shape>(u"shp");
    // Fill and back colour are both yellow in the design, and the centre is well away from the
    // outline.
    EXPECT_EQ(At(shot, form, shp, QPoint(shp.Widget()->width() / 2, shp.Widget()->height() / 2)), qRgb(255, 255, 0));
    // The animation's first frame, centred: the open left folder at (30, 45) of the clip.
    QWidget* aw = ani.Widget();
    // The clip is 272 by 60. In a widget of 288 by 68 pixels (4320 by 1020 twips) the margins are
    // 8 and 4, which puts the point at (38, 49).
    const QPoint folder((aw->width() - 272) / 2 + 30, (aw->height() - 60) / 2 + 45);
    EXPECT_EQ(At(shot, form, ani, folder), qRgb(255, 224, 96));
    if (haveVideo) {
        EXPECT_EQ(mp.Widget()->width(), 80);  // AutoSize: the video's own size
        // The middle of the 80 by 60 picture. JPEG coding and the colour conversion shift values
        // slightly, hence the tolerance.
        EXPECT_TRUE(Near(At(shot, form, mp, QPoint(40, 30)), qRgb(0x30, 0x60, 0xC0), 6));
        std::filesystem::remove(video);
    }
    // The checks above are EXPECTs, which carry on after a failure, so the form is unloaded even
    // when a pixel is wrong.
    form.Unload();
}

}  // namespace
