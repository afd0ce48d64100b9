// The calibration, current-calibration, probe, wand, measurement-setup and
// region-of-interest dialogs: their boxes, rules and limits, and what OK and
// Cancel leave in the settings.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdlib>
#include <string>

#include "measure_support.h"
#include "orvoview/core/frmUnvisible.h"
#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "orvoview/viewer/form/Calibration.h"
#include "orvoview/viewer/form/frmCalibration.h"
#include "orvoview/viewer/form/clsMeasureToolDialogs.h"
#include "orvoview/viewer/form/frmCalibrationSelect.h"
#include "orvoview/viewer/form/frmMeasureSetup.h"
#include "orvoview/viewer/form/frmProbe.h"
#include "orvoview/viewer/form/frmRoi.h"
#include "orvoview/viewer/form/frmWand.h"
#include "platform/forms/core/Format.h"
#include "platform/forms/core/Strings.h"

namespace {

using namespace measure_test;
using namespace orvo::forms;
using orvoview::clsImage;

// Each test gets a fresh fixture, so its settings start empty of what another test left. The tests
// work a dialog in two ways: directly, with Prepare or Load, edits to its boxes and Press or OK,
// or through the static ShowMe, with a timer queued beforehand that finds the open form, fills it
// in and closes it.
class MeasureDialogs : public ::testing::Test {
protected:
    void SetUp() override { EnsureFormsReady(); }
    MemorySettings store;
};

// The message boxes the program shows, as text.
struct ShownMessages : orvoview::MessageWindow {
    // Registers the recorder for exactly its own lifetime; the destructor takes it out again, so
    // no later message can reach a destroyed object. Create it before the dialog that is expected
    // to speak.
    ShownMessages() { orvoview::SetMessageWindow(this); }
    ~ShownMessages() override { orvoview::SetMessageWindow(nullptr); }
    // Returns at once instead of waiting for a click, so a test that provokes a message runs on.
    // Caption and text share one entry, so a search in it covers both.
    void ShowModal(const String& message, const String& caption, bool) override {
        shown.push_back(caption + u"|" + message);
    }
    std::vector<String> shown;
};

// Works the form without a modal loop. The measured value and both extents are 0, so even a valid
// length of 10 leaves nothing to divide by. The refusal must come as exactly one message and leave
// the settings uncalibrated.
TEST_F(MeasureDialogs, CalibrationOnALineWithoutLengthSaysWhyAndStaysOpen) {
    ShownMessages messages;
    clsMeasures m;
    auto form = New<frmCalibration>(m);
    form->Prepare(0, 0, 0);  // a click without a drag: the line has no length
    form->Text1(1).Text(u"10");
    form->OK();
    EXPECT_TRUE(form->Loaded()) << "the dialog stays for the user to cancel";
    EXPECT_FALSE(form->Result());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].find(u"no length"), String::npos);
    EXPECT_EQ(m.Calibration.ID, 0) << "nothing is calibrated";
    form->VButton1(1).Value(true);  // Cancel
    EXPECT_FALSE(form->Loaded());
}

