/*
 * Puts overlay texts, reference lines and mammography labels on the cells, and keeps the series
 * caption, album focus and localizer menu in step with the active image. A cell is tied to its
 * data by its tag, a 1-based position in mImage; the text updates resolve it first and do nothing
 * when it leads to no record. Texts are held by the image record, not the cell, so a built set is
 * used again wherever the image is shown. Showing the series caption, toggling the lines and
 * clicking the menu lead on to ShowLocalizerLines, which redoes the lines of the whole layout.
 */
#include "orvoview/viewer/engine/ViewerTopText.h"

#include <optional>

#include "orvoview/viewer/engine/SeriesCaption.h"
#include "orvoview/viewer/engine/frmView.h"
#include "platform/forms/core/Conversion.h"

namespace orvoview::viewer {

namespace {

constexpr int32_t kFirstLocalizerItem = 100;
constexpr int32_t kFixedLocalizerItems = 5;
// The view action that stores the drawing objects of every cell.
constexpr int32_t kStoreOverlays = 20;

// Values below 1 or above INT32_MAX become 0, which can stand for "no record" because positions
// start at 1. The range is tested on the double, since casting a value that does not fit an
// int32_t is undefined.
int32_t TagNumber(const String& tag) {
    const double v = orvo::forms::Val(tag);  // (a cell's tag, plain digits, is read directly)
    return v >= 1 && v <= INT32_MAX ? int32_t(v) : 0;
}

bool StartsWithDigit(const String& s) { return !s.empty() && s[0] >= u'0' && s[0] <= u'9'; }

}  // namespace

bool ViewerTopText::ShowTopText() const { return state_.mShowTopText; }
void ViewerTopText::SetShowTopText(bool on) { state_.mShowTopText = on; }

// Null covers a cell outside the grid, a tag without a position and a position past the end of
// mImage, so callers need only one test.
clsImage* ViewerTopText::RecordOf(int32_t cell) {
    ICell* c = state_.Cell(cell);
    if (!c) return nullptr;
    const int32_t i = TagNumber(c->Tag());
    if (i < 1 || i > state_.mImage->Count()) return nullptr;
    return &state_.mImage->Record(i);
}

int32_t& ViewerTopText::CellTopTextID(int32_t cell) {
    // One entry per cell, however many cells the layout has.
    if (cell < 0) cell = 0;
    // Growing keeps the IDs already noted and gives new cells 0: asking for cell 5 of an empty
    // vector makes six entries. A later call may grow the vector again, so the returned reference
    // must not be kept.
    if (size_t(cell) >= mCellTopTextID.size()) mCellTopTextID.resize(size_t(cell) + 1, 0);
    return mCellTopTextID[size_t(cell)];
}

clsTopTextColl* ViewerTopText::CellTopText(int32_t cell) {
    clsImage* rec = RecordOf(cell);
    return rec ? &TopTextOf(*rec) : nullptr;
}

void ViewerTopText::ShowCellTopText(int32_t cell, bool withWindow) {
    if (!state_.mShowTopText) return;
    ICell* c = state_.Cell(cell);
    clsImage* rec = RecordOf(cell);
    if (!c || !rec) return;
    // On the first showing the collection is not Full yet, so UpdateWindow does nothing and the
    // build in AddImage makes the texts itself.
    clsTopTextColl& text = TopTextOf(*rec);
    // Every item is sent below: the window items need not be sent on their own first.
    if (withWindow) text.UpdateWindow(*c, false);
    // AddImage chooses between layout and default texts by TTrec.Count() and takes the font from
    // TTrec, so the layout goes in before it.
    text.TTrec.AddColl(state_.cTopText);
    text.AddImage(*c, state_.mPatientName, state_.mExamNumber, state_.mExamDate, *rec, CellTopTextID(cell),
                  state_.cExam, state_.parts_.topTextParts.patient);
}

void ViewerTopText::UpdateCellWindowText(int32_t cell) {
    if (!state_.mShowTopText) return;
    ICell* c = state_.Cell(cell);
    clsImage* rec = RecordOf(cell);
    if (!c || !rec) return;
    TopTextOf(*rec).UpdateWindow(*c);
    // Texts change without a paint: a cell refreshed before its new window values would keep the old ones on screen.
    c->Invalidate();
}

void ViewerTopText::UpdateFrameNumber(int32_t cell, int32_t lFrame) {
    if (!state_.mShowTopText) return;
    ICell* c = state_.Cell(cell);
    clsImage* rec = RecordOf(cell);
    if (c && rec) TopTextOf(*rec).UpdateFrameNumber(*c, lFrame);
}

// Not tied to the ShowTopText switch, unlike the window and frame updates.
void ViewerTopText::UpdateDCMOrientation(int32_t cell, int16_t code) {
    ICell* c = state_.Cell(cell);
    clsImage* rec = RecordOf(cell);
    if (c && rec && rec->LargeFT() == kFtDicom) TopTextOf(*rec).UpdateDCMOrientation(*c, code, 0);
}

// ---- Series caption and localizer lines ----

void ViewerTopText::ShowSeriesCaption(int32_t cell) {
    // In video mode the position comes from the player's tag instead of the cell's.
    String tag;
    if (state_.mVideo) {
        if (state_.parts_.player) tag = state_.parts_.player->Tag();
    } else if (ICell* c = state_.Cell(cell)) {
        tag = c->Tag();
    }
    const int32_t index = TagNumber(tag);
    if (index < 1 || index > state_.mImage->Count()) return;
    const clsImage& rec = *state_.mImage->Item(index);

    const TopTextParts& parts = state_.parts_.topTextParts;
    if (IMenuArray* menu = state_.parts_.seriesMenu) {
        const int32_t count = menu->Count();  // the loop loads and unloads no item
        // Items 0 and 1 are never compared, and the first match ends the search. A caption that
        // does not begin with a digit is passed over, whatever Val would make of it.
        for (int32_t i = 2; i < count; ++i) {
            const String caption = menu->Caption(i);
            if (!StartsWithDigit(caption) || orvo::forms::Val(caption) != double(rec.SeriesNumber)) continue;
            // Two exams can both have a series 3, so with several exams open the item's tag must
            // also equal the exam ID.
            if (state_.mMultiExam && menu->Tag(i) != orvo::forms::CStr(long(rec.ExamID))) continue;
            if (parts.seriesCaption && parts.measure) {
                const String word = state_.parts_.texts ? state_.parts_.texts->Text(1719) : String(u"Series");
                parts.seriesCaption->SetCaption(SeriesCaptionText(word, caption, *parts.measure));
            }
            break;
        }
    }
    if (parts.seriesAlbum && parts.seriesAlbum->Visible()) {
        if (state_.mNM) parts.seriesAlbum->SelectOneImageByID(rec.ID());
        else parts.seriesAlbum->SelectOneImageBySeries(rec.SeriesNumber, rec.ExamID);
        parts.seriesAlbum->ShowFocus();
    }
    ShowLocalizerLines(cell);
}

// Gives the image's position in the list the scout's indexes refer to. When mNewSeries is -2 that
// is mImage, so tag 3 gives 3; otherwise the record's ID is looked up in mExamImages, where the
// same image may stand elsewhere. 0 means not found.
int32_t ViewerTopText::LocalizerIndexOf(int32_t cell) {
    if (state_.mNewSeries == -2) {
        ICell* c = state_.Cell(cell);
        return c ? TagNumber(c->Tag()) : 0;
    }
    clsImage* rec = RecordOf(cell);
    return rec && state_.mExamImages ? state_.mExamImages->GetIndex(rec->ID()) : 0;
}

// Looks at the holder directly instead of calling TopTextOf, which would create an empty
// collection for every image merely asked about.
bool ViewerTopText::HasMammoLabel(clsImage& rec) const {
    if (!state_.mShowTopText || !rec.TopText().Viewer) return false;
    const clsTopTextColl& text = *rec.TopText().Viewer;
    return text.Full && !text.MammoView().empty();
}

void ViewerTopText::RedrawMammoLabel(ICell& cell, clsImage& rec) {
    // The label is a scout line too: it comes back after every removal of the lines.
    if (HasMammoLabel(rec)) rec.TopText().Viewer->DrawMammoLabel(cell);
}

// Works in a fixed order: choose the localizer, unload outdated menu items, redraw each cell's
// lines, then load the new menu items. Without extras or a scout nothing is drawn; an active cell
// with no image or a non-DICOM one only clears the scout.
void ViewerTopText::ShowLocalizerLines(int32_t cell) {
    IScout* scout = state_.parts_.topTextParts.scout;
    ICell* active = state_.Cell(cell);
    clsImage* rec = RecordOf(cell);
    if (!active || !rec || !active->IsImage()) {
        if (state_.mHasExtras && scout) scout->Clear();
        return;
    }
    if (!state_.mHasExtras || !scout) return;
    if (rec->LargeFT() != kFtDicom) {
        scout->Clear();
        return;
    }
    const int32_t index = LocalizerIndexOf(cell);

    // The value -1 makes the loop in LocalizerItems run zero times if the scout leaves count
    // untouched.
    int32_t count = -1;
    const bool found = scout->ShowLocalizer(index, rec->ActiveLocalizer, count);
    if (!found) {
        scout->Clear();
    } else if (state_.mNewSeries == -2 && scout->TagIndex() != 0) {
        view_.ActionToAll(kStoreOverlays);
        // Read again after the action has run on the cells. Using it as a position in mImage is
        // right only because mNewSeries is -2 in this branch.
        const int32_t t = scout->TagIndex();
        if (t >= 1 && t <= state_.mImage->Count()) {
            const clsImage& loc = state_.mImage->Record(t);
            scout->UpdateLW(float(loc.TempWW), float(loc.TempWC));
        }
    }

    // The menu's items for the image's localizers. Items the last call loaded
    // that are just these stay: unloading and loading them again (each a menu
    // entry made anew) would change nothing at every step through a series.
    ILocalizerMenu* menu = state_.parts_.topTextParts.localizerMenu;
    std::vector<LocalizerItem>& items = mLocalizerWanted;
    items.clear();
    bool reload = false;
    if (menu) {
        if (found) LocalizerItems(*scout, count, items);
        // The menu keeps five items of its own: a Count() of 8 means three localizer items,
        // numbered 100 to 102.
        const int32_t loaded = menu->Count() - kFixedLocalizerItems;
        // When no localizer was found the wanted list is empty, so leftover items count as a
        // difference and are unloaded, with nothing loaded in their place.
        reload = !(loaded == int32_t(items.size()) && items == mLocalizerMenu);
        if (reload) {
            mLocalizerMenu.clear();
            for (int32_t i = 0; i < loaded; ++i) menu->Unload(kFirstLocalizerItem + i);
        }
    }

    const int32_t cells = int32_t(state_.mViewNumX) * int32_t(state_.mViewNumY);
    for (int32_t e = 1; e <= cells; ++e) {
        ICell* c = state_.Cell(e);
        if (!c) continue;
        c->RemoveAllScoutLine();
        // The active cell is the one whose plane is drawn on the others, so it gets no line
        // itself.
        const bool wantLine = e != cell && state_.mReferenceLine;
        if (!state_.mShowTopText && !wantLine) continue;
        // The cell's record, from its tag read once.
        const int32_t pos = TagNumber(c->Tag());
        if (pos < 1 || pos > state_.mImage->Count()) continue;
        clsImage& other = state_.mImage->Record(pos);
        // Whether the cell holds an image is asked once, and only where a
        // label or a line may go on it (the removal leaves the image alone).
        std::optional<bool> image;
        auto isImage = [&] { return image ? *image : *(image = c->IsImage()); };
        if (HasMammoLabel(other) && isImage()) RedrawMammoLabel(*c, other);
        if (!wantLine || other.LargeFT() != kFtDicom) continue;
        // Must use the same numbering as index from LocalizerIndexOf, or the scout would intersect
        // the wrong pair of images.
        const int32_t with = state_.mNewSeries == -2 ? pos
                             : state_.mExamImages    ? state_.mExamImages->GetIndex(other.ID())
                                                     : 0;
        if (scout->MayCross(index, with) && isImage()) scout->GetIntersectionLine(index, *c, with);
    }

    // reload is set only where menu is not null, so the loop below can use menu without a test.
    if (!reload || !found) return;
    for (size_t i = 0; i < items.size(); ++i) {
        const int32_t item = kFirstLocalizerItem + int32_t(i);
        const LocalizerItem& it = items[i];
        // A listed localizer of series 2, image 5 reads "Localizer S:2 I:5"; one outside the list
        // keeps the bare prefix.
        String caption = u"Localizer S:";
        if (it.listed) caption += orvo::forms::CStr(long(it.series)) + u" I:" + orvo::forms::CStr(long(it.image));
        menu->Load(item);
        menu->SetVisible(item, true);
        menu->SetTag(item, orvo::forms::CStr(long(it.index)));
        menu->SetChecked(item, it.checked);
        menu->SetCaption(item, caption);
    }
    // Remembers what was loaded for the next comparison and leaves the old buffer to be filled
    // again.
    mLocalizerMenu.swap(items);
}

// count is the last entry's number, not how many there are: a count of 2 gives entries 0, 1 and 2.
// Indexes are looked up in the same list that LocalizerIndexOf numbers by.
void ViewerTopText::LocalizerItems(IScout& scout, int32_t count, std::vector<LocalizerItem>& items) {
    const clsImages* list = state_.mNewSeries == -2 ? state_.mImage.get() : state_.mExamImages;
    for (int32_t i = 0; i <= count; ++i) {
        LocalizerItem item;
        item.index = scout.LocalizerIndex(i);
        if (list && item.index >= 1 && item.index <= list->Count()) {
            const clsImage& loc = list->Record(item.index);
            item.listed = true;
            item.series = loc.SeriesNumber;
            item.image = loc.ImageNumber;
        }
        item.checked = item.index == scout.TagIndex();
        items.push_back(item);
    }
}

void ViewerTopText::ShowScoutLine() {
    if (IScout* scout = state_.parts_.topTextParts.scout) scout->SetDisplayAllLines(!scout->DisplayAllLines());
    ShowLocalizerLines(state_.mActiveCell);
}

void ViewerTopText::Localizer_MouseDown(int16_t button, int16_t, int32_t, int32_t) {
    if (button != 2) return;
    const TopTextParts& parts = state_.parts_.topTextParts;
    if (!parts.localizerMenu || !parts.scout) return;
    const bool all = parts.scout->DisplayAllLines();
    // Items 20 and 30 act as a pair: exactly one is checked, set from the scout each time before
    // the menu opens.
    parts.localizerMenu->SetChecked(20, all);
    parts.localizerMenu->SetChecked(30, !all);
    parts.localizerMenu->Popup();
}

void ViewerTopText::mnuLocalizer_Click(int32_t index, const String& tag) {
    IScout* scout = state_.parts_.topTextParts.scout;
    if (index == 20 && scout) scout->SetDisplayAllLines(true);
    if (index == 30 && scout) scout->SetDisplayAllLines(false);
    // The tag carries the localizer's index, as ShowLocalizerLines wrote it. The choice is stored
    // on every image of the same series and exam, so it holds while stepping through the series,
    // when ShowLocalizerLines passes each image's ActiveLocalizer to the scout. A tag outside the
    // int32_t range stores 0.
    if (index >= kFirstLocalizerItem) {
        if (clsImage* rec = RecordOf(state_.mActiveCell)) {
            const double v = orvo::forms::Val(tag);
            const int32_t chosen = v >= INT32_MIN && v <= INT32_MAX ? int32_t(v) : 0;
            for (const ImagePtr& img : *state_.mImage)
                if (img->SeriesNumber == rec->SeriesNumber && img->ExamID == rec->ExamID) img->ActiveLocalizer = chosen;
        }
    }
    ShowLocalizerLines(state_.mActiveCell);
}

}  // namespace orvoview::viewer
