// A viewer window over fake cells and fake grid controls: cells are loaded
// on demand as the form's control array does, and every bitmap and
// attribute token must be gone after the window closes.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>

#include "viewer_support.h"
#include "orvoview/viewer/engine/ViewerGrid.h"
#include "orvoview/viewer/engine/frmView.h"
#include "platform/forms/core/Conversion.h"
#include "support/FakeCell.h"
#include "support/FakeViewerControls.h"

namespace grid_test {

using namespace viewer_test;
using orvo_test::FakeCell;
using orvo_test::FakeHandles;
using orvoview::clsImages;
using orvoview::kFtDicom;
using orvoview::viewer::frmView;
using orvoview::viewer::GridControls;
using orvoview::viewer::PixelRect;
using orvoview::viewer::ViewerGrid;
using orvoview::viewer::ViewerParts;

struct FakeLine : orvoview::viewer::IFrameLine {
    std::array<int32_t, 4> ends{};
    void SetEnds(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override { ends = {x1, y1, x2, y2}; }
};

struct FakeButtons : orvoview::viewer::IButtonArray {
    std::map<int32_t, bool> enabled{{0, true}, {1, true}};
    bool Enabled(int32_t i) override { return enabled[i]; }
    void SetEnabled(int32_t i, bool on) override { enabled[i] = on; }
};

struct FakeCombo : orvoview::viewer::ICombo {
    std::vector<String> items;
    int32_t index = -1, clicks = 0;
    std::function<void()> onClick;
    void Clear() override { items.clear(), index = -1; }
    void AddItem(const String& t) override { items.push_back(t); }
    int32_t ListCount() override { return int32_t(items.size()); }
    String List(int32_t i) override { return i >= 0 && i < ListCount() ? items[size_t(i)] : String(); }
    int32_t ListIndex() override { return index; }
    void SetListIndex(int32_t i) override {
        index = i;
        ++clicks;
        if (onClick) onClick();
    }
    void RemoveItem(int32_t i) override {
        items.erase(items.begin() + i);
        if (index == i) index = -1;
    }
};

struct FakeOption : orvoview::viewer::IOptionGroup {
    int32_t selected = 0;
    int32_t Selected() override { return selected; }
    void Select(int32_t i) override { selected = i; }
};

struct FakePlaced : orvoview::viewer::IPlaced {
    PixelRect rect;
    PixelRect Rect() override { return rect; }
    void Move(const PixelRect& r) override { rect = r; }
};

// GetXY and SetTSize as the album computes them (border style 0).
struct FakeAlbum : orvoview::viewer::IViewerAlbum {
    PixelRect rect{0, 0, 176, 300};
    int32_t focus = 0, tDistance = 8, tWidth = 72, tHeight = 54, tBegin = 5, scroll = 16, appearance = 1;
    bool noBrackets = false;
    std::vector<int32_t> shown;
    clsImages* images = nullptr;  // compared only: the view may replace its list
    long imageCount = 0;          // as the album copies the list it is given
    int32_t refreshes = 0;
    void SetFocus(int32_t p) override { focus = p; }
    void MarkShown(const std::vector<int32_t>& p) override { shown = p; }
    void Refresh() override { ++refreshes; }
    void SelectOneImage(int32_t i) override {
        if (!images || i <= imageCount) focus = i;
    }
    void ShowFocus() override {}
    PixelRect Rect() override { return rect; }
    void Move(const PixelRect& r) override { rect = r; }
    int32_t Focus() override { return focus; }
    void GetXY(int32_t& x, int32_t& y, int32_t tw, int32_t th) override {
        x = std::max(1, (rect.Width - scroll - 2) / (tDistance + tw));
        y = std::max(1, rect.Height / (tDistance + th));
    }
    void SetTSize(int32_t w, int32_t h, bool) override {
        tWidth = std::clamp(w, 8, 512);
        tHeight = std::clamp(h, 8, 512);
    }
    int32_t THeight() override { return tHeight; }
    void SetTDistance(int32_t d) override { tDistance = d; }
    void SetTAppearance(int32_t a) override { appearance = a; }
    int32_t TBegin() override { return tBegin; }
    int32_t ScrollWidth() override { return scroll; }
    void SetNotShowDifrentSeries(bool on) override { noBrackets = on; }
    void SetImagesCollection(clsImages* list) override {
        images = list;
        imageCount = list ? list->Count() : 0;
    }
};

struct FakeForm : orvoview::viewer::IFormArea {
    int32_t width = 1000, height = 700, refreshes = 0;
    int32_t ScaleWidth() override { return width; }
    int32_t ScaleHeight() override { return height; }
    void Refresh() override { ++refreshes; }
};

// The slider's change handler shows its position in the active cell.
struct ShowingSlider : orvo_test::FakeSlider {
    std::function<void(int32_t)> onChange;
    void SetValue(int32_t v) override {
        value = v;
        if (onChange) onChange(v);
    }
};

struct SentKey {
    String key;
    int32_t index;
    double value, value2, value3;
};

// The window's private state that the tests set up or read back. The keys
// its grid broadcasts are recorded in sent (the window receives its own
// "cmdmove"); with sent null they go through the window's own broadcast.
// A test observing another hook opens on a subclass (GridWindow::OpenOn).
struct TestView : frmView {
    using frmView::frmView;
    std::vector<SentKey>* sent = nullptr;
    void Broadcast(const String& k, int32_t i, double v, double v2, double v3) override {
        if (!sent) return frmView::Broadcast(k, i, v, v2, v3);
        sent->push_back({k, i, v, v2, v3});
        if (k == u"cmdmove") Grid().CMDMoveImage(int32_t(v));
    }
    using frmView::mActiveCell;
    using frmView::mCinePos;
    using frmView::mHasExtras;
    using frmView::mLayoutChanged;
    using frmView::mLoading;
    using frmView::mMultiFrame;
    using frmView::mShowTopText;
    using frmView::mSliderByCode;
    using frmView::mVideo;
    using frmView::mZoomByCode;
    using frmView::mZoomIndex;
    using frmView::mZoomQuiet;
};

struct SizingPlayer : orvo_test::FakePlayer {
    int32_t displaySize = -1;
    void SetDisplaySize(int32_t size) override { displaySize = size; }
};

// Counts the presses of each button: a press of the play button toggles the cine timer.
struct PressingToolbar : orvo_test::FakeToolbar {
    orvoview::viewer::ITimer* cine = nullptr;
    std::map<int32_t, int32_t> presses;
    void SetValue(int32_t b, bool d) override {
        FakeToolbar::SetValue(b, d);
        if (!d) return;
        ++presses[b];
        if (b == 39 && cine) cine->SetEnabled(!cine->Enabled());
    }
};

class GridWindow : public ::testing::Test {
public:
    MemorySettings store;
    FakeHandles handles;
    orvo_test::FakeDecoder decoder{handles};
    std::vector<std::unique_ptr<FakeCell>> cells;
    ShowingSlider slider;
    orvo_test::FakeTimer timer;
    PressingToolbar toolbar;
    SizingPlayer player;
    FakeButtons move;
    FakeOption option;
    FakeCombo zoom;
    FakeAlbum album, seriesAlbum;
    FakePlaced sidePanel, column, tools, localizer;
    FakeForm form;
    FakeLine lines[4];
    GridControls controls;
    std::vector<SentKey> sent;
    clsImages examImages;
    orvoview::clsExam exam;
    std::unique_ptr<TestView> view;

