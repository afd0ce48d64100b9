// No C++ exception crosses a COM boundary: an entry point runs its body in
// Guard, which turns whatever escapes into an HRESULT.
//
//   HRESULT STDMETHODCALLTYPE CThing::Save(BSTR name) {
//       return orvo::com::Guard([&] { return DoSave(name); });
//   }
#pragma once

#include <new>
#include <stdexcept>
#include <system_error>

#include "platform/com/comerror.h"

namespace orvo::com {

// The HRESULT for the exception being handled; call only inside a catch block.
inline HRESULT HResultFromCurrentException() noexcept {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (const std::length_error&) {
        return E_OUTOFMEMORY;  // a container asked for more than it can hold
    } catch (const std::invalid_argument&) {
        return E_INVALIDARG;
    } catch (const std::out_of_range&) {
        return E_INVALIDARG;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

template <class F>
HRESULT Guard(F&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return HResultFromCurrentException();
    }
}

}  // namespace orvo::com
