// The menus' dialogs on the forms runtime, owned by the viewer window:
// the unsharp mask previews through the menus' SetSharpness.
#pragma once

#include <functional>

#include "orvoview/viewer/form/ViewerMenus.h"

namespace orvo::forms {
class Form;
}

namespace orvoview::viewer {

class FormMenuDialogs : public IMenuDialogs {
public:
    // measures null: the shared Measures().
    FormMenuDialogs(orvo::forms::Form* owner, ViewerMenus& menus, clsMeasures* measures = nullptr);

    int32_t UnsharpMask(int32_t start) override;
    bool Resample(int32_t imageWidth, int32_t imageHeight) override;
    bool ViewSetup(int16_t& columns, int16_t& rows, clsView& view) override;
    void SelectImageCalibration() override {
        if (selectImageCalibration) selectImageCalibration();
    }
    void MeasurementSetup() override {
        if (measurementSetup) measurementSetup();
    }

    // The measurement part's dialogs (current calibration, measurement setup).
    std::function<void()> selectImageCalibration, measurementSetup;

private:
    clsMeasures& Settings();
    orvo::forms::Form* owner_;
    ViewerMenus& menus_;
    clsMeasures* measures_;
};

}  // namespace orvoview::viewer
