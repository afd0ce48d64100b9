// The viewer and full screen walked on the demo CD for what joins them to
// the exam window: a calibrated slice measured in the viewer and full screen
// alike, full screen closing on the exam album's image, the frame slider
// taken by the hand during cine, a clip cut short that says so, series
// switched in a 2 x 2 view and out of a movie, and the viewer in a dark
// background colour (kept as a picture with ORVO_WALK_SHOTS).
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>

#include <cmath>

#include "e2e_support.h"
#include "E2eWindows.h"
#include "WalkSteps.h"
#include "orvoview/core/frmUnvisible.h"
#include "orvoview/core/mdlSettings.h"
#include "orvoview/viewer/engine/clsView.h"
#include "orvoview/viewer/fullscreen/FullScreenViewer.h"
#include "orvoview/viewer/form/ObjectEventsOleCell.h"
#include "orvoview/viewer/form/clsMeasures.h"
#include "orvoview/viewer/fullscreen/frmFullScreen.h"
#include "orvoview/viewer/form/frmViewer.h"
#include "platform/forms/ComboBox.h"
#include "platform/forms/MediaPlayer.h"
#include "platform/forms/Menu.h"
#include "platform/forms/SSCommand.h"
#include "platform/forms/SSRibbon.h"
#include "platform/forms/Slider.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using orvo::forms::OleControl;
using orvoview::viewer::frmViewer;
using walk::CellClick;
using walk::CellDoubleClick;
using walk::Click;
using walk::Grab;
using walk::Key;
using walk::Number;
using walk::OpenFullScreen;
using walk::Position;
using walk::Program;
using walk::ViewOpenedBy;
using walk::WaitFor;
using walk::Walk;
using walk::WidgetMouse;

constexpr int32_t kFtAvi = 9;

// The album position of the first record that passes `test`; 0 when none does.
template <typename Test>
int32_t FirstWhere(orvoview::frmExam& exam, Test test) {
    const auto list = exam.VAlbum1->ImagesCollection();
    for (int32_t i = 1; list && i <= list->Count(); ++i)
        if (test(*list->Item(i))) return i;
    return 0;
}

// The viewer's cell that shows the record with this ID; 0 when none does.
int CellShowing(frmViewer& v, int32_t id) {
    auto& c = v.Commands();
    for (int i = 1; i <= c.mViewNumX * c.mViewNumY; ++i) {
        const int32_t p = Position(v, i);
        if (p >= 1 && p <= c.Images().Count() && c.Images().Item(p)->ID() == id) return i;
    }
    return 0;
}

// Chooses the item of the viewer's series menu for that series number, as its click does.
bool ChooseSeries(frmViewer& v, int32_t series) {
    for (int i : v.Indexes(u"mnuSeries")) {
        auto& item = v.Get<orvo::forms::Menu>(u"mnuSeries", i);
        const std::string caption = orvo::forms::ToUtf8(item.Caption());
        if (i >= 2 && caption.rfind(std::to_string(series) + ":", 0) == 0) {
            item.Click();
            Settle(3);
            return true;
        }
    }
    return false;
}

TEST_F(Walk, FullScreenMeasuresAsTheViewerDoesAndClosesOnTheImageLastSeen) {
    Program program(*f);
    ASSERT_NE(program.viewers, nullptr);
    orvoview::frmExam& ct = program.Open(f->cd / "exam1.orv");
    ASSERT_TRUE(ct.Loaded());
    // A CT slice (no scout) whose record carries a calibration of its own, as an exam file may store.
    const int32_t slice =
        FirstWhere(ct, [](orvoview::clsImage& r) { return r.SeriesNumber == 2 && r.DA().Localizer == 0; });
    ASSERT_GE(slice, 1);
    ASSERT_LT(slice, ct.VAlbum1->ImagesCollection()->Count());
    orvoview::clsImage& record = *ct.VAlbum1->ImagesCollection()->Item(slice);
    record.CalibrationID = 2;
    record.Calibration().XW = record.Calibration().YH = 0.25f;
    record.Calibration().Unit = u"mm";

    // ---- the viewer: a 100-pixel line on the slice.
    CellClick(*ct.VAlbum1->vImg(slice), QPoint(10, 10));
    frmViewer* opened = ViewOpenedBy(ct, *program.viewers);
    ASSERT_NE(opened, nullptr);
    frmViewer& v = *opened;
    const int cell = CellShowing(v, record.ID());
    ASSERT_GE(cell, 1) << "the slice is on show";
    orvoview::viewer::OleToolCell inViewer(v.CellControl(cell));
    const int32_t line = inViewer.CreateObject(plkToolLine, {20, 30, 120, 30});
    const double viewerLength = inViewer.GetMeasure(plkMeasureLength, line);
    EXPECT_NEAR(viewerLength, 25.0, 0.01) << "the record's calibration";
    // The line is kept with the record, as the exam stores its objects.
    record.Overlay = inViewer.SaveObjects();
    Click(v.Get<orvo::forms::SSCommand>(u"cmdClose"));
    ASSERT_TRUE(WaitFor([&] { return program.viewers->OpenWindows().empty(); }));

    // ---- full screen on the same slice: the same line, the same length.
    CellDoubleClick(*ct.VAlbum1->vImg(slice));
    orvoview::viewer::frmFullScreen* full = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (full = OpenFullScreen()) != nullptr; }));
    orvoview::viewer::OleToolCell inFull(*full->VImage1);
    const std::vector<int32_t> objects = inFull.Objects();
    ASSERT_EQ(objects.size(), 1u) << "the record's line";
    EXPECT_NEAR(inFull.GetMeasure(plkMeasureLength, objects[0]), viewerLength, 0.01)
        << "full screen measures as the viewer does";
    shots.Keep(Grab(*full), "full-screen-calibrated");

    // ---- the next image, Esc: the exam window's album shows the image last seen.
    Key(*full, Qt::Key_PageDown);
    ASSERT_EQ(full->Viewer().Focus(), slice + 1);
    Key(*full, Qt::Key_Escape);
    ASSERT_TRUE(WaitFor([&] { return OpenFullScreen() == nullptr; }));
    EXPECT_EQ(ct.VAlbum1->Model().Focus, slice + 1);
    EXPECT_EQ(program.w.messages.shown, std::vector<std::string>{});
    ct.Unload();
    Settle();
}