// The first half walks one dialog through its refusals up to a valid OK. The second half opens the
// dialog again with the same settings object, which is how the unit chosen first reaches the next
// dialog.
TEST_F(MeasureDialogs, CalibrationDialogComputesThePixelSizeAndRemembersTheUnit) {
    clsMeasures m;
    auto form = New<frmCalibration>(m);
    form->Prepare(100, 100, 0);
    EXPECT_EQ(form->Caption(), u"Spatial Calibration");
    EXPECT_EQ(form->Text1(0).Text(), Format(100.0, u"#0.0000"));
    EXPECT_EQ(form->Text1(2).Text(), Format(1.0, u"#0.0000"));
    EXPECT_EQ(form->cmb->ListCount(), 8);
    EXPECT_EQ(form->cmb->Text(), u"mm");
    // A length of 0 or letters keeps the dialog open.
    form->Text1(1).Text(u"0");
    form->OK();
    EXPECT_TRUE(form->Loaded());
    EXPECT_FALSE(form->Result());
    form->Text1(1).Text(u"abc");
    form->OK();
    EXPECT_TRUE(form->Loaded());
    EXPECT_FALSE(form->ValidateBox(1));
    // The length is valid from here on, so only the aspect of 0 can be what holds the dialog open.
    form->Text1(1).Text(u"25.4");
    form->Text1(2).Text(u"0");
    form->OK();
    EXPECT_TRUE(form->Loaded()) << "an aspect of 0 keeps it open too";
    form->Text1(2).Text(u"1");
    form->Text1(1).Text(u"-2");
    EXPECT_FALSE(form->ValidateBox(1));
    EXPECT_EQ(form->Text1(1).Text(), u"") << "a value not above 0 is cleared";
    form->Text1(1).Text(u"2.54");
    EXPECT_TRUE(form->ValidateBox(1));
    // Entry 4 of the unit list is "cm"; the index itself is what TableDefUnit keeps below.
    form->cmb->ListIndex(4);
    form->OK();
    EXPECT_FALSE(form->Loaded());
    EXPECT_TRUE(form->Result());
    // 2.54 over a line of 100 pixels is 0.0254 per pixel, and an aspect of 1 gives the height the
    // same value.
    EXPECT_FLOAT_EQ(m.Calibration.XW, 0.0254f);
    EXPECT_FLOAT_EQ(m.Calibration.YH, 0.0254f);
    EXPECT_EQ(m.Calibration.Unit, u"cm");
    EXPECT_EQ(m.Calibration.ID, 1);
    EXPECT_EQ(m.TableDefUnit, 4);
    EXPECT_TRUE(m.bStore);

    // Shown modally: the record takes the calibration; the next dialog starts with "cm".
    clsImage record;
    String startUnit;
    // Must be queued before ShowMe, which returns only when the form closes: the timer fires
    // inside the modal loop. Capturing by reference holds because the locals are still alive then.
    QTimer::singleShot(50, [&] {
        for (Form* f : Forms())
            if (auto* c = dynamic_cast<frmCalibration*>(f)) {
                startUnit = c->cmb->Text();
                c->Text1(1).Text(u"5");
                c->Text1(2).Text(u"2");
                c->VButton1(0).Value(true);
            }
    });
    ASSERT_TRUE(frmCalibration::ShowMe(50, 0, 100, record, m));
    EXPECT_EQ(startUnit, u"cm");
    // Two different numbers: the record's CalibrationID of 2 says that the image was calibrated by
    // hand, while the ID inside the calibration it holds is 1.
    EXPECT_EQ(record.CalibrationID, 2);
    EXPECT_EQ(record.Calibration().ID, 1);
    // The line is vertical this time, 0 by 100 pixels, so the length fixes the height first: 5 /
    // 100 = 0.05. The aspect of 2 then halves it for the width, 0.025.
    EXPECT_FLOAT_EQ(record.Calibration().XW, 0.025f);
    EXPECT_FLOAT_EQ(record.Calibration().YH, 0.05f);
    EXPECT_FLOAT_EQ(record.Calibration().Aspect, 2.0f);
    EXPECT_EQ(record.Calibration().Unit, u"cm");
    // Cancel leaves the record alone.
    clsImage other;
    QTimer::singleShot(50, [&] {
        for (Form* f : Forms())
            if (auto* c = dynamic_cast<frmCalibration*>(f)) c->VButton1(1).Value(true);
    });
    EXPECT_FALSE(frmCalibration::ShowMe(50, 0, 100, other, m));
    EXPECT_EQ(other.CalibrationID, 0);
}

// Opens the dialog twice on one record, first uncalibrated and then calibrated, because the grid's
// values and the state of button 2 both follow the record's CalibrationID.
TEST_F(MeasureDialogs, CurrentCalibrationShowsTheRecordAndDeleteResetsIt) {
    clsImage record;
    record.SetLargeFT(orvoview::kFtDicom);
    record.Calibration().XW = 7;  // an uncalibrated image shows ones whatever the record holds
    {
        auto form = New<frmSelectCalibration>(record);
        form->Load();
        FlexGrid& g = *form->Grid2;
        EXPECT_EQ(g.TextMatrix(0, 0), u"X - Width");
        EXPECT_EQ(g.TextMatrix(0, 3), u"Unit");
        EXPECT_EQ(std::vector<String>({g.TextMatrix(1, 0), g.TextMatrix(1, 1), g.TextMatrix(1, 2), g.TextMatrix(1, 3)}),
                  (std::vector<String>{u"1", u"1", u"1", u"pixel"}));
        EXPECT_FALSE(form->VButton1(2).Enabled());
        form->Unload();
    }
    record.CalibrationID = 2;
    // After the target come the ID, the width, the height, the aspect and the unit. Width and
    // height differ so that a mixed-up column would show.
    SetCalibrationID(record.Calibration(), 1, 0.254f, 0.5f, 2, u"mm");
    auto form = New<frmSelectCalibration>(record);
    form->Load();
    EXPECT_EQ(form->Grid2->TextMatrix(1, 0), FormatNumber(0.254, 4));
    EXPECT_EQ(form->Grid2->TextMatrix(1, 3), u"mm");
    EXPECT_TRUE(form->VButton1(2).Enabled());
    // Deleting answers with result 2, which tells the caller that the calibration was removed, and
    // resets the record at once. The width becomes 0 in the record, although the grid shows 1 for
    // an uncalibrated image.
    form->Press(6);
    EXPECT_EQ(form->Result(), 2);
    EXPECT_EQ(record.CalibrationID, 0);
    EXPECT_EQ(record.Calibration().XW, 0.0f) << "never set again: the file's own spacing applies";
    EXPECT_EQ(record.Calibration().Name, u"Uncalibrated");
}

