/*
 * Connects event sinks to an object and calls them. Advise asks a sink for the point's interface
 * and stores the reference it gets under a new cookie; Unadvise and UnadviseAll give that
 * reference back. Fire works from a referenced snapshot of the list, so sinks may connect or
 * disconnect while it runs. A point has no count of its own but uses its owner's, so a reference
 * to a point, including one held by an enumerator, counts as one to the owner.
 */
#include "platform/com/connection_point.h"

#include <atomic>
#include <new>

#include "platform/com/unknown_impl.h"

namespace orvo::com {
namespace {

IUnknown* UnknownOf(const CONNECTDATA& c) { return c.pUnk; }
IUnknown* UnknownOf(IConnectionPoint* p) { return p; }

// IEnumConnections and IEnumConnectionPoints: a snapshot of the items, each
// held (and handed out) with a reference.
template <class Itf, class Item, const IID& Iid>
class Enumerator final : public RefCounted<Enumerator<Itf, Item, Iid>, 1, Itf> {
public:
    // Takes plain pointers and adds the references itself, so callers build the vector without
    // AddRef and have nothing to undo when the allocation fails.
    explicit Enumerator(std::vector<Item> items) : items_(std::move(items)) {
        for (Item& c : items_) UnknownOf(c)->AddRef();
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        return QuerySingle<Itf>(this, riid, Iid, object);
    }
    HRESULT STDMETHODCALLTYPE Next(ULONG count, Item* out, ULONG* fetched) override {
        // Without fetched the caller could not tell how many of several items arrived, so it may
        // be null only for a count of 0 or 1.
        if (!out || (count > 1 && !fetched)) return E_POINTER;
        ULONG n = 0;
        while (n < count && pos_ < items_.size()) {
            out[n] = items_[pos_++];
            UnknownOf(out[n])->AddRef();
            ++n;
        }
        if (fetched) *fetched = n;
        // With 3 items and pos_ at 2, Next(5) hands out one item, sets fetched to 1 and returns
        // S_FALSE.
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
        size_t left = items_.size() - pos_;
        // Stops at the end: with 3 items and pos_ at 1, Skip(5) moves pos_ to 3 and returns
        // S_FALSE.
        pos_ += count < left ? count : left;
        return count <= left ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Reset() override {
        pos_ = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(Itf** copy) override {
        if (!copy) return E_POINTER;
        // The copy's constructor takes references of its own, so either enumerator can go first.
        auto* e = new (std::nothrow) Enumerator(items_);
        if (!e) return E_OUTOFMEMORY;
        e->pos_ = pos_;
        *copy = e;
        return S_OK;
    }

private:
    friend RefCounted<Enumerator, 1, Itf>;
    ~Enumerator() {
        for (Item& c : items_) UnknownOf(c)->Release();
    }
    std::vector<Item> items_;
    size_t pos_ = 0;
};

using ConnectionEnum = Enumerator<IEnumConnections, CONNECTDATA, IID_IEnumConnections>;
using PointEnum = Enumerator<IEnumConnectionPoints, IConnectionPoint*, IID_IEnumConnectionPoints>;

}  // namespace

// The owner is kept without a reference: the point lives inside it, and a counted pointer back
// would keep the owner alive for good.
ConnectionPoint::ConnectionPoint(IUnknown* owner, REFIID iid, ULONG adviseLimit)
    : owner_(owner), iid_(iid), limit_(adviseLimit) {}

ConnectionPoint::~ConnectionPoint() { UnadviseAll(); }

HRESULT ConnectionPoint::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    // Only the point's own interfaces are answered; the owner's are reached through
    // GetConnectionPointContainer.
    if (riid == IID_IUnknown || riid == IID_IConnectionPoint) {
        *object = static_cast<IConnectionPoint*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG ConnectionPoint::AddRef() { return owner_->AddRef(); }
ULONG ConnectionPoint::Release() { return owner_->Release(); }

HRESULT ConnectionPoint::GetConnectionInterface(IID* iid) {
    if (!iid) return E_POINTER;
    *iid = iid_;
    return S_OK;
}

HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
    if (!container) return E_POINTER;
    return owner_->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(container));
}

HRESULT ConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
    if (!cookie) return E_POINTER;
    *cookie = 0;
    if (!sink) return E_POINTER;
    // With a limit of 1, a second Advise fails until the first sink is unadvised.
    if (limit_ && sinks_.size() >= limit_) return CONNECT_E_ADVISELIMIT;
    void* p = nullptr;
    if (FAILED(sink->QueryInterface(iid_, &p)) || !p) return CONNECT_E_CANNOTCONNECT;
    // The reference QueryInterface returned becomes the list's own, so there is no AddRef here.
    // Cookies count up and are not reused after Unadvise: connect, disconnect, connect gives 1,
    // then 2.
    sinks_.push_back({nextCookie_, static_cast<IUnknown*>(p)});
    *cookie = nextCookie_++;
    return S_OK;
}

HRESULT ConnectionPoint::Unadvise(DWORD cookie) {
    for (auto it = sinks_.begin(); it != sinks_.end(); ++it) {
        if (it->cookie == cookie) {
            IUnknown* sink = it->unknown;
            sinks_.erase(it);
            sink->Release();  // after the erase: the release may call back into us
            return S_OK;
        }
    }
    return CONNECT_E_NOCONNECTION;
}

HRESULT ConnectionPoint::EnumConnections(IEnumConnections** connections) {
    if (!connections) return E_POINTER;
    std::vector<CONNECTDATA> items;
    for (const Sink& s : sinks_) items.push_back({s.unknown, s.cookie});
    *connections = new (std::nothrow) ConnectionEnum(std::move(items));
    return *connections ? S_OK : E_OUTOFMEMORY;
}

void ConnectionPoint::UnadviseAll() {
    std::vector<Sink> sinks;
    // The list is emptied before any release, so a sink that calls back while being released finds
    // no connections and cannot be released twice.
    sinks.swap(sinks_);
    for (Sink& s : sinks) s.unknown->Release();
}

void ConnectionPoint::Fire(DISPID id, const VARIANT* args, UINT count) {
    if (count && !args) return;
    if (sinks_.empty()) return;
    // A sink may unadvise (itself or others) while it runs: call a held snapshot.
    // Events fire at every paint: the usual few sinks and arguments stay on the stack.
    constexpr size_t kInline = 8;
    IUnknown* inlineTargets[kInline];
    VARIANT inlineWork[kInline];
    std::vector<IUnknown*> moreTargets;
    std::vector<VARIANT> moreWork;
    IUnknown** targets = inlineTargets;
    VARIANT* work = inlineWork;
    // The count is fixed here: a sink added during the event waits for the next one, and a sink
    // removed during it is still called this time.
    const size_t n = sinks_.size();
    if (n > kInline) {
        moreTargets.resize(n);
        targets = moreTargets.data();
    }
    if (count > kInline) {
        moreWork.resize(count);
        work = moreWork.data();
    }
    for (size_t i = 0; i < n; ++i) {
        targets[i] = sinks_[i].unknown;
        targets[i]->AddRef();
    }
    for (size_t t = 0; t < n; ++t) {
        // Each sink gets its own copy of the array, in reverse (by-reference pointers stay shared).
        for (UINT i = 0; i < count; ++i) work[i] = args[count - 1 - i];
        DISPPARAMS params{count ? work : nullptr, nullptr, count, 0};
        auto* sink = static_cast<IDispatch*>(targets[t]);  // an event interface is a dispatch interface
        VARIANT result;
        VariantInit(&result);
        try {
            sink->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
        } catch (...) {}
        VariantClear(&result);
    }
    // The snapshot's references are dropped only after the last call, so no target can vanish
    // while later ones run.
    for (size_t t = 0; t < n; ++t) targets[t]->Release();
}

HRESULT FindConnectionPoint(std::span<ConnectionPoint* const> points, REFIID riid, IConnectionPoint** point) {
    if (!point) return E_POINTER;
    *point = nullptr;
    for (ConnectionPoint* p : points) {
        if (p && IsEqualGUID(p->Iid(), riid)) {
            // This counts on the owner; the caller's Release of the point gives it back.
            p->AddRef();
            *point = p;
            return S_OK;
        }
    }
    return CONNECT_E_NOCONNECTION;
}

HRESULT EnumConnectionPoints(std::span<ConnectionPoint* const> points, IEnumConnectionPoints** result) {
    if (!result) return E_POINTER;
    std::vector<IConnectionPoint*> items;
    for (ConnectionPoint* p : points)
        if (p) items.push_back(p);
    *result = new (std::nothrow) PointEnum(std::move(items));
    return *result ? S_OK : E_OUTOFMEMORY;
}

}  // namespace orvo::com
