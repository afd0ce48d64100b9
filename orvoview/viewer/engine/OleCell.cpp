/*
 * Drives an imaging control on a form through late-bound calls, so that the viewer can use it as a
 * cell. Methods reach the control through C(), which finds it again by name when the form's set of
 * controls has changed. Three answers (no unsaved drawings, image present, scout line colour) are
 * kept with the control's change number at which they were true, and count only while that number
 * stands; 0 means not known. The file also holds the decoder's loading calls and the small form
 * that hosts a control for a cell made on its own.
 */
#include "orvoview/viewer/engine/OleCell.h"

#include <cmath>
#include <cstring>

#include "orvoview/exam/frmVImage.h"
#include "orvoview/viewer/engine/OleValues.h"
#include "platform/com/oleauto.h"
#include "platform/forms/ControlRef.h"
#include "platform/forms/Form.h"
#include "platform/forms/Screen.h"
#include "platform/win32/winuser.h"

namespace orvoview::viewer {

using orvo::com::Variant;

namespace {

using ole::Long;
using ole::Number;
// A Boolean or long answer read as it stands (most are); others converted.
bool Bool(const Variant& v) {
    if (v.vt == VT_BOOL) return v.boolVal != 0;
    if (v.vt == VT_I4) return v.lVal != 0;
    return Number(v) != 0;
}
Variant B(bool v) { return Variant(v); }

}  // namespace

void OleCell::AttachImage(Handle hBitmap, const BitInfo&, bool newInfo, Handle hAttributes) {
    // The bitmap information is not read by the control: passed as missing.
    Variant missing;
    // This pair is the COM convention for an optional argument left out; an empty Variant would
    // count as a value that was passed.
    missing.vt = VT_ERROR;
    missing.scode = DISP_E_PARAMNOTFOUND;
    C().Call(u"AttachImage", {Variant(LONG(hBitmap)), missing, B(newInfo), Variant(LONG(hAttributes))});
}

// The control writes its results through pointers to the locals here, so these must outlive the
// call. The handles go in with the caller's values and are copied back afterwards. The BitInfo
// argument is left untouched.
void OleCell::DetachImage(Handle& hBitmap, BitInfo&, Handle& hAttributes, bool leaveAttributes) {
    LONG bitmap = hBitmap, attributes = hAttributes;
    VARIANT info;
    VariantInit(&info);
    Variant a0, a1, a2;
    a0.vt = VT_BYREF | VT_I4, a0.plVal = &bitmap;
    a1.vt = VT_BYREF | VT_VARIANT, a1.pvarVal = &info;
    a2.vt = VT_BYREF | VT_I4, a2.plVal = &attributes;
    std::vector<Variant> args;
    args.reserve(4);
    args.push_back(a0);
    args.push_back(a1);
    args.push_back(a2);
    args.push_back(B(leaveAttributes));
    C().Call(u"DetachImage", std::move(args));
    // The control may have put allocated data into info; nothing here uses it, so it is released
    // at once.
    VariantClear(&info);
    hBitmap = bitmap;
    hAttributes = attributes;
}

void OleCell::Clear() { C().Call(u"Clear"); }
bool OleCell::IsImage() {
    // The kept answer holds only while the change number is the one noted with it. A call or a
    // window message moves the number on, and the control is asked again.
    if (imageAt_ != 0 && imageAt_ == C().ChangeSerial()) return image_;
    image_ = Bool(C().Get(u"IsImage"));
    // The number is read after the Get, so that a change made by the Get itself does not make the
    // fresh answer look old.
    imageAt_ = C().ChangeSerial();
    return image_;
}

// Moves the kept answers past a call that is known not to affect them. With 7 before and 8 after,
// a stamp of 7 becomes 8 and stays valid, while a stamp of 5 was already out of date and becomes
// 0. If alone is False something else may have changed the control too, so all three are dropped.
void OleCell::Carry(uint64_t before, bool alone) {
    const uint64_t after = C().ChangeSerial();
    for (uint64_t* at : {&cleanAt_, &imageAt_, &colourAt_})
        if (*at != before || !alone) *at = 0;
        else *at = after;
}
void OleCell::LoadAttributes(const String& fileName) { C().Call(u"LoadAttributes", {Variant(fileName)}); }
void OleCell::LoadFrame(int32_t nFrame) { C().Call(u"LoadFrame", {Variant(LONG(nFrame))}); }
void OleCell::LoadDib(uint32_t hDib) { C().Call(u"LoadDib", {Variant(LONG(hDib)), Variant(true), Variant(false)}); }
int32_t OleCell::ImageWidth() { return Long(C().Get(u"ImageWidth")); }
int32_t OleCell::ImageHeight() { return Long(C().Get(u"ImageHeight")); }
int32_t OleCell::ImageBitCount() { return Long(C().Get(u"ImageBitCount")); }

AttrValue OleCell::GetAttributeValue(int32_t tag, int32_t index) {
    const Variant v = C().Call(u"GetAttributeValue", {Variant(LONG(tag)), Variant(LONG(index))});
    // An absent value becomes an empty AttrValue, which differs from an empty text: a null BSTR is
    // a valid string of length zero and comes back as a String.
    if (v.vt == VT_EMPTY || v.vt == VT_NULL) return {};
    if (v.vt == VT_BSTR) return String(v.bstrVal ? v.bstrVal : u"");
    return Number(v);
}

float OleCell::Zoom() { return float(Number(C().Get(u"Zoom"))); }
void OleCell::SetZoom(float zoom) { C().Put(u"Zoom", Variant(zoom)); }
bool OleCell::Stretch() { return Bool(C().Get(u"Stretch")); }
void OleCell::SetStretch(bool stretch) { C().Put(u"Stretch", B(stretch)); }
void OleCell::Pan(int32_t x, int32_t y) { C().Call(u"Pan", {Variant(LONG(x)), Variant(LONG(y))}); }
int32_t OleCell::DibLeft() { return Long(C().Get(u"DibLeft")); }
int32_t OleCell::DibTop() { return Long(C().Get(u"DibTop")); }
int32_t OleCell::DibRight() { return Long(C().Get(u"DibRight")); }
int32_t OleCell::DibBottom() { return Long(C().Get(u"DibBottom")); }
float OleCell::WindowWidth() { return float(Number(C().Get(u"WindowWidth"))); }
float OleCell::WindowCenter() { return float(Number(C().Get(u"WindowCenter"))); }
void OleCell::SetWindowWidthCenter(float width, float center) {
    C().Call(u"SetWindowWidthCenter", {Variant(width), Variant(center)});
}
int32_t OleCell::LutType() { return Long(C().Get(u"LutType")); }
void OleCell::SetLutType(int32_t type) { C().Put(u"LutType", Variant(LONG(type))); }
float OleCell::LutParameter() { return float(Number(C().Get(u"LutParameter"))); }
void OleCell::SetLutParameter(float value) { C().Put(u"LutParameter", Variant(value)); }
void OleCell::SetSharpness(int32_t level) { C().Put(u"Sharpness", Variant(LONG(level))); }
int32_t OleCell::ActiveTool() { return Long(C().Get(u"ActiveTool")); }
void OleCell::SetActiveTool(int32_t tool) { C().Put(u"ActiveTool", Variant(LONG(tool))); }
void OleCell::SetForceOffscreenBitmap(bool on) { C().Put(u"ForceOffscreenBitmap", B(on)); }

RoiRect OleCell::GetRoi() {
    LONG v[4] = {0, 0, 0, 0};
    std::vector<Variant> args(4);
    // Each argument points at its own element of v, in the order left, top, right, bottom. An
    // element the control does not write stays 0.
    for (int i = 0; i < 4; ++i) args[size_t(i)].vt = VT_BYREF | VT_I4, args[size_t(i)].plVal = &v[i];
    C().Call(u"GetRoi", std::move(args));
    return {v[0], v[1], v[2], v[3]};
}

void OleCell::LoadObjects(const ByteVariant& objects) {
    if (!objects || objects->empty()) {
        // No objects: the previous image's ones go.
        C().Call(u"LoadObjects", {Variant(LONG(plkVariant)), Variant(), Variant(LONG(0)), Variant(LONG(0))});
        return;
    }
    // The bytes travel as a one-dimensional array of VT_UI1 with lower bound 0, the same form
    // SaveObjects accepts, so its result can be handed back here.
    SAFEARRAY* sa = SafeArrayCreateVector(VT_UI1, 0, ULONG(objects->size()));
    if (!sa) return;
    void* data = nullptr;
    if (SUCCEEDED(SafeArrayAccessData(sa, &data))) {
        std::memcpy(data, objects->data(), objects->size());
        // The access lock must be released before the array is passed on, since a locked array
        // cannot be destroyed.
        SafeArrayUnaccessData(sa);
    }
    Variant v;
    v.vt = VT_ARRAY | VT_UI1;
    v.parray = sa;
    C().Call(u"LoadObjects", {Variant(LONG(plkVariant)), v, Variant(LONG(0)), Variant(LONG(0))});
}

void OleCell::SetMetricCalibration(double pixelWidth, double pixelHeight, int32_t unit) {
    C().Call(u"SetMetricCalibration", {Variant(pixelWidth), Variant(pixelHeight), Variant(LONG(unit))});
}

void OleCell::SetFontSize(double points) {
    // The control's Font is the standard font object; its Size is read and written through it.
    Variant font = C().Get(u"Font");
    if (font.vt != VT_DISPATCH || !font.pdispVal) return;
    DISPID id = 0;
    LPOLESTR name = const_cast<LPOLESTR>(u"Size");
    if (FAILED(font.pdispVal->GetIDsOfNames(IID_NULL, &name, 1, 0, &id))) return;
    VARIANT size;
    VariantInit(&size);
    size.vt = VT_CY;
    // Currency is a whole number of ten-thousandths, so 12.5 points become 125000. Rounding keeps
    // a product such as 82499.999 from losing a unit, and the whole numbers can then be compared
    // exactly below.
    size.cyVal.int64 = int64_t(std::llround(points * ole::kCyScale));
    {
        // Every shown image sets the size: a font that has it already is left alone.
        Variant now;
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        if (SUCCEEDED(
                font.pdispVal->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, now.Put(), nullptr, nullptr)) &&
            now.vt == VT_CY && now.cyVal.int64 == size.cyVal.int64)
            return;
    }
    // A property put through IDispatch needs its value passed as a named argument with this
    // identifier; without it Invoke does not take the call as a put.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{&size, &named, 1, 1};
    font.pdispVal->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
    C().Put(u"Font", font);  // assigned back so that the control takes it
}