// Sizes are held to 1 through 80 while the user types, and with the aspect kept each box writes
// its corrected value to the other. The settings change only in Finish, after button 0 was
// pressed.
TEST_F(MeasureDialogs, ProbeSizesAreClampedAndKeepAspectCopies) {
    clsMeasures m;
    // Equal sizes are what makes the dialog open with the keep-aspect box ticked.
    m.ProbeWidth = m.ProbeHeight = 20;
    auto form = New<frmProbe>(m);
    form->Prepare();
    EXPECT_EQ(form->Caption(), u"Probe Setup");
    EXPECT_EQ(form->Check1->Value(), 1);
    EXPECT_TRUE(form->pbType(0).Value());
    form->txtData(0).Text(u"35");
    EXPECT_EQ(form->txtData(1).Text(), u"35");
    EXPECT_EQ(form->VScroll1(1).Value(), 35);
    const RoiRect r = form->PreviewRect();
    // The right and bottom edges lie one full size past the left and top: 24 + 35 = 59.
    EXPECT_EQ(std::make_tuple(r.Left, r.Top, r.Right, r.Bottom), std::make_tuple(24, 24, 59, 59));
    form->txtData(0).Text(u"0");
    EXPECT_EQ(form->txtData(0).Text(), u"1");
    // Typed into the second box this time: 95 is cut to 80 and the corrected value travels back to
    // the first, so the copying works in both directions.
    form->txtData(1).Text(u"95");
    EXPECT_EQ(form->txtData(1).Text(), u"80");
    EXPECT_EQ(form->txtData(0).Text(), u"80");
    EXPECT_EQ(form->txtData(0).MaxLength(), 3);
    // The bar writes to its text box, which in turn passes 12 on to the other size, as the stored
    // height shows at the end.
    form->VScroll1(0).Value(12);
    EXPECT_EQ(form->txtData(0).Text(), u"12");
    form->pbType(1).Value(true);
    EXPECT_EQ(form->PreviewKind(), plkToolEllipse);
    form->Press(0);
    form->Finish();
    EXPECT_EQ(m.ProbeTool, plkToolEllipse);
    EXPECT_EQ(m.ProbeWidth, 12);
    EXPECT_EQ(m.ProbeHeight, 12);
    EXPECT_TRUE(m.bStore) << "confirmed probe settings are stored at exit";
}

// Different stored sizes open the dialog with the box unticked, so an edit to one size leaves the
// other alone until the tick.
TEST_F(MeasureDialogs, ProbeSizesStayApartUntilKeepAspectIsTicked) {
    clsMeasures m;
    m.ProbeWidth = 20, m.ProbeHeight = 30;
    m.ProbeTool = plkToolEllipse;
    auto form = New<frmProbe>(m);
    form->Prepare();
    EXPECT_EQ(form->Check1->Value(), 0);
    EXPECT_TRUE(form->pbType(1).Value());
    form->txtData(0).Text(u"25");
    EXPECT_EQ(form->txtData(1).Text(), u"30");
    // The tick copies the first size over the second, so 30 becomes 25 and not the other way
    // round.
    form->Check1->Value(1);
    EXPECT_EQ(form->txtData(1).Text(), u"25");
    form->txtData(0).Text(u"x");  // pasted: no number is 0, corrected at once
    EXPECT_EQ(form->txtData(0).Text(), u"1");
    EXPECT_EQ(form->txtData(1).Text(), u"1");
    // Nothing is left to refuse, since the text change has already turned the bad entry into 1.
    EXPECT_TRUE(form->ValidateBox(0));
    form->Press(1);
    form->Finish();
    // Finish after button 1 must write nothing, though both boxes and the tick were changed.
    EXPECT_EQ(std::make_tuple(m.ProbeWidth, m.ProbeHeight, m.ProbeTool), std::make_tuple(20, 30, plkToolEllipse));
    EXPECT_FALSE(m.bStore);
}

