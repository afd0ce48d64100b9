/*
 * Takes a real in-process server library through its whole life: registration by its own exports,
 * class look-up, creation, calls through IDispatch, events, errors, unloading and removal.
 * CallExport opens and closes the library by itself, so the later checks on whether it is loaded
 * concern what COM holds. Call, I4, Str and Ref build the argument lists, while Sink receives the
 * server's events through a dispatch table of its own. Within a test the steps build on one
 * another: registration comes before creation, and references must be released before the library
 * can be expected to go.
 */
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "com_fixture.h"
#include "platform/com/testserver/calc.h"

using namespace orvo::com;

namespace {

#ifndef ORVO_COM_TESTSERVER
#error "the test server's path comes from tests/platform/com/testserver/CMakeLists.txt"
#endif
// The same path serves for loading the library directly, for asking COM whether it is loaded, and
// for registering a class it does not serve.
const char kServer[] = ORVO_COM_TESTSERVER;

// An event sink as a client writes it: its own table bound to its handlers.
class Sink final : public IDispatch {
public:
    // The journal is borrowed, so it has to outlive the connections made with this sink.
    explicit Sink(std::vector<std::string>* journal, const char* name, bool cancel)
        : journal_(journal), name_(name), cancel_(cancel) {}
    HRESULT Changed(LONG value, VARIANT_BOOL* cancel) {
        // The entry shows Cancel as it arrived, before this sink's own change on the next line. A
        // sink that cancels first therefore logs "first:77", and the one after it logs
        // "second:77:cancelled".
        journal_->push_back(std::string(name_) + ":" + std::to_string(value) + (*cancel ? ":cancelled" : ""));
        if (cancel_) *cancel = VARIANT_TRUE;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        // The event interface is a dispatch interface without methods of its own, so the one
        // IDispatch pointer answers for the three ids.
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == DIID__ICalcEvents) {
            *object = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    // The sinks live on the test's stack, so reaching zero deletes nothing. The count is there for
    // the test to read.
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
        *n = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        return TableGetIDsOfNames(Table(), riid, names, count, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO* info, UINT* argErr) override {
        return TableInvoke(Table(), this, id, riid, flags, params, result, info, argErr);
    }
    // The parameter types here must agree with the signature of Changed: VT_I4 by value for LONG,
    // and VT_BOOL by reference for the VARIANT_BOOL pointer that lets a handler write Cancel back.
    static const DispTable& Table() {
        static const DispMember members[] = {
            {kCalcEventChanged,
             "Changed",
             DISPATCH_METHOD,
             Bind<&Sink::Changed>,
             {In("Value", VT_I4), InOut("Cancel", VT_BOOL)}},
        };
        static const DispTable table{"_ICalcEvents", &DIID__ICalcEvents, members};
        return table;
    }
    // Starts at 1 for the test's own hold; a live connection adds one more.
    ULONG refs = 1;

private:
    std::vector<std::string>* journal_;
    const char* name_;
    bool cancel_;
};

class Activation : public ComRegistryTest {
protected:
    // Registers the server as a setup program would: load, call the export, unload.
    HRESULT CallExport(const char* name) {
        void* lib = dlopen(kServer, RTLD_NOW | RTLD_LOCAL);
        // A library that does not load and an export that is not found both come back as E_FAIL,
        // so a test sees one kind of failure.
        if (!lib) return E_FAIL;
        auto fn = reinterpret_cast<HRESULT (*)()>(dlsym(lib, name));
        // The export has to finish before dlclose, as its code may be unmapped by that call.
        HRESULT hr = fn ? fn() : E_FAIL;
        dlclose(lib);
        return hr;
    }
    static bool StillMapped() {
        // RTLD_NOLOAD yields a handle only when the library is already in the process. That handle
        // counts as a reference too, so it must be closed or the probe itself would keep the
        // library mapped.
        void* lib = dlopen(kServer, RTLD_NOW | RTLD_NOLOAD);
        if (lib) dlclose(lib);
        return lib != nullptr;
    }
    static HRESULT Call(IDispatch* d, DISPID id, WORD flags, std::vector<VARIANT> args, VARIANT* result = nullptr,
                        EXCEPINFO* info = nullptr) {
        // DISPPARAMS holds positional arguments last to first. Callers write them in natural
        // order, so {Str(u"ab"), Str(u"2")} is sent with "2" in slot 0 and "ab" in slot 1.
        std::vector<VARIANT> reversed(args.rbegin(), args.rend());
        DISPPARAMS p{reversed.empty() ? nullptr : reversed.data(), nullptr, UINT(reversed.size()), 0};
        HRESULT hr = d->Invoke(id, IID_NULL, 0x409, flags, &p, result, info, nullptr);
        // Call takes over what its arguments own, so a string made by Str must not be freed again
        // by the caller. Clearing a by-reference variant leaves its target alone, which is why
        // results written through Ref survive.
        for (VARIANT& v : reversed) VariantClear(&v);
        return hr;
    }
    static VARIANT I4(LONG v) {
        VARIANT x;
        VariantInit(&x);
        x.vt = VT_I4;
        x.lVal = v;
        return x;
    }
    // Allocates a string that someone must clear: Call does so for its arguments, other users do
    // it themselves.
    static VARIANT Str(const char16_t* s) {
        VARIANT x;
        VariantInit(&x);
        x.vt = VT_BSTR;
        x.bstrVal = SysAllocString(s);
        return x;
    }
    // Borrows the pointer, so the target must live until the call returns and its type must match
    // vt.
    static VARIANT Ref(VARTYPE vt, void* p) {
        VARIANT x;
        VariantInit(&x);
        x.vt = VARTYPE(VT_BYREF | vt);
        x.byref = p;
        return x;
    }
};

TEST_F(Activation, ServerTablesMatchTheirBindings) {
    void* lib = dlopen(kServer, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto validate = reinterpret_cast<const char* (*)()>(dlsym(lib, "OrvoTestValidateTables"));
    ASSERT_NE(validate, nullptr);
    // The returned text may lie inside the library, so it is compared before dlclose.
    EXPECT_STREQ(validate(), "");
    dlclose(lib);
}

// One long scenario in a fixed order. The objects and connections made here stay alive on purpose
// until the unload checks near the end, and a reference left over at any earlier step would make
// those checks fail.
TEST_F(Activation, CreatedByProgIdCalledByNameFiresEventsAndUnloads) {
    ASSERT_EQ(CallExport("DllRegisterServer"), S_OK);
    EXPECT_EQ(ReadHkcr("OrvoTest.Calc\\CurVer"), "OrvoTest.Calc.1");
    EXPECT_EQ(ReadHkcr("CLSID\\{5B2C9E10-6A31-4F0B-9C55-0D7E2A11C001}\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_TRUE(
        KeyExists("CLSID\\{5B2C9E10-6A31-4F0B-9C55-0D7E2A11C001}\\Implemented Categories\\"
                  "{7DD95801-9882-11CF-9FA9-00AA006C42C4}"));
    // Both entries must name the same file, since the server library is registered as the home of
    // its type library too.
    EXPECT_EQ(ReadHkcr("TypeLib\\{5B2C9E10-6A31-4F0B-9C55-0D7E2A11C004}\\1.0\\0\\linux"),
              ReadHkcr("CLSID\\{5B2C9E10-6A31-4F0B-9C55-0D7E2A11C001}\\InprocServer32"));

    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(u"orvotest.calc", &clsid), S_OK);  // key names are case-free
    EXPECT_TRUE(clsid == CLSID_OrvoTestCalc);
    LPOLESTR progId = nullptr;
    ASSERT_EQ(ProgIDFromCLSID(clsid, &progId), S_OK);
    // The look-up went in by the name without a version, but the way back gives the versioned one.
    EXPECT_EQ(std::u16string(progId), u"OrvoTest.Calc.1");
    // The string was allocated for the caller, who frees it with the COM task allocator.
    CoTaskMemFree(progId);

    IDispatch* calc = nullptr;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&calc)),
              S_OK);
    ASSERT_NE(calc, nullptr);
    EXPECT_TRUE(IsServerLoaded(kServer));

