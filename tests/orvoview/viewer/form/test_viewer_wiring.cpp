// The viewer window wired whole, on the demo CD: the exam window's View
// button opens a real viewer through the exam window's seam; its grid takes
// a 2 x 2 layout and pages, the wheel steps the active cell's stack, the
// exam's scouts give reference lines in the cells, one series per cell
// passes over the scouts, and closing gives every bitmap back. The album's double click opens the full-screen form on the
// CD, and the filter button's menu processes the active cell. With
// ORVO_SCREENSHOT_DIR set (under Xvfb) it takes a screenshot.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "kivra/KIVRALibEvents.h"
#include "orvoview/controls/VAlbum.h"
#include "orvoview/controls/VGrayLevel.h"
#include "orvoview/controls/VPanel.h"
#include "orvoview/core/clsUser.h"
#include "orvoview/core/frmUnvisible.h"
#include "orvoview/core/mdlMain.h"
#include "orvoview/core/mdlStrings.h"
#include "orvoview/exam/ExamWindowViewers.h"
#include "orvoview/exam/vimage_support.h"
#include "orvoview/exam/clsVImage.h"
#include "orvoview/exam/frmExam.h"
#include "orvoview/main/frmMain.h"
#include "orvoview/main/frmPatient.h"
#include "orvoview/viewer/engine/ViewerCine.h"
#include "orvoview/viewer/engine/ViewerDisplay.h"
#include "orvoview/viewer/engine/ViewerGrid.h"
#include "orvoview/viewer/engine/ViewerTopTextColl.h"
#include "orvoview/viewer/engine/clsView.h"
#include "orvoview/viewer/form/CellMouse.h"
#include "orvoview/viewer/form/ExamViewersAdapter.h"
#include "orvoview/viewer/fullscreen/FullScreenViewer.h"
#include "orvoview/viewer/form/ObjectEventsOleCell.h"
#include "orvoview/viewer/form/ViewerAlbums.h"
#include "orvoview/viewer/form/ViewerMenus.h"
#include "orvoview/viewer/form/clsScoutLines.h"
#include "orvoview/viewer/fullscreen/frmFullScreen.h"
#include "orvoview/viewer/form/frmCalibrationSelect.h"
#include "orvoview/viewer/form/frmMeasureSetup.h"
#include "orvoview/viewer/form/frmScout.h"
#include "orvoview/viewer/form/frmViewer.h"
#include "platform/forms/ComboBox.h"
#include "platform/forms/Menu.h"
#include "platform/forms/SSCommand.h"
#include "platform/forms/SSOption.h"
#include "platform/forms/SSRibbon.h"
#include "platform/forms/Screen.h"
#include "platform/forms/Slider.h"
#include "platform/forms/FormsInternal.h"
#include "platform/forms/Timer.h"
#include "platform/forms/core/Conversion.h"
#include "platform/win32/gdi_objects.h"
#include "platform/win32/winbase.h"
#include "support/EnvScope.h"
#include "support/KivraScope.h"
#include "ModalAnswer.h"

namespace orvoview::test {
namespace {

using namespace orvo::forms;
namespace fs = std::filesystem;
using viewer::frmViewer;

class NoDrives : public MountTable {
public:
    std::optional<std::vector<MountEntry>> Mounts() override { return std::vector<MountEntry>{{u"/", u"ext4"}}; }
    bool IsReady(const String&) override { return false; }
};

void Settle(int rounds = 40) {
    for (int i = 0; i < rounds; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
    }
}

int32_t Long(const orvo::com::Variant& v) {
    orvo::com::Variant d;
    if (FAILED(VariantChangeType(d.Put(), &v, 0, VT_I4))) return -1;
    return d.lVal;
}

int32_t Position(frmViewer& v, int i) {
    const String tag = v.CellControl(i).Tag();
    return tag.empty() ? 0 : int32_t(Val(tag));
}

// The control's stored pixels as a packed DIB, header and all.
std::vector<uint8_t> DibBytes(OleControl& control) {
    const auto dib = HGLOBAL(uint32_t(Long(control.Call(u"GetDib"))));
    std::vector<uint8_t> bytes(dib ? GlobalSize(dib) : 0);
    if (const void* p = dib ? GlobalLock(dib) : nullptr) {
        std::memcpy(bytes.data(), p, bytes.size());
        GlobalUnlock(dib);
    }
    if (dib) GlobalFree(dib);
    return bytes;
}

// Whether the cell's picture changes when its reference lines are hidden.
bool DrawsReferenceLines(frmViewer& v, int i) {
    OleControl& c = v.CellControl(i);
    if (!c.Widget() || !c.Visible()) return false;
    const QImage with = c.Widget()->grab().toImage();
    c.Put(u"ScoutLinesVisible", orvo::com::Variant(false));
    const QImage without = c.Widget()->grab().toImage();
    c.Put(u"ScoutLinesVisible", orvo::com::Variant(true));
    return with != without;
}

class ViewerWiring : public VImageTest {
protected:
    void SetUp() override {
        VImageTest::SetUp();
        if (IsSkipped()) return;
        bool velkor = false;
#ifdef VELKOR_LIBRARY
        velkor = orvo_test::RegisterComServer(VELKOR_LIBRARY);
#endif
        if (!velkor) GTEST_SKIP() << "libvelkor.so is not built in this build folder";
    }
};

// The program as far as the exam window on the demo CD's CT exam, with the
// real viewers installed; undone in reverse when it goes.
class DemoCdExam {
public:
    explicit DemoCdExam(const std::string& cd) {
        LoadTexts(kLanguageEnglish);
        SetTextResolver(&ResolveText);
        cdVariable_.emplace("ORVO_CD_DIR", cd);
        main_ = New<frmMain>();
        main_->SetMountTable(&drives_);
        SetMainWindow(main_.get());
        InstallExamWindow();
        viewer::InstallExamViewers();
        viewers = dynamic_cast<viewer::ExamViewersAdapter*>(&ExamViewers());
        main_->Show();
        main_->SideBarClick(1);
        Unvisible().Load();
        Unvisible().ResizeImage(true);
        Settle(10);
    }
    ~DemoCdExam() {
        viewer::RemoveExamViewers();
        main_->Unload();
        RemoveExamWindow();
        SetMainWindow(nullptr);
        main_.reset();
        ReleaseDefault<frmPatient>();
        SetTextResolver(nullptr);
        cdVariable_.reset();
    }
    frmExam& Exam() { return Default<frmExam>(); }
    // The exam window's View: the one real viewer it opens, settled; null if not exactly one.
    frmViewer* View() {
        Exam().pbMainTool2(5).Value(true);
        if (!viewers || viewers->OpenWindows().size() != 1) return nullptr;
        Settle(10);
        return viewers->OpenWindows()[0];
    }
    viewer::ExamViewersAdapter* viewers = nullptr;

private:
    NoDrives drives_;
    std::shared_ptr<frmMain> main_;
    std::optional<orvo_test::EnvScope> cdVariable_;
};

viewer::frmFullScreen* OpenFullScreen() {
    for (Form* f : Forms())
        if (auto* fs = dynamic_cast<viewer::frmFullScreen*>(f); fs && fs->Loaded()) return fs;
    return nullptr;
}

TEST_F(ViewerWiring, TheDemoCdsExamOpensAViewerThatPagesStepsDrawsLinesAndGivesBackItsBitmaps) {
    const std::string cd = std::string(ORVO_BINARY_DIR) + "/demo-cd";
    if (!fs::exists(cd + "/exam1.orv")) GTEST_SKIP() << "the demo CD is not built";
    LoadTexts(kLanguageEnglish);
    SetTextResolver(&ResolveText);
    const orvo_test::EnvScope cdVariable("ORVO_CD_DIR", cd);
    const char* shots = std::getenv("ORVO_SCREENSHOT_DIR");

    NoDrives drives;
    auto main = New<frmMain>();
    main->SetMountTable(&drives);
    SetMainWindow(main.get());
    InstallExamWindow();
    viewer::InstallExamViewers();
    auto* viewers = dynamic_cast<viewer::ExamViewersAdapter*>(&ExamViewers());
    ASSERT_NE(viewers, nullptr);
    main->Show();
    main->SideBarClick(1);
    frmExam& exam = Default<frmExam>();
    ASSERT_TRUE(exam.Loaded());
    const int32_t images = exam.mImages().Count();
    ASSERT_GE(images, 9);
    // As start-up does: the picture strips the viewer's buttons take.
    Unvisible().Load();
    Unvisible().ResizeImage(true);
    Settle(10);
    const size_t bitmapsAtStart = orvo::gdi::Bitmaps().live();

    // View: a real viewer window on the exam's images, none for the stand-in.
    StandInViewers().viewers.clear();
    exam.pbMainTool2(5).Value(true);
    EXPECT_TRUE(StandInViewers().viewers.empty());
    ASSERT_EQ(viewers->OpenWindows().size(), 1u);
    frmViewer& v = *viewers->OpenWindows()[0];
    ASSERT_TRUE(v.Loaded());
    if (shots && *shots) v.Move(0, 0, 1280 * 15, 1000 * 15);  // no window manager under Xvfb
    Settle(10);

    // The slices View shows were read ahead while the window laid itself out.
    for (int i = 1; i <= 9 && v.CellControl(i).Visible(); ++i) {
        clsVImage plain;
        ASSERT_TRUE(plain.LoadImage(exam.mImages().Record(Position(v, i))));
        EXPECT_TRUE(DibBytes(plain.View()) == DibBytes(v.CellControl(i))) << "cell " << i << " at View";
    }

    // 2 x 2 from its layout button: four cells with consecutive images.
    v.PressButton(3);
    Settle(5);
    viewer::frmViewerCommands& c = v.Commands();
    ASSERT_EQ(c.mViewNumX, 2);
    ASSERT_EQ(c.mViewNumY, 2);
    const int32_t first = Position(v, 1);
    ASSERT_GE(first, 1);
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(Position(v, i), first + i - 1) << i;
        EXPECT_TRUE(v.CellControl(i).Visible()) << i;
        const auto r = c.Grid().CellRect(i);
        EXPECT_GT(r.Width, 50) << i;
        EXPECT_GT(r.Height, 50) << i;
        // The form measures in pixels: the control sits where the grid put it.
        EXPECT_NEAR(v.CellControl(i).Left(), r.Left, 1) << i;
        EXPECT_NEAR(v.CellControl(i).Width(), r.Width, 1) << i;
        EXPECT_NEAR(v.CellControl(i).Height(), r.Height, 1) << i;
    }
    EXPECT_FALSE(v.CellControl(5).Visible());

