// The demo CD walked as a user walks it, on the program's own windows in this
// process: the exam list, an exam in the exam window (album, report,
// multimedia), the viewer on the modality's grid, paging, the localizer view,
// window/level and a LUT, processing, the magnifying glass, a calibrated
// measurement, full screen, cine of a multi-frame image, and everything closed
// again with its bitmaps given back.
// Input goes to the named controls as Qt mouse and key events (the forms
// runtime turns them into the controls' events, the imaging control's window
// into its tools' messages). Each stage is grabbed and checked at pixels the
// geometry gives; with ORVO_WALK_SHOTS (else ORVO_SCREENSHOT_DIR) set, the
// grabs are kept there as PNG files for a person to look at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>

#include "e2e_support.h"
#include "E2eWindows.h"
#include "WalkSteps.h"
#include "orvoview/controls/VGrayLevel.h"
#include "orvoview/controls/VPanel.h"
#include "orvoview/core/frmUnvisible.h"
#include "orvoview/core/mdlSettings.h"
#include "orvoview/viewer/engine/ViewerDisplay.h"
#include "orvoview/viewer/engine/ViewerGrid.h"
#include "orvoview/viewer/engine/clsView.h"
#include "orvoview/viewer/form/ExamViewersAdapter.h"
#include "orvoview/viewer/fullscreen/FullScreenViewer.h"
#include "orvoview/viewer/form/ObjectEventsOleCell.h"
#include "orvoview/viewer/form/clsMeasures.h"
#include "orvoview/viewer/form/frmCalibration.h"
#include "orvoview/viewer/fullscreen/frmFullScreen.h"
#include "orvoview/viewer/form/frmViewer.h"
#include "platform/forms/ListView.h"
#include "platform/forms/SSCommand.h"
#include "platform/forms/SSRibbon.h"
#include "platform/forms/Slider.h"
#include "platform/forms/Timer.h"
#include "platform/win32/gdi_objects.h"
#include "platform/win32/window_internal.h"
#include "platform/win32/winuser.h"
#include "support/qt/QtInput.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

using orvo::forms::Control;
using orvo::forms::Form;
using orvo::forms::OleControl;
using orvo::forms::SSCommand;
using orvo::forms::SSRibbon;
using orvoview::viewer::frmViewer;
using walk::AnswerWhenShown;
using walk::CellClick;
using walk::CellDoubleClick;
using walk::CellDrag;
using walk::CellMouse;
using walk::CellSegment;
using walk::Click;
using walk::Distinct;
using walk::Grab;
using walk::Key;
using walk::Number;
using walk::OpenFullScreen;
using walk::Position;
using walk::Program;
using walk::ViewOpenedBy;
using walk::WaitFor;
using walk::Walk;
using walk::WidgetDoubleClick;