// The text box may hold more than the limit; the bar carries the limited value, from 1 to 30000.
// What OK stores must be that limited value, not the number as typed.
TEST_F(MeasureDialogs, WandPrecisionIsLimitedAndTheBarNeverPassesItsMaximum) {
    clsMeasures m;
    auto form = New<frmWandPrecision>(m);
    form->Prepare();
    EXPECT_EQ(form->Caption(), u"Wand Setup");
    EXPECT_EQ(form->txtData->Text(), u"60");
    EXPECT_EQ(form->VScroll1->Value(), 60);
    form->txtData->Text(u"45000");
    EXPECT_EQ(form->VScroll1->Value(), 30000);
    EXPECT_EQ(form->txtData->Text(), u"45000") << "the text stays as typed";
    form->txtData->Text(u"99999");
    EXPECT_EQ(form->VScroll1->Value(), 30000);
    // Empty text is not treated as 0: the bar stays where it was, whereas a typed 0 moves it to 1
    // further down.
    form->txtData->Text(u"");
    EXPECT_EQ(form->VScroll1->Value(), 30000) << "no number: the bar keeps its value";
    form->txtData->Text(u"45000");
    form->Press(0);
    form->Finish();
    EXPECT_EQ(m.WandPrecision, 30000);
    EXPECT_TRUE(m.bStore);
    m.bStore = false;
    QTimer::singleShot(50, [&] {
        for (Form* f : Forms())
            if (auto* wd = dynamic_cast<frmWandPrecision*>(f)) {
                // The lower limit: 0 is lifted to 1, and the text box need not agree with the bar.
                wd->txtData->Text(u"0");
                EXPECT_EQ(wd->VScroll1->Value(), 1);
                wd->cmdProbe(0).Value(true);
            }
    });
    EXPECT_TRUE(frmWandPrecision::ShowMe(m));
    EXPECT_EQ(m.WandPrecision, 1);
    // The same route with the cancel button. The settings must still hold the 1 confirmed by the
    // run before, not 500.
    QTimer::singleShot(50, [&] {
        for (Form* f : Forms())
            if (auto* wd = dynamic_cast<frmWandPrecision*>(f)) {
                wd->txtData->Text(u"500");
                wd->cmdProbe(1).Value(true);
            }
    });
    EXPECT_FALSE(frmWandPrecision::ShowMe(m));
    EXPECT_EQ(m.WandPrecision, 1);
}

// Ticks and label choices depend on each other. In the first list entry n belongs to tick n + 1,
// so entry 2 goes with tick 3. In the second it belongs to tick n + 5, so entry 4 goes with tick
// 9. Entry 0 is "(None)".
TEST_F(MeasureDialogs, MeasurementSetupOpensWithTheDefaultsAndKeepsItsRules) {
    clsMeasures m;
    auto form = New<frmSelectForMeasure>(m);
    form->Load();
    EXPECT_EQ(form->Caption(), u"Select for Measure");
    // Collects the ticked indexes in ascending order, so one comparison covers all twelve boxes,
    // those that must be off included.
    auto ticked = [&] {
        std::vector<int> on;
        for (int i = 0; i <= 11; ++i)
            if (form->chk(i).Value()) on.push_back(i);
        return on;
    };
    EXPECT_EQ(ticked(), (std::vector<int>{0, 1, 2, 8, 10, 11}));
    EXPECT_EQ(form->Combo1(0).ListIndex(), 1);
    EXPECT_EQ(form->Combo1(0).Text(), u"Area");
    EXPECT_EQ(form->Combo1(1).ListIndex(), 3);
    EXPECT_EQ(form->Combo1(1).Text(), u"Density");
    EXPECT_EQ(form->Combo1(1).List(0), u"(None)");
    // A label choice ticks its measurement; clearing the measurement drops the label.
    form->Combo1(0).ListIndex(2);
    EXPECT_EQ(form->chk(3).Value(), 1);
    form->chk(3).Value(0);
    EXPECT_EQ(form->Combo1(0).ListIndex(), 0);
    // "Show Label" ticks its measurement; clearing the measurement clears it.
    form->chk(1).Value(0);
    EXPECT_EQ(form->chk(11).Value(), 0);
    form->chk(11).Value(1);
    EXPECT_EQ(form->chk(1).Value(), 1);
    form->chk(9).Value(1);
    form->Combo1(1).ListIndex(4);
    // Tick 8 belongs to entry 3 of the second list, but entry 4 is chosen, so the label has to
    // survive.
    form->chk(8).Value(0);
    EXPECT_EQ(form->Combo1(1).ListIndex(), 4) << "another measurement than the label's";
    // Button 1 confirms in this dialog and button 0 cancels, the reverse of the probe, wand and
    // region dialogs.
    form->Press(1);
    EXPECT_TRUE(m.bStore);
    EXPECT_TRUE(m.MeasProbeSDeviation);
    EXPECT_FALSE(m.MeasProbeDensity);
    EXPECT_EQ(m.MeasPolygonLabel, 0);
    EXPECT_EQ(m.MeasProbeLabel, 4);
    EXPECT_EQ(m.MeasAngleLabel, 1);
}

