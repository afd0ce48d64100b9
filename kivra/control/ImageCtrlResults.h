// Small result helpers shared by the control's member files: the error report
// of a member (COM error information with the control's ProgID), out values,
// VARIANT_BOOL and ANSI conversion of a BSTR.
#pragma once

#include <string>

#include "kivra/control/KivraModule.h"
#include "platform/com/bstr.h"
#include "platform/com/oleauto.h"
#include "platform/win32/winnls.h"

namespace kivra::ctrl {

// The member's English text as COM error information; DISP_E_EXCEPTION.
inline HRESULT Fail(const char16_t* text) { return orvo::com::ReportError(DISP_E_EXCEPTION, kImageCtrlProgId, text); }

template <class T>
HRESULT Out(T* out, T value) {
    if (!out) return E_POINTER;
    *out = value;
    return S_OK;
}

inline VARIANT_BOOL Vb(bool on) { return on ? VARIANT_TRUE : VARIANT_FALSE; }

using orvo::com::Ansi;

}  // namespace kivra::ctrl
