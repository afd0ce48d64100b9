// Paints that are kept or skipped: the slider keeps its tick marks between
// paints and erases its own background, and must still look as Qt's own slider
// on its container through every change of range, ticks, size, orientation,
// state and palette; a 3-D button set to the value it has is not repainted,
// and one set to a new value is, on its own, and shows what a whole fresh
// drawing of it shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QSlider>
#include <QWidget>

#include <functional>

#include "platform/forms/Form.h"
#include "platform/forms/SSCommand.h"
#include "platform/forms/SSRibbon.h"
#include "platform/forms/Slider.h"
#include "platform/win32/qtapp.h"
#include "support/qt/ScreenShown.h"

using namespace orvo::forms;

namespace {

void Settle() { orvo_test::SettlePaints(); }
QImage Fresh(QWidget* w) { return orvo_test::FreshDrawing(w); }
QImage OnScreen(Form& form, QWidget* w) { return orvo_test::ShownOnScreen(form.Window(), w); }

// Qt's own slider set as the control's widget stands.
void Mirror(const QSlider& from, QSlider& to) {
    to.setOrientation(from.orientation());
    to.setRange(from.minimum(), from.maximum());
    to.setSingleStep(from.singleStep());
    to.setPageStep(from.pageStep());
    to.setTickInterval(from.tickInterval());
    to.setTickPosition(from.tickPosition());
    to.setInvertedAppearance(from.invertedAppearance());
    to.setValue(from.value());
    to.setEnabled(from.isEnabled());
    to.setPalette(from.palette());
    to.resize(from.size());
}

// Qt's slider drawn over what the form's own paint shows beside it (Qt's
// slider lets its container show through).
QImage OnItsContainer(Form& form, QSlider& qt) {
    QImage drawn(qt.size(), QImage::Format_RGB32);
    drawn.fill(OnScreen(form, qt.parentWidget()).pixel(2, 2));
    qt.render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
    return drawn;
}

}  // namespace

TEST(SliderLook, KeptTickMarksFollowEveryChangeOfTheSlider) {
    orvo::EnsureGuiApplication();
    Form form(
        FormDesign{u"frmSlider", 9000, 7000, {}, {{u"sld", &Make<Slider>, -1, 150, 150, 3000, 450, {{u"Max", 20}}}}});
    form.Load();
    form.Show();
    Slider& s = form.Get<Slider>(u"sld");
    auto* ours = static_cast<QSlider*>(s.Widget());
    QSlider qt(ours->parentWidget());
    qt.setFocusPolicy(Qt::NoFocus);
    qt.move(3000 / 15 + 30, 10);
    qt.show();

    const struct {
        const char* what;
        std::function<void()> change;
    } steps[] = {
        {"as loaded", [] {}},
        {"a value", [&] { s.Value(7); }},
        {"a wider range at the same size", [&] { s.Max(300), s.Value(150); }},
        {"sparser ticks", [&] { s.TickFrequency(25); }},
        {"ticks above", [&] { s.TickStyle(sldTopLeft); }},
        {"ticks on both sides", [&] { s.TickStyle(sldBoth); }},
        {"narrower", [&] { s.Move(150, 150, 1800, 450); }},
        {"a range below zero", [&] { s.Min(-50), s.Max(50), s.Value(-10); }},
        {"upright", [&] { s.Orientation(ccOrientationVertical), s.Move(150, 150, 450, 3000); }},
        {"disabled", [&] { s.Enabled(false); }},
        {"enabled again", [&] { s.Enabled(true); }},
        {"on a container of another colour", [&] { form.BackColor(0x3C7A2E); }},
        {"in other colours",
         [&] {
             // The slider's own colours, on a form of the same colour.
             form.BackColor(0x284B5A);
             s.BackColor(0x284B5A);
         }},
        {"no ticks", [&] { s.TickStyle(sldNoTicks); }},
    };
    for (const auto& step : steps) {
        step.change();
        Mirror(*ours, qt);
        Settle();
        EXPECT_EQ(Fresh(ours), OnItsContainer(form, qt)) << step.what;
        EXPECT_EQ(OnScreen(form, ours), Fresh(ours)) << step.what;
    }
    form.Unload();
}