void OleCell::RemoveTopTextAll() { C().Call(u"RemoveTopTextAll"); }
void OleCell::Refresh() { C().Call(u"Refresh"); }
void OleCell::Invalidate() {
    // With a window the repaint is only queued, so several calls in a row can end in one paint.
    // Without a window there is nothing to queue it on, and the control is told to refresh
    // directly.
    if (HWND h = C().ControlWindow()) InvalidateRect(h, nullptr, TRUE);
    else Refresh();
}
void OleCell::Move(int32_t left, int32_t top, int32_t width, int32_t height) {
    // The viewer works in pixels; the form's controls are placed in twips.
    const float tx = orvo::forms::Screen().TwipsPerPixelX(), ty = orvo::forms::Screen().TwipsPerPixelY();
    // At 15 twips per pixel a left of 100 becomes 1500. The two axes have their own factors.
    C().Move(left * tx, top * ty, width * tx, height * ty);
}

bool VImageDecoder::LoadImage(clsImage& image) { return wrapper_->LoadImage(image); }

bool VImageDecoder::LoadImageTo(ICell& cell, clsImage& image, bool thumbnail) {
    // The wrapper needs the control itself, so the cell must be an OleCell; the reference cast
    // throws std::bad_cast for another kind of ICell.
    auto& ole = dynamic_cast<OleCell&>(cell);
    wrapper_->LoadImageTo(ole.Control(), image, thumbnail);
    return ole.IsImage();
}

