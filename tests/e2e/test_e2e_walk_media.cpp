// The demo CD's video and the album's image export, walked as the rest of the
// walk is: the ultrasound exam's AVI record played full screen from a double
// click on its thumbnail (the frames recognised in the grabs, paused, sought,
// closed), the same record in the viewer's video mode, the multimedia entry
// handed to the desktop; and a CT slice exported through the album's popup
// menu and the save dialog, the written files read back with ImageMagick and
// compared with DCMTK's rendering of the slice at the record's window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <set>

#include "e2e_support.h"
#include "E2eWindows.h"
#include "WalkSteps.h"
#include "orvoview/cd/CdFileOpener.h"
#include "platform/forms/ListView.h"
#include "platform/forms/MediaPlayer.h"
#include "platform/forms/SSRibbon.h"
#include "platform/forms/TabStrip.h"
#include "platform/media/MediaPlayer.h"
#include "tools/fixtures/SmallFiles.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using orvo::forms::Form;
using orvo::forms::MediaPlayer;
using orvo::forms::OleControl;
using orvo::forms::SSCommand;
using orvo::forms::SSRibbon;
using orvoview::viewer::frmViewer;
using walk::AnswerQtWhenShown;
using walk::CellClick;
using walk::CellDoubleClick;
using walk::Click;
using walk::Grab;
using walk::Key;
using walk::Number;
using walk::OpenFullScreen;
using walk::Program;
using walk::ViewOpenedBy;
using walk::WaitFor;
using walk::Walk;
using walk::WidgetClick;
using walk::WidgetDoubleClick;
using walk::WidgetMouse;

// ---- the clip: RawAvi's frames (tools/fixtures/SmallFiles.cpp), 64 x 48, 6 at 10 per second.
constexpr int kClipWidth = 64, kClipHeight = 48, kClipFrames = 6;

// Frame f as RawAvi writes it: blue is the test picture, green half of it
// plus ten a frame, red its inverse.
QImage ClipFrame(int f) {
    const std::vector<uint8_t> grey = orvo::fixtures::GreyPicture(kClipWidth, kClipHeight, f);
    QImage image(kClipWidth, kClipHeight, QImage::Format_RGB32);
    for (int y = 0; y < kClipHeight; ++y)
        for (int x = 0; x < kClipWidth; ++x) {
            const int v = grey[size_t(y) * kClipWidth + x];
            image.setPixel(x, y, qRgb(255 - v, (v / 2 + f * 10) & 255, v));
        }
    return image;
}

// The clip's frame a picture shows, at any scale: among the pixels that are
// the clip's (red + blue = 255), green less half the blue is ten times the
// frame. -1 when fewer than `least` pixels are the clip's.
int FrameIn(const QImage& shot, QRect r, int least) {
    r &= shot.rect();
    std::vector<int> tens;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = shot.pixel(x, y);
            if (std::abs(qRed(p) + qBlue(p) - 255) > 6) continue;
            tens.push_back(qGreen(p) * 2 - qBlue(p));  // twice ten a frame, with the halving's rounding
        }
    if (int(tens.size()) < least) return -1;
    std::nth_element(tens.begin(), tens.begin() + long(tens.size() / 2), tens.end());
    const int f = (tens[tens.size() / 2] + 10) / 20;
    return f >= 0 && f < kClipFrames ? f : -1;
}

// Mean difference per channel between a shot's region at `at` and frame f at its own size.
double FrameDifference(const QImage& shot, QPoint at, int f) {
    const QImage frame = ClipFrame(f);
    double sum = 0;
    for (int y = 0; y < kClipHeight; ++y)
        for (int x = 0; x < kClipWidth; ++x) {
            const QRgb a = shot.pixel(at.x() + x, at.y() + y), b = frame.pixel(x, y);
            sum += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
        }
    return sum / (3.0 * kClipWidth * kClipHeight);
}