    // One page on: the next four images (or the last four).
    auto& next = v.Get<SSCommand>(u"cmdMove", 0);
    ASSERT_TRUE(next.Enabled());
    next.Click();
    Settle(5);
    const int32_t paged = Position(v, 1);
    EXPECT_EQ(paged, std::min(first + 4, images - 3));
    EXPECT_EQ(Position(v, 4), paged + 3);
    // Each cell of the page shows its file's pixels, the later ones read
    // ahead while the earlier ones were shown.
    for (int i = 1; i <= 4; ++i) {
        clsVImage plain;
        ASSERT_TRUE(plain.LoadImage(exam.mImages().Record(Position(v, i))));
        EXPECT_TRUE(DibBytes(plain.View()) == DibBytes(v.CellControl(i))) << "cell " << i;
    }

    // With the stack tool the wheel steps the active cell's stack by one image.
    v.PressButton(40);
    EXPECT_EQ(Long(v.CellControl(1).CallById(2, DISPATCH_PROPERTYGET)), 1022) << "the stack tool";
    c.SetActiveCell(1);
    v.Mouse().MouseWheel(1, 0, -120, 20, 20);
    Settle(5);
    const int32_t stepped = Position(v, 1);
    EXPECT_EQ(std::abs(stepped - paged), 1) << "from " << paged << " to " << stepped;
    // The same step as the control fires it: MouseWheel(Shift, Delta, x, y), arguments reversed.
    {
        VARIANTARG args[4];
        args[3].vt = VT_I2, args[3].iVal = 0;
        args[2].vt = VT_I2, args[2].iVal = -120;
        args[1].vt = VT_I4, args[1].lVal = 20;
        args[0].vt = VT_I4, args[0].lVal = 20;
        DISPPARAMS p{args, nullptr, 4, 0};
        v.CellControl(1).ObjectEvent(6, p);
        Settle(5);
        EXPECT_EQ(std::abs(Position(v, 1) - stepped), 1) << "the control's wheel event steps too";
    }

    // The exam's scouts cross its slices: some page shows a slice with a
    // scout, and the scout's cell takes the slice's reference line.
    v.PressButton(5);  // pan again
    EXPECT_TRUE(c.HasLocalizer()) << "the CT exam has scouts";
    if (!c.ReferenceLine()) v.PressButton(63);  // reference lines in the cells
    EXPECT_TRUE(c.ReferenceLine());
    EXPECT_TRUE(v.Get<OleControl>(u"Localizer").Visible());
    bool lines = false;
    for (int32_t page = 1; page + 3 <= images && !lines && c.HasLocalizer(); page += 2) {
        c.Grid().RefreshXY(2, 2, page);
        for (int i = 1; i <= 4 && !lines; ++i) {
            c.SetActiveCell(i);
            c.ShowLocalizerLines(i);
            Settle(2);
            for (int j = 1; j <= 4 && !lines; ++j) lines = j != i && DrawsReferenceLines(v, j);
        }
    }
    EXPECT_TRUE(lines) << "no cell shows reference lines";
    if (shots && *shots) {
        Settle();
        const std::string cmd = "import -window root '" + std::string(shots) + "/viewer-wiring.png'";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }

