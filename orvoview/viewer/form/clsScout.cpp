#include "orvoview/viewer/form/clsScout.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "orvoview/core/mdlDatabaseClassInterface.h"

namespace orvoview::viewer {

namespace {

// The calculator leaves end points at zero where it finds no crossing (a
// slice that does not reach the other plane, no common frame), and holds at
// the ends of the 32-bit range what it could not place (a Pixel Spacing of 0,
// a position or spacing short of its values): no line either way.
bool HoldsLine(const std::vector<int32_t>& e) {
    if (e.size() < 4) return false;
    for (size_t i = 0; i < 4; ++i)
        if (e[i] == std::numeric_limits<int32_t>::max() || e[i] == std::numeric_limits<int32_t>::min()) return false;
    return e[0] != 0 || e[1] != 0 || e[2] != 0 || e[3] != 0;
}

using Run = std::pair<size_t, size_t>;  // [first, end)

template <class S>
void OrderRuns(std::vector<S>& shapes, std::vector<Run>& runs);

}  // namespace

clsScout::clsScout(clsView& cache, const Factory& factory) : cache_(cache) {
    // A calculator that cannot be made leaves the viewer without lines, silently.
    if (factory) {
        if (!orvo::forms::Trap([&] { mScoutCalc = factory(); })) mScoutCalc.reset();
    }
    RunOK = mScoutCalc != nullptr;
}

int32_t clsScout::CountLocalizers() const {
    int32_t n = 0;
    for (const ImagePtr& img : *mImages)
        if (img->DA().Localizer != 0) ++n;
    return n;
}

bool clsScout::CacheFits(const clsImages& cImage, bool bRecalcScout) const {
    if (bRecalcScout || cache_.ScoutEID < 1 || !cache_.ScoutObj || !cache_.ScoutImages) return false;
    if (cImage.Count() == 0 || cache_.ScoutEID != cImage.Item(1)->ExamID) return false;
    const clsImages& cached = *cache_.ScoutImages;
    if (cached.Count() != cImage.Count()) return false;
    auto a = cImage.begin();
    for (auto b = cached.begin(); b != cached.end(); ++a, ++b)
        if ((*a)->ID() != (*b)->ID()) return false;
    return true;
}

void clsScout::Calculate() {
    IScoutCalc& calc = *mScoutCalc;
    calc.RemoveImageDataList();
    calc.AddImageDataList({}, {}, {}, 0, {}, {}, {}, 0, 0, {});  // the blank record takes index 0
    const int32_t J = CountLocalizers();
    int32_t prevExam = 0, prevSeries = 0, L = 0, i = 0;
    for (const ImagePtr& img : *mImages) {
        ++i;
        // Without flagged localizers, the middle image of every run of one
        // exam and series is offered as one: the other series show on it.
        if (J == 0 && (img->ExamID != prevExam || img->SeriesID != prevSeries)) {
            L = mImages->GetMiddleInSeriesSpeed(*img);
            prevExam = img->ExamID;
            prevSeries = img->SeriesID;
        }
        const clsImageExtra& da = img->DA();
        const int16_t flag = da.Localizer > 0 ? -1 : (J == 0 && i == L ? 1 : 0);
        calc.AddImageDataList(img->ImageUID, da.FrameOfReferenceUID, img->SeriesUID, flag, da.ImagePosition,
                              da.ImageOrientation, da.PixelSpacing, img->Width, img->Height, da.RefImagesUids);
    }
    calc.RecalculateImageDataList();

    // Later windows on the same images take this calculation. The list kept
    // is a copy of the identities only: the window's own list dies with it.
    auto snapshot = std::make_shared<clsImages>();
    for (const ImagePtr& img : *mImages) {
        clsImage id;
        id.SetID(img->ID());
        id.ExamID = img->ExamID;
        id.CurrentFrame = img->CurrentFrame;
        snapshot->Add(id);
    }
    cache_.ScoutEID = mImages->Count() > 0 ? mImages->Item(1)->ExamID : 0;
    cache_.ScoutObj = mScoutCalc;
    cache_.ScoutImages = std::move(snapshot);
}

bool clsScout::Fill(clsImages& cImage, bool bRecalcScout) {
    mLocColl.clear();
    crossing_.reset();
    const bool fits = CacheFits(cImage, bRecalcScout);
    mImages = &cImage;
    pLastImageCount = cImage.Count();
    if (fits) {
        mScoutCalc = std::static_pointer_cast<IScoutCalc>(cache_.ScoutObj);
    } else {
        if (!mScoutCalc) return false;
        Calculate();
    }
    bool any = false;
    for (int32_t loc : mScoutCalc->Localizers()) {
        if (mScoutCalc->LocalizerCount(loc) > 0) any = true;
        if (loc >= 1 && loc <= cImage.Count()) mLocColl.emplace(cImage.Item(loc)->ID(), loc);
    }
    return any;
}

bool clsScout::ShowLocalizer(int32_t Index, int32_t activeLoc, int32_t& LocCount) {
    tagIndex_ = 0;
    if (Index < 0 || Index > pLastImageCount || !mScoutCalc) return false;
    std::vector<int32_t> positions;
    mScoutCalc->ImageLocalizers(Index, mImageLocs, positions);
    LocCount = int32_t(mImageLocs.size()) - 1;
    if (mImageLocs.empty()) {
        SetLocImage(-1);
        return false;
    }
    size_t a = 0;
    if (activeLoc != 0) {
        for (size_t k = 0; k < mImageLocs.size(); ++k)
            if (mImageLocs[k] == activeLoc) {
                a = k;
                break;
            }
    } else {
        // The localizer taken just before the image in list order, else the first.
        size_t k = 0;
        while (k < mImageLocs.size() && mImageLocs[k] < Index) ++k;
        a = k == 0 ? 0 : k - 1;
    }
    SetLocImage(mImageLocs[a]);
    DrawScoutLines(mImageLocs[a], positions[a]);
    tagIndex_ = mImageLocs[a];
    return true;
}

void clsScout::Show(IScoutView& v, Held& held, const String& file) {
    const bool kept = held.state == Held::Kept;
    // Nothing touched the control since our last step: its objects are as we left them.
    const bool asMade = held.Quiet(v) && held.asMade;
    held.state = Held::Unknown;  // until the calls below went through
    if (file.empty()) {
        v.Clear();
        held.windowShown = false;
        held.state = Held::Fresh;
    } else if (v.Tag() != file) {
        v.Load(file);  // a new image comes without drawing objects
        held.windowShown = false;
        held.state = Held::Fresh;
    } else if (kept && (asMade || v.ObjectsAsMade())) {
        held.state = Held::Kept;  // the same localizer: the drawing changes what differs
    } else {
        v.DeleteAll();  // the same localizer: keep its display, drop the old lines
        // What the user selected or changed went with the lines.
        if (kept) v.MarkObjectsAsMade();
        held.state = Held::Fresh;
    }
    if (held.state != Held::Kept) held.shapes.clear();
    v.SetTag(file);
    held.asMade = held.state == Held::Kept;
    held.Done(v);
}

void clsScout::SetLocImage(int32_t k) {
    const bool ok = orvo::forms::Trap([&] {
        static const String none;
        if (k != -1 && (!mImages || k < 1 || k > mImages->Count())) orvo::forms::Raise(orvo::forms::errSubscript);
        const String& file = k == -1 ? none : mImages->Record(k).FileName;
        if (mView) Show(*mView, held_, file);
        if (SecondView && mView2) Show(*mView2, held2_, file);
        else held2_ = {};
    });
    if (!ok) {
        // Emptied tags make the next showing load the file again.
        LogError(u"clsScout.SetLocImage");
        orvo::forms::Trap([&] {
            if (mView) mView->SetTag({});
            if (SecondView && mView2) mView2->SetTag({});
        });
    }
}

void clsScout::Draw(int32_t type, std::initializer_list<int32_t> points, int32_t width, int32_t color) {
    wanted_.push_back(Shape{type, width, color, Points(points.begin(), points.size())});
}

void clsScout::Make(IScoutView& view, Held& held, const Shape& shape) {
    // A pen already in force (all lines: hundreds of pale yellow ones in a
    // row; a step's active line: the last step's) is not set again.
    if (!held.penKnown || shape.width != held.penWidth || shape.color != held.penColor) {
        held.penKnown = false;  // until both puts went through
        view.SetLineWidth(shape.width);
        view.SetForeColor(shape.color);
        held.penKnown = true;
        held.penWidth = shape.width;
        held.penColor = shape.color;
    }
    Shape made = shape;
    made.id = view.CreateObjectId(shape.type, shape.points.Vector());
    held.shapes.push_back(std::move(made));
}

void clsScout::Apply(IScoutView& view, Held& held) {
    // Our own objects and pens leave the window alone; when the work is done,
    // the objects are exactly ours only if the drawing is kept.
    held.Quiet(view);
    held.asMade = false;
    ApplyWanted(view, held);
    held.asMade = held.state == Held::Kept;
    held.Done(view);
}

void clsScout::ApplyWanted(IScoutView& view, Held& held) {
    if (held.state == Held::Kept) {
        held.state = Held::Unknown;  // until the changes went through
        if (ApplyChanges(view, held)) {
            OrderRuns(held.shapes, scratch_.oldRuns);
            held.state = Held::Kept;
            return;
        }
        held.shapes.clear();
        view.DeleteAll();
        held.state = Held::Fresh;
    }
    const bool fresh = held.state == Held::Fresh;
    held.state = Held::Unknown;
    held.shapes.clear();
    for (const Shape& s : wanted_) Make(view, held, s);
    // Kept on only when the control held nothing else and named every object.
    bool named = fresh;
    for (const Shape& s : held.shapes) named = named && s.id != 0;
    if (named) OrderRuns(held.shapes, scratch_.oldRuns);
    held.state = named ? Held::Kept : Held::Unknown;
}

namespace {

// Runs of objects that may be drawn in any order among themselves: lines of
// one pen one after another (each sets its pixels to the same colour). Any
// other object is a run of its own.
template <class S>
void Runs(const std::vector<S>& shapes, std::vector<Run>& runs) {
    runs.clear();
    for (size_t i = 0; i < shapes.size();) {
        size_t e = i + 1;
        if (shapes[i].type == plkToolLine)
            while (e < shapes.size() && shapes[e].type == plkToolLine && shapes[e].width == shapes[i].width &&
                   shapes[e].color == shapes[i].color)
                ++e;
        runs.emplace_back(i, e);
        i = e;
    }
}

// A run's objects in the order of their points, as positions in `from`.
template <class S>
void SortedOrder(std::vector<uint32_t>& out, Run run, const std::vector<S>& from) {
    out.resize(run.second - run.first);
    for (size_t i = 0; i < out.size(); ++i) out[i] = uint32_t(run.first + i);
    auto byPoints = [&](uint32_t a, uint32_t b) { return from[a].points < from[b].points; };
    // A control's kept lines are in order (OrderRuns); a series' lines mostly
    // come in order or in reverse: those need no sort.
    if (std::is_sorted(out.begin(), out.end(), byPoints)) return;
    if (std::is_sorted(out.rbegin(), out.rend(), byPoints)) std::reverse(out.begin(), out.end());
    else std::sort(out.begin(), out.end(), byPoints);
}

// The kept objects of each run in the order of their points (how they are
// matched next time): lines of one pen draw the same pixels in any order.
// After a step the run is its kept objects, in order, and a few new ones.
template <class S>
void OrderRuns(std::vector<S>& shapes, std::vector<Run>& runs) {
    auto byPoints = [](const S& a, const S& b) { return a.points < b.points; };
    Runs(shapes, runs);
    for (auto [first, end] : runs) {
        const auto b = shapes.begin() + std::ptrdiff_t(first), e = shapes.begin() + std::ptrdiff_t(end);
        const auto unsorted = std::is_sorted_until(b, e, byPoints);
        if (unsorted == e) continue;
        std::sort(unsorted, e, byPoints);
        std::inplace_merge(b, unsorted, e, byPoints);
    }
}

template <class A, class B>
bool SameKind(const A& a, const B& b) {
    return a.type == b.type && a.width == b.width && a.color == b.color &&
           (a.type == plkToolLine || a.points == b.points);
}

}  // namespace

// The control holds held.shapes and is to show wanted_: the same pixels,
// though a run of one pen may come in another order. Objects are removed
// wherever they are, but a new one always goes last; so from the first run
// that gains an object, the runs after it are drawn anew. False (nothing
// done): that costs more than drawing all anew, or removes nothing, so the
// control would not repaint (a new object alone does not ask for a paint).
bool clsScout::ApplyChanges(IScoutView& view, Held& held) {
    std::vector<Shape>& have = held.shapes;
    Scratch& w = scratch_;
    auto &oldRuns = w.oldRuns, &newRuns = w.newRuns;
    Runs(have, oldRuns);
    Runs(wanted_, newRuns);
    std::vector<uint8_t>& keep = w.keep;
    keep.assign(have.size(), 0);
    std::vector<size_t>& add = w.add;  // indices into wanted_, in drawing order
    add.clear();
    auto &olds = w.olds, &news = w.news;
    size_t r = 0;
    bool appending = false;  // the runs from here on are drawn after every kept object
    for (; r < newRuns.size() && !appending; ++r) {
        if (r >= oldRuns.size() || !SameKind(have[oldRuns[r].first], wanted_[newRuns[r].first])) break;
        // Match the run's objects by their points (both sides sorted): what is
        // left over goes, what is missing comes.
        SortedOrder(olds, oldRuns[r], have);
        SortedOrder(news, newRuns[r], wanted_);
        const size_t firstAdded = add.size();
        size_t o = 0;
        for (uint32_t n : news) {
            const Points& p = wanted_[n].points;
            while (o < olds.size() && have[olds[o]].points < p) ++o;
            if (o < olds.size() && have[olds[o]].points == p) keep[olds[o++]] = true;
            else add.push_back(n);
        }
        std::sort(add.begin() + std::ptrdiff_t(firstAdded), add.end());  // in the wanted order
        // A run that gains objects must be the last one the control keeps.
        if (add.size() > firstAdded) appending = true;
    }
    for (size_t n = r; n < newRuns.size(); ++n)
        for (size_t i = newRuns[n].first; i < newRuns[n].second; ++i) add.push_back(i);
    // A new line repaints its own box; any other new object needs the whole view repainted.
    for (size_t i : add)
        if (wanted_[i].type != plkToolLine) return false;
    size_t removed = 0;
    for (size_t i = 0; i < have.size(); ++i) removed += keep[i] ? 0 : 1;
    if (removed == 0 && add.empty()) return true;  // the same drawing
    if (removed == 0 || removed + add.size() > wanted_.size() + 1) return false;

    // The kept objects close up in place (a failure on the way leaves the state Unknown).
    size_t n = 0;
    for (size_t i = 0; i < have.size(); ++i) {
        if (!keep[i]) view.DeleteObject(have[i].id);
        else if (n++ != i) have[n - 1] = have[i];
    }
    have.resize(n);
    for (size_t i : add) Make(view, held, wanted_[i]);
    for (const Shape& s : held.shapes)
        if (s.id == 0) return false;
    return true;
}

void clsScout::DrawScoutLines(int32_t loc, int32_t q) {
    IScoutCalc& calc = *mScoutCalc;
    wanted_.clear();
    std::vector<int32_t> line;
    const int32_t c = calc.GetSingleLine(loc, q, line);
    const std::vector<int32_t> M = calc.SeriesMembers(calc.ImageSeries(c));
    if (displayAllLines_) {
        for (int32_t m : M) {
            const int32_t j = calc.IndexInLocalizer(m, loc);
            if (j >= 0) DrawScoutLine(loc, j, Role::Other, c);
        }
    } else if (!M.empty()) {
        std::vector<int32_t> F, L;
        int32_t tally = 0;
        int32_t j = calc.IndexInLocalizer(M.front(), loc);
        if (j >= 0) {
            calc.GetSingleLine(loc, j, F);
            tally = 1;
        }
        j = calc.IndexInLocalizer(M.back(), loc);
        if (j >= 0) {
            calc.GetSingleLine(loc, j, L);
            tally += 2;
        }
        if (tally == 3 && HoldsLine(F) && HoldsLine(L))
            Draw(plkToolPolygon, {F[0], F[1], F[2], F[3], L[2], L[3], L[0], L[1]}, 0, kScoutOutlineColor);
    }
    DrawScoutLine(loc, q, Role::Active, 0);
    if (mView) Apply(*mView, held_);
    if (SecondView && mView2) Apply(*mView2, held2_);
}

void clsScout::DrawScoutLine(int32_t loc, int32_t j, Role role, int32_t skip) {
    std::vector<int32_t>& E = line_;  // kept: no allocation per line
    const int32_t r = mScoutCalc->GetSingleLine(loc, j, E);
    if (role == Role::Other && r == skip) return;
    if (!HoldsLine(E)) return;
    if (role == Role::Active) Draw(plkToolLine, {E[0], E[1], E[2], E[3]}, 1, kScoutActiveColor);
    else Draw(plkToolLine, {E[0], E[1], E[2], E[3]}, 0, kScoutOtherColor);
}

// A pair the calculator refuses (an image with broken geometry, an index it
// does not know) gives no line; the others still get theirs.
bool clsScout::AskCrossing(int32_t forslice, int32_t withslice, std::vector<int32_t>& line) {
    line.clear();
    return mScoutCalc && orvo::forms::Trap([&] { line = mScoutCalc->GetIntersectionLine(forslice, withslice); });
}

bool clsScout::MayCross(int32_t forslice, int32_t withslice) {
    Crossing c;
    c.calc = mScoutCalc.get();
    c.forslice = forslice;
    c.withslice = withslice;
    c.answered = AskCrossing(forslice, withslice, c.line);
    const bool line = c.answered && HoldsLine(c.line);
    crossing_ = std::move(c);
    return line;
}

bool clsScout::GetIntersectionLine(int32_t forslice, ICell& v, int32_t withslice) {
    // The answer MayCross just got for this pair, else the calculator's now.
    std::optional<Crossing> asked = std::move(crossing_);
    crossing_.reset();
    std::vector<int32_t> E;
    if (asked && asked->calc == mScoutCalc.get() && asked->calc && asked->forslice == forslice &&
        asked->withslice == withslice) {
        if (!asked->answered) return false;
        E = std::move(asked->line);
    } else if (!AskCrossing(forslice, withslice, E)) {
        return false;
    }
    if (!HoldsLine(E)) return false;
    v.SetScoutLineForeColor(kReferenceLineColor);
    v.AddScoutLine(E[0], E[1], E[2], E[3], {});
    return true;
}

void clsScout::Clear() {
    crossing_.reset();
    held_ = {};
    held2_ = {};
    window_ = {};
    window2_ = {};
    if (mView) {
        mView->SetTag({});
        mView->Clear();
    }
    if (SecondView && mView2) {
        mView2->SetTag({});
        mView2->Clear();
    }
}

void clsScout::UpdateLW(float w, float c) {
    if (mView && mView->IsImage()) PutWindow(*mView, held_, window_, w, c);
    if (SecondView && mView2 && mView2->IsImage()) PutWindow(*mView2, held2_, window2_, w, c);
    if (!SecondView) window2_ = {};
}

// Every step puts the localizer's window again, mostly the same one: when
// the control still shows what it showed after the same put on the same
// image, putting it again would change nothing but cost a new display and a
// repaint of the whole control.
void clsScout::PutWindow(IScoutView& view, Held& held, Windowed& last, float width, float center) {
    // Nothing but our own objects touched the control since it showed the
    // window last put: it still does, no need to read it back.
    const bool shown = held.Quiet(view) && held.windowShown;
    const bool asMade = held.asMade;  // the window's puts leave the objects alone
    held.windowShown = held.asMade = false;
    const String& file = view.Tag();  // the calls below leave the tag alone
    float w = 0, c = 0;
    int32_t lut = 0;
    const bool same = last.known && last.file == file && !file.empty() && last.width == width && last.center == center;
    if (!same ||
        !(shown || (view.Window(w, c, lut) && w == last.shownWidth && c == last.shownCenter && lut == last.shownLut))) {
        last.known = false;
        view.SetWindowWidthCenter(width, center);
        if (!view.Window(w, c, lut)) return;
        last = Windowed{true, file, width, center, w, c, lut};
    }
    held.windowShown = true;
    held.asMade = asMade;
    held.Done(view);
}

int32_t clsScout::LocalizerIndex(int32_t n) {
    if (n < 0 || size_t(n) >= mImageLocs.size()) orvo::forms::Raise(orvo::forms::errSubscript, u"clsScout");
    return mImageLocs[size_t(n)];
}

bool clsScout::IfImageLocalizer(int32_t imageID) {
    auto it = mLocColl.find(imageID);
    return it != mLocColl.end() && it->second > 0;
}

}  // namespace orvoview::viewer