    // By name, as a late-bound client: Add(5) with b left to its default 10.
    VARIANT result;
    VariantInit(&result);
    VARIANT five = I4(5);
    // A late-bound client cannot tell a method from a property read, so it sends both flags. The
    // upper-case name shows that member names are matched without regard to case, and 5 plus the
    // default 10 gives 15.
    ASSERT_EQ(InvokeByName(calc, u"ADD", DISPATCH_METHOD | DISPATCH_PROPERTYGET, {&five, 1}, &result), S_OK);
    EXPECT_EQ(result.lVal, 15);
    EXPECT_EQ(InvokeByName(calc, u"Subtract", DISPATCH_METHOD, {}, &result), DISP_E_UNKNOWNNAME);
    // Named argument b:=1 with a positional.
    {
        // Named arguments come first in the array and pair up with the list of ids: slot 0 holds 1
        // for id 1, which is b, and slot 1 holds the positional a, 2. The sum is 3.
        std::vector<VARIANT> args = {I4(1), I4(2)};  // b (named), a
        DISPID named = 1;
        DISPPARAMS p{args.data(), &named, 2, 1};
        ASSERT_EQ(calc->Invoke(kCalcAdd, IID_NULL, 0, DISPATCH_METHOD, &p, &result, nullptr, nullptr), S_OK);
        EXPECT_EQ(result.lVal, 3);
    }
    // The count is passed as the text "2" and has to be converted to a number, after which "ab"
    // appears twice in the result.
    ASSERT_EQ(Call(calc, kCalcDescribe, DISPATCH_METHOD, {Str(u"ab"), Str(u"2")}, &result), S_OK);
    EXPECT_EQ(std::u16string(result.bstrVal), u"abab|missing");
    // The result owns its string, so it is cleared before the variant is used again.
    VariantClear(&result);
    LONG a = 1, b = 2;
    // The server writes through the two references, so the locals themselves have changed places
    // once the call is over.
    ASSERT_EQ(Call(calc, kCalcSwap, DISPATCH_METHOD, {Ref(VT_I4, &a), Ref(VT_I4, &b)}), S_OK);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);
    VARIANT range;
    VariantInit(&range);
    // Range(4) hands back an array of LONG in the caller's variant. Index 3 is its last element
    // and holds 3; clearing the variant frees the array.
    ASSERT_EQ(Call(calc, kCalcRange, DISPATCH_METHOD, {I4(4), Ref(VT_VARIANT, &range)}), S_OK);
    ASSERT_EQ(range.vt, VT_ARRAY | VT_I4);
    LONG last = 0, index = 3;
    SafeArrayGetElement(range.parray, &index, &last);
    EXPECT_EQ(last, 3);
    VariantClear(&range);
    // InvokeByName takes its arguments in natural order, unlike raw DISPPARAMS: the index comes
    // first and the new value last.
    VARIANT title[] = {I4(3), Str(u"third")};  // Title(3) = "third"
    ASSERT_EQ(InvokeByName(calc, u"Title", DISPATCH_PROPERTYPUT, title, nullptr), S_OK);
    // Only the string needs clearing. The index in title[0] is used again to read the property
    // back.
    VariantClear(&title[1]);
    ASSERT_EQ(InvokeById(calc, kCalcTitle, DISPATCH_PROPERTYGET, {title, 1}, &result), S_OK);
    EXPECT_EQ(std::u16string(result.bstrVal), u"third");
    VariantClear(&result);
    // This value is what the events below report.
    ASSERT_EQ(Call(calc, kCalcValue, DISPATCH_PROPERTYPUT, {I4(77)}), S_OK);

    // Events: two sinks in connection order, sharing the by-reference Cancel.
    std::vector<std::string> journal;
    // The first sink cancels and the second does not, so a cancelled second entry can only come
    // from the shared flag.
    Sink first(&journal, "first", true), second(&journal, "second", false);
    IConnectionPointContainer* cpc = nullptr;
    ASSERT_EQ(calc->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&cpc)), S_OK);
    IConnectionPoint* cp = nullptr;
    // A connection point is found by its exact event interface, not by the IDispatch that
    // interface builds on.
    EXPECT_EQ(cpc->FindConnectionPoint(IID_IDispatch, &cp), CONNECT_E_NOCONNECTION);
    ASSERT_EQ(cpc->FindConnectionPoint(DIID__ICalcEvents, &cp), S_OK);
    DWORD c1 = 0, c2 = 0;
    ASSERT_EQ(cp->Advise(&first, &c1), S_OK);
    ASSERT_EQ(cp->Advise(&second, &c2), S_OK);
    EXPECT_NE(c1, c2);
    ASSERT_EQ(Call(calc, kCalcNotify, DISPATCH_METHOD, {}, &result), S_OK);
    EXPECT_EQ(journal, (std::vector<std::string>{"first:77", "second:77:cancelled"}));
    // The flag set by the first sink also makes its way back to the caller as the method's result.
    EXPECT_EQ(result.boolVal, VARIANT_TRUE);
    IEnumConnections* connections = nullptr;
    ASSERT_EQ(cp->EnumConnections(&connections), S_OK);
    CONNECTDATA data[3];
    ULONG fetched = 0;
    // Asking for three when two exist gives S_FALSE together with the two that were found.
    EXPECT_EQ(connections->Next(3, data, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 2u);
    EXPECT_EQ(data[0].dwCookie, c1);
    // Each entry carries a reference of its own. Left unreleased, it would upset the count of 2
    // expected for the second sink further down.
    for (ULONG i = 0; i < fetched; ++i) data[i].pUnk->Release();
    connections->Release();
    ASSERT_EQ(cp->Unadvise(c1), S_OK);
    // A cookie is good for one removal.
    EXPECT_EQ(cp->Unadvise(c1), CONNECT_E_NOCONNECTION);
    journal.clear();
    ASSERT_EQ(Call(calc, kCalcNotify, DISPATCH_METHOD, {}, &result), S_OK);
    // With the cancelling sink gone Cancel stays false, which also shows that the earlier
    // cancellation is not carried over to a new event.
    EXPECT_EQ(journal, (std::vector<std::string>{"second:77"}));
    EXPECT_EQ(result.boolVal, VARIANT_FALSE);

    // Errors travel through the thread's error object into EXCEPINFO.
    ISupportErrorInfo* support = nullptr;
    ASSERT_EQ(calc->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support)), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_ICalc), S_OK);
    support->Release();
    EXCEPINFO info{};
    // Invoke itself returns the general DISP_E_EXCEPTION; the message and source arrive in info,
    // whose strings the caller must free.
    EXPECT_EQ(Call(calc, kCalcFail, DISPATCH_METHOD, {Str(u"x")}, nullptr, &info), DISP_E_EXCEPTION);
    EXPECT_EQ(info.scode, DISP_E_EXCEPTION);
    EXPECT_EQ(std::u16string(info.bstrDescription), u"Bad: x");
    EXPECT_EQ(std::u16string(info.bstrSource), u"OrvoTest.Calc.1");
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrSource);

    // The library stays while an object lives, and goes once the last is released.
    CoFreeUnusedLibraries();
    EXPECT_TRUE(IsServerLoaded(kServer));
    // These two pointers hold the object as well, so they go first to make the release of calc the
    // last one.
    cp->Release();
    cpc->Release();
    EXPECT_EQ(second.refs, 2u);  // held by its connection
    calc->Release();
    EXPECT_EQ(second.refs, 1u);  // the object's end releases its sinks
    CoFreeUnusedLibraries();
    // COM's own record and the dynamic loader are asked separately, since the record could be
    // dropped while the library stayed mapped.
    EXPECT_FALSE(IsServerLoaded(kServer));
    EXPECT_FALSE(StillMapped());

    // COM has let go of the library by now, so CallExport loads it afresh just to run this export.
    ASSERT_EQ(CallExport("DllUnregisterServer"), S_OK);
    EXPECT_FALSE(KeyExists("OrvoTest.Calc"));
    EXPECT_FALSE(KeyExists("OrvoTest.Calc.1"));
    EXPECT_FALSE(KeyExists("CLSID\\{5B2C9E10-6A31-4F0B-9C55-0D7E2A11C001}"));
    EXPECT_FALSE(KeyExists("TypeLib\\{5B2C9E10-6A31-4F0B-9C55-0D7E2A11C004}"));
    // Removal takes the server's own keys and must leave the shared parent standing.
    EXPECT_TRUE(KeyExists("CLSID"));
    // Both look-ups succeeded earlier in this test, so an answer remembered from then would show
    // up here.
    EXPECT_EQ(CLSIDFromProgID(u"OrvoTest.Calc", &clsid), CO_E_CLASSSTRING);
    EXPECT_EQ(CoCreateInstance(CLSID_OrvoTestCalc, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                               reinterpret_cast<void**>(&calc)),
              REGDB_E_CLASSNOTREG);
}