// The imaging control's right button, as the mouse gives it.
void CellRightClick(OleControl& c, QPoint at) {
    orvo_test::Mouse(c.ControlWindow(), QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
    orvo_test::Mouse(c.ControlWindow(), QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton);
    Settle(2);
}

void KeyTo(QWidget* w, int key, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text),
        release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &press);
    QCoreApplication::sendEvent(w, &release);
}

// Typed as the keyboard types it, into the active window's focused box: the
// text selected first is replaced. (No window manager activates the window
// offscreen; the file dialog reads the name box's focus as it is typed in.)
void TypeInto(QLineEdit* edit, const QString& text) {
    QApplication::setActiveWindow(edit->window());
    edit->setFocus();
    edit->selectAll();
    for (QChar ch : text) KeyTo(edit, 0, QString(ch));
}

// The action of a popup menu whose data is `id`, chosen with the keyboard.
bool Choose(QMenu& menu, int id) {
    for (QAction* a : menu.actions())
        if (a->data().toInt() == id && a->isEnabled()) {
            menu.setActiveAction(a);
            KeyTo(&menu, Qt::Key_Return);
            return true;
        }
    KeyTo(&menu, Qt::Key_Escape);
    return false;
}

// The item of a popup menu with that caption (mnemonic marks aside), chosen with the keyboard.
bool ChooseText(QMenu& menu, const std::string& caption) {
    for (QAction* a : menu.actions())
        if (a->text().remove(u'&').toStdString() == caption && a->isEnabled()) {
            menu.setActiveAction(a);
            KeyTo(&menu, Qt::Key_Return);
            return true;
        }
    KeyTo(&menu, Qt::Key_Escape);
    return false;
}

// Mouse input to the player's picture, as the mouse gives it.
void PlayerMouse(MediaPlayer& player, std::initializer_list<QEvent::Type> types, Qt::MouseButton button) {
    QWidget* box = player.Widget();
    ASSERT_NE(box, nullptr);
    QWidget* picture = box->childAt(box->width() / 2, box->height() / 2);
    if (!picture) picture = box;
    WidgetMouse(picture, QPoint(picture->width() / 2, picture->height() / 2), types, button);
    Settle(2);
}

std::string Quoted(const fs::path& p) { return e2e::Quoted(p.string()); }

// A picture file's grey levels as ImageMagick reads them, row by row.
std::vector<uint8_t> GreyLevels(const fs::path& file, size_t expected) {
    const ShellResult o = Shell("convert " + Quoted(file) + " -colorspace Gray -depth 8 gray:-");
    if (o.status != 0 || o.output.size() != expected) return {};
    return std::vector<uint8_t>(o.output.begin(), o.output.end());
}

// Records what the exam window hands to the desktop.
class Desktop : public orvoview::DesktopHandler {
public:
    bool OpenLocalFile(const orvoview::String& path) override {
        opened.push_back(orvo::forms::ToUtf8(path));
        return true;
    }
    std::vector<std::string> opened;
};

// A left click on the exam window's tab strip at the tab `index` (0-based).
void ClickTab(orvo::forms::TabStrip& strip, int index) {
    auto* bar = strip.Widget() ? strip.Widget()->findChild<QTabBar*>() : nullptr;
    ASSERT_NE(bar, nullptr);
    WidgetClick(bar, bar->tabRect(index).center());
    Settle(2);
}

// A double click on the first row of a list view.
void DoubleClickFirstRow(orvo::forms::ListView& list) {
    auto* tree = qobject_cast<QTreeWidget*>(list.Widget());
    if (!tree) tree = list.Widget() ? list.Widget()->findChild<QTreeWidget*>() : nullptr;
    ASSERT_NE(tree, nullptr);
    ASSERT_GT(tree->topLevelItemCount(), 0);
    WidgetDoubleClick(tree->viewport(), tree->visualItemRect(tree->topLevelItem(0)).center());
    Settle(2);
}

// The album position of the first record of a file type.
int32_t FirstOfType(orvoview::frmExam& exam, int32_t fileType) {
    const auto list = exam.VAlbum1->ImagesCollection();
    for (int32_t i = 1; list && i <= list->Count(); ++i)
        if (list->Item(i)->LargeFT() == fileType) return i;
    return 0;
}