    // One series per cell passes over the scouts' series: the CT and the MR
    // series show, no cell shows a scout.
    ASSERT_NE(v.Menus(), nullptr);
    v.Menus()->mnuSeries_Click(0);
    Settle(5);
    auto* scouts = dynamic_cast<viewer::clsScoutLines*>(c.Scout());
    EXPECT_NE(scouts, nullptr);
    int shown = 0;
    for (int i = 1; scouts && i <= c.mViewNumX * c.mViewNumY; ++i)
        if (const int32_t p = Position(v, i); p > 0) {
            ++shown;
            EXPECT_FALSE(scouts->Scout().IfImageLocalizer(c.Images().Item(p)->ID())) << "cell " << i;
        }
    EXPECT_EQ(shown, 2);

    // Close: the window leaves the open windows and its bitmaps are gone.
    v.Get<SSCommand>(u"cmdClose").Click();
    Settle(10);
    EXPECT_TRUE(viewers->OpenWindows().empty());
    EXPECT_TRUE(viewer::OpenViewerWindows().OpenViewers().empty());
    EXPECT_EQ(orvo::gdi::Bitmaps().live(), bitmapsAtStart);
    EXPECT_TRUE(messages.shown.empty()) << messages.shown[0];

    viewer::RemoveExamViewers();
    main->Unload();
    RemoveExamWindow();
    SetMainWindow(nullptr);
    main.reset();
    ReleaseDefault<frmPatient>();
    SetTextResolver(nullptr);
}

// The album cell that shows position n; 0 when none does.
int AlbumCellOf(VAlbum& album, int32_t n) {
    for (int u = 1; u <= album.Model().CellCount(); ++u)
        if (album.Model().TagOf(u) == n) return u;
    return 0;
}

std::vector<int32_t> MarkedInAlbum(const clsImages& list) {
    std::vector<int32_t> out;
    for (int32_t i = 1; i <= list.Count(); ++i)
        if (list.Item(i)->Show) out.push_back(i);
    return out;
}

std::vector<int32_t> ShownByCells(frmViewer& v) {
    std::vector<int32_t> out;
    const viewer::frmViewerCommands& c = v.Commands();
    for (int i = 1; i <= c.mViewNumX * c.mViewNumY; ++i)
        if (Position(v, i) > 0) out.push_back(Position(v, i));
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(ViewerWiring, TheDemoCdsViewerShowsItsAlbumsBesideTheCellsAndTheirPressesMoveTheCells) {
    const std::string cd = std::string(ORVO_BINARY_DIR) + "/demo-cd";
    if (!fs::exists(cd + "/exam1.orv")) GTEST_SKIP() << "the demo CD is not built";
    const char* shots = std::getenv("ORVO_SCREENSHOT_DIR");
    DemoCdExam program(cd);
    ASSERT_NE(program.viewers, nullptr);
    ASSERT_TRUE(program.Exam().Loaded());
    const size_t bitmapsAtStart = orvo::gdi::Bitmaps().live();
    frmViewer* opened = program.View();
    ASSERT_NE(opened, nullptr);
    frmViewer& v = *opened;
    viewer::frmViewerCommands& c = v.Commands();
    VAlbum& album = v.Get<VAlbum>(u"VAlbum1");
    viewer::ViewerAlbum* images = v.ImageAlbum();
    ASSERT_NE(images, nullptr);
    ASSERT_NE(images->Shown(), nullptr);
    EXPECT_TRUE(album.Visible());
    EXPECT_EQ(images->Shown()->Count(), c.Images().Count());

    // The column right of the cells: series album on top when the view has
    // one, the image album below it down to the localizer image or the side panel.
    const viewer::PixelRect a = images->Rect();
    const Control& side = v.Get<Control>(u"VPanel1", 7);
    const int32_t W = int32_t(v.ScaleWidth()), H = int32_t(v.ScaleHeight());
    const int32_t Pw = int32_t(std::lround(side.Width())), Ph = int32_t(std::lround(side.Height()));
    EXPECT_EQ(int32_t(std::lround(side.Left())), W - Pw);
    EXPECT_EQ(int32_t(std::lround(side.Top())), H - Ph);
    EXPECT_EQ(a.Left, W - Pw + 1);
    EXPECT_EQ(a.Width, Pw - 2);
    int32_t top = 1;
    VAlbum& seriesAlbum = v.Get<VAlbum>(u"VAlbum2");
    if (c.SeriesAlbum()) {
        EXPECT_TRUE(seriesAlbum.Visible());
        viewer::ViewerAlbum* series = v.SeriesAlbum();
        ASSERT_NE(series->Shown(), nullptr);
        EXPECT_EQ(series->Shown()->Count(), c.SeriesImages()->Count());
        EXPECT_EQ(series->Rect().Top, 1);
        top = series->Rect().Height + 2;
    } else {
        EXPECT_FALSE(seriesAlbum.Visible());
    }
    EXPECT_EQ(a.Top, top);
    const int32_t L = c.HasLocalizer() ? Pw : 0;
    EXPECT_EQ(a.Height, std::max(30, H - Ph - 1 - L - (top - 1)));
    for (int i = 1; i <= c.mViewNumX * c.mViewNumY; ++i) {
        const viewer::PixelRect r = c.Grid().CellRect(i);
        EXPECT_LE(r.Left + r.Width, a.Left) << i;
    }
    // The series' thumbnails: the album's cells hold pictures from the CD.
    ASSERT_GE(album.Model().CellCount(), 2);
    for (int u = 1; u <= 2; ++u) {
        ASSERT_NE(album.vImg(u), nullptr);
        EXPECT_GT(album.Model().TagOf(u), 0) << u;
        EXPECT_NE(Long(album.vImg(u)->Get(u"IsImage")), 0) << u;
    }

    // 2 x 2: the marks are the four images the cells show.
    v.PressButton(3);
    Settle(5);
    EXPECT_EQ(MarkedInAlbum(*images->Shown()), ShownByCells(v));
    EXPECT_EQ(images->Focus(), Position(v, c.ActiveCell()));

    // Paging moves the marks with the cells.
    const std::vector<int32_t> before = ShownByCells(v);
    auto& next = v.Get<SSCommand>(u"cmdMove", 0);
    ASSERT_TRUE(next.Enabled());
    next.Click();
    Settle(5);
    const std::vector<int32_t> paged = ShownByCells(v);
    EXPECT_NE(paged, before);
    EXPECT_EQ(MarkedInAlbum(*images->Shown()), paged);

    // Thumbnail N pressed: image N in the active cell, the album focused on it.
    const int32_t n = 1;
    int u = AlbumCellOf(album, n);
    if (u == 0) {
        album.Model().SelectOneImage(n);
        album.Model().ShowFocus();
        u = AlbumCellOf(album, n);
    }
    ASSERT_GT(u, 0);
    album.Model().CellMouseDown(u, 1, 0);
    Settle(5);
    EXPECT_EQ(Position(v, c.ActiveCell()), n);
    EXPECT_EQ(images->Focus(), n);
    EXPECT_EQ(MarkedInAlbum(*images->Shown()), ShownByCells(v));

    // A press on the series album shows that series in the view.
    if (c.SeriesAlbum() && c.SeriesImages()->Count() >= 2) {
        const clsImage& second = *c.SeriesImages()->Item(2);
        const int w = AlbumCellOf(seriesAlbum, 2);
        ASSERT_GT(w, 0);
        seriesAlbum.Model().CellMouseDown(w, 1, 0);
        Settle(5);
        const int32_t p = Position(v, c.ActiveCell());
        ASSERT_GT(p, 0);
        EXPECT_EQ(c.Images().Item(p)->SeriesNumber, second.SeriesNumber);
        EXPECT_EQ(MarkedInAlbum(*images->Shown()), ShownByCells(v));
    }
    if (shots && *shots) {
        Settle(20);
        const std::string cmd = "import -window root '" + std::string(shots) + "/viewer-albums.png'";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }

    v.Get<SSCommand>(u"cmdClose").Click();
    Settle(10);
    EXPECT_TRUE(program.viewers->OpenWindows().empty());
    EXPECT_EQ(orvo::gdi::Bitmaps().live(), bitmapsAtStart);
    EXPECT_TRUE(messages.shown.empty()) << messages.shown[0];
}

TEST_F(ViewerWiring, TheExamAlbumsDoubleClickOpensFullScreenOnTheCdAndEscClosesIt) {
    const std::string cd = std::string(ORVO_BINARY_DIR) + "/demo-cd";
    if (!fs::exists(cd + "/exam1.orv")) GTEST_SKIP() << "the demo CD is not built";
    DemoCdExam program(cd);
    ASSERT_NE(program.viewers, nullptr);
    frmExam& exam = program.Exam();
    ASSERT_TRUE(exam.Loaded());
    ASSERT_GE(exam.mImages().Count(), 2);
    // Media files are checked against the CD's folder: the exam file's.
    const String folder = viewer::ExamWindowCdFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(fs::weakly_canonical(fs::path(ToUtf8(folder))), fs::weakly_canonical(fs::path(cd)));
    const size_t bitmapsAtStart = orvo::gdi::Bitmaps().live();

    StandInViewers().fullScreen.clear();
    int32_t focus = 2;
    exam.VAlbum1->Model().DblClick(focus);
    Settle(10);
    EXPECT_TRUE(StandInViewers().fullScreen.empty()) << "the stand-in is not asked";
    viewer::frmFullScreen* form = OpenFullScreen();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->Viewer().Focus(), 2);
    EXPECT_NE(Long(form->VImage1->Get(u"IsImage")), 0) << "the CT slice is shown";

    int16_t esc = 27;
    form->Viewer().KeyDown(esc, 0);
    Settle(10);
    EXPECT_EQ(OpenFullScreen(), nullptr);
    EXPECT_EQ(orvo::gdi::Bitmaps().live(), bitmapsAtStart);
    EXPECT_TRUE(messages.shown.empty()) << messages.shown[0];
}

TEST_F(ViewerWiring, TheToolbarsFilterMenuChangesTheActiveCellsImageAndClosingGivesBackItsBitmaps) {
    const std::string cd = std::string(ORVO_BINARY_DIR) + "/demo-cd";
    if (!fs::exists(cd + "/exam1.orv")) GTEST_SKIP() << "the demo CD is not built";
    DemoCdExam program(cd);
    ASSERT_NE(program.viewers, nullptr);
    ASSERT_TRUE(program.Exam().Loaded());
    const size_t bitmapsAtStart = orvo::gdi::Bitmaps().live();
    frmViewer* opened = program.View();
    ASSERT_NE(opened, nullptr);
    frmViewer& v = *opened;
    viewer::frmViewerCommands& c = v.Commands();
    c.SetActiveCell(1);
    OleControl& cell = v.CellControl(1);
    ASSERT_TRUE(cell.Widget());
    ASSERT_NE(Long(cell.Get(u"IsImage")), 0);
    const QImage before = cell.Widget()->grab().toImage();

    // The filter button opens the form's filter menu, its items enabled for
    // the CT slice; its Edge Detection item is chosen.
    QStringList items;
    bool edgeEnabled = false;
    QTimer::singleShot(200, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        QAction* edge = nullptr;
        for (QAction* a : menu->actions()) {
            items << a->text();
            if (a->text().contains("Edge Detection")) edge = a;
        }
        if (edge) {
            edgeEnabled = edge->isEnabled();
            edge->trigger();
        }
        menu->close();
    });
    v.PressButton(42);
    Settle(10);
    EXPECT_TRUE(items.contains("Average")) << items.join(", ").toStdString();
    EXPECT_TRUE(edgeEnabled);
    EXPECT_NE(cell.Widget()->grab().toImage(), before) << "the filter did not reach the active cell";
    // The items' Click reaches the menus as well when raised by the form.
    const QImage filtered = cell.Widget()->grab().toImage();
    v.mnuFilter(10).Click();
    Settle(5);
    EXPECT_NE(cell.Widget()->grab().toImage(), filtered) << "Average changes the edges";