namespace {

// A borderless form that carries a single imaging control, created from its ProgID. It gives a
// cell without a viewer window a container to live in.
struct CellHost : orvo::forms::Form {
    static orvo::forms::FormDesign Design() {
        orvo::forms::FormDesign d{u"frmCellHost", 1815, 1755, {{u"BorderStyle", 0}}, {}};
        d.controls.push_back({u"VImage1",
                              &orvo::forms::Make<orvo::forms::OleControl>,
                              -1,
                              0,
                              0,
                              1335,
                              1455,
                              {{u"ProgID", u"Kivra.ImageCtrl"}},
                              {}});
        return d;
    }
    CellHost() : Form(Design()) {}
    // Bound by name: the text must match the control's name in Design().
    orvo::forms::Ctl<orvo::forms::OleControl> VImage1{this, u"VImage1"};
};

}  // namespace

// Takes over the wrapper. c_ is read from owned before the move empties it, which relies on c_
// being declared ahead of owned_, as members are initialised in the order of declaration. The body
// uses owned_ because owned is null by then.
OleCell::OleCell(std::unique_ptr<clsVImage> owned) : c_(&owned->View()), owned_(std::move(owned)) {
    Host(owned_->Form());
}

// Borrows the wrapper without owning it: the caller keeps it alive for as long as the cell is
// used.
OleCell::OleCell(clsVImage& wrapper) : c_(&wrapper.View()) { Host(wrapper.Form()); }