constexpr int32_t kFtDicom = 4, kFtAvi = 9;

TEST_F(Walk, TheUltrasoundExamsVideoPlaysFullScreenAndInTheViewer) {
    Program program(*f);
    ASSERT_NE(program.viewers, nullptr);
    orvoview::frmExam& us = program.Open(f->cd / "exam2.orv");
    ASSERT_TRUE(us.Loaded());
    const int32_t video = FirstOfType(us, kFtAvi);
    ASSERT_GE(video, 1) << "the exam's AVI record is in the album";
    ASSERT_EQ(us.VAlbum1->ImagesCollection()->Item(video)->NOF, kClipFrames);

    // ---- full screen: a double click on the video's thumbnail opens the player, which plays at once.
    {
        OleControl* thumb = us.VAlbum1->vImg(video);
        ASSERT_NE(thumb, nullptr);
        CellDoubleClick(*thumb);
        orvoview::viewer::frmFullScreen* full = nullptr;
        ASSERT_TRUE(WaitFor([&] { return (full = OpenFullScreen()) != nullptr; }));
        auto& player = full->Get<MediaPlayer>(u"MediaPlayer1");
        ASSERT_TRUE(WaitFor([&] { return player.ReadyState() == 4; })) << "the player opened the clip";
        EXPECT_TRUE(player.Visible());
        EXPECT_FALSE(full->VImage1->Visible()) << "the image control gives way to the player";
        EXPECT_EQ(player.ImageSourceWidth(), kClipWidth);
        EXPECT_EQ(player.ImageSourceHeight(), kClipHeight);
        // The player takes the clip's size, in the middle of the form.
        QWidget* box = player.Widget();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->size(), QSize(kClipWidth, kClipHeight));
        QWidget* window = static_cast<Form&>(*full).Window();
        const QPoint at = box->mapTo(window, QPoint(0, 0));
        const QRect inner = full->ClientWidget()->rect();
        EXPECT_NEAR(at.x(), (inner.width() - kClipWidth) / 2.0, 1.0);
        EXPECT_NEAR(at.y(), (inner.height() - kClipHeight) / 2.0, 1.0);

        // Frames follow one another: every grab shows one of the clip's frames,
        // exactly, where the player is; at least four different ones are seen
        // (Space plays it again after it ended and rewound).
        std::set<int> seen;
        int foreign = 0, grabs = 0;
        bool first = true;
        EXPECT_TRUE(WaitFor([&] {
            const QImage shot = Grab(*full);
            const int fr = FrameIn(shot, QRect(at, box->size()), kClipWidth * kClipHeight * 9 / 10);
            ++grabs;
            if (fr < 0 || FrameDifference(shot, at, fr) > 1.0) ++foreign;
            else seen.insert(fr);
            if (first) shots.Keep(shot, "full-screen-video"), first = false;
            if (player.PlayState() != 2 && seen.size() < 4) Key(*full, Qt::Key_Space);
            return seen.size() >= 4;
        })) << seen.size()
            << " frames seen";
        EXPECT_EQ(foreign, 0) << "of " << grabs << " grabs, these showed no frame of the clip";

        // Space pauses: the picture stands.
        if (player.PlayState() != 2) Key(*full, Qt::Key_Space);
        ASSERT_TRUE(WaitFor([&] { return player.PlayState() == 2; }));
        Key(*full, Qt::Key_Space);
        EXPECT_EQ(player.PlayState(), 1) << "paused";
        const QImage paused = Grab(*full);
        Settle(20);
        EXPECT_EQ(Grab(*full), paused) << "a paused clip keeps its picture";
        // Right seeks a second on: past the end, so the last frame; Home back to the first.
        Key(*full, Qt::Key_Right);
        QImage shot = Grab(*full);
        EXPECT_EQ(FrameIn(shot, QRect(at, box->size()), kClipWidth * kClipHeight / 2), kClipFrames - 1);
        EXPECT_LT(FrameDifference(shot, at, kClipFrames - 1), 1.0);
        shots.Keep(shot, "full-screen-video-end");
        Key(*full, Qt::Key_Home);
        shot = Grab(*full);
        EXPECT_EQ(FrameIn(shot, QRect(at, box->size()), kClipWidth * kClipHeight / 2), 0);
        EXPECT_NE(player.PlayState(), 2) << "seeking leaves the clip paused";
        // Outside the player the form stays black.
        EXPECT_EQ(shot.pixel(5, 5), qRgb(0, 0, 0));

        // The player's own menu on the right button: "Fit to Window" stretches
        // the clip over the form, aspect kept; "Default Size" gives it back.
        {
            AnswerQtWhenShown<QMenu> size([&](QMenu& m) { EXPECT_TRUE(ChooseText(m, Text(1690))); });
            PlayerMouse(player, {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}, Qt::RightButton);
            ASSERT_EQ(size.answered, 1) << "the player's size menu";
            EXPECT_EQ(player.DisplaySize(), 4);
            EXPECT_EQ(box->size(), inner.size()) << "the player covers the form";
            shot = Grab(*full);
            shots.Keep(shot, "full-screen-video-fit");
            const double scale = std::min(inner.width() / double(kClipWidth), inner.height() / double(kClipHeight));
            const QSize fitted(int(kClipWidth * scale), int(kClipHeight * scale));
            const QRect picture(QPoint((inner.width() - fitted.width()) / 2, (inner.height() - fitted.height()) / 2),
                                fitted);
            EXPECT_EQ(FrameIn(shot, picture.adjusted(4, 4, -4, -4), fitted.width() * fitted.height() * 3 / 4), 0)
                << "the first frame, stretched";
            // The middle of the picture is the middle of the frame (smoothed by the stretch).
            const QRgb mid = shot.pixel(picture.center()), want = ClipFrame(0).pixel(kClipWidth / 2, kClipHeight / 2);
            EXPECT_NEAR(qRed(mid), qRed(want), 4);
            EXPECT_NEAR(qGreen(mid), qGreen(want), 4);
            EXPECT_NEAR(qBlue(mid), qBlue(want), 4);
        }
        {
            AnswerQtWhenShown<QMenu> size([&](QMenu& m) { EXPECT_TRUE(ChooseText(m, Text(1693))); });
            PlayerMouse(player, {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}, Qt::RightButton);
            ASSERT_EQ(size.answered, 1);
            EXPECT_EQ(box->size(), QSize(kClipWidth, kClipHeight));
            EXPECT_EQ(box->mapTo(window, QPoint(0, 0)), at);
        }

        // Page Down leaves the video for the next record (the photo) in the
        // image control; Page Up comes back to the player and its first frame.
        Key(*full, Qt::Key_PageDown);
        ASSERT_TRUE(WaitFor([&] { return full->VImage1->Visible(); }));
        EXPECT_FALSE(player.Visible());
        EXPECT_NE(Number(full->VImage1->Get(u"IsImage")), 0);
        shots.Keep(Grab(*full), "full-screen-after-video");
        Key(*full, Qt::Key_PageUp);
        ASSERT_TRUE(WaitFor([&] { return player.Visible() && player.ReadyState() == 4; }));
        EXPECT_FALSE(full->VImage1->Visible());
        EXPECT_TRUE(WaitFor([&] {
            const QImage g = Grab(*full);
            return FrameIn(g, QRect(box->mapTo(window, QPoint(0, 0)), box->size()), kClipWidth * kClipHeight / 2) >= 0;
        })) << "the clip is on show again";

        // A double click on the picture closes the form and the player.
        PlayerMouse(player,
                    {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                     QEvent::MouseButtonRelease},
                    Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return OpenFullScreen() == nullptr; }));
    }

    // ---- the viewer in video mode: the video's thumbnail chosen, the View button, Play.
    {
        OleControl* thumb = us.VAlbum1->vImg(video);
        ASSERT_NE(thumb, nullptr);
        CellClick(*thumb, QPoint(10, 10));
        ASSERT_EQ(us.VAlbum1->Model().Focus, video);
        frmViewer* opened = ViewOpenedBy(us, *program.viewers);
        ASSERT_NE(opened, nullptr);
        frmViewer& v = *opened;
        ASSERT_TRUE(v.Commands().Video()) << "the viewer opened in video mode";
        {
            // Its album lists the video with the focus on it, as in every mode.
            auto& album = v.Get<orvoview::VAlbum>(u"VAlbum1");
            ASSERT_TRUE(album.Model().ImagesCollection());
            EXPECT_EQ(album.Model().ImagesCollection()->Count(), v.Commands().Images().Count());
            EXPECT_EQ(album.Model().TagOf(1), 1);
            EXPECT_EQ(album.Model().Focus, 1);
        }
        auto& player = v.Get<MediaPlayer>(u"MediaPlayer1");
        ASSERT_TRUE(WaitFor([&] { return player.ReadyState() == 4; })) << "the viewer's player opened the clip";
        ASSERT_TRUE(player.Visible());
        QWidget* box = player.Widget();
        ASSERT_NE(box, nullptr);
        const auto frameShown = [&] {
            const QImage g = Grab(player);
            return FrameIn(g, g.rect(), kClipWidth * kClipHeight / 2);
        };
        shots.Keep(Grab(v), "viewer-video");
        auto& play = v.Get<SSRibbon>(u"pbMain", 39);
        // The player tells how many played pictures were painted: on a starved
        // machine grabs may all miss the 0.6 s clip, yet it must visibly move.
        const orvo::media::MediaPlayer& engine = player.Engine();
        std::set<int> seen;
        if (player.PlayState() != 2) Click(play);
        EXPECT_TRUE(WaitFor([&] {
            if (const int fr = frameShown(); fr >= 0) seen.insert(fr);
            return engine.PlayedPicturesPainted() >= 2 || player.PlayState() != 2;
        }));
        EXPECT_GE(engine.PlayedPicturesPainted(), 2) << "the clip moved in the viewer";
        EXPECT_FALSE(seen.empty()) << "the player shows frames of the clip";
        shots.Keep(Grab(v), "viewer-video-playing");
        if (player.PlayState() == 2) Click(play);
        EXPECT_TRUE(WaitFor([&] { return player.PlayState() != 2; })) << "the button stops the clip";
        Click(v.Get<SSCommand>(u"cmdClose"));
        ASSERT_TRUE(WaitFor([&] { return program.viewers->OpenWindows().empty(); }));
    }

    // ---- the multimedia entry: the Multimedia tab, a double click on "Doppler clip"; the
    // desktop's player gets the clip, inside the CD.
    {
        Desktop desktop;
        us.UseDesktop(&desktop);
        ClickTab(*us.TabStrip3, 1);
        ASSERT_TRUE(us.LVMultimedia->Visible());
        DoubleClickFirstRow(*us.LVMultimedia);
        EXPECT_EQ(desktop.opened, std::vector<std::string>{fs::canonical(f->cd / "files/mm/mm1.avi").string()});
        shots.Keep(Grab(us), "exam-multimedia");
        us.UseDesktop(nullptr);
    }
    us.Unload();
    Settle();
    EXPECT_EQ(program.w.messages.shown, std::vector<std::string>{});
}

