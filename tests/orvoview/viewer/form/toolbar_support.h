// Recording fakes of the viewer commands' seams: picture buttons that raise
// Click nested and keep the designed exclusive groups, tool cells, the
// window's engine operations, panels, menus, tooltip, screen and messages.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "orvoview/viewer/form/ViewerToolbar.h"
#include "orvoview/viewer/form/ViewerToolbarInventory.h"
#include "platform/forms/core/Strings.h"

namespace orvoview {
using orvo::forms::String;
}

#include "support/FakeViewerControls.h"

namespace toolbar_test {

using namespace orvoview::viewer;
using orvoview::String;

// Narrows unit by unit with no encoding step, so the recorded strings compare equal to plain ASCII
// literals.
inline std::string U8(const String& s) { return std::string(s.begin(), s.end()); }

// pbMain as designed; Click goes to `click` at once when a Value changes.
struct FakeButtons : IButtons {
    // One button's whole state. The defaults are those of an enabled, visible button that is up
    // and in no group; the constructor overwrites what the design gives.
    struct B {
        bool value = false, enabled = true, visible = true;
        int32_t face = 0, frames = 80;
        String tag, tip, caption, tagVariant, container;
        // 0 means no exclusive group. Any other number counts only together with container, so
        // equal numbers in two containers do not release each other.
        int32_t group = 0;
        Box box;
        // Set by UseDownStrip and not read back through the interface; it is there for a test to
        // look at.
        bool downStrip = false;
    };
    // Keyed by the designed index. The accessors use operator[], which adds a default entry for an
    // unknown index, and Exists and Indexes would then report it; ask Exists first when the index
    // is in doubt.
    std::map<int32_t, B> b;
    // May stay empty, in which case values change silently. Window binds it to
    // ViewerToolbar::Click.
    std::function<void(int16_t, bool)> click;