    v.Get<SSCommand>(u"cmdClose").Click();
    Settle(10);
    EXPECT_TRUE(program.viewers->OpenWindows().empty());
    EXPECT_EQ(orvo::gdi::Bitmaps().live(), bitmapsAtStart);
    EXPECT_TRUE(messages.shown.empty()) << messages.shown[0];
}

TEST_F(ViewerWiring, FullScreenOnSelectedImagesShowsTheirThumbnailsInItsAlbum) {
    const std::string cd = std::string(ORVO_BINARY_DIR) + "/demo-cd";
    if (!fs::exists(cd + "/exam1.orv")) GTEST_SKIP() << "the demo CD is not built";
    DemoCdExam program(cd);
    frmExam& exam = program.Exam();
    ASSERT_TRUE(exam.Loaded());
    ASSERT_GE(exam.mImages().Count(), 3);
    for (int32_t i = 1; i <= 3; ++i) exam.mImages().Item(i)->Selected = true;
    int32_t focus = 1;
    exam.VAlbum1->Model().DblClick(focus);
    Settle(10);
    viewer::frmFullScreen* form = OpenFullScreen();
    ASSERT_NE(form, nullptr);
    VAlbum& album = form->Get<VAlbum>(u"VAlbum1");
    ASSERT_TRUE(album.Visible()) << "a selection opens with the album";
    Settle(10);
    // Three different slices: three different pictures, not one no-picture image three times.
    std::vector<QImage> pictures;
    for (int n = 0; n < 3; ++n) {
        OleControl* cell = album.vImg(n + 1);
        ASSERT_NE(cell, nullptr);
        ASSERT_TRUE(cell->Widget());
        pictures.push_back(cell->Widget()->grab().toImage());
    }
    if (const char* shots = std::getenv("ORVO_SCREENSHOT_DIR"); shots && *shots)
        album.Widget()->grab().save(QString::fromStdString(std::string(shots) + "/full-screen-album.png"));
    EXPECT_NE(pictures[0], pictures[1]);
    EXPECT_NE(pictures[1], pictures[2]);
    int16_t esc = 27;
    form->Viewer().KeyDown(esc, 0);
    Settle(10);
}

