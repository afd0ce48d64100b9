// The window's load and close sequences, display modes and colours on the
// cell engine with fake cells: the first page, the default tool (and a
// stored tool that is no tool), the stored selection, what closing writes
// into a temporary registry, the frame-rate choice, colours and shading.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "toolbar_support.h"
#include "orvoview/core/mdlSettings.h"
#include "orvoview/core/mdlWinApi.h"
#include "orvoview/viewer/engine/viewer_support.h"
#include "orvoview/viewer/form/frmViewerCommands.h"
#include "support/FakeCell.h"
#include "support/RegistryScope.h"

namespace {

using namespace toolbar_test;
using orvo_test::FakeCell;
using orvo_test::FakeHandles;
using orvoview::clsImages;
using viewer_test::ImageSpec;

// Runs the viewer's commands on fake cells, buttons, menus and timers, and checks what loading,
// closing, display modes and colouring leave in those fakes and in a temporary registry. Open
// gathers the fakes into parts, builds the view and ends in ShowMe, so a setting that loading
// should read must be stored before Open is called. The view works through raw pointers to the
// fixture's fakes, so it has to be destroyed before the cells are. The form and colour recorders
// keep what they are told under a text key, which the tests then look up.
struct RecordingForm : IFormControls {
    std::vector<std::string> log;
    int32_t option = -1;
    // The starting geometry that loading reads and changes. A control not listed here gets a
    // default Box on its first lookup, so a test that relies on a size needs its entry in this
    // map.
    std::map<std::string, Box> boxes{
        {"cmdSave", {100, 10, 80, 25}}, {"cmdClose", {190, 10, 80, 25}}, {"VPanel1(8)", {1100, 0, 180, 1000}}};
    std::map<std::string, String> texts{{"cmdClose", u"&Close"}};
    // A negative index means a control outside any array: "cmdClose" with -1 stays "cmdClose",
    // while "VPanel1" with 8 becomes "VPanel1(8)".
    static std::string Key(const String& c, int32_t i) { return U8(c) + (i >= 0 ? "(" + std::to_string(i) + ")" : ""); }
    void SetVisible(const String& c, int32_t i, bool on) override {
        log.push_back(Key(c, i) + (on ? " shown" : " hidden"));
    }
    void SetEnabled(const String& c, int32_t i, bool on) override { log.push_back(Key(c, i) + (on ? " on" : " off")); }
    Box Geometry(const String& c, int32_t i) override { return boxes[Key(c, i)]; }
    void Move(const String& c, int32_t i, const Box& b) override { boxes[Key(c, i)] = b; }
    String Text(const String& c, int32_t i) override { return texts[Key(c, i)]; }
    void SetText(const String& c, int32_t i, const String& t) override { texts[Key(c, i)] = t; }
    void SelectOption(int32_t i) override { option = i; }
    void ResetPlayer() override { log.push_back("player reset"); }
    void PlayerOptions() override { log.push_back("player options"); }
    void SetGrayBarRange(int32_t lo, int32_t hi) override {
        log.push_back("graybar " + std::to_string(lo) + ".." + std::to_string(hi));
    }
    Box Client() override { return {0, 0, 1280, 1000}; }
};

// Holds the last value set for each control and property, for example under "VPanel1(3).ForeColor"
// or, with a negative index, "frmView.BackColor". Reading a colour that was never set gives 0.
struct Colours : IColourTargets {
    std::map<std::string, int32_t> v;
    static std::string Key(const String& c, int32_t i, const String& p) {
        return U8(c) + (i >= 0 ? "(" + std::to_string(i) + ")" : "") + "." + U8(p);
    }
    void SetColour(const String& c, int32_t i, const String& p, int32_t value) override { v[Key(c, i, p)] = value; }
    int32_t Colour(const String& c, int32_t i, const String& p) override { return v[Key(c, i, p)]; }
};

// Notes each requested rate before the real SetRateCombo handles it, so a test sees both the
// request and its effect on the rate box. CineSpeed answers with the speed field, which lets a
// test choose the milliseconds per frame.
struct RateRecorder : frmViewerCommands {
    using frmViewerCommands::frmViewerCommands;
    std::vector<float> rates;
    int32_t speed = 0;
    void SetRateCombo(float fps, bool apply) override {
        rates.push_back(fps);
        frmViewerCommands::SetRateCombo(fps, apply);
    }
    int32_t CineSpeed() override { return speed; }
};

struct Viewer : ::testing::Test {
    orvo_test::RegistryScope registry;
    FakeHandles handles;
    orvo_test::FakeDecoder decoder{handles};
    std::vector<std::unique_ptr<FakeCell>> cells;
    std::vector<FakeCommandCell> toolCells = std::vector<FakeCommandCell>(9);
    orvo_test::FakeSlider slider;
    orvo_test::FakeTimer cine, close;
    orvo_test::FakeMenu seriesMenu;
    orvo_test::FakePlayer player;
    FakeButtons buttons;
    FakeSeparators seps;
    FakeMenus menus;
    FakePanel toolbarPanel, colour, width;
    RecordingForm form;
    Colours colours;
    FakeScreen screen;
    FakeCombo zoom, rate;
    clsImages exam;
    orvoview::clsExam header;
    std::unique_ptr<RateRecorder> view;
    int seriesInView = 0;

