// The real tool view of a cell: the VImage control on the viewer form,
// reached late-bound by member name.
#pragma once

#include "orvoview/viewer/form/ObjectEventsCell.h"
#include "platform/forms/OleControl.h"

namespace orvoview::viewer {

// Adapts one live control to IToolCell, so that the handlers can work on it without knowing about
// automation. The tag and the focus are passed straight to the host side here, while the other
// members are implemented in the source file. The adapter has no state besides its reference to
// the control, so several adapters over one control see the same values, and creating or dropping
// one leaves the control as it is.
class OleToolCell : public IToolCell {
public:
    explicit OleToolCell(orvo::forms::OleControl& control) : c_(control) {}
    // Gives access to the wrapped control itself, for what the IToolCell view does not offer.
    orvo::forms::OleControl& Control() { return c_; }

    String Tag() override { return c_.Tag(); }
    int32_t Top() override;
    int32_t Width() override;
    int32_t Height() override;
    void SetFocus() override { c_.SetFocus(); }
    void SetMousePointer(int32_t pointer) override;

    bool IsImage() override;
    int32_t ImageWidth() override;
    int32_t ImageHeight() override;
    AttrValue GetAttributeValue(int32_t tag, int32_t index) override;
    int32_t ActiveTool() override;
    bool Stretch() override;
    float Zoom() override;
    float ZoomEffective() override;
    int32_t DibLeft() override;
    int32_t DibTop() override;
    int32_t Sharpness() override;
    int32_t LabelerIndex() override;
    int32_t LabelerStep() override;
    void SetSelectionVisible(bool visible) override;
    void Refresh() override;
    RoiRect GetRoi() override;
    void SetRoi(const RoiRect& roi) override;

    void DrawShapeFromId(int32_t id, int32_t& kind) override;
    bool IsProbe(int32_t id) override;
    float GetMeasure(int32_t measureType, int32_t id) override;
    void CreateLabel(int32_t id, int32_t labelType) override;
    std::vector<int32_t> ObjectData(int32_t id) override;
    void DeleteObject(int32_t id) override;
    void DeleteAll() override;
    int32_t CreateObject(int32_t type, const std::vector<int32_t>& points) override;
    std::vector<int32_t> AffectedObjects() override;
    int32_t ObjectCount() override;
    std::vector<int32_t> Objects() override;
    ByteVariant SaveObjects() override;
    void LoadObjects(const ByteVariant& objects) override;
    void SetMetricCalibration(float scaleX, float scaleY, int32_t unit) override;

private:
    // Borrowed, not owned: the control has to outlive this adapter.
    orvo::forms::OleControl& c_;
};

}  // namespace orvoview::viewer
