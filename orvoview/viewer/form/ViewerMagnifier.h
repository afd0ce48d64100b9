// The viewer window's magnifying glass: the window's one clsMagnGlass with
// its glass control MagnGlass, bound at each press to the cell pressed, and
// the magnifier menu mnuMagGlass that the toolbar's right button opens.
// Qt-free: the window gives it its controls and menu, tests give fakes.
#pragma once

#include <functional>

#include "orvoview/viewer/form/CellMouse.h"
#include "orvoview/viewer/fullscreen/Magnifier.h"
#include "orvoview/viewer/form/ViewerToolbarSeams.h"

namespace orvoview::viewer {

struct ViewerMagnifierParts {
    IMagnifierControl* glass = nullptr;                     // MagnGlass
    std::function<IMagnifierControl*(int32_t cell)> cell;   // VImage1(cell); null when there is none
    IMenuArray* menu = nullptr;                             // mnuMagGlass
    std::function<void(int32_t item, bool checked)> check;  // the check mark of an mnuMagGlass item
    ITexts* texts = nullptr;
    double twipsPerPixelX = kTwipsPerPixel96Dpi, twipsPerPixelY = kTwipsPerPixel96Dpi;
};

class ViewerMagnifier : public IMagnifier, public ICellMagnifier {
public:
    explicit ViewerMagnifier(ViewerMagnifierParts parts);

    // The toolbar's right button on the glass button, before the popup opens.
    void SetMenu(const String& modality) override;
    void ClickMenu(int32_t item) { glass_.ClickMenu(item); }
    clsMagnGlass& Glass() { return glass_; }

    // The cells' mouse handlers.
    void InitView(int32_t cell, bool aMode) override;
    void LoadView(clsImage& record) override { glass_.LoadView(record); }
    void MovePan(float x, float y, bool bPanAuto) override;
    void ShowView() override { glass_.ShowView(); }
    void HideView() override { glass_.HideView(); }
    bool HasSource() override { return glass_.HasSource(); }
    bool Visible() override { return p_.glass && p_.glass->Cell().Visible(); }

private:
    ViewerMagnifierParts p_;
    clsMagnGlass glass_;
};

}  // namespace orvoview::viewer
