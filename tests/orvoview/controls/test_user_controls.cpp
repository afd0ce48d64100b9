// The user controls on a host form: the panel's caption placement and
// Resize, the panel on screen after caption changes, the separator's forced thickness, persistence that writes no
// defaults, the window/level bar's mouse input, and the side bar's layout,
// faces, hover frame and clicks under synthetic mouse input at 15, 12 and
// 10 twips per pixel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QMouseEvent>
#include <QThread>
#include <QWidget>

#include <string>
#include <vector>

#include "controls_support.h"
#include "orvoview/controls/V3DLine.h"
#include "orvoview/controls/VGrayLevel.h"
#include "orvoview/controls/VLabel.h"
#include "orvoview/controls/VOutlook.h"
#include "orvoview/controls/VPanel.h"
#include "platform/forms/ControlRef.h"
#include "platform/forms/Screen.h"
#include "support/qt/ScreenShown.h"

using namespace orvoview;
using namespace orvo::forms;

namespace {

class frmHost : public Form {
public:
    frmHost()
        : Form(FormDesign{u"frmHost",
                          9000,
                          7000,
                          {{u"ScaleMode", vbPixels}},
                          {{u"VPanel1", &Make<VPanel>, -1, 150, 150, 1500, 450, {}},
                           {u"VLabel1", &Make<VLabel>, -1, 150, 900, 1500, 450, {}},
                           {u"V3DLine1", &Make<V3DLine>, -1, 150, 1500, 4080, 165, {}},
                           {u"V3DLine2", &Make<V3DLine>, -1, 150, 1800, 4080, 165, {}},
                           {u"VGrayLevel1", &Make<VGrayLevel>, -1, 150, 2100, 3000, 300, {}}}}) {}
    Ctl<VPanel> VPanel1{this, u"VPanel1"};
    Ctl<VLabel> VLabel1{this, u"VLabel1"};
    Ctl<V3DLine> V3DLine1{this, u"V3DLine1"};
    Ctl<V3DLine> V3DLine2{this, u"V3DLine2"};
    Ctl<VGrayLevel> VGrayLevel1{this, u"VGrayLevel1"};
};

void Send(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

}  // namespace

TEST(VPanel, CaptionPlacementAndResize) {
    EXPECT_EQ(PanelCaptionX(1, 100, 40), 59);
    EXPECT_EQ(PanelCaptionX(2, 100, 40), 30);
    EXPECT_EQ(PanelCaptionX(0, 100, 40), 1);
    EXPECT_EQ(PanelCaptionX(7, 100, 40), 0);
    EXPECT_EQ(PanelCaptionX(2, 100, 41), 30);  // 29.5 to even

    Screen().SetLogicalDpiForTesting(96);
    auto host = New<frmHost>();
    host->Show();
    VPanel& panel = *host->VPanel1;
    panel.InitProperties();
    int resizes = 0;
    panel.Resize += [&] { ++resizes; };
    panel.Caption(u"Patient");
    ASSERT_TRUE(panel.Label1().Visible());
    const float w = panel.Label1().Width();
    EXPECT_EQ(panel.ScaleWidth(), 100);
    panel.Alignment(1);
    EXPECT_EQ(panel.Label1().Left(), PanelCaptionX(1, 100, w));
    panel.Alignment(2);
    EXPECT_EQ(panel.Label1().Left(), PanelCaptionX(2, 100, w));
    panel.Alignment(9);
    EXPECT_EQ(panel.Label1().Left(), 0);
    EXPECT_NEAR(panel.Label1().Top(), (panel.ScaleHeight() - panel.Label1().Height()) / 2, 0.1);  // kept in twips
    // A bigger font re-centres the caption vertically.
    StdFont big = panel.Font();
    big.Size = 14;
    panel.Font(big);
    EXPECT_NEAR(panel.Label1().Top(), (panel.ScaleHeight() - panel.Label1().Height()) / 2, 0.1);  // kept in twips
    const int before = resizes;
    panel.Caption({});
    EXPECT_FALSE(panel.Label1().Visible());
    EXPECT_EQ(resizes, before + 1);  // the layout still reports
    // The panel's own right-button press reaches the host; none from the caption.
    std::vector<int> downs;
    host->VPanel1.On(&VPanel::MouseDown, [&](int16_t b, int16_t, float, float) { downs.push_back(b); });
    Send(panel.Widget(), QEvent::MouseButtonPress, {5, 5}, Qt::RightButton, Qt::RightButton);
    EXPECT_EQ(downs, (std::vector<int>{2}));
    host->Unload();
}

// A caption change reports a layout only when the caption shows, hides, moves or
// changes size: the same letters in another order (no kerning) fit where they were.
TEST(VPanel, CaptionOfTheSameSizeReportsNoLayout) {
    auto host = New<frmHost>();
    host->Show();
    VPanel& panel = *host->VPanel1;
    panel.InitProperties();
    panel.Alignment(2);
    int resizes = 0;
    panel.Resize += [&] { ++resizes; };
    const struct {
        const char16_t* caption;
        bool reported;
    } steps[] = {{u"Image: 12", true},   {u"Image: 21", false}, {u"Image: 213", true}, {u"Image: 312", false},
                 {u"Image: 312", false}, {u"", true},           {u"", false},          {u"Image: 1", true}};
    for (const auto& step : steps) {
        const int before = resizes;
        panel.Caption(step.caption);
        EXPECT_EQ(resizes - before, step.reported ? 1 : 0) << orvo::forms::ToUtf8(step.caption);
        EXPECT_EQ(panel.Label1().Visible(), *step.caption != 0);
        if (panel.Label1().Visible()) {
            EXPECT_EQ(panel.Label1().Left(), PanelCaptionX(2, panel.ScaleWidth(), panel.Label1().Width()));
        }
    }
    host->Unload();
}

// A caption change repaints the caption and what it uncovers, not the whole
// panel: the screen must still show what a whole fresh drawing of the panel shows.
TEST(VPanel, CaptionChangesLeaveThePanelAsAWholeDrawingOfIt) {
    auto host = New<frmHost>();
    host->Show();
    VPanel& panel = *host->VPanel1;
    panel.InitProperties();
    auto settle = [] { orvo_test::SettlePaints(); };
    auto onScreen = [&] { return orvo_test::ShownOnScreen(host->Window(), panel.Widget()); };
    const struct {
        int16_t alignment;
        const char16_t* caption;
    } steps[] = {{2, u"Patient"}, {2, u"A much longer caption"},
                 {2, u"Short"},   {2, u""},
                 {1, u"Back"},    {1, u"Back again"},
                 {0, u"W"},       {0, u"Wide"}};
    for (const auto& step : steps) {
        if (panel.Alignment() != step.alignment) panel.Alignment(step.alignment);
        settle();
        panel.Caption(step.caption);
        settle();
        EXPECT_EQ(onScreen(), orvo_test::FreshDrawing(panel.Widget())) << orvo::forms::ToUtf8(step.caption);
    }
    host->Unload();
}

TEST(VPanel, PropertiesRoundTripWithoutDefaults) {
    auto host = New<frmHost>();
    host->Show();
    VPanel& panel = *host->VPanel1;
    panel.ReadProperties(PropertyBag{});
    PropertyBag empty = panel.WriteProperties();
    EXPECT_TRUE(empty.Values().empty());  // every value read as its default writes nothing
    panel.Caption(u"Exam");
    panel.Alignment(1);
    panel.Border(0);
    EXPECT_EQ(panel.ChangedProperties(), (std::vector<String>{u"Caption", u"Alignment", u"Border"}));
    const PropertyBag bag = panel.WriteProperties();
    EXPECT_EQ(bag.Values().size(), 3u);
    VPanel& again = *host->VPanel1;
    again.ReadProperties(PropertyBag{});
    again.ReadProperties(bag);
    EXPECT_EQ(again.Alignment(), 1);
    EXPECT_EQ(again.Border(), 0);
    EXPECT_EQ(again.Caption(), u"Exam");
    again.Alignment(again.Alignment());
    EXPECT_EQ(again.Label1().Left(), PanelCaptionX(1, again.ScaleWidth(), again.Label1().Width()));
    host->Unload();
}

// A host (the viewer's colour scheme) sets the frames by name: each reaches the
// control, reads back by name, and a name neither control has still raises.
TEST(VPanel, FramePropertiesByNameAsTheGrayBarTakesThem) {
    auto host = New<frmHost>();
    host->Show();
    VPanel& panel = *host->VPanel1;
    VGrayLevel& bar = *host->VGrayLevel1;
    panel.SetProperty(u"Border", Value(0L));
    panel.SetProperty(u"bordercolor", Value(long(0x4E4E4E)));
    panel.SetProperty(u"BackColor", Value(long(0x808080)));
    EXPECT_EQ(panel.Border(), 0);
    EXPECT_EQ(panel.BorderColor(), OLE_COLOR(0x4E4E4E));
    EXPECT_EQ(panel.BackColor(), OLE_COLOR(0x808080));
    EXPECT_EQ(panel.GetProperty(u"BORDER").AsLong(), 0);
    EXPECT_EQ(panel.GetProperty(u"BorderColor").AsLong(), 0x4E4E4E);
    bar.SetProperty(u"BorderColor", Value(long(0x202020)));
    bar.SetProperty(u"Border", Value(3L));
    EXPECT_EQ(bar.BorderColor(), OLE_COLOR(0x202020));
    EXPECT_EQ(bar.Border(), 3);
    EXPECT_EQ(bar.GetProperty(u"BorderColor").AsLong(), 0x202020);
    EXPECT_EQ(bar.GetProperty(u"Border").AsLong(), 3);
    EXPECT_THROW(panel.SetProperty(u"NoSuchThing", Value(1L)), RuntimeError);
    EXPECT_THROW(bar.GetProperty(u"Caption"), RuntimeError);
    host->Unload();
}

TEST(V3DLine, KeepsItself30TwipsThick) {
    Screen().SetLogicalDpiForTesting(96);
    auto host = New<frmHost>();
    host->Show();
    V3DLine& h = *host->V3DLine1;
    EXPECT_EQ(h.HeightTwips(), 30);
    EXPECT_EQ(h.WidthTwips(), 4080);
    EXPECT_EQ(h.Line1(0).Y1(), 15);  // the light line one pixel below the dark one
    EXPECT_EQ(h.Line1(1).Y1(), 0);
    V3DLine& v = *host->V3DLine2;
    v.Orientation(1);
    EXPECT_EQ(v.WidthTwips(), 30);
    EXPECT_EQ(v.HeightTwips(), 30);                          // it was made horizontal first
    v.Move(kKeep, kKeep, kKeep, 165.0f * 1 / 15 * 15 / 15);  // the host's scale is pixels: 11 pixels
    EXPECT_EQ(v.WidthTwips(), 30);
    EXPECT_EQ(v.HeightTwips(), 165);
    PropertyBag bag = v.WriteProperties();
    EXPECT_EQ(bag.ReadProperty(u"Orientation", 0).AsLong(), 1);
    EXPECT_TRUE(h.WriteProperties().Values().empty());
    host->Unload();
}

TEST(VGrayLevel, DefaultsPersistenceAndMouseDrags) {
    Screen().SetLogicalDpiForTesting(96);
    auto host = New<frmHost>();
    host->Show();
    VGrayLevel& bar = *host->VGrayLevel1;
    bar.InitProperties();
    EXPECT_EQ(bar.State().InnerRight, 200 - 1 - 1);
    EXPECT_TRUE(bar.WriteProperties().Values().size() == 2u);  // new bars: grey back colour, black frame
    std::vector<std::pair<float, float>> events;
    host->VGrayLevel1.On(&VGrayLevel::NewWindow, [&](float& w, float& c) { events.push_back({w, c}); });
    bar.SetLowHigh(64, 192);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(bar.WindowWidth(), 128);
    // A drag of the window by synthetic mouse input moves the centre, one event per step.
    QWidget* w = bar.Widget();
    const int x1 = bar.State().X1, x2 = bar.State().X2;
    Send(w, QEvent::MouseButtonPress, {100, 10}, Qt::LeftButton, Qt::LeftButton);
    Send(w, QEvent::MouseMove, {110, 10}, Qt::NoButton, Qt::LeftButton);
    Send(w, QEvent::MouseButtonRelease, {110, 10}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(bar.State().X1, x1 + 10);
    EXPECT_EQ(bar.State().X2, x2 + 10);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].first, 128);
    // Disabled: the mouse moves nothing.
    bar.Enabled(false);
    Send(w, QEvent::MouseButtonPress, {120, 10}, Qt::LeftButton, Qt::LeftButton);
    Send(w, QEvent::MouseMove, {140, 10}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(events.size(), 2u);
    // Round trip: only what differs from the defaults is written, and reads back.
    PropertyBag bag = bar.WriteProperties();
    EXPECT_FALSE(bag.Contains(u"Border"));
    EXPECT_TRUE(bag.Contains(u"X1"));
    EXPECT_EQ(bag.ReadProperty(u"Low", 0).AsLong(), bar.Low());
    host->Unload();
}

// The bar repaints only when an edge moves; the screen must show what a fresh
// drawing shows after every window, including one set twice and the full range.
TEST(VGrayLevel, ScreenFollowsEveryNewWindow) {
    auto host = New<frmHost>();
    host->Show();
    VGrayLevel& bar = *host->VGrayLevel1;
    bar.InitProperties();
    auto settle = [] { orvo_test::SettlePaints(); };
    auto onScreen = [&] { return orvo_test::ShownOnScreen(host->Window(), bar.Widget()); };
    const std::pair<int, int> windows[] = {{64, 192}, {64, 192}, {10, 40}, {0, 256}, {0, 256}, {200, 250}};
    for (const auto& [low, high] : windows) {
        bar.SetLowHigh(low, high);
        settle();
        EXPECT_EQ(onScreen(), orvo_test::FreshDrawing(bar.Widget())) << low << "-" << high;
    }
    host->Unload();
}

namespace {

class frmBar : public Form {
public:
    frmBar()
        : Form(FormDesign{u"frmBar", 9000, 9000, {}, {{u"VOutlook1", &Make<VOutlook>, -1, 0, 0, 1500, 9000, {}}}}) {
        VOutlook1.On(&VOutlook::Click, [this](int16_t& b) { clicks.push_back(b); });
    }
    Ctl<VOutlook> VOutlook1{this, u"VOutlook1"};
    std::vector<int> clicks;

