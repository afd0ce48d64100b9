// Measurements and calibration on the real imaging control (Kivra through
// COM, offscreen): pydicom's CT_small given a pixel spacing of 0.5\0.5 with
// DCMTK's dcmodify. A 100-pixel line measures 50 mm; calibration lines made
// through the real dialog in mm, cm and µm; removing the calibration gives
// the file's spacing back; the ROI dialog's rectangle reaches the control.
#include <dlfcn.h>
#include <stdlib.h>

#include <QTimer>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "measure_support.h"
#include "orvoview/viewer/engine/OleCell.h"
#include "orvoview/viewer/form/Calibration.h"
#include "orvoview/viewer/form/ObjectEventsOleCell.h"
#include "orvoview/viewer/form/frmCalibration.h"
#include "orvoview/viewer/form/frmCalibrationSelect.h"
#include "orvoview/viewer/form/frmProbe.h"
#include "orvoview/viewer/form/frmRoi.h"
#include "platform/com/objbase.h"
#include "platform/forms/core/Strings.h"
#include "platform/win32/winreg.h"
#include "platform/win32/winuser.h"

namespace {

namespace fs = std::filesystem;
using namespace measure_test;
using namespace orvo::forms;
using orvoview::clsImage;

const fs::path kCtSmall = "/usr/lib/python3/dist-packages/pydicom/data/test_files/CT_small.dcm";

// One real cell over the window's list of one record.
struct RealWindow : ObjectEventsWindow {
    RealWindow(IToolCell& c, clsMeasures& m) : cell(c), measures(m) {}
    IToolCell& cell;
    clsMeasures& measures;
    orvoview::clsImages images;
    int32_t CellCount() override { return 1; }
    IToolCell* ToolCell(int32_t i) override { return i == 1 ? &cell : nullptr; }
    orvoview::clsImages& Images() override { return images; }
    bool NMView() override { return false; }
    bool VideoMode() override { return false; }
    bool Loading() override { return false; }
    bool Reattaching() override { return false; }
    int32_t ActiveCell() override { return 1; }
    bool ButtonDown(int32_t) override { return false; }
    void RestorePreviousTool() override {}
    clsMeasures& MeasureSettings() override { return measures; }
};

std::string Bytes(const orvoview::ByteVariant& v) { return v ? std::string(v->begin(), v->end()) : std::string(); }

// Answers the next calibration dialog with a length and a unit index.
void AnswerCalibration(const String& length, int unit) {
    QTimer::singleShot(50, [length, unit] {
        for (Form* f : Forms())
            if (auto* c = dynamic_cast<orvoview::viewer::frmCalibration*>(f)) {
                c->Text1(1).Text(length);
                c->cmb->ListIndex(unit);
                c->VButton1(0).Value(true);
            }
    });
}

// A calibration line drawn as a user draws it, with the tool and the mouse on
// the control's window (a created object would be a plain line). Its length
// is whatever the control made of the clicks; the caller reads it back.
int32_t DrawCalibrationLine(orvoview::viewer::OleCell& host, OleToolCell& cell) {
    orvo::forms::OleControl& c = host.Control();
    c.Put(u"ActiveTool", orvo::com::Variant(LONG(plkToolCalibration)));
    const HWND hwnd = c.ControlWindow();
    // Click, move, click: the control's click-click way of drawing a segment.
    SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 60));
    SendMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(10, 60));
    SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(60, 60));
    SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(110, 60));
    SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(110, 60));
    SendMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(110, 60));
    c.Put(u"ActiveTool", orvo::com::Variant(LONG(plkToolSelection)));
    for (int32_t id : cell.Objects()) {
        int32_t kind = 0;
        cell.DrawShapeFromId(id, kind);
        if (kind == plkToolCalibration) return id;
    }
    return 0;
}

class RealMeasure : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("orvo-measure-real-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        EnsureFormsReady();
        const bool kivra = RegisterKivraIn(dir);
        if (!kivra) GTEST_SKIP() << "libkivra.so is not built in this build folder";
        if (!fs::exists(kCtSmall)) GTEST_SKIP() << "pydicom's test files are not installed";
        if (std::system("command -v dcmodify >/dev/null 2>&1") != 0) GTEST_SKIP() << "no dcmodify";
        file = dir / "ct-half-mm.dcm";
        fs::copy_file(kCtSmall, file);
        const std::string cmd = "dcmodify -nb -m \"(0028,0030)=0.5\\\\0.5\" " + file.string() + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    void TearDown() override {
        ::unsetenv("ORVO_REGISTRY_DIR");
        orvo::ReloadRegistry();
        fs::remove_all(dir);
    }
    fs::path dir, file;
    MemorySettings store;
};

