// Viewer windows over fake cells for the display tests: several engines in
// one registry of open windows (opening order), with fake option buttons,
// window/level bar, caption and error box.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <tuple>
#include <vector>

#include "viewer_support.h"
#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "orvoview/viewer/engine/ViewerDisplay.h"
#include "orvoview/viewer/engine/ViewerGridControls.h"
#include "orvoview/viewer/engine/frmView.h"
#include "support/FakeCell.h"
#include "support/FakeViewerControls.h"

namespace display_test {

using namespace viewer_test;
using orvo_test::FakeCell;
using orvo_test::FakeHandles;
using orvoview::clsImages;
using orvoview::viewer::frmView;
using orvoview::viewer::ViewerParts;

struct Registry : orvoview::viewer::IViewerRegistry {
    std::vector<Window> open;
    std::vector<Window> OpenViewers() override { return open; }
    void CallByName(void*, const String& member, const std::vector<String>&) override {
        ADD_FAILURE() << "late-bound call of a member";
        (void)member;
    }
};

struct Options : orvoview::viewer::IOptionGroup {
    int32_t selected = 0;
    int32_t Selected() override { return selected; }
    void Select(int32_t i) override { selected = i; }
};

struct Bar : orvoview::viewer::IGrayBar {
    int32_t min = 0, max = 0, calls = 0;
    float width = 0, center = 0;
    bool sentEvent = false;
    void SetLevelWidth(float w, float c) override { width = w, center = c; }
    void SetMinMax(int32_t lo, int32_t hi) override { min = lo, max = hi; }
    void SetWidthCenter(float w, float c, bool, bool send) override {
        width = w, center = c, sentEvent = send;
        ++calls;
    }
};

struct FakeCaption : orvoview::viewer::ICaption {
    String text;
    String Caption() override { return text; }
    void SetCaption(const String& c) override { text = c; }
};

// The error box: records what would be shown.
struct ErrorBox : orvoview::MessageWindow {
    std::vector<String> shown;
    ErrorBox() { orvoview::SetMessageWindow(this); }
    ~ErrorBox() override { orvoview::SetMessageWindow(nullptr); }
    void ShowModal(const String& message, const String&, bool) override { shown.push_back(message); }
};

// A toolbar whose button presses run a handler, as the real one does.
struct PressingToolbar : orvo_test::FakeToolbar {
    std::function<void(int32_t, bool)> onPress;
    void SetValue(int32_t b, bool d) override {
        FakeToolbar::SetValue(b, d);
        if (onPress) onPress(b, d);
    }
};

// A cell that can be told to fail on the overlay-text switch, and that
// raises its zoom event when its zoom is set, as the control does.
struct FailingCell : FakeCell {
    using FakeCell::FakeCell;
    bool fail = false;
    int zoomSets = 0;
    std::function<void(float)> onZoomChanged;
    void SetZoom(float z) override {
        FakeCell::SetZoom(z);
        ++zoomSets;
        if (onZoomChanged) onZoomChanged(z);
    }
    void SetShowTopText(bool on) override {
        if (fail) orvo::forms::Raise(380, u"VImage", u"Invalid property value");
        FakeCell::SetShowTopText(on);
    }
};

// The window's hooks the form answers, observed: the labeler loads, the
// drawing objects received and the toolbar shown.
struct ObservedView : frmView {
    using frmView::frmView;
    int labelerLoads = 0;
    std::vector<std::tuple<int16_t, int32_t, int32_t>> overlays;  // RefreshOverlay2: index, image, calibration
    std::function<void()> onToolPosition;                         // the "showtoolbar" broadcast arrived
    void LoadLabeler() override { ++labelerLoads; }
    void RefreshOverlay2(int16_t index, int32_t image, const orvoview::ByteVariant&, int32_t calibration) override {
        overlays.emplace_back(index, image, calibration);
    }
    void SetToolPosition(int16_t, bool) override {
        if (onToolPosition) onToolPosition();
    }
};

// One viewer window on fake cells; cells 1..4 show images 1..4 in a 2x2 grid.
// View: an ObservedView overriding what a test observes besides.
template <class View = ObservedView>
struct EngineOf {
    EngineOf(FakeHandles& h, orvoview::viewer::IViewerRegistry* registry, const std::vector<ImageSpec>& images,
             const String& tag = {}, const std::vector<int32_t>& bits = {},
             orvoview::viewer::IGrayBar* grayBar = nullptr)
        : handles(h), decoder(h) {
        Fill(exam, images);
        for (size_t k = 0; k < images.size(); ++k) {
            const int32_t b = k < bits.size() ? bits[k] : 16;
            exam.Item(int32_t(k) + 1)->BitCount = int16_t(b);
            decoder.files[images[k].file] = {64, 64, b, u"CT"};
        }
        ViewerParts p;
        for (int i = 0; i < 4; ++i) {
            cells.push_back(std::make_unique<FailingCell>(h));
            p.cells.push_back(cells.back().get());
        }
        p.decoder = &decoder;
        p.makeScratch = [&h] { return std::make_unique<FakeCell>(h); };
        p.slider = &slider;
        p.toolbar = &toolbar;
        p.optAll = &options;
        p.grid = &grid;
        p.viewers = registry;
        p.grayBar = grayBar ? grayBar : &bar;
        p.levelCaption = &caption;
        p.levelWidthMenu = &presetMenu;
        view = std::make_unique<View>(p);
        if (auto* fake = dynamic_cast<Registry*>(registry)) fake->open.push_back({view.get(), tag, view.get()});
        view->ShowMe(exam, 1, false, u"P", u"E", u"D", 0, -2, nullptr, false, 0, u"", 0, header, false);
        view->mViewNumX = 2;
        view->mViewNumY = 2;
        for (int32_t i = 1; i <= 4 && i <= view->Images().Count(); ++i) view->RefreshImage(i, i);
        for (auto& c : cells) c->refreshes = 0;
        bar.calls = 0;
    }
    ~EngineOf() {
        view->cmdClose_Click();
        view.reset();
        for (auto& c : cells) c->Clear();
    }
    FailingCell& Cell(int i) { return *cells[size_t(i - 1)]; }
    orvoview::clsImage& Record(int i) { return *view->Images().Item(i); }
    orvoview::viewer::ViewerDisplay& Display() { return view->Display(); }

    FakeHandles& handles;
    orvo_test::FakeDecoder decoder;
    std::vector<std::unique_ptr<FailingCell>> cells;
    orvo_test::FakeSlider slider;
    PressingToolbar toolbar;
    Options options;
    orvoview::viewer::GridControls grid;
    Bar bar;
    FakeCaption caption;
    orvo_test::FakeMenu presetMenu;
    clsImages exam;
    orvoview::clsExam header;
    std::unique_ptr<View> view;
};
using Engine = EngineOf<>;

// The sharing option's buttons: All, Selected, Series.
constexpr int kAll = 0, kSelected = 1, kSeries = 2;

// Images 1, 2 of series 1 and 3, 4 of series 2 (Engine's bits give them other depths).
inline std::vector<ImageSpec> FourImages() {
    return {{1, 1, 1, orvoview::kFtDicom, false, 400, 40, 1, u"a"},
            {2, 1, 1, orvoview::kFtDicom, false, 400, 40, 1, u"b"},
            {3, 2, 1, orvoview::kFtDicom, false, 400, 40, 1, u"c"},
            {4, 2, 1, orvoview::kFtDicom, false, 400, 40, 1, u"d"}};
}

}  // namespace display_test