TEST_F(Walk, TheSliderTakenDuringCineStopsItAndAClipCutShortSaysSo) {
    Program program(*f);
    orvoview::frmExam& us = program.Open(f->cd / "exam2.orv");
    ASSERT_TRUE(us.Loaded());

    // ---- the cine plays as full screen opens; a press on the slider stops it where the hand is.
    {
        CellDoubleClick(*us.VAlbum1->vImg(1));
        orvoview::viewer::frmFullScreen* full = nullptr;
        ASSERT_TRUE(WaitFor([&] { return (full = OpenFullScreen()) != nullptr; }));
        orvoview::viewer::FullScreenViewer& fv = full->Viewer();
        ASSERT_TRUE(fv.Cine().Playing());
        auto& slider = full->Get<orvo::forms::Slider>(u"Slider1");
        QWidget* bar = slider.Widget();
        ASSERT_NE(bar, nullptr);
        ASSERT_TRUE(bar->isVisible());
        WidgetMouse(bar, QPoint(bar->width() / 4, bar->height() / 2),
                    {QEvent::MouseButtonPress, QEvent::MouseButtonRelease});
        Settle(2);
        EXPECT_FALSE(fv.Cine().Playing()) << "the hand on the slider stops cine";
        EXPECT_FALSE(full->Get<orvo::forms::SSRibbon>(u"pbMain", 0).Value());
        const long held = slider.Value();
        const QImage still = Grab(*full->VImage1);
        Settle(20);
        EXPECT_EQ(slider.Value(), held) << "no tick takes the slider back";
        EXPECT_EQ(Grab(*full->VImage1), still);
        shots.Keep(Grab(*full), "full-screen-slider-held");
        Key(*full, Qt::Key_Escape);
        ASSERT_TRUE(WaitFor([&] { return OpenFullScreen() == nullptr; }));
    }

    // ---- the clip cut short on the CD: a message, not a black screen; Esc closes.
    {
        const int32_t video = FirstWhere(us, [](orvoview::clsImage& r) { return r.LargeFT() == kFtAvi; });
        ASSERT_GE(video, 1);
        fs::resize_file(f->cd / "exam2" / "video" / "clip.avi", 300);
        ASSERT_EQ(program.w.messages.shown, std::vector<std::string>{});
        CellDoubleClick(*us.VAlbum1->vImg(video));
        orvoview::viewer::frmFullScreen* full = nullptr;
        ASSERT_TRUE(WaitFor([&] { return (full = OpenFullScreen()) != nullptr; }));
        ASSERT_TRUE(WaitFor([&] { return !program.w.messages.shown.empty(); }));
        ASSERT_EQ(program.w.messages.shown.size(), 1u);
        EXPECT_EQ(program.w.messages.shown[0].rfind("Error|", 0), 0u) << program.w.messages.shown[0];
        EXPECT_NE(program.w.messages.shown[0].find("clip.avi"), std::string::npos) << program.w.messages.shown[0];
        if ((full = OpenFullScreen())) {
            Key(*full, Qt::Key_Escape);
            ASSERT_TRUE(WaitFor([&] { return OpenFullScreen() == nullptr; }));
        }
    }
    us.Unload();
    Settle();
}

