// OrvoTest.Calc: an in-process server exercising activation, dispatch tables,
// events, error information and registration.
#include <atomic>
#include <map>
#include <string>

#include "platform/com/query_table.h"
#include "platform/com/server_module.h"
#include "platform/com/unknown_impl.h"
#include "platform/com/testserver/calc.h"

using namespace orvo::com;

namespace {

// Each row ties a dispatch id, name and call kind to an ICalc method. Parameters stand in the
// order of the C++ arguments, with the return value last. Value and Title each have two rows under
// one id, told apart by get or put. A change to a method's signature needs the same change here;
// OrvoTestValidateTables checks the table.
const DispMember kCalcMembers[] = {
    {kCalcValue, "Value", DISPATCH_PROPERTYGET, Bind<&ICalc::get_Value>, {RetVal("value", VT_I4)}},
    {kCalcValue, "Value", DISPATCH_PROPERTYPUT, Bind<&ICalc::put_Value>, {In("value", VT_I4)}},
    {kCalcAdd,
     "Add",
     DISPATCH_METHOD,
     Bind<&ICalc::Add>,
     {In("a", VT_I4), In("b", VT_I4).Default(10), RetVal("sum", VT_I4)}},
    {kCalcDescribe,
     "Describe",
     DISPATCH_METHOD,
     Bind<&ICalc::Describe>,
     {In("text", VT_BSTR), In("Times", VT_I2).Default(1), In("Extra", VT_VARIANT).Optional(),
      RetVal("result", VT_BSTR)}},
    {kCalcSwap, "Swap", DISPATCH_METHOD, Bind<&ICalc::Swap>, {InOut("a", VT_I4), InOut("b", VT_I4)}},
    {kCalcFail, "Fail", DISPATCH_METHOD, Bind<&ICalc::Fail>, {In("why", VT_BSTR)}},
    {kCalcNotify, "Notify", DISPATCH_METHOD, Bind<&ICalc::Notify>, {RetVal("cancelled", VT_BOOL)}},
    {kCalcRange, "Range", DISPATCH_METHOD, Bind<&ICalc::Range>, {In("count", VT_I4), Out("values", VT_ARRAY | VT_I4)}},
    {kCalcTitle,
     "Title",
     DISPATCH_PROPERTYGET,
     Bind<&ICalc::get_Title>,
     {In("Index", VT_I4), RetVal("value", VT_BSTR)}},
    {kCalcTitle, "Title", DISPATCH_PROPERTYPUT, Bind<&ICalc::put_Title>, {In("Index", VT_I4), In("value", VT_BSTR)}},
};
const DispTable kCalcTable{"ICalc", &IID_ICalc, kCalcMembers, "ICalc Interface"};

// The binding is empty because an event goes out to connected sinks and is never invoked on Calc.
// The parameter order must match the arguments Notify passes to FireEvent.
const DispMember kCalcEventMembers[] = {
    {kCalcEventChanged, "Changed", DISPATCH_METHOD, {}, {In("Value", VT_I4), InOut("Cancel", VT_BOOL)}},
};
const DispTable kCalcEventsTable{"_ICalcEvents", &DIID__ICalcEvents, kCalcEventMembers};

// The test object serves direct ICalc calls, late-bound calls through kCalcTable, and one event
// source. All interfaces share a single reference count, and each instance holds a lock on the
// module while it lives.
class Calc final : public DispatchImpl<ICalc, kCalcTable>, public IConnectionPointContainer, public ISupportErrorInfo {
public:
    Calc();
    static HRESULT Create(REFIID riid, void** object) { return CreateQueried<Calc>(riid, object); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        // IDispatch is answered through the ICalc base, which derives from it, so both requests
        // reach the same dispatch implementation.
        static const QueryRow kRows[] = {Row<Calc, ICalc>(IID_ICalc), Row<Calc, ICalc>(IID_IDispatch),
                                         Row<Calc, IConnectionPointContainer>(IID_IConnectionPointContainer),
                                         Row<Calc, ISupportErrorInfo>(IID_ISupportErrorInfo)};
        return QueryTable(this, kRows, riid, object);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The result is kept in a local because refs_ must not be read once the object has been
        // deleted.
        ULONG n = --refs_;
        if (n == 0) {
            // With the count at 1, an AddRef and Release pair during destruction goes 1, 2, 1.
            // From 0 it would go 0, 1, 0 and delete the object a second time.
            refs_ = 1;  // sinks released during destruction may call back
            delete this;
        }
        return n;
    }

