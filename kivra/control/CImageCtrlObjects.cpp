// Drawing-object members: selection and deletion, id arrays and geometry,
// objects made from value arrays, free texts and labels, moving, fonts and
// metafile objects. None of them fires NewObject: the host that makes an
// object knows it did.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "kivra/control/CImageCtrl.h"
#include "kivra/control/KivraModule.h"
#include "kivra/dicom/SafeArrayView.h"
#include "kivra/overlay/CDrawEnhMetafile.h"
#include "kivra/overlay/CDrawObj.h"
#include "kivra/overlay/CDrawText.h"
#include "kivra/overlay/CDrawTool.h"
#include "kivra/overlay/CFontHolder.h"
#include "kivra/overlay/CPositionHolder.h"
#include "platform/com/bstr.h"
#include "platform/com/comptr.h"
#include "platform/com/olectl.h"
#include "platform/com/olefont.h"
#include "platform/win32/windows.h"

namespace kivra {

namespace {

// Ids from the host become objects through FindObject, and the work goes on to the owner's layers
// and selection or to the object's position, label and font. An unknown id is quietly accepted by
// the calls that select, delete, move or label, while IsProbe and HaveLabel report an error.
// Geometry changes call ChangeRect and then SetMoving(false). New objects get their owner settings
// before the final repaint, and lists of numbers leave through LongArray.
HRESULT Fail(const char16_t* text) { return orvo::com::ReportError(DISP_E_EXCEPTION, kImageCtrlProgId, text); }

using orvo::com::Ansi;

bool IsRoi(CDrawObj* o) { return o && o->GetType() == plkToolRoi; }

// The rectangle moved by (dx, dy), or false when it would leave the coordinate range.
bool Shifted(const RECT& r, int64_t dx, int64_t dy, RECT& out) {
    // The sums are made in 64 bits, because an edge of 100 moved by 2147483647 would wrap to a
    // negative number in 32 bits and could pass the range check.
    const int64_t v[4] = {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
    // All four edges are checked before out is written, so a refused move leaves out as it was.
    for (int64_t x : v)
        if (x < -CImageCtrl::kCoordinateLimit || x > CImageCtrl::kCoordinateLimit) return false;
    out = RECT{LONG(v[0]), LONG(v[1]), LONG(v[2]), LONG(v[3])};
    return true;
}

// A new VT_ARRAY | VT_I4 holding values; out was cleared by the caller.
HRESULT LongArray(const std::vector<int32_t>& values, VARIANT* out) {
    SafeArrayHolder holder(VT_I4);
    if (FAILED(holder.Create(ULONG(values.size()), 0, true))) return E_UNEXPECTED;
    {
        SafeArrayView view(holder.get());
        // The element count must match before copying, since the loop below is bounded by the
        // vector and not by the array.
        if (!view.data() || view.count() != values.size()) return E_UNEXPECTED;
        auto* data = static_cast<int32_t*>(view.data());
        for (size_t i = 0; i < values.size(); ++i) data[i] = values[i];
    }
    return holder.Detach(out);
}

// The text objects a font member works on: the selection, else layer 0; a
// shape whose label is not selected itself stands for that label.
std::vector<CDrawText*> FontTargets(CImageCtrl& ctrl) {
    CToolOwner::ObjectList targets = ctrl.GetSelectionCount() > 0 ? ctrl.GetSelection() : ctrl.GetLayer(0);
    std::vector<CDrawText*> out;
    for (CDrawObj* o : targets) {
        CDrawObj* t = o;
        // When a shape and its label are both selected, the shape is not replaced by the label; it
        // then fails the text test, and the label is collected once, through its own entry.
        if (o->GetType() != plkToolText && o->GetLabel() && !ctrl.IsSelected(o->GetLabel())) t = o->GetLabel();
        auto* text = t && t->GetType() == plkToolText ? dynamic_cast<CDrawText*>(t) : nullptr;
        // Callers rely on this check: TextScale uses the font holder without testing it again.
        if (text && text->GetFontHolder()) out.push_back(text);
    }
    return out;
}

}  // namespace

// ---- Selection and deletion ----

HRESULT CImageCtrl::SelectAll() {
    CToolOwner::SelectObject(nullptr, false);
    // The loop runs over a copy of the layer, so it stays valid even if selecting reorders the
    // list. The ROI object is left out.
    for (CDrawObj* o : ObjectList(GetLayer(0)))
        if (!IsRoi(o)) CToolOwner::SelectObject(o, true);
    return S_OK;
}

HRESULT CImageCtrl::SelectObject(LONG id, VARIANT_BOOL bAdd) {
    // The id -1 clears the selection, while an id that matches no object leaves it unchanged.
    if (id == -1) {
        CToolOwner::SelectObject(nullptr, false);
        return S_OK;
    }
    CDrawObj* o = FindObject(int32_t(id), nullptr);
    if (!o) return S_OK;
    CToolOwner::SelectObject(o, bAdd != 0);
    Invalidate(false);
    return S_OK;
}

HRESULT CImageCtrl::DeleteSelection() {
    // An unfinished interaction is ended first, so that the tool does not go on with an object
    // deleted below.
    if (CDrawTool* active = FindTool(GetButtonTool(0))) active->Cancel();
    // A ROI selected on its own goes without the delete events and without marking the drawing
    // dirty. Together with other objects it takes the general path below.
    if (GetSelectionCount() == 1 && IsRoi(GetFirstSelected())) {
        CDrawObj* roi = GetFirstSelected();
        roiQuiet_ = true;
        CToolOwner::DeleteObject(roi, false);
        roiQuiet_ = false;
        Invalidate(false);
        return S_OK;
    }
    if (GetSelectionCount() == 0) return S_OK;
    SetDirty(true);
    // Fired while the selection is still whole, so a handler can read the ids from
    // get_AffectedObjects. The end event follows once the objects are gone.
    FireDeleteSelection();
    roiQuiet_ = true;
    // The first selected object is fetched anew on each pass, because deleting changes the
    // selection and the event handler may have changed it too.
    while (CDrawObj* o = GetFirstSelected()) {
        // The selection has to shrink on every pass or the loop would not end; this count shows
        // whether the deletion did that.
        const int before = GetSelectionCount();
        CToolOwner::DeleteObject(o, false);
        // An object the layers do not hold only leaves the selection.
        if (GetSelectionCount() == before) UnselectObject(GetFirstSelected(), false);
    }
    roiQuiet_ = false;
    FireDeleteSelectionEnd();
    Invalidate(false);
    return S_OK;
}

// The repaint is left to the caller; DeleteAll adds it.
void CImageCtrl::DeleteAllQuiet() {
    roiQuiet_ = true;
    DeleteAllObjects(-1);
    roiQuiet_ = false;
}

HRESULT CImageCtrl::DeleteAll() {
    DeleteAllQuiet();
    Invalidate(false);
    return S_OK;
}

HRESULT CImageCtrl::DeleteObject(LONG id) {
    CDrawObj* o = FindObject(int32_t(id), nullptr);
    if (!o) return S_OK;
    // A plain line repaints only where it was.
    const bool boxed = InvalidateLine(o);
    roiQuiet_ = true;
    CToolOwner::DeleteObject(o, false);
    roiQuiet_ = false;
    // InvalidateLine had to run while the object still existed. When it returned false, the whole
    // view is repainted instead.
    if (!boxed) Invalidate(false);
    return S_OK;
}

// ---- Ids and geometry ----

HRESULT CImageCtrl::get_ObjectCount(LONG* value) {
    if (!value) return E_POINTER;
    *value = GetObjectCount();
    return S_OK;
}

HRESULT CImageCtrl::get_Objects(VARIANT* value) {
    if (!value) return E_POINTER;
    // VariantClear releases what the variant held, so the caller must pass an initialized one. It
    // stays VT_EMPTY when there are no ids, instead of receiving an array without elements.
    VariantClear(value);
    std::vector<int32_t> ids;
    for (CDrawObj* o : GetLayer(0))
        if (!IsRoi(o)) ids.push_back(o->GetId());
    if (ids.empty()) return S_OK;
    return LongArray(ids, value);
}

HRESULT CImageCtrl::get_AffectedObjects(VARIANT* value) {
    if (!value) return E_POINTER;
    VariantClear(value);
    std::vector<int32_t> ids;
    // A selected ROI is listed here, although get_Objects leaves it out.
    for (CDrawObj* o : GetSelection()) ids.push_back(o->GetId());
    if (ids.empty()) return S_OK;
    return LongArray(ids, value);
}

HRESULT CImageCtrl::get_ObjectData(LONG id, VARIANT* value) {
    if (!value) return E_POINTER;
    CDrawObj* o = FindObject(int32_t(id), nullptr);
    CPositionHolder* pos = o ? o->GetPosition() : nullptr;
    // Returning before VariantClear means that an unknown id leaves the caller's variant
    // untouched.
    if (!pos) return S_OK;
    VariantClear(value);
    // The object writes its coordinates as a byte stream, which is then cut into 32-bit numbers,
    // so no shape needs code of its own here.
    PHOutStream coords;
    pos->WriteCoords(coords);
    std::vector<int32_t> values(coords.Size() / 4);
    for (size_t i = 0; i < values.size(); ++i) {
        const uint8_t* b = coords.Data().data() + 4 * i;
        // The lowest byte comes first: 2C 01 00 00 is 44 + 256 = 300, and four FF bytes give -1.
        // Widening to unsigned before shifting keeps the top byte out of the sign bit of an int.
        values[i] = int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
    }
    return LongArray(values, value);
}

HRESULT CImageCtrl::DrawShapeFromId(LONG id, DrawShapeConstants* shape) {
    if (!shape) return E_POINTER;
    // An unknown id still returns S_OK and leaves the caller's shape value as it was.
    if (CDrawObj* o = FindObject(int32_t(id), nullptr)) *shape = DrawShapeConstants(o->GetType());
    return S_OK;
}

HRESULT CImageCtrl::IsProbe(LONG id, VARIANT_BOOL* pVal) {
    if (!pVal) return E_POINTER;
    CDrawObj* o = FindObject(int32_t(id), nullptr);
    // The cast of a null pointer is null, so an unknown id and an object without a status take the
    // same error path.
    auto* status = dynamic_cast<CObjStatusHolder*>(o);
    if (!status) return Fail(u"Invalid object id.");
    *pVal = status->IsProbe() ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT CImageCtrl::HaveLabel(LONG id, VARIANT_BOOL* label) {
    if (!label) return E_POINTER;
    CDrawObj* o = FindObject(int32_t(id), nullptr);
    if (!o) return Fail(u"Invalid id: Object does not exist");
    *label = o->HasLabel() ? 1 : 0;
    return S_OK;
}

// ---- Making objects ----

HRESULT CImageCtrl::CreateObject(DrawShapeConstants type, VARIANT* pVal, LONG* pID) {
    // Scaled polylines have no tool of their own here and borrow the polygon tool; type keeps its
    // value and selects the scaled branch further down.
    CDrawTool* tool = FindTool(type == plkToolPolylineScaled ? plkToolPolygon : int32_t(type));
    if (!tool || tool->GetToolId() == -1 || tool == GetNoneTool()) return Fail(u"Invalid object type");
    const VARIANT* v = pVal;
    // Script hosts often pass a reference to a variant; one level of it is unwrapped.
    if (v && v->vt == (VT_BYREF | VT_VARIANT)) v = v->pvarVal;
    // No data counts as success: nothing is made and pID is not written.
    if (!v || v->vt == VT_EMPTY) return S_OK;
    SAFEARRAY* array = nullptr;
    VARTYPE element = VT_EMPTY;
    if (v->vt == (VT_ARRAY | VT_VARIANT) || v->vt == (VT_ARRAY | VT_I4)) {
        array = v->parray;
        element = VARTYPE(v->vt & ~VT_ARRAY);
    } else if (v->vt == (VT_BYREF | VT_ARRAY | VT_VARIANT) || v->vt == (VT_BYREF | VT_ARRAY | VT_I4)) {
        array = v->pparray ? *v->pparray : nullptr;
        // With the flags masked off, only the element type remains: 0x6003, a reference to an
        // array of longs, becomes 3, which is VT_I4.
        element = VARTYPE(v->vt & ~(VT_ARRAY | VT_BYREF));
    } else {
        return Fail(u"Type Mismatch in Parameter. Pass a long array");
    }
    std::vector<int32_t> values;
    {
        SafeArrayView view(array);
        if (!view.data()) return E_UNEXPECTED;
        values.resize(view.count());
        if (element == VT_I4) {
            const auto* data = static_cast<const int32_t*>(view.data());
            for (size_t i = 0; i < values.size(); ++i) values[i] = data[i];
        } else {
            const auto* data = static_cast<const VARIANT*>(view.data());
            for (size_t i = 0; i < values.size(); ++i) {
                if (data[i].vt == VT_I4) {
                    values[i] = data[i].lVal;
                    continue;
                }
                VARIANT c;
                VariantInit(&c);
                // Each element is converted on its own, so the text "12" becomes 12. One that
                // cannot be converted counts as 0 and keeps its place, so the coordinates after it
                // do not shift.
                values[i] = SUCCEEDED(VariantChangeType(&c, &data[i], 0, VT_I4)) ? c.lVal : 0;
                VariantClear(&c);
            }
        }
    }
    const int32_t count = int32_t(values.size());
    CDrawObj* made = nullptr;
    // The first four values are the target rectangle and the rest are points. From 0, 0, 200, 100,
    // 0, 0, 10, 0, 10, 10 the tool receives the last six values, and ChangeRect then gives the
    // shape the rectangle (0, 0, 200, 100). With four values or fewer, all go to the tool as
    // points.
    if (type == plkToolPolylineScaled && count > 4) {
        made = tool->CreateObjectFromPoints(values.data() + 4, count - 4, false);
        if (CPositionHolder* pos = made ? made->GetPosition() : nullptr) {
            pos->ChangeRect(RECT{values[0], values[1], values[2], values[3]});
            pos->SetMoving(false);
        }
    } else {
        made = tool->CreateObjectFromPoints(values.data(), count, false);
    }
    if (!made) return Fail(u"Unable to create object. Not enough points given.");
    // A new plain line shows at the next paint; other objects wait for the host's refresh.
    InvalidateLine(made);
    if (pID) *pID = made->GetId();
    return S_OK;
}

HRESULT CImageCtrl::CreateText(LONG x, LONG y, BSTR text, IFontDisp* ifont) {
    if (!text || SysStringLen(text) == 0) return S_OK;
    const std::string ansi = Ansi(text);
    // The text starts as an empty rectangle at (x, y); its content is set further down.
    auto* t = dynamic_cast<CDrawText*>(CreateObjectWithTool(plkToolText, RECT{x, y, x, y}));
    if (!t) return S_OK;
    t->SetBeingCreated(false);
    if (ifont) {
        orvo::com::ComPtr<IFont> font;
        // The font is optional: if the object does not offer IFont, the text keeps the font holder
        // it was created with.
        if (SUCCEEDED(ifont->QueryInterface(IID_IFont, font.PutVoid())) && font)
            t->SetFontHolder(new CFontHolder(font.Get()));
    }
    AddObject(t, false, -1);
    t->SetTextColor(GetForeColor());
    t->SetBackColor(0x00FFFFFF);
    t->SetTransparent(FontTransparency != 0);
    t->SetText(ansi.c_str());
    t->SetLabelType(plkLabelText);
    // Text and label type are both in place before the label is built, and the repaint follows
    // when the object has its final content.
    t->BuildLabelText();
    InvalidateObject(t);
    return S_OK;
}

HRESULT CImageCtrl::CreateLabel(LONG id, LabelTypeConstants type, VARIANT data) {
    CDrawObj* o = FindObject(int32_t(id), nullptr);
    // A text object cannot be given a label; the call then does nothing.
    if (!o || o->GetType() == plkToolText) return S_OK;
    std::string text;
    {
        VARIANT s;
        VariantInit(&s);
        // Any type that converts to a string is accepted. If conversion fails the text stays
        // empty, and the label is still made or updated.
        if (SUCCEEDED(VariantChangeType(&s, &data, 0, VT_BSTR)) && s.vt == VT_BSTR && s.bstrVal) text = Ansi(s.bstrVal);
        VariantClear(&s);
    }
    auto* label = dynamic_cast<CDrawText*>(o->GetLabel());
    // An existing label is reused and only gets new content. Just a new one is attached to the
    // shape and added to the owner below.
    const bool made = !label;
    if (made) {
        RECT r;
        o->GetLabelRect(r, text.c_str(), false);
        label = dynamic_cast<CDrawText*>(CreateObjectWithTool(plkToolText, r));
        if (!label) return S_OK;
        label->SetBeingCreated(false);
    }
    // For a plain text label the data is the whole text; for the other types it is only the
    // prefix.
    if (type == plkLabelText) label->SetText(text.c_str());
    else label->SetPrefix(text.c_str());
    label->SetLabelType(int32_t(type));
    if (made) {
        o->SetLabel(label);
        AddObject(label, false, -1);
    }
    label->BuildLabelText();
    RECT r;
    // The rectangle is asked for again, because the built text can differ from the data that
    // placed a new label, for instance when only a prefix was given.
    o->GetLabelRect(r, label->GetText(), false);
    label->SetRect(r);
    label->FitToText();
    if (CPositionHolder* pos = o->GetPosition()) InvalidateObject(pos);
    return S_OK;
}

HRESULT CImageCtrl::RemoveLabel(LONG id) {
    CDrawObj* o = FindObject(int32_t(id), nullptr);
    CDrawObj* label = o ? o->GetLabel() : nullptr;
    if (!label) return S_OK;
    // Has to come before the deletion, after which the label can no longer tell where it was.
    label->Invalidate();
    CToolOwner::DeleteObject(label, false);
    return S_OK;
}

HRESULT CImageCtrl::CreateMetafileObject(LONG hEnhMetafile, BSTR filename, LONG left, LONG top, LONG right, LONG bottom,
                                         LONG* pID) {
    // The last two arguments are a width and a height.
    const RECT r{left, top, LONG(int64_t(left) + right), LONG(int64_t(top) + bottom)};
    // Going through an unsigned 32-bit value keeps a handle with its top bit set from being
    // sign-extended where handles are 64 bits wide.
    const auto handle = HENHMETAFILE(uint32_t(hEnhMetafile));
    const std::u16string name = filename ? std::u16string(filename, SysStringLen(filename)) : std::u16string();
    CDrawEnhMetafile* o = nullptr;
    // A handle takes precedence over the name, which is then ignored.
    if (handle) {
        if (GetObjectType(handle) != OBJ_ENHMETAFILE) return Fail(u"Invalid metafile handle");
        o = new CDrawEnhMetafile(handle, r);
    } else if (name.empty()) {
        return Fail(u"Invalid metafile handle");
    } else if (name[0] == u'#') {
        o = new CDrawEnhMetafile(name.substr(1).c_str(), r);
        // A constructor cannot return a failure, so a missing picture is the sign that the name
        // led to nothing; the object is not yet in a layer and is deleted here.
        if (!o->GetPicture()) {
            delete o;
            return Fail(u"Invalid metafile handle");
        }
    } else {
        // The holder frees the file's handle at the end of this block.
        const OwnedEnhMetaFile file(GetEnhMetaFileW(reinterpret_cast<LPCWSTR>(name.c_str())));
        if (!file) return Fail(u"Invalid metafile file");
        o = new CDrawEnhMetafile(file.Get(), r);  // keeps a copy
    }
    if (!o->GetPicture()) {
        delete o;
        return Fail(u"Invalid metafile handle");
    }
    // Owner, fill and pen are set before AddObject, so the object enters the layer complete.
    o->SetOwner(this);
    o->CBrushHolder::SetFilled(GetFilled());
    o->CBrushHolder::SetColor(GetFillColor());
    o->CPenHolder::SetColor(GetForeColor());
    o->CPenHolder::SetWidth(GetLineWidth());
    AddObject(o, false, -1);
    SetDirty(true);
    if (pID) *pID = o->GetId();
    Invalidate(false);
    return S_OK;
}

HRESULT CImageCtrl::CreateViewRectangle(LONG, LONG, LONG, LONG, VARIANT_BOOL) { return E_NOTIMPL; }

// ---- Moving ----

HRESULT CImageCtrl::MoveObjects(LONG xOffset, LONG yOffset) {
    // Labels are moved as members of the layers, not through their shapes; moving them with the
    // shape as well would shift them twice.
    for (int layer = 0; layer < 2; ++layer)
        for (CDrawObj* o : ObjectList(GetLayer(layer))) {
            CPositionHolder* pos = o->GetPosition();
            if (!pos) continue;
            RECT r, moved;
            pos->GetRect(r);
            // An object that would leave the coordinate range stays where it is, while the others
            // still move.
            if (!Shifted(r, xOffset, yOffset, moved)) continue;
            pos->ChangeRect(moved);
            pos->SetMoving(false);
        }
    SetDirty(true);
    Invalidate(false);
    return S_OK;
}

HRESULT CImageCtrl::MoveObject(LONG id, LONG x, LONG y) {
    CDrawObj* o = FindObject(int32_t(id), nullptr);
    CPositionHolder* pos = o ? o->GetPosition() : nullptr;
    if (!pos) return S_OK;
    RECT r, moved;
    pos->GetRect(r);
    // The target is the new top left corner, so the offset is derived from the old one: moving
    // (10, 20, 60, 40) to (100, 50) gives 90 and 30, and the result (100, 50, 150, 70) keeps its
    // size.
    const int64_t dx = int64_t(x) - r.left, dy = int64_t(y) - r.top;
    if (!Shifted(r, dx, dy, moved)) return S_OK;
    pos->ChangeRect(moved);
    pos->SetMoving(false);
    // The label moves by the same offset and so keeps its distance from the shape. If only the
    // label would leave the range, the shape moves without it.
    if (CPositionHolder* lp = o->GetLabel() ? o->GetLabel()->GetPosition() : nullptr) {
        RECT lr;
        lp->GetRect(lr);
        if (Shifted(lr, dx, dy, moved)) {
            lp->ChangeRect(moved);
            lp->SetMoving(false);
        }
    }
    SetDirty(true);
    Invalidate(false);
    return S_OK;
}

// ---- Fonts ----

HRESULT CImageCtrl::SetObjectFont(IFontDisp* ifont) {
    if (!ifont) return E_INVALIDARG;
    orvo::com::ComPtr<IFont> font;
    if (FAILED(ifont->QueryInterface(IID_IFont, font.PutVoid())) || !font) return E_INVALIDARG;
    HFONT handle = 0;
    LOGFONTA lf{};
    // The handle still belongs to the font object and is not deleted here; only its description is
    // copied. A size other than that of LOGFONTA means the copy failed.
    if (FAILED(font->get_hFont(&handle)) || !handle || GetObjectA(handle, sizeof lf, &lf) != int(sizeof lf))
        return E_INVALIDARG;
    const std::vector<CDrawText*> targets = FontTargets(*this);
    // With nothing to work on, the drawing is not marked dirty.
    if (GetSelectionCount() == 0 && GetLayer(0).empty()) return S_OK;
    for (CDrawText* t : targets) t->SetFont(lf);
    Invalidate(false);
    SetDirty(true);
    return S_OK;
}

HRESULT CImageCtrl::TextScale(FLOAT ScaleFactor) {
    if (GetSelectionCount() == 0 && GetLayer(0).empty()) return S_OK;
    for (CDrawText* t : FontTargets(*this)) {
        LOGFONTA lf{};
        t->GetFontHolder()->GetLogFont(lf);
        const LONG h = lf.lfHeight;
        const double product = double(h) * double(ScaleFactor);
        // The cast cuts toward zero: height -12 times 1.5 gives -18. A product that is not finite
        // or is too large for the cast keeps the old height.
        LONG n = std::isfinite(product) && std::fabs(product) < 1e9 ? LONG(product) : h;
        // Small factors can vanish in the cut: -12 times 1.05 is -12.6 and becomes -12 again. One
        // unit is then added to the size, keeping the sign, so repeated small enlargements still
        // have an effect.
        if (n == h) {
            if (ScaleFactor >= 1.0f) n = h > 0 ? h + 1 : h - 1;
            else n = h < 0 ? h + 1 : h - 1;
        }
        // Height 0 would make Windows choose a default size, so the smallest result is -1: height
        // -1 times 0.5 is cut to 0 and ends as -1.
        if (n == 0) n = -1;
        // No font taller than the limit of what a container accepts back.
        n = std::clamp<LONG>(n, -kFontLimit, kFontLimit);
        lf.lfHeight = n;
        t->SetFont(lf);
    }
    Invalidate(false);
    SetDirty(true);
    return S_OK;
}

}  // namespace kivra
