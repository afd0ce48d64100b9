// The album on real controls: imaging-control cells made through COM from
// the built Kivra, the layout from the persisted properties, thumbnails read
// once from files (a missing or broken one shows the no-picture image), cells
// reused while paging, and the test-thumbnail switch writing into the work
// folder.
#include <dlfcn.h>
#include <sys/inotify.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <set>
#include <thread>
#include <tuple>

#include "controls_support.h"
#include "orvoview/controls/VAlbum.h"
#include "orvoview/controls/frmImageInfo.h"
#include "orvoview/core/clsImageOptions.h"
#include "orvoview/core/mdlClassTools.h"
#include "orvoview/core/mdlSettings.h"
#include "platform/com/objbase.h"
#include "platform/forms/ControlRef.h"
#include "platform/forms/Form.h"
#include "platform/forms/Screen.h"
#include "platform/win32/winuser.h"
#include "valbum_support.h"
#include "tools/fixtures/SmallFiles.h"

using namespace orvoview;
using namespace orvo::forms;
namespace fs = std::filesystem;

namespace {

// <dir>/m<n><ext>, as the program names thumbnails. Appended piece by piece:
// "m" + std::to_string(n) + ext draws a false -Wrestrict from GCC 12 when optimised.
fs::path ThumbName(const fs::path& dir, int n, const char* ext) {
    std::string name = "m";
    name += std::to_string(n);
    name += ext;
    return dir / name;
}

bool KivraReady() {
    static const bool ready = [] {
        CoInitialize(nullptr);
#ifdef KIVRA_LIBRARY
        if (void* lib = dlopen(KIVRA_LIBRARY, RTLD_NOW | RTLD_LOCAL)) {
            auto reg = reinterpret_cast<HRESULT (*)()>(dlsym(lib, "DllRegisterServer"));
            return reg && reg() == S_OK;
        }
#endif
        return false;
    }();
    return ready;
}

class frmAlbumHost : public Form {
public:
    // 340 x 180 pixels of album: three columns of 98 x 80 and two rows.
    frmAlbumHost()
        : Form(FormDesign{u"frmAlbumHost",
                          9000,
                          7000,
                          {{u"ScaleMode", vbPixels}},
                          {{u"VAlbum1", &Make<VAlbum>, -1, 0, 0, 340 * 15, 180 * 15, {}}}}) {}
    Ctl<VAlbum> VAlbum1{this, u"VAlbum1"};
};

void WriteFile(const fs::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A 24-bit BMP of one grey, so that any pixel of a cell tells which thumbnail it shows.
std::vector<uint8_t> FlatBmp(int w, int h, uint8_t grey) {
    const uint32_t stride = uint32_t(w * 3 + 3) & ~3u, size = 54 + stride * uint32_t(h);
    std::vector<uint8_t> b(size, 0);
    auto put = [&](size_t at, uint32_t v, int n) {
        for (int k = 0; k < n; ++k) b[at + size_t(k)] = uint8_t(v >> (8 * k));
    };
    b[0] = 'B';
    b[1] = 'M';
    put(2, size, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, uint32_t(w), 4);
    put(22, uint32_t(h), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 3; ++x) b[54 + size_t(y) * stride + size_t(x)] = grey;
    return b;
}

// What a cell's window shows, read from the window's own picture.
class CellPixels {
public:
    explicit CellPixels(OleControl& c) : hwnd_(c.ControlWindow()), dc_(GetDC(hwnd_)) {
        RECT r{};
        GetClientRect(hwnd_, &r);
        w_ = r.right;
        h_ = r.bottom;
    }
    ~CellPixels() { ReleaseDC(hwnd_, dc_); }
    COLORREF At(int x, int y) const { return GetPixel(dc_, x, y) & 0xFFFFFF; }
    int W() const { return w_; }
    int H() const { return h_; }
    bool AnyIn(int x0, int y0, int x1, int y1, COLORREF c) const {
        for (int y = std::max(0, y0); y <= std::min(h_ - 1, y1); ++y)
            for (int x = std::max(0, x0); x <= std::min(w_ - 1, x1); ++x)
                if (At(x, y) == c) return true;
        return false;
    }

private:
    HWND hwnd_;
    HDC dc_;
    int w_ = 0, h_ = 0;
};

uint8_t GreyOf(int image) { return uint8_t(10 + 17 * image); }

// The host shown with its album laid out at 340 x 180 pixels: six cells.
VAlbum& ShowSixCellAlbum(frmAlbumHost& host) {
    host.Show();
    VAlbum& album = *host.VAlbum1;
    album.ReadProperties(PropertyBag());
    album.Move(0, 0, 340, 180);
    return album;
}

// Flat-grey thumbnails (one grey per image) for count images, written into dir.
auto FlatThumbnailList(const fs::path& dir, int count) {
    return album_test::MakeList(count, [&](clsImage& img, int i) {
        const fs::path thumb = ThumbName(dir, i, ".bmp");
        WriteFile(thumb, FlatBmp(112, 84, GreyOf(i)));
        img.Thumbnail = controls_test::W(thumb.string());
    });
}

// A shown host whose album has six cells over count flat thumbnails, written
// into a fresh folder of that name.
struct SixCellAlbum {
    SixCellAlbum(const char* folder, int count)
        : dir((Screen().SetLogicalDpiForTesting(96), controls_test::FreshDir(folder))),
          host(New<frmAlbumHost>()),
          album(ShowSixCellAlbum(*host)),
          list(FlatThumbnailList(dir, count)) {
        album.ImagesCollection(list);
    }
    fs::path dir;
    decltype(New<frmAlbumHost>()) host;
    VAlbum& album;
    std::shared_ptr<clsImages> list;
};

// Which of the album's thumbnails (by the image each shows now) were painted
// since the last look: a cell counts when its widget or one inside it was.
class ThumbnailPaints : public QObject {
public:
    ThumbnailPaints(VAlbum& album, int cells) : album_(album), cells_(cells) {
        for (int u = 1; u <= cells; ++u)
            for (QWidget* w : Widgets(u)) w->installEventFilter(this);
    }
    ~ThumbnailPaints() override {
        for (int u = 1; u <= cells_; ++u)
            for (QWidget* w : Widgets(u)) w->removeEventFilter(this);
    }
    // The part painted up to the last look, each paint in the coordinates of
    // the widget it painted (all of them together).
    QRect LastReach() const { return lastReach_; }
    std::vector<int> Painted() {
        DoEvents();
        lastReach_ = std::exchange(reach_, QRect());
        std::vector<int> images;
        for (int u = 1; u <= cells_; ++u) {
            const std::vector<QWidget*> all = Widgets(u);
            if (std::any_of(all.begin(), all.end(), [&](QWidget* w) { return painted_.count(w) > 0; }))
                images.push_back(album_.Model().TagOf(u));
        }
        std::sort(images.begin(), images.end());
        painted_.clear();
        return images;
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::Paint) return false;
        painted_.insert(o);
        reach_ |= static_cast<QPaintEvent*>(e)->rect();
        return false;
    }

private:
    std::vector<QWidget*> Widgets(int u) const {
        QWidget* w = album_.vImg(u)->Widget();
        std::vector<QWidget*> all{w};
        for (QWidget* inside : w->findChildren<QWidget*>()) all.push_back(inside);
        return all;
    }
    VAlbum& album_;
    int cells_;
    std::set<QObject*> painted_;
    QRect reach_, lastReach_;
};

TEST(VAlbumControl, LaysOutCellsAndCachesEachThumbnail) {
    if (!KivraReady()) GTEST_SKIP() << "Kivra is not built";
    Screen().SetLogicalDpiForTesting(96);
    const fs::path dir = controls_test::FreshDir("album-thumbs");
    auto host = New<frmAlbumHost>();
    host->Show();
    VAlbum& album = *host->VAlbum1;
    PropertyBag design;
    design.WriteProperty(u"TDistance", 12L, 7L);
    design.WriteProperty(u"AllowMultiSelect", true, false);
    album.ReadProperties(design);
    EXPECT_EQ(album.TDistance(), 8);  // the saved gap has no effect at run time
    album.Move(0, 0, 340, 180);
    ASSERT_EQ(album.NumControlsX(), 3);
    ASSERT_EQ(album.NumControlsY(), 2);
    EXPECT_EQ(album.CellsMade(), 6);
    EXPECT_FLOAT_EQ(album.vImg(2)->Left(), 8 + 106);

    auto list = album_test::MakeList(7, [&](clsImage& img, int i) {
        const fs::path thumb = ThumbName(dir, 100 + i, ".jpg");
        if (i == 3) WriteFile(thumb, {'n', 'o', 't', ' ', 'a', ' ', 'j', 'p', 'g'});  // broken
        else if (i != 5) WriteFile(thumb, orvo::fixtures::GreyJpeg(112, 84, i));      // 5 is missing
        img.Thumbnail = controls_test::W(thumb.string());
        img.Compress = int16_t(i % 3);
    });
    album.ImagesCollection(list);
    EXPECT_TRUE(album.VScroll1().Enabled());
    EXPECT_EQ(album.VScroll1().Max(), 1);
    for (int i = 1; i <= 6; ++i) EXPECT_NE(list->Item(i)->Dib, 0u) << i;  // 3 and 5: the no-picture image
    EXPECT_EQ(list->Item(7)->Dib, 0u);
    // Missing and broken thumbnails are no error worth a message.
    EXPECT_EQ(controls_test::ReadAll(controls_test::LogPath()).find("Load image Error"), std::string::npos);
    const uint32_t cached = list->Item(5)->Dib;
    album.VScroll1().Value(1);  // the user scrolls: images 4 to 7, cells 5 and 6 empty
    EXPECT_EQ(album.Model().TagOf(1), 4);
    EXPECT_EQ(album.Model().TagOf(5), 0);
    EXPECT_EQ(list->Item(5)->Dib, cached);  // not made again
    bool isImage = album.vImg(2)->Get(u"IsImage").boolVal != 0;
    EXPECT_TRUE(isImage);

    // Once the file is there, RefreshThumbnail reads it again.
    WriteFile(dir / "m105.jpg", orvo::fixtures::GreyJpeg(112, 84, 5));
    album.RefreshThumbnail(5);
    EXPECT_NE(list->Item(5)->Dib, 0u);
    EXPECT_EQ(album.Model().TagOf(2), 5);

    // A wider album: four columns, the first row follows.
    album.Move(0, 0, 340 + 106, 180);
    EXPECT_EQ(album.NumControlsX(), 4);
    EXPECT_EQ(album.CellsMade(), 8);
    album.SetTSize(4, 1000, false);
    EXPECT_EQ(album.TWidth(), 8);
    EXPECT_EQ(album.THeight(), 512);
    EXPECT_EQ(album.NumControlsX(), 4);  // no new layout without bResize

    // "Properties..." opens the information window on the focused image.
    album.Model().SelectOneImage(2);
    album.Model().MenuClick(80);
    EXPECT_TRUE(Default<frmImageInfo>().pVisible);
    ReleaseDefault<frmImageInfo>();

    // An empty list empties every cell and disables the bar.
    album.ImagesCollection(album_test::MakeList(0));
    EXPECT_FALSE(album.VScroll1().Enabled());
    EXPECT_EQ(album.VScroll1().Value(), 0);
    host->Hide();
}

// What the window shows on the screen now.
QImage OnScreen(QWidget* window) { return QGuiApplication::primaryScreen()->grabWindow(window->winId()).toImage(); }

// Cells are reused while paging: after scrolling back and forth every cell
// shows its own image's picture and marks, an emptied cell keeps none of the
// picture it had, and Refresh draws the shown marks set since. The frames and
// boundary lines drawn page by page leave the screen as a whole repaint would.
TEST(VAlbumControl, ReusedCellsShowTheirOwnPictureAndMarks) {
    if (!KivraReady()) GTEST_SKIP() << "Kivra is not built";
    Screen().SetLogicalDpiForTesting(96);
    const fs::path dir = controls_test::FreshDir("album-paging");
    auto host = New<frmAlbumHost>();
    host->Show();
    VAlbum& album = *host->VAlbum1;
    PropertyBag design;
    design.WriteProperty(u"AllowMultiSelect", true, false);
    album.ReadProperties(design);
    album.Move(0, 0, 340, 180);
    ASSERT_EQ(album.NumControlsX() * album.NumControlsY(), 6);
    // 11 images in rows of three: the last page (row 2) has one empty cell.
    auto list = album_test::MakeList(11, [&](clsImage& img, int i) {
        const fs::path thumb = ThumbName(dir, i, ".bmp");
        WriteFile(thumb, FlatBmp(112, 84, GreyOf(i)));
        img.Thumbnail = controls_test::W(thumb.string());
        img.Compress = int16_t(i % 3 == 0 ? 2 : 0);
        img.SeriesNumber = 1 + i / 4;  // boundaries inside pages and at their ends
        img.Selected = i == 5 || i == 6;
    });
    album.ImagesCollection(list);
    album.Model().SelectOneImage(5);
    constexpr COLORREF kGreen = 0x00FF00, kShown = 0xD77800;
    QWidget* window = album.Widget()->window();
    auto check = [&](const char* when) {
        DoEvents();
        const QImage shown = OnScreen(window);
        ASSERT_FALSE(shown.isNull());
        album.Widget()->repaint();  // all of the album and its cells
        DoEvents();
        EXPECT_TRUE(shown == OnScreen(window)) << when;
        for (int u = 1; u <= 6; ++u) {
            const int i = album.Model().TagOf(u);
            CellPixels px(*album.vImg(u));
            const COLORREF centre = px.At(px.W() / 2, px.H() / 2);
            if (i == 0) {
                for (int k = 1; k <= 11; ++k) EXPECT_NE(centre, RGB(GreyOf(k), GreyOf(k), GreyOf(k))) << when << u;
                continue;
            }
            const uint8_t g = GreyOf(i);
            EXPECT_EQ(centre, RGB(g, g, g)) << when << " cell " << u << " image " << i;
            EXPECT_EQ(px.AnyIn(px.W() - 16, px.H() - 16, px.W() - 1, px.H() - 1, kGreen), i % 3 == 0)
                << when << " cell " << u << " image " << i;
            EXPECT_EQ(px.AnyIn(0, 0, 6, 6, kShown), list->Item(i)->Show) << when << " cell " << u << " image " << i;
        }
    };
    check("first page");
    // A scroll by one row paints the row that comes into view alone: the
    // others, and the frames and lines between them, move as they are.
    ThumbnailPaints paints(album, 6);
    paints.Painted();
    struct Step {
        long row;
        std::vector<int> painted;  // the images drawn again (0: the empty cell); empty: not looked at
    };
    const Step steps[] = {{2, {}}, {0, {}}, {1, {7, 8, 9}}, {2, {0, 10, 11}}, {0, {}}, {2, {}}, {1, {4, 5, 6}}};
    for (const Step& s : steps) {
        album.VScroll1().Value(s.row);
        ASSERT_EQ(album.Model().TagOf(1), s.row * 3 + 1);
        const std::vector<int> painted = paints.Painted();
        if (!s.painted.empty()) {
            EXPECT_EQ(painted, s.painted) << "row " << s.row;
        }
        check(("row " + std::to_string(s.row)).c_str());
        paints.Painted();
    }
    // The host marks images as shown, then asks for a repaint.
    album.SetShowImage({5, 7});
    album.Refresh();
    check("shown marks");
    album.SetShowImage({});
    album.Refresh();
    check("no shown marks");
    host->Hide();
}

// Stepping through a stack moves the focus frame and the shown mark: only
// the thumbnails whose marks change are painted again, the others keep what
// they show (a paint of every thumbnail per step cost more than the step).
TEST(VAlbumControl, RepaintsOnlyTheThumbnailsWhoseMarksChange) {
    if (!KivraReady()) GTEST_SKIP() << "Kivra is not built";
    SixCellAlbum six("album-marks-repaint", 6);
    auto& [dir, host, album, list] = six;
    ASSERT_EQ(album.NumControlsX() * album.NumControlsY(), 6);
    album.SetShowImage({1});
    album.Refresh();
    DoEvents();
    ThumbnailPaints paints(album, 6);
    auto painted = [&] { return paints.Painted(); };
    album.Model().SelectOneImage(2);  // the focus frame lies on the album's surface
    EXPECT_EQ(painted(), std::vector<int>{});
    album.SetShowImage({2});
    album.Refresh();
    EXPECT_EQ(painted(), (std::vector<int>{1, 2}));
    album.Refresh();  // nothing changed
    EXPECT_EQ(painted(), std::vector<int>{});
    list->Item(5)->Compress = 2;  // any mark of a record
    album.Refresh();
    EXPECT_EQ(painted(), std::vector<int>{5});
    constexpr COLORREF kGreen = 0x00FF00, kShown = 0xD77800;
    for (int i = 1; i <= 6; ++i) {
        CellPixels px(*album.vImg(i));
        EXPECT_EQ(px.AnyIn(0, 0, 6, 6, kShown), i == 2) << i;
        EXPECT_EQ(px.AnyIn(px.W() - 16, px.H() - 16, px.W() - 1, px.H() - 1, kGreen), i == 5) << i;
    }
    host->Hide();
}

// A shown mark that moves alone draws its square again, not the thumbnails
// under it (below the image number when that is shown), and the screen shows
// what a whole repaint shows.
TEST(VAlbumControl, AMovedShownMarkRepaintsItsSquareAlone) {
    if (!KivraReady()) GTEST_SKIP() << "Kivra is not built";
    const bool numbers = ImageOptions().ShowImageNumber;
    constexpr COLORREF kShown = 0xD77800;
    for (const bool number : {false, true}) {
        ImageOptions().ShowImageNumber = number;
        SixCellAlbum six(number ? "album-mark-square-number" : "album-mark-square", 6);
        auto& [dir, host, album, list] = six;
        album.SetShowImage({1});
        album.Refresh();
        DoEvents();
        ThumbnailPaints paints(album, 6);
        paints.Painted();
        album.SetShowImage({2});
        album.Refresh();
        EXPECT_EQ(paints.Painted(), (std::vector<int>{1, 2})) << number;
        const int top = number ? 15 : 0;
        EXPECT_TRUE(QRect(0, top, 6, 6).contains(paints.LastReach()))
            << number << ": " << paints.LastReach().x() << "," << paints.LastReach().y() << " "
            << paints.LastReach().width() << "x" << paints.LastReach().height();
        QWidget* window = album.Widget()->window();
        const QImage shown = OnScreen(window);
        album.Widget()->repaint();
        DoEvents();
        EXPECT_TRUE(shown == OnScreen(window)) << number;
        for (int i = 1; i <= 2; ++i) {
            CellPixels px(*album.vImg(i));
            EXPECT_EQ(px.AnyIn(0, top, 5, top + 5, kShown), i == 2) << number << " " << i;
        }
        host->Hide();
    }
    ImageOptions().ShowImageNumber = numbers;
}

// Redraws asked for while the album is held (the holds nest) wait for the
// last release, which redraws what changed meanwhile, as one Refresh would.
TEST(VAlbumControl, HeldRepaintsHappenAtTheLastRelease) {
    if (!KivraReady()) GTEST_SKIP() << "Kivra is not built";
    SixCellAlbum six("album-held-repaint", 6);
    auto& [dir, host, album, list] = six;
    album.SetShowImage({1});
    album.Refresh();
    DoEvents();
    ThumbnailPaints paints(album, 6);
    auto painted = [&] { return paints.Painted(); };
    constexpr COLORREF kShown = 0xD77800;
    struct Step {
        std::vector<int32_t> shown;  // the images marked as shown while held
        int holds;
        std::vector<int> repainted;  // at the last release
    };
    const Step steps[] = {
        {{3}, 1, {1, 3}},     // the mark moves: both cells
        {{3, 4}, 2, {4}},     // nested: one more mark, once released twice
        {{3, 4}, 1, {}},      // nothing changed: nothing drawn
        {{6}, 3, {3, 4, 6}},  // several changes in one hold
    };
    for (const Step& s : steps) {
        for (int k = 0; k < s.holds; ++k) album.HoldRepaint(true);
        album.SetShowImage(s.shown);
        album.Refresh();
        album.Model().SelectOneImage(s.shown.front());
        for (int k = 0; k < s.holds; ++k) {
            EXPECT_EQ(painted(), std::vector<int>{}) << "still held";
            album.HoldRepaint(false);
        }
        EXPECT_EQ(painted(), s.repainted);
        for (int i = 1; i <= 6; ++i) {
            CellPixels px(*album.vImg(i));
            const bool marked = std::find(s.shown.begin(), s.shown.end(), i) != s.shown.end();
            EXPECT_EQ(px.AnyIn(0, 0, 6, 6, kShown), marked) << i;
        }
    }
    album.HoldRepaint(false);  // a release without a hold does nothing
    EXPECT_EQ(painted(), std::vector<int>{});
    host->Hide();
}

// Scrolling by fewer rows than shown moves the cells that stay on show
// rather than loading them again: each cell shows its own image, and a press
// on any cell, moved or loaded, is a press on the image it shows.
TEST(VAlbumControl, CellsMovedByAScrollShowAndAnswerForTheirOwnImage) {
    if (!KivraReady()) GTEST_SKIP() << "Kivra is not built";
    SixCellAlbum six("album-moved-cells", 12);
    auto& [dir, host, album, list] = six;
    ASSERT_EQ(album.NumControlsX() * album.NumControlsY(), 6);
    int32_t pressed = 0;
    album.Model().MouseDown += [&](int32_t& focus, int16_t&, int16_t&) { pressed = focus; };
    std::vector<std::pair<long, long>> places;  // of cells 1 to 6 as laid out
    for (int u = 1; u <= 6; ++u)
        places.emplace_back(std::lround(album.vImg(u)->Left()), std::lround(album.vImg(u)->Top()));
    for (long r : {1L, 2L, 1L, 0L, 1L}) {
        album.VScroll1().Value(r);
        DoEvents();
        for (int u = 1; u <= 6; ++u) {
            const int32_t i = album.Model().TagOf(u);
            ASSERT_EQ(i, r * 3 + u);
            OleControl& c = *album.vImg(u);
            EXPECT_EQ(std::lround(c.Left()), places[size_t(u - 1)].first) << "row " << r << " cell " << u;
            EXPECT_EQ(std::lround(c.Top()), places[size_t(u - 1)].second) << "row " << r << " cell " << u;
            EXPECT_TRUE(c.Widget()->geometry().topLeft() ==
                        QPoint(int(places[size_t(u - 1)].first), int(places[size_t(u - 1)].second)))
                << "row " << r << " cell " << u;
            CellPixels px(c);
            EXPECT_EQ(px.At(px.W() / 2, px.H() / 2), RGB(GreyOf(i), GreyOf(i), GreyOf(i)))
                << "row " << r << " cell " << u;
            VARIANTARG args[4];  // MouseDown(Button, Shift, X, Y), reversed
            args[3].vt = VT_I2, args[3].iVal = 1;
            args[2].vt = VT_I2, args[2].iVal = 0;
            args[1].vt = VT_R4, args[1].fltVal = 5;
            args[0].vt = VT_R4, args[0].fltVal = 5;
            DISPPARAMS p{args, nullptr, 4, 0};
            pressed = 0;
            c.ObjectEvent(1, p);
            EXPECT_EQ(pressed, i) << "row " << r << " cell " << u;
        }
    }
    host->Hide();
}

// A cell given top texts from outside the album drops them when it shows a
// picture just made or nothing: the album leaves out taking texts off only
// a cell nothing but the album itself reached since it took them off.
TEST(VAlbumControl, ACellDropsTopTextsPutOnItFromOutside) {
    if (!KivraReady()) GTEST_SKIP() << "Kivra is not built";
    SixCellAlbum six("album-top-texts", 6);
    auto& [dir, host, album, list] = six;
    struct Case {
        const char* what;
        std::function<void()> show;  // shows cell 2 afresh
    };
    const Case cases[] = {
        {"a picture made anew", [&] { album.RefreshThumbnail(album.Model().TagOf(2)); }},
        {"the same again", [&] { album.RefreshThumbnail(album.Model().TagOf(2)); }},
        {"emptied", [&] { album.ImagesCollection(FlatThumbnailList(dir, 1)); }},
    };
    for (const Case& c : cases) {
        OleControl& cell = *album.vImg(2);
        using orvo::com::Variant;
        cell.Call(u"AddTopText", {Variant(LONG(0)), Variant(LONG(1)), Variant(std::u16string_view(u"text"))});
        cell.Put(u"ShowTopText", Variant(true));
        c.show();
        EXPECT_EQ(cell.Get(u"ShowTopText").boolVal, 0) << c.what;
    }
    host->Hide();
}

// A second album over the same thumbnail files shows what the first decoded
// (the pictures are shared), a file written again since shows its new
// picture, and RefreshThumbnail makes the picture anew in the album itself.
TEST(VAlbumControl, AlbumsShareDecodedThumbnailsWhileTheFilesAreUnchanged) {
    if (!KivraReady()) GTEST_SKIP() << "Kivra is not built";
    Screen().SetLogicalDpiForTesting(96);
    const fs::path dir = controls_test::FreshDir("album-shared-thumbs");
    auto thumbOf = [&](int i) { return ThumbName(dir, i, ".bmp"); };
    for (int i = 1; i <= 6; ++i) WriteFile(thumbOf(i), FlatBmp(112, 84, GreyOf(i)));
    auto listOf = [&] {
        return album_test::MakeList(
            6, [&](clsImage& img, int i) { img.Thumbnail = controls_test::W(thumbOf(i).string()); });
    };
    auto centres = [](VAlbum& album) {
        DoEvents();
        std::vector<COLORREF> out;
        for (int u = 1; u <= 6; ++u) {
            CellPixels px(*album.vImg(u));
            out.push_back(px.At(px.W() / 2, px.H() / 2));
        }
        return out;
    };
    auto grey = [](int i) { return RGB(GreyOf(i), GreyOf(i), GreyOf(i)); };
    std::vector<COLORREF> first;
    {
        auto host = New<frmAlbumHost>();
        host->Show();
        host->VAlbum1->ReadProperties(PropertyBag());
        host->VAlbum1->Move(0, 0, 340, 180);
        ASSERT_EQ(host->VAlbum1->CellsMade(), 6);
        host->VAlbum1->ImagesCollection(listOf());
        first = centres(*host->VAlbum1);
        for (int u = 1; u <= 6; ++u) EXPECT_EQ(first[size_t(u - 1)], grey(u)) << u;
        host->Unload();
    }
    // Image 2's file gets image 5's picture (the same length) before the next album opens.
    WriteFile(thumbOf(2), FlatBmp(112, 84, GreyOf(5)));
    auto host = New<frmAlbumHost>();
    VAlbum& album = ShowSixCellAlbum(*host);
    ASSERT_EQ(album.CellsMade(), 6);
    auto list = listOf();
    album.ImagesCollection(list);
    std::vector<COLORREF> second = centres(album);
    std::vector<COLORREF> expected = first;
    expected[1] = grey(5);
    EXPECT_EQ(second, expected);
    for (int i = 1; i <= 6; ++i) EXPECT_NE(list->Item(i)->Dib, 0u) << i;

    WriteFile(thumbOf(3), FlatBmp(112, 84, GreyOf(6)));
    album.RefreshThumbnail(3);
    expected[2] = grey(6);
    EXPECT_EQ(centres(album), expected);
    host->Hide();
}

// Waits with the event loop asleep between events, as it is between the
// user's steps, until done (for a generous while at most).
bool IdleUntil(const std::function<bool()>& done) {
    for (int n = 0; n < 1500 && !done(); ++n) {
        QEventLoop wait;
        QTimer::singleShot(20, &wait, &QEventLoop::quit);
        wait.exec();
    }
    return done();
}

// While the album waits for the user, the next page's pictures are made; a
// scroll shows each cell its own image's, also one whose file was written
// again, and an album given another list makes no more of the old one's.
TEST(VAlbumControl, TheNextPageIsMadeWhileIdleAndShowsTheRightPictures) {
    if (!KivraReady()) GTEST_SKIP() << "Kivra is not built";
    SixCellAlbum six("album-ahead", 24);
    auto& [dir, host, album, list] = six;
    auto made = [](const clsImages& l, int from, int to) {
        for (int i = from; i <= to; ++i)
            if (l.Item(i)->Dib == 0) return false;
        return true;
    };
    auto greyOfFile = [](int n) { return GreyOf(n == 8 ? 3 : n); };
    auto showsFiles = [&](const std::function<int(int32_t)>& fileOf) {
        DoEvents();
        for (int u = 1; u <= 6; ++u) {
            const int32_t i = album.Model().TagOf(u);
            ASSERT_GT(i, 0) << "cell " << u;
            CellPixels px(*album.vImg(u));
            const uint8_t g = greyOfFile(fileOf(i));
            EXPECT_EQ(px.At(px.W() / 2, px.H() / 2), RGB(g, g, g)) << "cell " << u << " image " << i;
        }
    };
    ASSERT_TRUE(IdleUntil([&] { return made(*list, 7, 12); }));
    EXPECT_EQ(list->Item(13)->Dib, 0u);  // one page ahead, no further

    // Image 8's file gets image 3's picture, and its owner says so.
    WriteFile(ThumbName(dir, 8, ".bmp"), FlatBmp(112, 84, GreyOf(3)));
    album.RefreshThumbnail(8);
    ASSERT_TRUE(IdleUntil([&] { return made(*list, 7, 12); }));
    album.VScroll1().Value(2);
    ASSERT_EQ(album.Model().TagOf(1), 7);
    showsFiles([](int32_t i) { return int(i); });

    // Another list at once, its images on the same files the other way round.
    auto other = album_test::MakeList(24, [&](clsImage& img, int i) {
        img.SetID(500 + i);
        img.Thumbnail = controls_test::W(ThumbName(dir, 25 - i, ".bmp").string());
    });
    std::vector<bool> oldMade;
    for (int i = 1; i <= 24; ++i) oldMade.push_back(list->Item(i)->Dib != 0);
    album.ImagesCollection(other);
    ASSERT_TRUE(IdleUntil([&] { return made(*other, 7, 12); }));
    for (int i = 1; i <= 24; ++i) EXPECT_EQ(list->Item(i)->Dib != 0, oldMade[size_t(i - 1)]) << "old image " << i;
    album.VScroll1().Value(1);
    ASSERT_EQ(album.Model().TagOf(1), 4);
    showsFiles([](int32_t i) { return 25 - int(i); });
    host->Hide();
}

// A scroll by a row makes that row's pictures then and there: their files
// are read on another thread while the user looks at the rows before (the
// event loop need not run), and the scroll shows each cell its own picture.
// The thread is made by the album's host, or by the album once it is idle.
TEST(VAlbumControl, TheRowAfterTheShownOnesIsReadOnAnotherThreadMeanwhile) {
    if (!KivraReady()) GTEST_SKIP() << "Kivra is not built";
    for (const bool byHost : {true, false}) {
        SixCellAlbum six(byHost ? "album-read-ahead-host" : "album-read-ahead-idle", 24);
        auto& [dir, host, album, list] = six;
        long row = 1;  // 4 to 9 shown, 10 to 12 read ahead
        if (byHost) {
            album.PrepareReadAhead();
        } else {
            // Idle, the album makes the next page (7 to 12) and no further.
            ASSERT_TRUE(IdleUntil([&] { return list->Item(12)->Dib != 0; }));
            row = 2;  // 7 to 12 shown, 13 to 15 read ahead
        }
        const int from = int(row) * 3 + 7, to = from + 2;
        // The thumbnails this process opens from now on, by name.
        const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(inotify_add_watch(watch, dir.c_str(), IN_OPEN), 0);
        std::set<std::string> opened;
        const auto hasOpened = [&] {
            alignas(inotify_event) char buf[4096];
            ssize_t n;
            while ((n = read(watch, buf, sizeof buf)) > 0)
                for (ssize_t at = 0; at < n;) {
                    const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
                    if (e->len) opened.insert(e->name);
                    at += ssize_t(sizeof(inotify_event) + e->len);
                }
            for (int i = from; i <= to; ++i)
                if (!opened.count(ThumbName("", i, ".bmp").string())) return false;
            return true;
        };
        album.VScroll1().Value(row);
        bool read = false;
        for (int n = 0; n < 2000 && !(read = hasOpened()); ++n)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        close(watch);
        EXPECT_TRUE(read) << "the next row's files, byHost " << byHost;
        for (int i = from; i <= to; ++i) EXPECT_EQ(list->Item(i)->Dib, 0u) << "image " << i << ": read, not made";
        album.VScroll1().Value(row + 1);
        DoEvents();
        for (int u = 1; u <= 6; ++u) {
            const int32_t i = album.Model().TagOf(u);
            ASSERT_EQ(i, int32_t(row + 1) * 3 + u);
            CellPixels px(*album.vImg(u));
            EXPECT_EQ(px.At(px.W() / 2, px.H() / 2), RGB(GreyOf(i), GreyOf(i), GreyOf(i))) << "cell " << u;
        }
        host->Hide();
    }
}

// Cells made ahead for a layout (as many as CellsFor counts) are the cells
// that layout needs: it makes none, and the album shows what one that made
// its cells while laying out shows: the same cells in the same places with
// the same thumbnails, the unused ones hidden. The album each case is laid
// out in is smaller or larger than the one the cells were made for.
TEST(VAlbumControl, CellsMadeAheadAreTheCellsALayoutUses) {
    if (!KivraReady()) GTEST_SKIP() << "Kivra is not built";
    Screen().SetLogicalDpiForTesting(96);
    const fs::path dir = controls_test::FreshDir("album-ahead");
    struct Case {
        int w, h, tw, th, td;  // the layout the cells are made for
        int laidW, laidH;      // the album's size when it is laid out
    };
    const Case cases[] = {
        {340, 180, 98, 80, 8, 340, 180},  // the designed album
        {178, 492, 46, 34, 6, 178, 492},  // a tall column of small thumbnails
        {178, 492, 47, 35, 4, 178, 492},  // the same with the narrower gap
        {178, 492, 46, 34, 6, 178, 300},  // laid out shorter than made for
        {90, 60, 72, 54, 6, 90, 60},      // room for one thumbnail
        {60, 30, 72, 54, 6, 60, 30},      // room for none: one cell all the same
    };
    auto list = FlatThumbnailList(dir, 40);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " thumbnails " << c.tw << "x" << c.th << " gap " << c.td
                                        << " laid out at " << c.laidW << "x" << c.laidH);
        auto layOut = [&](VAlbum& album) {
            album.Move(0, 0, float(c.laidW), float(c.laidH));
            album.TDistance(int16_t(c.td));
            album.SetTSize(c.tw, c.th, true);
            album.ImagesCollection(list);
            DoEvents();
        };
        auto ahead = New<frmAlbumHost>();
        ahead->Show();
        VAlbum& a = *ahead->VAlbum1;
        a.ReadProperties(PropertyBag());
        const int cells = a.CellsFor(c.w, c.h, c.tw, c.th, c.td), before = a.CellsMade();
        a.MakeCellsAhead(cells);
        ASSERT_EQ(a.CellsMade(), std::max(cells, before));
        for (int u = before + 1; u <= a.CellsMade(); ++u) EXPECT_FALSE(a.vImg(u)->Visible()) << "made hidden: " << u;
        layOut(a);