TEST_F(RealMeasure, LineAndCalibrationsInMmCmAndMicrometresThenRemoved) {
    auto host = orvoview::viewer::MakeHostedCell();
    OleToolCell cell(host->Control());
    host->Control().Call(u"Load", {orvo::com::Variant(std::u16string_view(FromUtf8(file.string())))});
    ASSERT_TRUE(cell.IsImage());
    ASSERT_EQ(cell.ImageWidth(), 128);
    // One image pixel per control pixel from the corner, so the mouse draws in image pixels.
    host->Move(0, 0, 200, 200);
    host->SetStretch(false);
    host->SetZoom(2);
    host->SetZoom(1);
    host->Pan(0, 0);
    clsMeasures m;
    RealWindow w(cell, m);
    AddImages(w.images, {12});
    cell.Control().Tag(u"1");
    OverlayShare share(w);
    ObjectEvents events(w, share);

    const int32_t line = cell.CreateObject(plkToolLine, {10, 60, 110, 60});
    events.NewObject(1, line);
    EXPECT_NEAR(cell.GetMeasure(plkMeasureLength, line), 50.0f, 1e-3);
    EXPECT_NE(Bytes(cell.SaveObjects()).find("Length: 50.00 mm"), std::string::npos);

    struct Step {
        double length;  // per 100 pixels, in the unit
        int unit;
        float expected;
        const char* label;
    };
    const Step steps[] = {{25.4, 3, 25.4f, "Length: 25.40 mm"},
                          {2.54, 4, 2.54f, "Length: 2.54 cm"},
                          {25400, 2, 25.4f, "Length: 25.40 mm"}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.label);
        const int32_t cal = DrawCalibrationLine(*host, cell);
        ASSERT_NE(cal, 0);
        // The length the user gives is the one that makes the 100-pixel line measure the step's value.
        const std::vector<int32_t> d = cell.ObjectData(cal);
        ASSERT_EQ(d.size(), 4u);
        const double pixels = std::hypot(double(d[2] - d[0]), double(d[3] - d[1]));
        AnswerCalibration(CStr(s.length * pixels / 100.0), s.unit);
        events.NewObject(1, cal);
        EXPECT_EQ(cell.ObjectCount(), 2) << "the calibration line is gone; the line and its label stay";
        EXPECT_EQ(w.images.Item(1)->CalibrationID, 2);
        EXPECT_NEAR(cell.GetMeasure(plkMeasureLength, line), s.expected, s.expected * 1e-4);
        EXPECT_NE(Bytes(cell.SaveObjects()).find(s.label), std::string::npos);
    }
    EXPECT_EQ(w.images.Item(1)->Calibration().Unit, u"\u00b5m");
    EXPECT_EQ(m.TableDefUnit, 2);

    // "Current Calibration...", Delete: the file's 0.5 mm again, not one unit per pixel.
    QTimer::singleShot(50, [] {
        for (Form* f : Forms())
            if (auto* d = dynamic_cast<orvoview::viewer::frmSelectCalibration*>(f)) d->VButton1(2).Value(true);
    });
    events.SelectImageCalibration();
    EXPECT_EQ(w.images.Item(1)->CalibrationID, 0);
    EXPECT_NEAR(cell.GetMeasure(plkMeasureLength, line), 50.0f, 1e-3);
    EXPECT_NE(Bytes(cell.SaveObjects()).find("Length: 50.00 mm"), std::string::npos);

    // The objects travel to a second cell of the image and measure the same there.
    auto host2 = orvoview::viewer::MakeHostedCell();
    OleToolCell cell2(host2->Control());
    cell2.LoadObjects(cell.SaveObjects());
    EXPECT_EQ(cell2.ObjectCount(), 2);
    // Bytes that are no exchange form load nothing and leave the cell usable.
    orvoview::ByteVariant junk = std::vector<uint8_t>{6, 0, 2, 0, 9, 0, 1, 2, 3};
    Trap([&] { cell2.LoadObjects(junk); });
    EXPECT_NO_THROW(cell2.LoadObjects(cell.SaveObjects()));
    EXPECT_EQ(cell2.ObjectCount(), 2);
}

TEST_F(RealMeasure, RoiDialogRectangleComesBackFromTheControlAndTheProbePreviewDraws) {
    auto host = orvoview::viewer::MakeHostedCell();
    OleToolCell cell(host->Control());
    host->Control().Call(u"Load", {orvo::com::Variant(std::u16string_view(FromUtf8(file.string())))});
    clsMeasures m;
    QTimer::singleShot(50, [] {
        for (Form* f : Forms())
            if (auto* r = dynamic_cast<orvoview::viewer::frmRoi*>(f)) {
                r->Text1(0).Text(u"10");
                r->Text1(1).Text(u"20");
                r->Text1(2).Text(u"100");
                r->Text1(3).Text(u"50");
                r->SSCommand1(0).Value(true);
            }
    });
    ASSERT_TRUE(orvoview::viewer::frmRoi::ShowMe(m));
    cell.SetRoi({m.Roi.Left, m.Roi.Top, m.Roi.Right, m.Roi.Bottom});
    const RoiRect r = cell.GetRoi();
    EXPECT_EQ(std::make_tuple(r.Left, r.Top, r.Right, r.Bottom), std::make_tuple(10, 20, 110, 70));

    // The stack tool's cursors are the control's own pointers.
    cell.SetMousePointer(22);
    orvo::com::Variant pointer = host->Control().Get(u"MousePointer");
    EXPECT_EQ(pointer.lVal, 22);

    m.ProbeWidth = m.ProbeHeight = 20;
    auto probe = New<orvoview::viewer::frmProbe>(m);
    probe->Prepare();
    probe->txtData(0).Text(u"35");
    OleToolCell preview(*probe->VImage1);
    const std::vector<int32_t> ids = preview.Objects();
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(preview.ObjectData(ids[0]), (std::vector<int32_t>{24, 24, 59, 59}));
    int32_t kind = 0;
    preview.DrawShapeFromId(ids[0], kind);
    EXPECT_EQ(kind, plkToolRect);
    probe->Press(1);
    probe->Finish();
}

}  // namespace
