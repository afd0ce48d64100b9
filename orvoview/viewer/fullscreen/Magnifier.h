// The magnifying glass of the viewer window and of the full-screen view
// (clsMagnGlass): a second imaging control floats over the source centred on
// the cursor and shows the region under it enlarged. Size and zoom are the
// user's settings; darkening the source while the glass is up is a setting
// per modality ("MG" darkens by default).
//
// The zoom is stored as text when it has a fraction: the settings store
// rounds numbers to whole ones, which made a 150% glass come back as 200%.
// Readers take a number or a text.
#pragma once

#include <cstdint>

#include "orvoview/core/Twips.h"
#include "orvoview/viewer/engine/ICell.h"
#include "orvoview/viewer/engine/ViewerControls.h"
#include "orvoview/viewer/engine/ViewerServices.h"

namespace orvoview::viewer {

// What the glass uses of an imaging control beyond ICell. Positions and
// sizes are in the units of the control's container (pixels or twips).
class IMagnifierControl {
public:
    virtual ~IMagnifierControl() = default;
    virtual ICell& Cell() = 0;
    virtual float ZoomEffective() = 0;  // the zoom in effect, also when stretched; 0 unknown
    virtual void SetOutputPixelRange(int32_t low, int32_t high) = 0;
    virtual void SetActiveVoiLut(int32_t index) = 0;
    virtual int32_t Sharpness() = 0;
    // A copy of the bitmap shown (handle and bitmap information); the caller owns it.
    virtual void Duplicate(Handle& hBitmap, BitInfo& bi) = 0;
    virtual uint32_t GetDib() = 0;  // packed DIB in global memory; the caller owns it
    virtual double Left() = 0;
    virtual double Top() = 0;
    virtual void SetSize(double width, double height) = 0;
    virtual void MoveTo(double left, double top) = 0;
    virtual void BringToFront() = 0;
    virtual void SetSmoothDisplay(bool on) { (void)on; }
};

class clsMagnGlass {
public:
    // twipsPerPixel: the screen's, for hosts measuring in twips.
    explicit clsMagnGlass(double twipsPerPixelX = kTwipsPerPixel96Dpi, double twipsPerPixelY = kTwipsPerPixel96Dpi);
    ~clsMagnGlass();  // writes the size and zoom when changed from the menu
    clsMagnGlass(const clsMagnGlass&) = delete;
    clsMagnGlass& operator=(const clsMagnGlass&) = delete;

    void InitView(IMagnifierControl* aMagGlass, IMagnifierControl* aVimage1, bool aMode);
    void RefreshView();
    void LoadView(const clsImage& c);  // the record of the image the source shows
    void MovePan(int32_t& x, int32_t& y, bool bPanAuto);
    void ShowView();
    bool HideView();
    bool HasSource() const { return source_ != nullptr; }  // a source control is bound

    // The host's mnuMagGlass array. SetMenu builds it on first use; the host
    // ticks the two items it returns (0: none matches).
    struct Ticks {
        int32_t zoomItem = 0;
        int32_t sizeItem = 0;
    };
    Ticks SetMenu(IMenuArray& menu, const String& sModality, ITexts* texts = nullptr);
    void ClickMenu(int32_t index);

    static constexpr int32_t kDefaultSize = 256;  // pixels, until the user picks one
    int32_t Width = kDefaultSize;
    int32_t Height = kDefaultSize;
    double zoom = 2;
    bool mode = false;
    bool bSettingsChanged = false;
    int32_t lLastX = 0, lLastY = 0;
    float sngDarkenedWidth = 0;
    String sLastModality;
    int32_t lDarker = 0;

private:
    void ReloadDarker(const String& modality);
    double FactorX() const { return mode ? 1 : twipsX_; }
    double FactorY() const { return mode ? 1 : twipsY_; }

    IMagnifierControl* view_ = nullptr;
    IMagnifierControl* source_ = nullptr;
    double twipsX_, twipsY_;
};

}  // namespace orvoview::viewer
