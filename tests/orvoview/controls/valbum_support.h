// Fakes for the album's tests: a view that logs what the album asks of its
// cells, bar and windows, a thumbnail maker that counts what it reads, and
// image lists made of exam records.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "orvoview/controls/VAlbumModel.h"
#include "platform/win32/winbase.h"

namespace album_test {

using namespace orvoview;

inline std::shared_ptr<clsImages> MakeList(int n, const std::function<void(clsImage&, int)>& tweak = {}) {
    auto list = std::make_shared<clsImages>();
    for (int i = 1; i <= n; ++i) {
        clsImage img;
        img.SetID(100 + i);
        img.ExamID = 1;
        img.SeriesNumber = 1;
        img.Width = 512;
        img.Height = 512;
        if (tweak) tweak(img, i);
        list->Add(img);
    }
    return list;
}

class FakeView : public AlbumView {
public:
    std::map<int, uint32_t> shown;  // cell -> DIB
    std::map<int, bool> fresh;      // cell -> whether its last ShowCell was a first showing
    int aheadWanted = 0;
    std::vector<AlbumScrollPlan> plans;
    std::vector<std::string> calls;
    int repaints = 0;
    int menuAnswer = 0;
    int menusShown = 0;
    AlbumMenu lastMenu;
    bool infoVisible = false;
    int infoShown = 0;
    int32_t infoFocus = 0;
    int copies = 0;

    void ShowCell(int cell, uint32_t dib, bool first) override {
        shown[cell] = dib;
        fresh[cell] = first;
    }
    void WantPicturesAhead() override { ++aheadWanted; }
    void EmptyCell(int cell, OLE_COLOR) override { shown.erase(cell); }
    void ApplyScroll(const AlbumScrollPlan& plan) override { plans.push_back(plan); }
    void Repaint() override { ++repaints; }
    int PopupMenu(const AlbumMenu& menu) override {
        ++menusShown;
        lastMenu = menu;
        calls.push_back("menu");
        return menuAnswer;
    }
    bool ImageInfoVisible() override { return infoVisible; }
    void ShowImageInfo(clsImages&, int32_t focus) override {
        ++infoShown;
        infoFocus = focus;
    }
    void CopyImage(clsImage&) override { ++copies; }
};

class CountingThumbnails : public AlbumThumbnails {
public:
    std::map<int32_t, int> reads;  // image ID -> times made
    uint32_t MakeDib(clsImage& image, bool) override {
        ++reads[image.ID()];
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 64);
        return uint32_t(h);
    }
    std::vector<std::vector<int32_t>> readAhead;  // the image IDs of each ReadAhead
    void ReadAhead(const std::vector<ImagePtr>& images, bool) override {
        readAhead.emplace_back();
        for (const ImagePtr& r : images) readAhead.back().push_back(r->ID());
    }
};

// Records the album's events in order, as "Name(args)".
class EventLog {
public:
    explicit EventLog(AlbumModel& m) {
        m.CurrentChange += [this](int32_t& f) { log.push_back("CurrentChange(" + std::to_string(f) + ")"); };
        m.CountChange += [this](int32_t& n) { log.push_back("CountChange(" + std::to_string(n) + ")"); };
        m.SelectionChange += [this](int32_t& n) { log.push_back("SelectionChange(" + std::to_string(n) + ")"); };
        m.MouseDown += [this](int32_t& f, int16_t& b, int16_t& s) {
            log.push_back("MouseDown(" + std::to_string(f) + "," + std::to_string(b) + "," + std::to_string(s) + ")");
        };
        m.DblClick += [this](int32_t& f) { log.push_back("DblClick(" + std::to_string(f) + ")"); };
        m.PopupMenuClick += [this](int32_t& c) { log.push_back("PopupMenuClick(" + std::to_string(c) + ")"); };
    }
    std::vector<std::string> log;
    std::vector<std::string> Take() { return std::exchange(log, {}); }
};

}  // namespace album_test