// The next View's window is made ahead while the exam window waits: View takes
// it and shows what a window made at View shows; a second View opens a second
// window; a closed window goes and the next is made once the exam window is
// back; none is kept once the exam window is gone.
TEST_F(ViewerWiring, ViewTakesTheWindowMadeAheadAndTheNextIsMadeOnceAViewerCloses) {
    const std::string cd = std::string(ORVO_BINARY_DIR) + "/demo-cd";
    if (!fs::exists(cd + "/exam1.orv")) GTEST_SKIP() << "the demo CD is not built";
    DemoCdExam program(cd);
    ASSERT_NE(program.viewers, nullptr);
    viewer::ExamViewersAdapter& viewers = *program.viewers;
    frmExam& exam = program.Exam();
    auto closeAll = [&] {
        for (frmViewer* w : viewers.OpenWindows()) w->Get<SSCommand>(u"cmdClose").Click();
        Settle(10);
    };
    auto idle = [] {  // the event loop waiting for input a while
        QEventLoop wait;
        QTimer::singleShot(600, &wait, &QEventLoop::quit);
        wait.exec();
    };
    auto view = [&]() -> QImage {
        frmViewer* v = program.View();
        return v ? v->Window()->grab().toImage() : QImage();
    };

    ASSERT_FALSE(viewers.HasSpare()) << "nothing made before the exam window was idle";
    const QImage madeAtView = view();
    ASSERT_FALSE(madeAtView.isNull());
    closeAll();
    EXPECT_TRUE(viewers.OpenWindows().empty());
    ASSERT_TRUE(viewers.HasSpare()) << "made once the viewer closed";
    for (Form* f : Forms()) EXPECT_EQ(dynamic_cast<frmViewer*>(f), nullptr) << "a window made ahead is not loaded";

    const QImage madeAhead = view();
    EXPECT_FALSE(viewers.HasSpare()) << "taken by View";
    EXPECT_EQ(madeAhead, madeAtView);
    exam.pbMainTool2(5).Value(true);
    ASSERT_EQ(viewers.OpenWindows().size(), 2u);
    EXPECT_NE(viewers.OpenWindows()[0], viewers.OpenWindows()[1]);
    EXPECT_TRUE(viewers.OpenWindows()[1]->Loaded());
    EXPECT_FALSE(viewers.HasSpare());
    idle();
    EXPECT_TRUE(viewers.HasSpare()) << "made while the exam window waited";
    closeAll();
    EXPECT_TRUE(viewers.HasSpare());

    // The exam window gone, the next idle moment lets the spare go.
    exam.Unload();
    idle();
    EXPECT_FALSE(viewers.HasSpare());
    EXPECT_TRUE(messages.shown.empty()) << messages.shown[0];
}

// The window's close box closes the viewer as its Close button does: the
// cells are emptied while their controls still exist, the floating localizer
// window goes with it, every bitmap comes back, and the window can go.
TEST_F(ViewerWiring, TheCloseBoxClosesTheViewerAsItsCloseButtonDoes) {
    const std::string cd = std::string(ORVO_BINARY_DIR) + "/demo-cd";
    if (!fs::exists(cd + "/exam1.orv")) GTEST_SKIP() << "the demo CD is not built";
    DemoCdExam program(cd);
    ASSERT_NE(program.viewers, nullptr);
    const size_t bitmapsAtStart = orvo::gdi::Bitmaps().live();
    frmViewer* v = program.View();
    ASSERT_NE(v, nullptr);
    auto* lines = dynamic_cast<viewer::clsScoutLines*>(v->Commands().Scout());
    ASSERT_NE(lines, nullptr) << "the CT exam has scouts";
    viewer::OpenScoutWindow({v, {}}, lines->Scout(), 1);
    const auto scoutWindows = [] {
        int n = 0;
        for (Form* f : Forms()) n += dynamic_cast<viewer::frmScout*>(f) != nullptr;
        return n;
    };
    ASSERT_EQ(scoutWindows(), 1);

    v->Window()->close();
    Settle(5);
    EXPECT_TRUE(program.viewers->OpenWindows().empty());
    EXPECT_EQ(scoutWindows(), 0) << "the localizer window goes with its viewer";
    // The closed window itself goes (the adapter lets go of it above).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Settle(5);
    EXPECT_EQ(orvo::gdi::Bitmaps().live(), bitmapsAtStart);
    program.Exam().Unload();
    Settle(5);
    EXPECT_TRUE(messages.shown.empty()) << messages.shown[0];
}

// The window made ahead took the colours of then; colours chosen since reach
// it at View, and it shows what a window made at View with them shows. The
// scheme's frames reach both (by name, as it sets them): the side column's
// panels are one-pixel lines in the border shade, as are the grey-level bar's
// and the toolbar panel's frames.
TEST_F(ViewerWiring, AWindowMadeAheadShowsTheColoursChosenSinceAsOneMadeAtView) {
    const std::string cd = std::string(ORVO_BINARY_DIR) + "/demo-cd";
    if (!fs::exists(cd + "/exam1.orv")) GTEST_SKIP() << "the demo CD is not built";
    DemoCdExam program(cd);
    ASSERT_NE(program.viewers, nullptr);
    viewer::ExamViewersAdapter& viewers = *program.viewers;
    QEventLoop wait;
    QTimer::singleShot(600, &wait, &QEventLoop::quit);
    wait.exec();
    ASSERT_TRUE(viewers.HasSpare());

    viewer::clsView chosen;
    chosen.vBackColor = 0x604020;
    chosen.vForeColor = 0x20C0F0;
    chosen.vFocusColor = 0x00C000;
    chosen.StoreColor();
    // Asked at once: a slow settle (a sanitizer build) gives the idle time a new spare is made in.
    program.Exam().pbMainTool2(5).Value(true);
    EXPECT_FALSE(viewers.HasSpare()) << "View took the window made ahead";
    ASSERT_EQ(viewers.OpenWindows().size(), 1u);
    frmViewer* ahead = viewers.OpenWindows()[0];
    Settle(10);
    const QImage aheadShows = ahead->Window()->grab().toImage();
    EXPECT_EQ(ahead->BackColor(), OLE_COLOR(0x604020));
    EXPECT_EQ(ahead->Get<VAlbum>(u"VAlbum1").BackColor(), OLE_COLOR(0x604020));
    const OLE_COLOR border = OLE_COLOR(viewer::clsView().vBorderColor);
    auto expectFrames = [&](frmViewer& w) {
        for (int i = 0; i <= 8; ++i) {
            const VPanel& panel = w.Get<VPanel>(u"VPanel1", i);
            EXPECT_EQ(panel.Border(), 0) << "panel " << i;
            EXPECT_EQ(panel.BorderColor(), border) << "panel " << i;
        }
        EXPECT_EQ(w.Get<VPanel>(u"VPanel1", 8).BackColor(), border);
        EXPECT_EQ(w.Get<VGrayLevel>(u"GrayLevel").BorderColor(), border);
        EXPECT_EQ(w.Get<VPanel>(u"tools").BorderColor(), border);
    };
    expectFrames(*ahead);

    // No idle moment between: the second View makes its window then.
    program.Exam().pbMainTool2(5).Value(true);
    ASSERT_EQ(viewers.OpenWindows().size(), 2u);
    frmViewer* atView = viewers.OpenWindows()[1];
    Settle(10);
    EXPECT_EQ(atView->Window()->grab().toImage(), aheadShows);
    expectFrames(*atView);
    EXPECT_TRUE(messages.shown.empty()) << messages.shown[0];
}

