/*
 * Carries out the localizer lines' drawing calls on an imaging control by member name: methods
 * through Call, properties through Get and Put. Answers come back as variants, which two helpers
 * turn into numbers, and points travel the other way as an array of longs. Apart from a reference
 * to the control, which must outlive this object, nothing is stored here.
 */
#include "orvoview/viewer/form/clsScoutView.h"

#include <cmath>

#include "platform/com/oleauto.h"
#include "platform/forms/OleControl.h"

namespace orvoview::viewer {

using orvo::com::Variant;

namespace {

// The control's answers mostly come in the type asked for: those are taken as they stand.
int32_t Long(Variant v) {
    if (v.vt == VT_I4) return v.lVal;
    // A variant's True is -1, not 1, so callers compare the result with 0.
    if (v.vt == VT_BOOL) return v.boolVal;
    // The conversion is done in place, which is harmless to the caller because v is a copy. A
    // value that has no number form gives 0.
    if (FAILED(VariantChangeType(&v, &v, 0, VT_I4))) return 0;
    return v.lVal;
}

double Number(Variant v) {
    if (v.vt == VT_R8) return v.dblVal;
    if (v.vt == VT_R4) return v.fltVal;
    if (v.vt == VT_I4) return v.lVal;
    if (FAILED(VariantChangeType(&v, &v, 0, VT_R8))) return 0;
    return v.dblVal;
}

}  // namespace

void OleScoutView::Load(const String& fileName) { c_.Call(u"Load", {Variant(std::u16string_view(fileName))}); }
void OleScoutView::Clear() { c_.Call(u"Clear"); }
void OleScoutView::DeleteAll() { c_.Call(u"DeleteAll"); }
bool OleScoutView::IsImage() { return Long(c_.Get(u"IsImage")) != 0; }

int32_t OleScoutView::CreateObjectId(int32_t type, const std::vector<int32_t>& points) {
    SAFEARRAY* sa = SafeArrayCreateVector(VT_I4, 0, ULONG(points.size()));
    if (!sa) orvo::forms::Raise(orvo::forms::errOutOfMemory, u"clsScout");
    void* data = nullptr;
    if (SUCCEEDED(SafeArrayAccessData(sa, &data))) {
        LONG* v = static_cast<LONG*>(data);
        for (size_t i = 0; i < points.size(); ++i) v[i] = points[i];
        SafeArrayUnaccessData(sa);
    }
    Variant array;  // owns the array
    array.vt = VT_ARRAY | VT_I4;
    array.parray = sa;
    // Lent by reference, as a variable is passed: the call needs no copy of the array.
    Variant lent;
    // A variant holding a reference does not free its target, so the array is destroyed once, by
    // `array`, which is declared earlier and therefore outlives `lent`.
    lent.vt = VT_BYREF | VT_VARIANT;
    lent.pvarVal = &array;
    // Stays 0 if the control writes nothing back, which the interface defines as an unknown id.
    LONG id = 0;
    Variant out;  // the new object's id, by reference
    out.vt = VT_BYREF | VT_I4;
    out.plVal = &id;
    c_.Call(u"CreateObject", {Variant(LONG(type)), lent, out});
    return id;
}

// The id is dropped here, so a caller that later wants to delete this one object must use
// CreateObjectId.
void OleScoutView::CreateObject(int32_t type, const std::vector<int32_t>& points) { CreateObjectId(type, points); }
void OleScoutView::DeleteObject(int32_t id) { c_.Call(u"DeleteObject", {Variant(LONG(id))}); }

bool OleScoutView::ObjectsAsMade() {
    // Dirty is the flag that MarkObjectsAsMade resets, so a nonzero value means a change since
    // then. A selection alone is caught by the second test.
    if (Long(c_.Get(u"Dirty")) != 0) return false;
    const Variant selected = c_.Get(u"AffectedObjects");
    return selected.vt == VT_EMPTY;  // the ids of the selection, nothing when none
}

bool OleScoutView::Window(float& width, float& center, int32_t& lutType) {
    width = float(Number(c_.Get(u"WindowWidth")));
    center = float(Number(c_.Get(u"WindowCenter")));
    lutType = Long(c_.Get(u"LutType"));
    return true;
}

uint64_t OleScoutView::ChangeSerial() { return c_.ChangeSerial(); }

void OleScoutView::MarkObjectsAsMade() { c_.Put(u"Dirty", Variant(false)); }

int32_t OleScoutView::LineWidth() { return Long(c_.Get(u"LineWidth")); }
void OleScoutView::SetLineWidth(int32_t width) { c_.Put(u"LineWidth", Variant(LONG(width))); }
int32_t OleScoutView::ForeColor() { return Long(c_.Get(u"ForeColor")); }
void OleScoutView::SetForeColor(int32_t color) { c_.Put(u"ForeColor", Variant(LONG(color))); }
void OleScoutView::SetWindowWidthCenter(float width, float center) {
    c_.Call(u"SetWindowWidthCenter", {Variant(width), Variant(center)});
}
const String& OleScoutView::Tag() { return c_.Tag(); }
void OleScoutView::SetTag(const String& tag) { c_.Tag(tag); }

}  // namespace orvoview::viewer