// The whole walk on the copy of the CD in f.
void WalkTheDemoCd(const std::unique_ptr<RunFolders>& f, walk::Shots& shots) {
    using namespace orvoview;
    Watch cdWatch;
    cdWatch.AddTree(f->cd, Watch::kChanges);
    Program program(*f);
    Windows& w = program.w;
    auto* viewers = program.viewers;
    ASSERT_NE(viewers, nullptr);
    const size_t bitmapsAtStart = orvo::gdi::Bitmaps().live();

    // ---- the exam list: every exam of the CD passes its CRC check
    std::vector<std::string> expectedRows;
    for (const char* file : {"exam1.orv", "exam2.orv", "exam3.orv"}) expectedRows.push_back((f->cd / file).string());
    std::vector<std::string> rows = w.Rows();
    std::sort(rows.begin(), rows.end());
    ASSERT_EQ(rows, expectedRows);
    {
        const QImage list = Grab(w.List());
        shots.Keep(list, "exam-list");
        EXPECT_GT(Distinct(list, Grab(*w.List().Grid1)
                                     .rect()
                                     .translated(w.List().Grid1->Widget()->mapTo(w.List().Window(), QPoint(0, 0)))),
                  100)
            << "the list's rows are drawn";
    }

    // ---- the CT exam in the exam window: album, report
    frmExam& exam = program.Open(expectedRows[0]);
    ASSERT_TRUE(exam.Loaded());
    EXPECT_EQ(exam.mImages().Count(), 16);  // 8 slices, 2 scouts, 6 MR
    EXPECT_EQ(exam.VAlbum1->ImagesCollection()->Count(), 16);
    EXPECT_TRUE(exam.pbMainTool(2).Enabled()) << "the report's CRC matches the index";
    EXPECT_EQ(orvo::forms::ToUtf8(exam.txtData(1).Text()), "E-0001");
    {
        const QImage window = Grab(exam);
        shots.Keep(window, "exam-album");
        QWidget* album = exam.VAlbum1->Widget();
        const QRect r(album->mapTo(static_cast<Form&>(exam).Window(), QPoint(0, 0)), album->size());
        EXPECT_GT(Distinct(window, r), r.width() * r.height() / 20) << "the album shows its thumbnails";
        // The album marks where one series ends and the next begins (CT, scouts, MR) with a red line.
        std::set<int> redRows;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            int n = 0;
            for (int x = r.left(); x <= r.right(); ++x) {
                const QRgb p = window.pixel(x, y);
                n += qRed(p) > 220 && qGreen(p) < 160 && qBlue(p) < 160;
            }
            if (n > r.width() / 3) redRows.insert(y);
        }
        EXPECT_FALSE(redRows.empty()) << "no series mark in the album";
    }

    // ---- the viewer on the CT's grid
    frmViewer* opened = ViewOpenedBy(exam, *viewers);
    ASSERT_NE(opened, nullptr);
    frmViewer& v = *opened;
    viewer::frmViewerCommands& c = v.Commands();
    EXPECT_EQ(c.mViewNumX, 3);
    EXPECT_EQ(c.mViewNumY, 2);
    const int cells = c.mViewNumX * c.mViewNumY;
    const int32_t first = Position(v, 1);
    ASSERT_GE(first, 1);
    for (int i = 1; i <= cells; ++i) {
        EXPECT_TRUE(v.CellControl(i).Visible()) << i;
        EXPECT_EQ(Position(v, i), first + i - 1) << i;
    }
    shots.Keep(Grab(v), "viewer-ct-grid");

    // Paging: the next button shows the next six images.
    Click(v.Get<SSCommand>(u"cmdMove", 0));
    ASSERT_TRUE(WaitFor([&] { return Position(v, 1) != first; }));
    EXPECT_EQ(Position(v, 1), std::min(first + cells, exam.mImages().Count() - cells + 1));
    Click(v.Get<SSCommand>(u"cmdMove", 1));
    ASSERT_TRUE(WaitFor([&] { return Position(v, 1) == first; }));

    // Overlay text: the CT layout's fields in the cell's top corners, in its colour.
    {
        const QImage cell = Grab(v.CellControl(1));
        const auto yellow = [&](QRect r) {
            int n = 0;
            r &= cell.rect();
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x) {
                    const QRgb p = cell.pixel(x, y);
                    n += qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) < 80;
                }
            return n;
        };
        // Two lines in each top corner, the window line in the bottom-left one, all inside the cell.
        for (int line = 0; line < 2; ++line) {
            EXPECT_GT(yellow(QRect(0, 14 * line, cell.width() / 3, 14)), 20) << "top left corner, line " << line + 1;
            EXPECT_GT(yellow(QRect(cell.width() * 2 / 3, 14 * line, cell.width() / 3, 14)), 20)
                << "top right corner, line " << line + 1;
        }
        EXPECT_GT(yellow(QRect(0, cell.height() - 20, cell.width() / 2, 16)), 20) << "bottom left corner text";
        EXPECT_EQ(yellow(QRect(cell.width() / 3, cell.height() / 3, cell.width() / 3, cell.height() / 3)), 0)
            << "no text in the middle of the image";
    }

    // ---- localizer lines: the side view shows the scout with each slice's
    // line, the active cell's in its own colour on the row the geometry gives.
    OleControl& localizer = v.Get<OleControl>(u"Localizer");
    ASSERT_TRUE(c.HasLocalizer()) << "the CT exam has scouts";
    ASSERT_TRUE(localizer.Visible());
    const auto activeLineRows = [&] {
        const QImage shot = Grab(localizer);
        std::vector<int> rows;
        for (int y = 0; y < shot.height(); ++y) {
            int n = 0;
            for (int x = 0; x < shot.width(); ++x) n += shot.pixel(x, y) == qRgb(0, 255, 255);
            if (n > shot.width() / 3) rows.push_back(y);
        }
        return rows;
    };
    // Where an axial slice's plane crosses the scout, in the control's pixels.
    const auto expectedRow = [&](int32_t slicePosition) -> double {
        clsImage& slice = *exam.mImages().Item(slicePosition);
        clsImage* scout = nullptr;
        for (int32_t i = 1; i <= exam.mImages().Count(); ++i) {
            clsImage& img = *exam.mImages().Item(i);
            if (img.DA().Localizer > 0 &&
                orvo::forms::ToUtf8(localizer.Tag()).find(std::to_string(i)) != std::string::npos)
                scout = &img;
        }
        if (!scout) return -1;
        const auto numbers = [](const String& s) {
            std::vector<double> v;
            for (const String& part : orvo::forms::Split(s, u"\\")) v.push_back(orvo::forms::Val(part));
            return v;
        };
        const auto o = numbers(slice.DA().ImageOrientation), p = numbers(slice.DA().ImagePosition);
        const auto so = numbers(scout->DA().ImageOrientation), sp = numbers(scout->DA().ImagePosition);
        const auto spacing = numbers(scout->DA().PixelSpacing);
        if (o.size() != 6 || p.size() != 3 || so.size() != 6 || sp.size() != 3 || spacing.size() != 2) return -1;
        const double n[3] = {o[1] * o[5] - o[2] * o[4], o[2] * o[3] - o[0] * o[5], o[0] * o[4] - o[1] * o[3]};
        const auto dot = [&](const double* a, const std::vector<double>& b, size_t at) {
            return a[0] * b[at] + a[1] * b[at + 1] + a[2] * b[at + 2];
        };
        // The line is a row of the scout when the plane holds the scout's row direction.
        EXPECT_NEAR(dot(n, so, 0), 0, 1e-6);
        const double imageRow = (dot(n, p, 0) - dot(n, sp, 0)) / (spacing[0] * dot(n, so, 3));
        // The control fits the scout into its client area, centred inside its border.
        RECT client{};
        GetClientRect(localizer.ControlWindow(), &client);
        const double cw = client.right - client.left, ch = client.bottom - client.top;
        const double iw = Number(localizer.Get(u"ImageWidth")), ih = Number(localizer.Get(u"ImageHeight"));
        const double border = (localizer.Widget()->height() - ch) / 2;
        const double scale = std::min(cw / iw, ch / ih);
        return border + (ch - ih * scale) / 2 + (imageRow + 0.5) * scale;
    };
    for (int cell : {1, 4}) {
        SCOPED_TRACE("active cell " + std::to_string(cell));
        CellClick(v.CellControl(cell), QPoint(40, 40));
        ASSERT_TRUE(WaitFor([&] { return c.ActiveCell() == cell; }));
        Settle(3);
        const std::vector<int> rows = activeLineRows();
        ASSERT_FALSE(rows.empty()) << "no line in the active colour";
        const double expected = expectedRow(Position(v, cell));
        EXPECT_NEAR(rows.front(), expected, 2.0);
        EXPECT_LE(rows.back() - rows.front(), 2);
        shots.Keep(Grab(v), "localizer-cell-" + std::to_string(cell));
    }

    // ---- window/level: the contrast tool dragged over cell 1; the series follows.
    OleControl& cell1 = v.CellControl(1);
    const double width0 = Number(cell1.Get(u"WindowWidth")), center0 = Number(cell1.Get(u"WindowCenter"));
    const QImage before = Grab(cell1);
    Click(v.Get<SSRibbon>(u"pbMain", 7));
    ASSERT_TRUE(v.Get<SSRibbon>(u"pbMain", 7).Value()) << "the contrast tool is down";
    const QPoint middle(cell1.Widget()->width() / 2, cell1.Widget()->height() / 2);
    CellDrag(cell1, middle, middle + QPoint(-60, 40));
    ASSERT_TRUE(WaitFor([&] { return Number(cell1.Get(u"WindowWidth")) != width0; }));
    const double width1 = Number(cell1.Get(u"WindowWidth")), center1 = Number(cell1.Get(u"WindowCenter"));
    EXPECT_NE(Grab(cell1), before);
    ASSERT_TRUE(WaitFor([&] { return Number(v.CellControl(2).Get(u"WindowWidth")) == width1; }))
        << "the series takes the window";
    EXPECT_EQ(Number(v.CellControl(2).Get(u"WindowCenter")), center1);
    EXPECT_NE(std::make_pair(width1, center1), std::make_pair(width0, center0));
    shots.Keep(Grab(v), "window-level");
    // The side panel follows: the window/level bar and its caption show the dragged window,
    // the caption line the slider's position.
    auto& bar = v.Get<orvoview::VGrayLevel>(u"GrayLevel");
    EXPECT_EQ(bar.WindowWidth(), std::lround(width1));
    EXPECT_EQ(bar.WindowCenter(), std::lround(center1));
    const std::string levels = orvo::forms::ToUtf8(v.Get<SSRibbon>(u"pbMain", 30).Caption());
    EXPECT_EQ(levels.rfind("W: " + std::to_string(std::lround(width1)), 0), 0u) << levels;
    EXPECT_NE(levels.find("C: " + std::to_string(std::lround(center1))), std::string::npos) << levels;
    EXPECT_EQ(orvo::forms::ToUtf8(v.Get<orvoview::VPanel>(u"VPanel1", 6).Caption()),
              " Image:" + std::to_string(v.Get<orvo::forms::Slider>(u"Slider1").Value()));

    // A LUT as the window's gray bar sends it: pseudo-colour on the series.
    {
        int16_t index = int16_t(c.ActiveCell());
        const int32_t pseudocolor = 2;
        c.Display().SetProperty(u"lutparameter", index, 1.0, double(pseudocolor));  // the first colour table
        ASSERT_TRUE(WaitFor([&] { return Number(cell1.Get(u"LutType")) == pseudocolor; }));
        const QImage coloured = Grab(cell1);
        int colours = 0;
        for (int y = 0; y < coloured.height(); y += 2)
            for (int x = 0; x < coloured.width(); x += 2) {
                const QRgb p = coloured.pixel(x, y);
                colours += qRed(p) != qGreen(p) || qGreen(p) != qBlue(p);
            }
        EXPECT_GT(colours, coloured.width() * coloured.height() / 40) << "the image is in colour";
        shots.Keep(Grab(v), "lut-pseudocolour");
        c.Display().SetProperty(u"lutparameter", index, 0.0, 0.0);
        ASSERT_TRUE(WaitFor([&] { return Number(cell1.Get(u"LutType")) == 0; }));
    }
    // A double click on the bar gives the image its own window again; the bar shows it.
    {
        QWidget* w = bar.Widget();
        ASSERT_NE(w, nullptr);
        WidgetDoubleClick(w, QPoint(w->width() / 2, w->height() / 2));
        ASSERT_TRUE(WaitFor([&] { return Number(cell1.Get(u"WindowWidth")) == width0; }));
        EXPECT_EQ(Number(cell1.Get(u"WindowCenter")), center0);
        EXPECT_EQ(bar.WindowWidth(), std::lround(width0));
        // Back to the dragged window for the steps below.
        int16_t active = int16_t(c.ActiveCell());
        c.Display().SetProperty(u"widthcenter", active, width1, center1);
        ASSERT_TRUE(WaitFor([&] { return Number(cell1.Get(u"WindowWidth")) == width1; }));
    }

    // ---- processing: "Negative" turns the stored values round within the image's range
    // (the lowest becomes the highest), shown through the same window; again, and all is back.
    {
        const QPoint air(6, middle.y());  // beside the phantom, inside the picture
        const auto greyAt = [&](QPoint at) { return qGray(Grab(cell1).pixel(at)); };
        const QImage plain = Grab(cell1);
        ASSERT_LT(qGray(plain.pixel(air)), 20) << "air is below the window";
        Click(v.Get<SSRibbon>(u"pbMain", 31));
        ASSERT_TRUE(WaitFor([&] { return greyAt(air) > 235; })) << "the lowest value became the highest";
        shots.Keep(Grab(v), "processing-negative");
        Click(v.Get<SSRibbon>(u"pbMain", 31));
        ASSERT_TRUE(WaitFor([&] { return Grab(cell1) == plain; })) << "twice is the image as it was";
    }

    // ---- the magnifying glass: its button, then the left button held on the cell.
    {
        OleControl& glass = v.Get<OleControl>(u"MagnGlass");
        Click(v.Get<SSRibbon>(u"pbMain", 6));
        const QPoint at(60, middle.y());  // in the body, the air beside it within the lens
        const int under = qGray(Grab(cell1).pixel(at));
        CellMouse(cell1, QEvent::MouseButtonPress, at, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return glass.Visible(); })) << "the glass opens under the button";
        // Centred on the pointer: the glass's middle shows what the cell shows there, enlarged.
        const QRect lens = glass.Widget()->geometry();
        const QPoint pointer = cell1.Widget()->mapTo(v.Window(), at);
        EXPECT_LE(std::abs(lens.center().x() - pointer.x()), 2);
        EXPECT_LE(std::abs(lens.center().y() - pointer.y()), 2);
        const QImage enlarged = Grab(glass);
        EXPECT_LE(std::abs(qGray(enlarged.pixel(enlarged.rect().center())) - under), 12);
        EXPECT_LT(qGray(enlarged.pixel(enlarged.width() / 8, enlarged.height() / 2)), 20) << "the air, enlarged";
        EXPECT_GT(Number(glass.Get(u"Zoom")), Number(cell1.Get(u"ZoomEffective")));
        shots.Keep(Grab(v), "magnifying-glass");
        CellMouse(cell1, QEvent::MouseButtonRelease, at, Qt::NoButton);
        ASSERT_TRUE(WaitFor([&] { return !glass.Visible(); })) << "and closes when it is let go";
    }

    // ---- a measurement: a line in the file's pixel spacing, then calibrated.
    using orvoview::viewer::OleToolCell;
    OleToolCell tools(cell1);
    const auto objectsOf = [&](int32_t kind) {
        std::vector<int32_t> ids;
        for (int32_t id : tools.Objects()) {
            int32_t k = 0;
            tools.DrawShapeFromId(id, k);
            if (k == kind) ids.push_back(id);
        }
        return ids;
    };
    const auto pixelLength = [&](int32_t id) {
        const std::vector<int32_t> d = tools.ObjectData(id);
        return d.size() == 4 ? std::hypot(double(d[2] - d[0]), double(d[3] - d[1])) : -1.0;
    };
    Click(v.Get<SSRibbon>(u"pbMain", 21));
    CellSegment(cell1, middle + QPoint(-80, 0), middle + QPoint(80, 0));
    std::vector<int32_t> lines = objectsOf(plkToolLine);
    ASSERT_EQ(lines.size(), 1u) << "the line tool drew one line";
    const int32_t line = lines[0];
    const double pixels = pixelLength(line);
    ASSERT_GT(pixels, 20);
    const auto spacing = orvo::forms::Split(exam.mImages().Item(Position(v, 1))->DA().PixelSpacing, u"\\");
    ASSERT_EQ(spacing.size(), 2u);
    const double mm = pixels * orvo::forms::Val(spacing[1]);
    EXPECT_NEAR(tools.GetMeasure(plkMeasureLength, line), mm, 0.01);
    const auto saved = [&] {
        const orvoview::ByteVariant b = tools.SaveObjects();
        return b ? std::string(b->begin(), b->end()) : std::string();
    };
    char label[64];
    std::snprintf(label, sizeof label, "Length: %.2f mm", mm);
    EXPECT_NE(saved().find(label), std::string::npos) << label;
    {
        // Drawn in the colour the "Line Color" button shows: yellow until another is chosen.
        const QImage shown = Grab(cell1);
        int yellow = 0;
        for (int x = middle.x() - 60; x <= middle.x() + 60; ++x) {
            const QRgb p = shown.pixel(x, middle.y());
            yellow += qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) < 80;
        }
        EXPECT_GT(yellow, 100) << "the line along the drag";
    }
    shots.Keep(Grab(v), "measure-line");

    // Calibration: a segment drawn with the calibration tool is given a
    // length in cm in the dialog; the line measures in the new unit.
    Click(v.Get<SSRibbon>(u"pbMain", 20));
    const double given = 5.0;  // cm over the calibration segment
    double calibrationPixels = 0;
    AnswerWhenShown<orvoview::viewer::frmCalibration> answer([&](orvoview::viewer::frmCalibration& d) {
        const std::vector<int32_t> segment = objectsOf(plkToolCalibration);
        if (segment.size() == 1) calibrationPixels = pixelLength(segment[0]);
        d.Text1(1).Text(orvo::forms::CStr(given));
        d.cmb->ListIndex(4);        // cm
        d.VButton1(0).Value(true);  // OK
    });
    CellSegment(cell1, middle + QPoint(-50, -90), middle + QPoint(50, -90));
    EXPECT_EQ(answer.answered, 1) << "the calibration dialog was shown once";
    ASSERT_TRUE(WaitFor([&] { return objectsOf(plkToolCalibration).empty(); }))
        << "the calibration segment goes once the dialog is answered";
    ASSERT_GT(calibrationPixels, 20);
    const double cm = pixels * given / calibrationPixels;
    EXPECT_NEAR(tools.GetMeasure(plkMeasureLength, line), cm, 0.01);
    std::snprintf(label, sizeof label, "Length: %.2f cm", cm);
    EXPECT_NE(saved().find(label), std::string::npos) << label;
    shots.Keep(Grab(v), "measure-calibrated");

    // ---- the viewer closes with its button.
    Click(v.Get<SSCommand>(u"cmdClose"));
    ASSERT_TRUE(WaitFor([&] { return viewers->OpenWindows().empty(); }));

    // ---- full screen from the album: a double click on a thumbnail, Esc closes it.
    {
        OleControl* thumb = exam.VAlbum1->vImg(2);
        ASSERT_NE(thumb, nullptr);
        CellDoubleClick(*thumb);
        viewer::frmFullScreen* full = nullptr;
        ASSERT_TRUE(WaitFor([&] { return (full = OpenFullScreen()) != nullptr; }));
        EXPECT_NE(Number(full->VImage1->Get(u"IsImage")), 0);
        const QImage shot = Grab(*full);
        shots.Keep(shot, "full-screen-ct");
        EXPECT_GT(Distinct(shot, shot.rect()), shot.width() * shot.height() / 20) << "the slice is drawn";
        Key(*full, Qt::Key_Escape);
        ASSERT_TRUE(WaitFor([&] { return OpenFullScreen() == nullptr; }));
    }

    // ---- the ultrasound exam: its multimedia entry, the viewer on 1 x 1, cine.
    frmExam& us = program.Open(expectedRows[1]);
    ASSERT_EQ(orvo::forms::ToUtf8(us.CurrentPath()), expectedRows[1]);
    EXPECT_EQ(us.Multimedia().Count(), 1);
    EXPECT_EQ(us.LVMultimedia->ListItems().Count(), 1);
    EXPECT_FALSE(us.pbMainTool(2).Enabled()) << "no report for this exam";
    shots.Keep(Grab(us), "exam-us");
    frmViewer* openedUs = ViewOpenedBy(us, *viewers);
    ASSERT_NE(openedUs, nullptr);
    frmViewer& u = *openedUs;
    EXPECT_EQ(u.Commands().mViewNumX, 1);
    EXPECT_EQ(u.Commands().mViewNumY, 1);
    OleControl& cine = u.CellControl(1);
    ASSERT_NE(Number(cine.Get(u"IsImage")), 0);
    // Play starts the window's cine clock, Stop ends it (the frames themselves: the next test).
    shots.Keep(Grab(u), "viewer-us");
    auto& timer = u.Get<orvo::forms::Timer>(u"Timer1");
    Click(u.Get<SSRibbon>(u"pbMain", 39));
    EXPECT_TRUE(timer.Enabled());
    Settle(10);
    Click(u.Get<SSRibbon>(u"pbMain", 39));
    EXPECT_TRUE(WaitFor([&] { return !timer.Enabled(); }));
    Click(u.Get<SSCommand>(u"cmdClose"));
    ASSERT_TRUE(WaitFor([&] { return viewers->OpenWindows().empty(); }));

    // ---- full screen with cine on the multi-frame image; Esc ends it.
    {
        OleControl* thumb = us.VAlbum1->vImg(1);
        ASSERT_NE(thumb, nullptr);
        CellDoubleClick(*thumb);
        viewer::frmFullScreen* full = nullptr;
        ASSERT_TRUE(WaitFor([&] { return (full = OpenFullScreen()) != nullptr; }));
        // A multi-frame image plays as it opens; Space stops it and plays it again.
        const auto pictures = [&](size_t n) {
            std::set<size_t> seen;
            const bool ok = WaitFor([&] {
                const QImage g = Grab(*full->VImage1);
                seen.insert(qHashBits(g.constBits(), size_t(g.sizeInBytes())));
                return seen.size() >= n;
            });
            return ok ? n : seen.size();
        };
        EXPECT_EQ(pictures(6), 6u) << "the cine plays";
        shots.Keep(Grab(*full), "full-screen-cine");
        Key(*full, Qt::Key_Space);
        const QImage stopped = Grab(*full->VImage1);
        Settle(10);
        EXPECT_EQ(Grab(*full->VImage1), stopped) << "Space stops the cine";
        Key(*full, Qt::Key_Space);
        EXPECT_EQ(pictures(3), 3u) << "Space plays it again";
        Key(*full, Qt::Key_Escape);
        ASSERT_TRUE(WaitFor([&] { return OpenFullScreen() == nullptr; }));
    }

    // ---- everything closed: the exam window's images and the viewers' bitmaps are given back.
    us.Unload();
    Settle();
    EXPECT_EQ(orvo::gdi::Bitmaps().live(), bitmapsAtStart);
    EXPECT_EQ(w.messages.shown, std::vector<std::string>{});
    EXPECT_EQ(cdWatch.Events(), std::vector<std::string>{}) << "the CD is never written";
}

