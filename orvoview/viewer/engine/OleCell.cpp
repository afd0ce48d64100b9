#include "orvoview/viewer/engine/OleCell.h"

#include <cmath>
#include <cstring>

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
    missing.vt = VT_ERROR;
    missing.scode = DISP_E_PARAMNOTFOUND;
    c_.Call(u"AttachImage", {Variant(LONG(hBitmap)), missing, B(newInfo), Variant(LONG(hAttributes))});
}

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
    c_.Call(u"DetachImage", std::move(args));
    VariantClear(&info);
    hBitmap = bitmap;
    hAttributes = attributes;
}

void OleCell::Clear() { c_.Call(u"Clear"); }
bool OleCell::IsImage() {
    if (imageAt_ != 0 && imageAt_ == c_.ChangeSerial()) return image_;
    image_ = Bool(c_.Get(u"IsImage"));
    imageAt_ = c_.ChangeSerial();
    return image_;
}

void OleCell::Carry(uint64_t before, bool alone) {
    const uint64_t after = c_.ChangeSerial();
    for (uint64_t* at : {&cleanAt_, &imageAt_, &colourAt_})
        if (*at != before || !alone) *at = 0;
        else *at = after;
}
void OleCell::LoadAttributes(const String& fileName) { c_.Call(u"LoadAttributes", {Variant(fileName)}); }
void OleCell::LoadFrame(int32_t nFrame) { c_.Call(u"LoadFrame", {Variant(LONG(nFrame))}); }
void OleCell::LoadDib(uint32_t hDib) { c_.Call(u"LoadDib", {Variant(LONG(hDib)), Variant(true), Variant(false)}); }
int32_t OleCell::ImageWidth() { return Long(c_.Get(u"ImageWidth")); }
int32_t OleCell::ImageHeight() { return Long(c_.Get(u"ImageHeight")); }
int32_t OleCell::ImageBitCount() { return Long(c_.Get(u"ImageBitCount")); }

AttrValue OleCell::GetAttributeValue(int32_t tag, int32_t index) {
    const Variant v = c_.Call(u"GetAttributeValue", {Variant(LONG(tag)), Variant(LONG(index))});
    if (v.vt == VT_EMPTY || v.vt == VT_NULL) return {};
    if (v.vt == VT_BSTR) return String(v.bstrVal ? v.bstrVal : u"");
    return Number(v);
}

float OleCell::Zoom() { return float(Number(c_.Get(u"Zoom"))); }
void OleCell::SetZoom(float zoom) { c_.Put(u"Zoom", Variant(zoom)); }
bool OleCell::Stretch() { return Bool(c_.Get(u"Stretch")); }
void OleCell::SetStretch(bool stretch) { c_.Put(u"Stretch", B(stretch)); }
void OleCell::Pan(int32_t x, int32_t y) { c_.Call(u"Pan", {Variant(LONG(x)), Variant(LONG(y))}); }
int32_t OleCell::DibLeft() { return Long(c_.Get(u"DibLeft")); }
int32_t OleCell::DibTop() { return Long(c_.Get(u"DibTop")); }
int32_t OleCell::DibRight() { return Long(c_.Get(u"DibRight")); }
int32_t OleCell::DibBottom() { return Long(c_.Get(u"DibBottom")); }
float OleCell::WindowWidth() { return float(Number(c_.Get(u"WindowWidth"))); }
float OleCell::WindowCenter() { return float(Number(c_.Get(u"WindowCenter"))); }
void OleCell::SetWindowWidthCenter(float width, float center) {
    c_.Call(u"SetWindowWidthCenter", {Variant(width), Variant(center)});
}
int32_t OleCell::LutType() { return Long(c_.Get(u"LutType")); }
void OleCell::SetLutType(int32_t type) { c_.Put(u"LutType", Variant(LONG(type))); }
float OleCell::LutParameter() { return float(Number(c_.Get(u"LutParameter"))); }
void OleCell::SetLutParameter(float value) { c_.Put(u"LutParameter", Variant(value)); }
void OleCell::SetSharpness(int32_t level) { c_.Put(u"Sharpness", Variant(LONG(level))); }
int32_t OleCell::ActiveTool() { return Long(c_.Get(u"ActiveTool")); }
void OleCell::SetActiveTool(int32_t tool) { c_.Put(u"ActiveTool", Variant(LONG(tool))); }
void OleCell::SetForceOffscreenBitmap(bool on) { c_.Put(u"ForceOffscreenBitmap", B(on)); }