TEST_F(Activation, ServerLocksKeepTheLibrary) {
    ASSERT_EQ(CallExport("DllRegisterServer"), S_OK);
    IClassFactory* factory = nullptr;
    ASSERT_EQ(CoGetClassObject(CLSID_OrvoTestCalc, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&factory)),
              S_OK);
    // The lock has to outlast the factory reference it was taken through, as that is released on
    // the next line and no object exists to hold the library.
    ASSERT_EQ(factory->LockServer(TRUE), S_OK);
    factory->Release();
    CoFreeUnusedLibraries();
    EXPECT_TRUE(IsServerLoaded(kServer));
    ASSERT_EQ(CoGetClassObject(CLSID_OrvoTestCalc, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&factory)),
              S_OK);
    // A non-null outer object is enough to ask for aggregation; the factory is merely a handy
    // pointer.
    IUnknown* outer = factory;
    // Starting from a non-null value proves that the failed call cleared the output.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(factory->CreateInstance(outer, IID_IUnknown, &object), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(object, nullptr);
    // The lock taken before the first Release is dropped through a pointer fetched later, so it
    // belongs to the server and not to one reference.
    factory->LockServer(FALSE);
    factory->Release();
    CoFreeUnusedLibraries();
    EXPECT_FALSE(IsServerLoaded(kServer));
}

