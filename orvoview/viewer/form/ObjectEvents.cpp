/*
 * Keeps the stored measurements in step with the objects drawn on the viewer's cells. Most
 * handlers go from the cell index to the cell, then through its tag to the image record, and do
 * nothing if either is absent. They pass the change to the measure settings, requery these where
 * needed and have the overlay shared. Calibration takes a longer path: it changes the scale first
 * and then has the existing measures computed again.
 */
#include "orvoview/viewer/form/ObjectEvents.h"

#include "orvoview/viewer/engine/ViewerControls.h"
#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "orvoview/viewer/form/Calibration.h"
#include "orvoview/viewer/form/OverlayShare.h"
#include "orvoview/viewer/form/frmCalibration.h"
#include "orvoview/viewer/form/frmCalibrationSelect.h"
#include "platform/forms/core/Conversion.h"
#include "platform/forms/core/Strings.h"

namespace orvoview::viewer {

using orvo::forms::CStr;

namespace {

constexpr int32_t kTraceRoi = 17;

}  // namespace

bool ObjectEventsWindow::ShowCalibration(float pixels, float orgDX, float orgDY, clsImage& record) {
    return frmCalibration::ShowMe(pixels, orgDX, orgDY, record, MeasureSettings(), OwnerForm());
}

int16_t ObjectEventsWindow::ShowSelectCalibration(clsImage& record) {
    return frmSelectCalibration::ShowMe(OwnerForm(), record);
}

// The tag holds the image's position in the collection, counted from 1: "3" gives the third image.
// A blank tag, 0 or a position past the end gives null. The pointer is not owned by the caller and
// is good only as long as the image lives.
clsImage* CellRecord(ObjectEventsWindow& window, IToolCell& cell) {
    const String tag = cell.Tag();
    if (orvo::forms::Trim(tag).empty()) return nullptr;
    const double position = orvo::forms::Val(tag);
    clsImages& images = window.Images();
    if (position < 1 || position > images.Count()) return nullptr;
    return images.Item(int32_t(position)).get();
}

void ObjectEvents::NewObject(int16_t Index, int32_t id) {
    IToolCell* cellPtr = w_.ToolCell(Index);
    if (!cellPtr || cellPtr->Tag().empty()) return;
    IToolCell& cell = *cellPtr;
    // An error in any step below, also one raised in CalibrationLine, ends here and is shown under
    // the name of this event.
    const bool ok = orvo::forms::Trap([&] {
        // A cell without an image has nothing to measure, so the new object is removed at once.
        if (!cell.IsImage()) {
            cell.DeleteObject(id);
            return;
        }
        clsImage* record = CellRecord(w_, cell);
        if (!record) orvo::forms::Raise(orvo::forms::errSubscript);
        int32_t kind = 0;
        cell.DrawShapeFromId(id, kind);
        // A calibration line only serves to set the scale and is never stored as a measurement.
        if (kind == plkToolCalibration) {
            CalibrationLine(Index, cell, *record, id);
            return;
        }
        // No named measurement can be chosen in this system: caption and part stay empty.
        w_.MeasureSettings().NewObject(cell, *record, id, kind, {}, {});
        share_.ShareOverlay(Index, 0);
    });
    if (!ok) ShowError(u"NewObject");
}

// Length and end points are read before the dialog and the deletion, as the object is gone
// afterwards. A line from (10, 20) to (40, 60) gives the signed distances 30 and 40.
void ObjectEvents::CalibrationLine(int16_t Index, IToolCell& cell, clsImage& record, int32_t id) {
    const float pixels = cell.GetMeasure(plkMeasurePerimeter, id);
    const std::vector<int32_t> d = cell.ObjectData(id);
    if (d.size() < 4) orvo::forms::Raise(orvo::forms::errSubscript);
    const float orgDX = float(d[2]) - float(d[0]), orgDY = float(d[3]) - float(d[1]);
    const bool confirmed = w_.ShowCalibration(pixels, orgDX, orgDY, record);
    // The line goes whether or not the dialog was confirmed.
    cell.DeleteObject(id);
    if (confirmed) {
        record.DirtyOverlay = true;
        // The cell must have the new calibration before its measures are scaled again.
        w_.MeasureSettings().SetMetricCalibration(cell, record);
        RescaleMeasures(Index);
    }
    w_.RestorePreviousTool();
    share_.ShareOverlay(Index, record.CalibrationID);
}

void ObjectEvents::ProbeCreated(int16_t Index, int32_t id) {
    IToolCell* cell = w_.ToolCell(Index);
    clsImage* record = cell ? CellRecord(w_, *cell) : nullptr;
    if (!record) return;
    // A probe counts as a probe whatever the shape the control reports.
    w_.MeasureSettings().NewObject(*cell, *record, id, plkToolProbe, {}, {});
    share_.ShareOverlay(Index, 0);
}

void ObjectEvents::MoveObject(int16_t Index, int32_t id) {
    IToolCell* cell = w_.ToolCell(Index);
    clsImage* record = cell ? CellRecord(w_, *cell) : nullptr;
    if (!record) return;
    clsMeasures& m = w_.MeasureSettings();
    // A requery is needed only if the move reports a change; the overlay is shared either way.
    if (m.MoveObject(*cell, *record, id)) m.RSRequery();
    share_.ShareOverlay(Index, 0);
}

void ObjectEvents::MoveSelection(int16_t Index) {
    IToolCell* cell = w_.ToolCell(Index);
    clsImage* record = cell ? CellRecord(w_, *cell) : nullptr;
    if (!record) return;
    const std::vector<int32_t> ids = cell->AffectedObjects();
    if (ids.empty()) return;
    clsMeasures& m = w_.MeasureSettings();
    bool any = false;
    // The call stands before the "or": the other way round, the first true result would keep the
    // remaining objects from being moved.
    for (int32_t id : ids) any = m.MoveObject(*cell, *record, id) || any;
    if (any) m.RSRequery();
    share_.ShareOverlay(Index, 0);
}

void ObjectEvents::ScaleObject(int16_t Index, int32_t id) {
    IToolCell* cell = w_.ToolCell(Index);
    clsImage* record = cell ? CellRecord(w_, *cell) : nullptr;
    if (!record) return;
    clsMeasures& m = w_.MeasureSettings();
    m.ScaleObject(*cell, *record, id);
    m.RSRequery();
    share_.ShareOverlay(Index, 0);
}

void ObjectEvents::DeleteObject(int16_t Index, int32_t id) {
    IToolCell* cell = w_.ToolCell(Index);
    clsImage* record = cell ? CellRecord(w_, *cell) : nullptr;
    if (!record) return;
    clsMeasures& m = w_.MeasureSettings();
    m.DeleteMeasure(record->ID(), CStr(long(id)), false);
    m.RSRequery();
    share_.ShareOverlay(Index, 0);
}

// Passes all ids in one text, such as "4, 7", so one delete and one requery do for the whole
// selection. The overlay is not shared here but in DeleteSelectionEnd.
void ObjectEvents::DeleteSelection(int16_t Index) {
    IToolCell* cell = w_.ToolCell(Index);
    clsImage* record = cell ? CellRecord(w_, *cell) : nullptr;
    if (!record) return;
    const std::vector<int32_t> ids = cell->AffectedObjects();
    if (ids.empty()) return;
    std::vector<String> texts;
    for (int32_t id : ids) texts.push_back(CStr(long(id)));
    clsMeasures& m = w_.MeasureSettings();
    m.DeleteMeasure(record->ID(), orvo::forms::Join(texts, u", "), false);
    m.RSRequery();
}

void ObjectEvents::DeleteSelectionEnd(int16_t Index) {
    IToolCell* cell = w_.ToolCell(Index);
    if (!cell || !CellRecord(w_, *cell)) return;
    share_.ShareOverlay(Index, 0);
}

void ObjectEvents::RoiChanged(int16_t Index) {
    if (w_.Loading()) return;
    IToolCell* cell = w_.ToolCell(Index);
    if (!cell) return;
    const RoiRect r = cell->GetRoi();
    // On a 512 x 512 image the rectangle 0, 0, 512, 512 is the whole image. That and the all-zero
    // rectangle do not count as a drawn region, so the region tool stays active for them.
    const bool whole = r.Left == 0 && r.Top == 0 && r.Right == cell->ImageWidth() && r.Bottom == cell->ImageHeight();
    const bool empty = r.Left == 0 && r.Top == 0 && r.Right == 0 && r.Bottom == 0;
    if (w_.ButtonDown(kButtonRoi) && !whole && !empty) w_.RestorePreviousTool();
    // While cells are being reattached the change is not traced, though the tool may still have
    // been switched back above.
    if (!w_.Reattaching()) {
        const String sep = orvo::forms::Chr(22);
        Trace(kTraceRoi, CStr(long(Index)) + sep + CStr(long(r.Left)) + sep + CStr(long(r.Top)) + sep +
                             CStr(long(r.Right)) + sep + CStr(long(r.Bottom)));
    }
}

// Scales each object on the cell again after a calibration, with a single requery at the end.
// Sharing the overlay is left to the caller.
void ObjectEvents::RescaleMeasures(int16_t Index) {
    IToolCell* cell = w_.ToolCell(Index);
    clsImage* record = cell ? CellRecord(w_, *cell) : nullptr;
    if (!record || cell->ObjectCount() <= 0) return;
    const std::vector<int32_t> ids = cell->Objects();
    if (ids.empty()) return;
    clsMeasures& m = w_.MeasureSettings();
    for (int32_t id : ids) m.ScaleObject(*cell, *record, id);
    m.RSRequery();
}

// Builds a condition for the images now in the cells, such as "ImageID = 12 OR ImageID = 15". An
// image shown in two cells appears twice. The text is empty for video or when no cell has a
// record, so callers must allow for that.
String ObjectEvents::FilterMeasure() {
    if (w_.VideoMode()) return {};
    std::vector<String> parts;
    for (int32_t i = 1; i <= w_.CellCount(); ++i) {
        IToolCell* cell = w_.ToolCell(i);
        if (!cell || cell->Tag().empty() || !cell->IsImage()) continue;
        if (clsImage* record = CellRecord(w_, *cell)) parts.push_back(u"ImageID = " + CStr(long(record->ID())));
    }
    return orvo::forms::Join(parts, u" OR ");
}

void ObjectEvents::SelectImageCalibration() {
    const int32_t active = w_.ActiveCell();
    IToolCell* cell = w_.ToolCell(active);
    clsImage* record = cell ? CellRecord(w_, *cell) : nullptr;
    if (!record) return;
    clsMeasures& m = w_.MeasureSettings();
    // Result 2 applies the calibration to the active image alone, 1 copies it to every image of
    // the window, and other results change nothing.
    switch (w_.ShowSelectCalibration(*record)) {
    case 2:
        record->DirtyOverlay = true;
        m.SetMetricCalibration(*cell, *record);
        RescaleMeasures(int16_t(active));
        break;
    case 1: {
        const int32_t id = record->CalibrationID;
        const clsCalibration from = record->Calibration();  // a copy: the record itself is among the targets
        for (const ImagePtr& img : w_.Images()) {
            img->CalibrationID = id;
            SetCalibrationID(img->Calibration(), id, from.XW, from.YH, from.Aspect, from.Unit);
        }
        // The records are all updated before this loop, because RescaleMeasures works with each
        // cell's own record. The active record can serve every cell here, as all now carry the
        // same calibration values.
        for (int32_t i = 1; i <= w_.CellCount(); ++i) {
            IToolCell* c = w_.ToolCell(i);
            if (!c || !c->IsImage()) continue;
            m.SetMetricCalibration(*c, *record);
            RescaleMeasures(int16_t(i));
        }
        break;
    }
    default: break;
    }
}

}  // namespace orvoview::viewer
