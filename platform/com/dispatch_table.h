// Dispatch tables: the type information of one interface as a static table,
// from which GetIDsOfNames and Invoke are served generically, and the
// ITypeInfo a client may ask for. A dual interface's row binds to its C++
// (vtable) method; an event interface lists its rows without bindings.
//
// One row per accessor: a property with get and put has two rows with the same
// dispid and name. Parameters are listed in declaration order, [out, retval]
// last. Types are Automation's base types (VT_I4, VT_BSTR, VT_VARIANT,
// VT_ARRAY | VT_I4 ...); In/Out/InOut/InRef/RetVal add VT_BYREF where the C++
// argument is a pointer. OLE_COLOR and 32-bit enums are VT_I4; Booleans are
// VT_BOOL (VARIANT_BOOL, -1 is true); interface pointers VT_DISPATCH or
// VT_UNKNOWN (an [in] interface argument is queried for the C++ type's IID,
// see ORVO_INTERFACE_IID).
//
// Usage (a dual interface IThing : IDispatch with members in vtable order):
//
//   using namespace orvo::com;
//   static const DispMember kThingMembers[] = {
//       {1, "Zoom", DISPATCH_PROPERTYGET, Bind<&IThing::get_Zoom>, {RetVal("value", VT_R4)}},
//       {1, "Zoom", DISPATCH_PROPERTYPUT, Bind<&IThing::put_Zoom>, {In("value", VT_R4)}},
//       {2, "Save", DISPATCH_METHOD, Bind<&IThing::Save>,
//        {In("filename", VT_BSTR), In("Lossless", VT_BOOL).Default(false),
//         In("ConvertBitCount", VT_BOOL).Default(true)}, "Save image to file"},
//       {3, "GetRoi", DISPATCH_METHOD, Bind<&IThing::GetRoi>, {Out("left", VT_I4), Out("top", VT_I4)}},
//       {4, "Title", DISPATCH_PROPERTYGET, Bind<&IThing::get_Title>, {In("Tag", VT_I4), RetVal("value", VT_BSTR)}},
//   };
//   const DispTable kThingTable{"IThing", &IID_IThing, kThingMembers, "IThing Interface"};
//
//   class CThing : public DispatchImpl<IThing, kThingTable> { ... IUnknown and IThing members ... };
//
// An event interface: {13, "ChangeSelection", DISPATCH_METHOD, {}, {}} and
// {29, "ConvertFrame", DISPATCH_METHOD, {}, {In("CurrentFrame", VT_I4),
// In("NumberFrames", VT_I4), InOut("Cancel", VT_BOOL)}}; fire it with
// FireEvent (connection_point.h). Tables live in static storage (namespace
// scope or function statics): rows keep pointers into them. ValidateTable
// checks a table against its bindings (types, counts, duplicates): call it
// from a test.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/com/oaidl.h"

namespace orvo::com {

// Calls one C++ member: args in declaration order, each already of the row's
// type (by-reference ones point at storage). A failed argument conversion
// sets *badArg to its index and returns DISP_E_TYPEMISMATCH.
using DispThunk = HRESULT (*)(void* self, VARIANT* args, UINT* badArg);

struct DispBinding {
    DispThunk call = nullptr;
    const VARTYPE* types = nullptr;  // what the C++ signature takes, for ValidateTable
    UINT count = 0;
};

struct DispDefault {
    VARTYPE vt = VT_EMPTY;
    double number = 0;
    const char16_t* text = nullptr;  // VT_BSTR default; null is a null BSTR
};

struct DispParam {
    const char* name = nullptr;
    VARTYPE vt = VT_EMPTY;
    USHORT flags = PARAMFLAG_FIN;
    DispDefault def{};

