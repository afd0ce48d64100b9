// The owning types every COM client and server uses: references, strings and
// VARIANTs are given back exactly once, whatever path leaves the scope.
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/com/bstr.h"
#include "platform/com/comptr.h"
#include "platform/com/guard.h"
#include "platform/com/query_table.h"
#include "platform/com/variant.h"

using namespace orvo::com;

namespace {

extern const IID IID_IFirst;
extern const IID IID_ISecond;
const IID IID_IFirst = {0x1c0a0001, 0x2b3c, 0x4d5e, {1, 2, 3, 4, 5, 6, 7, 8}};
const IID IID_ISecond = {0x1c0a0002, 0x2b3c, 0x4d5e, {1, 2, 3, 4, 5, 6, 7, 8}};

struct IFirst : IUnknown {
    virtual int First() = 0;
};
struct ISecond : IUnknown {
    virtual int Second() = 0;
};

// Counts its references from the outside; never deletes itself.
class Counted final : public IFirst, public ISecond {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        // The order matters: the first row also answers IUnknown, so every such query gives the
        // same pointer. Moving the rows would change the object's identity.
        static const QueryRow kRows[] = {Row<Counted, IFirst>(IID_IFirst), Row<Counted, ISecond>(IID_ISecond)};
        return QueryTable(this, kRows, riid, object);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    int First() override { return 1; }
    int Second() override { return 2; }
    // Starts at 0 instead of 1, so the number is exactly the references taken by the owners under
    // test.
    ULONG refs = 0;
};

}  // namespace

// Connects the interface type with its id; a.As(second) below passes no id of its own.
ORVO_INTERFACE_IID(IFirst, IID_IFirst);
ORVO_INTERFACE_IID(ISecond, IID_ISecond);

TEST(ComOwners, ComPtrReleasesOnEveryPathAndHandsOverOnDetach) {
    Counted obj;
    {
        ComPtr<IFirst> a(static_cast<IFirst*>(&obj));
        // The copy adds a reference, giving 2; the move that follows passes it on and leaves the
        // count unchanged.
        ComPtr<IFirst> b = a;
        EXPECT_EQ(obj.refs, 2u);
        ComPtr<IFirst> c = std::move(b);
        EXPECT_FALSE(b);
        EXPECT_EQ(obj.refs, 2u);
        ComPtr<ISecond> second;
        ASSERT_EQ(a.As(second), S_OK);
        EXPECT_EQ(second->Second(), 2);
        // Held by a, c and second. Emptying c drops it to 2, and the end of the scope releases the
        // other two.
        EXPECT_EQ(obj.refs, 3u);
        *c.Put() = nullptr;  // an [out] parameter releases what was held first
        EXPECT_EQ(obj.refs, 2u);
    }
    EXPECT_EQ(obj.refs, 0u);
    ComPtr<IFirst> d(static_cast<IFirst*>(&obj));
    // Gives up the pointer without releasing it, so the count stays at 1 and raw now carries that
    // reference.
    IFirst* raw = d.Detach();
    EXPECT_EQ(obj.refs, 1u);
    // Takes over the existing reference without adding one. If it added one, the count after Reset
    // would be 1.
    d.Attach(raw);
    d.Reset();
    EXPECT_EQ(obj.refs, 0u);
}

TEST(ComOwners, QueryTableAnswersListedInterfacesAndIdentity) {
    Counted obj;
    void* p = nullptr;
    struct Case {
        const IID* iid;
        // The two bases have their own addresses inside the object, so the expected pointers are
        // cast to the right base before they become void*.
        void* expect;
        HRESULT hr;
    } cases[] = {
        {&IID_IFirst, static_cast<IFirst*>(&obj), S_OK},
        {&IID_ISecond, static_cast<ISecond*>(&obj), S_OK},
        {&IID_IUnknown, static_cast<IFirst*>(&obj), S_OK},  // the first row is the identity
        {&IID_IClassFactory, nullptr, E_NOINTERFACE},
    };
    for (const Case& c : cases) {
        // A non-null start value proves that a refused query really writes null.
        p = reinterpret_cast<void*>(1);
        EXPECT_EQ(obj.QueryInterface(*c.iid, &p), c.hr);
        EXPECT_EQ(p, c.expect);
    }
    // Three of the four queries succeeded and each added one reference; the refused one added
    // none.
    EXPECT_EQ(obj.refs, 3u);
    EXPECT_EQ(obj.QueryInterface(IID_IFirst, nullptr), E_POINTER);
}

