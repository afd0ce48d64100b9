// Labeler and counter settings: what the labeler tool drops at each click and
// how the counter tool marks. Without a labeler tool the members do nothing.
#include <string>

#include "kivra/control/CImageCtrl.h"
#include "kivra/overlay/CLabelerTool.h"
#include "platform/com/bstr.h"
#include "platform/com/olectl.h"
#include "platform/win32/winnls.h"

namespace kivra {

namespace {

// The tool is looked up afresh on each call and no pointer is kept. The cast gives null both when
// no tool is found and when the one found is of another class, so every caller tests the result.
CLabelerTool* Labeler(CToolOwner& owner) { return dynamic_cast<CLabelerTool*>(owner.FindTool(plkToolLabeler)); }

}  // namespace

HRESULT CImageCtrl::get_LabelerText(BSTR* value) {
    if (!value) return E_POINTER;
    // Without the tool the host still receives a string, an empty one, and has to free it like any
    // other BSTR.
    CLabelerTool* tool = Labeler(*this);
    *value = SysAllocString(orvo::ToUtf16(tool ? tool->GetText() : std::string()).c_str());
    return S_OK;
}

HRESULT CImageCtrl::put_LabelerText(BSTR value) {
    if (CLabelerTool* tool = Labeler(*this)) tool->SetText(orvo::com::Ansi(value));
    return S_OK;
}

HRESULT CImageCtrl::get_LabelerIndex(LONG* value) {
    if (!value) return E_POINTER;
    // Without the tool the host's variable keeps its old value, yet the call still returns S_OK.
    if (CLabelerTool* tool = Labeler(*this)) *value = tool->GetIndex();
    return S_OK;
}

HRESULT CImageCtrl::put_LabelerIndex(LONG value) {
    if (CLabelerTool* tool = Labeler(*this)) tool->SetIndex(value);
    return S_OK;
}

HRESULT CImageCtrl::get_LabelerStep(LONG* value) {
    if (!value) return E_POINTER;
    if (CLabelerTool* tool = Labeler(*this)) *value = tool->GetStep();
    return S_OK;
}

HRESULT CImageCtrl::put_LabelerStep(LONG value) {
    if (CLabelerTool* tool = Labeler(*this)) tool->SetStep(value);
    return S_OK;
}

HRESULT CImageCtrl::SetActiveCounter(BSTR CounterName, CounterStyleConstants Style, OLE_COLOR color, LONG Thickness) {
    // A null or empty name leaves the active counter as it was and is no error.
    if (!CounterName || SysStringLen(CounterName) == 0) return S_OK;
    const std::string name = orvo::com::Ansi(CounterName);
    COLORREF rgb = 0;
    // A colour that cannot be translated falls back to 0, which is black.
    if (FAILED(OleTranslateColor(color, 0, &rgb))) rgb = 0;
    // The base class has to be named here: the bare name would find this class's own four-argument
    // member instead.
    CToolOwner::SetActiveCounter(name.c_str(), int32_t(Style), rgb, int32_t(Thickness));
    return S_OK;
}

}  // namespace kivra