    FakeButtons() {
        for (const ToolbarButtonDesign& d : ToolbarButtons()) {
            B x;
            x.face = d.face;
            // A button designed without a face gets no frames at all, so PictureFrames gives 0 for
            // it and 80 for the others.
            x.frames = d.face ? 80 : 0;
            x.tag = d.tag;
            x.tagVariant = d.tagVariant;
            x.container = d.container;
            x.group = d.group;
            x.box = {d.left, d.top, d.width, 330};
            x.visible = d.visible;
            // A tooltip id becomes a marker, not a looked-up text: id 12 gives "#12". Only id 0
            // falls back to the design's own tooltip string.
            x.tip = d.tooltipId ? String(u"#") + orvo::forms::FromUtf8(std::to_string(d.tooltipId)) : d.tooltip;
            b[d.index] = x;
        }
    }
    // The map is ordered, so the indexes come out ascending whatever the order of the design
    // table.
    std::vector<int32_t> Indexes() override {
        std::vector<int32_t> out;
        for (auto& [i, _] : b) out.push_back(i);
        return out;
    }
    bool Exists(int32_t i) override { return b.count(i) != 0; }
    bool Value(int32_t i) override { return b[i].value; }
    // As the ribbon does: the others of the group go up first, each with its Click, then this one's Click.
    void SetValue(int32_t i, bool down) override {
        // Setting the value it already has raises no Click. This also ends the recursion when a
        // Click handler sets the same button to the same value again.
        if (b[i].value == down) return;
        // Only a press releases others. Letting a button up leaves its group alone, so a whole
        // group can be up.
        if (down && b[i].group)
            for (auto& [j, o] : b)
                if (j != i && o.value && o.group == b[i].group && o.container == b[i].container) {
                    // Cleared before its Click, so the handler sees this button up already, while
                    // the newly pressed one still reads as up too. With 3 down and 5 pressed in
                    // the same group and container, the calls are Click(3, false), then Click(5,
                    // true).
                    o.value = false;
                    // The handler runs inside the loop over b. Entries it adds leave the map's
                    // iterators valid, but it must not erase the entry being visited.
                    if (click) click(int16_t(j), false);
                }
        // Stored before the Click, so a handler that asks Value gets the new state, and one that
        // sets the button back starts a full nested change with its own Click.
        b[i].value = down;
        if (click) click(int16_t(i), down);
    }
    // A user's click: a pressed one comes up, an up one goes down.
    void UserClick(int32_t i) { SetValue(i, !b[i].value); }
    int32_t PictureFrame(int32_t i) override { return b[i].face; }
    void SetPictureFrame(int32_t i, int32_t f) override { b[i].face = f; }
    int32_t PictureFrames(int32_t i) override { return b[i].frames; }
    String TagVariant(int32_t i) override { return b[i].tagVariant; }
    void UseDownStrip(int32_t i) override { b[i].downStrip = true; }
    String Tag(int32_t i) override { return b[i].tag; }
    void SetTag(int32_t i, const String& t) override { b[i].tag = t; }
    String ToolTipText(int32_t i) override { return b[i].tip; }
    void SetToolTipText(int32_t i, const String& t) override { b[i].tip = t; }
    String Caption(int32_t i) override { return b[i].caption; }
    void SetCaption(int32_t i, const String& c) override { b[i].caption = c; }
    bool Enabled(int32_t i) override { return b[i].enabled; }
    void SetEnabled(int32_t i, bool on) override { b[i].enabled = on; }
    bool Visible(int32_t i) override { return b[i].visible; }
    void SetVisible(int32_t i, bool on) override { b[i].visible = on; }
    Box Geometry(int32_t i) override { return b[i].box; }
    void SetLeft(int32_t i, int32_t l) override { b[i].box.Left = l; }
    void SetWidth(int32_t i, int32_t w) override { b[i].box.Width = w; }
    // Depends on the container name alone, which is why FakeSeparators gives its entries the same
    // name.
    bool InToolbar(int32_t i) override { return b[i].container == u"tools"; }
    int32_t screenX = 100, screenY = 200;  // the button's client origin on the screen
    // Shifts the point by one fixed origin whichever button is asked: (5, 7) becomes (105, 207)
    // with the defaults.
    void ClientToScreen(int32_t, int32_t& x, int32_t& y) override { x += screenX, y += screenY; }
};

// pbSeparator of the toolbar.
struct FakeSeparators : FakeButtons {
    FakeSeparators() {
        // The base constructor has already filled b with the designed buttons; without this they
        // would mix with the separators, whose indexes may coincide with theirs.
        b.clear();
        for (const SeparatorDesign& s : ToolbarSeparators()) {
            B x;
            x.container = u"tools";
            // Only the left edge comes from the design; top, width and height are the same for
            // each separator.
            x.box = {s.left, 15, 90, 330};
            b[s.index] = x;
        }
    }
};

// A tool cell that keeps plain settings in fields and writes its actions to the log, so a test
// checks the former by value and the latter by order.
struct FakeCommandCell : ICommandCell {
    // Not owned. FakeOps points it at its own log; while it is null, Note records nothing.
    std::vector<std::string>* log = nullptr;
    std::string name;
    bool image = true, gray = true, textEdit = false, topText = false;
    int32_t bits = 16, tool = 0, lineWidth = 1, foreColor = 0xFF, wand = 0;
    int32_t probe[3] = {0, 0, 0};
    float scale = 1;
    String tag = u"1";
    // Prefixes the cell's name, so an entry reads "cell2.Copy" and shows which cell got the call.
    void Note(const std::string& s) {
        if (log) log->push_back(name + "." + s);
    }
    bool IsImage() override { return image; }
    String Tag() override { return tag; }
    int32_t ImageBitCount() override { return bits; }
    bool Grayscale() override { return gray; }
    int32_t ActiveTool() override { return tool; }
    void SetActiveTool(int32_t t) override { tool = t; }
    void SetLineWidth(int32_t w) override { lineWidth = w; }
    void SetForeColor(int32_t c) override { foreColor = c; }
    void TextScale(float f) override {
        // Factors multiply up over calls: 1.5 twice leaves 2.25. The log entry carries no factor,
        // so check scale for the amount.
        scale *= f;
        Note("TextScale");
    }
    void SetObjectFont() override { Note("SetObjectFont"); }
    bool InTextEditActive() override { return textEdit; }
    void SaveObjectsToClipboard() override { Note("Copy"); }
    void LoadObjectsFromClipboard() override { Note("Paste"); }
    void DeleteSelection() override { Note("DeleteSelection"); }
    void SelectAll() override { Note("SelectAll"); }
    void SetRoi(int32_t l, int32_t t, int32_t r, int32_t b) override {
        Note("SetRoi " + std::to_string(l) + "," + std::to_string(t) + "," + std::to_string(r) + "," +
             std::to_string(b));
    }
    bool ShowTopText() override { return topText; }
    void SetShowTopText(bool s) override { topText = s; }
    void SetProbe(int32_t t, int32_t w, int32_t h) override { probe[0] = t, probe[1] = w, probe[2] = h; }
    void SetWandPrecision(int32_t p) override { wand = p; }
};

// The window's engine operations, recorded by name.
struct FakeOps : IViewerOps {
    // Shared with the cells, so window operations and cell actions stand in one sequence and their
    // relative order can be checked.
    std::vector<std::string> log;
    std::vector<FakeCommandCell> cells;
    int32_t layout = 4, option = 2;
    bool albumHidden = false, seriesAlbum = false;
    // Each cell keeps the address of this object's log, so a copied FakeOps would have cells still
    // writing to the original's. Cells added to the vector later have no log until given one.
    explicit FakeOps(int32_t n = 4) : cells(size_t(n)) {
        for (int32_t i = 0; i < n; ++i) {
            cells[size_t(i)].log = &log;
            // Names and tags count from 1 while the vector counts from 0: cells[0] is "cell1" with
            // tag "1".
            cells[size_t(i)].name = "cell" + std::to_string(i + 1);
            cells[size_t(i)].tag = orvo::forms::FromUtf8(std::to_string(i + 1));
        }
    }
    // Takes a 1-based number and gives null outside the range, so with four cells both 0 and 5
    // give null. The layout does not limit it: with layout 1, cell 4 can still be reached.
    ICommandCell* ToolCell(int32_t i) override {
        return i >= 1 && i <= int32_t(cells.size()) ? &cells[size_t(i - 1)] : nullptr;
    }
    // The layout, capped by the cells that exist: layout 4 over two cells gives 2.
    int32_t CellCount() override { return std::min<int32_t>(layout, int32_t(cells.size())); }
    // Offset by 100 so that a series number cannot be mistaken for its small position: position 3
    // gives 103.
    int32_t SeriesNumberAt(int32_t p) override { return 100 + p; }
    void RefreshXY(int16_t x, int16_t y) override {
        log.push_back("RefreshXY " + std::to_string(x) + "x" + std::to_string(y));
    }
    void StartCine() override { log.push_back("StartCine"); }
    void SetCineMode(int16_t m) override { log.push_back("CineMode " + std::to_string(m)); }
    void ShowLevelWidth() override { log.push_back("ShowLevelWidth"); }
    void ShowSeriesCaption(int32_t c) override { log.push_back("ShowSeriesCaption " + std::to_string(c)); }
    void ResetWindowPresetMenu(int32_t c) override { log.push_back("ResetWindowPresetMenu " + std::to_string(c)); }
    void ShowLocalizerLines(int32_t c) override { log.push_back("ShowLocalizerLines " + std::to_string(c)); }
    void TransformImage(int32_t c, int32_t t, int32_t s) override {
        log.push_back("Transform " + std::to_string(c) + " " + std::to_string(t) + " " + std::to_string(s));
    }
    void ShareOverlay(int32_t c) override { log.push_back("ShareOverlay " + std::to_string(c)); }
    void ReloadAllImages(int32_t s) override { log.push_back("ReloadAllImages " + std::to_string(s)); }
    int32_t Option() override { return option; }
    void AlbumShowFocus() override { log.push_back("AlbumShowFocus"); }
    bool AlbumHidden() override { return albumHidden; }
    bool SeriesAlbumVisible() override { return seriesAlbum; }
    String Modality() override { return u"CT"; }
};

struct FakePanel : IPanel {
    Box box;
    bool visible = false;
    // Counts the calls, so a test can tell a repeated focus from a single one.
    int32_t focus = 0;
    Box Geometry() override { return box; }
    void Move(int32_t l, int32_t t, int32_t w, int32_t h) override { box = {l, t, w, h}; }
    bool Visible() override { return visible; }
    void SetVisible(bool on) override { visible = on; }
    void SetFocus() override { ++focus; }
};

struct FakeMenus : IPopupMenus {
    struct Shown {
        std::string menu;
        float x, y;
    };
    std::vector<Shown> shown;
    // Keyed by menu name and item number. An entry appears once it is set; a visible entry is read
    // straight from the map, as no getter here returns it.
    std::map<std::pair<std::string, int32_t>, bool> checked, enabled, visible;
    void Popup(const String& m, float x, float y) override { shown.push_back({U8(m), x, y}); }
    void SetChecked(const String& m, int32_t i, bool on) override { checked[{U8(m), i}] = on; }
    // An item never set reads as unchecked, and asking adds it to the map as false.
    bool Checked(const String& m, int32_t i) override { return checked[{U8(m), i}]; }
    void SetEnabled(const String& m, int32_t i, bool on) override { enabled[{U8(m), i}] = on; }
    bool Enabled(const String& m, int32_t i) override {
        // Uses find, unlike Checked, because an item never set must count as enabled, and
        // operator[] would make it false.
        auto it = enabled.find({U8(m), i});
        return it == enabled.end() || it->second;
    }
    void SetVisible(const String& m, int32_t i, bool on) override { visible[{U8(m), i}] = on; }
};

struct FakeTip : IToolTipWindow {
    bool shown = false;
    String text;
    float left = 0, top = 0;
    int32_t unloads = 0;
    void Show(const String& t, float l, float tp) override {
        // Empty text is ignored altogether, so a tip already showing stays up with its old text
        // and place.
        if (t.empty()) return;
        shown = true, text = t, left = l, top = tp;
    }
    bool Shown() override { return shown; }
    // Counts each call, even with no tip showing. The last text and position are kept and can
    // still be read afterwards.
    void Unload() override {
        shown = false;
        ++unloads;
    }
};

struct FakeScreen : IScreenMetrics {
    // The size is held in pixels and multiplied on request: 1280 by 15 gives 19200 twips wide,
    // 1024 by 15 gives 15360 high. Changing tpp alone changes both twip sizes.
    float tpp = 15, width = 1280, height = 1024;  // pixels
    float TwipsPerPixelX() override { return tpp; }
    float TwipsPerPixelY() override { return tpp; }
    float WidthTwips() override { return width * tpp; }
    float HeightTwips() override { return height * tpp; }
};

struct FakeCombo : ICombo {
    std::vector<String> items;
    int32_t index = -1, clicks = 0;
    void Clear() override {
        items.clear();
        index = -1;
    }
    void AddItem(const String& t) override { items.push_back(t); }
    int32_t ListCount() override { return int32_t(items.size()); }
    String List(int32_t i) override { return i >= 0 && i < ListCount() ? items[size_t(i)] : String(); }
    int32_t ListIndex() override { return index; }
    // Counts each assignment, even of the same index, and stores the index without a range check.
    // Clear resets the index without adding to the count.
    void SetListIndex(int32_t i) override {
        index = i;
        ++clicks;
    }
    void RemoveItem(int32_t i) override {
        // An index out of range is ignored. The selected index is not moved when an item goes.
        if (i >= 0 && i < ListCount()) items.erase(items.begin() + i);
    }
};

// Both kinds go into one list, told apart by the prefix "box " or "error " with the number; the
// box's second argument is not recorded.
struct FakeMessages : IMessages {
    std::vector<std::string> shown;
    void ShowMessageBox(const String& t, const String&) override { shown.push_back("box " + U8(t)); }
    void ShowError(long n, const String& d) override { shown.push_back("error " + std::to_string(n) + " " + U8(d)); }
};

struct FakeDialogs : IToolDialogs {
    // The one answer for all three dialogs. Each is noted in opened whether it is confirmed or
    // not, so a cancelled dialog can be told from one never shown.
    bool confirm = false;
    std::vector<std::string> opened;
    bool ShowProbe() override {
        opened.push_back("probe");
        return confirm;
    }
    bool ShowWandPrecision() override {
        opened.push_back("wand");
        return confirm;
    }
    bool ShowRoi() override {
        opened.push_back("roi");
        return confirm;
    }
    int32_t ProbeTool() override { return 1002; }
    int32_t ProbeWidth() override { return 21; }
    int32_t ProbeHeight() override { return 9; }
    int32_t WandPrecision() override { return 33; }
    Box Roi() override { return {10, 20, 300, 400}; }
};

struct FakeMagnifier : IMagnifier {
    std::string menuFor;
    void SetMenu(const String& m) override { menuFor = U8(m); }
};

// A player whose Play fails as the real one does on a file it cannot open.
struct FailingPlayer : orvo_test::FakePlayer {
    bool fail = false;
    void Play() override {
        // Raised ahead of the base Play, so that one does not run on failure. The cast through
        // int32_t keeps the code negative, -2147467259, even where long has 64 bits.
        if (fail) orvo::forms::Raise(long(int32_t(0x80004005u)), u"MediaPlayer", u"Unspecified error");
        FakePlayer::Play();
    }
};

// The engine fields a window keeps, for binding a ViewerToolState.
struct EngineFields {
    int32_t activeCell = 1;
    bool video = false, multiFrame = false, loading = false, doNotSend = false;
    int16_t toolPosition = 2;
    bool toolsVisible = true, autoHide = false, referenceLine = false;
    int32_t cinePos = 0;
    bool showTopText = false;
    int16_t zoomIndex = 0;
    ViewerToolState State() {
        // Filled by position, so the order must follow the members of ViewerToolState; two
        // neighbouring bools swapped here would still compile.
        return {activeCell,   video,    multiFrame,    loading, doNotSend,   toolPosition,
                toolsVisible, autoHide, referenceLine, cinePos, showTopText, zoomIndex};
    }
};

// One window's toolbar over fakes.
struct Window {
    EngineFields f;
    FakeButtons buttons;
    FakeOps ops;
    FailingPlayer player;
    orvo_test::FakeTimer cine, tooltipTimer, toolsTimer;
    orvo_test::FakeSlider slider;
    FakePanel colour, width, side, toolbarPanel;
    // The toolbar gets the address of each element, so this vector must not be resized once the
    // Window is built.
    std::vector<FakePanel> rows = std::vector<FakePanel>(5);
    FakeMenus menus;
    FakeTip tip;
    FakeScreen screen;
    FakeDialogs dialogs;
    FakeMagnifier magnifier;
    FakeMessages messages;
    // Declared last, so it is destroyed first, while the fakes it was given pointers to still
    // exist.
    std::unique_ptr<ViewerToolbar> bar;