// Class look-ups answer from what they found before only while the store is
// unchanged: another process's registration and removal are seen at once.
TEST_F(Activation, ClassesChangedByAnotherProcessAreSeen) {
    auto inChild = [this](const char* exportName) {
        // The child works on a copy of this process's memory, so the parent can learn of its
        // changes only through the store.
        const pid_t pid = fork();
        // _exit ends the child on the spot, so it runs neither the rest of the test nor the
        // fixture's teardown.
        if (pid == 0) _exit(CallExport(exportName) == S_OK ? 0 : 1);
        // If waitpid fails, status stays -1, which WIFEXITED does not take for a normal exit, and
        // the helper returns false.
        int status = -1;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
    CLSID clsid{};
    IDispatch* calc = nullptr;
    // A failed look-up comes first, so that a remembered "not found" would be caught after the
    // registration.
    EXPECT_EQ(CLSIDFromProgID(u"OrvoTest.Calc", &clsid), CO_E_CLASSSTRING);
    ASSERT_TRUE(inChild("DllRegisterServer"));
    // The second round can be answered from what the first one found and must give the same
    // result.
    for (int twice = 0; twice < 2; ++twice) {
        ASSERT_EQ(CLSIDFromProgID(u"OrvoTest.Calc", &clsid), S_OK);
        ASSERT_EQ(
            CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&calc)),
            S_OK);
        calc->Release();
    }
    ASSERT_TRUE(inChild("DllUnregisterServer"));
    EXPECT_EQ(CLSIDFromProgID(u"OrvoTest.Calc", &clsid), CO_E_CLASSSTRING);
    // The server was used just above and no CoFreeUnusedLibraries has run since, yet a library
    // that may still be loaded must not keep the removed class available.
    EXPECT_EQ(CoCreateInstance(CLSID_OrvoTestCalc, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                               reinterpret_cast<void**>(&calc)),
              REGDB_E_CLASSNOTREG);
    CoFreeUnusedLibraries();
}