    // [optional] without default: a missing VARIANT arrives as VT_ERROR/DISP_E_PARAMNOTFOUND.
    constexpr DispParam Optional() const {
        DispParam p = *this;
        p.flags |= PARAMFLAG_FOPT;
        return p;
    }
    // [optional, defaultvalue(x)]: Booleans as true/false, numbers as int or double.
    constexpr DispParam Default(bool value) const { return WithDefault(VT_BOOL, value ? -1.0 : 0.0, nullptr); }
    constexpr DispParam Default(int value) const {
        VARTYPE base = VARTYPE(vt & VT_TYPEMASK);
        return WithDefault(base == VT_VARIANT ? VARTYPE(VT_I4) : base, double(value), nullptr);
    }
    constexpr DispParam Default(double value) const {
        VARTYPE base = VARTYPE(vt & VT_TYPEMASK);
        return WithDefault(base == VT_VARIANT ? VARTYPE(VT_R8) : base, value, nullptr);
    }
    // A string default; nullptr declares a null string.
    constexpr DispParam DefaultText(const char16_t* text) const { return WithDefault(VT_BSTR, 0, text); }

    constexpr bool IsRetval() const { return (flags & PARAMFLAG_FRETVAL) != 0; }
    constexpr bool IsOptional() const { return (flags & PARAMFLAG_FOPT) != 0; }
    constexpr bool HasDefault() const { return (flags & PARAMFLAG_FHASDEFAULT) != 0; }

private:
    constexpr DispParam WithDefault(VARTYPE dvt, double number, const char16_t* text) const {
        DispParam p = *this;
        p.flags |= PARAMFLAG_FOPT | PARAMFLAG_FHASDEFAULT;
        p.def = DispDefault{dvt, number, text};
        return p;
    }
};

constexpr DispParam In(const char* name, VARTYPE vt) { return {name, vt, PARAMFLAG_FIN}; }
constexpr DispParam InRef(const char* name, VARTYPE vt) { return {name, VARTYPE(vt | VT_BYREF), PARAMFLAG_FIN}; }
constexpr DispParam Out(const char* name, VARTYPE vt) { return {name, VARTYPE(vt | VT_BYREF), PARAMFLAG_FOUT}; }
constexpr DispParam InOut(const char* name, VARTYPE vt) {
    return {name, VARTYPE(vt | VT_BYREF), USHORT(PARAMFLAG_FIN | PARAMFLAG_FOUT)};
}
constexpr DispParam RetVal(const char* name, VARTYPE vt) {
    return {name, VARTYPE(vt | VT_BYREF), USHORT(PARAMFLAG_FOUT | PARAMFLAG_FRETVAL)};
}

struct DispMember {
    DISPID dispid = 0;
    const char* name = nullptr;
    WORD kind = DISPATCH_METHOD;  // one of DISPATCH_METHOD, _PROPERTYGET, _PROPERTYPUT, _PROPERTYPUTREF
    DispBinding bind{};           // empty for rows that are only described (events)
    std::initializer_list<DispParam> params{};
    const char* help = nullptr;
};

struct DispTable {
    const char* name = nullptr;  // the interface's name
    const IID* iid = nullptr;
    std::span<const DispMember> members{};
    const char* help = nullptr;
};

// GetIDsOfNames from a table: names[0] is the member (case-insensitive),
// names[1..] its parameters, whose ids are their positions (0-based).
HRESULT TableGetIDsOfNames(const DispTable& table, REFIID riid, LPOLESTR* names, UINT count, DISPID* ids);
// Invoke from a table on self (the object the bindings expect, normally the
// interface pointer). Arguments reverse-ordered in params, named ones first.
// Left-out optionals take their declared defaults (a VARIANT without one
// arrives as VT_ERROR/DISP_E_PARAMNOTFOUND); arguments are coerced to the row's
// types (DISP_E_TYPEMISMATCH/DISP_E_OVERFLOW with *argErr = the rgvarg index).
// A failing member gives DISP_E_EXCEPTION with excepInfo filled from the
// thread's error info, or its own HRESULT when excepInfo is null.
HRESULT TableInvoke(const DispTable& table, void* self, DISPID id, REFIID riid, WORD flags, DISPPARAMS* params,
                    VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr);
// A type information object over the table (a new reference).
HRESULT CreateTableTypeInfo(const DispTable& table, ITypeInfo** info);
// The first row with this dispid (and kind, when kind is not 0), or null.
const DispMember* FindMember(const DispTable& table, DISPID id, WORD kind = 0);
const DispMember* FindMember(const DispTable& table, const char16_t* name, WORD kind = 0);
// Empty when the table is sound, else the first problem found.
std::string ValidateTable(const DispTable& table);

// IDispatch of a dual interface served from its table.
template <class Itf, const DispTable& Table>
class DispatchImpl : public Itf {
public:
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (!count) return E_POINTER;
        *count = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
        if (!info) return E_POINTER;
        *info = nullptr;
        if (index != 0) return DISP_E_BADINDEX;
        return CreateTableTypeInfo(Table, info);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        return TableGetIDsOfNames(Table, riid, names, count, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO* excepInfo, UINT* argErr) override {
        return TableInvoke(Table, static_cast<Itf*>(this), id, riid, flags, params, result, excepInfo, argErr);
    }
};

// ---- Bindings: a thunk generated from the C++ signature ----
namespace detail {

// How one C++ argument type is taken from the VARIANT that Invoke prepared.
template <class T, class = void>
struct ArgConv {
    static_assert(sizeof(T) == 0, "argument type has no Automation form");
};
template <class T>
struct ArgConv<T, std::enable_if_t<std::is_enum_v<T>>> {
    static_assert(sizeof(T) == 4, "enums travel as VT_I4");
    static constexpr VARTYPE vt = VT_I4;
    static bool Load(VARIANT& v, T& out, IUnknown*&) {
        out = static_cast<T>(v.lVal);
        return true;
    }
};
template <class T, VARTYPE Vt, T VARIANT::*Member>
struct PlainConv {
    static constexpr VARTYPE vt = Vt;
    static bool Load(VARIANT& v, T& out, IUnknown*&) {
        out = v.*Member;
        return true;
    }
};
template <>
struct ArgConv<BYTE> : PlainConv<BYTE, VT_UI1, &VARIANT::bVal> {};
template <>
struct ArgConv<SHORT> : PlainConv<SHORT, VT_I2, &VARIANT::iVal> {};  // also VT_BOOL
template <>
struct ArgConv<USHORT> : PlainConv<USHORT, VT_UI2, &VARIANT::uiVal> {};
template <>
struct ArgConv<LONG> : PlainConv<LONG, VT_I4, &VARIANT::lVal> {};
template <>
struct ArgConv<ULONG> : PlainConv<ULONG, VT_I4, &VARIANT::ulVal> {};  // OLE_COLOR
template <>
struct ArgConv<LONGLONG> : PlainConv<LONGLONG, VT_I8, &VARIANT::llVal> {};
template <>
struct ArgConv<FLOAT> : PlainConv<FLOAT, VT_R4, &VARIANT::fltVal> {};
template <>
struct ArgConv<DOUBLE> : PlainConv<DOUBLE, VT_R8, &VARIANT::dblVal> {};
template <>
struct ArgConv<BSTR> : PlainConv<BSTR, VT_BSTR, &VARIANT::bstrVal> {};
template <>
struct ArgConv<SAFEARRAY*> : PlainConv<SAFEARRAY*, VT_ARRAY, &VARIANT::parray> {};
template <>
struct ArgConv<VARIANT> {
    static constexpr VARTYPE vt = VT_VARIANT;
    static bool Load(VARIANT& v, VARIANT& out, IUnknown*&) {
        out = v;
        return true;
    }  // Invoke owns it
};
// [in] interface pointers: queried for the C++ type's IID (held until the call returns).
template <class I>
struct ArgConv<I*, std::enable_if_t<std::is_base_of_v<IUnknown, I>>> {
    static constexpr VARTYPE vt = std::is_base_of_v<IDispatch, I> ? VARTYPE(VT_DISPATCH) : VARTYPE(VT_UNKNOWN);
    static bool Load(VARIANT& v, I*& out, IUnknown*& held) {
        out = nullptr;
        if (!v.punkVal) return true;
        if constexpr (std::is_same_v<I, IUnknown> || std::is_same_v<I, IDispatch>) {
            out = reinterpret_cast<I*>(v.punkVal);
            return true;
        } else {
            void* p = nullptr;
            if (FAILED(v.punkVal->QueryInterface(InterfaceId<I>::get(), &p)) || !p) return false;
            out = static_cast<I*>(p);
            held = static_cast<IUnknown*>(out);
            return true;
        }
    }
};
// Pointers: by-reference arguments into storage that Invoke provides.
template <class T, class = void>
struct RefConv {
    static constexpr VARTYPE vt = VARTYPE(ArgConv<T>::vt | VT_BYREF);
};
template <class I>
struct RefConv<I*, std::enable_if_t<std::is_base_of_v<IUnknown, I>>> {
    static constexpr VARTYPE vt = VARTYPE((std::is_base_of_v<IDispatch, I> ? VT_DISPATCH : VT_UNKNOWN) | VT_BYREF);
};
template <class T>
struct ArgConv<T*, std::enable_if_t<!std::is_base_of_v<IUnknown, T> && !std::is_same_v<T, OLECHAR> &&
                                    !std::is_same_v<T, SAFEARRAY>>> {
    static constexpr VARTYPE vt = RefConv<T>::vt;
    static bool Load(VARIANT& v, T*& out, IUnknown*&) {
        out = static_cast<T*>(v.byref);
        return true;
    }
};

template <class... A>
struct TypeArray {
    static constexpr VARTYPE values[sizeof...(A) + 1] = {ArgConv<std::remove_cv_t<A>>::vt..., VT_EMPTY};
};

template <class Self, class Call, class... A, size_t... I>
HRESULT CallWith(Self* self, Call call, VARIANT* args, UINT* badArg, std::index_sequence<I...>) {
    std::tuple<std::remove_cv_t<A>...> values{};
    IUnknown* held[sizeof...(A) + 1] = {};
    UINT failed = UINT(-1);
    bool ok = (... && (ArgConv<std::remove_cv_t<A>>::Load(args[I], std::get<I>(values), held[I]) ||
                       ((failed = UINT(I)), false)));
    HRESULT hr;
    if (!ok) {
        if (badArg) *badArg = failed;
        hr = DISP_E_TYPEMISMATCH;
    } else {
        hr = call(self, std::get<I>(values)...);
    }
    for (IUnknown* p : held)
        if (p) p->Release();
    return hr;
}

template <auto M, class F = decltype(M)>
struct Binder;
template <auto M, class C, class... A>
struct Binder<M, HRESULT (C::*)(A...)> {
    static HRESULT Thunk(void* self, VARIANT* args, UINT* badArg) {
        auto call = [](C* c, auto&... a) { return (c->*M)(a...); };
        return CallWith<C, decltype(call), A...>(static_cast<C*>(self), call, args, badArg,
                                                 std::index_sequence_for<A...>{});
    }
    static constexpr DispBinding value{&Thunk, TypeArray<A...>::values, UINT(sizeof...(A))};
};
template <auto M, class C, class... A>
struct Binder<M, HRESULT (C::*)(A...) noexcept> : Binder<M, HRESULT (C::*)(A...)> {};
// A free function taking the object first: HRESULT f(C* self, args...).
template <auto M, class C, class... A>
struct Binder<M, HRESULT (*)(C*, A...)> {
    static HRESULT Thunk(void* self, VARIANT* args, UINT* badArg) {
        auto call = [](C* c, auto&... a) { return M(c, a...); };
        return CallWith<C, decltype(call), A...>(static_cast<C*>(self), call, args, badArg,
                                                 std::index_sequence_for<A...>{});
    }
    static constexpr DispBinding value{&Thunk, TypeArray<A...>::values, UINT(sizeof...(A))};
};

}  // namespace detail

// The binding of a row to a C++ member (HRESULT C::m(args...)) or to a free
// function HRESULT f(C* self, args...). self given to TableInvoke is a C*.
template <auto M>
inline constexpr DispBinding Bind = detail::Binder<M>::value;

}  // namespace orvo::com
