// The flat scroll bar draws itself and, when only its value changes, only
// where the thumb was and where it goes, and nothing of the form under it:
// after each move the screen shows the bar as a whole fresh drawing of it
// does, upright, across, and running the other way (Min above Max).
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWidget>

#include "platform/forms/FlatScrollBar.h"
#include "platform/forms/Form.h"
#include "platform/win32/qtapp.h"
#include "support/qt/ScreenShown.h"

using namespace orvo::forms;

namespace {

void Settle() { orvo_test::SettlePaints(); }

// The bar as the window shows it, and as a fresh drawing of the whole bar.
std::pair<QImage, QImage> OnScreenAndFresh(Form& form, FlatScrollBar& bar) {
    // The braces evaluate left to right, so the screen is read before the bar is drawn afresh.
    return {orvo_test::ShownOnScreen(form.Window(), bar.Widget()), orvo_test::FreshDrawing(bar.Widget())};
}

}  // namespace

TEST(FlatScrollBarLook, MovingTheThumbLeavesTheBarAsAWholeDrawingOfIt) {
    orvo::EnsureGuiApplication();
    Form form(
        FormDesign{u"frmBars",
                   6000,
                   4500,
                   {},
                   {
                       {u"up", &Make<FlatScrollBar>, -1, 150, 150, 255, 3000, {{u"Max", 20}, {u"LargeChange", 4}}},
                       {u"across",
                        &Make<FlatScrollBar>,
                        -1,
                        600,
                        150,
                        3000,
                        255,
                        {{u"Orientation", 1}, {u"Max", 20}, {u"LargeChange", 4}}},
                       {u"back",
                        &Make<FlatScrollBar>,
                        -1,
                        600,
                        600,
                        3000,
                        255,
                        {{u"Orientation", 1}, {u"Min", 20}, {u"Max", 0}, {u"LargeChange", 4}}},
                   }});
    form.Show();
    Settle();
    for (const char16_t* name : {u"up", u"across", u"back"}) {
        FlatScrollBar& bar = form.Get<FlatScrollBar>(name);
        QImage first;
        QWidget* container = bar.Widget()->parentWidget();
        // A new counter for each bar, put in place only after the form was shown and settled, so
        // those first paints don't count. It is not cleared between values: one paint of the
        // container fails the check for that value and for the later ones too.
        orvo_test::PaintCounter under;
        container->installEventFilter(&under);
        // The values go both ways: 0 to 20 crosses the whole range, 7 to 8 is a single step, and 8
        // to 0 runs back to an end.
        for (long v : {0L, 20L, 7L, 8L, 0L, 13L}) {
            bar.Value(v);
            Settle();
            EXPECT_EQ(under.paints[container], 0) << "the form under the bar, value " << v;
            const auto [shown, fresh] = OnScreenAndFresh(form, bar);
            // Two null images compare equal, so without this check a failed grab could pass the
            // comparison below.
            ASSERT_FALSE(shown.isNull());
            EXPECT_TRUE(shown == fresh) << "value " << v;
            // The picture at the first value, 0, is the reference. 20, 7, 8 and 13 must differ
            // from it, which catches a thumb that never moves; the second 0 is left out, as the
            // thumb is back where it began.
            if (first.isNull()) {
                first = shown;
            } else if (v != 0) {
                EXPECT_FALSE(shown == first) << "the thumb moved to " << v;
            }
        }
        container->removeEventFilter(&under);
    }
}

TEST(FlatScrollBarLook, ADisabledBarShowsNoThumbWhateverItsRange) {
    orvo::EnsureGuiApplication();
    Form form(FormDesign{u"frmBars", 3000, 4500, {}, {{u"bar", &Make<FlatScrollBar>, -1, 150, 150, 255, 3000, {}}}});
    form.Show();
    Settle();
    FlatScrollBar& bar = form.Get<FlatScrollBar>(u"bar");
    struct Range {
        long max, largeChange, value;
    };
    // `disabled` keeps the first round's picture for all later rounds, while `enabled` holds that
    // of the round before.
    QImage disabled, enabled;
    for (const Range& r : {Range{20, 4, 0}, Range{3, 1, 2}, Range{500, 100, 250}}) {
        // The round before left the bar disabled. Max goes before Value so that the value lies in
        // the range when set: 250 in the last round is above the earlier Max of 3.
        bar.Enabled(true);
        bar.Max(r.max);
        bar.LargeChange(r.largeChange);
        bar.Value(r.value);
        Settle();
        const QImage on = orvo_test::ShownOnScreen(form.Window(), bar.Widget());
        bar.Enabled(false);
        Settle();
        const auto [shown, fresh] = OnScreenAndFresh(form, bar);
        ASSERT_FALSE(shown.isNull());
        EXPECT_TRUE(shown == fresh) << "max " << r.max;
        EXPECT_FALSE(shown == on) << "max " << r.max << ": the thumb went";
        // The first round compares this picture with itself; the check tells from the second round
        // on.
        if (disabled.isNull()) disabled = shown;
        EXPECT_TRUE(shown == disabled) << "max " << r.max;
        // Only neighbouring rounds are compared: Max 20 with 3, then 3 with 500.
        if (!enabled.isNull()) {
            EXPECT_FALSE(on == enabled) << "max " << r.max << ": an enabled thumb follows its range";
        }
        enabled = on;
    }
}