// The cells View leaves are laid out as the window's own resize lays them out:
// made smaller and maximised again, each cell is where it was and shows what it showed.
TEST_F(ViewerWiring, ViewLeavesTheCellsAsAResizeToTheSameSizeLaysThemOut) {
    const std::string cd = std::string(ORVO_BINARY_DIR) + "/demo-cd";
    if (!fs::exists(cd + "/exam1.orv")) GTEST_SKIP() << "the demo CD is not built";
    DemoCdExam program(cd);
    frmViewer* v = program.View();
    ASSERT_NE(v, nullptr);
    struct Shown {
        QRect place;
        QImage picture;
        bool operator==(const Shown&) const = default;
    };
    auto cells = [&] {
        std::vector<Shown> out;
        for (int i = 1; i <= frmViewer::kCells; ++i) {
            QWidget* w = v->CellControl(i).Widget();
            if (w && w->isVisible()) out.push_back({w->geometry(), w->grab().toImage()});
        }
        return out;
    };
    const std::vector<Shown> shown = cells();
    ASSERT_EQ(shown.size(), 4u);
    const float w = v->Width(), h = v->Height();
    v->Move(0, 0, w * 3 / 4, h * 3 / 4);
    Settle(5);
    ASSERT_NE(cells()[0].place, shown[0].place);
    v->Move(0, 0, w, h);
    Settle(5);
    const std::vector<Shown> again = cells();
    ASSERT_EQ(again.size(), shown.size());
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(again[i].place, shown[i].place) << "cell " << i + 1;
        EXPECT_EQ(again[i].picture, shown[i].picture) << "cell " << i + 1;
    }
    EXPECT_TRUE(messages.shown.empty()) << messages.shown[0];
}

// A key as the keyboard gives it: to the widget with the focus in the form's window, else the form itself.
void SendKey(Form& f, int key) {
    QWidget* target = QApplication::focusWidget();
    if (!target || target->window() != f.Window()) target = f.ClientWidget();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier), release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::sendEvent(target, &release);
    Settle(2);
}

