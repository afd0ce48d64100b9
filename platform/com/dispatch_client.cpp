/*
 * Calls an IDispatch from arguments in declaration order: InvokeByName asks the target for the
 * dispid and hands over to InvokeById, which sends a reversed copy of the arguments.
 */
#include "platform/com/dispatch_client.h"

#include <algorithm>

#include "platform/com/com_internal.h"

namespace orvo::com {

HRESULT InvokeById(IDispatch* target, DISPID id, WORD flags, std::span<VARIANT> args, VARIANT* result,
                   EXCEPINFO* excepInfo, UINT* argErr) {
    if (!target) return E_POINTER;
    internal::Scratch<VARIANT> reversed(args.size());
    if (!reversed.ok()) return E_OUTOFMEMORY;
    // (index, value) becomes value, index, so a put's value lands in rgvarg[0], where its single
    // named id points. The copy is shallow and is not cleared.
    std::reverse_copy(args.begin(), args.end(), reversed.data());
    DISPID put = DISPID_PROPERTYPUT;
    // A put without arguments has no value to name and goes out with no named argument.
    bool isPut = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) && !args.empty();
    DISPPARAMS params{args.empty() ? nullptr : reversed.data(), isPut ? &put : nullptr, UINT(args.size()),
                      isPut ? 1u : 0u};
    return target->Invoke(id, IID_NULL, 0x409, flags, &params, result, excepInfo, argErr);
}

HRESULT InvokeByName(IDispatch* target, const char16_t* name, WORD flags, std::span<VARIANT> args, VARIANT* result,
                     EXCEPINFO* excepInfo, UINT* argErr) {
    if (!target || !name) return E_POINTER;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    DISPID id = DISPID_UNKNOWN;
    HRESULT hr = target->GetIDsOfNames(IID_NULL, names, 1, 0x409, &id);
    if (FAILED(hr)) return hr;
    return InvokeById(target, id, flags, args, result, excepInfo, argErr);
}

}  // namespace orvo::com