// Settings can hold a label whose measurement is off. Loading shows "(None)" for it but corrects
// only the form, so after Cancel the stored label is still 1.
TEST_F(MeasureDialogs, MeasurementSetupDropsALabelWhoseMeasurementIsOffAndCancelKeepsAll) {
    clsMeasures m;
    m.MeasArea = false;  // label 1 (area) stored
    auto form = New<frmSelectForMeasure>(m);
    form->Load();
    EXPECT_EQ(form->Combo1(0).ListIndex(), 0);
    EXPECT_EQ(form->chk(2).Value(), 0);
    form->chk(5).Value(1);
    form->Press(0);
    EXPECT_FALSE(m.bStore);
    EXPECT_FALSE(m.MeasSDeviation);
    EXPECT_EQ(m.MeasPolygonLabel, 1);
}

// The boxes take left, top, width and height, while the settings keep edges: 10 + 100 = 110 and 20
// + 50 = 70. Width and height must be above 0; the left edge may be negative.
TEST_F(MeasureDialogs, RoiDialogGivesRightAndBottomAndMarksTheSettings) {
    clsMeasures m;
    auto form = New<frmRoi>(m);
    form->Load();
    EXPECT_TRUE(m.bStore) << "opening alone marks the settings";
    EXPECT_EQ(form->Caption(), u"Roi Setup");
    EXPECT_EQ(form->Text1(2).Text(), u"512");
    form->Text1(0).Text(u"10");
    form->Text1(1).Text(u"20");
    form->Text1(2).Text(u"100");
    form->Text1(3).Text(u"50");
    form->Text1(3).Text(u"0");
    // The refused 0 is cleared from the box, which is why the next press of button 0 finds an
    // empty height.
    EXPECT_FALSE(form->ValidateBox(3));
    EXPECT_EQ(form->Text1(3).Text(), u"");
    form->Press(0);
    EXPECT_TRUE(form->Loaded()) << "an empty height keeps the dialog open";
    form->Text1(3).Text(u"50");
    form->Text1(0).Text(u"-5");
    EXPECT_TRUE(form->ValidateBox(0)) << "the left edge may be negative";
    form->Text1(0).Text(u"10");
    form->Press(0);
    EXPECT_TRUE(form->Result());
    EXPECT_EQ(std::make_tuple(m.Roi.Left, m.Roi.Top, m.Roi.Right, m.Roi.Bottom), std::make_tuple(10, 20, 110, 70));
    EXPECT_EQ(m.Roi.Width, 512) << "the resample size is not touched";
    // Cancel leaves the rectangle.
    QTimer::singleShot(50, [&] {
        for (Form* f : Forms())
            if (auto* r = dynamic_cast<frmRoi*>(f)) {
                r->Text1(0).Text(u"99");
                r->SSCommand1(1).Value(true);
            }
    });
    EXPECT_FALSE(frmRoi::ShowMe(m));
    EXPECT_EQ(m.Roi.Left, 10);
}

