// Processed and reloaded images. An operation in a cell deletes the bitmap
// the cell borrowed from the cache and gives it a new one; the new bitmap
// becomes the cache entry's, the other cells of that image borrow it, and a
// bitmap no cell borrows any more is freed once. A reload gives the loan
// back before the file loads over it.
#include <algorithm>

#include "orvoview/core/clsMonitors.h"
#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "orvoview/viewer/engine/CalibrationUnits.h"
#include "orvoview/viewer/engine/ViewerDisplay.h"
#include "orvoview/viewer/engine/ViewerDisplayValues.h"
#include "orvoview/viewer/engine/ViewerGrid.h"
#include "orvoview/viewer/engine/ViewerTopText.h"
#include "orvoview/viewer/engine/frmView.h"

namespace orvoview::viewer {

namespace {

void ApplyCalibration(ICell& cell, clsImage& record) {
    const ControlScale scale = ImageCalibration(record);
    cell.SetMetricCalibration(scale.x, scale.y, scale.unit);
}

int64_t DecodedBytes(ICell& cell) {
    const int64_t bits = std::max(cell.ImageBitCount(), 8);
    return int64_t(std::max(cell.ImageWidth(), 0)) * std::max(cell.ImageHeight(), 0) * ((bits + 7) / 8);
}

// The frame a cell of a multi-frame view shows: the one it borrows, else the
// slider's. The slider may stand where no frame is (its Min is 0) or on one
// that did not decode, and the cell keeps the frame it showed: an operation
// there deleted that frame's bitmap, so its entry is the one to take the new one.
int32_t ShownFrame(clsCacheColl& cache, ICell& cell, ISlider* slider) {
    if (const int32_t lent = cache.LoanOf(cell); lent > 0) return lent;
    return std::clamp(slider ? slider->Value() : 1, 1, std::max(cache.Count(), 1));
}

}  // namespace

void ViewerDisplay::DropDeadLoans() {
    clsCacheColl& cache = *state_.mCache;
    for (ICell* cell : state_.parts_.cells) {
        if (!cell || !cache.HasRetiredLoan(*cell)) continue;
        try {
            cache.ReturnLoan(*cell);
        } catch (const orvo::forms::RuntimeError& e) {
            LogError(u"ViewerDisplay.DropDeadLoans", e.Number(), e.Description());
        }
    }
}

void ViewerDisplay::StoreCellImageInCache(int16_t cellIndex, bool bForceAttributes) {
    ICell* cell = ImageCell(cellIndex);
    if (!cell) return;
    clsCacheColl& cache = *state_.mCache;
    clsImage& record = RecordOf(*cell);
    try {
        const int64_t bytes = DecodedBytes(*cell);
        if (state_.mMultiFrame) {
            const int32_t frame = ShownFrame(cache, *cell, state_.parts_.slider);
            const RoiRect roi = cell->GetRoi();
            // The attribute list stays with the cell, which loaded the file itself.
            cache.TakeCellImage(*cell, frame, true, false, bytes);
            cache.Item(frame).Processed = true;
            cell->SetRoi(roi);
        } else {
            const float ww = cell->WindowWidth(), wc = cell->WindowCenter();
            const RoiRect roi = cell->GetRoi();
            const int32_t position = CellPosition(*cell);
            {
                FlagScope attaching(mAttachingImage);
                cache.TakeCellImage(*cell, position, false, bForceAttributes, bytes);
            }
            cache.Item(position).Processed = true;
            cell->SetRoi(roi);
            cell->SetWindowWidthCenter(ww, wc);
        }
        record.DirtyImage = true;
        if (!state_.mMultiFrame) ApplyCalibration(*cell, record);
    } catch (...) {
        DropDeadLoans();
        throw;
    }
}

void ViewerDisplay::RefreshSameImageCells(int16_t source, std::vector<int32_t>& done) {
    struct DeadLoansDropped {
        ViewerDisplay& d;
        ~DeadLoansDropped() { d.DropDeadLoans(); }
    } dropped{*this};
    ICell* from = state_.Cell(source);
    if (!from) return;
    const String tag = from->Tag();
    if (tag.empty()) return;  // no image: no cell shares it
    clsCacheColl& cache = *state_.mCache;
    const int32_t position =
        state_.mMultiFrame ? ShownFrame(cache, *from, state_.parts_.slider) : int32_t(orvo::forms::Val(tag));
    const bool selected = Option() == kSelected;
    for (int32_t i = 1; i <= CellsInUse(); ++i) {
        if (i == source) continue;
        ICell* cell = state_.Cell(i);
        if (!cell || cell->Tag() != tag) continue;
        ICell& windowOf = selected ? *cell : *from;
        const float ww = windowOf.WindowWidth(), wc = windowOf.WindowCenter();
        cache.Lend(*cell, position);
        cell->SetWindowWidthCenter(ww, wc);
        ApplyCalibration(*cell, RecordOf(*cell));
        done.push_back(i);
    }
}

bool ViewerDisplay::IsNotInList(const std::vector<int32_t>& done, int32_t value) {
    return std::find(done.begin(), done.end(), value) == done.end();
}

void ViewerDisplay::ProcessCellImage(int16_t cellIndex, const std::function<void(ICell&)>& op, bool bForceAttributes,
                                     std::vector<int32_t>& done) {
    ICell* cell = state_.Cell(cellIndex);
    if (!cell) orvo::forms::Raise(orvo::forms::errSubscript);
    std::exception_ptr failure;
    try {
        op(*cell);
    } catch (...) {
        failure = std::current_exception();
    }
    // Also after a failed operation: whatever bitmap the cell holds now
    // goes to the cache, so no cell keeps one the operation deleted.
    try {
        StoreCellImageInCache(cellIndex, bForceAttributes);
        RefreshSameImageCells(cellIndex, done);
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    DropDeadLoans();
    if (failure) std::rethrow_exception(failure);
}

void ViewerDisplay::ReloadImage(int16_t cellIndex) {
    ActionToAll(vaStoreOverlays, 0, 0, 0, 0, 0, 0);
    ICell* cell = ImageCell(cellIndex);
    if (!cell || cellIndex < 1 || state_.mVideo) return;
    const int32_t position = CellPosition(*cell);
    clsImage& record = RecordOf(*cell);
    clsCacheColl& cache = *state_.mCache;
    if (position <= cache.Count()) cache.Item(position).Action.Lines.clear();
    bool loadObjects = false;

    if (state_.mMultiFrame) {
        view_.Grid().ShowImageAndFilter(position, false, true);
    } else {
        if (record.DirtyImage) {
            // The cell gives back the processed bitmap before the file loads
            // over it; the fresh image then replaces it in the cache.
            cache.ReturnLoan(*cell);
            state_.parts_.decoder->LoadImageTo(*cell, record, false);  // the no-picture image on failure
            cache.MarkOwnImage(*cell);
            StoreCellImageInCache(cellIndex, false);
            std::vector<int32_t> done;
            RefreshSameImageCells(cellIndex, done);
            record.DirtyImage = false;
            cache.Item(position).Processed = false;
            loadObjects = true;
        } else {
            cell->SetSharpness(0);
        }
        cell->SetWindowWidthCenter(float(record.TempWW), float(record.TempWC));
        UpdateCellWindowText(cellIndex);
        view_.TopText().UpdateDCMOrientation(cellIndex, 0);  // the untransformed image's letters
    }

    if (IsMultiMonitor() || record.DirtyOverlay) {
        const int32_t exam = state_.mExamImages ? state_.mExamImages->GetIndex(record.ID()) : 0;
        if (exam) {
            const clsImage& original = *state_.mExamImages->Item(exam);
            record.Overlay = original.Overlay;
            record.CalibrationID = original.CalibrationID;
            record.DirtyOverlay = false;
        }
        ApplyCalibration(*cell, record);
        loadObjects = true;
    }
    if (loadObjects) cell->LoadObjects(record.Overlay);
    view_.ShareOverlay(cellIndex, record.CalibrationID);
}

void ViewerDisplay::ReloadAllImages(int32_t SerNum) {
    const int32_t active = state_.mActiveCell;
    ResetSeriesWidthCenter(SerNum, false);
    const int32_t option = Option();
    if (option == kAll) {
        for (int32_t i = 1; i <= CellsInUse(); ++i) ReloadImage(int16_t(i));
    } else if (option == kSelected) {
        ReloadImage(int16_t(active));
    } else {
        for (int32_t i = 1; i <= CellsInUse(); ++i) {
            ICell* cell = ImageCell(i);
            if (cell && !cell->Tag().empty() && RecordOf(*cell).SeriesNumber == SerNum) ReloadImage(int16_t(i));
        }
    }
    ShowLevelWidth();
}

}  // namespace orvoview::viewer