RoiRect OleCell::GetRoi() {
    LONG v[4] = {0, 0, 0, 0};
    std::vector<Variant> args(4);
    for (int i = 0; i < 4; ++i) args[size_t(i)].vt = VT_BYREF | VT_I4, args[size_t(i)].plVal = &v[i];
    c_.Call(u"GetRoi", std::move(args));
    return {v[0], v[1], v[2], v[3]};
}

void OleCell::LoadObjects(const ByteVariant& objects) {
    if (!objects || objects->empty()) {
        // No objects: the previous image's ones go.
        c_.Call(u"LoadObjects", {Variant(LONG(3)), Variant(), Variant(LONG(0)), Variant(LONG(0))});
        return;
    }
    SAFEARRAY* sa = SafeArrayCreateVector(VT_UI1, 0, ULONG(objects->size()));
    if (!sa) return;
    void* data = nullptr;
    if (SUCCEEDED(SafeArrayAccessData(sa, &data))) {
        std::memcpy(data, objects->data(), objects->size());
        SafeArrayUnaccessData(sa);
    }
    Variant v;
    v.vt = VT_ARRAY | VT_UI1;
    v.parray = sa;
    c_.Call(u"LoadObjects", {Variant(LONG(3)), v, Variant(LONG(0)), Variant(LONG(0))});  // plkVariant
}

void OleCell::SetMetricCalibration(double pixelWidth, double pixelHeight, int32_t unit) {
    c_.Call(u"SetMetricCalibration", {Variant(pixelWidth), Variant(pixelHeight), Variant(LONG(unit))});
}

void OleCell::SetFontSize(double points) {
    // The control's Font is the standard font object; its Size is read and written through it.
    Variant font = c_.Get(u"Font");
    if (font.vt != VT_DISPATCH || !font.pdispVal) return;
    DISPID id = 0;
    LPOLESTR name = const_cast<LPOLESTR>(u"Size");
    if (FAILED(font.pdispVal->GetIDsOfNames(IID_NULL, &name, 1, 0, &id))) return;
    VARIANT size;
    VariantInit(&size);
    size.vt = VT_CY;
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
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{&size, &named, 1, 1};
    font.pdispVal->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
    c_.Put(u"Font", font);  // assigned back so that the control takes it
}

void OleCell::RemoveTopTextAll() { c_.Call(u"RemoveTopTextAll"); }
void OleCell::Refresh() { c_.Call(u"Refresh"); }
void OleCell::Invalidate() {
    if (HWND h = c_.ControlWindow()) InvalidateRect(h, nullptr, TRUE);
    else Refresh();
}
void OleCell::Move(int32_t left, int32_t top, int32_t width, int32_t height) {
    // The viewer works in pixels; the form's controls are placed in twips.
    const float tx = orvo::forms::Screen().TwipsPerPixelX(), ty = orvo::forms::Screen().TwipsPerPixelY();
    c_.Move(left * tx, top * ty, width * tx, height * ty);
}

bool VImageDecoder::LoadImage(clsImage& image) { return wrapper_->LoadImage(image); }

bool VImageDecoder::LoadImageTo(ICell& cell, clsImage& image, bool thumbnail) {
    auto& ole = dynamic_cast<OleCell&>(cell);
    wrapper_->LoadImageTo(ole.Control(), image, thumbnail);
    return ole.IsImage();
}

namespace {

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
    orvo::forms::Ctl<orvo::forms::OleControl> VImage1{this, u"VImage1"};
};

}  // namespace

std::unique_ptr<OleCell> MakeHostedCell() {
    auto host = orvo::forms::New<CellHost>();
    host->Load();
    orvo::forms::OleControl& control = host->VImage1.Get();
    // A loaded form lives until it is unloaded: the cell's end unloads it
    // (else every cell made kept a form and an imaging control for good).
    std::shared_ptr<void> owner(host.get(), [host](void*) {
        if (host->Loaded()) host->Unload();
    });
    return std::make_unique<OleCell>(std::move(owner), control);
}