        auto fresh = New<frmAlbumHost>();
        fresh->Show();
        VAlbum& b = *fresh->VAlbum1;
        b.ReadProperties(PropertyBag());
        layOut(b);

        const int shown = b.NumControlsX() * b.NumControlsY();
        if (c.laidW == c.w && c.laidH == c.h) {
            EXPECT_EQ(shown, cells) << "CellsFor counts the layout's cells";
        }
        EXPECT_EQ(a.CellsMade(), std::max({cells, shown, before})) << "the layout made no cell of its own";
        EXPECT_EQ(a.NumControlsX(), b.NumControlsX());
        EXPECT_EQ(a.NumControlsY(), b.NumControlsY());
        for (int u = 1; u <= a.CellsMade(); ++u) {
            OleControl& x = *a.vImg(u);
            EXPECT_EQ(x.Visible(), u <= shown) << u;
            if (u > shown) continue;
            OleControl& y = *b.vImg(u);
            EXPECT_EQ(std::make_tuple(x.Left(), x.Top(), x.Width(), x.Height()),
                      std::make_tuple(y.Left(), y.Top(), y.Width(), y.Height()))
                << u;
            EXPECT_EQ(a.Model().TagOf(u), b.Model().TagOf(u)) << u;
        }
        EXPECT_EQ(a.Widget()->grab().toImage(), b.Widget()->grab().toImage());
        ahead->Unload();
        fresh->Unload();
    }
}

TEST(VAlbumControl, TestThumbnailsGoToTheWorkFolder) {
    const String p1 = AlbumTestThumbPath(1), p6 = AlbumTestThumbPath(6);
    ASSERT_FALSE(p1.empty());
    EXPECT_EQ(p1.rfind(WorkFolder(), 0), 0u);
    EXPECT_EQ(controls_test::U8(p6).substr(controls_test::U8(p6).size() - 7), "006.bmp");
    EXPECT_EQ(controls_test::U8(p1).find("C:"), std::string::npos);
    EXPECT_TRUE(AlbumTestThumbPath(7).empty());
    EXPECT_TRUE(AlbumTestThumbPath(0).empty());
}

}  // namespace
