// A user control without AutoRedraw repainting part of itself: its Paint draws
// on a cleared surface wherever the repaint shows, and only there.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QWidget>

#include "platform/forms/CommonControlsInternal.h"
#include "platform/forms/ControlRef.h"
#include "platform/forms/Form.h"
#include "platform/forms/Screen.h"
#include "platform/forms/UserControl.h"
#include "platform/win32/wingdi.h"

using namespace orvo::forms;

namespace {

// Paints one black 10 x 10 square at X.
class VMark : public UserControl {
public:
    VMark() { ScaleMode(vbPixels); }
    String TypeName() const override { return u"VMark"; }
    int X = 0;
    int paints = 0;

protected:
    void UserControl_Paint() override {
        ++paints;
        HDC dc = hDC();
        RECT r{X, 0, X + 10, 10};
        FillRect(dc, &r, HBRUSH(GetStockObject(BLACK_BRUSH)));
    }
};

class frmMark : public Form {
public:
    frmMark() : Form(FormDesign{u"frmMark", 4000, 3000, {}, {{u"mark", &Make<VMark>, -1, 150, 150, 900, 300, {}}}}) {}
    Ctl<VMark> mark{this, u"mark"};
};

// The widget's paint of region, onto a white image of its size (render puts
// the region's top-left at the offset given).
QImage Render(QWidget* w, const QRegion& region) {
    QImage out(w->size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    w->render(&p, region.boundingRect().topLeft(), region, QWidget::DrawWindowBackground);
    return out;
}

}  // namespace

TEST(UserControlPaint, APartialRepaintShowsTheClearedSurfaceUnderThePaint) {
    auto f = New<frmMark>();
    f->Show();
    VMark& mark = *f->mark;
    QWidget* w = mark.Widget();
    ASSERT_GE(w->width(), 40);
    const QRgb back = QColorOf(mark.BackColor()).rgb() & 0xFFFFFF;
    ASSERT_NE(back, 0u);

    QImage all = Render(w, QRegion(w->rect()));
    EXPECT_EQ(all.pixel(5, 5) & 0xFFFFFF, 0u);
    EXPECT_EQ(all.pixel(25, 5) & 0xFFFFFF, back);

    // The square moves; only its old place is repainted: the old square is
    // cleared there, the new one (outside) is not shown yet.
    mark.X = 20;
    const int before = mark.paints;
    QImage part = Render(w, QRegion(QRect(0, 0, 15, 10)));
    EXPECT_GT(mark.paints, before);
    EXPECT_EQ(part.pixel(5, 5) & 0xFFFFFF, back);
    EXPECT_EQ(part.pixel(25, 5) & 0xFFFFFF, 0xFFFFFFu);  // not painted

    // Then the rest: the new square, and the old place still clear.
    QImage rest = Render(w, QRegion(QRect(15, 0, w->width() - 15, w->height())));
    EXPECT_EQ(rest.pixel(25, 5) & 0xFFFFFF, 0u);
    QImage again = Render(w, QRegion(w->rect()));
    EXPECT_EQ(again.pixel(5, 5) & 0xFFFFFF, back);
    EXPECT_EQ(again.pixel(25, 5) & 0xFFFFFF, 0u);
    f->Unload();
    DoEvents();
}

TEST(UserControlPaint, RefreshShowsTheControlAtTheWindowsNextPaintOnce) {
    // An immediate repaint would paint the whole window's pending parts, once per Refresh.
    auto f = New<frmMark>();
    f->Show();
    VMark& mark = *f->mark;
    DoEvents();
    const int before = mark.paints;
    mark.X = 20;
    mark.Refresh();
    mark.Refresh();
    EXPECT_EQ(mark.paints, before) << "nothing painted inside Refresh";
    DoEvents();
    EXPECT_EQ(mark.paints, before + 1) << "both shown by one paint";
    QImage shown = Render(mark.Widget(), QRegion(mark.Widget()->rect()));
    EXPECT_EQ(shown.pixel(25, 5) & 0xFFFFFF, 0u);
    f->Unload();
    DoEvents();
}
