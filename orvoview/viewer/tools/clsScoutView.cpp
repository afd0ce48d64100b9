/*
 * Drives an imaging control through late-bound automation calls, so the viewer can load an image
 * into it and draw, delete and restyle objects there. All calls but those for the tag pass through
 * Invoke, which turns a member number into a name, the name into a dispatch id, and then calls by
 * id. Results come back as Variants that Long and Number turn into plain numbers. The ids are kept
 * in ids_, so a name is looked up again only while its slot still holds kNotLookedUp.
 */
#include "orvoview/viewer/tools/clsScoutView.h"

#include <cmath>

#include "platform/com/oleauto.h"
#include "platform/forms/OleControl.h"

namespace orvoview::viewer {

using orvo::com::Variant;

namespace {

// The value is converted in place on the by-value copy. A failed conversion gives 0, which callers
// can't tell from a real 0; an automation True becomes -1, hence the tests against 0 rather than
// 1.
int32_t Long(Variant v) {
    if (FAILED(VariantChangeType(&v, &v, 0, VT_I4))) return 0;
    return v.lVal;
}

double Number(Variant v) {
    if (FAILED(VariantChangeType(&v, &v, 0, VT_R8))) return 0;
    return v.dblVal;
}

}  // namespace

Variant OleScoutView::Invoke(Member m, uint16_t flags, std::vector<Variant> args) {
    // The position in this table is the Member value, so its order must match the enum: a new
    // member goes in at the same place in both.
    static constexpr const char16_t* kNames[kMembers] = {
        u"Load",         u"Clear",     u"DeleteAll",       u"IsImage",
        u"CreateObject", u"LineWidth", u"ForeColor",       u"SetWindowWidthCenter",
        u"DeleteObject", u"Dirty",     u"AffectedObjects", u"WindowWidth",
        u"WindowCenter", u"LutType"};
    // The control's class does not change under its name: its ids hold as long as this view.
    int32_t& id = ids_[size_t(m)];
    if (id == kNotLookedUp) {
        const DISPID found = c_.MemberId(kNames[m]);
        // Raising before the id is stored leaves the slot at kNotLookedUp, so a later call looks
        // the name up again.
        if (found == DISPID_UNKNOWN) orvo::forms::Raise(orvo::forms::errNoSuchMember, kNames[m]);
        id = found;
    }
    return c_.CallById(id, flags, std::move(args));
}

namespace {
// With both flags set, the call matches a member whether the control exposes it as a method or as
// a property.
constexpr uint16_t kMethod = DISPATCH_METHOD | DISPATCH_PROPERTYGET;
}  // namespace

void OleScoutView::Load(const String& fileName) { Invoke(mLoad, kMethod, {Variant(std::u16string_view(fileName))}); }
void OleScoutView::Clear() { Invoke(mClear, kMethod); }
void OleScoutView::DeleteAll() { Invoke(mDeleteAll, kMethod); }
bool OleScoutView::IsImage() { return Long(Invoke(mIsImage, DISPATCH_PROPERTYGET)) != 0; }

int32_t OleScoutView::CreateObjectId(int32_t type, const std::vector<int32_t>& points) {
    // One 32-bit element for each entry of points, from index 0: four numbers make an array of
    // four.
    SAFEARRAY* sa = SafeArrayCreateVector(VT_I4, 0, ULONG(points.size()));
    if (!sa) orvo::forms::Raise(7, u"clsScout");  // out of memory
    void* data = nullptr;
    if (SUCCEEDED(SafeArrayAccessData(sa, &data))) {
        LONG* v = static_cast<LONG*>(data);
        for (size_t i = 0; i < points.size(); ++i) v[i] = points[i];
        SafeArrayUnaccessData(sa);
    }
    Variant array;  // owns the array
    array.vt = VT_ARRAY | VT_I4;
    array.parray = sa;
    LONG id = 0;
    Variant out;  // the new object's id, by reference
    out.vt = VT_BYREF | VT_I4;
    // The control writes through this pointer during the call, so id has to outlive Invoke; it
    // stays 0 if nothing is written.
    out.plVal = &id;
    std::vector<Variant> args;
    args.reserve(3);
    args.push_back(Variant(LONG(type)));
    args.push_back(std::move(array));
    args.push_back(out);
    Invoke(mCreateObject, kMethod, std::move(args));
    return id;
}

void OleScoutView::CreateObject(int32_t type, const std::vector<int32_t>& points) { CreateObjectId(type, points); }
void OleScoutView::DeleteObject(int32_t id) { Invoke(mDeleteObject, kMethod, {Variant(LONG(id))}); }

bool OleScoutView::ObjectsAsMade() {
    // A set Dirty flag settles the answer without asking for the selection.
    if (Long(Invoke(mDirty, DISPATCH_PROPERTYGET)) != 0) return false;
    const Variant selected = Invoke(mAffectedObjects, DISPATCH_PROPERTYGET);
    return selected.vt == VT_EMPTY;  // the ids of the selection, nothing when none
}

bool OleScoutView::Window(float& width, float& center, int32_t& lutType) {
    width = float(Number(Invoke(mWindowWidth, DISPATCH_PROPERTYGET)));
    center = float(Number(Invoke(mWindowCenter, DISPATCH_PROPERTYGET)));
    lutType = Long(Invoke(mLutType, DISPATCH_PROPERTYGET));
    return true;
}

void OleScoutView::MarkObjectsAsMade() { Invoke(mDirty, DISPATCH_PROPERTYPUT, {Variant(false)}); }

int32_t OleScoutView::LineWidth() { return Long(Invoke(mLineWidth, DISPATCH_PROPERTYGET)); }
void OleScoutView::SetLineWidth(int32_t width) { Invoke(mLineWidth, DISPATCH_PROPERTYPUT, {Variant(LONG(width))}); }
int32_t OleScoutView::ForeColor() { return Long(Invoke(mForeColor, DISPATCH_PROPERTYGET)); }
void OleScoutView::SetForeColor(int32_t color) { Invoke(mForeColor, DISPATCH_PROPERTYPUT, {Variant(LONG(color))}); }
void OleScoutView::SetWindowWidthCenter(float width, float center) {
    Invoke(mSetWindowWidthCenter, kMethod, {Variant(width), Variant(center)});
}
String OleScoutView::Tag() { return c_.Tag(); }
void OleScoutView::SetTag(const String& tag) { c_.Tag(tag); }

}  // namespace orvoview::viewer
