// The menus' image commands on the real imaging control (Kivra through
// COM, offscreen) in a viewer window showing pydicom's CT_small: a rotation
// and its inverse give the same pixels and orientation letters back, the
// display sharpness survives a flip, a resample reaches the control, Copy
// puts the control's preview DIB on the clipboard.
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/orvoview/viewer/engine/display_support.h"
#include "orvoview/viewer/engine/OleCell.h"
#include "orvoview/viewer/engine/ViewerTopTextColl.h"
#include "orvoview/viewer/form/ViewerMenus.h"
#include "orvoview/viewer/form/clsMeasures.h"
#include "orvoview/viewer/form/frmUnsharpMask.h"
#include "platform/forms/Form.h"
#include "platform/forms/Screen.h"
#include <QPixmap>
#include "platform/com/objbase.h"
#include "platform/com/oleauto.h"
#include "platform/forms/core/Strings.h"
#include "platform/win32/winbase.h"
#include "platform/win32/winuser.h"
#include "support/HostedDecoder.h"
#include "support/KivraScope.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace display_test;
using orvoview::viewer::OleCell;
using orvoview::viewer::ViewerMenus;

// SetUp skips the tests when this file is not installed.
const fs::path kCt = "/usr/lib/python3/dist-packages/pydicom/data/test_files/CT_small.dcm";

// Turns what the control returns into a number, and gives 0 if it cannot be converted. A COM true
// becomes -1, so the tests compare with 0 and not with 1.
int32_t AsLong(const orvo::com::Variant& v) {
    orvo::com::Variant d;
    if (FAILED(VariantChangeType(d.Put(), &v, 0, VT_I4))) return 0;
    return d.lVal;
}

// Copies the whole block and leaves the handle with its owner. No handle gives an empty string.
// The block may be larger than the data in it.
std::string GlobalBytes(uint32_t h) {
    if (!h) return {};
    const size_t n = GlobalSize(HGLOBAL(h));
    const void* p = GlobalLock(HGLOBAL(h));
    std::string bytes = p ? std::string(static_cast<const char*>(p), n) : std::string();
    GlobalUnlock(HGLOBAL(h));
    return bytes;
}

// The cell's image as a packed DIB (GetDib), freed here.
std::string DibOf(OleCell& cell) {
    const uint32_t h = uint32_t(AsLong(cell.Control().Call(u"GetDib")));
    std::string bytes = GlobalBytes(h);
    if (h) GlobalFree(HGLOBAL(h));
    return bytes;
}

