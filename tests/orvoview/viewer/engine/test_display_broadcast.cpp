// The view property broadcast between viewer windows: which windows and
// cells a key reaches under the sender's and the receivers' options, the
// echo guards, and a receiver that fails while the later ones still receive.
#include "orvoview/viewer/engine/BroadcastWindows.h"
#include "display_support.h"

namespace {

using namespace display_test;
using orvoview::viewer::PropertyValue;

struct Broadcast : ::testing::Test {
    MemorySettings store;
    ErrorBox box;
    FakeHandles handles;
    Registry registry;
    std::vector<std::unique_ptr<Engine>> engines;

    Engine& Open(const String& tag = {}) {
        engines.push_back(
            std::make_unique<Engine>(handles, &registry, FourImages(), tag, std::vector<int32_t>{16, 8, 16, 16}));
        return *engines.back();
    }
    void TearDown() override {
        engines.clear();
        ExpectClean(handles);
    }
    // Window widths of cells 1..4.
    static std::vector<float> Widths(Engine& e) {
        std::vector<float> w;
        for (int i = 1; i <= 4; ++i) w.push_back(e.Cell(i).ww);
        return w;
    }
};

TEST_F(Broadcast, WidthCenterReachesWindowsAndCellsByOptionGroupAndBitCount) {
    struct Case {
        const char* name;
        int senderOption, receiverOption;
        String thirdTag;  // a window of another group
        bool synchro;
        std::vector<float> sender, receiver, third;
        bool barShown;
    };
    const float o = 400, n = 1000;  // old and new width
    const Case cases[] = {
        // Source cell 3 (series 2, 16-bit).
        {"all: every 16-bit cell, other groups too",
         kAll,
         kAll,
         u"2",
         false,
         {n, o, n, n},
         {n, o, n, n},
         {n, o, n, n},
         true},
        {"receiver's own option decides its walk",
         kAll,
         kSeries,
         u"2",
         false,
         {n, o, n, n},
         {o, o, n, n},
         {o, o, n, n},
         true},
        {"receiver with Selected: its cell 3 only",
         kAll,
         kSelected,
         u"2",
         false,
         {n, o, n, n},
         {o, o, n, o},
         {o, o, o, o},
         true},
        {"series: same series, not another group",
         kSeries,
         kSeries,
         u"2",
         false,
         {o, o, n, n},
         {o, o, n, n},
         {o, o, o, o},
         true},
        {"series with synchronised level",
         kSeries,
         kSeries,
         u"2",
         true,
         {o, o, n, n},
         {o, o, n, n},
         {o, o, n, n},
         true},
        {"selected: the sender's cell alone",
         kSelected,
         kAll,
         u"",
         false,
         {o, o, n, o},
         {o, o, o, o},
         {o, o, o, o},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine& a = Open();
        Engine& b = Open();
        Engine& t = Open(c.thirdTag);
        for (Engine* e : {&a, &b, &t})
            for (int i = 1; i <= 4; ++i) e->Cell(i).ww = o;
        a.options.selected = c.senderOption;
        b.options.selected = c.receiverOption;
        t.options.selected = c.receiverOption;
        a.Display().pSynchroLevelWidth = c.synchro;
        int16_t index = 3;
        a.Display().SetProperty(u"WidthCenter", index, double(n), 50.0);
        EXPECT_EQ(Widths(a), c.sender);
        EXPECT_EQ(Widths(b), c.receiver);
        EXPECT_EQ(Widths(t), c.third);
        EXPECT_EQ(a.bar.calls > 0, c.barShown) << "ShowLevelWidth runs only when the key went out";
        EXPECT_TRUE(box.shown.empty());
        engines.clear();
        registry.open.clear();
    }
}

TEST_F(Broadcast, KeysOutsideTheWidthTable) {
    Engine& a = Open();
    Engine& b = Open();
    Engine& other = Open(u"2");

    // "zoom" goes out with Selected too; each window zooms by its own option.
    a.options.selected = kSelected;
    b.options.selected = kAll;
    other.options.selected = kAll;
    int16_t index = 2;
    a.Display().SetProperty(u"zoom", index, 5.0, 6.0, 2.0);
    EXPECT_EQ(a.Cell(1).zoom, 1.0f);
    EXPECT_EQ(b.Cell(4).zoom, 2.0f);
    EXPECT_EQ(b.Cell(4).panX, 5);
    EXPECT_EQ(other.Cell(1).zoom, 1.0f) << "Selected keeps another group out";

    // "pan" with Value3 1: the sender's own panned cell pans again; Index becomes 0.
    a.options.selected = kAll;
    index = 2;
    a.Cell(2).panX = 99;
    a.Display().SetProperty(u"pan", index, 7.0, 8.0, 1.0);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(a.Cell(2).panX, 7);
    EXPECT_EQ(a.Cell(1).panX, 7);
    EXPECT_EQ(other.Cell(3).panY, 8);

    // "optall" presses the option of windows of another group only, without echo.
    int16_t none = 0;
    a.Display().SetProperty(u"optall", none, 2.0);
    EXPECT_EQ(b.options.selected, kAll);
    EXPECT_EQ(other.options.selected, kSeries);
    EXPECT_FALSE(other.view->pDoNotSendEvent);

    // "grayleveldefault": the sender's series in every window of the group (All here).
    for (Engine* e : {&a, &b}) e->Record(3).TempWW = e->Record(1).TempWW = 7;
    a.options.selected = kSeries;
    b.options.selected = kSeries;
    index = 3;
    a.Display().SetProperty(u"grayleveldefault", index, 0.0);
    for (Engine* e : {&a, &b}) {
        EXPECT_EQ(e->Record(3).TempWW, 400) << "series 2 reset";
        EXPECT_EQ(e->Record(1).TempWW, 7) << "series 1 kept";
    }
    // ... and with Selected, the sender's active cell alone.
    a.options.selected = kSelected;
    a.Record(1).TempWW = b.Record(1).TempWW = 7;
    index = 1;
    a.Display().SetProperty(u"grayleveldefault", index, 0.0);
    EXPECT_EQ(a.Record(1).TempWW, 400);
    EXPECT_EQ(b.Record(1).TempWW, 7);

    // "labeler": the labeler tool everywhere, and the program's labels in every cell.
    auto loads = [&] { return a.view->labelerLoads + b.view->labelerLoads; };
    a.Display().SetProperty(u"labeler", none, 1025.0, 46.0);
    EXPECT_NE(other.Cell(4).tool, 1025) << "Selected keeps another group out";
    for (Engine* e : {&a, &b}) {
        EXPECT_EQ(e->Cell(4).tool, 1025);
        EXPECT_EQ(e->Display().ToolButton(), 46);
        EXPECT_EQ(e->Cell(1).labeler, e->view->View().LabelerText());
        EXPECT_EQ(e->Cell(3).labeler, e->Cell(1).labeler);
    }
    EXPECT_EQ(loads(), 2);
    a.Display().SetProperty(u"labeler", none, 1025.0, 46.0);
    EXPECT_EQ(loads(), 2) << "the labels are there already";

    // "reloadallimage" and "cmdmove" run in the receivers without a report.
    a.options.selected = kAll;
    index = 1;
    a.Display().SetProperty(u"reloadallimage", index, 0.0);
    a.Display().SetProperty(u"cmdmove", none, 0.0);

    // A key not in the table, and "filtermeasure", do nothing anywhere.
    a.Display().SetProperty(u"nosuchkey", none, 1.0);
    a.Display().SetProperty(u"filtermeasure", none, 0.0);
    EXPECT_TRUE(box.shown.empty());
}

TEST_F(Broadcast, ToolFromInsideSetActiveToolReachesNoWindow) {
    Engine& a = Open();
    Engine& b = Open();
    // The button's click handler broadcasts "tool", as the toolbar does.
    int sent = 0;
    a.toolbar.onPress = [&](int32_t button, bool down) {
        if (!down) return;
        ++sent;
        int16_t none = 0;
        a.Display().SetProperty(u"tool", none, 1020.0, double(button));
    };
    a.Display().SetActiveTool(10, 1020);
    EXPECT_EQ(sent, 1);
    EXPECT_EQ(a.Cell(1).tool, 1020);
    EXPECT_NE(b.Cell(1).tool, 1020) << "the echo went out";
    EXPECT_FALSE(a.Display().SettingTool());
    EXPECT_EQ(a.Display().ToolButton(), 10);
    EXPECT_EQ(a.Display().LastToolButton(), 10);

    // A broadcast "tool" reaches every window; buttons 45 and 20 leave the tool buttons, 16 the last one.
    a.toolbar.onPress = nullptr;
    struct Case {
        int16_t button;
        int32_t toolButton, lastButton;
    } cases[] = {{40, 40, 40}, {45, 40, 40}, {20, 40, 40}, {16, 16, 40}};
    for (const Case& c : cases) {
        int16_t none = 0;
        a.Display().SetProperty(u"tool", none, 1022.0, double(c.button));
        EXPECT_EQ(b.Display().ToolButton(), c.toolButton) << c.button;
        EXPECT_EQ(b.Display().LastToolButton(), c.lastButton) << c.button;
        EXPECT_EQ(b.Display().PressedButton(), c.button);
        EXPECT_TRUE(b.toolbar.down[c.button]);
        EXPECT_EQ(b.Cell(2).tool, 1022);
    }
}

TEST_F(Broadcast, ZoomEventsRaisedByTheBroadcastAreNotSentAgain) {
    Engine& a = Open();
    Engine& b = Open();
    for (Engine* e : {&a, &b})
        for (int i = 1; i <= 4; ++i) {
            e->Cell(i).onZoomChanged = [e, i](float z) { e->Display().VImage1_ZoomChanged(int16_t(i), z); };
            e->Cell(i).zoomSets = 0;
        }
    // A user zoom in a's cell 2: one broadcast, every cell zoomed once, no echo.
    a.Cell(2).FakeCell::SetZoom(3.0f);
    a.Display().VImage1_ZoomChanged(2, 3.0f);
    for (Engine* e : {&a, &b})
        for (int i = 1; i <= 4; ++i) {
            EXPECT_EQ(e->Cell(i).zoom, 3.0f);
            EXPECT_EQ(e->Cell(i).zoomSets, 1) << "cell " << i;
        }
}

TEST_F(Broadcast, AFailingReceiverIsReportedAndTheLaterWindowsStillReceive) {
    Engine& a = Open();
    Engine& b = Open();
    Engine& c = Open();
    b.Cell(2).fail = true;
    int16_t none = 0;
    a.Display().SetProperty(u"showtoptext", none, -1.0);
    EXPECT_TRUE(a.Cell(1).showTopText);
    EXPECT_TRUE(c.Cell(1).showTopText) << "the window after the failing one";
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_NE(box.shown[0].find(u"380"), String::npos);
    for (Engine* e : {&a, &b, &c}) EXPECT_FALSE(e->view->pDoNotSendEvent);
    EXPECT_EQ(orvo::forms::Err().Number, 0);

    // A value that is no number fails in each receiver alone.
    box.shown.clear();
    b.Cell(2).fail = false;
    int16_t index = 1;
    a.Display().SetProperty(u"zoom", index, String(u"left"), 1.0, 2.0);
    EXPECT_EQ(box.shown.size(), 3u);
    // A closed window is passed over.
    registry.open.erase(registry.open.begin() + 1);
    c.Cell(1).stretch = false;
    a.Display().SetProperty(u"stretch", index, 0.0);
    EXPECT_TRUE(c.Cell(1).stretch);
}

TEST_F(Broadcast, CheckSeriesAndRefreshOverlayStayInsideTheirGroup) {
    Engine& a = Open();
    Engine& other = Open(u"2");
    auto& received = other.view->overlays;
    a.options.selected = kAll;
    a.Record(3).DirtyOverlay = true;
    a.Record(3).Overlay = std::vector<uint8_t>{1, 2};
    a.Record(3).CalibrationID = 2;
    // The window switched to series 2 tells the other group's windows; none here is.
    a.Display().CheckSeriesForForm(2, u"2");
    EXPECT_TRUE(a.view->overlays.empty()) << "the sender's own group is not the one named";
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], std::make_tuple(int16_t(0), 3, 2));
    received.clear();
    a.Display().CheckSeriesForForm(9, u"2");  // a series the window does not hold
    EXPECT_TRUE(received.empty());
    int16_t none = 0;
    a.Display().SetProperty(u"checkseries", none, 2.0);  // reaches only the other group
    EXPECT_EQ(received.size(), 0u) << "the other window holds no dirty overlay of series 2";
    EXPECT_TRUE(a.view->overlays.empty());
}

