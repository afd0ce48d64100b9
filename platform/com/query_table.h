// QueryInterface from a table: one row per IID the object answers to, each
// with the cast to the interface that serves it. The first row serves
// IID_IUnknown as well (the object's identity).
//
//   HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
//       using orvo::com::Row;
//       static const orvo::com::QueryRow kRows[] = {
//           Row<CThing, IThing>(IID_IThing), Row<CThing, IThing>(IID_IDispatch),
//           Row<CThing, ISupportErrorInfo>(IID_ISupportErrorInfo)};
//       return orvo::com::QueryTable(this, kRows, riid, object);
//   }
#pragma once

#include <span>

#include "platform/com/unknwn.h"

namespace orvo::com {

struct QueryRow {
    const IID* iid;
    IUnknown* (*cast)(void* self);  // self is the class the row was made for
};

template <class C, class I>
IUnknown* CastTo(void* self) {
    return static_cast<I*>(static_cast<C*>(self));
}

template <class C, class I>
constexpr QueryRow Row(const IID& iid) {
    return {&iid, &CastTo<C, I>};
}

template <class C>
HRESULT QueryTable(C* self, std::span<const QueryRow> rows, REFIID riid, void** object) noexcept {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (rows.empty()) return E_NOINTERFACE;
    for (const QueryRow& row : rows) {
        if (riid == *row.iid) {
            *object = row.cast(self);
            break;
        }
    }
    if (!*object && riid == IID_IUnknown) *object = rows.front().cast(self);
    if (!*object) return E_NOINTERFACE;
    static_cast<IUnknown*>(*object)->AddRef();
    return S_OK;
}

}  // namespace orvo::com
