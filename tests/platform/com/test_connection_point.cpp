/*
 * Exercises connection points on their own, with no registry and no loaded server. Owner embeds a
 * point limited to two connections and hands it out through the container interface; sinks are
 * then advised, called and removed, and the reference counts show who still holds whom. The first
 * test fires a dispatch event described by a table, the second visits sinks of a plain interface.
 * The objects live on the stack and their Release deletes nothing, so connections must be gone
 * before their sinks are.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/com/com.h"

using namespace orvo::com;

namespace {

const IID DIID_Events = {0x2F6B71A0, 0x1C0D, 0x4E4B, {0x8A, 0x41, 0x5D, 0x93, 0x0B, 0x6E, 0x71, 0x02}};

// The empty braces stand where a bound handler could go: this table describes the event for
// FireEvent, and the sinks read the raw arguments themselves.
const DispMember kEventMembers[] = {
    {31, "KeyDown", DISPATCH_METHOD, {}, {InOut("KeyCode", VT_I2), In("Shift", VT_I2)}},
};
const DispTable kEvents{"_IEvents", &DIID_Events, kEventMembers};

class Owner final : public IConnectionPointContainer {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (riid == IID_IUnknown || riid == IID_IConnectionPointContainer) {
            *object = static_cast<IConnectionPointContainer*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** e) override {
        // The helpers work on a list of points, so the single one is wrapped in an array. Its type
        // is the class ConnectionPoint, not the interface.
        ConnectionPoint* list[] = {&point};
        return orvo::com::EnumConnectionPoints(list, e);
    }
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID riid, IConnectionPoint** cp) override {
        ConnectionPoint* list[] = {&point};
        return orvo::com::FindConnectionPoint(list, riid, cp);
    }
    ULONG refs = 1;
    // The point keeps its owner for GetConnectionPointContainer, and the 2 is the most connections
    // it accepts.
    ConnectionPoint point{this, DIID_Events, 2};
};

// A raw sink: records calls and may unadvise a connection while being called.
class Sink final : public IDispatch {
public:
    Sink(bool answersEvents, std::vector<int>* log, int id) : answers_(answersEvents), log_(log), id_(id) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        // With answers_ false the sink is still a valid IUnknown but refuses the event interface,
        // which is what makes Advise turn it down.
        if (riid == IID_IUnknown || (answers_ && riid == DIID_Events)) {
            *object = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT*, EXCEPINFO*, UINT*) override {
        // KeyDown(KeyCode, Shift): rgvarg[1] is KeyCode by reference, rgvarg[0] Shift.
        log_->push_back(id_ * 1000 + *p->rgvarg[1].piVal * 10 + p->rgvarg[0].iVal);
        *p->rgvarg[1].piVal = 0;  // swallow the key for later sinks
        // Runs in the middle of an event, so the point's list of connections changes while it is
        // being fired.
        if (unadviseFrom) unadviseFrom->Unadvise(unadviseCookie);
        return E_FAIL;  // results are ignored
    }
    ULONG refs = 1;
    IConnectionPoint* unadviseFrom = nullptr;
    DWORD unadviseCookie = 0;

private:
    bool answers_;
    std::vector<int>* log_;
    int id_;
};

// Covers the refusals of Advise first, then an event during which a sink is removed, and last the
// return of the references.
TEST(ConnectionPoint, AdviseRulesAndFiringInOrderWithSharedReferences) {
    Owner owner;
    std::vector<int> log;
    Sink first(true, &log, 1), second(true, &log, 2), third(true, &log, 3), stranger(false, &log, 9);
    IConnectionPoint* cp = nullptr;
    ASSERT_EQ(owner.FindConnectionPoint(DIID_Events, &cp), S_OK);
    IConnectionPointContainer* back = nullptr;
    ASSERT_EQ(cp->GetConnectionPointContainer(&back), S_OK);
    EXPECT_EQ(back, &owner);
    // GetConnectionPointContainer gave out a reference to the owner; kept, it would break the
    // final count of 1.
    back->Release();

    DWORD c1 = 0, c2 = 0, c3 = 0;
    EXPECT_EQ(cp->Advise(&stranger, &c1), CONNECT_E_CANNOTCONNECT);
    EXPECT_EQ(cp->Advise(nullptr, &c1), E_POINTER);
    EXPECT_EQ(cp->Advise(&first, nullptr), E_POINTER);
    ASSERT_EQ(cp->Advise(&first, &c1), S_OK);
    ASSERT_EQ(cp->Advise(&second, &c2), S_OK);
    EXPECT_EQ(cp->Advise(&third, &c3), CONNECT_E_ADVISELIMIT);  // this point allows two

    // The first sink removes the second while the event runs: the second still gets this one.
    first.unadviseFrom = cp;
    first.unadviseCookie = c2;
    SHORT key = 7;
    // The key goes in as a pointer because KeyCode is declared InOut, while the shift goes by
    // value. The second sink finds the key already 0 and logs 2000 + 0 + 1 = 2001.
    FireEvent(owner.point, kEvents, 31, &key, SHORT(1));
    EXPECT_EQ(log, (std::vector<int>{1071, 2001}));  // the second saw the key the first swallowed
    EXPECT_EQ(key, 0);
    // Although it was still called, the second sink is back to the test's own reference: neither
    // the connection nor the firing holds it any more.
    EXPECT_EQ(second.refs, 1u);
    EXPECT_EQ(owner.point.ConnectionCount(), 1u);

    first.unadviseFrom = nullptr;
    owner.point.UnadviseAll();
    EXPECT_EQ(first.refs, 1u);
    // UnadviseAll has used up the cookie as well.
    EXPECT_EQ(cp->Unadvise(c1), CONNECT_E_NOCONNECTION);
    cp->Release();
    EXPECT_EQ(owner.refs, 1u);
}

}  // namespace

namespace {

// Gives a fixed answer to edit requests and records the changes it is told of, so a test can have
// one sink agree and another refuse.
class NotifySink final : public IPropertyNotifySink {
public:
    explicit NotifySink(HRESULT answer) : answer_(answer) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (riid == IID_IUnknown || riid == IID_IPropertyNotifySink) {
            *object = static_cast<IPropertyNotifySink*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE OnChanged(DISPID id) override {
        changed.push_back(id);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnRequestEdit(DISPID) override { return answer_; }
    ULONG refs = 1;
    std::vector<DISPID> changed;

private:
    HRESULT answer_;
};

TEST(ConnectionPoint, NonDispatchSinksAreVisitedInOrder) {
    NotifySink agrees(S_OK), refuses(S_FALSE);  // outlive the point, which releases them
    Owner owner;
    // A point of its own, apart from the one inside owner, and made without a limit on
    // connections.
    ConnectionPoint notify(static_cast<IUnknown*>(&owner), IID_IPropertyNotifySink);
    DWORD c1 = 0, c2 = 0;
    ASSERT_EQ(notify.Advise(&agrees, &c1), S_OK);
    ASSERT_EQ(notify.Advise(&refuses, &c2), S_OK);
    bool allowed = true;
    notify.ForEachSink<IPropertyNotifySink>([&](IPropertyNotifySink* s) {
        // The callback cannot stop the walk, so a refusal is noted in a flag that later sinks do
        // not reset.
        if (s->OnRequestEdit(DISPID_BACKCOLOR) == S_FALSE) allowed = false;
    });
    EXPECT_FALSE(allowed);
    notify.ForEachSink<IPropertyNotifySink>([](IPropertyNotifySink* s) { s->OnChanged(DISPID_FORECOLOR); });
    EXPECT_EQ(agrees.changed, std::vector<DISPID>{DISPID_FORECOLOR});
    // Having refused an edit does not cost a sink its later notifications.
    EXPECT_EQ(refuses.changed, std::vector<DISPID>{DISPID_FORECOLOR});
    // One reference is the test's and one the connection's, so the two walks have left none
    // behind.
    EXPECT_EQ(agrees.refs, 2u);
}

}  // namespace