TEST(BroadcastWindowList, OpeningOrderTagsAndAWindowClosedDuringTheWalk) {
    MemorySettings store;
    ErrorBox box;
    FakeHandles handles;
    orvoview::viewer::BroadcastWindows windows;
    {
        Engine a(handles, &windows, FourImages()), b(handles, &windows, FourImages()),
            c(handles, &windows, FourImages());
        for (Engine* e : {&a, &b, &c}) windows.Add(*e->view);
        windows.Add(*a.view);  // again: it moves to the end
        std::vector<frmView*> order;
        for (const auto& w : windows.OpenViewers()) order.push_back(w.view);
        EXPECT_EQ(order, (std::vector<frmView*>{b.view.get(), c.view.get(), a.view.get()}));
        EXPECT_THROW(windows.CallByName(a.view.get(), u"ActionToAll", {}), orvo::forms::RuntimeError);

        // The second window, receiving, closes the third: it receives nothing more.
        std::vector<frmView*> received;
        for (Engine* e : {&a, &b, &c})
            e->view->onToolPosition = [&received, &windows, &c, e] {
                received.push_back(e->view.get());
                if (received.size() == 1) windows.Remove(*c.view);
            };
        int16_t none = 0;
        b.Display().SetProperty(u"showtoolbar", none, -1.0);
        EXPECT_EQ(received, (std::vector<frmView*>{b.view.get(), a.view.get()}));

        // Another group: a tag of its own keeps "widthcenter" with Series out.
        windows.SetTag(*a.view, u"2");
        b.options.selected = kSeries;
        a.Cell(1).ww = 1;
        int16_t index = 1;
        b.Display().SetProperty(u"widthcenter", index, 700.0, 20.0);
        EXPECT_EQ(b.Cell(1).ww, 700);
        EXPECT_EQ(a.Cell(1).ww, 1);
        EXPECT_TRUE(box.shown.empty());
    }
    ExpectClean(handles);
}

}  // namespace
