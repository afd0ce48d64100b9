// Paging through the view's images and series: the previous and next
// buttons, a chosen image, one series per cell, and the buttons' state.
#include <algorithm>

#include "orvoview/core/clsMonitors.h"
#include "orvoview/viewer/engine/ViewerCine.h"
#include "orvoview/viewer/engine/ViewerGrid.h"
#include "orvoview/viewer/engine/frmView.h"
#include "platform/forms/core/Conversion.h"

namespace orvoview::viewer {

namespace {

// The selection comes first, so ShowFocus works on the new index. Without an album there is
// nothing to do.
void FocusAlbum(IAlbum* album, int32_t index) {
    if (!album) return;
    album->SelectOneImage(index);
    album->ShowFocus();
}

}  // namespace

// Index 0 is the next button, any other the previous one. The broadcast carries it as the value,
// not as the index argument.
void ViewerGrid::cmdMove_Click(int32_t index) {
    ViewerState& v = state_;
    if (v.parts_.toolbar && v.parts_.toolbar->Value(kButtonStack) && v.mNewSeries == -2 && !v.mMultiFrame) {
        view_.MoveStackImageAll(index, 0);
        return;
    }
    Broadcast(u"cmdmove", 0, index);  // every window runs CMDMoveImage, this one too
}

// Video and multi-frame views step by one image; other views turn a page of CellCount() images. A
// nextImage other than 0 names the target directly, but a disabled button stops that call too.
void ViewerGrid::CMDMoveImage(int32_t index, int32_t nextImage) {
    ViewerState& v = state_;
    if (v.parts_.moveButtons && !v.parts_.moveButtons->Enabled(index)) return;
    if (v.mVideo || v.mMultiFrame) {
        const int32_t count = v.mImage->Count();
        int32_t a = nextImage;
        if (!a) {
            const int32_t f = Controls() && Controls()->imageAlbum ? Controls()->imageAlbum->Focus() : v.mFocus;
            // The step stays within 1 to count: with 10 images, next from 10 gives 10 and previous
            // from 1 gives 1.
            a = index != 0 ? (f >= 2 ? f - 1 : 1) : (f < count ? f + 1 : count);
        }
        if (v.mVideo) {
            ShowImageAndFocus(a, true, false);
            return;
        }
        ITimer* timer = v.parts_.cineTimer;
        // Kept from before the first toggle of the play button: a running cine is stopped for the
        // change and started again after it, a stopped one is left stopped.
        const bool running = timer && timer->Enabled();
        if (running && v.parts_.toolbar) v.parts_.toolbar->SetValue(kButtonPlay, true);
        ShowImageAndFilter(a, true, false);
        if (running && v.parts_.toolbar) v.parts_.toolbar->SetValue(kButtonPlay, true);
        return;
    }
    ShowImagePage(index != 0, nextImage);
    Broadcast(u"filtermeasure", 0, 0);
    // Looked up only now, since ShowImagePage may have made another cell active.
    ICell* active = v.Cell(v.mActiveCell);
    if (active && active->IsImage()) {
        FocusAlbum(v.parts_.album, TagPosition(*active));
        if (v.parts_.slider) {
            const int32_t focus =
                Controls() && Controls()->imageAlbum ? Controls()->imageAlbum->Focus() : TagPosition(*active);
            // The flag is up only around the call, marking the change of value as the code's own.
            v.mSliderByCode = true;
            v.parts_.slider->SetValue(focus);
            v.mSliderByCode = false;
        }
        view_.ShowLevelWidth();
    }
}

// Fills the cells with consecutive images from s, then settles which cell is active. ImageIndex 0
// turns a page forward or back; another value starts the page at that image and overrides bBack.
void ViewerGrid::ShowImagePage(bool bBack, int32_t ImageIndex) {
    ViewerState& v = state_;
    const int32_t n = CellCount(), count = v.mImage->Count();
    const int32_t prev = v.mActiveCell;
    int32_t s;
    if (ImageIndex == 0) {
        ICell* c1 = v.Cell(1);
        // Cell 1 tells where the present page starts. With four cells and image 5 in the first,
        // next starts at 9 and back at 1.
        const int32_t f = c1 ? TagPosition(*c1) : 1;
        s = bBack ? f - n : f + n;
    } else {
        s = ImageIndex;
        bBack = false;
    }
    // Going past the end falls back to the start of the last page, and going back past the start
    // gives image 1.
    if (!bBack && s > count) s = LastPageFirstIndex(count, int16_t(v.mViewNumX), int16_t(v.mViewNumY));
    if (s < 1) s = 1;
    UpdateMoveButtons(s);
    for (int32_t d = 1; d <= n; ++d) {
        if (s + d - 1 > count) {
            view_.ClearView(d, true);
        } else {
            // RefreshImage is not told a cell, so mActiveCell has to name the target first. The
            // loop thus overwrites it, which is why prev was saved.
            v.mActiveCell = d;
            view_.RefreshImage(s + d - 1, 0);
        }
    }
    int32_t active = 1;
    // After a page turn the user's cell stays active if it still holds an image; otherwise cell 1
    // takes over.
    if (ImageIndex == 0) {
        ICell* p = v.Cell(prev);
        if (prev >= 1 && prev <= n && p && p->IsImage() && !p->Tag().empty()) active = prev;
    } else {
        // For a chosen image the cell that shows it becomes active, or cell 1 if none does.
        for (int32_t d = 1; d <= n; ++d)
            if (ICell* c = v.Cell(d); c && !c->Tag().empty() && TagPosition(*c) == ImageIndex) {
                active = d;
                break;
            }
    }
    v.mActiveCell = active;
    // The old mark goes off before the new one goes on, so it ends up visible when both are the
    // same cell.
    if (ICell* p = v.Cell(prev)) p->SetSelectionVisible(false);
    if (ICell* a = v.Cell(active)) {
        a->SetSelectionVisible(true);
        try {
            a->SetFocus();
        } catch (const orvo::forms::RuntimeError&) {
            // a window not on screen takes no focus
        }
    }
    view_.ShowSeriesCaption(active);
    view_.SyncAlbumToCells();
    SetFocusFrame(active);
}

// Three ways in: a series or start image fills the cells by series, button 1 changes the active
// cell alone, and other buttons fill the page from Focus. The slider and album are brought into
// line afterwards.
void ViewerGrid::MoveImage(int32_t Focus, int32_t Button, int32_t bSeries, int32_t ExamID, int32_t startImage) {
    ViewerState& v = state_;
    if (Focus == 0 || v.mImage->Count() == 0) return;
    bool shownBySlider = false;
    if (bSeries != 0 || startImage != 0) {
        ShowSeriesPage(bSeries, ExamID, startImage);
    } else if (Button == 1) {
        // Cleared so that a value left from an earlier scroll cannot pass for this one in the
        // comparison below.
        v.mSliderShown = 0;
        if (ISlider* s = v.parts_.slider) {
            // A slider already at this value would not change, so its scroll step is called
            // directly to have the image shown.
            if (s->Value() == Focus) {
                view_.Cine().Slider1_Scroll();
            } else {
                s->SetValue(Focus);
            }
        } else {
            view_.RefreshImage(Focus, 0);
        }
        // The slider's scroll has shown the caption and focused the album on this image already.
        shownBySlider = v.mSliderShown == Focus;
        if (CellCount() == 1) UpdateMoveButtons(Focus);
        if (!shownBySlider) view_.ShowSeriesCaption(v.mActiveCell);
    } else {
        ShowImagePage(false, Focus);
    }
    Broadcast(u"filtermeasure", 0, 0);
    if (ISlider* s = v.parts_.slider) {
        ICell* active = v.Cell(v.mActiveCell);
        v.mSliderByCode = true;
        // A series page ends on cell 1, so the slider follows the image there; the other ways use
        // Focus.
        s->SetValue(bSeries != 0 && active ? TagPosition(*active) : Focus);
        v.mSliderByCode = false;
    }
    if (!shownBySlider) FocusAlbum(v.parts_.album, Focus);
    if (Button != 1) view_.ShowLevelWidth();
}

// ShowFocus matters only for video and multi-frame; MoveImage focuses the album by its own rules.
// Nothing is forced, so in those two modes a lone image is not shown again.
void ViewerGrid::MoveClick(int32_t Focus, int32_t Button, bool ShowFocus) {
    if (state_.mVideo) ShowImageAndFocus(Focus, ShowFocus, false);
    else if (state_.mMultiFrame) ShowImageAndFilter(Focus, ShowFocus, false);
    else MoveImage(Focus, Button, 0, 0, 0);
}

// Puts the first image of a series in each cell, walking forward through the collection. A
// positive bSeries starts at that series; otherwise startImage starts at the series following its
// own. If neither finds an index, the walk starts at image 1.
void ViewerGrid::ShowSeriesPage(int32_t bSeries, int32_t ExamID, int32_t startImage) {
    ViewerState& v = state_;
    clsImages& images = *v.mImage;
    const int32_t n = CellCount();
    const int32_t prev = v.mActiveCell;
    // Several exams: a series is a run of one series number in one exam.
    const bool multiExam = v.mMultiExam;
    int32_t i0 = 0;
    if (bSeries > 0) {
        i0 = images.GetIndexForSeries(bSeries, ExamID);
    } else if (startImage > 0 && startImage <= images.Count()) {
        i0 = images.GetIndexNextSeries(startImage, multiExam);
        bSeries = -1;
    }
    // Steps over localizer series only when the view has extras; 0 means no series is left and
    // ends the search.
    auto skipLocalizers = [&](int32_t candidate) {
        while (candidate != 0 && v.mHasExtras && view_.IfImageLocalizer(images.Item(candidate)->ID()))
            candidate = images.GetIndexNextSeries(candidate, multiExam);
        return candidate;
    };
    int32_t last = 0;
    bool runOut = images.Count() == 0;
    for (int32_t k = 1; k <= n; ++k) {
        int32_t candidate = 0;
        if (!runOut) {
            // The search goes on from the image last shown, so localizers skipped for one cell are
            // not met again in the next.
            candidate = k == 1 ? (i0 ? i0 : 1) : images.GetIndexNextSeries(last, multiExam);
            candidate = skipLocalizers(candidate);
        }
        if (candidate == 0) {
            // Stays set once the series run out, so the remaining cells are cleared without
            // another search.
            runOut = true;
            view_.ClearView(k, true);
            continue;
        }
        v.mActiveCell = k;
        view_.RefreshImage(candidate, 0);
        last = candidate;
    }
    v.mActiveCell = 1;
    if (ICell* p = v.Cell(prev)) p->SetSelectionVisible(false);
    if (ICell* c1 = v.Cell(1)) {
        c1->SetSelectionVisible(true);
        // While the view is loading, the cell is marked but does not take the focus.
        if (!v.mLoading) try {
                c1->SetFocus();
            } catch (const orvo::forms::RuntimeError&) {}
    }
    view_.ShowSeriesCaption(1);
    view_.SyncAlbumToCells();
    SetFocusFrame(1);
}

void ViewerGrid::ShowImageAndFocus(int32_t Focus, bool bAlbum, bool bForce) {
    ViewerState& v = state_;
    // With one image there is nothing to move to; bForce lets the first layout show it all the
    // same.
    if (!bForce && v.mImage->Count() < 2) return;
    view_.RefreshImage(Focus, 0);
    UpdateMoveButtons(Focus);
    if (bAlbum) FocusAlbum(v.parts_.album, Focus);
    view_.ShowSeriesCaption(v.mActiveCell);
}

// Works as ShowImageAndFocus does, but also sends filtermeasure after the image has changed, and
// captions cell 1 whichever cell is active.
void ViewerGrid::ShowImageAndFilter(int32_t Focus, bool bAlbum, bool bForce) {
    ViewerState& v = state_;
    if (!bForce && v.mImage->Count() < 2) return;
    view_.RefreshImage(Focus, 0);
    UpdateMoveButtons(Focus);
    if (bAlbum) FocusAlbum(v.parts_.album, Focus);
    Broadcast(u"filtermeasure", 0, 0);
    view_.ShowSeriesCaption(1);
}

// Enables both buttons, then turns off those with nowhere to go. With 10 images and four cells,
// next goes off at FirstImage 7, whose page ends at 10, and stays on at 6.
void ViewerGrid::UpdateMoveButtons(int32_t FirstImage) {
    IButtonArray* b = state_.parts_.moveButtons;
    if (!b) return;
    const int32_t n = std::max(1, CellCount()), count = state_.mImage->Count();
    b->SetEnabled(0, true);
    b->SetEnabled(1, true);
    if (FirstImage + n >= count + 1) b->SetEnabled(0, false);
    if (FirstImage <= 1) b->SetEnabled(1, false);
}

}  // namespace orvoview::viewer