    ViewerParts Parts() {
        ViewerParts p;
        cells.push_back(std::make_unique<FakeCell>(handles));  // VImage1(1) of the design
        p.cells.push_back(cells.back().get());
        p.decoder = &decoder;
        p.makeScratch = [this] { return makeScratch ? makeScratch() : std::make_unique<FakeCell>(handles); };
        p.slider = &slider;
        p.cineTimer = &timer;
        p.toolbar = &toolbar;
        p.player = &player;
        p.album = &album;
        p.optAll = &option;
        p.moveButtons = &move;
        controls.loadCell = [this](int32_t) {
            cells.push_back(makeCell ? makeCell() : std::make_unique<FakeCell>(handles));
            return cells.back().get();
        };
        for (int i = 0; i < 4; ++i) controls.frame[i] = &lines[i];
        controls.zoom = &zoom;
        controls.imageAlbum = &album;
        controls.seriesAlbum = &seriesAlbum;
        controls.sidePanel = &sidePanel;
        controls.column = &column;
        controls.tools = &tools;
        controls.localizer = &localizer;
        controls.form = &form;
        p.grid = &controls;
        p.topTextParts.scout = scout;
        return p;
    }

    // count images of series given by seriesOf(i) (1-based); opened at start with layout x by y.
    void Open(int32_t count, int32_t start, int32_t x, int32_t y, std::function<int32_t(int32_t)> seriesOf = nullptr,
              std::function<int32_t(int32_t)> examOf = nullptr, bool multiExam = false) {
        store.Put(u"NumViewsX", double(x));
        store.Put(u"NumViewsY", double(y));
        std::vector<ImageSpec> specs;
        for (int32_t i = 1; i <= count; ++i) {
            ImageSpec s{i, seriesOf ? seriesOf(i) : 1};
            s.exam = examOf ? examOf(i) : 1;
            files.push_back(u"/img" + orvo::forms::CStr(long(i)));
            s.file = files.back().c_str();
            decoder.files[files.back()] = {64, 64, bitsOf ? bitsOf(i) : 16, u""};
            specs.push_back(s);
        }
        Fill(examImages, specs);
        sidePanel.rect = panelAtLoad;
        column.rect = {0, 0, 176, 298};
        tools.rect = toolsAtLoad;
        view = makeView ? makeView(Parts()) : std::make_unique<TestView>(Parts());
        view->sent = &sent;
        slider.onChange = [this](int32_t v) {
            // Set by code the slider only records; in video mode it seeks the player.
            if (!view->mSliderByCode && !view->mVideo) view->RefreshImage(v, 0);
        };
        zoom.onClick = [this] { view->Grid().cmbZoom_Click(); };
        view->ShowMe(examImages, start, false, u"P", u"E", u"D", 0, -2, nullptr, multiExam, 0, u"", 0, exam, false);
    }

