/*
 * Connects the viewer's commands and grid, which know only small interfaces, to the form's real
 * controls. An adapter finds its control by array name and index, or holds a reference to it,
 * converts units or types and passes the call on; values take the same way back. Much of the work
 * lies between pixels and twips, since the form measures in pixels and its panels may not. Apart
 * from button facts taken from the design table, readings come from the control itself, so they
 * show its present state.
 */
#include "orvoview/viewer/form/ViewerWindowControls.h"

#include <cmath>

#include "orvoview/controls/VPanel.h"
#include "orvoview/core/frmUnvisible.h"
#include "orvoview/viewer/engine/OleValues.h"
#include "orvoview/viewer/form/ViewerToolbarInventory.h"
#include "platform/com/variant.h"
#include "platform/forms/Image.h"
#include "platform/forms/PictureBox.h"
#include "platform/forms/SSCommand.h"
#include "platform/forms/SSOption.h"
#include "platform/forms/Screen.h"
#include "platform/win32/winuser.h"

namespace orvoview::viewer {

using namespace orvo::forms;
using ole::Long;
using orvo::com::Variant;

namespace {

// By default lrint rounds halves to the even neighbour: 2.5 gives 2, 3.5 gives 4.
int32_t Round(float v) { return int32_t(std::lrint(v)); }

}  // namespace

std::vector<int32_t> RibbonButtons::Indexes() {
    std::vector<int32_t> out;
    for (int i : f_.Indexes(name_)) out.push_back(i);
    return out;
}

String RibbonButtons::TagVariant(int32_t i) {
    // Separators share numbers with buttons, so without the name test separator 10 would get the
    // row of button 10.
    const ToolbarButtonDesign* d = name_ == u"pbMain" ? FindButton(i) : nullptr;
    return d ? String(d->tagVariant) : String();
}

void RibbonButtons::UseDownStrip(int32_t i) {
    frmUnvisible& hidden = Unvisible();
    B(i).PictureDn(hidden.ImageForPBDown->Picture());
    B(i).PictureDnFrames(hidden.NumberOfImagesPB);
}

// Twips per container unit: a multiplier on reading, a divisor on writing. At 15 twips per pixel,
// a Left of 23 pixels reads as 345. The horizontal factor also serves Top and Height.
float RibbonButtons::Unit(int32_t i) { return B(i).Container().ScaleMode() == 3 ? Screen().TwipsPerPixelX() : 1.0f; }

Box RibbonButtons::Geometry(int32_t i) {
    if (!Exists(i)) return {};
    SSRibbon& b = B(i);
    const float u = Unit(i);
    return {Round(b.Left() * u), Round(b.Top() * u), Round(b.Width() * u), Round(b.Height() * u)};
}

bool RibbonButtons::InToolbar(int32_t i) {
    if (name_ == u"pbSeparator") return true;
    const ToolbarButtonDesign* d = FindButton(i);
    return d && String(d->container) == u"tools";
}

void RibbonButtons::ClientToScreen(int32_t i, int32_t& x, int32_t& y) {
    POINT p{x, y};
    ::ClientToScreen(B(i).hWnd(), &p);
    x = p.x, y = p.y;
}

// Automation's True is -1, so flags are tested against 0, not 1.
bool OleCommandCell::IsImage() { return Long(c_.Get(u"IsImage")) != 0; }
int32_t OleCommandCell::ImageBitCount() { return Long(c_.Get(u"ImageBitCount")); }
bool OleCommandCell::Grayscale() { return Long(c_.Get(u"Grayscale")) != 0; }
int32_t OleCommandCell::ActiveTool() { return Long(c_.CallById(2, DISPATCH_PROPERTYGET)); }
void OleCommandCell::SetActiveTool(int32_t t) { c_.CallById(2, DISPATCH_PROPERTYPUT, {Variant(LONG(t))}); }
void OleCommandCell::SetLineWidth(int32_t w) { c_.Put(u"LineWidth", Variant(LONG(w))); }
void OleCommandCell::SetForeColor(int32_t col) { c_.Put(u"ForeColor", Variant(LONG(col))); }
void OleCommandCell::TextScale(float f) { c_.Call(u"TextScale", {Variant(f)}); }

void OleCommandCell::SetObjectFont() {
    // A font with every property at its default: the control's own default font.
    c_.Call(u"SetObjectFont", {c_.Get(u"Font")});
}

bool OleCommandCell::InTextEditActive() { return Long(c_.Get(u"InTextEditActive")) != 0; }

void OleCommandCell::SaveObjectsToClipboard() {
    Variant none;
    c_.Call(u"SaveObjects", {Variant(LONG(plkClip)), none});
}

void OleCommandCell::LoadObjectsFromClipboard() {
    Variant none;
    c_.Call(u"LoadObjects", {Variant(LONG(plkClip)), none});
}

void OleCommandCell::SetRoi(int32_t l, int32_t t, int32_t r, int32_t b) {
    c_.Call(u"SetRoi", {Variant(LONG(l)), Variant(LONG(t)), Variant(LONG(r)), Variant(LONG(b))});
}

bool OleCommandCell::ShowTopText() { return Long(c_.Get(u"ShowTopText")) != 0; }
void OleCommandCell::SetShowTopText(bool s) { c_.Put(u"ShowTopText", Variant(s)); }

void OleCommandCell::SetProbe(int32_t t, int32_t w, int32_t h) {
    c_.Put(u"ProbeType", Variant(LONG(t)));
    c_.Put(u"ProbeWidth", Variant(LONG(w)));
    c_.Put(u"ProbeHeight", Variant(LONG(h)));
}

void OleCommandCell::SetWandPrecision(int32_t p) { c_.Put(u"WandPrecision", Variant(LONG(p))); }

Box ControlPanel::Geometry() { return {Round(c_.Left()), Round(c_.Top()), Round(c_.Width()), Round(c_.Height())}; }

void ControlPanel::SetFocus() {
    Trap([this] { c_.SetFocus(); });
}

bool FormPlayer::Open(const String& path) {
    p_.FileName(path);
    // The error code speaks for this path only once FileName has been set.
    return p_.ErrorCode() == 0;
}

double FormPlayer::DurationFrames() {
    const int mode = p_.DisplayMode();
    // Mode 1 makes Duration count frames. DurationSeconds reads the same property, so the old mode
    // must come back afterwards.
    p_.DisplayMode(1);
    const double frames = p_.Duration();
    p_.DisplayMode(mode);
    return frames;
}

void FormPlayer::Play() {
    const HRESULT hr = p_.Play();
    // FAILED holds for negative codes only, so S_FALSE counts as success. The code itself becomes
    // the error number: E_FAIL is raised as -2147467259.
    if (FAILED(hr)) Raise(long(hr), u"MediaPlayer", u"Unspecified error");
}

int32_t CaptionMeasure::TextWidth(const String& t) { return Round(f_.TextWidth(t)); }

void FormCell::Move(int32_t left, int32_t top, int32_t width, int32_t height) {
    // Pixels may go straight through only when the cell lies on the form itself and the form
    // measures in pixels; otherwise the base class places it.
    if (&c_.Container() != static_cast<ContainerBase*>(&f_) || f_.ScaleMode() != 3)
        return OleCell::Move(left, top, width, height);
    c_.Move(float(left), float(top), float(std::max(width, 1)), float(std::max(height, 1)));
}

// Container units per pixel, used the other way round from RibbonButtons::Unit: Rect divides and
// Move multiplies. At 15, a Left of 690 twips reads as 46 pixels and goes back as 690.
float PlacedControl::Unit() {
    const bool inPanel = &c_.Container() != static_cast<ContainerBase*>(&f_);
    return inPanel && c_.Container().ScaleMode() != 3 ? Screen().TwipsPerPixelX() : 1.0f;
}

PixelRect PlacedControl::Rect() {
    const float u = Unit();
    return {Round(c_.Left() / u), Round(c_.Top() / u), Round(c_.Width() / u), Round(c_.Height() / u)};
}

void PlacedControl::Move(const PixelRect& r) {
    const float u = Unit();
    // The floor of 1 is applied in pixels, before scaling, so an empty size becomes 15 twips at
    // that factor, not a single twip.
    c_.Move(float(r.Left) * u, float(r.Top) * u, float(std::max(r.Width, 1)) * u, float(std::max(r.Height, 1)) * u);
}

void FrameLine::SetEnds(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    l_.X1(float(x1)), l_.Y1(float(y1)), l_.X2(float(x2)), l_.Y2(float(y2));
    l_.ZOrder(0);
}

int32_t FormArea::ScaleWidth() { return Round(f_.ScaleWidth()); }
int32_t FormArea::ScaleHeight() { return Round(f_.ScaleHeight()); }

bool MoveButtons::Enabled(int32_t i) { return f_.Find(u"cmdMove", i) && f_.Get<SSCommand>(u"cmdMove", i).Enabled(); }

void MoveButtons::SetEnabled(int32_t i, bool on) {
    if (f_.Find(u"cmdMove", i)) f_.Get<SSCommand>(u"cmdMove", i).Enabled(on);
}

int32_t OptionGroup::Selected() {
    for (int i = 0; i <= 2; ++i)
        if (f_.Get<SSOption>(u"OptAll", i).Value()) return i;
    return 2;
}

void OptionGroup::Select(int32_t i) {
    if (f_.Find(u"OptAll", i)) f_.Get<SSOption>(u"OptAll", i).Value(true);
}

String PositionCaption::Caption() { return p_.Caption(); }
void PositionCaption::SetCaption(const String& c) { p_.Caption(c); }

}  // namespace orvoview::viewer