    // As the main window does at its load.
    VOutlook& LoadBar() {
        VOutlook& bar = *VOutlook1;
        PropertyBag design;
        design.WriteProperty(u"BackColor", long(7366760), long(vbButtonFace));
        bar.ReadProperties(design);
        bar.LogOffVisible(false);
        bar.ImportDicoms(true);
        bar.ImportDicoms(false);
        bar.ConnectVisible(false);
        bar.ConnectVisible(false);
        return bar;
    }
};

QImage Face(PictureBox& b) { return b.Image().Image()->copy(); }

}  // namespace

TEST(VOutlook, LayoutAndFacesAtThreeDensities) {
    struct Case {
        int dpi;
        int canvas;
        int icon;
    };
    for (const Case& c : {Case{96, 76, 32}, Case{120, 94, 40}, Case{144, 111, 48}}) {
        Screen().SetLogicalDpiForTesting(c.dpi);
        auto f = New<frmBar>();
        f->Show();
        VOutlook& bar = f->LoadBar();
        EXPECT_EQ(bar.ButtonWidth, c.canvas) << c.dpi;
        EXPECT_EQ(bar.SlotDepth(), 6);  // ConnectVisible False twice lowers it once
        EXPECT_EQ(bar.Slots(), (SlotTable{0, 1, 2, 4, -1, -1, -1}));
        EXPECT_EQ(bar.BackColor(), kOutlookBackColor);
        const float H = bar.cmdButton(0).Height();
        EXPECT_EQ(bar.cmdButton(0).Top(), 3);
        EXPECT_EQ(bar.cmdButton(1).Top(), H + 3);
        EXPECT_EQ(bar.cmdButton(2).Top(), 2 * H + 3);
        EXPECT_EQ(bar.cmdButton(0).Left(), 3);  // not maximised: L = -1
        EXPECT_FALSE(bar.cmdButton(4).Visible());
        EXPECT_FALSE(bar.cmdButton(kLogOffButton).Visible());
        EXPECT_EQ(bar.cmdButton(kExitButton).Top(), RoundHalfEven(bar.ScaleHeight() - H - 2));
        EXPECT_EQ(bar.ButtonBottom(1), RoundHalfEven(2 * H + 3));
        EXPECT_EQ(bar.cmdButton(0).Tag(), u"Patient");
        EXPECT_EQ(bar.cmdButton(3).Tag(), u"Import//Dicoms");
        // The face: the icon's block at (x, y) is no longer the bar's colour.
        const QImage face = Face(bar.cmdButton(1));
        ASSERT_FALSE(face.isNull());
        const int x = RoundHalfEven((c.canvas - c.icon) / 2.0);
        int painted = 0;
        for (int yy = 4; yy < 4 + c.icon && yy < face.height(); ++yy)
            for (int xx = x; xx < x + c.icon && xx < face.width(); ++xx)
                painted += (face.pixel(xx, yy) & 0xFFFFFF) != 0x686870;
        EXPECT_GT(painted, c.icon * c.icon / 8) << c.dpi;
        f->Unload();
    }
    Screen().SetLogicalDpiForTesting(96);
}

TEST(VOutlook, HoverFrameClickAndNoClickCases) {
    Screen().SetLogicalDpiForTesting(96);
    auto f = New<frmBar>();
    f->Show();
    VOutlook& bar = f->LoadBar();
    PictureBox& b1 = bar.cmdButton(1);
    const QImage plain = Face(b1);
    QWidget* w = b1.Widget();
    Send(w, QEvent::MouseMove, {10, 10}, Qt::NoButton, Qt::NoButton);
    EXPECT_NE(Face(b1), plain);  // the hover frame
    EXPECT_EQ(bar.Mouse().HotButton(), 1);
    // Press, leave, release outside: no Click, the frame goes on leaving.
    Send(w, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
    Send(w, QEvent::MouseMove, {200, 10}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(Face(b1), plain);
    Send(w, QEvent::MouseButtonRelease, {200, 10}, Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(f->clicks.empty());
    // A right click raises nothing.
    Send(w, QEvent::MouseMove, {10, 10}, Qt::NoButton, Qt::NoButton);
    Send(w, QEvent::MouseButtonPress, {10, 10}, Qt::RightButton, Qt::RightButton);
    Send(w, QEvent::MouseButtonRelease, {10, 10}, Qt::RightButton, Qt::NoButton);
    EXPECT_TRUE(f->clicks.empty());
    EXPECT_NE(Face(b1), plain);  // the frame stays
    // A left click: Click(1), the frame stays until the feedback timer ticks.
    Send(w, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
    Send(w, QEvent::MouseButtonRelease, {10, 10}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(f->clicks, (std::vector<int>{1}));
    EXPECT_TRUE(bar.Timer1().Enabled());
    EXPECT_EQ(bar.Timer1().Interval(), 100);
    for (int i = 0; i < 200 && bar.Timer1().Enabled(); ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    EXPECT_FALSE(bar.Timer1().Enabled());
    EXPECT_EQ(Face(b1), plain);
    f->Unload();
}
