/*
 * Every live OverlayShare is in one process-wide list, which the constructor and destructor
 * maintain. ShareOverlay reads the sending cell's objects once and hands the same bytes to
 * RefreshOverlay2 of each listed instance, its own included. The cell index passed along tells a
 * receiver whether it is the sender, and so whether its records are updated as well as its cells.
 */
#include "orvoview/viewer/form/OverlayShare.h"

#include <algorithm>

#include "orvoview/viewer/form/ObjectEvents.h"
#include "platform/forms/core/Err.h"

namespace orvoview::viewer {

namespace {

// A function-local static is built on first use, so the list exists before the first constructor
// adds to it.
std::vector<OverlayShare*>& Open() {
    static std::vector<OverlayShare*> open;
    return open;
}

void TakeCalibration(clsImage& record, int32_t CalibrationID, const clsCalibration* from) {
    record.CalibrationID = CalibrationID;
    // The id is taken even when no values come with it. Source and target can be the same object,
    // and then there is nothing to copy.
    if (!from || from == &record.Calibration()) return;
    clsCalibration& to = record.Calibration();
    to.ID = from->ID;
    to.XW = from->XW;
    to.YH = from->YH;
    to.Aspect = from->Aspect;
    to.Unit = from->Unit;
    to.Name = from->Name;
}

}  // namespace

OverlayShare::OverlayShare(ObjectEventsWindow& window) : w_(window) { Open().push_back(this); }

OverlayShare::~OverlayShare() {
    auto& open = Open();
    open.erase(std::remove(open.begin(), open.end(), this), open.end());
}

const std::vector<OverlayShare*>& OverlayShare::Receivers() { return Open(); }

void OverlayShare::ShareOverlay(int16_t Index, int32_t CalibrationID) {
    if (w_.NMView()) return;
    IToolCell* cell = w_.ToolCell(Index);
    clsImage* record = cell ? CellRecord(w_, *cell) : nullptr;
    if (!record) return;
    const int32_t imageID = record->ID();
    const ByteVariant overlay = cell->SaveObjects();
    // Points into the sender's record and is no copy, so that record has to last until the loop
    // below is done.
    const clsCalibration* calibration = CalibrationID != 0 ? &record->Calibration() : nullptr;
    // Every window keeps the same (empty) tag, so the sender is told apart by
    // identity: only its own cell is skipped, the others take everything.
    const std::vector<OverlayShare*> receivers = Open();
    // Walking a copy keeps the loop valid if a window opens or closes during a refresh. If cell 3
    // sends, its own window gets 3 and the others get 0.
    for (OverlayShare* r : receivers) {
        if (std::find(Open().begin(), Open().end(), r) == Open().end()) continue;  // closed meanwhile
        r->RefreshOverlay2(r == this ? Index : int16_t(0), imageID, overlay, CalibrationID, calibration);
    }
}

void OverlayShare::RefreshOverlay2(int16_t Index, int32_t ImageID, const ByteVariant& Overlay, int32_t CalibrationID,
                                   const clsCalibration* calibration) {
    clsMeasures& m = w_.MeasureSettings();
    for (int32_t i = 1; i <= w_.CellCount(); ++i) {
        // Cells count from 1, so an Index of 0 skips none.
        if (i == Index) continue;
        IToolCell* cell = w_.ToolCell(i);
        if (!cell || !cell->IsImage()) continue;
        clsImage* record = CellRecord(w_, *cell);
        if (!record || record->ID() != ImageID) continue;
        if (CalibrationID != 0) {
            TakeCalibration(*record, CalibrationID, calibration);
            m.SetCalibration(*record, false);
            m.SetMetricCalibration(*cell, *record);
        }
        // Bytes the control cannot read leave this cell as it was; the others still take theirs.
        orvo::forms::Trap([&] {
            cell->LoadObjects(Overlay);
            cell->Refresh();
        });
        if (Index == 0) record->DirtyOverlay = false;
    }
    // The sending window stops here; only the others write the bytes into their records.
    if (Index != 0) return;
    // This also reaches records that no cell shows, and there is no early exit, so each record
    // with this id is updated.
    for (const ImagePtr& record : w_.Images()) {
        if (record->ID() != ImageID) continue;
        if (CalibrationID != 0) TakeCalibration(*record, CalibrationID, calibration);
        record->Overlay = Overlay;
        record->DirtyOverlay = false;
    }
}

}  // namespace orvoview::viewer