    // The parts and the click handler hold addresses inside this Window, so it has to stay where
    // it was built.
    explicit Window(int32_t cells = 4) : ops(cells) {
        ToolbarParts p;
        p.buttons = &buttons;
        p.ops = &ops;
        p.player = &player;
        p.cineTimer = &cine;
        p.slider = &slider;
        p.tooltipTimer = &tooltipTimer;
        p.toolsTimer = &toolsTimer;
        p.toolsColor = &colour;
        p.toolsWidth = &width;
        p.sidePanel = &side;
        for (auto& r : rows) p.rowPanels.push_back(&r);
        p.toolbarPanel = &toolbarPanel;
        p.menus = &menus;
        p.tooltip = &tip;
        p.screen = &screen;
        p.dialogs = &dialogs;
        p.magnifier = &magnifier;
        p.messages = &messages;
        bar = std::make_unique<ViewerToolbar>(f.State(), p);
        // Bound only after bar is set: the handler goes through bar, which is null until
        // make_unique returns, so a button changed while the toolbar is being constructed raises
        // no Click.
        buttons.click = [this](int16_t i, bool v) { bar->Click(i, v); };
    }
    // A user's press: the mouse goes down (MouseDown records it), then the click.
    void Press(int16_t i) {
        bar->MouseDown(i, 1);
        // Goes through the group rule, so one press can bring several Clicks, and a second press
        // on the same button lets it up again.
        buttons.UserClick(i);
    }
};

}  // namespace toolbar_test
