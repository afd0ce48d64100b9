// Scout (localizer) lines, the measuring grid and the caliper switches. A scout
// line is a dotted line object in layer 1 with a text label linked to it, so
// the lines show, hide and go as a group apart from the user's drawings.
#include "kivra/control/CImageCtrl.h"
#include "kivra/control/ImageCtrlResults.h"
#include "kivra/overlay/CBrushHolder.h"
#include "kivra/overlay/CDrawObj.h"
#include "kivra/overlay/CDrawText.h"
#include "kivra/overlay/CDrawTool.h"
#include "kivra/overlay/CPenHolder.h"
#include "kivra/overlay/CPositionHolder.h"
#include "platform/win32/windows.h"

namespace kivra {

using ctrl::Ansi;
using ctrl::Out;

HRESULT CImageCtrl::AddScoutLine(LONG x1, LONG y1, LONG x2, LONG y2, BSTR label, LONG* Index) {
    if (!Index) return E_POINTER;
    *Index = 0;
    CDrawTool* tool = FindTool(plkToolLine);
    const int32_t values[4] = {int32_t(x1), int32_t(y1), int32_t(x2), int32_t(y2)};
    const int32_t layer = GetObjectLayer();
    SetObjectLayer(1);
    CDrawObj* line = tool ? tool->CreateObjectFromPoints(values, 4, false) : nullptr;
    SetObjectLayer(layer);
    if (!line) return E_OUTOFMEMORY;
    // One device pixel at any zoom, in the colour as given (untranslated).
    if (auto* pen = dynamic_cast<CPenHolder*>(line)) {
        pen->SetStyle(PS_DOT);
        pen->SetColor(COLORREF(ScoutLineForeColor));
        pen->SetWidth(0);
    }
    if (auto* brush = dynamic_cast<CBrushHolder*>(line)) brush->SetHollow();

    const std::string text = Ansi(label);
    RECT r{};
    line->GetLabelRect(r, text.c_str(), false);
    CDrawObj* made = CreateObjectWithTool(plkToolText, r);
    // Only a text object has the text type (cheaper than a cast through the class graph).
    if (auto* caption = made && made->GetType() == plkToolText ? static_cast<CDrawText*>(made) : nullptr) {
        caption->SetTextColor(COLORREF(ScoutLineForeColor));
        caption->SetText(text.c_str());
        caption->SetLabelType(plkLabelText);
        line->SetLabel(caption);
        AddObject(caption, false, -1);  // into its owner's layer
        caption->SetBeingCreated(false);
        // An empty caption paints nothing: its box is fitted, not repainted.
        if (text.empty()) caption->SizeToText();
        else caption->FitToText();
    }
    *Index = line->GetId();
    // A line with an empty label repaints only its own box.
    if (!InvalidateLine(line)) {
        if (CPositionHolder* position = line->GetPosition()) InvalidateObject(position);
        ViewChange();
    }
    return S_OK;
}

HRESULT CImageCtrl::RemoveScoutLine(LONG Index) {
    DeleteObject(Index);  // with its label; an id that names no object changes nothing
    ViewChange();
    return S_OK;
}

// The viewer clears the lines of every cell at each step: a cell without any
// has nothing to repaint.
HRESULT CImageCtrl::RemoveAllScoutLine() {
    const bool any = !GetLayer(1).empty();
    // Lines with empty labels repaint only their own boxes; anything else the whole view.
    bool boxed = any;
    for (CDrawObj* o : GetLayer(1)) {
        if (!boxed) break;
        if (o->GetOwnerObject() && o->GetOwnerObject()->GetLabel() == o) continue;  // went with its line's box
        boxed = InvalidateLine(o);
    }
    DeleteAllObjects(1);
    if (any && !boxed) ViewChange();
    return S_OK;
}

// Every label of layer 1 takes the font; lines added later get the object font.
HRESULT CImageCtrl::SetScoutLineFont(IFontDisp* ttfont) {
    LOGFONTA lf{};
    if (!ReadLogFont(ttfont, &lf)) return E_INVALIDARG;
    for (CDrawObj* o : GetLayer(1))
        if (auto* text = dynamic_cast<CDrawText*>(o))
            if (text->GetFontHolder()) text->SetFont(lf);
    ViewChange();
    return S_OK;
}

// ---- Colours and switches (repaint only on a change) ----

HRESULT CImageCtrl::get_ScoutLineForeColor(OLE_COLOR* v) {
    if (!v) return E_POINTER;
    *v = ScoutLineForeColor;
    return S_OK;
}
HRESULT CImageCtrl::put_ScoutLineForeColor(OLE_COLOR v) {
    if (v == ScoutLineForeColor) return S_OK;
    ScoutLineForeColor = v;
    ViewChange();
    return S_OK;
}
HRESULT CImageCtrl::get_CaliperVisible(VARIANT_BOOL* v) {
    if (!v) return E_POINTER;
    *v = CaliperVisible ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}
HRESULT CImageCtrl::put_CaliperVisible(VARIANT_BOOL v) {
    const BYTE on = v != 0;
    if (on == CaliperVisible) return S_OK;
    CaliperVisible = on;
    ViewChange();
    return S_OK;
}
HRESULT CImageCtrl::get_CaliperPosition(CaliperPositionConstants* v) {
    if (!v) return E_POINTER;
    *v = CaliperPositionConstants(CaliperPosition);
    return S_OK;
}
HRESULT CImageCtrl::put_CaliperPosition(CaliperPositionConstants v) {
    if (LONG(v) == CaliperPosition) return S_OK;
    CaliperPosition = v;
    ViewChange();
    return S_OK;
}
HRESULT CImageCtrl::get_ScoutLinesVisible(VARIANT_BOOL* v) {
    if (!v) return E_POINTER;
    *v = ScoutLinesVisible ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}
HRESULT CImageCtrl::put_ScoutLinesVisible(VARIANT_BOOL v) {
    const BYTE on = v != 0;
    if (on == ScoutLinesVisible) return S_OK;
    ScoutLinesVisible = on;
    ViewChange();
    return S_OK;
}

// ---- Grid ----

HRESULT CImageCtrl::get_GridColor(OLE_COLOR* v) { return Out(v, OLE_COLOR(CToolOwner::GetGridColor())); }
HRESULT CImageCtrl::put_GridColor(OLE_COLOR v) {
    if (v == CToolOwner::GetGridColor()) return S_OK;
    SetGridColor(v);
    ViewChange();
    return S_OK;
}

// Reads back the value as it was put (1 stays 1, -1 stays -1).
HRESULT CImageCtrl::get_ShowGrid(VARIANT_BOOL* v) { return Out(v, GetShowGrid() ? showGridValue_ : VARIANT_BOOL(0)); }
HRESULT CImageCtrl::put_ShowGrid(VARIANT_BOOL v) {
    const VARIANT_BOOL before = GetShowGrid() ? showGridValue_ : VARIANT_BOOL(0);
    showGridValue_ = v;
    SetShowGrid(v != 0);
    if (v != before) ViewChange();
    return S_OK;
}

// Values in image pixels, or in calibration units when Calibrated is set.
HRESULT CImageCtrl::SetGridData(FLOAT xOffset, FLOAT yOffset, FLOAT Width, FLOAT Height, VARIANT_BOOL Calibrated,
                                FLOAT GapWidth, FLOAT GapHeight) {
    CToolOwner::SetGridData(xOffset, yOffset, Width, Height, GapWidth, GapHeight, Calibrated != 0);
    ViewChange();
    return S_OK;
}

}  // namespace kivra
