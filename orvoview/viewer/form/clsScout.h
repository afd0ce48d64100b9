// The localizer lines of one viewer window: hands the geometry of the
// window's images to the localizer calculator, keeps which images are
// localizers, shows the active image's localizer with its lines (on the
// window's small localizer control and, while it is open, on the floating
// localizer window's) and draws reference lines on other cells.
//
// Image index: the calculator's index of an image equals its position (from
// 1) in the list given to Fill, because Fill always adds a blank record first.
// A calculation is shared through the global viewer settings (clsView's
// ScoutEID, ScoutObj, ScoutImages): a second window on the same images reuses it.
#pragma once

#include <algorithm>
#include <array>
#include <compare>
#include <cstdint>
#include <initializer_list>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "orvoview/records/clsImages.h"
#include "orvoview/viewer/engine/ICell.h"
#include "orvoview/viewer/engine/ViewerServices.h"
#include "orvoview/viewer/engine/clsView.h"
#include "orvoview/viewer/form/ScoutCalc.h"
#include "orvoview/viewer/form/clsScoutView.h"

namespace orvoview::viewer {

// Line colours (OLE colours, &HBBGGRR).
constexpr int32_t kScoutActiveColor = 0xFFFF00;    // cyan: the active image's line
constexpr int32_t kScoutOtherColor = 0x80FFFF;     // pale yellow: the series' other lines
constexpr int32_t kScoutOutlineColor = 0xFFFFFF;   // white: the series outline
constexpr int32_t kReferenceLineColor = 0x00FF00;  // green: reference lines on cells

class clsScout final : public IScout {
public:
    using Factory = std::function<std::shared_ptr<IScoutCalc>()>;
    // cache: the program's global viewer settings. Makes one calculator; RunOK
    // tells whether that worked.
    explicit clsScout(clsView& cache, const Factory& factory = CreateScoutCalc);

    int32_t pLastImageCount = 0;
    bool RunOK = false;
    bool SecondView = false;

    // True when at least one localizer has at least one line. The list must
    // outlive this object (the viewer window's own list).
    bool Fill(clsImages& cImage, bool bRecalcScout);
    void SetView(IScoutView* view) {
        mView = view;
        held_ = {};
        window_ = {};
    }
    void SetView2(IScoutView* view) {
        mView2 = view;
        held2_ = {};
        window2_ = {};
    }
    // Index -1 clears the localizer control(s).
    void SetLocImage(int32_t index);

    // IScout. ShowLocalizer's count: the image's localizers minus 1.
    bool ShowLocalizer(int32_t Index, int32_t activeLoc, int32_t& LocCount) override;
    void Clear() override;
    bool DisplayAllLines() override { return displayAllLines_; }
    void SetDisplayAllLines(bool all) override { displayAllLines_ = all; }
    int32_t TagIndex() override { return tagIndex_; }
    int32_t LocalizerIndex(int32_t n) override;
    bool GetIntersectionLine(int32_t forslice, ICell& v, int32_t withslice) override;
    bool MayCross(int32_t forslice, int32_t withslice) override;
    void UpdateLW(float w, float c) override;
    bool IfImageLocalizer(int32_t imageID) override;

private:
    enum class Role { Active, Other };
    // A line's end points (4) or a polygon's corners (8), held in place: a
    // drawing of hundreds of lines is built and matched at every step.
    struct Points {
        std::array<int32_t, 8> v{};  // zero beyond n
        uint8_t n = 0;
        Points() = default;
        Points(const int32_t* p, size_t count) : n(uint8_t(std::min<size_t>(count, 8))) {
            std::copy(p, p + n, v.begin());
        }
        std::vector<int32_t> Vector() const { return {v.begin(), v.begin() + n}; }
        auto operator<=>(const Points&) const = default;
    };
    // One drawing object of the localizer lines.
    struct Shape {
        int32_t type, width, color;
        Points points;
        int32_t id = 0;  // on the control it was made on
    };
    // What a localizer control holds of ours: Unknown (nothing to build on),
    // Fresh (no objects: just loaded or emptied), Kept (exactly `shapes`).
    // The pen is the one last put on the control: only these lines put one
    // on a localizer control, so it holds from one step to the next.
    struct Held {
        enum State { Unknown, Fresh, Kept } state = Unknown;
        std::vector<Shape> shapes;
        bool penKnown = false;
        int32_t penWidth = 0, penColor = 0;
        // The control's change number once our last work on it was done
        // (0: none), while nothing else touched it since: what we knew then
        // holds. asMade: its objects are ours, unselected and unchanged;
        // windowShown: it shows the window last put (Windowed).
        uint64_t quietAt = 0;
        bool asMade = false, windowShown = false;
        // At the start of our work on the control: whether the knowledge
        // holds, which is dropped until the work is done.
        bool Quiet(IScoutView& view) {
            const bool quiet = quietAt != 0 && quietAt == view.ChangeSerial();
            if (!quiet) asMade = windowShown = false;
            quietAt = 0;
            return quiet;
        }
        void Done(IScoutView& view) { quietAt = view.ChangeSerial(); }
    };
    void DrawScoutLines(int32_t loc, int32_t q);
    void DrawScoutLine(int32_t loc, int32_t j, Role role, int32_t skip);
    void Draw(int32_t type, std::initializer_list<int32_t> points, int32_t width, int32_t color);
    void Show(IScoutView& view, Held& held, const String& file);
    void Apply(IScoutView& view, Held& held);
    void ApplyWanted(IScoutView& view, Held& held);
    bool ApplyChanges(IScoutView& view, Held& held);
    void Make(IScoutView& view, Held& held, const Shape& shape);
    // The window last put on a localizer control, and what it showed then.
    struct Windowed {
        bool known = false;
        String file;
        float width = 0, center = 0;
        float shownWidth = 0, shownCenter = 0;
        int32_t shownLut = 0;
    };
    void PutWindow(IScoutView& view, Held& held, Windowed& last, float width, float center);
    int32_t CountLocalizers() const;
    bool CacheFits(const clsImages& cImage, bool bRecalcScout) const;
    void Calculate();

    clsView& cache_;
    std::shared_ptr<IScoutCalc> mScoutCalc;
    IScoutView* mView = nullptr;
    IScoutView* mView2 = nullptr;
    clsImages* mImages = nullptr;
    std::map<int32_t, int32_t> mLocColl;  // localizer image ID -> image index
    std::vector<int32_t> mImageLocs;
    int32_t tagIndex_ = 0;
    bool displayAllLines_ = false;
    std::vector<Shape> wanted_;  // the current drawing
    std::vector<int32_t> line_;  // a line asked of the calculator
    // The calculator's answer to MayCross, for the GetIntersectionLine of the same pair that follows.
    struct Crossing {
        const IScoutCalc* calc = nullptr;
        int32_t forslice = 0, withslice = 0;
        bool answered = false;  // false: the calculator refused
        std::vector<int32_t> line;
    };
    std::optional<Crossing> crossing_;
    bool AskCrossing(int32_t forslice, int32_t withslice, std::vector<int32_t>& line);
    Held held_, held2_;  // mView's, mView2's
    // The matching's buffers, kept from step to step.
    struct Scratch {
        std::vector<std::pair<size_t, size_t>> oldRuns, newRuns;
        std::vector<uint8_t> keep;
        std::vector<size_t> add;
        std::vector<uint32_t> olds, news;  // a run's objects in the order of their points
    } scratch_;
    Windowed window_, window2_;
};

}  // namespace orvoview::viewer