TEST(ComOwners, BstrOwnsCopiesAndOutParameters) {
    Bstr a(u"Kivra");
    EXPECT_EQ(a.Length(), 5u);
    Bstr b = a;
    // Different addresses show that each Bstr has its own text, so each may free it.
    EXPECT_NE(a.Get(), b.Get());
    EXPECT_EQ(b.View(), u"Kivra");
    *b.Put() = SysAllocString(u"x");  // the old text is freed (ASan sees a leak otherwise)
    EXPECT_EQ(b.Str(), u"x");
    // After Detach the string belongs to the test, which has to free it.
    BSTR raw = b.Detach();
    EXPECT_EQ(b.Get(), nullptr);
    SysFreeString(raw);
    // A Bstr without text still gives a usable empty view.
    EXPECT_EQ(Bstr().View(), u"");
    EXPECT_EQ(Bstr::FromLatin1("\xe9t\xe9").Str(), u"\u00e9t\u00e9");
    EXPECT_EQ(Bstr::Copy(a.Get()).View(), u"Kivra");
}

TEST(ComOwners, AnsiTakesTheAnsiPageAndNullAsEmpty) {
    EXPECT_EQ(orvo::com::Ansi(nullptr), "");
    EXPECT_EQ(orvo::com::Ansi(Bstr(u"").Get()), "");
    // The length 3 is passed explicitly; without it the literal would end at the embedded null and
    // give just "A".
    const Bstr text(std::u16string(u"A\0B", 3));  // a BSTR may hold a null; the length counts
    EXPECT_EQ(orvo::com::Ansi(text.Get()), std::string("A\0B", 3));
    EXPECT_EQ(orvo::com::Ansi(Bstr(u"\u00e9").Get()), "\xe9");  // the same byte in 1252 and 1250
    EXPECT_EQ(orvo::com::Ansi(Bstr(u"\u4e2d").Get()), "?");     // no ANSI page holds it
}

TEST(ComOwners, VariantClearsBeforeReuseAndCopiesDeep) {
    Variant text(std::u16string_view(u"abc"));
    ASSERT_EQ(text.vt, VT_BSTR);
    Variant copy = text;
    EXPECT_NE(copy.bstrVal, text.bstrVal);
    // Put releases the copied string first and hands out an empty slot, so a callee can write into
    // it without leaking.
    VARIANT* out = copy.Put();
    EXPECT_EQ(out->vt, VT_EMPTY);
    Variant flag(true);
    // Automation's true is -1, not 1, so the bool must be translated and not merely widened.
    EXPECT_EQ(flag.boolVal, VARIANT_TRUE);
    VARIANT handed = text.Detach();
    EXPECT_EQ(text.vt, VT_EMPTY);
    Variant back;
    // Attach takes the string and empties its source. From here only back owns it, and handed
    // needs no clearing.
    back.Attach(handed);
    EXPECT_EQ(handed.vt, VT_EMPTY);
    EXPECT_EQ(std::u16string_view(back.bstrVal), u"abc");
}

TEST(ComOwners, GuardTurnsExceptionsIntoResults) {
    // Each case throws a different type: two standard exceptions with their own result codes, a
    // general one, and an int that has no std::exception base.
    struct Case {
        void (*thrower)();
        HRESULT hr;
    } cases[] = {
        {[] { throw std::bad_alloc(); }, E_OUTOFMEMORY},
        {[] { throw std::invalid_argument("x"); }, E_INVALIDARG},
        {[] { throw std::runtime_error("x"); }, E_UNEXPECTED},
        {[] { throw 42; }, E_UNEXPECTED},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Guard([&]() -> HRESULT {
                      c.thrower();
                      return S_OK;
                  }),
                  c.hr);
    // S_FALSE is a success code other than S_OK and must pass through unchanged.
    EXPECT_EQ(Guard([] { return S_FALSE; }), S_FALSE);
}