// keep holds whatever must live as long as the cell; releasing it with the cell lets the host go.
OleCell::OleCell(std::shared_ptr<void> keep, orvo::forms::Form& host, orvo::forms::OleControl& control)
    : c_(&control), keep_(std::move(keep)) {
    Host(host);
}

// Notes what C() needs to find the control again: the form, the control's name and index, and the
// serial of the form's controls at this moment. c_ must be set before, as the name and index are
// read from it.
void OleCell::Host(orvo::forms::Form& form) {
    host_ = &form;
    hostControls_ = form.ControlsSerial();
    boundName_ = c_->Name();
    boundIndex_ = c_->Index();
}

// Compares serials before handing out the control, because c_ may point to a control that is gone
// once the form's controls have changed. Code in this class should therefore call C() each time
// and not keep the reference across calls that could reload the form.
orvo::forms::OleControl& OleCell::C() {
    if (host_ && host_->ControlsSerial() != hostControls_) {
        // Looked up by its name on the form, which loads again if unloaded.
        c_ = &host_->Get<orvo::forms::OleControl>(boundName_, boundIndex_);
        hostControls_ = host_->ControlsSerial();
        cleanAt_ = imageAt_ = colourAt_ = 0;  // nothing is known of the new control
    }
    return *c_;
}

std::unique_ptr<OleCell> MakeHostedCell() {
    auto host = orvo::forms::New<CellHost>();
    // Loading comes first, so that both the control taken next and the serial noted by Host belong
    // to the loaded form.
    host->Load();
    orvo::forms::OleControl& control = host->VImage1.Get();
    // A loaded form lives until it is unloaded: the cell's end unloads it
    // (else every cell made kept a form and an imaging control for good).
    std::shared_ptr<void> owner(host.get(), [host](void*) {
        // This deleter unloads the form in place of deleting the pointer; the captured host still
        // refers to the form while it runs. A form already unloaded by other means is left alone.
        if (host->Loaded()) host->Unload();
    });
    return std::make_unique<OleCell>(std::move(owner), *host, control);
}