    void Open(const std::vector<ImageSpec>& images, int32_t n, bool editMode = false) {
        viewer_test::Fill(exam, images);
        // Each file needs an entry here before ShowMe, since the paths exist only as names and
        // nothing is on disk.
        for (const ImageSpec& s : images) decoder.files[s.file] = {512, 512, 16, u"CT"};
        ViewerParts p;
        for (int i = 0; i < 9; ++i) {
            // The nine cells are appended. A test that opens a second view must reset the old view
            // and clear this vector first, or cells[0] would still be a cell of the earlier view.
            // The toolCells are reused as they are and keep their last tool.
            cells.push_back(std::make_unique<FakeCell>(handles));
            p.cells.push_back(cells.back().get());
        }
        p.decoder = &decoder;
        p.makeScratch = [this] { return std::make_unique<FakeCell>(handles); };
        p.slider = &slider;
        p.cineTimer = &cine;
        p.seriesMenu = &seriesMenu;
        p.player = &player;
        p.rate = &rate;
        CommandParts c;
        c.toolbar.buttons = &buttons;
        c.toolbar.menus = &menus;
        c.toolbar.screen = &screen;
        c.toolbar.toolbarPanel = &toolbarPanel;
        c.toolbar.toolsColor = &colour;
        c.toolbar.toolsWidth = &width;
        c.dock.separators = &seps;
        c.dock.toolbar = &toolbarPanel;
        c.dock.toolsColor = &colour;
        c.dock.toolsWidth = &width;
        c.dock.menus = &menus;
        c.dock.screen = &screen;
        c.zoom = &zoom;
        c.form = &form;
        c.colours = &colours;
        c.closeTimer = &close;
        c.showSeriesInView = [this] { ++seriesInView; };
        for (auto& t : toolCells) c.toolCells.push_back(&t);
        view = std::make_unique<RateRecorder>(p, c);
        // The handler goes through view, so it is set only once the view exists, and before ShowMe
        // so that a click made during loading reaches the toolbar.
        buttons.click = [this](int16_t i, bool v) { view->Toolbar().Click(i, v); };
        view->ShowMe(exam, n, editMode, u"P", u"E", u"D", 0, -2, nullptr, false, 0, u"", 0, header, false);
    }
    // Joins the text of every file in the registry folder, so a test can show that a name was
    // written nowhere, whatever key or prefix it might have had.
    std::string Hive() {
        std::string all;
        for (const auto& e : std::filesystem::directory_iterator(registry.path())) {
            std::ifstream in(e.path());
            std::stringstream s;
            s << in.rdbuf();
            all += s.str();
        }
        return all;
    }
    void TearDown() override {
        // The view goes first because it still points at the cells.
        view.reset();
        for (auto& c : cells) c->Clear();
    }
};

// Gives n images numbered from 1, all in series 1; a test that needs more series changes the
// returned specs. The static names live until the program ends, so the pointers outlast the specs
// and the exam.
std::vector<ImageSpec> Stack(int n) {
    // The records keep pointers into it: a deque never moves its strings (a vector
    // would, and short names live inside the string object).
    static std::deque<std::u16string> names;
    std::vector<ImageSpec> out;
    for (int i = 1; i <= n; ++i) {
        names.push_back(u"/img" + orvo::forms::FromUtf8(std::to_string(i)));
        out.push_back({i, 1, 1, orvoview::kFtDicom, false, 400, 40, 1, names.back().c_str()});
    }
    return out;
}

TEST_F(Viewer, TheRequestedImageStartsItsPageAndTheDefaultToolReachesTheCells) {
    Open(Stack(10), 7);
    // KeepImage is the image asked for, Focus the first image of its page: (7 - 1) / 4 gives one
    // full page before it, so the page starts at 1 * 4 + 1 = 5.
    EXPECT_EQ(view->KeepImage(), 7);
    EXPECT_EQ(view->Focus(), 5);  // 2 x 2 pages: 1-4, 5-8
    EXPECT_EQ(cells[0]->Tag(), u"5");
    EXPECT_EQ(cells[3]->Tag(), u"8");
    EXPECT_TRUE(buttons.Value(5)) << "the default tool is pan";
    for (int i = 0; i < 4; ++i) EXPECT_EQ(toolCells[size_t(i)].tool, 1);
    EXPECT_TRUE(buttons.Value(50));
    EXPECT_TRUE(toolbarPanel.visible);
    EXPECT_EQ(view->ToolPosition(), 2);
    EXPECT_FALSE(buttons.Visible(58));
    EXPECT_EQ(buttons.Tag(42), u"Key_42");
    // The mnemonic mark in "&Close" is dropped while loading.
    EXPECT_EQ(form.texts["cmdClose"], u"Close");
    EXPECT_EQ(form.boxes["cmdClose"].Width, 2 * 80 + 60) << "no edit mode: no Save button";
    EXPECT_EQ(form.option, 2);
    EXPECT_EQ(rate.ListCount(), 10);
    EXPECT_EQ(zoom.ListCount(), 8);
    EXPECT_EQ(zoom.List(7), u"Fit ");
}

TEST_F(Viewer, ABadStoredToolAndSelectionFallBack) {
    // Stored before Open because loading reads them. 4321 matches no tool and 7 is no valid
    // selection; the first falls back to pan, the second to 2 without selecting an option on the
    // form.
    orvoview::SettingsSet(orvoview::kStoreUser, orvoview::viewer::kViewSection, u"CTDTool", 4321.0);
    orvoview::SettingsSet(orvoview::kStoreUser, orvoview::viewer::kViewSection, u"CTSelection", 7.0);
    Open(Stack(3), 1);
    EXPECT_TRUE(buttons.Value(5));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(toolCells[size_t(i)].tool, 1) << "the pan tool, not 4321";
    EXPECT_EQ(form.option, -1) << "no option button is touched";
    EXPECT_EQ(view->View().Selection, 2);
}

TEST_F(Viewer, TheStackToolOverSeveralSeriesShowsOneSeriesPerCell) {
    orvoview::SettingsSet(orvoview::kStoreUser, orvoview::viewer::kViewSection, u"CTDTool", 1022.0);
    auto images = Stack(4);
    // Images 3 and 4 move to a second series, which is what makes the stack tool ask for one
    // series per cell.
    images[2].series = images[3].series = 2;
    Open(images, 1);
    EXPECT_TRUE(buttons.Value(40));
    EXPECT_EQ(toolCells[0].tool, 1022);
    EXPECT_EQ(seriesInView, 1);
    view.reset();
    cells.clear();
    exam.Clear();
    Open(Stack(3), 1);  // one series: the cells stay a page of images
    // The counter is not reset between the two views, so a value still at 1 shows that the second
    // one made no call, though the stored tool is the same.
    EXPECT_EQ(seriesInView, 1);
}

TEST_F(Viewer, ClosingStoresTheDefaultToolOnlyForViewingTools) {
    const std::pair<int32_t, bool> cases[] = {{0, true},     {1, true},     {1020, true}, {1022, true},
                                              {1002, false}, {1003, false}, {7, false}};
    for (auto [tool, stored] : cases) {
        // Each case gets its own registry. With a shared one, a tool stored by an earlier case
        // would be read back where -99, the sign that nothing was written, is expected.
        orvo_test::RegistryScope fresh;
        cells.clear();
        exam.Clear();
        Open(Stack(2), 1);
        // Closing takes the tool from the engine's cell, so it is set there and not in toolCells.
        cells[0]->tool = tool;
        view->CloseWindow();
        const auto got =
            orvoview::SettingsGetLong(orvoview::kStoreUser, orvoview::viewer::kViewSection, u"CTDTool", -99);
        EXPECT_EQ(got, stored ? tool : -99) << tool;
        // The default passed here is false, and 0 for the position below, so the expected values
        // can only come from what closing wrote.
        EXPECT_TRUE(
            orvoview::SettingsGetBool(orvoview::kStoreUser, orvoview::viewer::kViewSection, u"CTReferenceLine", false));
        EXPECT_EQ(orvoview::SettingsGetLong(orvoview::kStoreUser, orvoview::viewer::kViewSection, u"ToolsPosition", 0),
                  2);
        // Has to happen before the next round clears the cells this view points to.
        view.reset();
    }
}

TEST_F(Viewer, AVideoViewStoresOnlyItsZoom) {
    Open({{1, 1, 100, orvoview::kFtAvi, false, 0, 0, 1, u"/v.avi"}}, 1);
    EXPECT_TRUE(view->Video());
    EXPECT_EQ(zoom.ListCount(), 4);
    EXPECT_FALSE(buttons.Value(50)) << "no toolbar in a video view";
    for (auto& t : toolCells) EXPECT_EQ(t.tool, 0) << "no default tool";
    EXPECT_EQ(form.option, -1);
    // The last of the four entries; closing stores this index, not a zoom factor.
    EXPECT_EQ(zoom.ListIndex(), 3);
    view->CloseWindow();
    const std::string hive = Hive();
    EXPECT_NE(hive.find("ZoomAVI"), std::string::npos);
    // The names are searched without a modality prefix, so a value stored under any prefix would
    // be found.
    for (const char* absent : {"DTool", "ToolsVisible", "ReferenceLine", "NumViewsX", "FPS"})
        EXPECT_EQ(hive.find(absent), std::string::npos) << absent;
    EXPECT_EQ(orvoview::SettingsGetLong(orvoview::kStoreUser, orvoview::viewer::kViewSection, u"ZoomAVI", -1), 3);
}

// A view opened on a movie reads no protocol; a switch to a stack series
// still lays out at least one cell (the cells' size is divided by it).
TEST_F(Viewer, AVideoViewSwitchedToAStackShowsAtLeastOneCell) {
    Open({{1, 1, 100, orvoview::kFtAvi, false, 0, 0, 1, u"/v.avi"},
          {2, 2, 1, orvoview::kFtDicom, false, 400, 40, 1, u"/img2"},
          {3, 2, 1, orvoview::kFtDicom, false, 400, 40, 1, u"/img3"}},
         1);
    ASSERT_TRUE(view->Video());
    view->ShowSeries(2, 0);
    EXPECT_FALSE(view->Video());
    EXPECT_GE(view->mViewNumX, 1);
    EXPECT_GE(view->mViewNumY, 1);
}

TEST_F(Viewer, EscClosesOnTheTimersTick) {
    Open(Stack(2), 1);
    // A variable, because KeyDown may change the code it is given.
    int16_t key = 27;
    view->Keys().KeyDown(key, 0);
    EXPECT_TRUE(close.enabled);
    EXPECT_TRUE(view->pVisible) << "not at once";
    // The fake timer does not tick by itself, so the test calls the handler. The handler must
    // switch the timer off as well as close the window.
    view->TimerClose_Timer();
    EXPECT_FALSE(close.enabled);
    EXPECT_FALSE(view->pVisible);
    EXPECT_FALSE(cells[0]->IsImage());
}

TEST_F(Viewer, TheFrameRateOfTheProtocolOrOfTheNuclearMedicineClock) {
    Open(Stack(3), 1);
    ASSERT_FALSE(view->rates.empty());
    EXPECT_FLOAT_EQ(view->rates.back(), 25.0f) << "the default settings";
    // A nuclear-medicine stack at 40 ms a frame: 25 frames a second on a 10 ms timer.
    EngineFields f;
    // Starts hidden, so that the visible toolbar checked at the end must come from the protocol's
    // Toolbar value.
    f.toolsVisible = false;
    ModeParts parts;
    parts.cineTimer = &cine;
    // The mode reports to the same view, so its requests join the rates noted during Open and
    // back() is the latest one.
    parts.controls = view.get();
    DisplayMode mode(f.State(), parts);
    int16_t x = 0, y = 0;
    orvoview::viewer::clsProtocol protocol;
    protocol.FPS = 7.5f;
    protocol.Toolbar = 3;
    mode.ConfigureForMode(x, y, false, 5, protocol, 2, 2);
    EXPECT_FLOAT_EQ(view->rates.back(), 7.5f) << "a rate not in the list goes to the rate box as it is";
    EXPECT_EQ(rate.List(rate.ListIndex()), u"7.5");
    // The list had ten entries after loading; 7.5 was added as the eleventh.
    EXPECT_EQ(rate.ListCount(), 11);
    view->speed = 40;
    // With the third argument true the frame clock wins over the protocol, which still says 7.5:
    // 1000 / 40 ms gives 25.
    mode.ConfigureForMode(x, y, true, 5, protocol, 2, 2);
    EXPECT_FLOAT_EQ(view->rates.back(), 25.0f);
    EXPECT_EQ(rate.ListIndex(), 1) << "the entry 25";
    EXPECT_EQ(cine.interval, 10);
    EXPECT_TRUE(f.toolsVisible);
    EXPECT_TRUE(f.autoHide);
    EXPECT_EQ(f.toolPosition, 4) << "no top bit: the bottom";
}

// Works without the fixture: an empty registry gives the default colours, and the list {21, 39}
// names the toolbar buttons to be coloured.
TEST(ToolbarColours, DefaultSchemeAndShading) {
    orvo_test::RegistryScope registry;
    orvoview::viewer::clsView settings;
    Colours c;
    orvoview::viewer::ApplyColorScheme(settings, c, {21, 39});
    EXPECT_EQ(c.v["frmView.BackColor"], 0x808080);
    EXPECT_EQ(c.v["VPanel1(3).ForeColor"], 0xE0E0E0);
    EXPECT_EQ(c.v["VPanel1(3).BorderColor"], 0x4E4E4E);
    EXPECT_EQ(c.v["VPanel1(8).BackColor"], 0x4E4E4E);
    EXPECT_EQ(c.v["VAlbum1.TBackColor"], 0x717171);
    EXPECT_EQ(c.v["VAlbum2.TBackColor"], 0x717171);
    EXPECT_EQ(c.v["Line1(2).BorderColor"], 0x00FF00);
    EXPECT_EQ(c.v["pbMain(39).BackColor"], 0x808080);
    EXPECT_EQ(c.v["cmdMove(1).ForeColor"], 0xE0E0E0);
    // The shade is applied to each byte: 0x0A + 15 = 0x19.
    EXPECT_EQ(orvoview::ShadeColor(0x0A0A0A, 15, false), 0x191919);
    // Darkening stops at 0 in each byte, with no borrow from its neighbour: 0x30 - 15 = 0x21, 0x20
    // - 15 = 0x11, and 0x0A - 15 would be negative, so it becomes 0.
    EXPECT_EQ(orvoview::ShadeColor(0x0A2030, 15, false), 0x001121);
    // 0x80 - 15 = 0x71, the same value both albums received above.
    EXPECT_EQ(orvoview::viewer::ThumbnailBackColor(0x808080), 0x717171);
}

}  // namespace