TEST_F(Walk, TheDemoCdFromTheExamListThroughTheViewerToFullScreenAndBack) { WalkTheDemoCd(f, shots); }

// The same walk with the CD's images compressed as a CD writer may store them
// (lossless: every pixel the walk checks stays where it was).
class CompressedWalk : public Walk, public ::testing::WithParamInterface<const char*> {};

TEST_P(CompressedWalk, TheDemoCdWithItsImagesCompressedWalksAlike) {
    const std::string command = GetParam();
    const std::string tool = command.substr(0, command.find(' '));
    if (Shell("command -v " + tool).status != 0) GTEST_SKIP() << tool << " is not installed";
    int compressed = 0;
    for (const auto& entry : fs::recursive_directory_iterator(f->cd)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        char head[132] = {};
        if (!in.read(head, sizeof head) || std::string(head + 128, 4) != "DICM") continue;
        in.close();
        const fs::path out = entry.path().string() + ".z";
        const ShellResult made =
            Shell(command + " " + Quoted(entry.path().string()) + " " + Quoted(out.string()), true);
        ASSERT_EQ(made.status, 0) << entry.path() << ": " << made.output;
        fs::rename(out, entry.path());
        ++compressed;
    }
    ASSERT_GT(compressed, 10);
    WalkTheDemoCd(f, shots);
}

