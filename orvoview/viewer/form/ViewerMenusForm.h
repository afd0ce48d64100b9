// The viewer window's popup menus as form menus: their design (items
// numbered by command code, captions as text references) and a menu array
// over the form's elements of one name, for the menus whose items load at
// run time (labels, series, window/level presets).
#pragma once

#include "orvoview/viewer/engine/ViewerControls.h"
#include "platform/forms/Form.h"

namespace orvoview::viewer {

// Adds the popups mnuFilterMain, mnuFunctionMain, mnuXYMain, mnuMeasureMain,
// mnuLabelerMain, mnuSeriesMain, mnuLevelWidthMain, mnuReloadAllMain and
// mnuMontageMain with their item arrays (mnuFilter, mnuFunction ...).
void AddViewerMenusDesign(orvo::forms::FormDesign& design);

class FormMenuArray : public IMenuArray {
public:
    FormMenuArray(orvo::forms::Form& form, String name) : form_(form), name_(std::move(name)) {}
    int32_t Count() override;
    void Load(int32_t index) override;
    void Unload(int32_t index) override;
    void SetCaption(int32_t index, const String& caption) override;
    String Caption(int32_t index) override;
    void SetTag(int32_t index, const String& tag) override;
    String Tag(int32_t index) override;
    void SetVisible(int32_t index, bool visible) override;

private:
    orvo::forms::Form& form_;
    String name_;
};

}  // namespace orvoview::viewer