// A stack longer than the track is pixels: most steps leave the thumb where
// it is, repaint nothing and leave the slider as a fresh drawing shows it. The
// slider erases its own background: the form under it is never repainted.
TEST(SliderLook, AValueThatLeavesTheThumbInPlaceRepaintsNothing) {
    orvo::EnsureGuiApplication();
    Form form(
        FormDesign{u"frmSlider", 9000, 7000, {}, {{u"sld", &Make<Slider>, -1, 150, 150, 2500, 390, {{u"Max", 300}}}}});
    form.Load();
    form.Show();
    Slider& s = form.Get<Slider>(u"sld");
    auto* ours = static_cast<QSlider*>(s.Widget());
    for (const auto& [tick, steps] : {std::pair{sldBottomRight, 120}, std::pair{sldNoTicks, 40}}) {
        s.TickStyle(tick);
        s.Value(0);
        Settle();
        int paints = 0, under = 0;
        for (int v = 1; v <= steps; ++v) {
            orvo_test::PaintCounter counter;
            ours->installEventFilter(&counter);
            ours->parentWidget()->installEventFilter(&counter);
            s.Value(v);
            Settle();
            ours->removeEventFilter(&counter);
            ours->parentWidget()->removeEventFilter(&counter);
            paints += counter.paints[ours];
            under += counter.paints[ours->parentWidget()];
            ASSERT_EQ(OnScreen(form, ours), Fresh(ours)) << "value " << v << ", tick style " << tick;
        }
        EXPECT_GT(paints, steps / 4) << "the thumb moved";
        EXPECT_LT(paints, steps * 3 / 4) << "and stood still in between";
        EXPECT_EQ(under, 0) << "the form under the slider";
    }
    form.Unload();
}

TEST(ThreeDButtonLook, TheSameValueRepaintsNothingAndANewOneRepaintsTheButtonAlone) {
    orvo::EnsureGuiApplication();
    Form form(FormDesign{u"frmButtons",
                         6000,
                         4500,
                         {},
                         {{u"cmd", &Make<SSCommand>, -1, 150, 150, 1800, 450, {{u"Caption", u"&Open"}}},
                          {u"rib", &Make<SSRibbon>, -1, 150, 900, 1800, 450, {{u"Caption", u"Stack"}}}}});
    form.Load();
    form.Show();
    SSCommand& cmd = form.Get<SSCommand>(u"cmd");
    SSRibbon& rib = form.Get<SSRibbon>(u"rib");
    QImage strip(48, 16, QImage::Format_RGB32);
    strip.fill(QColor(0, 120, 0));
    for (int x = 16; x < 32; ++x)
        for (int y = 0; y < 16; ++y) strip.setPixelColor(x, y, QColor(200, 0, 0));
    const Picture first = Picture::FromImage(strip), second = Picture::FromImage(strip.mirrored(true, false));
    cmd.Picture(first);
    cmd.PictureFrames(3);
    rib.Picture(first);
    rib.PictureFrames(3);
    rib.PictureDn(second);
    Settle();

    orvo_test::PaintCounter counter;
    QWidget* client = cmd.Widget()->parentWidget();
    for (QObject* o :
         {static_cast<QObject*>(cmd.Widget()), static_cast<QObject*>(rib.Widget()), static_cast<QObject*>(client)})
        o->installEventFilter(&counter);

    const struct {
        const char* what;
        ThreeDButton& button;
        std::function<void()> same, changed;
    } rows[] = {
        {"Caption", cmd, [&] { cmd.Caption(cmd.Caption()); }, [&] { cmd.Caption(u"&Close"); }},
        {"Picture", cmd, [&] { cmd.Picture(first); }, [&] { cmd.Picture(second); }},
        {"PictureFrames", cmd, [&] { cmd.PictureFrames(3); }, [&] { cmd.PictureFrames(2); }},
        {"PictureFrame", cmd, [&] { cmd.PictureFrame(1); }, [&] { cmd.PictureFrame(2); }},
        {"ButtonStyle", cmd, [&] { cmd.ButtonStyle(0); }, [&] { cmd.ButtonStyle(1); }},
        {"Look", rib, [&] { rib.Look(rib.Look()); }, [&] { rib.Look(2); }},
        {"PictureDn", rib, [&] { rib.PictureDn(second); }, [&] { rib.PictureDn(first); }},
        {"PictureDnFrames", rib, [&] { rib.PictureDnFrames(1); }, [&] { rib.PictureDnFrames(3); }},
    };
    for (const auto& row : rows) {
        counter.paints.clear();
        row.same();
        Settle();
        EXPECT_EQ(counter.paints[row.button.Widget()], 0) << row.what;
        row.changed();
        Settle();
        EXPECT_GE(counter.paints[row.button.Widget()], 1) << row.what;
        EXPECT_EQ(counter.paints[client], 0) << row.what << ": the face covers what lies under it";
        EXPECT_EQ(OnScreen(form, row.button.Widget()), Fresh(row.button.Widget())) << row.what;
    }
    form.Unload();
}
