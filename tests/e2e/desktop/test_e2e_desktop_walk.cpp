// The walk through the demo CD on a real X desktop: Xvfb with the openbox
// window manager, the program's windows in this process on Qt's xcb platform,
// every click and key real X input (xdotool). After each step the window
// manager's view is checked: the window that should be active is, the exam
// list fills the maximised frame, a message box and a modal dialog stay above
// their owner after a click on it and carry no minimise or maximise button,
// a key pressed after a click in an image acts, every cell of a 4 x 4 layout
// has its texts. With ORVO_WALK_SHOTS set, the screen of the main stages is
// kept there.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMenu>
#include <QPointer>
#include <QScreen>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "e2e_support.h"
#include "WalkSteps.h"
#include "XDesktop.h"
#include "desktop_support.h"
#include "orvoview/controls/VAlbum.h"
#include "orvoview/controls/frmMsg.h"
#include "orvoview/exam/frmDicomAttributes.h"
#include "platform/forms/FlexGrid.h"
#include "platform/forms/SSRibbon.h"
#include "platform/forms/Screen.h"
#include "platform/win32/qtapp.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using orvo::forms::Form;
using orvo::forms::OleControl;
using orvo::forms::SSCommand;
using orvo::forms::SSRibbon;
using orvoview::viewer::frmViewer;
using walk::Position;

// Where the main window's child windows live.
QRect MdiRoom(Form& main) {
    auto* area = main.Window()->findChild<QMdiArea*>();
    return area ? QRect(area->viewport()->mapTo(main.Window(), QPoint(0, 0)), area->viewport()->size()) : QRect();
}
QRect InMain(Form& main, QWidget* w) { return QRect(w->mapTo(main.Window(), QPoint(0, 0)), w->size()); }

