/*
 * Drives a second imaging control as a glass over a source control. InitView binds the two and
 * sizes the glass, LoadView gives it the source's pixels and display settings, MovePan places it
 * and pans it to the point under the cursor, and ShowView and HideView bracket its time on screen.
 * The menu functions only change the size and zoom fields, which the next RefreshView applies and
 * the destructor stores. The darkening flag is kept per modality and reloaded whenever the
 * modality changes.
 */
#include "orvoview/viewer/fullscreen/Magnifier.h"

#include <cmath>

#include "orvoview/core/mdlSettings.h"
#include "platform/forms/core/Conversion.h"
#include "orvoview/core/DicomTags.h"

namespace orvoview::viewer {

namespace {

const String kSection = u"MagnifyGlass";
const String kViewSection = u"Forms\\View";
constexpr int32_t kTextSize = 5578;
// Tenths of a zoom, so 15 stands for 1.5 and is captioned 150%.
constexpr int32_t kZoomItems[] = {10, 15, 20, 30, 40, 60, 80};
constexpr int32_t kLargestSize = 1024;
constexpr int32_t kSizes[] = {128, 256, 320, 384, 512, 768, kLargestSize};
// Splits the index range: zoom items lie below it and size items above, which is how ClickMenu
// tells them apart.
constexpr int32_t kSeparatorItem = 100;
constexpr int32_t kLargestSizeItem = 990;  // the menu array's numbers stop below 1024

int32_t SizeItem(int32_t size) { return size == kLargestSize ? kLargestSizeItem : size; }

String AttrText(const AttrValue& v) {
    if (const String* s = std::get_if<String>(&v)) return *s;
    if (const double* d = std::get_if<double>(&v)) return orvo::forms::CStr(*d);
    return {};
}

// A numeric 0 still counts as present, because its text is "0" and not empty.
bool Present(ICell& cell, int32_t tag) { return !AttrText(cell.GetAttributeValue(tag, 0)).empty(); }

// The stored value may be text or a number; one that is zero, negative or not finite gives way to
// the default, as MovePan divides by the zoom.
double StoredZoom(double def) {
    const double z = SettingToDouble(SettingsGet(kStoreUser, kSection, u"Zoom", def));
    return std::isfinite(z) && z > 0 ? z : def;
}

}  // namespace

clsMagnGlass::clsMagnGlass(double twipsPerPixelX, double twipsPerPixelY)
    : twipsX_(twipsPerPixelX > 0 ? twipsPerPixelX : kTwipsPerPixel96Dpi),
      twipsY_(twipsPerPixelY > 0 ? twipsPerPixelY : kTwipsPerPixel96Dpi) {
    Width = SettingToLong(SettingsGet(kStoreUser, kSection, u"Width", double(kDefaultSize)));
    Height = SettingToLong(SettingsGet(kStoreUser, kSection, u"Height", double(kDefaultSize)));
    if (Width <= 0) Width = kDefaultSize;
    if (Height <= 0) Height = kDefaultSize;
    zoom = StoredZoom(2);
    bSettingsChanged = false;
}

clsMagnGlass::~clsMagnGlass() {
    if (!bSettingsChanged) return;
    try {
        SettingsSet(kStoreUser, kSection, u"Width", double(Width));
        SettingsSet(kStoreUser, kSection, u"Height", double(Height));
        // A whole zoom stays a number; a fraction is kept as text so it comes back unrounded.
        if (zoom == std::floor(zoom)) SettingsSet(kStoreUser, kSection, u"Zoom", zoom);
        else SettingsSet(kStoreUser, kSection, u"Zoom", orvo::forms::CStr(zoom));
    } catch (...) {
        // the form is closing: a store that fails loses the choice, nothing else
    }
}

// Looks up the flag under the modality's own key, for instance "MGDarkerORG", where a missing
// value reads as 1 for MG and 0 for the others.
void clsMagnGlass::ReloadDarker(const String& modality) {
    sLastModality = modality;
    lDarker =
        SettingToLong(SettingsGet(kStoreUser, kViewSection, modality + u"DarkerORG", modality == u"MG" ? 1.0 : 0.0));
}

void clsMagnGlass::InitView(IMagnifierControl* aMagGlass, IMagnifierControl* aVimage1, bool aMode) {
    view_ = aMagGlass;
    source_ = aVimage1;
    mode = aMode;
    if (!view_ || !source_) return;
    const String modality = AttrText(source_->Cell().GetAttributeValue(dicomtag::Modality, 0));
    if (modality != sLastModality) ReloadDarker(modality);
    // Nonzero marks that the source is to be darkened, which HideView checks before it restores
    // the output range.
    sngDarkenedWidth = lDarker ? source_->Cell().WindowWidth() : 0;
    // Near the image's edge MovePan asks for negative origins, so the glass must be able to pan
    // beyond it.
    view_->Cell().SetPanOutside(true);
    RefreshView();
}

void clsMagnGlass::RefreshView() {
    if (!view_ || !source_) return;
    view_->SetSize(Width * FactorX(), Height * FactorY());
    float e = source_->ZoomEffective();
    if (e == 0) e = 1;
    // The glass magnifies what is on screen, not the raw image: a source shown at 0.5 under a zoom
    // of 2 gives the glass 1.
    const float g = float(e * zoom);
    view_->Cell().SetZoom(g);
    // Enlarged, each image pixel becomes a block: smoothing it would only cost
    // time at every move. Reduced, the glass keeps the averaging.
    view_->SetSmoothDisplay(g < 1);
}

void clsMagnGlass::LoadView(const clsImage& c) {
    if (!view_ || !source_) return;
    ICell& src = source_->Cell();
    ICell& glass = view_->Cell();
    const int32_t bits = src.ImageBitCount();
    // Images of 9 to 23 bits, or with rescale or padding tags, need the file's attributes beside
    // their pixels; others can go over as a plain DIB.
    const bool full = c.LargeFT() == kFtDicom &&
                      ((bits > 8 && bits < 24) || Present(src, dicomtag::RescaleSlope) ||
                       Present(src, dicomtag::RescaleIntercept) || Present(src, dicomtag::PixelPaddingValue));
    if (full) {
        glass.LoadAttributes(c.FileName);
        Handle h = 0;
        BitInfo bi;
        source_->Duplicate(h, bi);
        glass.AttachImage(h, bi, true, 0);
    } else {
        glass.LoadDib(source_->GetDib());
    }
    // The source's window, lookup tables and sharpness are repeated on the glass so that both
    // render the same pixel alike.
    glass.SetWindowWidthCenter(src.WindowWidth(), src.WindowCenter());
    view_->SetActiveVoiLut(src.ActiveVoiLut());
    glass.SetSharpness(source_->Sharpness());
    glass.SetLutType(src.LutType());
    glass.SetLutParameter(src.LutParameter());
    glass.SetRoi(RoiRect{});
    // Limits the source to the lowest quarter of the 0 to 255 output range, so the glass stands
    // out; HideView puts the full range back.
    if (lDarker) source_->SetOutputPixelRange(0, 63);
}

// With bPanAuto the last position is handed back through x and y and the glass stays where it is;
// only its content is panned and redrawn.
void clsMagnGlass::MovePan(int32_t& x, int32_t& y, bool bPanAuto) {
    if (bPanAuto) {
        x = lLastX;
        y = lLastY;
    } else {
        lLastX = x;
        lLastY = y;
    }
    if (!view_ || !source_) return;
    ICell& src = source_->Cell();
    ICell& glass = view_->Cell();
    double s = src.Stretch() ? source_->ZoomEffective() : src.Zoom();
    if (s == 0) s = 1;
    double g = glass.Zoom();
    if (g == 0) g = 1;
    // Converts the cursor to image pixels, then steps back half a glass: x 400 at source zoom 2
    // and DibLeft 0 is pixel 200, and a 256 wide glass at zoom 4 starts at 200 - 32 = 168.
    const double px = x / s + src.DibLeft();
    const double py = y / s + src.DibTop();
    glass.Pan(orvo::forms::RoundHalfEven(px - (Width / 2.0) / g), orvo::forms::RoundHalfEven(py - (Height / 2.0) / g));
    if (!bPanAuto)
        view_->MoveTo((x - Width / 2.0) * FactorX() + source_->Left(), (y - Height / 2.0) * FactorY() + source_->Top());
    glass.Refresh();
    src.Refresh();
}

void clsMagnGlass::ShowView() {
    if (!view_) return;
    view_->BringToFront();
    view_->Cell().SetVisible(true);
}

bool clsMagnGlass::HideView() {
    const bool bound = view_ != nullptr;
    if (bound) {
        view_->Cell().SetVisible(false);
        if (sngDarkenedWidth != 0 && lDarker && source_) {
            source_->SetOutputPixelRange(0, 255);
            // Cleared so that a second call does not reset the range again.
            sngDarkenedWidth = 0;
        }
    }
    if (!sLastModality.empty()) SettingsSet(kStoreUser, kViewSection, sLastModality + u"DarkerORG", double(lDarker));
    return bound;
}

clsMagnGlass::Ticks clsMagnGlass::SetMenu(IMenuArray& menu, const String& sModality, ITexts* texts) {
    if (sModality != sLastModality) ReloadDarker(sModality);
    // Only the template element 0 exists until the first call, so the items are loaded once and
    // later calls just work out the ticks.
    if (menu.Count() <= 1) {
        for (int32_t n : kZoomItems) {
            menu.Load(n);
            menu.SetCaption(n, orvo::forms::CStr(long(n * 10)) + u"%");
            menu.SetVisible(n, true);
        }
        menu.Load(kSeparatorItem);
        menu.SetCaption(kSeparatorItem, u"-");
        menu.SetVisible(kSeparatorItem, true);
        const String size = texts ? texts->Text(kTextSize) : String(u"Size");
        for (int32_t n : kSizes) {
            const String v = orvo::forms::CStr(long(n));
            menu.Load(SizeItem(n));
            menu.SetCaption(SizeItem(n), size + u" " + v + u" x " + v);
            menu.SetVisible(SizeItem(n), true);
        }
        menu.SetVisible(0, false);
    }
    Ticks t;
    // Rounding back to tenths finds the item: 1.5 gives 15, while 2.5 gives 25, which matches none
    // and leaves zoomItem at 0.
    const int32_t z = orvo::forms::RoundHalfEven(zoom * 10);
    for (int32_t n : kZoomItems)
        if (n == z) t.zoomItem = n;
    for (int32_t n : kSizes)
        if (n == Width) t.sizeItem = SizeItem(n);
    return t;
}

// Item 15 sets the zoom to 1.5, 384 sets a 384 x 384 glass and 990 one of 1024 x 1024.
void clsMagnGlass::ClickMenu(int32_t index) {
    if (index <= 0 || index == kSeparatorItem) return;  // the hidden element 0, the separator
    bSettingsChanged = true;
    if (index < kSeparatorItem) {
        zoom = index / 10.0;
    } else {
        Width = Height = index == kLargestSizeItem ? kLargestSize : index;
    }
}

}  // namespace orvoview::viewer