    // Closes the window and drops its cells, for the next case of a table.
    void Close() {
        view->cmdClose_Click();
        view.reset();
        for (auto& c : cells) c->Clear();
        cells.clear();
        examImages.Clear();
        files.clear();
    }
    FakeCell& Cell(int32_t i) { return dynamic_cast<FakeCell&>(*view->Cell(i)); }
    ViewerGrid& Grid() { return view->Grid(); }
    // The windows opened next are of class V, a TestView overriding the hooks a test observes.
    template <class V>
    void OpenOn() {
        makeView = [](ViewerParts p) { return std::make_unique<V>(std::move(p)); };
    }
    template <class V>
    V& ViewAs() {
        return dynamic_cast<V&>(*view);
    }
    std::vector<String> Tags() {
        std::vector<String> out;
        for (int32_t i = 1; i <= view->mViewNumX * view->mViewNumY; ++i) out.push_back(Cell(i).Tag());
        return out;
    }

    void TearDown() override { CloseAndExpectClean(view, cells, handles); }

    PixelRect panelAtLoad{0, 0, 182, 307}, toolsAtLoad{0, 0, 1000, 24};  // as the form loaded them
    std::function<int32_t(int32_t)> bitsOf;                              // bits per pixel of image i; 16 when unset
    std::function<std::unique_ptr<FakeCell>()> makeCell;                 // cells 2 and up; FakeCell when unset
    std::function<std::unique_ptr<FakeCell>()> makeScratch;              // the cache's; FakeCell when unset
    std::function<std::unique_ptr<TestView>(ViewerParts)> makeView;      // TestView when unset
    orvoview::viewer::IScout* scout = nullptr;                           // the localizer object; none when unset
    std::deque<String> files;  // the records keep pointers into it until Fill copies them
};

inline std::vector<String> T(std::initializer_list<const char16_t*> tags) { return {tags.begin(), tags.end()}; }

}  // namespace grid_test