// What the cell's window shows now.
QImage Painted(OleCell& cell) {
    // Lets pending paint messages run before the window is grabbed. The fixed pixel format makes
    // two pictures comparable.
    for (int i = 0; i < 3; ++i) orvo::forms::DoEvents();
    return cell.Control().Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The unsharp-mask dialog driven as a user does: the slider moved, then Cancel.
struct UnsharpMoved : orvoview::viewer::IMenuDialogs {
    orvoview::viewer::clsMeasures& m;
    // A reference to the test's own pointer, which therefore has to live as long as this object.
    ViewerMenus*& menus;
    std::function<void()> whileMoved;
    UnsharpMoved(orvoview::viewer::clsMeasures& measures, ViewerMenus*& owner) : m(measures), menus(owner) {}
    // Moving the slider to 800 calls SetSharpness through the form's callback, so the preview is
    // on the cell when whileMoved runs. That has to come before Press(1), which cancels and ends
    // the preview.
    int32_t UnsharpMask(int32_t start) override {
        auto form =
            orvo::forms::New<orvoview::viewer::frmUnsharpMask>(m, [this](int32_t s) { menus->SetSharpness(s); });
        form->Prepare(start);
        form->Slider1->Value(800);
        if (whileMoved) whileMoved();
        form->Press(1);
        return form->Finish();
    }
    bool Resample(int32_t, int32_t) override { return false; }
    bool ViewSetup(int16_t&, int16_t&, orvoview::viewer::clsView&) override { return false; }
};

// Confirms a resample to 256 by 256. The return value just says yes; the size travels through the
// measures object that the menus share.
struct ResampleTo : orvoview::viewer::IMenuDialogs {
    orvoview::viewer::clsMeasures& m;
    explicit ResampleTo(orvoview::viewer::clsMeasures& measures) : m(measures) {}
    int32_t UnsharpMask(int32_t) override { return -1; }
    bool Resample(int32_t, int32_t) override {
        m.Roi.Width = 256, m.Roi.Height = 256, m.Roi.KeepAspect = true;
        return true;
    }
    bool ViewSetup(int16_t&, int16_t&, orvoview::viewer::clsView&) override { return false; }
};

// Shows one image in two real control cells. Members are destroyed from the bottom up, so the
// cells outlive the view that holds bare pointers to them.
struct RealMenus : ::testing::Test {
    void SetUp() override {
        // Both skips come before anything is built, so TearDown may find no view and no menus.
        if (!kivra.Registered()) GTEST_SKIP() << orvo_test::KivraScope::kNotBuilt;
        if (!fs::exists(kCt)) GTEST_SKIP() << "pydicom's test files are not installed";
        orvoview::clsImage img;
        exam.Add(viewer_test::AsDicomFile(img, 1, 1, kCt, 16));
        ViewerParts p;
        for (int i = 0; i < 4; ++i) {
            cells.push_back(orvoview::viewer::MakeHostedCell());
            p.cells.push_back(cells.back().get());
        }
        decoder = orvo_test::MakeDecoder();
        p.decoder = decoder.get();
        p.makeScratch = [] { return std::unique_ptr<orvoview::viewer::ICell>(orvoview::viewer::MakeHostedCell()); };
        p.optAll = &options;
        p.grid = &grid;
        p.grayBar = &bar;
        p.levelCaption = &caption;
        view = std::make_unique<frmView>(p);
        view->ShowMe(exam, 1, false, u"P", u"E", u"D", 0, -2, nullptr, false, 0, u"", 0, header, false);
        view->mViewNumX = 2;
        view->mViewNumY = 1;
        view->RefreshImage(1, 1);
        // The same image goes into the second cell, so the tests can check that a change in cell 1
        // reaches it too.
        view->RefreshImage(1, 2);
        // No dialogs and no clipboard are set here; the tests that need them add them through
        // Parts().
        orvoview::viewer::MenuParts parts;
        parts.measures = &measures;
        parts.optAll = &options;
        menus = std::make_unique<ViewerMenus>(*view, parts);
    }
    void TearDown() override {
        // The menus refer to the view, so they go first. The view is then closed before it is
        // destroyed.
        menus.reset();
        if (view) view->cmdClose_Click();
        view.reset();
    }
    OleCell& Cell(int i) { return *cells[size_t(i - 1)]; }
    // The four edge letters of the image's overlay text.
    std::u16string Letters() {
        // The order is top, right, bottom, left with a bar after each, so "A|L|P|R|" has A at the
        // top and R on the left.
        auto& text = orvoview::viewer::TopTextOf(*view->Images().Item(1));
        std::u16string s;
        for (const char16_t* key : {u"OTopCenter", u"ORightCenter", u"OBottomCenter", u"OLeftCenter"})
            s += orvo::forms::Trim(text.Item(key).Caption) + u"|";
        return s;
    }

    orvo_test::KivraScope kivra;
    MemorySettings store;
    ErrorBox box;
    std::vector<std::unique_ptr<OleCell>> cells;
    std::unique_ptr<orvoview::viewer::IImageDecoder> decoder;
    Options options;
    orvoview::viewer::GridControls grid;
    Bar bar;
    FakeCaption caption;
    clsImages exam;
    orvoview::clsExam header;
    std::unique_ptr<frmView> view;
    orvoview::viewer::clsMeasures measures;
    std::unique_ptr<ViewerMenus> menus;
};

TEST_F(RealMenus, RotationAndItsInverseGiveThePixelsAndLettersBack) {
    ASSERT_TRUE(Cell(1).IsImage());
    auto& text = orvoview::viewer::TopTextOf(*view->Images().Item(1));
    // The overlay needs an orientation record and has to be filled from the cell before Letters()
    // has captions to read.
    text.TTrec.Add(u"Special.DCMOrientation", 0, 0, u"", true);
    int32_t id = 0;
    text.AddImage(Cell(1), u"", u"", u"", *view->Images().Item(1), id, orvoview::clsExam{});
    const std::u16string letters = Letters();
    ASSERT_EQ(letters, u"A|L|P|R|");
    const std::string before = DibOf(Cell(1));
    // A DIB header takes 40 bytes, so more than that means there are pixels to compare.
    ASSERT_GT(before.size(), 40u);

    std::vector<int32_t> done;
    // Each letter moves on by one edge: R goes from the left to the top, and A from the top to the
    // right.
    menus->TransformImage(34, 1, done);
    EXPECT_EQ(Letters(), u"R|A|L|P|") << "the left edge's letter moves to the top";
    EXPECT_NE(DibOf(Cell(1)), before);
    EXPECT_EQ(done, std::vector<int32_t>{2}) << "the other cell of the image follows";
    EXPECT_EQ(DibOf(Cell(2)), DibOf(Cell(1)));
    done.clear();
    // Code 35 turns the image back, and the DIB has to match byte for byte, not just look alike.
    menus->TransformImage(35, 1, done);
    EXPECT_EQ(Letters(), letters);
    EXPECT_EQ(DibOf(Cell(1)), before);
    EXPECT_TRUE(box.shown.empty());
}

TEST_F(RealMenus, SharpnessSurvivesAFlipAndResampleReachesTheControl) {
    menus->SetSharpness(250, 1);
    EXPECT_EQ(Cell(1).Sharpness(), 250);
    std::vector<int32_t> done;
    // The flip goes to the image, while the sharpness is a display setting of the cell that has to
    // be there again afterwards.
    menus->TransformImage(32, 1, done);
    EXPECT_EQ(Cell(1).Sharpness(), 250);

    ResampleTo dialogs(measures);
    // The menus keep a bare pointer to this local object, so it has to live until the last command
    // that opens a dialog.
    menus->Parts().dialogs = &dialogs;
    // The image starts 128 pixels wide, so a width of 256 can come only from the size the dialog
    // stored.
    ASSERT_EQ(Cell(1).ImageWidth(), 128);
    menus->mnuFunction_Click(60);
    EXPECT_EQ(Cell(1).ImageWidth(), 256);
    EXPECT_EQ(Cell(2).ImageWidth(), 256) << "the image's other cell";
    EXPECT_TRUE(box.shown.empty());
}

TEST_F(RealMenus, GridAndLabelerMembersReachTheControl) {
    menus->ShowGrid(u"0:0:10:10:0:0", 0x0000FF);
    // Read back from the control itself, which shows that the call got through COM.
    EXPECT_TRUE(AsLong(Cell(1).Control().Get(u"ShowGrid")) != 0);
    menus->HideGrid();
    EXPECT_FALSE(AsLong(Cell(1).Control().Get(u"ShowGrid")) != 0);
    // The window hands the list to its cells when the labeler is chosen.
    Cell(1).SetLabelerText(view->View().LabelerText());
    menus->mnuLabeler_Click(20);
    EXPECT_EQ(Cell(1).LabelerStep(), 1);
    menus->mnuLabeler_Click(102);
    EXPECT_EQ(Cell(1).LabelerIndex(), 2);
    // Back to the first label, so the clicks below start with c1. The step of 1 set by item 20
    // still holds.
    menus->mnuLabeler_Click(100);
    EXPECT_EQ(Cell(1).LabelerIndex(), 0);

    // Three clicks with the tool place c1, c2, c3.
    orvo::forms::OleControl& c = Cell(1).Control();
    // The control needs a real size, so that the click points at x 40, 70 and 100 and y 60 lie
    // inside it.
    Cell(1).Move(0, 0, 200, 200);
    Cell(1).SetActiveTool(1025);
    const HWND hwnd = c.ControlWindow();
    for (int k = 0; k < 3; ++k) {
        SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(40 + 30 * k, 60));
        SendMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(40 + 30 * k, 60));
    }
    // Each click places the label at the index and then moves on by the step, so three clicks take
    // it from 0 to 3.
    EXPECT_EQ(Cell(1).LabelerIndex(), 3);
    const orvoview::ByteVariant objects = Cell(1).SaveObjects();
    ASSERT_TRUE(objects.has_value());
    const std::string bytes(objects->begin(), objects->end());
    for (const char* label : {"c1", "c2", "c3"}) {
        // The control may save its text with one or two bytes per character, so both forms are
        // searched for.
        const std::string wide = {label[0], '\0', label[1], '\0'};
        EXPECT_TRUE(bytes.find(label) != std::string::npos || bytes.find(wide) != std::string::npos) << label;
    }
    // Three clicks must not leave a fourth label. The length of 4 is passed because the string
    // would otherwise end at the first zero byte, and the literal is split so that the zero and
    // the 4 are not read as one octal escape.
    EXPECT_TRUE(bytes.find("c4") == std::string::npos && bytes.find(std::string("c\0"
                                                                                "4\0",
                                                                                4)) == std::string::npos);
}

