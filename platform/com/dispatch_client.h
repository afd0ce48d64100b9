// Late binding from the client's side: calling any IDispatch by name or dispid.
#pragma once

#include <span>

#include "platform/com/oaidl.h"

namespace orvo::com {

// Arguments are in declaration order (reversed into DISPPARAMS here) and stay
// the caller's. A put (DISPATCH_PROPERTYPUT/PUTREF) passes its last argument
// as the named DISPID_PROPERTYPUT value. result may be null.
HRESULT InvokeById(IDispatch* target, DISPID id, WORD flags, std::span<VARIANT> args, VARIANT* result,
                   EXCEPINFO* excepInfo = nullptr, UINT* argErr = nullptr);
// Looks the name up with GetIDsOfNames first (DISP_E_UNKNOWNNAME when absent).
HRESULT InvokeByName(IDispatch* target, const char16_t* name, WORD flags, std::span<VARIANT> args, VARIANT* result,
                     EXCEPINFO* excepInfo = nullptr, UINT* argErr = nullptr);

}  // namespace orvo::com
