// What a control's widget shows follows its properties however often and in
// whatever order they are set (a look already in place is not set again); a
// list combo is made without an edit field; controls are found by name in
// any case.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QWidget>

#include "platform/forms/ComboBox.h"
#include "platform/forms/ControlRef.h"
#include "platform/forms/Form.h"
#include "platform/forms/Label.h"

using namespace orvo::forms;

namespace {

// The label starts red, a colour none of the later steps uses, so the first check can only pass on
// the design's value. The combos differ in Style: 2 for the list, the default for the other.
FormDesign design() {
    return FormDesign{u"frmLook",
                      4000,
                      3000,
                      {{u"Caption", u"Look"}},
                      {
                          {u"lblA", &Make<Label>, -1, 100, 100, 1500, 300, {{u"BackColor", long(vbRed)}}},
                          {u"cmbList", &Make<ComboBox>, -1, 100, 600, 1500, 315, {{u"Style", 2}}},
                          {u"cmbEdit", &Make<ComboBox>, -1, 100, 1000, 1500, 315, {}},
                      }};
}

class frmLook : public Form {
public:
    // The base form takes the design first; the references below then bind to it by control name,
    // so their names must match the design's.
    frmLook() : Form(design()) {}
    Ctl<Label> lblA{this, u"lblA"};
    Ctl<ComboBox> cmbList{this, u"cmbList"};
    Ctl<ComboBox> cmbEdit{this, u"cmbEdit"};
};

// Unpacks an OLE colour, red in the lowest byte: 0xFF0000 gives (0, 0, 255), blue. The shifts bind
// tighter than the masks, so no parentheses are needed.
QColor Rgb(OLE_COLOR c) { return QColor(int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF)); }

}  // namespace

TEST(ControlLook, ColoursAndFontFollowEverySetting) {
    auto f = New<frmLook>();
    f->Show();
    Label& label = *f->lblA;
    EXPECT_EQ(label.Widget()->palette().color(QPalette::Window), Rgb(vbRed));
    struct Step {
        OLE_COLOR back, fore;
        bool bold;
        float size;
    };
    // Zero means not measured yet. The first step at each size records its pixel height, and later
    // steps at that size must give the same.
    int bigPx = 0, smallPx = 0;
    // Repeats, a change, and the way back.
    const Step steps[] = {{vbGreen, vbBlack, false, 8.25f},
                          {vbGreen, vbBlack, false, 8.25f},
                          {vbBlue, vbWhite, true, 12},
                          {vbBlue, vbWhite, true, 12},
                          {vbGreen, vbBlack, false, 8.25f}};
    for (const Step& s : steps) {
        label.BackColor(s.back);
        label.ForeColor(s.fore);
        // The font is changed in a local StdFont and takes effect on the label only when it is
        // handed back.
        StdFont font = label.Font();
        font.Bold = s.bold;
        font.Weight = s.bold ? 700 : 400;
        font.Size = s.size;
        label.Font(font);
        const QPalette pal = label.Widget()->palette();
        // A Qt palette stores its colours per group, so a setting that reached only the active
        // group would show wrongly in an inactive or disabled window.
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            EXPECT_EQ(pal.color(g, QPalette::Window), Rgb(s.back));
            EXPECT_EQ(pal.color(g, QPalette::Button), Rgb(s.back));
            EXPECT_EQ(pal.color(g, QPalette::WindowText), Rgb(s.fore));
            EXPECT_EQ(pal.color(g, QPalette::ButtonText), Rgb(s.fore));
            EXPECT_EQ(pal.color(g, QPalette::Text), Rgb(s.fore));
        }
        EXPECT_EQ(label.Widget()->font().bold(), s.bold);
        const int px = label.Widget()->font().pixelSize();
        if (s.size == 12) bigPx = bigPx ? bigPx : px;
        else smallPx = smallPx ? smallPx : px;
        EXPECT_EQ(px, s.size == 12 ? bigPx : smallPx);
    }
    EXPECT_GT(bigPx, smallPx);
    // The label keeps its own colours when the form's change.
    f->BackColor(vbYellow);
    // Green is what the last step set.
    EXPECT_EQ(label.Widget()->palette().color(QPalette::Window), Rgb(vbGreen));
    f->Unload();
}

TEST(ControlLook, ComboStyleAndNamesInAnyCase) {
    auto f = New<frmLook>();
    f->Show();
    auto* list = qobject_cast<QComboBox*>(f->cmbList->Widget());
    auto* edit = qobject_cast<QComboBox*>(f->cmbEdit->Widget());
    // qobject_cast gives null for a widget of another class; the ASSERT stops the test before
    // either pointer is used.
    ASSERT_TRUE(list && edit);
    EXPECT_FALSE(list->isEditable());
    EXPECT_EQ(list->lineEdit(), nullptr);
    EXPECT_EQ(f->cmbList->Style(), vbComboDropdownList);
    EXPECT_TRUE(edit->isEditable());
    EXPECT_EQ(f->cmbEdit->Style(), vbComboDropdown);
    // Comparing addresses shows that Find returns the very control the reference holds, not merely
    // one of that name.
    EXPECT_EQ(f->Find(u"CMBLIST"), &*f->cmbList);
    EXPECT_EQ(f->Find(u"lbla"), &*f->lblA);
    // Asking for index 0 of a control that is not in an array finds nothing, and so does an
    // unknown name; Find answers both with null.
    EXPECT_EQ(f->Find(u"cmbList", 0), nullptr);
    EXPECT_EQ(f->Find(u"nothing"), nullptr);
    f->Unload();
}
