/*
 * Stands between the cell engine and one VAlbum control, passing calls on and converting units and
 * ranges. Feed builds a list of its own, which list_ and the control then share. Calls that
 * select, focus or mark images first run Follow, which compares that list with the engine's and
 * feeds a new one if they differ, so positions mean the same on both sides. Until the engine hands
 * over a first list, and again after Release, Follow does nothing.
 */
#include "orvoview/viewer/form/ViewerAlbums.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "orvoview/controls/VAlbum.h"
#include "platform/forms/core/Err.h"

namespace orvoview::viewer {

using orvo::forms::Trap;

namespace {

// Halves round away from zero: 10.5 becomes 11.
int32_t Round(float v) { return int32_t(std::lround(v)); }

// Both lists hold the same records in the same order: the same keys (the
// image and its frame), compared without making them (this runs with every
// image a cell shows, also during cine).
bool SameRecords(const clsImages& a, const clsImages& b) {
    // Equal counts are also what makes the loop below valid, as it tests only the second iterator
    // for its end.
    if (a.Count() != b.Count()) return false;
    auto i = a.begin();
    for (auto j = b.begin(); j != b.end(); ++i, ++j)
        if ((*i)->ID() != (*j)->ID() || (*i)->CurrentFrame != (*j)->CurrentFrame) return false;
    return true;
}

}  // namespace

ViewerAlbum::ViewerAlbum(VAlbum& album, std::function<const clsImages*()> source)
    : album_(album), source_(std::move(source)) {}

ViewerAlbum::~ViewerAlbum() = default;

void ViewerAlbum::Release() {
    if (!list_) return;
    // The control lets go before list_ does, and Trap keeps an error raised there from skipping
    // the reset.
    Trap([&] { album_.ImagesCollection(nullptr); });
    list_.reset();
}

void ViewerAlbum::Feed(const clsImages& source) {
    auto copy = std::make_shared<clsImages>();
    for (const ImagePtr& img : source) copy->Add(*img);
    list_ = copy;
    album_.ImagesCollection(std::move(copy));
}

void ViewerAlbum::Follow() {
    if (!list_ || !source_) return;  // the engine has not given this album a list yet
    const clsImages* s = source_();
    if (!s) return;
    // An equal list stays in place, so the frequent calls cost a comparison and no copy.
    if (!SameRecords(*s, *list_)) Feed(*s);
}

void ViewerAlbum::SetImagesCollection(clsImages* images) {
    // Null means no list: the album is emptied and stops following until the next list arrives.
    if (!images) return Release();
    Feed(*images);
}

void ViewerAlbum::SetFocus(int32_t position) { SelectOneImage(position); }

void ViewerAlbum::MarkShown(const std::vector<int32_t>& positions) {
    // Must come first: the positions count in the engine's current list, and the album could still
    // hold the previous one.
    Follow();
    album_.SetShowImage(positions);
    album_.Refresh();  // the marks are drawn with the thumbnails
}

void ViewerAlbum::Refresh() { album_.Refresh(); }

void ViewerAlbum::HoldRepaint(bool hold) { album_.HoldRepaint(hold); }

void ViewerAlbum::SelectOneImage(int32_t index) {
    Follow();
    album_.Model().SelectOneImage(index);
}

void ViewerAlbum::ShowFocus() {
    Follow();
    album_.Model().ShowFocus();
}

PixelRect ViewerAlbum::Rect() {
    return {Round(album_.Left()), Round(album_.Top()), Round(album_.Width()), Round(album_.Height())};
}

void ViewerAlbum::Move(const PixelRect& r) {
    // A width or height of 0 or less becomes 1, so the control is never given an empty or negative
    // size.
    album_.Move(float(r.Left), float(r.Top), float(std::max(r.Width, 1)), float(std::max(r.Height, 1)));
}

int32_t ViewerAlbum::Focus() { return album_.Model().Focus; }

void ViewerAlbum::GetXY(int32_t& x, int32_t& y, int32_t tw, int32_t th) {
    int16_t nx = 0, ny = 0;
    // The control takes 16-bit sizes. Clamping turns 40000 into 32767, where a bare cast would
    // wrap to -25536.
    album_.GetXY(nx, ny, int16_t(std::clamp<int32_t>(tw, INT16_MIN, INT16_MAX)),
                 int16_t(std::clamp<int32_t>(th, INT16_MIN, INT16_MAX)));
    x = nx;
    y = ny;
}

void ViewerAlbum::SetTSize(int32_t width, int32_t height, bool resize) { album_.SetTSize(width, height, resize); }
int32_t ViewerAlbum::THeight() { return album_.THeight(); }
// Limits the gap to 0 to 512 before it is narrowed to 16 bits: -3 becomes 0 and 600 becomes 512.
void ViewerAlbum::SetTDistance(int32_t gap) { album_.TDistance(int16_t(std::clamp(gap, 0, 512))); }
void ViewerAlbum::SetTAppearance(int32_t appearance) { album_.TAppearance(appearance); }

void ViewerAlbum::HoldLayout(bool hold) {
    // A second hold in a row must change nothing: it would save the true set by the first one as
    // the album's own flag, and the release would then leave resizing off.
    if (hold == held_) return;
    held_ = hold;
    if (hold) heldBefore_ = std::exchange(album_.pNotResize, true);
    else album_.pNotResize = heldBefore_;
}
int32_t ViewerAlbum::TBegin() { return album_.TBegin; }
int32_t ViewerAlbum::ScrollWidth() { return album_.ScrollWidth(); }
void ViewerAlbum::SetNotShowDifrentSeries(bool on) { album_.NotShowDifrentSeries = on; }

bool ViewerAlbum::Visible() { return album_.Visible(); }

void ViewerAlbum::SelectOneImageByID(int32_t id) {
    // The search runs in the album's own list, so a record the engine has just added is found only
    // after this.
    Follow();
    album_.Model().SelectOneImageByID(id);
}

void ViewerAlbum::SelectOneImageBySeries(int32_t seriesNumber, int32_t examID) {
    Follow();
    album_.Model().SelectOneImageBySeries(seriesNumber, examID);
}

}  // namespace orvoview::viewer