TEST_F(Activation, BadRequestsGiveTheCodesWindowsGives) {
    void* object = nullptr;
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(u"No.Such.Thing", &clsid), CO_E_CLASSSTRING);
    // The backslash would turn the name into a key path, so it must fail like an unknown name.
    EXPECT_EQ(CLSIDFromProgID(u"CLSID\\..", &clsid), CO_E_CLASSSTRING);
    EXPECT_EQ(CLSIDFromProgID(nullptr, &clsid), E_INVALIDARG);
    EXPECT_EQ(CLSIDFromString(u"No.Such.Thing", &clsid), CO_E_CLASSSTRING);
    LPOLESTR progId = nullptr;
    EXPECT_EQ(ProgIDFromCLSID(CLSID_OrvoTestCalc, &progId), REGDB_E_CLASSNOTREG);
    // The class is not registered either, yet the null output pointer is reported first.
    EXPECT_EQ(CoCreateInstance(CLSID_OrvoTestCalc, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, nullptr), E_POINTER);
    EXPECT_EQ(CoCreateInstance(CLSID_OrvoTestCalc, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
              REGDB_E_CLASSNOTREG);

    // Registered classes whose library is missing, lacks the export, or does not serve the class.
    auto registerAt = [](const char* clsidText, const char* path) {
        // %MODULE% stands for the path given to RunRegistrationScript, which lets one script
        // register a class id for whatever library a case needs.
        std::string script =
            std::string("HKCR { NoRemove CLSID { ForceRemove ") + clsidText + " { InprocServer32 = s '%MODULE%' } } }";
        return RunRegistrationScript(script.c_str(), true, path);
    };
    ASSERT_EQ(registerAt("{5B2C9E10-6A31-4F0B-9C55-0D7E2A11C0A1}", "/nonexistent/libgone.so"), S_OK);
    // The maths library exists and loads, but has no class-object export. The third id points to
    // the real server, which does not know that class.
    ASSERT_EQ(registerAt("{5B2C9E10-6A31-4F0B-9C55-0D7E2A11C0A2}", "libm.so.6"), S_OK);
    ASSERT_EQ(registerAt("{5B2C9E10-6A31-4F0B-9C55-0D7E2A11C0A3}", kServer), S_OK);
    struct Expect {
        const char16_t* clsid;
        HRESULT hr;
    } cases[] = {
        {u"{5B2C9E10-6A31-4F0B-9C55-0D7E2A11C0A1}", HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)},
        {u"{5B2C9E10-6A31-4F0B-9C55-0D7E2A11C0A2}", CO_E_ERRORINDLL},
        {u"{5B2C9E10-6A31-4F0B-9C55-0D7E2A11C0A3}", CLASS_E_CLASSNOTAVAILABLE},
    };
    for (const Expect& c : cases) {
        ASSERT_EQ(CLSIDFromString(c.clsid, &clsid), S_OK);
        // Set again in each round, because the previous call has cleared it.
        object = reinterpret_cast<void*>(1);
        EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object), c.hr);
        EXPECT_EQ(object, nullptr);
    }
    // clsid still holds the last case, registered with InprocServer32 alone, so a request for a
    // local server finds nothing.
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, &object), REGDB_E_CLASSNOTREG);
    CoFreeUnusedLibraries();

    CoUninitialize();  // without COM initialised on the thread nothing is created
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object), CO_E_NOTINITIALIZED);
    // This replaces the initialisation just given up, so that CoUninitialize in TearDown still has
    // one to balance. The refused CoInitialize after it asks for the other threading mode and adds
    // none.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    EXPECT_EQ(CoInitialize(nullptr), RPC_E_CHANGED_MODE);
}

}  // namespace
