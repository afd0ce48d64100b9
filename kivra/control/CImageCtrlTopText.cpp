// Corner text members: the lines the control draws in the four corners and
// the middles of the four edges, held by topTextList. They live as long as the
// control (loads keep them) and are drawn in client pixels over everything.
#include "kivra/control/CImageCtrl.h"
#include "kivra/control/ImageCtrlResults.h"
#include "kivra/overlay/CTopText.h"
#include "platform/com/comptr.h"
#include "platform/com/ocidl.h"

namespace kivra {

using ctrl::Out;

// No repaint: the text shows at the next paint.
HRESULT CImageCtrl::AddTopText(QuadrantConstants qc, INT line, BSTR text) {
    std::u16string t = text ? std::u16string(text, SysStringLen(text)) : std::u16string();
    topTextList->AddTopText(CTopText(std::move(t), int32_t(qc), int32_t(line)));
    return S_OK;
}

HRESULT CImageCtrl::RemoveTopText(QuadrantConstants qc, INT line) {
    topTextList->RemoveTopText(CTopText(std::u16string(), int32_t(qc), int32_t(line)));
    return S_OK;
}

HRESULT CImageCtrl::RemoveTopTextAll() {
    if (topTextList->Entries().empty()) return S_OK;
    topTextList->RemoveAll();
    Invalidate(false);
    return S_OK;
}

// The stored byte: 1 when shown, not -1.
HRESULT CImageCtrl::get_ShowTopText(VARIANT_BOOL* v) { return Out(v, VARIANT_BOOL(ShowTopText ? 1 : 0)); }

HRESULT CImageCtrl::put_ShowTopText(VARIANT_BOOL v) {
    const BYTE on = v != 0;
    if (on == ShowTopText) return S_OK;
    ShowTopText = on;
    topTextList->SetShown(on != 0);
    Invalidate(false);
    return S_OK;
}

// Colours and back mode repaint only when there is text to show.
HRESULT CImageCtrl::get_TopTextForeColor(OLE_COLOR* v) { return Out(v, OLE_COLOR(topTextList->GetForeColor())); }
HRESULT CImageCtrl::put_TopTextForeColor(OLE_COLOR v) {
    topTextList->SetForeColor(v);
    if (!topTextList->Entries().empty()) ViewChange();
    return S_OK;
}

HRESULT CImageCtrl::get_TopTextBackColor(OLE_COLOR* v) { return Out(v, OLE_COLOR(topTextList->GetBackColor())); }
HRESULT CImageCtrl::put_TopTextBackColor(OLE_COLOR v) {
    topTextList->SetBackColor(v);
    if (!topTextList->Entries().empty()) ViewChange();
    return S_OK;
}

HRESULT CImageCtrl::get_TopTextBackMode(TopTextBackModeConstants* v) {
    return Out(v, TopTextBackModeConstants(topTextList->GetBackMode()));
}
HRESULT CImageCtrl::put_TopTextBackMode(TopTextBackModeConstants v) {
    topTextList->SetBackMode(int32_t(v));
    if (!topTextList->Entries().empty()) ViewChange();
    return S_OK;
}

// The pixel height of the font object's handle; not scaled with the zoom. A
// font object that cannot be read leaves the font as it was.
HRESULT CImageCtrl::SetTopTextFont(IFontDisp* ttfont) {
    LOGFONTA lf{};
    if (!ReadLogFont(ttfont, &lf)) return S_OK;
    topTextList->SetFont(lf);
    ViewChange();
    return S_OK;
}

bool CImageCtrl::ReadLogFont(IFontDisp* font, LOGFONTA* out) {
    if (!font) return false;
    orvo::com::ComPtr<IFont> f;
    if (FAILED(font->QueryInterface(IID_IFont, f.PutVoid())) || !f) return false;
    bool read = false;
    HFONT h = 0;
    if (SUCCEEDED(f->get_hFont(&h)) && h) {
        f->AddRefHfont(h);
        read = GetObjectA(h, sizeof *out, out) == int(sizeof *out);
        f->ReleaseHfont(h);
    }
    return read;
}

}  // namespace kivra