// Grid: relayout and view actions.
void OleCell::SetRoi(const RoiRect& r) {
    c_.Call(u"SetRoi", {Variant(LONG(r.Left)), Variant(LONG(r.Top)), Variant(LONG(r.Right)), Variant(LONG(r.Bottom))});
}
void OleCell::SetSelectionVisible(bool visible) { c_.Put(u"SelectionVisible", B(visible)); }
int32_t OleCell::WandPrecision() { return Long(c_.Get(u"WandPrecision")); }
void OleCell::SetWandPrecision(int32_t value) { c_.Put(u"WandPrecision", Variant(LONG(value))); }
String OleCell::LabelerText() {
    const Variant v = c_.Get(u"LabelerText");
    return v.vt == VT_BSTR && v.bstrVal ? String(v.bstrVal) : String();
}
void OleCell::SetLabelerText(const String& text) { c_.Put(u"LabelerText", Variant(text)); }
double OleCell::FontSize() {
    Variant font = c_.Get(u"Font");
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
int32_t OleCell::TopTextForeColor() { return Long(c_.Get(u"TopTextForeColor")); }
void OleCell::SetTopTextForeColor(int32_t color) { c_.Put(u"TopTextForeColor", Variant(LONG(color))); }
int32_t OleCell::TopTextBackColor() { return Long(c_.Get(u"TopTextBackColor")); }
void OleCell::SetTopTextBackColor(int32_t color) { c_.Put(u"TopTextBackColor", Variant(LONG(color))); }
void OleCell::SetPanOutside(bool on) { c_.Put(u"PanOutside", B(on)); }
void OleCell::SetForeColor(int32_t color) { c_.Put(u"ForeColor", Variant(LONG(color))); }
void OleCell::SetLineWidth(int32_t width) { c_.Put(u"LineWidth", Variant(LONG(width))); }
void OleCell::SetProbe(int32_t type, int32_t width, int32_t height) {
    c_.Put(u"ProbeType", Variant(LONG(type)));
    c_.Put(u"ProbeWidth", Variant(LONG(width)));
    c_.Put(u"ProbeHeight", Variant(LONG(height)));
}
void OleCell::SetShowTopText(bool on) { c_.Put(u"ShowTopText", B(on)); }
void OleCell::SetCaliperVisible(bool on) { c_.Put(u"CaliperVisible", B(on)); }
void OleCell::Filter(int32_t filterIndex) { c_.Call(u"Filter", {Variant(LONG(filterIndex))}); }
void OleCell::FilterSharpen(int32_t filterIndex, double lambda, int32_t ng) {
    c_.Call(u"FilterSharpen", {Variant(LONG(filterIndex)), Variant(lambda), Variant(LONG(ng))});
}

// Cine, stack stepping and nuclear-medicine frames.
int32_t OleCell::AttributeCount(int32_t tag) { return Long(c_.Call(u"AttributeCount", {Variant(LONG(tag))})); }
float OleCell::DensityMin() { return float(Number(c_.Get(u"DensityMin"))); }
float OleCell::DensityMax() { return float(Number(c_.Get(u"DensityMax"))); }
uint32_t OleCell::GetPreviewDib() { return uint32_t(Long(c_.Call(u"GetPreviewDib"))); }
void OleCell::Resample(int32_t width, int32_t height, bool keepAspect, int32_t method) {
    c_.Call(u"Resample", {Variant(LONG(width)), Variant(LONG(height)), B(keepAspect), Variant(LONG(method))});
}
int32_t OleCell::MousePointer() { return c_.MousePointer(); }  // the host's, as SetMousePointer

// Localizer (reference) lines.
// Reference lines go on the same few cells at every step, always in one
// colour: the colour is put again only when the control may have changed
// since. Scout lines leave the drawings, the image and the colour alone.
void OleCell::SetScoutLineForeColor(int32_t oleColor) {
    if (colourAt_ != 0 && colourAt_ == c_.ChangeSerial() && colour_ == oleColor) return;
    const uint64_t before = c_.ChangeSerial();
    colourAt_ = 0;  // until the put went through
    const bool alone = c_.PutAlone(u"ScoutLineForeColor", Variant(LONG(oleColor)));
    Carry(before, alone);
    colour_ = oleColor;
    colourAt_ = alone ? c_.ChangeSerial() : 0;
}

void OleCell::AddScoutLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const String& label) {
    NoteScoutLine();
    const uint64_t before = c_.ChangeSerial();
    Carry(before, c_.CallAlone(u"AddScoutLine", {Variant(LONG(x1)), Variant(LONG(y1)), Variant(LONG(x2)),
                                                 Variant(LONG(y2)), Variant(label)}));
}

