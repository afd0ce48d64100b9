// Helpers for the drawing-object and container tests: value arrays as the
// program passes them, id arrays and byte arrays read back, objects made
// through CreateObject and the text of labels.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "kivra/overlay/CDrawObj.h"
#include "kivra/overlay/CDrawText.h"
#include "platform/com/olefont.h"
#include "imagectrl_support.h"

namespace objects_test {

using imagectrl_test::Control;
using imagectrl_test::Var;

inline VARIANT LongArray(const std::vector<LONG>& values) {
    SAFEARRAY* a = SafeArrayCreateVector(VT_I4, 0, ULONG(values.size()));
    void* p = nullptr;
    SafeArrayAccessData(a, &p);
    if (!values.empty()) std::memcpy(p, values.data(), values.size() * sizeof(LONG));
    SafeArrayUnaccessData(a);
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ARRAY | VT_I4;
    v.parray = a;
    return v;
}

inline VARIANT ByteArray(const std::vector<uint8_t>& bytes) {
    SAFEARRAY* a = SafeArrayCreateVector(VT_UI1, 0, ULONG(bytes.size()));
    void* p = nullptr;
    SafeArrayAccessData(a, &p);
    if (!bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
    SafeArrayUnaccessData(a);
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ARRAY | VT_UI1;
    v.parray = a;
    return v;
}

inline VARIANT Str(const std::u16string& s) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(s.c_str());
    return v;
}

inline VARIANT OutLong(LONG* p) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BYREF | VT_I4;
    v.plVal = p;
    return v;
}

inline VARIANT OutVariant(VARIANT* p) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BYREF | VT_VARIANT;
    v.pvarVal = p;
    return v;
}

template <class T>
std::vector<T> Elements(const VARIANT& v) {
    std::vector<T> out;
    if (!(v.vt & VT_ARRAY) || !v.parray) return out;
    LONG lo = 0, hi = -1;
    SafeArrayGetLBound(v.parray, 1, &lo);
    SafeArrayGetUBound(v.parray, 1, &hi);
    void* p = nullptr;
    SafeArrayAccessData(v.parray, &p);
    out.assign(static_cast<T*>(p), static_cast<T*>(p) + (hi - lo + 1));
    SafeArrayUnaccessData(v.parray);
    return out;
}

// The ids of a property (Objects, AffectedObjects); empty for VT_EMPTY.
inline std::vector<LONG> Ids(Control& c, const char16_t* property) {
    VARIANT r;
    VariantInit(&r);
    EXPECT_EQ(c.Call(property, DISPATCH_PROPERTYGET, {}, &r), S_OK);
    std::vector<LONG> ids = Elements<LONG>(r);
    VariantClear(&r);
    return ids;
}

inline std::vector<LONG> Data(Control& c, LONG id) {
    VARIANT r;
    VariantInit(&r);
    EXPECT_EQ(c.Call(u"ObjectData", DISPATCH_PROPERTYGET, {Var(id)}, &r), S_OK);
    std::vector<LONG> v = Elements<LONG>(r);
    VariantClear(&r);
    return v;
}

// CreateObject with a long array; the id (0 when it failed), the result in hr.
inline LONG Create(Control& c, LONG type, const std::vector<LONG>& values, HRESULT* hr = nullptr) {
    VARIANT a = LongArray(values);
    LONG id = 0;
    HRESULT r = c.Method(u"CreateObject", {Var(type), a, OutLong(&id)});
    VariantClear(&a);
    if (hr) *hr = r;
    else EXPECT_EQ(r, S_OK) << type << ": " << c.lastError;
    return id;
}

inline CDrawObj* Find(Control& c, LONG id) { return c.Object()->FindObject(int32_t(id), nullptr); }

inline LONG LabelId(Control& c, LONG id) {
    CDrawObj* o = Find(c, id);
    return o && o->GetLabel() ? o->GetLabel()->GetId() : 0;
}

// The label's text as stored (ANSI bytes) and as drawn.
inline std::string LabelText(Control& c, LONG id) {
    CDrawObj* o = Find(c, id);
    auto* t = o ? dynamic_cast<CDrawText*>(o->GetLabel()) : nullptr;
    return t ? t->GetTextString() : std::string("<no label>");
}