// Grid: relayout and view actions.
void OleCell::SetRoi(const RoiRect& r) {
    C().Call(u"SetRoi", {Variant(LONG(r.Left)), Variant(LONG(r.Top)), Variant(LONG(r.Right)), Variant(LONG(r.Bottom))});
}
void OleCell::SetSelectionVisible(bool visible) { C().Put(u"SelectionVisible", B(visible)); }
int32_t OleCell::WandPrecision() { return Long(C().Get(u"WandPrecision")); }
void OleCell::SetWandPrecision(int32_t value) { C().Put(u"WandPrecision", Variant(LONG(value))); }
String OleCell::LabelerText() {
    const Variant v = C().Get(u"LabelerText");
    // An answer that is not a string, or a null string, reads as empty text.
    return v.vt == VT_BSTR && v.bstrVal ? String(v.bstrVal) : String();
}
void OleCell::SetLabelerText(const String& text) { C().Put(u"LabelerText", Variant(text)); }
// Reads Size through the font object's IDispatch as SetFontSize does. A result of 0 means that the
// size could not be read.
double OleCell::FontSize() {
    Variant font = C().Get(u"Font");
    if (font.vt != VT_DISPATCH || !font.pdispVal) return 0;
    DISPID id = 0;
    LPOLESTR name = const_cast<LPOLESTR>(u"Size");
    if (FAILED(font.pdispVal->GetIDsOfNames(IID_NULL, &name, 1, 0, &id))) return 0;
    Variant size;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    if (FAILED(font.pdispVal->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, size.Put(), nullptr, nullptr)))
        return 0;
    return Number(size);
}
int32_t OleCell::TopTextForeColor() { return Long(C().Get(u"TopTextForeColor")); }
void OleCell::SetTopTextForeColor(int32_t color) { C().Put(u"TopTextForeColor", Variant(LONG(color))); }
int32_t OleCell::TopTextBackColor() { return Long(C().Get(u"TopTextBackColor")); }
void OleCell::SetTopTextBackColor(int32_t color) { C().Put(u"TopTextBackColor", Variant(LONG(color))); }
void OleCell::SetPanOutside(bool on) { C().Put(u"PanOutside", B(on)); }
void OleCell::SetForeColor(int32_t color) { C().Put(u"ForeColor", Variant(LONG(color))); }
void OleCell::SetLineWidth(int32_t width) { C().Put(u"LineWidth", Variant(LONG(width))); }
void OleCell::SetProbe(int32_t type, int32_t width, int32_t height) {
    C().Put(u"ProbeType", Variant(LONG(type)));
    C().Put(u"ProbeWidth", Variant(LONG(width)));
    C().Put(u"ProbeHeight", Variant(LONG(height)));
}
void OleCell::SetShowTopText(bool on) { C().Put(u"ShowTopText", B(on)); }
void OleCell::SetCaliperVisible(bool on) { C().Put(u"CaliperVisible", B(on)); }
void OleCell::Filter(int32_t filterIndex) { C().Call(u"Filter", {Variant(LONG(filterIndex))}); }
void OleCell::FilterSharpen(int32_t filterIndex, double lambda, int32_t ng) {
    C().Call(u"FilterSharpen", {Variant(LONG(filterIndex)), Variant(lambda), Variant(LONG(ng))});
}

// Cine, stack stepping and nuclear-medicine frames.
int32_t OleCell::AttributeCount(int32_t tag) { return Long(C().Call(u"AttributeCount", {Variant(LONG(tag))})); }
float OleCell::DensityMin() { return float(Number(C().Get(u"DensityMin"))); }
float OleCell::DensityMax() { return float(Number(C().Get(u"DensityMax"))); }
// The handle crosses the call as a signed long. The cast back keeps its bits, so -1 would read as
// 0xFFFFFFFF; LoadDib makes the opposite cast.
uint32_t OleCell::GetPreviewDib() { return uint32_t(Long(C().Call(u"GetPreviewDib"))); }
void OleCell::Resample(int32_t width, int32_t height, bool keepAspect, int32_t method) {
    C().Call(u"Resample", {Variant(LONG(width)), Variant(LONG(height)), B(keepAspect), Variant(LONG(method))});
}
int32_t OleCell::MousePointer() { return C().MousePointer(); }  // the host's, as SetMousePointer

// Localizer (reference) lines.
// Reference lines go on the same few cells at every step, always in one
// colour: the colour is put again only when the control may have changed
// since. Scout lines leave the drawings, the image and the colour alone.
void OleCell::SetScoutLineForeColor(int32_t oleColor) {
    if (colourAt_ != 0 && colourAt_ == C().ChangeSerial() && colour_ == oleColor) return;
    const uint64_t before = C().ChangeSerial();
    colourAt_ = 0;  // until the put went through
    const bool alone = C().PutAlone(u"ScoutLineForeColor", Variant(LONG(oleColor)));
    // Carry saves the other two answers across the put. The colour's own stamp was cleared above
    // and is set again below, and only if nothing else happened during the put.
    Carry(before, alone);
    colour_ = oleColor;
    colourAt_ = alone ? C().ChangeSerial() : 0;
}

void OleCell::AddScoutLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const String& label) {
    NoteScoutLine();
    // The number has to be read before the call. CallAlone then runs to its end before Carry
    // starts, as arguments are evaluated first, so Carry sees the number after the line was added.
    const uint64_t before = C().ChangeSerial();
    Carry(before, C().CallAlone(u"AddScoutLine", {Variant(LONG(x1)), Variant(LONG(y1)), Variant(LONG(x2)),
                                                  Variant(LONG(y2)), Variant(label)}));
}