TEST_F(Walk, AnImageExportedFromTheAlbumIsTheSliceAtItsWindow) {
    Program program(*f);
    orvoview::frmExam& ct = program.Open(f->cd / "exam1.orv");
    ASSERT_TRUE(ct.Loaded());
    const int32_t slice = FirstOfType(ct, kFtDicom);
    ASSERT_GE(slice, 1);
    const orvoview::ImagePtr record = ct.VAlbum1->ImagesCollection()->Item(slice);
    const fs::path source = orvo::forms::ToUtf8(record->FileName);
    ASSERT_TRUE(fs::exists(source)) << source;
    const fs::path exports = f->root / "exports";
    fs::create_directories(exports);
    Watch watch;
    watch.Add(exports, Watch::kChanges);
    watch.Add(f->root, Watch::kChanges);
    watch.AddTree(f->cd, Watch::kChanges);

    // The oracle: DCMTK's rendering of the slice at the record's window.
    ASSERT_GT(record->WindowWidth, 0);
    const fs::path expectedPgm = f->root / "expected.pgm";
    char window[64];
    std::snprintf(window, sizeof window, "+Ww %g %g", double(record->WindowCenter), double(record->WindowWidth));
    ASSERT_EQ(Shell("dcm2pnm " + std::string(window) + " " + Quoted(source) + " " + Quoted(expectedPgm)).status, 0);
    const ShellResult size = Shell("identify -format '%w %h' " + Quoted(expectedPgm));
    int width = 0, height = 0;
    ASSERT_EQ(std::sscanf(size.output.c_str(), "%d %d", &width, &height), 2) << size.output;
    const std::vector<uint8_t> expected = GreyLevels(expectedPgm, size_t(width) * height);
    ASSERT_FALSE(expected.empty());

    // The album's popup menu on the slice: "Export...", then the save dialog.
    struct Typed {
        QString name;
        int filter = 0;       // the dialog's file type: 0 BMP, 1 JPEG, 2 PNG
        bool cancel = false;  // replacing a file was refused: the dialog is cancelled
        QString proposed;     // what the dialog proposed
        QString title;
        QStringList filters;
        QString typed;  // the name box's text when Save was pressed
    } typed;
    int overwriteAsked = 0;
    AnswerQtWhenShown<QMenu> menu([&](QMenu& m) {
        if (menu.answered == 1) shots.Keep(Grab(&m), "album-menu");
        EXPECT_TRUE(Choose(m, 62)) << "the export item";
    });
    AnswerQtWhenShown<QFileDialog> dialog([&](QFileDialog& d) {
        typed.title = d.windowTitle();
        typed.filters = d.nameFilters();
        auto* edit = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        typed.proposed = edit->text();
        if (typed.cancel) return d.reject();
        d.setDirectory(QString::fromStdString(exports.string()));
        if (auto* types = d.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
            types->setCurrentIndex(typed.filter);
            QMetaObject::invokeMethod(types, "activated", Q_ARG(int, typed.filter));
        }
        if (!typed.name.isEmpty()) TypeInto(edit, typed.name);  // else the proposed name
        typed.typed = edit->text();
        // The dialog's Save button: Return could go to the name completer's list instead.
        auto* buttons = d.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        QPushButton* save = buttons ? buttons->button(QDialogButtonBox::Save) : nullptr;
        ASSERT_NE(save, nullptr);
        ASSERT_TRUE(save->isEnabled()) << typed.typed.toStdString();
        save->click();  // a question about replacing a file is answered inside
        if (typed.cancel && d.isVisible()) d.reject();
    });
    // Replacing a file asks first; No keeps it (and the dialog is then cancelled).
    AnswerQtWhenShown<QMessageBox> replace([&](QMessageBox& box) {
        ++overwriteAsked;
        box.button(QMessageBox::No) ? box.button(QMessageBox::No)->click() : box.reject();
        typed.cancel = true;
    });
    OleControl* thumb = ct.VAlbum1->vImg(slice);
    ASSERT_NE(thumb, nullptr);
    const auto exportAs = [&](const QString& name, int filter) {  // from `thumb`
        typed.name = name, typed.filter = filter, typed.cancel = false;
        const int before = dialog.answered;
        CellRightClick(*thumb, QPoint(10, 10));
        EXPECT_EQ(dialog.answered, before + 1) << "the save dialog was shown";
        Settle(2);
    };

    // ---- BMP: the dialog proposes the file's own name as a bitmap (the first
    // type it offers); the slice at its window, pixel for pixel.
    exportAs("slice.bmp", 0);
    EXPECT_EQ(menu.answered, 1);
    EXPECT_EQ(typed.title.toStdString(), Text(1195));
    EXPECT_EQ(typed.proposed.toStdString(), source.stem().string() + ".bmp") << "only the name, never a folder";
    ASSERT_EQ(typed.filters.size(), 3);
    const fs::path bmp = exports / "slice.bmp";
    ASSERT_TRUE(fs::exists(bmp));
    shots.Keep(QImage(QString::fromStdString(bmp.string())), "exported-bmp");
    EXPECT_EQ(Shell("identify -format '%m %w %h' " + Quoted(bmp)).output,
              "BMP3 " + std::to_string(width) + " " + std::to_string(height));
    {
        const std::vector<uint8_t> got = GreyLevels(bmp, expected.size());
        ASSERT_EQ(got.size(), expected.size());
        int worst = 0, off = 0;
        for (size_t i = 0; i < got.size(); ++i) {
            const int d = std::abs(int(got[i]) - int(expected[i]));
            worst = std::max(worst, d);
            off += d > 1;
        }
        EXPECT_LE(worst, 1) << "the exported slice differs from its window's rendering";
        EXPECT_EQ(off, 0);
        // Not a flat picture: the phantom's structure is there.
        EXPECT_GT(*std::max_element(got.begin(), got.end()) - *std::min_element(got.begin(), got.end()), 100);
    }

    // ---- JPEG, the type chosen in the dialog and the name typed without an extension.
    exportAs("slice-jpeg", 1);
    const fs::path jpg = exports / "slice-jpeg.jpg";
    ASSERT_TRUE(fs::exists(jpg)) << "the chosen type's extension is added";
    EXPECT_EQ(Shell("identify -format '%m %w %h' " + Quoted(jpg)).output,
              "JPEG " + std::to_string(width) + " " + std::to_string(height));
    {
        const std::vector<uint8_t> got = GreyLevels(jpg, expected.size());
        ASSERT_EQ(got.size(), expected.size());
        double sum = 0;
        for (size_t i = 0; i < got.size(); ++i) sum += std::abs(int(got[i]) - int(expected[i]));
        EXPECT_LT(sum / double(got.size()), 3.0) << "a lossy copy of the slice at its window";
    }

    // ---- an existing name: the dialog asks before replacing; No leaves the file as it was.
    const std::string bmpBytes = ReadAll(bmp);
    exportAs("slice.bmp", 0);
    EXPECT_EQ(overwriteAsked, 1) << "replacing asks first";
    EXPECT_EQ(ReadAll(bmp), bmpBytes);

    // ---- a typed name that leaves the folder: the file goes exactly where the
    // dialog resolved it (the user's choice), and nowhere else.
    exportAs("../escaped.bmp", 0);
    EXPECT_TRUE(fs::exists(f->root / "escaped.bmp"));

    // ---- the ultrasound exam's video: its frame, under the name proposed as it stands.
    orvoview::frmExam& us = program.Open(f->cd / "exam2.orv");
    ASSERT_TRUE(us.Loaded());
    const int32_t video = FirstOfType(us, kFtAvi);
    ASSERT_GE(video, 1);
    ASSERT_NE(thumb = us.VAlbum1->vImg(video), nullptr);
    exportAs(QString(), 0);
    EXPECT_EQ(typed.proposed.toStdString(), "clip.bmp") << "a name a frame can be written under";
    const fs::path frame = exports / "clip.bmp";
    EXPECT_EQ(Shell("identify -format '%m %w %h' " + Quoted(frame)).output, "BMP3 64 48");
    std::vector<std::string> events = watch.Events();
    std::set<std::string> written;
    for (const std::string& e : events)
        if (e.find(" create") != std::string::npos || e.find("write") != std::string::npos)
            written.insert(e.substr(0, e.rfind(' ')));
    const std::set<std::string> wanted{bmp.string(), jpg.string(), (f->root / "escaped.bmp").string(), frame.string(),
                                       expectedPgm.string()};
    // Each file is written whole beside its target first, then moved into place: no such temporary stays.
    for (const std::string& w : written) EXPECT_TRUE(wanted.count(w) || !fs::exists(w)) << "written: " << w;
    for (const std::string& e : events) EXPECT_EQ(e.rfind(f->cd.string(), 0), std::string::npos) << e;
    EXPECT_EQ(program.w.messages.shown, std::vector<std::string>{});
    us.Unload();
    Settle();
}

}  // namespace
}  // namespace e2e
