/*
 * Builds a modal dialog over a measurement settings object: Form_Load copies the settings into
 * check boxes and two lists, and Press copies them back when OK closes it. Until then nothing is
 * written to the settings, so Cancel has nothing to undo. The click handlers work on the controls
 * alone and keep boxes and lists consistent with each other. They rely on fixed index arithmetic
 * between the check boxes and the list entries, which SetupDesign lays down.
 */
#include "orvoview/viewer/form/frmMeasureSetup.h"

#include <cstdlib>

#include "orvoview/core/mdlMain.h"
#include "orvoview/core/mdlResStringsFun.h"
#include "orvoview/core/mdlStrings.h"
#include "orvoview/viewer/form/DialogDesign.h"
#include "orvoview/viewer/form/ModalDialog.h"
#include "orvoview/viewer/form/clsMeasures.h"

namespace orvoview::viewer {

using namespace orvo::forms;

namespace {

FormDesign SetupDesign() {
    // 300 twips wider than 4545, where the captions fit in a narrower font: the
    // captions' font here is wider.
    FormDesign d = FixedDialogDesign(u"frmSelectForMeasure", 4845, 5250);
    auto& c = d.controls;
    // Index plan of chk: 0 and 1 are the two line measurements, 10 and 11 their label boxes, 2 to
    // 5 the closed shape boxes and 6 to 9 the probe boxes. The handlers compute with these
    // numbers, so a renumbered box needs changes there too.
    c.push_back({u"Frame1", &Make<Frame>, -1, 120, 90, 4605, 1050, {{u"Caption", u"#1326"}}, {}});
    c.push_back({u"chk", &Make<CheckBox>, 0, 240, 270, 1740, 255, {{u"Caption", u"#1329"}}, u"Frame1"});
    c.push_back({u"chk", &Make<CheckBox>, 10, 480, 600, 1500, 255, {{u"Caption", u"#1377"}}, u"Frame1"});
    c.push_back({u"chk", &Make<CheckBox>, 1, 2040, 270, 2505, 255, {{u"Caption", u"#1330"}}, u"Frame1"});
    c.push_back({u"chk", &Make<CheckBox>, 11, 2280, 600, 1965, 255, {{u"Caption", u"#1377"}}, u"Frame1"});
    const char16_t* captions[4] = {u"#1332", u"#1331", u"#1334", u"#1333"};  // area, perimeter, density, deviation
    for (int f = 0; f < 2; ++f) {
        const double top = 1230 + 1680.0 * f;
        c.push_back(
            {u"Frame2", &Make<Frame>, f, 120, top, 4605, 1590, {{u"Caption", f == 0 ? u"#1327" : u"#1328"}}, {}});
        // Children name their frame as parent and are placed relative to it, which is why both
        // passes use the same tops although the second frame lies 1680 twips lower.
        const String frame = f == 0 ? u"Frame2(0)" : u"Frame2(1)";
        // Boxes 0 and 1 of a group form the left column, 2 and 3 the right one. With f = 1 and k =
        // 2 the index is 2 + 4 + 2 = 8, the probe's density.
        for (int k = 0; k < 4; ++k)
            c.push_back({u"chk",
                         &Make<CheckBox>,
                         2 + 4 * f + k,
                         k < 2 ? 240.0 : 2040.0,
                         k % 2 == 0 ? 270.0 : 600.0,
                         k < 2 ? 1740.0 : 2505.0,
                         255,
                         {{u"Caption", captions[k]}},
                         frame});
        c.push_back({u"Label2", &Make<Label>, f, 240, 1020, 2100, 255, {{u"Caption", u"#1375"}}, frame});
        c.push_back({u"Combo1", &Make<ComboBox>, f, 2385, 975, 2100, 315, {{u"Style", 2L}}, frame});
    }
    AddOkCancel(c, u"VButton1", 4620, {1, 2190}, {0, 3525});
    return d;
}

int Box(bool v) { return v ? 1 : 0; }
int Box(int16_t v) { return std::abs(v) ? 1 : 0; }
// List entry 0 is "(None)" and 1 to 4 are the measurements, so a stored 7 or -1 becomes 0 instead
// of an invalid list index.
int KindIndex(int16_t kind) { return kind >= 0 && kind <= 4 ? kind : 0; }

}  // namespace

frmSelectForMeasure::frmSelectForMeasure(clsMeasures& measures) : Form(SetupDesign()), m_(measures) {
    chk.On(&CheckBox::Click, [this](int i) { chk_Click(i); });
    Combo1.On(&ComboBox::Click, [this](int) { CheckLabelledMeasure(); });
    VButton1.On(&SSCommand::Click, [this](int i) { Press(i); });
}

// Ticking a label box ticks the measurement it belongs to (10 ticks 0, 11 ticks 1). Unticking a
// measurement withdraws its label: the label box is cleared, or the list falls back to entry 0 if
// it had that measurement chosen. Unticking box 3 resets the first list only when it stands at 3 -
// 1 = 2.
void frmSelectForMeasure::chk_Click(int index) {
    if (chk(index).Value() == 1) {
        if (index == 10 || index == 11) chk(index - 10).Value(1);
        return;
    }
    if (index == 0 || index == 1) {
        chk(index + 10).Value(0);
    } else if (index >= 2 && index <= 5) {
        if (Combo1(0).ListIndex() == index - 1) Combo1(0).ListIndex(0);
    } else if (index >= 6 && index <= 9) {
        if (Combo1(1).ListIndex() == index - 5) Combo1(1).ListIndex(0);
    }
}

void frmSelectForMeasure::CheckLabelledMeasure() {
    // Entry 3 of the first list belongs to box 4, and entry 3 of the second to box 8.
    if (Combo1(0).ListIndex() > 0) chk(Combo1(0).ListIndex() + 1).Value(1);
    if (Combo1(1).ListIndex() > 0) chk(Combo1(1).ListIndex() + 5).Value(1);
}

void frmSelectForMeasure::CheckLineMeasures() {
    if (m_.MeasPolylineLabel != 0) chk(0).Value(1);
    if (m_.MeasAngleLabel != 0) chk(1).Value(1);
}

void frmSelectForMeasure::Form_Load() {
    Tag(u"#1325");
    Trap([&] { LoadFormStrings(*this); });
    for (int f = 0; f < 2; ++f) {
        ComboBox& list = Combo1(f);
        list.Clear();
        list.AddItem(GetTextById(1376));
        // The entries are copied from the captions of the boxes, so the strings have to be loaded
        // before the lists are filled.
        for (int k = 0; k < 4; ++k) list.AddItem(chk(2 + 4 * f + k).Caption());
    }
    // The settings keep the kinds in range; anything else shows "(None)".
    Combo1(0).ListIndex(KindIndex(m_.MeasPolygonLabel));
    Combo1(1).ListIndex(KindIndex(m_.MeasProbeLabel));
    CheckLabelledMeasure();
    chk(0).Value(Box(m_.MeasLength));
    chk(1).Value(Box(m_.MeasAngle));
    chk(10).Value(Box(m_.MeasPolylineLabel));
    chk(11).Value(Box(m_.MeasAngleLabel));
    // Runs after boxes 0 and 1 are filled: a stored label whose measurement is stored as off ticks
    // that measurement again.
    CheckLineMeasures();
    chk(2).Value(Box(m_.MeasArea));
    chk(3).Value(Box(m_.MeasPerimeter));
    chk(4).Value(Box(m_.MeasDensity));
    chk(5).Value(Box(m_.MeasSDeviation));
    chk(6).Value(Box(m_.MeasProbeArea));
    chk(7).Value(Box(m_.MeasProbePerimeter));
    chk(8).Value(Box(m_.MeasProbeDensity));
    chk(9).Value(Box(m_.MeasProbeSDeviation));
}

void frmSelectForMeasure::Press(int index) {
    // The button's picture frame decides what counts as OK, not the index.
    if (VButton1(index).PictureFrame() == 1) {
        auto on = [this](int i) { return chk(i).Value() != 0; };
        m_.MeasLength = on(0);
        m_.MeasAngle = on(1);
        m_.MeasArea = on(2);
        m_.MeasPerimeter = on(3);
        m_.MeasDensity = on(4);
        m_.MeasSDeviation = on(5);
        m_.MeasProbeArea = on(6);
        m_.MeasProbePerimeter = on(7);
        m_.MeasProbeDensity = on(8);
        m_.MeasProbeSDeviation = on(9);
        m_.MeasPolylineLabel = int16_t(chk(10).Value());
        m_.MeasAngleLabel = int16_t(chk(11).Value());
        m_.MeasPolygonLabel = int16_t(Combo1(0).ListIndex());
        m_.MeasProbeLabel = int16_t(Combo1(1).ListIndex());
        m_.bStore = true;
    }
    Unload();
}

void frmSelectForMeasure::ShowMe(clsMeasures& measures, Form* frm) {
    auto form = New<frmSelectForMeasure>(measures);
    form->Load();
    ShowModalCentered(*form, frm);
}

}  // namespace orvoview::viewer