TEST_F(MeasureDialogs, ToolbarOpensTheDialogsAndReadsWhatTheyConfirmed) {
    clsMeasures m;
    m.Roi.Left = 10, m.Roi.Top = 20, m.Roi.Right = 110, m.Roi.Bottom = 70;
    clsMeasureToolDialogs dialogs(nullptr, &m);
    const Box b = dialogs.Roi();
    // The Width and Height of this box carry the right and bottom edges, 110 and 70, and not the
    // extent of 100 by 50. Callers have to read them as edges.
    EXPECT_EQ(std::make_tuple(b.Left, b.Top, b.Width, b.Height), std::make_tuple(10, 20, 110, 70));
    QTimer::singleShot(50, [&] {
        for (Form* f : Forms())
            if (auto* p = dynamic_cast<frmProbe*>(f)) {
                p->pbType(1).Value(true);
                // Only one size is typed; the other follows because the default sizes are equal
                // and so keep the aspect.
                p->txtData(0).Text(u"40");
                p->cmdProbe(0).Value(true);
            }
    });
    ASSERT_TRUE(dialogs.ShowProbe());
    EXPECT_EQ(dialogs.ProbeTool(), plkToolEllipse);
    EXPECT_EQ(dialogs.ProbeWidth(), 40);
    EXPECT_EQ(dialogs.ProbeHeight(), 40) << "15 x 15 keeps its aspect";
    EXPECT_EQ(dialogs.WandPrecision(), 60);
}

// Under Xvfb: what a person sees of each dialog (ORVO_SCREENSHOT_DIR).
TEST_F(MeasureDialogs, Screenshots) {
    const char* dir = getenv("ORVO_SCREENSHOT_DIR");
    if (!dir) GTEST_SKIP() << "ORVO_SCREENSHOT_DIR names where the screenshots go (run under Xvfb)";
    const std::filesystem::path scratch = std::filesystem::temp_directory_path() / "orvo-measure-shots";
    if (!RegisterKivraIn(scratch)) GTEST_SKIP() << "libkivra.so is not built in this build folder";
    orvoview::Unvisible().Load();  // the button faces, as start-up makes them
    orvoview::Unvisible().ResizeImage(false);
    clsMeasures m;
    m.ProbeWidth = m.ProbeHeight = 35;
    // Has to be called before the dialog opens, because ShowMe blocks until the cancel action
    // closes the form.
    auto shootThenCancel = [&](const std::string& name, std::function<void()> cancel) {
        // Captures by value: the timer fires after this call has returned, when its name and
        // cancel parameters are gone.
        QTimer::singleShot(300, [=] {
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < 300) QCoreApplication::processEvents();
            const std::string cmd = std::string("import -window root ") + dir + "/" + name + " 2>/dev/null";
            // A failed shot is only noted, so that cancel still runs; leaving the lambda here
            // would keep the modal dialog open for good.
            EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
            cancel();
        });
    };
    // The argument is a typed null pointer that serves only to name the form class wanted. It is
    // also what comes back when no such form is open.
    auto find = [](auto* none) {
        using F = std::remove_pointer_t<decltype(none)>;
        for (Form* f : Forms())
            if (auto* d = dynamic_cast<F*>(f)) return d;
        return none;
    };
    shootThenCancel("probe.png", [&] { find((frmProbe*)nullptr)->cmdProbe(1).Value(true); });
    frmProbe::ShowMe(m);
    shootThenCancel("wand.png", [&] { find((frmWandPrecision*)nullptr)->cmdProbe(1).Value(true); });
    frmWandPrecision::ShowMe(m);
    shootThenCancel("calibration.png", [&] { find((frmCalibration*)nullptr)->VButton1(1).Value(true); });
    clsImage record;
    frmCalibration::ShowMe(100, 100, 0, record, m);
    // The calibration dialog above was cancelled and left the record untouched, so a calibration
    // is set by hand to give the next dialog something to show.
    record.CalibrationID = 2;
    SetCalibrationID(record.Calibration(), 1, 0.254f, 0.254f, 1, u"mm");
    shootThenCancel("current-calibration.png", [&] { find((frmSelectCalibration*)nullptr)->VButton1(0).Value(true); });
    frmSelectCalibration::ShowMe(nullptr, record);
    shootThenCancel("measure-setup.png", [&] { find((frmSelectForMeasure*)nullptr)->VButton1(0).Value(true); });
    frmSelectForMeasure::ShowMe(m);
    shootThenCancel("roi.png", [&] { find((frmRoi*)nullptr)->SSCommand1(1).Value(true); });
    frmRoi::ShowMe(m);
}

}  // namespace