inline std::u16string ShownLabel(Control& c, LONG id) {
    CDrawObj* o = Find(c, id);
    auto* t = o ? dynamic_cast<CDrawText*>(o->GetLabel()) : nullptr;
    return t ? t->GetShownText() : std::u16string(u"<no label>");
}

inline void Label(Control& c, LONG id, LONG type, const std::u16string& data = u"") {
    VARIANT d = Str(data);
    EXPECT_EQ(c.Method(u"CreateLabel", {Var(id), Var(type), d}), S_OK) << c.lastError;
    VariantClear(&d);
}

// SaveObjects in a byte-array form (2 or 3); empty for VT_EMPTY.
inline std::vector<uint8_t> SaveBytes(Control& c, LONG format, VARTYPE* vt = nullptr) {
    VARIANT r;
    VariantInit(&r);
    EXPECT_EQ(c.Method(u"SaveObjects", {Var(format), OutVariant(&r)}), S_OK) << c.lastError;
    if (vt) *vt = r.vt;
    std::vector<uint8_t> bytes = Elements<uint8_t>(r);
    VariantClear(&r);
    return bytes;
}

inline HRESULT LoadBytes(Control& c, LONG format, const std::vector<uint8_t>& bytes, LONG dx = 0, LONG dy = 0) {
    VARIANT a = ByteArray(bytes);
    HRESULT hr = c.Method(u"LoadObjects", {Var(format), a, Var(dx), Var(dy)});
    VariantClear(&a);
    return hr;
}

// A font object as a host makes one; the VARIANT holds the only reference.
inline VARIANT FontVariant(const char16_t* face, LONGLONG size10000, SHORT weight, BOOL italic) {
    FONTDESC fd{
        sizeof(FONTDESC), const_cast<LPOLESTR>(face), CY{size10000}, weight, ANSI_CHARSET, italic, FALSE, FALSE};
    IFontDisp* font = nullptr;
    EXPECT_EQ(OleCreateFontIndirect(&fd, IID_IFontDisp, reinterpret_cast<void**>(&font)), S_OK);
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_DISPATCH;
    v.pdispVal = font;
    return v;
}

// A 300 x 300 image at 0.5 mm per pixel with a labelled 10 x 20 rectangle and
// a labelled right angle (label types as given).
struct CalibratedScene {
    LONG rect, angle;
};

inline CalibratedScene MakeCalibratedScene(Control& c, LONG rectLabel) {
    EXPECT_EQ(c.Method(u"NewImage", {Var(300), Var(300), Var(8)}), S_OK);
    EXPECT_EQ(c.Method(u"SetMetricCalibration", {imagectrl_test::VarF(0.5f), imagectrl_test::VarF(0.5f), Var(2)}),
              S_OK);
    CalibratedScene s{Create(c, 1001, {0, 0, 10, 20}), Create(c, 1004, {0, 0, 100, 0, 0, 100})};
    Label(c, s.rect, rectLabel);
    Label(c, s.angle, 3);
    return s;
}

// GetMeasure's result.
inline float Measure(Control& c, LONG what, LONG id) {
    float v = -1;
    VARIANT out;
    VariantInit(&out);
    out.vt = VT_BYREF | VT_R4;
    out.pfltVal = &v;
    EXPECT_EQ(c.Method(u"GetMeasure", {Var(what), Var(id), out}), S_OK);
    return v;
}

// CT_small copied into folder with a Pixel Spacing of 0.5 mm (dcmodify); ""
// when the file or the tool is missing.
inline std::string CalibratedCt(const std::filesystem::path& folder) {
    const std::string source = imagectrl_test::kPydicom + "CT_small.dcm";
    const std::string copy = (folder / "ct_half_mm.dcm").string();
    if (!std::filesystem::exists(source) || std::system("command -v dcmodify >/dev/null 2>&1") != 0) return "";
    std::filesystem::copy_file(source, copy, std::filesystem::copy_options::overwrite_existing);
    const std::string cmd = "dcmodify -nb -m '(0028,0030)=0.5\\0.5' '" + copy + "' >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0 ? copy : "";
}

}  // namespace objects_test