// The mouse moved over the window's own area (no control under it), at a point of its client area.
void SendMouseMove(Form& f, QPoint at) {
    QWidget* w = f.ClientWidget();
    QMouseEvent move(QEvent::MouseMove, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(w, &move);
    Settle(1);
}

int ScoutWindows() {
    int n = 0;
    for (Form* f : Forms())
        if (auto* w = dynamic_cast<viewer::frmScout*>(f); w && w->Loaded()) ++n;
    return n;
}

// Whether `open` showed a form of type F (closed again).
template <class F>
bool ShownAndClosed(const std::function<void()>& open) {
    return viewer_test::ClosedWhileOpen(
        [] {
            for (Form* f : Forms())
                if (auto* d = dynamic_cast<F*>(f); d && d->Loaded() && d->Visible()) {
                    d->Unload();
                    return true;
                }
            return false;
        },
        open);
}

std::string Bytes(const ByteVariant& v) { return v ? std::string(v->begin(), v->end()) : std::string(); }

// A cell's event as its control raises it, settled.
void CellEvent(frmViewer& v, int cell, DISPID id, std::initializer_list<double> declared) {
    viewer_test::RaiseEvent(v.CellControl(cell), id, declared);
    Settle(2);
}

// The events the viewer window wires that no walk above reaches, each raised
// on the real window as its control raises it, with what the user sees next.
TEST_F(ViewerWiring, EachControlEventOfTheViewerWindowReachesWhatItDrives) {
    const std::string cd = std::string(ORVO_BINARY_DIR) + "/demo-cd";
    if (!fs::exists(cd + "/exam1.orv")) GTEST_SKIP() << "the demo CD is not built";
    DemoCdExam program(cd);
    frmViewer* opened = program.View();
    ASSERT_NE(opened, nullptr);
    frmViewer& v = *opened;
    viewer::frmViewerCommands& c = v.Commands();
    auto& bar = v.Get<VGrayLevel>(u"GrayLevel");
    c.SetActiveCell(1);
    auto Window = [&](const char16_t* name) {
        orvo::com::Variant d;
        const orvo::com::Variant value = v.CellControl(1).Get(name);
        return SUCCEEDED(VariantChangeType(d.Put(), &value, 0, VT_R8)) ? d.dblVal : -1.0;
    };
    const double openedWidth = Window(u"WindowWidth"), openedCenter = Window(u"WindowCenter");

    const struct {
        const char* hook;
        std::function<void()> raise;
        std::function<void()> check;
    } rows[] = {
        {"OptAll(0).Click: an action reaches the active cell only", [&] { v.Get<SSOption>(u"OptAll", 0).Click(); },
         [&] { EXPECT_EQ(c.View().Selection, 0); }},
        {"OptAll(2).Click: an action reaches every cell", [&] { v.Get<SSOption>(u"OptAll", 2).Click(); },
         [&] { EXPECT_EQ(c.View().Selection, 2); }},
        {"cmbRate.Click: the rate chosen paces the cine timer",
         [&] {
             auto& rate = v.Get<ComboBox>(u"cmbRate");
             ASSERT_GE(rate.ListCount(), 2);
             auto& timer = v.Get<Timer>(u"Timer1");
             rate.ListIndex(0);
             rate.Click();
             const long first = timer.Interval();
             rate.ListIndex(rate.ListCount() - 1);
             rate.Click();
             EXPECT_GT(first, 0);
             EXPECT_NE(timer.Interval(), first) << "two rates, one interval";
         },
         [] {}},
        {"tmrTools.Tick: the colour and width panels close",
         [&] {
             v.Get<Control>(u"toolsColor").Visible(true);
             v.Get<Timer>(u"tmrTools").Enabled(true);
             v.Get<Timer>(u"tmrTools").Tick();
         },
         [&] {
             EXPECT_FALSE(v.Get<Control>(u"toolsColor").Visible());
             EXPECT_FALSE(v.Get<Control>(u"toolsWidth").Visible());
             EXPECT_FALSE(v.Get<Timer>(u"tmrTools").Enabled());
         }},
        {"tmrTooltip.Tick: the tip is shown once",
         [&] {
             v.Get<Timer>(u"tmrTooltip").Enabled(true);
             v.Get<Timer>(u"tmrTooltip").Tick();
         },
         [&] { EXPECT_FALSE(v.Get<Timer>(u"tmrTooltip").Enabled()); }},
        {"pbMain MouseEnter, MouseExit: the tip waits while the mouse is over a button",
         [&] {
             auto& button = v.Get<SSRibbon>(u"pbMain", 5);
             button.MouseEnter(0, 0, 5, 5);
             EXPECT_TRUE(v.Get<Timer>(u"tmrTooltip").Enabled());
             button.MouseExit();
             EXPECT_FALSE(v.Get<Timer>(u"tmrTooltip").Enabled());
         },
         [] {}},
        {"mnuLocalizer(30), (20).Click: the localizer shows the active slice's line, then every line",
         [&] {
             ASSERT_TRUE(c.HasLocalizer()) << "the CT exam has scouts";
             v.mnuLocalizer(30).Click();
             EXPECT_FALSE(c.Scout()->DisplayAllLines());
             v.mnuLocalizer(20).Click();
             EXPECT_TRUE(c.Scout()->DisplayAllLines());
         },
         [] {}},
        {"mnuLocalizer(10).Click twice: one large localizer window",
         [&] {
             v.mnuLocalizer(10).Click();
             v.mnuLocalizer(10).Click();
         },
         [&] { EXPECT_EQ(ScoutWindows(), 1); }},
        {"Localizer MouseDown right: the localizer menu opens",
         [&] {
             EXPECT_TRUE(viewer_test::PopupShown([&] {
                 VARIANTARG args[4];
                 args[3].vt = VT_I2, args[3].iVal = 2;  // Button
                 args[2].vt = VT_I2, args[2].iVal = 0;  // Shift
                 args[1].vt = VT_I4, args[1].lVal = 10;
                 args[0].vt = VT_I4, args[0].lVal = 10;
                 DISPPARAMS p{args, nullptr, 4, 0};
                 v.Get<OleControl>(u"Localizer").ObjectEvent(IImageCtrlEventsId::MouseDown, p);
             }));
         },
         [] {}},
        {"VImage1.DragOver of the toolbar: low on the screen docks it at the bottom, high at the top",
         [&] {
             OleControl& cell = v.CellControl(1);
             Control& tools = v.Get<Control>(u"tools");
             const float screenPixels = Screen().Height() / Screen().TwipsPerPixelY();
             cell.DragOver(tools, 10, screenPixels - cell.Top() - 5, 0);
             EXPECT_EQ(c.ToolPosition(), 4);
             cell.DragOver(tools, 10, 5 - cell.Top(), 0);
             EXPECT_EQ(c.ToolPosition(), 2);
         },
         [] {}},
        {"VImage1 ContrastChanged: the window/level bar shows the cell's new window",
         [&] {
             VARIANTARG args[2];
             args[1].vt = VT_R4, args[1].fltVal = 321;  // Width
             args[0].vt = VT_R4, args[0].fltVal = 45;   // Center
             DISPPARAMS p{args, nullptr, 2, 0};
             v.CellControl(1).ObjectEvent(IImageCtrlEventsId::ContrastChanged, p);
         },
         [&] {
             EXPECT_EQ(bar.WindowWidth(), 321);
             EXPECT_EQ(bar.WindowCenter(), 45);
             EXPECT_NEAR(Window(u"WindowWidth"), 321, 0.5) << "and the active cell takes it";
             EXPECT_NEAR(Window(u"WindowCenter"), 45, 0.5);
         }},
        {"mnuLevelWidth(0).Click: the active image's own window comes back", [&] { v.mnuLevelWidth(0).Click(); },
         [&] {
             EXPECT_NEAR(Window(u"WindowWidth"), openedWidth, 0.5);
             EXPECT_NEAR(Window(u"WindowCenter"), openedCenter, 0.5);
         }},
        {"Form KeyDown PageDown, PageUp; KeyUp next track, previous track: a page on and back",
         [&] {
             for (const auto& [on, back] :
                  {std::pair{Qt::Key_PageDown, Qt::Key_PageUp}, std::pair{Qt::Key_MediaNext, Qt::Key_MediaPrevious}}) {
                 const int32_t first = Position(v, 1);
                 SendKey(v, on);
                 EXPECT_GT(Position(v, 1), first) << on;
                 SendKey(v, back);
                 EXPECT_EQ(Position(v, 1), first) << back;
             }
         },
         [] {}},
        {"Form MouseMove with auto-hide: the toolbar at the top edge, away below it",
         [&] {
             Control& tools = v.Get<Control>(u"tools");
             c.Dock().mnuToolPosition_Click(40);  // auto-hide on
             ASSERT_FALSE(tools.Visible());
             SendMouseMove(v, QPoint(200, 2));
             EXPECT_TRUE(tools.Visible());
             SendMouseMove(v, QPoint(200, 300));
             EXPECT_FALSE(tools.Visible());
             c.Dock().mnuToolPosition_Click(40);
         },
         [] {}},
        {"mnuXY(200).Click: the image album goes and comes back",
         [&] {
             auto& album = v.Get<VAlbum>(u"VAlbum1");
             const bool shown = album.Visible();
             v.mnuXY(200).Click();
             EXPECT_NE(album.Visible(), shown);
             v.mnuXY(200).Click();
             EXPECT_EQ(album.Visible(), shown);
         },
         [] {}},
        {"mnuMeasure(10).Click: the calibration choice opens for the active image",
         [&] { EXPECT_TRUE(ShownAndClosed<viewer::frmSelectCalibration>([&] { v.mnuMeasure(10).Click(); })); }, [] {}},
        {"mnuMeasure(30).Click: the measurement settings open",
         [&] { EXPECT_TRUE(ShownAndClosed<viewer::frmSelectForMeasure>([&] { v.mnuMeasure(30).Click(); })); }, [] {}},
        {"VImage1 PanChanged: the other cells of the series pan with it",
         [&] {
             v.Get<SSOption>(u"OptAll", 2).Click();
             ASSERT_TRUE(v.CellControl(2).Widget());
             for (int i : {1, 2}) {  // a fitted image has nowhere to pan
                 v.CellControl(i).Put(u"Stretch", orvo::com::Variant(false));
                 v.CellControl(i).Put(u"Zoom", orvo::com::Variant(2.0f));
             }
             Settle(2);
             const QImage before = v.CellControl(2).Widget()->grab().toImage();
             v.CellControl(1).Call(u"Pan", {orvo::com::Variant(LONG(30)), orvo::com::Variant(LONG(20))});
             CellEvent(v, 1, IImageCtrlEventsId::PanChanged, {30, 20});
             Settle(2);
             EXPECT_NE(v.CellControl(2).Widget()->grab().toImage(), before);
         },
         [] {}},
        {"VImage1 ProbeCreated: the shape is measured as a probe",
         [&] {
             viewer::OleToolCell cell(v.CellControl(1));
             const int32_t id = cell.CreateObject(plkToolRect, {10, 10, 40, 40});
             ASSERT_GT(id, 0);
             CellEvent(v, 1, IImageCtrlEventsId::ProbeCreated, {double(id)});
             const std::string objects = Bytes(cell.SaveObjects());
             EXPECT_NE(objects.find("Density: "), std::string::npos) << "the probe's label";
             EXPECT_EQ(objects.find("Area: "), std::string::npos) << "not the rectangle's";
             cell.DeleteObject(id);
         },
         [] {}},
        {"VImage1 RoiChanged: a region drawn ends the region tool",
         [&] {
             v.PressButton(5);
             v.PressButton(45);
             ASSERT_TRUE(v.Get<SSRibbon>(u"pbMain", 45).Value());
             viewer::OleToolCell cell(v.CellControl(1));
             cell.SetRoi({10, 10, 60, 60});
             CellEvent(v, 1, IImageCtrlEventsId::RoiChanged, {10, 10, 50, 50});
         },
         [&] {
             EXPECT_FALSE(v.Get<SSRibbon>(u"pbMain", 45).Value());
             EXPECT_TRUE(v.Get<SSRibbon>(u"pbMain", 5).Value()) << "the tool before it";
         }},
        {"Slider1 GotFocus, LostFocus: the window notes the slider's focus",
         [&] {
             auto& slider = v.Get<Slider>(u"Slider1");
             slider.GotFocus();
             EXPECT_TRUE(c.Cine().mSliderFocus);
             slider.LostFocus();
             EXPECT_FALSE(c.Cine().mSliderFocus);
         },
         [] {}},
        {"VAlbum1 GotFocus: the keyboard goes on to the active cell",
         [&] {
             auto& album = v.Get<VAlbum>(u"VAlbum1");
             ASSERT_TRUE(album.Widget());
             album.Widget()->setFocus();
             album.GotFocus();
         },
         [&] {
             QWidget* cell = v.CellControl(c.ActiveCell()).Widget();
             QWidget* focus = v.Window()->focusWidget();
             EXPECT_TRUE(cell && focus && (focus == cell || cell->isAncestorOf(focus)));
         }},
        {"mnuMontage(25), (30).Click: the active cell's processing goes to the other cells of the series",
         [&] {
             c.SetActiveCell(1);
             const int32_t other = Position(v, 2);
             ASSERT_GE(other, 1);
             const size_t before = c.Cache().Item(other).Action.Lines.size();
             v.mnuMontage(25).Click();
             v.mnuMontage(30).Click();
             EXPECT_GT(c.Cache().Item(other).Action.Lines.size(), before);
         },
         [] {}},
        {"tools MouseDown right: the toolbar's position menu opens, and its items dock the toolbar",
         [&] {
             EXPECT_TRUE(viewer_test::PopupShown([&] { v.Get<Control>(u"tools").MouseDown(2, 0, 5, 5); }));
             ControlArray<Menu> items(&v, u"mnuToolPosition");
             EXPECT_EQ(items(2).Checked(), c.ToolPosition() != 4);
             items(4).Click();
             EXPECT_EQ(c.ToolPosition(), 4);
             items(2).Click();
             EXPECT_EQ(c.ToolPosition(), 2);
         },
         [] {}},
        {"tools MouseDown left, then Form DragDrop: the drag starts and the drop docks the toolbar",
         [&] {
             Control& tools = v.Get<Control>(u"tools");
             tools.MouseDown(1, 0, 5, 5);
             EXPECT_TRUE(DragInProgress());
             tools.Drag(vbCancel);
             const float screenPixels = Screen().Height() / Screen().TwipsPerPixelY();
             FormEvents::DragDrop(v, tools, 10, screenPixels - 5);
             EXPECT_EQ(c.ToolPosition(), 4);
             FormEvents::DragDrop(v, tools, 10, 5);
             EXPECT_EQ(c.ToolPosition(), 2);
         },
         [] {}},
        {"Form Deactivate: the next press on a cell activates it again",
         [&] {
             v.NoteActivated();
             program.Exam().NoteActivated();
             EXPECT_TRUE(c.mDeactivated);
             CellEvent(v, c.ActiveCell(), IImageCtrlEventsId::MouseDown, {1, 0, 20, 20});
             CellEvent(v, c.ActiveCell(), IImageCtrlEventsId::MouseUp, {1, 0, 20, 20});
             EXPECT_FALSE(c.mDeactivated);
             v.NoteActivated();
         },
         [] {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.hook);
        r.raise();
        Settle(2);
        r.check();
    }

    // TimerClose.Tick: the delayed close closes the window and its localizer window.
    v.Get<Timer>(u"TimerClose").Enabled(true);
    v.Get<Timer>(u"TimerClose").Tick();
    Settle(10);
    EXPECT_TRUE(program.viewers->OpenWindows().empty());
    EXPECT_EQ(ScoutWindows(), 0);
}

// The overlay's patient fields come from the patient selected in the exam
// list, in the viewer and full screen alike.
TEST_F(ViewerWiring, TheOverlaysPatientFieldsShowTheExamListsPatient) {
    const std::string cd = std::string(ORVO_BINARY_DIR) + "/demo-cd";
    if (!fs::exists(cd + "/exam1.orv")) GTEST_SKIP() << "the demo CD is not built";
    DemoCdExam program(cd);
    frmPatient& list = Default<frmPatient>();
    ASSERT_TRUE(list.Loaded());
    const clsPatient patient = list.cPatient();
    ASSERT_FALSE(patient.Code.empty()) << "the exam list selects the CD's patient";
    ASSERT_FALSE(patient.sSex.empty());
    frmExam& exam = program.Exam();
    ViewerArguments args;
    args.images = &exam.mImages();
    args.focus = 1;
    args.layout.ID = 1;
    args.layout.Lines = {{u"PatientCode", 0, 1, u"Code:", true}, {u"PatientSex", 0, 2, u"Sex:", true}};
    auto shows = [](clsImage& r, const String& text) {
        viewer::clsTopTextColl& t = viewer::TopTextOf(r);
        for (int32_t i = 1; i <= t.Count(); ++i)
            if (t.Item(i).Caption == text) return true;
        return false;
    };

    program.viewers->OpenViewer(args);
    ASSERT_EQ(program.viewers->OpenWindows().size(), 1u);
    frmViewer& v = *program.viewers->OpenWindows()[0];
    Settle(5);
    const int32_t position = Position(v, 1);
    ASSERT_GE(position, 1);
    clsImage& shown = *v.Commands().Images().Item(position);
    EXPECT_TRUE(shows(shown, u"Code: " + patient.Code));
    EXPECT_TRUE(shows(shown, u"Sex: " + patient.sSex));
    v.Get<SSCommand>(u"cmdClose").Click();
    Settle(5);

    viewer::OpenFullScreenViewer(args, true, FromUtf8(cd));
    viewer::frmFullScreen* form = OpenFullScreen();
    ASSERT_NE(form, nullptr);
    Settle(5);
    viewer::FullScreenViewer& f = form->Viewer();
    ASSERT_GE(f.Focus(), 1);
    EXPECT_TRUE(shows(*f.SharedImages()->Item(f.Focus()), u"Code: " + patient.Code));
    int16_t esc = 27;
    f.KeyDown(esc, 0);
    Settle(10);
    EXPECT_EQ(OpenFullScreen(), nullptr);
}

}  // namespace
}  // namespace orvoview::test