// Display: drawing objects kept per image.
// The drawings change only by a call to the control or by a message to its
// window (the user's hand), and either gives the control a new change
// number: every cell is asked at each step, most of them untouched.
bool OleCell::Dirty() {
    if (cleanAt_ != 0 && cleanAt_ == C().ChangeSerial()) return false;
    const bool dirty = Bool(C().Get(u"Dirty"));
    // Only a clean answer is kept. While there are unsaved drawings the stamp stays 0 and the
    // control is asked every time.
    cleanAt_ = dirty ? 0 : C().ChangeSerial();
    return dirty;
}

void OleCell::SetDirty(bool dirty) {
    cleanAt_ = 0;  // until the put went through
    C().Put(u"Dirty", B(dirty));
    // After a put of False the state is known to be clean, so the next Dirty() needs no call.
    // After True the stamp stays 0.
    if (!dirty) cleanAt_ = C().ChangeSerial();
}

// Returns a copy of the drawings as bytes, or no value when the control gives something other than
// a byte array or an array without elements.
ByteVariant OleCell::SaveObjects() {
    VARIANT out;
    VariantInit(&out);
    Variant ref;
    ref.vt = VT_BYREF | VT_VARIANT;
    ref.pvarVal = &out;
    C().Call(u"SaveObjects", {Variant(LONG(plkVariant)), ref});
    ByteVariant bytes;
    if (out.vt == (VT_ARRAY | VT_UI1) && out.parray) {
        void* data = nullptr;
        // These starting bounds describe an empty range, so if the bounds cannot be read the copy
        // below is skipped. Bounds of 0 and 9 give 10 bytes.
        LONG lo = 0, hi = -1;
        SafeArrayGetLBound(out.parray, 1, &lo);
        SafeArrayGetUBound(out.parray, 1, &hi);
        if (hi >= lo && SUCCEEDED(SafeArrayAccessData(out.parray, &data))) {
            const auto* p = static_cast<const uint8_t*>(data);
            bytes.emplace(p, p + (hi - lo + 1));
            SafeArrayUnaccessData(out.parray);
        }
    }
    // Frees the array the control allocated; the bytes were copied out before.
    VariantClear(&out);
    return bytes;
}

// Menus and image commands.
bool OleCell::Grayscale() { return Bool(C().Get(u"Grayscale")); }
int32_t OleCell::Sharpness() { return Long(C().Get(u"Sharpness")); }
void OleCell::Convert(int32_t bitCount, bool toGrayscale) {
    C().Call(u"Convert", {Variant(LONG(bitCount)), B(toGrayscale)});
}
// Image commands use the plain Call, without Carry: the change number moves on, the kept answers
// lapse, and Dirty and IsImage ask the control afresh.
void OleCell::Crop() { C().Call(u"Crop"); }
void OleCell::Embed() { C().Call(u"Embed"); }
void OleCell::Negative() { C().Call(u"Negative"); }
void OleCell::FlipHorizontal() { C().Call(u"FlipHorizontal"); }
void OleCell::FlipVertical() { C().Call(u"FlipVertical"); }
void OleCell::Rotate(float degrees) { C().Call(u"Rotate", {Variant(degrees)}); }
void OleCell::SetGridColor(int32_t oleColor) { C().Put(u"GridColor", Variant(LONG(oleColor))); }
void OleCell::SetGridData(float x, float y, float width, float height, bool calibrated, float gapWidth,
                          float gapHeight) {
    C().Call(u"SetGridData", {Variant(x), Variant(y), Variant(width), Variant(height), B(calibrated), Variant(gapWidth),
                              Variant(gapHeight)});
}
void OleCell::SetShowGrid(bool on) { C().Put(u"ShowGrid", B(on)); }
int32_t OleCell::LabelerIndex() { return Long(C().Get(u"LabelerIndex")); }
void OleCell::SetLabelerIndex(int32_t index) { C().Put(u"LabelerIndex", Variant(LONG(index))); }
int32_t OleCell::LabelerStep() { return Long(C().Get(u"LabelerStep")); }
void OleCell::SetLabelerStep(int32_t step) { C().Put(u"LabelerStep", Variant(LONG(step))); }

// Frame cache.
void OleCell::SaveAttributes(const String& fileName) { C().Call(u"SaveAttributes", {Variant(fileName)}); }

}  // namespace orvoview::viewer
