// The drawing-object events of the viewer's cells: new, moved, resized and
// deleted objects get their measurements, a calibration line calibrates its
// image, the region-of-interest tool gives way once a region is drawn, and
// every change is shared (OverlayShare). Also the "Current Calibration..."
// command and the measurement filter text.
#pragma once

#include <cstdint>

#include "orvoview/records/clsImages.h"
#include "orvoview/viewer/form/ObjectEventsCell.h"
#include "orvoview/viewer/form/clsMeasures.h"

namespace orvo::forms {
class Form;
}

namespace orvoview::viewer {

class OverlayShare;

// The viewer window as the object handlers and the overlay sharing see it.
class ObjectEventsWindow {
public:
    virtual ~ObjectEventsWindow() = default;
    virtual int32_t CellCount() = 0;             // mViewNumX * mViewNumY
    virtual IToolCell* ToolCell(int32_t i) = 0;  // 1-based; null outside
    virtual clsImages& Images() = 0;             // every record of the view, shown or not
    virtual bool NMView() = 0;
    virtual bool VideoMode() = 0;
    virtual bool Loading() = 0;
    virtual bool Reattaching() = 0;  // a processed image is being attached again
    virtual int32_t ActiveCell() = 0;
    virtual bool ButtonDown(int32_t button) = 0;  // pbMain(button).Value
    // mPressedButton := mCurrentToolButton and that button pressed again (its tool returns).
    virtual void RestorePreviousTool() = 0;
    virtual clsMeasures& MeasureSettings() { return Measures(); }
    // The modal dialogs; by default the program's forms over OwnerForm().
    virtual orvo::forms::Form* OwnerForm() { return nullptr; }
    virtual bool ShowCalibration(float pixels, float orgDX, float orgDY, clsImage& record);
    virtual int16_t ShowSelectCalibration(clsImage& record);
};

// The record a cell shows (its Tag's position in the list); null when none.
clsImage* CellRecord(ObjectEventsWindow& window, IToolCell& cell);

class ObjectEvents {
public:
    ObjectEvents(ObjectEventsWindow& window, OverlayShare& share) : w_(window), share_(share) {}

    void NewObject(int16_t Index, int32_t id);
    void ProbeCreated(int16_t Index, int32_t id);
    void MoveObject(int16_t Index, int32_t id);
    void MoveSelection(int16_t Index);
    void ScaleObject(int16_t Index, int32_t id);
    void DeleteObject(int16_t Index, int32_t id);
    void DeleteSelection(int16_t Index);
    void DeleteSelectionEnd(int16_t Index);
    void ChangeSelection(int16_t) {}
    void RoiChanged(int16_t Index);

    void RescaleMeasures(int16_t Index);
    // "ImageID = n OR ..." over the cells showing an image; empty in video mode.
    String FilterMeasure();
    // Item "Current Calibration..." of the measure menu, on the active cell.
    void SelectImageCalibration();

private:
    void CalibrationLine(int16_t Index, IToolCell& cell, clsImage& record, int32_t id);

    ObjectEventsWindow& w_;
    OverlayShare& share_;
};

}  // namespace orvoview::viewer
