// The window's first layout (side panel, column, albums, localizer view,
// toolbar) and the two albums: their thumbnail sizes, the shown marks and
// the presses on them.
#include <algorithm>
#include <cmath>

#include "orvoview/core/Twips.h"
#include "orvoview/viewer/engine/ViewerCine.h"
#include "orvoview/viewer/engine/ViewerGrid.h"
#include "orvoview/viewer/engine/frmView.h"
#include "platform/forms/Screen.h"

namespace orvoview::viewer {

namespace {

// Int(): rounds down, also below zero.
int32_t FloorDiv(int32_t a, int32_t b) { return int32_t(std::floor(double(a) / double(b))); }

// What the form loaded, or the design size when a control reports none yet.
PixelRect Loaded(IPlaced& control, const TwipsRect& design) {
    // The design size is used only when width and height are both unset; one positive dimension is
    // enough to keep the loaded rectangle, its Left and Top included.
    PixelRect r = control.Rect();
    if (r.Width <= 0 && r.Height <= 0) r = ToPixels(design);
    return r;
}

// The album's layout held for a scope, a failure's exit too.
class AlbumHold {
public:
    // Holds do not count. Form_Resize holds the image album while LayoutImageAlbum takes its own
    // hold and ends it early, so HoldLayout(false) can reach the same album several times and must
    // bear repeating.
    explicit AlbumHold(IViewerAlbum& album) : album_(album) { album_.HoldLayout(true); }
    ~AlbumHold() { album_.HoldLayout(false); }
    AlbumHold(const AlbumHold&) = delete;
    AlbumHold& operator=(const AlbumHold&) = delete;

private:
    IViewerAlbum& album_;
};

}  // namespace

PixelRect ToPixels(const TwipsRect& r) {
    using namespace orvo::forms;
    return {TwipsToPixelsX(r.Left), TwipsToPixelsY(r.Top), TwipsToPixelsX(r.Width), TwipsToPixelsY(r.Height)};
}

// n thumbnails have n - 1 gaps between them, so one gap is added to the usable width before
// dividing and taken off each share after. With W 180, SW 16, TB 4, TD 6 and n 2: 162 / 2 - 6 = 75
// wide, and 75 * 54 / 72 = 56.25 gives 56 high.
ThumbSize ImageAlbumThumb(int32_t W, int32_t SW, int32_t TB, int32_t TD, int32_t n) {
    const int32_t tw = FloorDiv(W - SW - 2 * TB + TD, n) - TD;
    return {tw, int32_t(std::floor(double(tw) * 54.0 / 72.0))};
}

// Only moves the controls again, at the panel's present size; thumbnail sizes stay as Form_Resize
// left them. The null checks belong here because MoveSideColumn uses form, sidePanel, column and
// imageAlbum unchecked.
void ViewerGrid::PlaceSideColumn() {
    GridControls* g = Controls();
    if (!state_.mLayoutDone || !g || !g->form || !g->sidePanel || !g->column || !g->imageAlbum) return;
    const PixelRect panel = g->sidePanel->Rect();
    MoveSideColumn(panel.Width, panel.Height);
}

// The side panel in the bottom-right corner, the column above it, the series
// album at its top (at the height its layout gave), the image album below it
// and the localizer under the image album.
void ViewerGrid::MoveSideColumn(int32_t Pw, int32_t Ph) {
    ViewerState& v = state_;
    GridControls* g = Controls();
    const int32_t W = g->form->ScaleWidth(), H = g->form->ScaleHeight();
    // With extras, a strip as high as the column is wide is kept free below the image album for
    // the localizer.
    const int32_t L = v.mHasExtras ? Pw : 0;
    g->sidePanel->Move({W - Pw, H - Ph, Pw, Ph});
    // The extra pixel lets the column overlap the top row of the side panel.
    g->column->Move({W - Pw, 0, Pw, std::max(0, H - Ph + 1)});
    int32_t S = 0;
    if (v.mSeriesAlbum && g->seriesAlbum && v.mSeriesImages) {
        IViewerAlbum& series = *g->seriesAlbum;
        series.Move({W - Pw + 1, 1, Pw - 2, series.Rect().Height});
        S = series.Rect().Height + 1;
    }
    IViewerAlbum& album = *g->imageAlbum;
    // H 1000, Ph 300, Pw 180, extras and S 200 give top 201 and height 1000 - 300 - 1 - 180 - 200
    // = 319. The localizer then starts at 522 and, 178 high, ends at 700, where the side panel
    // begins. The height never goes below 30, even when the column has no room left.
    album.Move({W - Pw + 1, 1 + S, Pw - 2, std::max(30, std::max(0, H - Ph - 1 - L) - S)});
    if (v.mHasExtras && g->localizer) {
        // Read back after the move, so the localizer follows the album even when the minimum
        // height pushed it down.
        const PixelRect a = album.Rect();
        g->localizer->Move({a.Left + 1, a.Top + a.Height + 2, a.Width - 2, Pw - 2});
    }
}

// Does its work once: after a completed pass mLayoutDone turns later calls away. If a control the
// layout needs is null, the placing is skipped but the first image is still shown.
void ViewerGrid::Form_Resize() {
    ViewerState& v = state_;
    if (v.mLayoutDone) return;
    GridControls* g = Controls();
    if (g && g->form && g->sidePanel && g->column && g->imageAlbum) {
        const int32_t W = g->form->ScaleWidth(), H = g->form->ScaleHeight();
        const PixelRect panel = Loaded(*g->sidePanel, kDesignSidePanel);
        const int32_t Pw = panel.Width, Ph = panel.Height;
        const bool seriesAlbum = v.mSeriesAlbum && g->seriesAlbum && v.mSeriesImages;
        if (seriesAlbum) {
            // Laid out at the column's width first: its rows give its height.
            IViewerAlbum& series = *g->seriesAlbum;
            series.SetNotShowDifrentSeries(true);
            series.Move({W - Pw + 1, 1, Pw - 2, series.Rect().Height});
            LayoutSeriesAlbum(v.mSeriesImages->Count(), float(Pw - 2));
        }
        // The image album is laid out once, at its place and thumbnail size.
        const AlbumHold hold(*g->imageAlbum);
        // The order matters: this reads the height LayoutSeriesAlbum has just set, and
        // LayoutImageAlbum below reads the rectangle set here. The images are handed over last,
        // when the thumbnail size is known.
        MoveSideColumn(Pw, Ph);
        if (seriesAlbum) g->seriesAlbum->SetImagesCollection(v.mSeriesImages.get());
        LayoutImageAlbum(v.mImage->Count());
        g->imageAlbum->SetImagesCollection(v.mImage.get());
        if (g->tools) {
            const PixelRect t = Loaded(*g->tools, kDesignTools);
            g->tools->Move({0, H - t.Height, t.Width, t.Height});
        }
    }
    // The last argument forces the display, since both methods otherwise return when there are
    // fewer than two images.
    if (v.mVideo) {
        ShowImageAndFocus(v.mFocus, true, true);
    } else if (v.mMultiFrame) {
        ShowImageAndFilter(v.mFocus, true, true);
    } else {
        if (IAlbum* a = v.parts_.album) {
            a->SelectOneImage(v.mFocus);
            a->ShowFocus();
        }
        // A flag already up on entry means the slider still has to be brought to the focus image;
        // it is lowered once that is done.
        if (v.mSliderByCode && v.parts_.slider) {
            v.parts_.slider->SetValue(v.mFocus);
            v.mSliderByCode = false;
        }
        view_.RefreshImage(v.mFocus, 0);
    }
    // Set last, so a PlaceSideColumn call arriving during the layout does nothing.
    v.mLayoutDone = true;
}

void ViewerGrid::LayoutImageAlbum(int32_t count) {
    ViewerState& v = state_;
    IViewerAlbum* a = Controls() ? Controls()->imageAlbum : nullptr;
    if (!a) return;
    const PixelRect r = a->Rect();
    const int32_t W = r.Width, H = r.Height, SW = a->ScrollWidth(), TB = a->TBegin();
    // The settings below each lay the cells out; the size at the end does it once for all.
    const AlbumHold hold(*a);
    a->SetTAppearance(0);
    // One run needs both a series album and fewer than two series among the images; it also
    // narrows the gap.
    const bool oneRun = v.mImage->CountSeries(false) < 2 && v.mSeriesAlbum;
    const int32_t TD = oneRun ? kImageAlbumGapOneRun : kImageAlbumGap;
    a->SetNotShowDifrentSeries(oneRun);
    a->SetTDistance(TD);
    const int32_t maxColumns = v.cView ? v.cView->AS_MaxImagesHoriz : kImageAlbumMaxColumns;
    int32_t tw = 0, th = 0, NX = 1, NY = 1;
    // Adds columns until the visible grid holds count thumbnails or the limit is reached, keeping
    // the sizes of the last n tried. The test comes after the first pass, so two columns are used
    // even if the setting is lower.
    for (int32_t n = 2;; ++n) {
        const ThumbSize t = ImageAlbumThumb(W, SW, TB, TD, n);
        tw = t.width;
        th = t.height;
        a->GetXY(NX, NY, tw, th);
        if (int64_t(NX) * NY >= count || n >= maxColumns) break;
    }
    // Rows fill the height: the largest k >= 1 with NY*(th+k) + (NY-1)*TD + 2*TB - 2 <= H.
    const int32_t room = H - (NY - 1) * TD - 2 * TB + 2;
    // With H 400, TD 6, TB 4, NY 6 and th 56, room is 400 - 30 - 8 + 2 = 364; 364 / 6 rounds down
    // to 60, so k is 4 and six rows take 360.
    int32_t k = FloorDiv(room, NY) - th;
    // Rows that fit but leave less than a pixel each keep their height; rows that do not fit lose
    // one pixel only.
    if (k < 1) k = NY * th <= room ? 0 : -1;
    // Released before the size is set, because the cells stay put while the hold lasts.
    a->HoldLayout(false);
    a->SetTSize(tw, th + k, true);
}

// Chooses the grid from the screen height h and the number of series n. half is n / 2 rounded up,
// the rows two columns need: n 5 gives 3. Each height class has a largest grid, so a greater n
// leaves more series than cells.
void ViewerGrid::SeriesAlbumShape(int32_t h, float twipsPerPixelY, int32_t n, int32_t& rows, int32_t& columns) {
    const int32_t half = int32_t(std::floor(n / 2.0 + 0.5));
    columns = 2;
    if (h <= 600) {
        rows = 1;
        if (n >= 3) columns = 3;
    } else if (h <= 768) {
        if (n <= 2) {
            rows = 1;
        } else {
            rows = 2;
            if (n >= 5) columns = 3;
        }
    } else if (h <= 1024) {
        // Twips per pixel fall as the DPI rises, so this branch is for 96 DPI or less and allows
        // four rows; a finer screen of the same height stops at three.
        if (twipsPerPixelY >= kTwipsPerPixel96Dpi) {
            if (n <= 8) {
                rows = half;
            } else {
                rows = n == 9 ? 3 : 4;
                columns = 3;
            }
        } else if (n <= 6) {
            rows = half;
        } else {
            rows = 3;
            columns = 3;
        }
    } else if (n <= 8) {
        rows = half;
    } else if (n <= 10) {
        rows = 5;
    } else {
        // Three columns from here: 11 or 12 series fit 4 rows, more get 5 rows with 15 cells.
        rows = n <= 12 ? 4 : 5;
        columns = 3;
    }
}

void ViewerGrid::LayoutSeriesAlbum(int32_t count, float width) {
    ViewerState& v = state_;
    GridControls* g = Controls();
    IViewerAlbum* a = g ? g->seriesAlbum : nullptr;
    if (!a) return;
    // Values set in GridControls win over the Screen. tpp is settled first because the Screen's
    // height is in twips and is divided by it.
    float tpp = g->screenTwipsPerPixelY;
    int32_t h = g->screenHeightPixels;
    if (tpp <= 0) tpp = orvo::forms::Screen().TwipsPerPixelY();
    if (h <= 0 && tpp > 0) h = int32_t(orvo::forms::Screen().Height() / tpp);
    int32_t rows = 1, columns = 2;
    SeriesAlbumShape(h, tpp, count, rows, columns);
    const int32_t TD = v.mMultiExam ? 6 : 5;
    a->SetTAppearance(0);
    a->SetTDistance(TD);
    const int32_t SW = a->ScrollWidth(), TB = a->TBegin();
    // With width 178, SW 16, TB 4, TD 5 and two columns: 156 / 2 - 5 = 73 wide, and 54.75 rounds
    // to 55 high. Halves round to even in the default rounding mode.
    const int32_t tw = int32_t(std::nearbyint((width - SW - 2 * TB + 2) / columns)) - TD;
    const int32_t th = int32_t(std::nearbyint(tw * 54.0 / 72.0));
    a->SetTSize(tw, th, true);
    PixelRect r = a->Rect();
    // THeight is read back because the album clamps the size it is given. Three rows of 55 with TD
    // 5 and TB 4 make 3 * 60 - 5 + 8 = 183. MoveSideColumn later takes this height as it stands.
    r.Height = rows * (TD + a->THeight()) - TD + 2 * TB;
    a->Move(r);
}

// Collects the image positions in cell order, skipping cells without a tag or image. An empty list
// is passed on too, so the album also learns that nothing is shown.
void ViewerGrid::SyncAlbumToCells() {
    ViewerState& v = state_;
    std::vector<int32_t> shown;
    for (int32_t i = 1; i <= CellCount(); ++i) {
        ICell* c = v.Cell(i);
        if (c && !c->Tag().empty() && c->IsImage()) shown.push_back(TagPosition(*c));
    }
    if (v.parts_.album) v.parts_.album->MarkShown(shown);
}

bool ViewerGrid::IsImagesAlbumHidden() {
    return state_.mManySeries && state_.cView && state_.cView->Protocol().HideImagesAlbum;
}

void ViewerGrid::VAlbum1_MouseDown(int32_t Focus, int32_t Button, int32_t) {
    ViewerState& v = state_;
    if (Focus < 1 || Focus > v.mImage->Count()) return;  // no thumbnail under the press
    ITimer* timer = v.parts_.cineTimer;
    IToolbar* bar = v.parts_.toolbar;
    // Read before the first click, which changes the timer; the second click depends on the state
    // at the press.
    const bool running = v.mMultiFrame && timer && timer->Enabled();
    if (running && bar) bar->SetValue(kButtonPlay, true);  // its click stops the cine
    view_.MoveClick(Focus, Button, false);
    if (v.mMultiFrame) {
        if (v.parts_.album) v.parts_.album->Refresh();
        if (running && bar) bar->SetValue(kButtonPlay, true);  // and starts it again
    }
}

// Hands the keyboard focus on to the active cell, except for video; a cell that cannot take it is
// left alone.
void ViewerGrid::VAlbum1_GotFocus() {
    ViewerState& v = state_;
    if (v.mVideo) return;
    if (ICell* c = v.Cell(v.mActiveCell)) try {
            c->SetFocus();
        } catch (const orvo::forms::RuntimeError&) {}
}

void ViewerGrid::VAlbum2_MouseDown(int32_t Focus, int32_t Button, int32_t) {
    ViewerState& v = state_;
    IViewerAlbum* series = Controls() ? Controls()->seriesAlbum : nullptr;
    if ((series && series->Focus() == 0) || Focus < 1 || !v.mSeriesImages || Focus > v.mSeriesImages->Count()) return;
    // This path takes the position in the series album, not the series number.
    if (v.mNM) {
        view_.Cine().ShowNMSeries(Focus);
        return;
    }
    const clsImage& record = *v.mSeriesImages->Item(Focus);
    const int32_t sn = record.SeriesNumber, eid = record.ExamID;
    // The right button with stack mode on fills the cells with one series each, starting at this
    // one, because a series number sends MoveImage to ShowSeriesPage.
    if (Button == 2 && v.parts_.toolbar && v.parts_.toolbar->Value(kButtonStack)) MoveImage(1, 2, sn, eid, 0);
    else view_.ShowSeries(sn, eid);
}

}  // namespace orvoview::viewer