TEST_F(RealMenus, GridCellsAreAtLeast32PixelsAndTheUnsharpPreviewPaints) {
    Cell(1).Move(0, 0, 200, 200);
    // With stretching off and zoom 1 the grid spacing can be measured directly in window pixels.
    Cell(1).SetStretch(false);
    Cell(1).SetZoom(2);
    Cell(1).SetZoom(1);
    Cell(1).Pan(0, 0);
    const QImage plain = Painted(Cell(1));
    ASSERT_FALSE(plain.isNull());

    // UnsharpMoved wants a reference to a plain pointer, which the fixture's unique_ptr cannot
    // give.
    ViewerMenus* owner = menus.get();
    UnsharpMoved dialogs(measures, owner);
    menus->Parts().dialogs = &dialogs;
    QImage moved;
    // Has to be painted while the dialog is still open; once mnuFilter_Click returns, Cancel has
    // already undone the preview.
    dialogs.whileMoved = [&] { moved = Painted(Cell(1)); };
    menus->mnuFilter_Click(65);
    EXPECT_NE(moved, plain) << "the preview sharpens what the cell paints";
    EXPECT_EQ(Cell(1).Sharpness(), 0);
    EXPECT_EQ(Painted(Cell(1)), plain) << "Cancel paints the first picture again";

    // Asks for cells of 10 by 10, which have to come out 32 wide.
    menus->ShowGrid(u"0:0:10:10:0:0", 0x0000FF);  // red
    const QImage grid = Painted(Cell(1));
    // Saves the painted grid for a look by eye if the variable is set; the checks do not depend on
    // it.
    if (const char* path = ::getenv("ORVO_MENUS_SHOT")) grid.save(QString::fromUtf8(path));
    // The vertical lines (dashed): columns mostly red from top to bottom, 32 pixels apart.
    std::vector<int> columns;
    for (int x = 0; x < grid.width(); ++x) {
        int red = 0;
        for (int y = 0; y < grid.height(); ++y) red += grid.pixel(x, y) == qRgb(255, 0, 0);
        // A column crossed just by horizontal lines has a handful of red pixels. More than 40
        // means that a vertical line runs along it, even a dashed one.
        if (red > 40) columns.push_back(x);
    }
    // With fewer than two columns the loop below would compare nothing and still pass.
    ASSERT_GE(columns.size(), 3u);
    for (size_t k = 1; k < columns.size(); ++k) EXPECT_EQ(columns[k] - columns[k - 1], 32);
}

TEST_F(RealMenus, CopyPutsThePreviewDibOnTheClipboard) {
    auto clipboard = orvoview::viewer::SystemClipboard(0);
    menus->Parts().clipboard = clipboard.get();
    // The expected bytes are taken straight from the cell before the copy. This handle belongs to
    // the test, which frees it.
    const uint32_t preview = Cell(1).GetPreviewDib();
    const std::string expected = GlobalBytes(preview);
    GlobalFree(HGLOBAL(preview));
    ASSERT_GT(expected.size(), 40u);
    menus->mnuFunction_Click(15);
    if (!OpenClipboard(0)) GTEST_SKIP() << "no clipboard here";
    // The handle stays the clipboard's own, so its bytes are copied before CloseClipboard and it
    // is not freed here.
    const std::string got = GlobalBytes(uint32_t(GetClipboardData(CF_DIB)));
    CloseClipboard();
    ASSERT_GE(got.size(), 40u);
    // Header and pixels; a global block may be larger than asked for.
    EXPECT_EQ(got.substr(0, expected.size()), expected);
}

}  // namespace
