// One image cell as the mouse, drawing-object and measurement handlers see
// it: the VImage members they call and the host's Tag, geometry and focus.
// The engine's ICell is the same control seen by the cell engine; the window
// hands out both views of each cell. Failures raise the runtime's error
// (RuntimeError), as a late-bound call does.
#pragma once

#include <cstdint>
#include <vector>

#include "orvoview/records/clsImage.h"
#include "orvoview/viewer/engine/CalibrationUnits.h"
#include "orvoview/viewer/engine/ICell.h"

namespace orvoview::viewer {

class IToolCell {
public:
    virtual ~IToolCell() = default;

    // Host side.
    virtual String Tag() = 0;
    virtual int32_t Top() = 0;  // pixels in the window
    virtual int32_t Width() = 0;
    virtual int32_t Height() = 0;
    virtual void SetFocus() = 0;
    virtual void SetMousePointer(int32_t pointer) = 0;

    // Image and display.
    virtual bool IsImage() = 0;
    virtual int32_t ImageWidth() = 0;
    virtual int32_t ImageHeight() = 0;
    virtual AttrValue GetAttributeValue(int32_t tag, int32_t index) = 0;
    virtual int32_t ActiveTool() = 0;
    virtual bool Stretch() = 0;
    virtual float Zoom() = 0;
    virtual float ZoomEffective() = 0;
    virtual int32_t DibLeft() = 0;
    virtual int32_t DibTop() = 0;
    virtual int32_t Sharpness() = 0;
    virtual int32_t LabelerIndex() = 0;
    virtual int32_t LabelerStep() = 0;
    virtual void SetSelectionVisible(bool visible) = 0;
    virtual void Refresh() = 0;
    virtual RoiRect GetRoi() = 0;
    virtual void SetRoi(const RoiRect& roi) = 0;

    // Drawing objects. DrawShapeFromId leaves kind as it was for an unknown id.
    virtual void DrawShapeFromId(int32_t id, int32_t& kind) = 0;
    virtual bool IsProbe(int32_t id) = 0;  // raises "Invalid object id." for an unknown id
    virtual float GetMeasure(int32_t measureType, int32_t id) = 0;
    virtual void CreateLabel(int32_t id, int32_t labelType) = 0;
    virtual std::vector<int32_t> ObjectData(int32_t id) = 0;
    virtual void DeleteObject(int32_t id) = 0;
    virtual void DeleteAll() = 0;
    virtual int32_t CreateObject(int32_t type, const std::vector<int32_t>& points) = 0;  // the new id
    virtual std::vector<int32_t> AffectedObjects() = 0;                                  // empty: none
    virtual int32_t ObjectCount() = 0;
    virtual std::vector<int32_t> Objects() = 0;
    // plkVariant exchange bytes; Empty when the control has no objects to save.
    virtual ByteVariant SaveObjects() = 0;
    virtual void LoadObjects(const ByteVariant& objects) = 0;
    // unit: MetricUnitConstants (0 the image's own, 1 pixel, 2 mm, 3 cm).
    virtual void SetMetricCalibration(float scaleX, float scaleY, int32_t unit) = 0;
};

}  // namespace orvoview::viewer
