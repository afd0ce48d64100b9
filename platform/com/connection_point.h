// Connection points of an object's outgoing (event) interfaces, and firing
// events to their IDispatch sinks by dispid.
//
//   class CThing : public IThing, public IConnectionPointContainer {
//       orvo::com::ConnectionPoint events_{this, DIID__IThingEvents};
//       HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** cp) override {
//           ConnectionPoint* points[] = {&events_};
//           return orvo::com::FindConnectionPoint(points, riid, cp);
//       }
//       ...  orvo::com::FireEvent(events_, kThingEventsTable, 29, frame, count, &cancel);
#pragma once

#include <span>
#include <type_traits>
#include <vector>

#include "platform/com/dispatch_table.h"
#include "platform/com/ocidl.h"

namespace orvo::com {

// Lives inside its owner: AddRef/Release go to the owner, and the owner's
// destruction releases every sink still connected.
class ConnectionPoint final : public IConnectionPoint {
public:
    // adviseLimit 0 means no limit; beyond it Advise gives CONNECT_E_ADVISELIMIT.
    ConnectionPoint(IUnknown* owner, REFIID iid, ULONG adviseLimit = 0);
    ConnectionPoint(IConnectionPointContainer* owner, REFIID iid, ULONG adviseLimit = 0)
        : ConnectionPoint(static_cast<IUnknown*>(owner), iid, adviseLimit) {}
    ~ConnectionPoint();
    ConnectionPoint(const ConnectionPoint&) = delete;
    ConnectionPoint& operator=(const ConnectionPoint&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override;
    HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** container) override;
    // The sink must answer QueryInterface for the point's IID (CONNECT_E_CANNOTCONNECT otherwise).
    HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override;
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override;  // CONNECT_E_NOCONNECTION for an unknown cookie
    HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections** connections) override;

    // Calls Invoke(id, DISPATCH_METHOD) on every sink in connection order and
    // ignores the results. args are in declaration order; by-reference ones
    // point at the caller's storage, so each sink sees what earlier ones set.
    void Fire(DISPID id, const VARIANT* args, UINT count);
    // Calls f(sink) for every sink in connection order, for points whose
    // interface is not a dispatch one (IPropertyNotifySink): Itf is that
    // interface. Each sink is held while f runs; f may unadvise.
    template <class Itf, class F>
    void ForEachSink(F&& f) {
        std::vector<IUnknown*> held;
        for (const Sink& s : sinks_) {
            s.unknown->AddRef();
            held.push_back(s.unknown);
        }
        for (IUnknown* sink : held) f(static_cast<Itf*>(sink));
        for (IUnknown* sink : held) sink->Release();
    }
    size_t ConnectionCount() const { return sinks_.size(); }
    const IID& Iid() const { return iid_; }
    void UnadviseAll();

private:
    struct Sink {
        DWORD cookie;
        IUnknown* unknown;  // the interface of iid_ the sink gave
    };
    IUnknown* owner_;
    IID iid_;
    ULONG limit_;
    DWORD nextCookie_ = 1;
    std::vector<Sink> sinks_;
};

// IConnectionPointContainer members for an object with a fixed set of points.
HRESULT FindConnectionPoint(std::span<ConnectionPoint* const> points, REFIID riid, IConnectionPoint** point);
HRESULT EnumConnectionPoints(std::span<ConnectionPoint* const> points, IEnumConnectionPoints** result);

namespace detail {
// A C++ value as a VARIANT of the declared type (pointers become by-reference).
template <class T>
VARIANT EventArg(VARTYPE vt, T value) {
    static_assert(!std::is_same_v<T, const char16_t*>, "pass a BSTR, not a literal");
    VARIANT v;
    VariantInit(&v);
    if (vt == VT_VARIANT && !std::is_same_v<T, VARIANT>) {
        // A VARIANT argument takes the natural type of the C++ value.
        vt = std::is_same_v<T, bool>       ? VARTYPE(VT_BOOL)
             : std::is_floating_point_v<T> ? VARTYPE(VT_R8)
             : std::is_same_v<T, BSTR>     ? VARTYPE(VT_BSTR)
                                           : VARTYPE(VT_I4);
    }
    v.vt = vt;
    if constexpr (std::is_pointer_v<T> && !std::is_same_v<T, BSTR> &&
                  !std::is_base_of_v<IUnknown, std::remove_pointer_t<T>>) {
        v.byref = const_cast<void*>(static_cast<const void*>(value));
    } else if constexpr (std::is_same_v<T, BSTR>) {
        v.bstrVal = value;
    } else if constexpr (std::is_pointer_v<T>) {
        v.punkVal = value;
    } else if constexpr (std::is_same_v<T, VARIANT>) {
        v = value;
    } else {
        switch (vt) {
        case VT_BOOL: v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE; break;
        case VT_I2: v.iVal = SHORT(value); break;
        case VT_UI1: v.bVal = BYTE(value); break;
        case VT_R4: v.fltVal = FLOAT(value); break;
        case VT_R8: v.dblVal = DOUBLE(value); break;
        default: v.lVal = LONG(value); break;
        }
    }
    return v;
}
}  // namespace detail

// Fires the event row `id` of `events`: each argument takes the row's declared
// type (pass pointers for by-reference arguments). A wrong count fires nothing.
template <class... A>
void FireEvent(ConnectionPoint& point, const DispTable& events, DISPID id, A... args) {
    const DispMember* row = FindMember(events, id);
    if (!row || row->params.size() != sizeof...(A)) return;
    if constexpr (sizeof...(A) == 0) {
        point.Fire(id, nullptr, 0);
    } else {
        size_t i = 0;
        VARIANT list[] = {detail::EventArg(row->params.begin()[i++].vt, args)...};
        point.Fire(id, list, UINT(sizeof...(A)));
    }
}

}  // namespace orvo::com