INSTANTIATE_TEST_SUITE_P(Walk, CompressedWalk, ::testing::Values("gdcmconv --j2k", "dcmcjpls"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param).find("j2k") != std::string::npos ? "Jpeg2000" : "JpegLs";
                         });

// The same walk on a CD copied into a folder whose name no ANSI page holds (a
// home folder in another script, a letter of the other Latin page), with the
// program's work folder there too.
class ForeignFolderWalk : public Walk {
protected:
    void SetUp() override {
        Walk::SetUp();
        if (IsSkipped()) return;
        f = std::make_unique<RunFolders>(Scratch() / "Čakovec Дмитрий");
        fs::copy(demo, f->cd, fs::copy_options::recursive);
    }
};

TEST_F(ForeignFolderWalk, TheDemoCdInAFolderOfAnotherScriptWalksAlike) { WalkTheDemoCd(f, shots); }

// The viewer window plays a multi-frame image in its cell on its own timer:
// the cell shows one frame after another.
TEST_F(Walk, TheViewerPlaysTheUltrasoundCineFrameAfterFrame) {
    Program program(*f);
    ASSERT_NE(program.viewers, nullptr);
    orvoview::frmExam& us = program.Open(f->cd / "exam2.orv");
    ASSERT_TRUE(us.Loaded());
    frmViewer* opened = ViewOpenedBy(us, *program.viewers);
    ASSERT_NE(opened, nullptr);
    frmViewer& u = *opened;
    OleControl& cell = u.CellControl(1);
    ASSERT_NE(Number(cell.Get(u"IsImage")), 0);
    std::set<size_t> frames;
    std::set<long> slider;
    Click(u.Get<SSRibbon>(u"pbMain", 39));
    EXPECT_TRUE(WaitFor([&] {
        const QImage g = Grab(cell);
        frames.insert(qHashBits(g.constBits(), size_t(g.sizeInBytes())));
        slider.insert(u.Get<orvo::forms::Slider>(u"Slider1").Value());
        return frames.size() >= 6 && slider.size() >= 6;
    })) << frames.size()
        << " pictures, " << slider.size() << " slider positions";
    shots.Keep(Grab(u), "viewer-cine-us");
    Click(u.Get<SSRibbon>(u"pbMain", 39));
    Click(u.Get<SSCommand>(u"cmdClose"));
    EXPECT_TRUE(WaitFor([&] { return program.viewers->OpenWindows().empty(); }));
    us.Unload();
}

}  // namespace
}  // namespace e2e