    HRESULT STDMETHODCALLTYPE get_Value(LONG* value) override {
        if (!value) return E_POINTER;
        *value = value_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Value(LONG value) override {
        value_ = value;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Add(LONG a, LONG b, LONG* sum) override {
        if (!sum) return E_POINTER;
        *sum = a + b;
        return S_OK;
    }
    // Builds a text that shows what arrived: "ab" twice with no extra gives "abab|missing", and an
    // extra of type VT_BSTR (8) ends in "|vt8". Only the last digit of the type is shown, so
    // VT_UI1 (17) gives "vt7". A count of zero or less leaves just the part from the bar on.
    HRESULT STDMETHODCALLTYPE Describe(BSTR text, SHORT times, VARIANT extra, BSTR* result) override {
        if (!result) return E_POINTER;
        std::u16string s;
        for (SHORT i = 0; i < times; ++i) s += text ? text : u"(null)";
        s += u"|";
        // By Automation convention an omitted optional argument arrives as VT_ERROR holding
        // DISP_E_PARAMNOTFOUND, which differs from an empty VARIANT.
        if (extra.vt == VT_ERROR && extra.scode == DISP_E_PARAMNOTFOUND) s += u"missing";
        else s += std::u16string(u"vt") + char16_t(u'0' + extra.vt % 10);
        *result = SysAllocStringLen(s.data(), UINT(s.size()));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Swap(LONG* a, LONG* b) override {
        if (!a || !b) return E_POINTER;
        std::swap(*a, *b);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Fail(BSTR why) override {
        std::u16string text = u"Bad: ";
        if (why) text += why;
        // The HRESULT from ReportError is passed straight back, so the caller gets the failure
        // code together with the error information. A null reason leaves just the prefix.
        return ReportError(DISP_E_EXCEPTION, u"OrvoTest.Calc.1", text.c_str());
    }
    HRESULT STDMETHODCALLTYPE Notify(VARIANT_BOOL* cancelled) override {
        if (!cancelled) return E_POINTER;
        // Starts as false, so Notify reports no cancellation when no sink is connected or none
        // changes the flag.
        VARIANT_BOOL cancel = VARIANT_FALSE;
        FireEvent(events_, kCalcEventsTable, kCalcEventChanged, value_, &cancel);
        *cancelled = cancel;
        return S_OK;
    }
    // Returns a new zero-based array, so a count of 3 gives 0, 1, 2 and a count of 0 gives an
    // empty array rather than null. The caller owns the result.
    HRESULT STDMETHODCALLTYPE Range(LONG count, SAFEARRAY** values) override {
        if (!values) return E_POINTER;
        if (count < 0) return E_INVALIDARG;
        SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 0, ULONG(count));
        if (!array) return E_OUTOFMEMORY;
        LONG* data = nullptr;
        SafeArrayAccessData(array, reinterpret_cast<void**>(&data));
        for (LONG i = 0; i < count; ++i) data[i] = i;
        SafeArrayUnaccessData(array);
        // The caller's earlier array is released only once the new one is complete, so a failed
        // allocation leaves it untouched. On entry *values must therefore be null or a valid
        // array.
        if (*values) SafeArrayDestroy(*values);
        *values = array;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Title(LONG index, BSTR* title) override {
        if (!title) return E_POINTER;
        // Uses find because operator[] would add an entry on a mere read. An index never set
        // yields a null BSTR with S_OK, which Automation treats as an empty string.
        auto it = titles_.find(index);
        *title = it == titles_.end() ? nullptr : SysAllocString(it->second.c_str());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Title(LONG index, BSTR title) override {
        // The text is copied into the map, so the caller keeps ownership of title. Null is stored
        // as an empty string.
        titles_[index] = title ? title : u"";
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** points) override {
        ConnectionPoint* list[] = {&events_};
        // The qualification is needed: inside the class the plain name finds this member, not the
        // helper in the namespace.
        return orvo::com::EnumConnectionPoints(list, points);
    }
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID riid, IConnectionPoint** point) override {
        ConnectionPoint* list[] = {&events_};
        return orvo::com::FindConnectionPoint(list, riid, point);
    }
    HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID riid) override {
        return riid == IID_ICalc ? S_OK : S_FALSE;
    }

private:
    ~Calc();
    std::atomic<ULONG> refs_{0};
    LONG value_ = 0;
    std::map<LONG, std::u16string> titles_;
    // Declared last and so destroyed first, which means value_ and titles_ still exist while the
    // connection point goes away.
    ConnectionPoint events_{static_cast<IConnectionPointContainer*>(this), DIID__ICalcEvents};
};

const ServerClass kClasses[] = {{&CLSID_OrvoTestCalc, &Calc::Create}};
// constinit guarantees initialization at compile time, so the module is ready before any dynamic
// initializer or exported call can use it.
constinit ServerModule gModule{kClasses};

// Paired with the unlock in the destructor, this lets gModule know that an object still needs the
// library's code.
Calc::Calc() { gModule.Lock(); }
Calc::~Calc() { gModule.Unlock(); }

// The same script serves registration and removal. NoRemove protects the CLSID key shared with
// other classes, while ForceRemove clears this class's own key before writing it. The identifiers
// are spelled out as text and must stay equal to CLSID_OrvoTestCalc and LIBID_OrvoTestLib.
const char kScript[] = R"(HKCR
{
    OrvoTest.Calc.1 = s 'Calc Class'
    {
        CLSID = s '{5B2C9E10-6A31-4F0B-9C55-0D7E2A11C001}'
    }
    OrvoTest.Calc = s 'Calc Class'
    {
        CLSID = s '{5B2C9E10-6A31-4F0B-9C55-0D7E2A11C001}'
        CurVer = s 'OrvoTest.Calc.1'
    }
    NoRemove CLSID
    {
        ForceRemove {5B2C9E10-6A31-4F0B-9C55-0D7E2A11C001} = s 'Calc Class'
        {
            ProgID = s 'OrvoTest.Calc.1'
            VersionIndependentProgID = s 'OrvoTest.Calc'
            ForceRemove 'Programmable'
            InprocServer32 = s '%MODULE%'
            {
                val ThreadingModel = s 'Apartment'
            }
            'TypeLib' = s '{5B2C9E10-6A31-4F0B-9C55-0D7E2A11C004}'
        }
    }
}
)";

// Looks up the module by the address of a function inside it, which finds this library's file and
// not the host program's.
std::string ModulePath() { return ModuleFileOf(reinterpret_cast<const void*>(&ModulePath)); }

const TypeLibInterface kInterfaces[] = {{&IID_ICalc, "ICalc"}, {&DIID__ICalcEvents, "_ICalcEvents"}};

// Passes on the character pointer of path, so callers keep that string alive while they use the
// entries. The final 2 is the number of rows in kInterfaces.
TypeLibEntries LibEntries(const std::string& path) {
    return {LIBID_OrvoTestLib, 1, 0, 0, "OrvoTest 1.0 Type Library", path.c_str(), nullptr, 0, kInterfaces, 2};
}

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid,
                                                                            void** object) {
    return gModule.GetClassObject(clsid, riid, object);
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() { return gModule.CanUnloadNow(); }

extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer() {
    std::string path = ModulePath();
    // The script comes first because it creates the class key under which the categories are then
    // recorded. The first failure is returned and later steps are skipped.
    HRESULT hr = RunRegistrationScript(kScript, true, path.c_str());
    if (FAILED(hr)) return hr;
    const CATID cats[] = {CATID_SafeForScripting, CATID_SafeForInitializing};
    hr = RegisterClassImplCategories(CLSID_OrvoTestCalc, 2, cats);
    if (FAILED(hr)) return hr;
    return RegisterTypeLibEntries(LibEntries(path));
}

extern "C" __attribute__((visibility("default"))) HRESULT DllUnregisterServer() {
    std::string path = ModulePath();
    // Results are ignored so that an entry already gone does not keep the remaining ones from
    // being removed.
    RunRegistrationScript(kScript, false, path.c_str());
    const CATID cats[] = {CATID_SafeForScripting, CATID_SafeForInitializing};
    UnRegisterClassImplCategories(CLSID_OrvoTestCalc, 2, cats);
    UnRegisterTypeLibEntries(LibEntries(path));
    return S_OK;
}

// For the tests: whether the table matches its bindings.
extern "C" __attribute__((visibility("default"))) const char* OrvoTestValidateTables() {
    // Static so that the returned pointer outlives the call; the next call overwrites the text. An
    // empty string means that neither table has a problem, and the events table is checked only
    // when the first one passes.
    static std::string problem;
    problem = ValidateTable(kCalcTable);
    if (problem.empty()) problem = ValidateTable(kCalcEventsTable);
    return problem.c_str();
}
