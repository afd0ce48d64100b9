#include "orvoview/viewer/tools/clsScoutView.h"

#include <cmath>

#include "platform/com/oleauto.h"
#include "platform/forms/OleControl.h"

namespace orvoview::viewer {

using orvo::com::Variant;

namespace {

int32_t Long(Variant v) {
    if (FAILED(VariantChangeType(&v, &v, 0, VT_I4))) return 0;
    return v.lVal;
}

constexpr WORD kMethod = DISPATCH_METHOD | DISPATCH_PROPERTYGET;  // as a late-bound call makes it

}  // namespace

int32_t OleScoutView::Id(Member member, const char16_t* name) {
    int32_t& id = ids_[member];
    if (id != DISPID_UNKNOWN) return id;
    c_.ProgID(c_.ProgID());  // made, if it is not yet
    IDispatch* object = c_.Object();
    if (!object) orvo::forms::Raise(orvo::forms::errObjectNotSet, u"Localizer");
    DISPID found = DISPID_UNKNOWN;
    LPOLESTR n = const_cast<LPOLESTR>(name);
    if (FAILED(object->GetIDsOfNames(IID_NULL, &n, 1, 0, &found)) || found == DISPID_UNKNOWN)
        orvo::forms::Raise(orvo::forms::errNoSuchMember, name);
    id = found;
    return id;
}

void OleScoutView::Load(const String& fileName) { c_.Call(u"Load", {Variant(std::u16string_view(fileName))}); }
void OleScoutView::Clear() { c_.Call(u"Clear"); }
void OleScoutView::DeleteAll() { c_.CallById(Id(kDeleteAll, u"DeleteAll"), kMethod); }
bool OleScoutView::IsImage() { return Long(c_.CallById(Id(kIsImage, u"IsImage"), DISPATCH_PROPERTYGET)) != 0; }

void OleScoutView::CreateObject(int32_t type, const std::vector<int32_t>& points) {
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
    c_.CallById(Id(kCreateObject, u"CreateObject"), kMethod, {Variant(LONG(type)), array});
}

int32_t OleScoutView::LineWidth() { return Long(c_.CallById(Id(kLineWidth, u"LineWidth"), DISPATCH_PROPERTYGET)); }
void OleScoutView::SetLineWidth(int32_t width) {
    c_.CallById(Id(kLineWidth, u"LineWidth"), DISPATCH_PROPERTYPUT, {Variant(LONG(width))});
}
int32_t OleScoutView::ForeColor() { return Long(c_.CallById(Id(kForeColor, u"ForeColor"), DISPATCH_PROPERTYGET)); }
void OleScoutView::SetForeColor(int32_t color) {
    c_.CallById(Id(kForeColor, u"ForeColor"), DISPATCH_PROPERTYPUT, {Variant(LONG(color))});
}
void OleScoutView::SetWindowWidthCenter(float width, float center) {
    c_.CallById(Id(kSetWindowWidthCenter, u"SetWindowWidthCenter"), kMethod, {Variant(width), Variant(center)});
}
String OleScoutView::Tag() { return c_.Tag(); }
void OleScoutView::SetTag(const String& tag) { c_.Tag(tag); }

}  // namespace orvoview::viewer
