// The DICOM attribute window on real files: one grid row per attribute under
// the header, the first data row current, single-row selections, the size
// rules, and the message for a file that is not DICOM.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <sstream>

#include "vimage_support.h"
#include "orvoview/exam/frmDicomAttributes.h"
#include "platform/forms/Form.h"
#include "platform/forms/Screen.h"

namespace orvoview::test {
namespace {

// dcmdump's lines for attributes and sequence items (delimiters left out):
// the window has one row for each.
size_t DcmdumpCount(const std::string& file) {
    std::istringstream lines(Shell("dcmdump -q " + Quote(file)));
    size_t n = 0;
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find_first_not_of(' ');
        if (at == std::string::npos || line[at] != '(' || line.compare(at, 11, "(fffe,e00d)") == 0 ||
            line.compare(at, 11, "(fffe,e0dd)") == 0)
            continue;
        ++n;
    }
    return n;
}

TEST_F(VImageTest, AttributeWindowListsEveryAttributeOfCtSmall) {
    auto f = orvo::forms::New<frmDicomAttributes>();
    clsImage ct;
    ct.SetLargeFT(kFtDicom);
    ct.FileName = FromUtf8(kCtSmall);
    ASSERT_TRUE(f->Fill(ct));
    orvo::forms::FlexGrid& g = *f->Grid;
    EXPECT_EQ(size_t(g.Rows()), DcmdumpCount(kCtSmall) + 1);
    EXPECT_EQ(g.Cols(), 4);
    EXPECT_EQ(g.TextMatrix(0, 0), u"Tag");
    EXPECT_EQ(g.TextMatrix(0, 3), u"Text");
    EXPECT_EQ(g.Row(), 1);
    EXPECT_EQ(g.RowSel(), 1);
    bool modality = false;
    for (long r = 1; r < g.Rows(); ++r)
        if (g.TextMatrix(r, 3) == u"CT" && g.TextMatrix(r, 1) == u"CS") modality = true;
    EXPECT_TRUE(modality);

    // A selection dragged over rows shrinks to the current row.
    g.UserPress(3, 0, false);
    g.UserExtend(6, 0);
    EXPECT_EQ(g.RowSel(), g.Row());
    EXPECT_TRUE(messages.shown.empty());
    f->Unload();
}

TEST_F(VImageTest, AttributeWindowOpensOnlyForDicomFiles) {
    auto f = orvo::forms::New<frmDicomAttributes>();
    clsImage jpeg;
    jpeg.SetLargeFT(kFtJpg);
    jpeg.FileName = u"/no/such.jpg";
    EXPECT_FALSE(f->Fill(jpeg));
    EXPECT_FALSE(f->Loaded());
    EXPECT_TRUE(messages.shown.empty());

    Shell("printf 'not dicom at all' > " + Quote(path("fake.dcm")));
    clsImage fake;
    fake.SetLargeFT(kFtDicom);
    fake.FileName = FromUtf8(path("fake.dcm"));
    EXPECT_FALSE(f->Fill(fake));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].find("6034"), std::string::npos) << messages.shown[0];
    f->Unload();
}

TEST_F(VImageTest, AttributeWindowResizeKeepsTheMargins) {
    auto f = orvo::forms::New<frmDicomAttributes>();
    f->Load();
    f->Move(0, 0, 9000, 6000);
    f->Show();
    orvo::forms::FlexGrid& g = *f->Grid;
    orvo::forms::SSCommand& b = *f->VButton1;
    EXPECT_FLOAT_EQ(b.Left(), f->ScaleWidth() - b.Width() - 240);
    EXPECT_FLOAT_EQ(b.Top(), f->ScaleHeight() - b.Height() - 60);
    EXPECT_NEAR(g.Width(), f->ScaleWidth() - 240, 15);
    EXPECT_NEAR(g.Top() + g.Height(), b.Top() - 60, 15);
    f->Unload();
}

// The window closes from its button's keys too: Enter and Esc, wherever the focus is.
TEST_F(VImageTest, AttributeWindowClosesWithEnterAndEsc) {
    clsImage ct;
    ct.SetLargeFT(kFtDicom);
    ct.FileName = FromUtf8(kCtSmall);
    for (int key : {Qt::Key_Escape, Qt::Key_Return}) {
        auto f = orvo::forms::New<frmDicomAttributes>();
        ASSERT_TRUE(f->Fill(ct));
        f->Show();
        EXPECT_EQ(orvo::forms::ToUtf8(orvo::forms::Replace(orvo::forms::Trim(f->VButton1->Caption()), u"&", u"")),
                  "Close");
        QWidget* grid = f->Grid->Widget();
        QApplication::setActiveWindow(f->Window());
        grid->setFocus();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(grid, &press);
        EXPECT_FALSE(f->Loaded()) << key;
        orvo::forms::DoEvents();
    }
    // Its button, clicked as the mouse clicks it.
    auto f = orvo::forms::New<frmDicomAttributes>();
    ASSERT_TRUE(f->Fill(ct));
    f->Show();
    QWidget* button = f->VButton1->Widget();
    QWidget* face = button->childAt(button->rect().center());
    if (!face) face = button;
    const QPoint at = face->mapFrom(button, button->rect().center());
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        if (!f->Loaded()) break;
        QMouseEvent e(t, QPointF(at), QPointF(face->mapToGlobal(at)), Qt::LeftButton,
                      t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(face, &e);
    }
    EXPECT_FALSE(f->Loaded()) << "its button closes it";
    orvo::forms::DoEvents();
}

}  // namespace
}  // namespace orvoview::test