TEST_F(DesktopWalk, TheDemoCdWithRealInputUnderAWindowManager) {
    using namespace orvoview;
    XDesktop& x = Desktop();
    walk::Program program(*f);
    Windows& w = program.w;
    InstallMessageBox();  // the real boxes, shown and answered on the desktop
    ModalWatchdog watchdog(
        [](Form& form) { return dynamic_cast<frmMsg*>(&form) || dynamic_cast<frmDicomAttributes*>(&form); });
    Form& main = w.Main();
    const unsigned long mainId = XId(main);

    // ---- the main window opens maximised and active; the exam list fills its frame.
    ASSERT_TRUE(Until([&] { return x.ActiveWindow() == mainId; })) << "active: " << x.ActiveWindow();
    ASSERT_TRUE(Until([&] { return Has(x.Atoms(mainId, "_NET_WM_STATE"), "_NET_WM_STATE_MAXIMIZED_VERT"); }));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_TRUE(Until([&] { return main.Window()->width() >= screen.width() - 20; }));
    QWidget* list = w.List().Window();
    EXPECT_TRUE(Until([&] { return InMain(main, list) == MdiRoom(main); }))
        << "the exam list " << InMain(main, list).width() << "x" << InMain(main, list).height() << " in a room of "
        << MdiRoom(main).width() << "x" << MdiRoom(main).height();
    QWidget* grid = w.List().Grid1->Widget();
    EXPECT_LE(InMain(main, grid).right(), MdiRoom(main).right()) << "the grid is cut off";
    Settle(5);
    Screen("main-maximised");

    // ---- a message box (the missing help file's) over the main window: a
    // click on the main window leaves it above; Esc closes it.
    {
        unsigned long boxId = 0;
        Script script({[&] {
                           Form* box = nullptr;
                           for (Form* form : orvo::forms::Forms())
                               if (dynamic_cast<frmMsg*>(form) && form->Visible()) box = form;
                           if (!box) return false;
                           boxId = XId(*box);
                           return x.ActiveWindow() == boxId;
                       },
                       [&] {
                           EXPECT_EQ(x.TransientFor(boxId), mainId) << "the box belongs to the main window";
                           EXPECT_TRUE(x.Above(boxId, mainId));
                           EXPECT_TRUE(AsksNoMinMax(x, boxId)) << "a message box has no minimise or maximise button";
                           // A click on the (disabled) main window, away from the box.
                           x.Click(screen.left() + 200, screen.bottom() - 40);
                           return true;
                       },
                       [&] {
                           // The click goes to the disabled main window; the box comes back to the front.
                           if (x.ActiveWindow() != boxId) return false;
                           EXPECT_TRUE(x.Above(boxId, mainId)) << "a click on the main window hid the box";
                           Screen("message-box-over-main");
                           x.Key("Escape");
                           return true;
                       }});
        ClickMiddle(w.List().pbMainTool(101).Widget());  // Help: no help file ships with the build
        EXPECT_TRUE(Until([&] { return script.Done(); })) << "stopped at step " << script.Step();
        EXPECT_TRUE(Until([&] { return x.ActiveWindow() == mainId; })) << "the main window is active again";
        EXPECT_TRUE(main.Window()->isEnabled());
    }

    // ---- the CT exam: a double click on its row; the exam window takes the frame.
    auto& g = *w.List().Grid1;
    const std::vector<std::string> rows = w.Rows();
    const long row = long(std::find(rows.begin(), rows.end(), (f->cd / "exam1.orv").string()) - rows.begin()) + 1;
    ASSERT_LT(row, g.Rows());
    g.TopRow(1);
    Settle(2);
    const int tpp = int(orvo::forms::Screen().TwipsPerPixelY());
    int y = 0;
    for (long r = 0; r < row; ++r) y += int(g.RowHeight(r)) / tpp;
    y += int(g.RowHeight(row)) / tpp / 2;
    ClickAt(grid, QPoint(grid->width() / 3, y), 1, 2);
    frmExam& exam = orvo::forms::Default<frmExam>();
    ASSERT_TRUE(Until([&] { return exam.Loaded() && exam.Visible(); }));
    EXPECT_TRUE(Until([&] { return InMain(main, static_cast<Form&>(exam).Window()) == MdiRoom(main); }));

    // ---- the viewer: active once open; a click in a cell, then the keys page.
    const size_t before = program.viewers->OpenWindows().size();
    ClickMiddle(exam.pbMainTool2(5).Widget());
    ASSERT_TRUE(Until([&] { return program.viewers->OpenWindows().size() > before; }));
    frmViewer& v = *program.viewers->OpenWindows().back();
    EXPECT_TRUE(Until([&] { return x.ActiveWindow() == XId(v); })) << "the viewer is the active window";
    // The CT's 3 x 2 is laid out first (the viewer opens in the normal state).
    EXPECT_TRUE(Until([&] { return v.CellControl(6).Visible(); }));
    Settle(10);
    v.Commands().RefreshXY(4, 4);
    ASSERT_TRUE(Until([&] { return v.Commands().mViewNumX * v.Commands().mViewNumY == 16; }));
    Settle(10);
    for (int i = 1; i <= 16; ++i) {
        const QImage cell = walk::Grab(v.CellControl(i));
        int yellow = 0;
        for (int yy = 0; yy < std::min(cell.height(), 30); ++yy)
            for (int xx = 0; xx < cell.width(); ++xx) {
                const QRgb p = cell.pixel(xx, yy);
                yellow += qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) < 80;
            }
        EXPECT_GT(yellow, 20) << "cell " << i << " of the 4 x 4 layout shows its texts";
    }
    Screen("viewer-4x4");
    v.Commands().RefreshXY(3, 2);
    Settle(10);
    const int32_t first = Position(v, 1);
    ClickMiddle(v.CellControl(1).Widget());
    Settle(5);
    x.Key("Next");
    EXPECT_TRUE(Until([&] { return Position(v, 1) != first; })) << "Page Down after a click in a cell";
    x.Key("Prior");
    EXPECT_TRUE(Until([&] { return Position(v, 1) == first; })) << "Page Up after a click in a cell";
    {
        auto& play = v.Get<SSRibbon>(u"pbMain", 39);
        // Cine: the first cell moves through its series, and nothing covers its texts.
        ClickMiddle(play.Widget());
        EXPECT_TRUE(Until([&] { return Position(v, 1) != first; })) << "cine plays";
        Screen("viewer-cine");
        ClickMiddle(play.Widget());
        Settle(5);
    }
    ClickMiddle(v.Get<SSCommand>(u"cmdClose").Widget());
    ASSERT_TRUE(Until([&] { return program.viewers->OpenWindows().empty(); }));

    // ---- full screen from the album: a click on the image, then the keys page and Esc closes.
    {
        OleControl* thumb = exam.VAlbum1->vImg(2);
        ASSERT_NE(thumb, nullptr);
        ClickMiddle(thumb->Widget(), 1, 2);
        viewer::frmFullScreen* full = nullptr;
        ASSERT_TRUE(Until([&] { return (full = walk::OpenFullScreen()) != nullptr && full->Visible(); }));
        EXPECT_TRUE(Until([&] { return x.ActiveWindow() == XId(*full); })) << "full screen is the active window";
        Settle(5);
        ClickMiddle(full->VImage1->Widget());
        Settle(5);
        const QImage shown = walk::Grab(*full->VImage1);
        x.Key("Next");
        EXPECT_TRUE(Until([&] { return walk::Grab(*full->VImage1) != shown; })) << "Page Down in full screen";
        x.Key("Escape");
        EXPECT_TRUE(Until([&] { return walk::OpenFullScreen() == nullptr; })) << "Esc closes full screen";
    }

    // ---- export from the album's menu: a click on the file dialog's type
    // list opens it; Esc closes the list, then the dialog, writing nothing.
    {
        OleControl* thumb = exam.VAlbum1->vImg(1);
        ASSERT_NE(thumb, nullptr);
        QPointer<QFileDialog> dialog;
        QPointer<QComboBox> types;  // goes with the dialog
        bool opened = false;
        Script script({[&] { return ClickMenuItem([](QAction* a) { return a->data().toInt() == 62; }); },  // Export
                       [&] {
                           dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                           if (!dialog || x.ActiveWindow() != XId(dialog)) return false;
                           types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
                           if (!types || !types->isVisible()) return false;
                           ClickMiddle(types);
                           return true;
                       },
                       [&] {
                           if (types && !types->view()->isVisible()) return false;
                           opened = types;
                           x.Key("Escape");
                           return true;
                       },
                       [&] {
                           if (types && types->view()->isVisible()) return false;
                           x.Key("Escape");
                           return true;
                       }});
        // A dialog left open is closed, so that the walk ends instead of waiting in its loop.
        const auto since = std::chrono::steady_clock::now();
        walk::Poll rescue([&] {
            if (script.Done() || std::chrono::steady_clock::now() - since < std::chrono::seconds(20)) return;
            if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                ADD_FAILURE() << "the export dialog still open at step " << script.Step() << ": closed by the test";
                d->reject();
            }
        });
        ClickMiddle(thumb->Widget());
        Settle(3);
        ClickMiddle(thumb->Widget(), 3);
        EXPECT_TRUE(Until([&] { return script.Done(); })) << "export: stopped at step " << script.Step();
        EXPECT_TRUE(opened) << "a click on the file type list opens it";
        EXPECT_TRUE(Until([&] { return !QApplication::activeModalWidget(); })) << "the export dialog closes";
        EXPECT_TRUE(Until([&] { return x.ActiveWindow() == mainId; })) << "the main window is active again";
    }

    // ---- the DICOM attributes from the album's menu: above its owner, no
    // minimise or maximise button; a click on its button, Enter and Esc close
    // it, the main window is active again and takes the next round's clicks,
    // and it comes back where it was.
    {
        OleControl* thumb = exam.VAlbum1->vImg(1);
        ASSERT_NE(thumb, nullptr);
        XDesktop::Rect where[3];
        for (int round = 0; round < 3; ++round) {
            unsigned long dialogId = 0;
            bool chosen = false;
            Script script({[&] {
                               // The album's menu: its "Attributes..." item.
                               return chosen = ClickMenuItem(
                                          [](QAction* a) { return a->text().contains(QLatin1String("Attributes")); });
                           },
                           [&] {
                               auto& d = orvo::forms::Default<frmDicomAttributes>();
                               if (!d.Loaded() || !d.Visible()) return false;
                               dialogId = XId(d);
                               return x.ActiveWindow() == dialogId;
                           },
                           [&] {
                               where[round] = x.Geometry(dialogId);
                               EXPECT_EQ(x.TransientFor(dialogId), mainId) << "owned by the active form's window";
                               EXPECT_TRUE(AsksNoMinMax(x, dialogId)) << "a dialog has no minimise or maximise button";
                               x.Click(screen.left() + 200, screen.bottom() - 40);
                               return true;
                           },
                           [&] {
                               if (x.ActiveWindow() != dialogId) return false;
                               EXPECT_TRUE(x.Above(dialogId, mainId)) << "a click on the main window hid the dialog";
                               if (round == 0) Screen("attributes-over-main");
                               // A real click on its button: the album's control held the mouse
                               // through the menu, and the click went there.
                               if (round == 0)
                                   ClickMiddle(orvo::forms::Default<frmDicomAttributes>().VButton1->Widget());
                               if (round == 1) x.Key("Return");
                               if (round == 2) x.Key("Escape");
                               return true;
                           }});
            ClickMiddle(thumb->Widget());
            Settle(3);
            ClickMiddle(thumb->Widget(), 3);
            EXPECT_TRUE(Until([&] { return script.Done(); }))
                << "round " << round << ": stopped at step " << script.Step();
            EXPECT_TRUE(chosen);
            EXPECT_TRUE(Until([&] {
                auto& d = orvo::forms::Default<frmDicomAttributes>();
                return !d.Loaded() || !d.Visible();
            })) << "round "
                << round << ": the attributes window closes";
            EXPECT_TRUE(Until([&] { return main.Window()->isEnabled(); }));
            EXPECT_TRUE(Until([&] { return x.ActiveWindow() == mainId; }))
                << "round " << round << ": the main window is active again";
        }
        for (int round = 1; round < 3; ++round) {
            EXPECT_EQ(where[round].x, where[0].x) << round;
            EXPECT_EQ(where[round].y, where[0].y) << round;
            EXPECT_EQ(where[round].width, where[0].width) << round;
            EXPECT_EQ(where[round].height, where[0].height) << round;
        }
    }

    // ---- back to the exam list (the side bar's command): it comes in front
    // and fills the frame again.
    w.List().ShowMe({});  // what the side bar's first button does
    EXPECT_TRUE(Until([&] {
        return list->isVisible() && InMain(main, list) == MdiRoom(main) &&
               QApplication::widgetAt(grid->mapToGlobal(grid->rect().center())) &&
               grid->isAncestorOf(QApplication::widgetAt(grid->mapToGlobal(grid->rect().center())));
    })) << "the exam list is in front";
    Screen("exam-list-again");
    exam.Unload();
    Settle();
}

}  // namespace
}  // namespace e2e

// The desktop before anything makes the Qt application: it is made on it.
int main(int argc, char** argv) {
    bool listing = false;
    for (int i = 1; i < argc; ++i) listing = listing || std::strcmp(argv[i], "--gtest_list_tests") == 0;
    ::testing::InitGoogleTest(&argc, argv);
    if (!listing && e2e::XDesktop::Missing().empty() && e2e::ProcessDesktop().Running())
        e2e::ProcessDesktop().UseForThisProcess();
    return RUN_ALL_TESTS();
}
