/*
 * Each member here turns one request into a late-bound access to the control held in c_. Some go
 * through a temporary OleCell around the same control, and the others name the control's property
 * or method directly with Get, Put or Call. Arguments are wrapped in Variants, out parameters are
 * lent as pointers to locals that are read once the call returns, and array results are flattened
 * by Longs. No answer is kept between calls, so every read asks the control again.
 */
#include "orvoview/viewer/form/ObjectEventsOleCell.h"

#include <cmath>

#include "orvoview/viewer/engine/OleValues.h"
#include "orvoview/viewer/engine/OleCell.h"
#include "platform/com/oleauto.h"
#include "platform/forms/Screen.h"

namespace orvoview::viewer {

using orvo::com::Variant;

namespace {

using ole::Long;
using ole::Number;

// The Variant carries only the address, so the LONG has to stay alive until the call has returned;
// callers lend a local and read it afterwards.
Variant ByRef(LONG* value) {
    Variant v;
    v.vt = VT_BYREF | VT_I4;
    v.plVal = value;
    return v;
}

// A one-dimensional array of numbers (VT_I4 or Variants holding them); an
// Empty value or anything else gives no numbers.
std::vector<int32_t> Longs(const Variant& v) {
    std::vector<int32_t> out;
    // A value that is no array, a null array and an array with more than one dimension all end
    // here with an empty list.
    if (!(v.vt & VT_ARRAY) || !v.parray || SafeArrayGetDim(v.parray) != 1) return out;
    // The bounds come from the array itself, since an automation array need not start at 0: one
    // bounded 1 to 3 is read at 1, 2, 3 and fills positions 0, 1, 2 of the result. An empty array
    // has its upper bound below the lower one, so the loop does not run.
    LONG lo = 0, hi = -1;
    if (FAILED(SafeArrayGetLBound(v.parray, 1, &lo)) || FAILED(SafeArrayGetUBound(v.parray, 1, &hi))) return out;
    // Taking the array flag away leaves the element type, so VT_ARRAY | VT_I4 becomes VT_I4. Types
    // other than the two tested below add nothing.
    const VARTYPE element = VARTYPE(v.vt & ~VT_ARRAY);
    for (LONG i = lo; i <= hi; ++i) {
        if (element == VT_I4) {
            LONG value = 0;
            // An element that cannot be fetched is left out, so the result can be shorter than the
            // array and later numbers move up.
            if (SUCCEEDED(SafeArrayGetElement(v.parray, &i, &value))) out.push_back(value);
        } else if (element == VT_VARIANT) {
            // SafeArrayGetElement writes a copy of the element, so each pass hands it a fresh,
            // empty Variant.
            Variant item;
            if (SUCCEEDED(SafeArrayGetElement(v.parray, &i, item.Put()))) out.push_back(Long(item));
        }
    }
    return out;
}

}  // namespace

// The host reports twips while callers expect pixels, hence the division by the screen's ratio and
// the rounding to the nearest whole pixel: 3000 twips at 15 twips per pixel give 200. Vertical
// values use the Y ratio and the width uses the X ratio.
int32_t OleToolCell::Top() { return int32_t(std::lrint(c_.Top() / orvo::forms::Screen().TwipsPerPixelY())); }
int32_t OleToolCell::Width() { return int32_t(std::lrint(c_.Width() / orvo::forms::Screen().TwipsPerPixelX())); }
int32_t OleToolCell::Height() { return int32_t(std::lrint(c_.Height() / orvo::forms::Screen().TwipsPerPixelY())); }

// The control's own pointer (its stack cursors 20 to 27), not the host's.
void OleToolCell::SetMousePointer(int32_t pointer) { c_.Put(u"MousePointer", Variant(LONG(pointer))); }

bool OleToolCell::IsImage() { return OleCell(c_).IsImage(); }
int32_t OleToolCell::ImageWidth() { return OleCell(c_).ImageWidth(); }
int32_t OleToolCell::ImageHeight() { return OleCell(c_).ImageHeight(); }
AttrValue OleToolCell::GetAttributeValue(int32_t tag, int32_t index) {
    return OleCell(c_).GetAttributeValue(tag, index);
}
int32_t OleToolCell::ActiveTool() { return OleCell(c_).ActiveTool(); }
bool OleToolCell::Stretch() { return OleCell(c_).Stretch(); }
float OleToolCell::Zoom() { return OleCell(c_).Zoom(); }
// Read by name and narrowed from Number's result to float.
float OleToolCell::ZoomEffective() { return float(Number(c_.Get(u"ZoomEffective"))); }
int32_t OleToolCell::DibLeft() { return OleCell(c_).DibLeft(); }
int32_t OleToolCell::DibTop() { return OleCell(c_).DibTop(); }
int32_t OleToolCell::Sharpness() { return Long(c_.Get(u"Sharpness")); }
int32_t OleToolCell::LabelerIndex() { return Long(c_.Get(u"LabelerIndex")); }
int32_t OleToolCell::LabelerStep() { return Long(c_.Get(u"LabelerStep")); }
void OleToolCell::SetSelectionVisible(bool visible) { OleCell(c_).SetSelectionVisible(visible); }
void OleToolCell::Refresh() { OleCell(c_).Refresh(); }
RoiRect OleToolCell::GetRoi() { return OleCell(c_).GetRoi(); }
void OleToolCell::SetRoi(const RoiRect& r) { OleCell(c_).SetRoi(r); }

void OleToolCell::DrawShapeFromId(int32_t id, int32_t& kind) {
    // The caller's kind goes in as the starting value, so when the control writes nothing for an
    // id, the same value is copied back out.
    LONG shape = kind;
    c_.Call(u"DrawShapeFromId", {Variant(LONG(id)), ByRef(&shape)});
    kind = shape;
}

// Any nonzero number counts as true, which matters because automation's VARIANT_TRUE is -1, not 1.
bool OleToolCell::IsProbe(int32_t id) { return Number(c_.Call(u"IsProbe", {Variant(LONG(id))})) != 0; }

float OleToolCell::GetMeasure(int32_t measureType, int32_t id) {
    // The control writes the measure through this pointer as a 4-byte float. It starts at 0, which
    // is what the caller gets if the call succeeds without writing.
    float result = 0;
    Variant out;
    out.vt = VT_BYREF | VT_R4;
    out.pfltVal = &result;
    c_.Call(u"GetMeasure", {Variant(LONG(measureType)), Variant(LONG(id)), out});
    return result;
}

void OleToolCell::CreateLabel(int32_t id, int32_t labelType) {
    c_.Call(u"CreateLabel", {Variant(LONG(id)), Variant(LONG(labelType))});
}

std::vector<int32_t> OleToolCell::ObjectData(int32_t id) {
    // ObjectData is a property that takes an argument, so its name is resolved to a dispatch id
    // here and then read with DISPATCH_PROPERTYGET and the object id. The lookup is repeated on
    // each call, and a missing control object raises the same error as an unknown name.
    LPOLESTR name = const_cast<LPOLESTR>(u"ObjectData");
    DISPID dispid = 0;
    if (!c_.Object() || FAILED(c_.Object()->GetIDsOfNames(IID_NULL, &name, 1, 0, &dispid)))
        orvo::forms::Raise(orvo::forms::errNoSuchMember, u"ObjectData");
    return Longs(c_.CallById(dispid, DISPATCH_PROPERTYGET, {Variant(LONG(id))}));
}

void OleToolCell::DeleteObject(int32_t id) { c_.Call(u"DeleteObject", {Variant(LONG(id))}); }
void OleToolCell::DeleteAll() { c_.Call(u"DeleteAll"); }

int32_t OleToolCell::CreateObject(int32_t type, const std::vector<int32_t>& points) {
    // The points travel as a zero-based array of 4-byte integers in the caller's order. No points
    // still make a valid array with no elements, so null here means that allocation failed.
    SAFEARRAY* sa = SafeArrayCreateVector(VT_I4, 0, ULONG(points.size()));
    if (!sa) orvo::forms::Raise(orvo::forms::errOutOfMemory);
    for (LONG i = 0; i < LONG(points.size()); ++i) {
        LONG value = points[size_t(i)];
        SafeArrayPutElement(sa, &i, &value);
    }
    Variant array;
    array.vt = VT_ARRAY | VT_I4;
    array.parray = sa;
    // The new object's id comes back through this by-reference argument, not as the call's return
    // value.
    LONG id = 0;
    c_.Call(u"CreateObject", {Variant(LONG(type)), array, ByRef(&id)});
    return id;
}

// Like Objects below, this passes through Longs, so a property holding no array reads as an empty
// list and not as an error.
std::vector<int32_t> OleToolCell::AffectedObjects() { return Longs(c_.Get(u"AffectedObjects")); }
int32_t OleToolCell::ObjectCount() { return Long(c_.Get(u"ObjectCount")); }
std::vector<int32_t> OleToolCell::Objects() { return Longs(c_.Get(u"Objects")); }

ByteVariant OleToolCell::SaveObjects() { return OleCell(c_).SaveObjects(); }

void OleToolCell::LoadObjects(const ByteVariant& objects) { OleCell(c_).LoadObjects(objects); }

void OleToolCell::SetMetricCalibration(float scaleX, float scaleY, int32_t unit) {
    c_.Call(u"SetMetricCalibration", {Variant(scaleX), Variant(scaleY), Variant(LONG(unit))});
}

}  // namespace orvoview::viewer
