/*
 * Shows the product's About box and, in a second mode, a splash window with a line of current
 * work. ShowMe stores mode and title before the window loads, because Form_Load reads both.
 * Form_Load fills in the texts and then stacks the frames downwards, each placed from the measured
 * size of the one above, and fits the window round them. Its steps are trapped one by one, so a
 * failure in one lets the next run.
 */
#include "orvoview/controls/frmAbout.h"

#include <algorithm>

#include "orvoview/controls/ControlTexts.h"
#include "orvoview/controls/OutlookLayout.h"
#include "orvoview/core/mdlMain.h"
#include "orvoview/core/mdlResStringsFun.h"
#include "platform/forms/Screen.h"
#include "platform/forms/core/App.h"
#include "platform/forms/core/Conversion.h"
#include "resources/Pictures.h"

namespace orvoview {

using namespace orvo::forms;

// The label showing this sizes itself to the text, so the longest line here decides how wide the
// whole window becomes.
const char16_t* const kMakerText =
    u"\u00A9 PelkTec d.o.o. All rights reserved.\r\n"
    u"Ilica 1, 10000 Zagreb, Croatia\r\n"
    u"Tel. +385 1 000 0000, Fax +385 1 000 0001\r\n"
    u"E-mail: info@pelktec.example, Web: www.pelktec.example";

namespace {

// Positions inside a frame are relative to that frame. The Frame1 indexes are 0, 1 and 3, and
// Form_Load addresses them by these numbers. Most sizes are starting values that Form_Load
// recalculates from the texts.
FormDesign AboutDesign() {
    return FormDesign{
        u"frmAbout",
        7920,
        5040,
        {{u"BorderStyle", vbFixedDialog},
         {u"ControlBox", false},
         {u"MinButton", false},
         {u"MaxButton", false},
         {u"ShowInTaskbar", false},
         {u"KeyPreview", true},
         {u"StartUpPosition", vbStartUpManual}},
        {
            {u"OrvoLogo", &Make<PictureBox>, 0, 1110, 270, 2175, 840, {{u"BorderStyle", 1}}, {}},
            {u"Frame1", &Make<Frame>, 0, 1110, 1350, 4425, 855, {{u"BorderStyle", 0}}, {}},
            {u"lblDescription",
             &Make<Label>,
             -1,
             0,
             0,
             4050,
             495,
             {{u"BackStyle", 0}, {u"WordWrap", true}},
             u"Frame1(0)"},
            {u"lblVersion",
             &Make<Label>,
             -1,
             0,
             600,
             1200,
             195,
             {{u"BackStyle", 0}, {u"AutoSize", true}},
             u"Frame1(0)"},
            {u"Frame1", &Make<Frame>, 1, 1110, 2205, 4425, 1000, {{u"BorderStyle", 0}}, {}},
            {u"lblPELK", &Make<Label>, -1, 0, 90, 1200, 195, {{u"BackStyle", 0}, {u"AutoSize", true}}, u"Frame1(1)"},
            {u"Frame1", &Make<Frame>, 3, 990, 3400, 6615, 645, {{u"BorderStyle", 0}}, {}},
            {u"V3DLine1", &Make<V3DLine>, -1, 0, 0, 6615, 30, {}, u"Frame1(3)"},
            {u"VButton1",
             &Make<SSCommand>,
             -1,
             5385,
             150,
             1110,
             375,
             {{u"PictureFrame", 1}, {u"Default", true}, {u"Cancel", true}},
             u"Frame1(3)"},
            {u"lblCurrentWork",
             &Make<Label>,
             -1,
             120,
             210,
             1200,
             195,
             {{u"BackStyle", 0}, {u"AutoSize", true}, {u"Caption", u"CurrentWork"}},
             u"Frame1(3)"},
        }};
}

// A missing or unreadable resource gives an empty picture instead of an error.
Picture Logo() {
    const orvo::resources::Picture p = orvo::resources::FindPicture("LOGO");
    Picture picture;
    if (p) Trap([&] { picture = Picture::FromBytes(p.data, p.size); });
    return picture;
}

}  // namespace

frmAbout::frmAbout() : Form(AboutDesign()) {
    VButton1.On(&SSCommand::Click, [this] { Unload(); });
}

// With version 3.2 and revision 15 the English form reads "Orvo Viewer Version 3.2 (build 15)".
// The other form takes both words from the text resources.
String frmAbout::VersionLine(bool english) const {
    const AppObject& app = App();
    const String major = CStr(long(app.Major)), minor = CStr(long(app.Minor)), revision = CStr(long(app.Revision));
    if (english) return appTitle_ + u" Version " + major + u"." + minor + u" (build " + revision + u")";
    return appTitle_ + u" " + TextById(6040) + u" " + major + u"." + minor + u" (" + TextById(6041) + u" " + revision +
           u")";
}

void frmAbout::ShowMe(int16_t imod, bool splash) {
    // Mode and title must be set before any control is touched, since that loads the window and
    // Form_Load uses both.
    splashMode_ = splash;
    appTitle_ = u"Orvo Viewer";
    if (!splash) {
        Trap([&] {
            lblCurrentWork->Visible(false);  // loads the window
            Caption(TextById(6039) + u" " + appTitle_);
        });
    }
    // Set before Show because a modal Show returns only after the box has closed. Setting it
    // afterwards would undo the reset in Form_Unload.
    mVisable = true;
    Form* owner = MainWindow();
    // A window that is not loaded cannot own the box, and the box cannot own itself.
    if (owner && (!owner->Loaded() || owner == this)) owner = nullptr;
    Show(imod, owner);
}

void frmAbout::Form_Load() {
    // Localised first, so the layout below measures the texts in the fonts they show.
    if (!splashMode_) Trap([&] { LoadFormStrings(*this); });
    Trap([&] {
        // The description keeps its width and takes the lines its font needs.
        Label& d = *lblDescription;
        d.Caption(TextById(6024));
        d.AutoSize(true);
        // The added 105 and 60 keep the design's gaps: 600 - 495 and 855 - 600 - 195. A
        // description 720 high at top 0 moves the version label to 825, and with a label 195 high
        // the frame grows to 1080.
        if (d.Height() > 495) {
            lblVersion->Top(d.Top() + d.Height() + 105);
            Frame1(0).Height(lblVersion->Top() + lblVersion->Height() + 60);
        }
    });
    Trap([&] {
        PictureBox& logo = OrvoLogo(0);
        logo.Picture(Logo());
        logo.Visible(true);
    });
    Trap([&] { lblVersion->Caption(VersionLine(false)); });
    Trap([&] {
        Frame& f0 = Frame1(0);
        Frame& f1 = Frame1(1);
        Frame& f3 = Frame1(3);
        OrvoLogo(0).Left(1110);
        f0.Move(1110, 1350);
        Label& pelk = *lblPELK;
        pelk.Caption(kMakerText);
        if (!splashMode_) {
            // AutoSize has just measured the text. It goes off before the padding is added, so
            // that the label is free to be larger than its text.
            pelk.AutoSize(false);
            pelk.Move(kKeep, kKeep, pelk.Width() + 630, pelk.Height() + 180);
        }
        // Needs the final height of the first frame and the final size of the maker label, so it
        // cannot run earlier.
        f1.Move(f0.Left(), f0.Top() + f0.Height(), float(std::max(4200, RoundHalfEven(pelk.Width()))),
                pelk.Top() + pelk.Height());
        // Sticks out 120 beyond the frame above on both sides. With that frame at 1110 and 4425
        // wide, this one starts at 990 and is 4665 wide, the button's left edge is 4665 - 1110 -
        // 120 = 3435, and the window width is 2 * 990 + 4665 = 6645.
        f3.Move(f1.Left() - 120, f1.Top() + f1.Height() + 180, f1.Width() + 240);
        VButton1->Left(f3.Width() - VButton1->Width() - 120);
        Width(2 * f3.Left() + f3.Width());
        // Height() - ScaleHeight() is the room taken by title bar and borders; adding it makes the
        // client area end at the bottom of the last frame.
        Height((Height() - ScaleHeight()) + f3.Top() + f3.Height());
    });
    Trap([&] {
        Form* main = MainWindow();
        if (main && main->Loaded() && main != this) {
            CenterForm(*this, main, true);
        } else {
            // With no loaded main window to centre on, the screen serves instead and the button is
            // hidden. Escape still closes the box through Form_KeyDown.
            Move(float(IntDiv(Screen().Width() - Width(), 2)), float(IntDiv(Screen().Height() - Height(), 2)));
            VButton1->Visible(false);
        }
    });
}

void frmAbout::CurrentWorkCaption(const String& sNewValue) {
    // Touching a label would load the window again, so a call outside ShowMe and Form_Unload is
    // dropped and the stored text stays as it was.
    if (!mVisable) return;
    currentWork_ = sNewValue;
    lblCurrentWork->Caption(sNewValue);
    lblVersion->Caption(VersionLine(true));
    Refresh();
}

void frmAbout::Form_KeyDown(int16_t& KeyCode, int16_t) {
    if (KeyCode == 27) Unload();
}

void frmAbout::Form_Unload(int16_t&) {
    mVisable = false;
    currentWork_.clear();
}

}  // namespace orvoview
