/*
 * Edits the size of the cell grid together with the colours and album options held in the view
 * settings. ShowMe runs Prepare, the modal display and Finish in that order. While the dialog is
 * open, columns_ and rows_ hold the last accepted numbers, whatever the boxes show. OK validates
 * both boxes again, gathers the controls into a Choice and gives it to Store, the one place here
 * that writes the settings. The colours have no fields of their own: they live in the BackColor of
 * the lColor labels.
 */
#include "orvoview/viewer/form/frmViewSetup.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "orvoview/core/mdlConversions.h"
#include "orvoview/core/mdlMain.h"
#include "orvoview/core/mdlResStringsFun.h"
#include "orvoview/viewer/engine/clsView.h"
#include "orvoview/viewer/form/DialogDesign.h"
#include "orvoview/viewer/form/ModalDialog.h"
#include "orvoview/viewer/form/clsMeasureTextBoxes.h"
#include "platform/forms/core/Conversion.h"
#include "resources/Pictures.h"

namespace orvoview::viewer {

using namespace orvo::forms;

namespace {

constexpr const char16_t* kFormat = u"#0";

// An item with a container is placed from that frame's corner, not the form's: lColor(0) has a top
// of 270 although Frame1(1) itself starts at 1320. An empty container puts the item on the form.
ControlDesign Item(const char16_t* name, ControlMaker make, int index, double l, double t, double w, double h,
                   std::vector<Property> props, const char16_t* container) {
    return {name, make, index, l, t, w, h, std::move(props), container};
}

// Label1 is one array over several groups: 0 and 1 name the grid boxes, 2 to 4 the colours, and 5
// the album's column box. A new label needs an index outside these.
FormDesign SetSizeDesign() {
    FormDesign d = FixedDialogDesign(u"frmSetSize", 5760, 4620);
    auto& c = d.controls;
    c.push_back(Item(u"Frame1", &Make<Frame>, 0, 120, 60, 5520, 1200, {{u"Caption", u"#4804"}}, u""));
    c.push_back(Item(u"Frame1", &Make<Frame>, 1, 120, 1320, 5520, 1500, {{u"Caption", u"#4805"}}, u""));
    const char16_t* gridLabels[2] = {u"#1726", u"#1727"};
    for (int i = 0; i < 2; ++i) {
        c.push_back(Item(u"Label1", &Make<Label>, i, 120, 330 + 420.0 * i, 1800, 255, {{u"Caption", gridLabels[i]}},
                         u"Frame1(0)"));
        c.push_back(Item(u"Text1", &Make<TextBox>, i, 2040, 300 + 420.0 * i, 495, 315,
                         {{u"MaxLength", 1L}, {u"Alignment", 1L}}, u"Frame1(0)"));
        c.push_back(Item(u"UpDown1", &Make<UpDown>, i, 2535, 300 + 420.0 * i, 255, 315,
                         {{u"Min", 1L}, {u"Max", 9L}, {u"Value", 1L}}, u"Frame1(0)"));
    }
    const char16_t* colourLabels[3] = {u"#4810", u"#4811", u"#4812"};
    for (int i = 0; i < 3; ++i) {
        c.push_back(Item(u"Label1", &Make<Label>, 2 + i, 120, 300 + 400.0 * i, 1200, 255,
                         {{u"Caption", colourLabels[i]}}, u"Frame1(1)"));
        c.push_back(
            Item(u"lColor", &Make<Label>, i, 1440, 270 + 400.0 * i, 900, 315, {{u"BorderStyle", 1L}}, u"Frame1(1)"));
        c.push_back(
            Item(u"FontButton", &Make<Image>, i, 2400, 270 + 400.0 * i, 315, 315, {{u"Stretch", true}}, u"Frame1(1)"));
    }
    c.push_back(Item(u"cmdDefault", &Make<SSCommand>, -1, 3120, 270, 1800, 375,
                     {{u"Caption", u"Set default"}, {u"Tag", u"4813"}}, u"Frame1(1)"));
    c.push_back(Item(u"Check1", &Make<CheckBox>, -1, 120, 2940, 5000, 255, {{u"Caption", u"#4806"}}, u""));
    c.push_back(Item(u"Check3", &Make<CheckBox>, -1, 360, 3240, 3700, 255, {{u"Caption", u"#4807"}}, u""));
    c.push_back(Item(u"txt3", &Make<TextBox>, -1, 4740, 3210, 495, 315, {{u"MaxLength", 2L}, {u"Alignment", 1L}}, u""));
    c.push_back(Item(u"Check2", &Make<CheckBox>, -1, 360, 3540, 4700, 255, {{u"Caption", u"#4808"}}, u""));
    c.push_back(Item(u"Label1", &Make<Label>, 5, 120, 3870, 4560, 255, {{u"Caption", u"#4809"}}, u""));
    c.push_back(Item(u"txt4", &Make<TextBox>, -1, 4740, 3840, 495, 315, {{u"MaxLength", 1L}, {u"Alignment", 1L}}, u""));
    c.push_back(Item(u"cmdButton", &Make<SSCommand>, 0, 3000, 4200, 1200, 375,
                     {{u"Caption", u"OK"}, {u"PictureFrame", 1L}, {u"Default", true}}, u""));
    c.push_back(Item(u"cmdButton", &Make<SSCommand>, 1, 4320, 4200, 1200, 375,
                     {{u"Caption", u"Cancel"}, {u"PictureFrame", 2L}, {u"Cancel", true}}, u""));
    return d;
}

// A box as a whole number; 0 when it holds none.
int32_t WholeValue(const String& text) {
    if (text.empty()) return 0;
    const double v = ValLocale(text);
    // Infinite, undefined and huge numbers count as 0, so the conversion to int32_t cannot
    // overflow.
    return std::isfinite(v) && std::fabs(v) < 1e6 ? RoundHalfEven(v) : 0;
}

}  // namespace

frmSetSize::frmSetSize(clsView& view) : Form(SetSizeDesign()), view_(view) {
    NumericTextBoxes(Text1, kFormat);
    Text1.On(&TextBox::Validate, [this](int i, bool&) { ValidateBox(i); });
    // The arrows change the text alone; columns_ and rows_ take the number over when ValidateBox
    // next runs, at the latest on OK.
    UpDown1.On(&UpDown::Change, [this](int i) { Text1(i).Text(CStr(UpDown1(i).Value())); });
    Check1.On(&CheckBox::Click, [this] { ApplyEnabling(); });
    Check3.On(&CheckBox::Click, [this] { ApplyEnabling(); });
    cmdDefault.On(&SSCommand::Click, [this] { SetDefaultColours(); });
    cmdButton.On(&SSCommand::Click, [this](int i) { Press(i); });
}

void frmSetSize::Form_Load() {
    Tag(u"#4814");
    Trap([&] { LoadFormStrings(*this); });
    if (const orvo::resources::Picture p = orvo::resources::FindPicture("FONT_BUTTON"))
        for (int i = 0; i < 3; ++i)
            Trap([&] { FontButton(i).Picture(orvo::forms::Picture::FromBytes(p.data, p.size)); });
}

// Disabled boxes keep their values, so ticking Check1 again brings the former choices back. txt4
// stays enabled because Store writes its number with or without the album.
void frmSetSize::ApplyEnabling() {
    const bool album = Check1->Value() == 1;
    Check3->Enabled(album);
    Check2->Enabled(album);
    txt3->Enabled(album && Check3->Value() == 1);
}

// Repaints the three samples only; the settings get these colours when OK is pressed.
void frmSetSize::SetDefaultColours() {
    lColor(0).BackColor(kDefaultBack);
    lColor(1).BackColor(kDefaultCaption);
    lColor(2).BackColor(kDefaultFocus);
}

// Filters a copy of the text and counts a cancelled filter as 0. With columns_ at 3, a box holding
// "0" gives v = 0, so 3 is kept and written back into the box.
void frmSetSize::ValidateBox(int index) {
    String text = Text1(index).Text();
    int16_t key = 0;
    bool cancel = false;
    NumericKeyFilter(text, kFormat, key, cancel);
    const int32_t v = cancel ? 0 : WholeValue(text);
    int16_t& kept = index == 0 ? columns_ : rows_;
    if (v > 0) kept = int16_t(v);
    Text1(index).Text(CStr(long(kept)));
}

void frmSetSize::Store(const Choice& choice, clsView& view) {
    view.vBackColor = choice.back;
    view.vForeColor = choice.caption;
    view.vFocusColor = choice.focus;
    // Switched on is stored as -1; Prepare tests only for a value other than 0.
    view.AS_ShowSeriesGroup = choice.showSeriesGroup ? -1 : 0;
    if (choice.showSeriesGroup) {
        // The sign is dropped and the count capped: "-5" stores 5, an empty box 0. The next line
        // relies on the count just stored.
        view.AS_ImagesCountLarge = int16_t(std::min(std::abs(WholeValue(choice.imageCount)), 99));
        view.AS_HideIfImageCount = view.AS_ImagesCountLarge != 0 && choice.hideIfImageCount;
        view.AS_HideForModality = choice.hideForModality;
    }
    // Stands outside the album's condition, so it is stored in either case. An empty box or "1"
    // becomes 2, and "12" becomes 9.
    view.AS_MaxImagesHoriz = int16_t(std::clamp(std::abs(WholeValue(choice.maxHorizontal)), 2, 9));
    view.StoreColor();
}

void frmSetSize::Press(int index) {
    if (index == 0) {
        // A box left at 0 or empty keeps the last number it held: no layout of 0 cells.
        for (int i = 0; i < 2; ++i) ValidateBox(i);
        Choice c;
        c.showSeriesGroup = Check1->Value() == 1;
        c.hideIfImageCount = Check3->Value() == 1;
        c.hideForModality = Check2->Value() == 1;
        c.imageCount = txt3->Text();
        c.maxHorizontal = txt4->Text();
        c.back = int32_t(lColor(0).BackColor());
        c.caption = int32_t(lColor(1).BackColor());
        c.focus = int32_t(lColor(2).BackColor());
        Store(c, view_);
        confirmed_ = true;
    }
    Unload();
}

void frmSetSize::Prepare(int16_t nH, int16_t nv) {
    confirmed_ = false;
    columns_ = nH;
    rows_ = nv;
    Load();
    // The boxes are filled again after the arrows are set, since the arrows' Change handler writes
    // its clamped number into the box. With nH = 12 the arrows hold 9, and the second write shows
    // 12 again.
    Text1(0).Text(CStr(long(nH)));
    Text1(1).Text(CStr(long(nv)));
    for (int i = 0; i < 2; ++i) {
        UpDown1(i).BuddyControl(&Text1(i));
        Trap([&] { UpDown1(i).Value(std::clamp<long>(i == 0 ? nH : nv, 1, 9)); });
    }
    Text1(0).Text(CStr(long(nH)));
    Text1(1).Text(CStr(long(nv)));
    lColor(0).BackColor(OLE_COLOR(view_.vBackColor));
    lColor(1).BackColor(OLE_COLOR(view_.vForeColor));
    lColor(2).BackColor(OLE_COLOR(view_.vFocusColor));
    Check1->Value(view_.AS_ShowSeriesGroup ? 1 : 0);
    Check3->Value(view_.AS_HideIfImageCount ? 1 : 0);
    Check2->Value(view_.AS_HideForModality ? 1 : 0);
    txt3->Text(CStr(long(view_.AS_ImagesCountLarge)));
    txt4->Text(CStr(long(view_.AS_MaxImagesHoriz)));
    ApplyEnabling();
}

// Returns the last validated numbers whichever button was pressed. Leaving the columns box with 4
// and then cancelling still sets nH to 4; only the result tells the two apart.
bool frmSetSize::Finish(int16_t& nH, int16_t& nv) {
    if (Loaded()) Unload();
    nH = columns_;
    nv = rows_;
    return confirmed_;
}

bool frmSetSize::ShowMe(int16_t& nH, int16_t& nv, Form* frm, clsView& cView) {
    auto form = New<frmSetSize>(cView);
    form->Prepare(nH, nv);
    ShowModalCentered(*form, frm);
    return form->Finish(nH, nv);
}

}  // namespace orvoview::viewer