// Display: drawing objects kept per image.
// The drawings change only by a call to the control or by a message to its
// window (the user's hand), and either gives the control a new change
// number: every cell is asked at each step, most of them untouched.
bool OleCell::Dirty() {
    if (cleanAt_ != 0 && cleanAt_ == c_.ChangeSerial()) return false;
    const bool dirty = Bool(c_.Get(u"Dirty"));
    cleanAt_ = dirty ? 0 : c_.ChangeSerial();
    return dirty;
}

void OleCell::SetDirty(bool dirty) {
    cleanAt_ = 0;  // until the put went through
    c_.Put(u"Dirty", B(dirty));
    if (!dirty) cleanAt_ = c_.ChangeSerial();
}

ByteVariant OleCell::SaveObjects() {
    VARIANT out;
    VariantInit(&out);
    Variant ref;
    ref.vt = VT_BYREF | VT_VARIANT;
    ref.pvarVal = &out;
    c_.Call(u"SaveObjects", {Variant(LONG(3)), ref});  // plkVariant
    ByteVariant bytes;
    if (out.vt == (VT_ARRAY | VT_UI1) && out.parray) {
        void* data = nullptr;
        LONG lo = 0, hi = -1;
        SafeArrayGetLBound(out.parray, 1, &lo);
        SafeArrayGetUBound(out.parray, 1, &hi);
        if (hi >= lo && SUCCEEDED(SafeArrayAccessData(out.parray, &data))) {
            const auto* p = static_cast<const uint8_t*>(data);
            bytes.emplace(p, p + (hi - lo + 1));
            SafeArrayUnaccessData(out.parray);
        }
    }
    VariantClear(&out);
    return bytes;
}

// Menus and image commands.
bool OleCell::Grayscale() { return Bool(c_.Get(u"Grayscale")); }
int32_t OleCell::Sharpness() { return Long(c_.Get(u"Sharpness")); }
void OleCell::Convert(int32_t bitCount, bool toGrayscale) {
    c_.Call(u"Convert", {Variant(LONG(bitCount)), B(toGrayscale)});
}
void OleCell::Crop() { c_.Call(u"Crop"); }
void OleCell::Embed() { c_.Call(u"Embed"); }
void OleCell::Negative() { c_.Call(u"Negative"); }
void OleCell::FlipHorizontal() { c_.Call(u"FlipHorizontal"); }
void OleCell::FlipVertical() { c_.Call(u"FlipVertical"); }
void OleCell::Rotate(float degrees) { c_.Call(u"Rotate", {Variant(degrees)}); }
void OleCell::SetGridColor(int32_t oleColor) { c_.Put(u"GridColor", Variant(LONG(oleColor))); }
void OleCell::SetGridData(float x, float y, float width, float height, bool calibrated, float gapWidth,
                          float gapHeight) {
    c_.Call(u"SetGridData", {Variant(x), Variant(y), Variant(width), Variant(height), B(calibrated), Variant(gapWidth),
                             Variant(gapHeight)});
}
void OleCell::SetShowGrid(bool on) { c_.Put(u"ShowGrid", B(on)); }
int32_t OleCell::LabelerIndex() { return Long(c_.Get(u"LabelerIndex")); }
void OleCell::SetLabelerIndex(int32_t index) { c_.Put(u"LabelerIndex", Variant(LONG(index))); }
int32_t OleCell::LabelerStep() { return Long(c_.Get(u"LabelerStep")); }
void OleCell::SetLabelerStep(int32_t step) { c_.Put(u"LabelerStep", Variant(LONG(step))); }

// Frame cache.
void OleCell::SaveAttributes(const String& fileName) { c_.Call(u"SaveAttributes", {Variant(fileName)}); }

}  // namespace orvoview::viewer