TEST_F(Walk, SeriesSwitchedInATwoByTwoViewAndOutOfAMovieFillTheUsersGrid) {
    Program program(*f);
    // The viewer's background as the user set it: dark; the strips take it as the program starts.
    orvoview::SettingsSet(orvoview::kStoreUser, orvoview::viewer::kViewSection, u"vBackColor", double(0x202020));
    orvoview::Unvisible().ResizeImage(true);
    orvoview::frmExam& ct = program.Open(f->cd / "exam1.orv");
    ASSERT_TRUE(ct.Loaded());

    // ---- the CT on 2 x 2, then the MR from the series menu: every cell shows the MR's page.
    {
        frmViewer* opened = ViewOpenedBy(ct, *program.viewers);
        ASSERT_NE(opened, nullptr);
        frmViewer& v = *opened;
        auto& c = v.Commands();
        Click(v.Get<orvo::forms::SSRibbon>(u"pbMain", 3));
        ASSERT_EQ(c.mViewNumX, 2);
        ASSERT_EQ(c.mViewNumY, 2);
        ASSERT_TRUE(ChooseSeries(v, 3)) << "the MR in the series menu";
        const int32_t mr = Position(v, 1);
        ASSERT_GE(mr, 1);
        EXPECT_EQ(c.Images().Item(mr)->SeriesNumber, 3);
        EXPECT_EQ(c.Images().GetIndexForSeries(3, 0), mr) << "the page starts at the series";
        for (int i = 1; i <= 4; ++i) {
            EXPECT_TRUE(v.CellControl(i).Visible()) << i;
            EXPECT_NE(Number(v.CellControl(i).Get(u"IsImage")), 0) << i;
            EXPECT_EQ(Position(v, i), mr + i - 1) << i;
        }
        const QImage shot = Grab(v);
        shots.Keep(shot, "viewer-dark-mr-2x2");
        // The buttons' faces, up and down, take the dark background and its pressed shade, not the default greys.
        const orvoview::viewer::clsView colours;
        const auto rgb = [](int32_t bgr) { return qRgb(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); };
        for (int index : {5, 31}) {
            const QImage button = Grab(v.Get<orvo::forms::SSRibbon>(u"pbMain", index));
            int dark = 0, grey = 0;
            for (int y = 0; y < button.height(); ++y)
                for (int x = 0; x < button.width(); ++x) {
                    const QRgb p = button.pixel(x, y);
                    dark += p == rgb(colours.vBackColor) || p == rgb(colours.vBackColorDown);
                    grey += p == qRgb(0x80, 0x80, 0x80) || p == qRgb(0x9E, 0x9E, 0x9E);
                }
            EXPECT_GT(dark, button.width() * button.height() / 4) << "button " << index << " in the background colour";
            EXPECT_EQ(grey, 0) << "button " << index;
        }
        Click(v.Get<orvo::forms::SSCommand>(u"cmdClose"));
        ASSERT_TRUE(WaitFor([&] { return program.viewers->OpenWindows().empty(); }));
    }

    // ---- the ultrasound exam's movie in the viewer, then its photo from the series menu: the
    // photo's stack takes the user's grid for it, not the movie's one cell.
    orvoview::frmExam& us = program.Open(f->cd / "exam2.orv");
    ASSERT_TRUE(us.Loaded());
    {
        const int32_t video = FirstWhere(us, [](orvoview::clsImage& r) { return r.LargeFT() == kFtAvi; });
        ASSERT_GE(video, 1);
        CellClick(*us.VAlbum1->vImg(video), QPoint(10, 10));
        frmViewer* opened = ViewOpenedBy(us, *program.viewers);
        ASSERT_NE(opened, nullptr);
        frmViewer& v = *opened;
        auto& c = v.Commands();
        ASSERT_TRUE(c.Video());
        ASSERT_TRUE(ChooseSeries(v, 3)) << "the photo in the series menu";
        ASSERT_FALSE(c.Video());
        EXPECT_FALSE(v.Get<orvo::forms::MediaPlayer>(u"MediaPlayer1").Visible());
        EXPECT_EQ(c.mViewNumX * c.mViewNumY, c.View().Protocol().x * c.View().Protocol().Y);
        EXPECT_GT(c.mViewNumX * c.mViewNumY, 1) << "the user's grid, not the movie's one cell";
        EXPECT_NE(Number(v.CellControl(1).Get(u"IsImage")), 0);
        EXPECT_TRUE(v.CellControl(1).Visible());
        EXPECT_TRUE(v.Get<orvo::forms::Control>(u"tools").Visible()) << "a stack's toolbar, which a movie has not";
        EXPECT_FALSE(orvo::forms::ToUtf8(v.Get<orvo::forms::ComboBox>(u"cmbZoom").Text()).empty()) << "its zoom";
        shots.Keep(Grab(v), "viewer-dark-photo");
        Click(v.Get<orvo::forms::SSCommand>(u"cmdClose"));
        ASSERT_TRUE(WaitFor([&] { return program.viewers->OpenWindows().empty(); }));
    }
    EXPECT_EQ(program.w.messages.shown, std::vector<std::string>{});
    us.Unload();
    Settle();
}

}  // namespace
}  // namespace e2e
