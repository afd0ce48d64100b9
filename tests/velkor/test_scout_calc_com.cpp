// libvelkor.so as a COM server: registration in a private registry store,
// creation by ProgID, and every call late-bound by member name.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "platform/com/objbase.h"
#include "platform/win32/winreg.h"
#include "velkor/IScoutCalc.h"
#include "velkor/ScoutCalc.h"
#include "velkor/scout_calc_support.h"
#include "velkor/velkor_support.h"

using namespace velkor_test;
using Ints4 = std::vector<int32_t>;

namespace {

// The path is relative to HKEY_CLASSES_ROOT. The braces hold the class id that the ProgID keys
// must also lead to.
const char* const kClsidKey = "CLSID\\{409490E0-CDC3-4306-8AA2-9AA2B1F2702E}";

// A null value name reads the key's default value. A missing key, a missing value and a value that
// is not a string all come back as nullopt, so comparing with a text fails cleanly in each case.
// The buffer starts zeroed, which ends shorter text even if it was stored without a terminator.
std::optional<std::string> RegText(const std::string& path, const char* value = nullptr) {
    HKEY key = 0;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
    char buffer[1024] = {};
    DWORD size = sizeof buffer, type = 0;
    const LONG rc = RegQueryValueExA(key, value, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
    return std::string(buffer);
}

// Needed beside RegText, which returns nullopt both for a missing key and for a key without a
// default value.
bool KeyExists(const std::string& path) {
    HKEY key = 0;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

// The library and a private registry, shared by the tests of this file.
class VelkorServer : public testing::Test {
protected:
    // The order matters: the directory must be in the environment before the registry is reloaded,
    // and both must happen before the library registers itself, or its keys would go to the usual
    // store. The path is made canonical because the tests compare it with the one the library
    // writes under InprocServer32.
    static void SetUpTestSuite() {
        registryDir_ = new TempDir();
        setenv("ORVO_REGISTRY_DIR", registryDir_->path().c_str(), 1);
        orvo::ReloadRegistry();
        const std::string path = std::string(ORVO_BINARY_DIR) + "/lib/libvelkor.so";
        if (std::filesystem::exists(path)) library_ = dlopen(path.c_str(), RTLD_NOW);
        libraryPath_ = std::filesystem::canonical(path).string();
        CoInitialize(nullptr);
    }
    // Undoes the setup in reverse. COM is shut down while the library is still mapped, since it
    // may yet call into it, and the registry is reloaded after the variable is gone so that later
    // suites in the process see their usual store.
    static void TearDownTestSuite() {
        CoUninitialize();
        if (library_) dlclose(library_);
        delete registryDir_;
        unsetenv("ORVO_REGISTRY_DIR");
        orvo::ReloadRegistry();
    }
    void SetUp() override {
        if (!library_) GTEST_SKIP() << "libvelkor.so not built (target velkor)";
    }
    // Looks up an exported entry point by name and runs it; a missing export shows up as E_FAIL
    // rather than a jump to null. The handle must be valid, because dlsym with a null handle
    // searches the whole process. SetUp skips the test in that case.
    static HRESULT Call(const char* name) {
        auto fn = reinterpret_cast<HRESULT (*)()>(dlsym(library_, name));
        return fn ? fn() : E_FAIL;
    }

    // These are static because the suite-level setup runs once, before any fixture object exists.
    static inline TempDir* registryDir_ = nullptr;
    static inline void* library_ = nullptr;
    static inline std::string libraryPath_;
};

// Late binding as the viewer does it: the member's id by name, then Invoke.
class ByName {
public:
    // The pointer is borrowed without adding a reference: the caller keeps the object alive while
    // calling and releases it.
    explicit ByName(IDispatch* object) : object_(object) {}

    // Arguments in declaration order; result receives a [retval].
    HRESULT Call(const char16_t* member, std::vector<VARIANT> args, VARIANT* result = nullptr,
                 EXCEPINFO* exception = nullptr) {
        // An unknown name ends here with the lookup's own error, and Invoke is not reached.
        DISPID id = DISPID_UNKNOWN;
        LPOLESTR names[] = {const_cast<LPOLESTR>(member)};
        const HRESULT found = object_->GetIDsOfNames(IID_NULL, names, 1, 0x409, &id);
        if (FAILED(found)) return found;
        // DISPPARAMS expects the last argument first. For AddImageDataList the references string
        // therefore lands at position 0 and the uid at position 9. An empty list is valid and
        // leaves optional parameters to their defaults.
        std::vector<VARIANT> reversed(args.rbegin(), args.rend());
        DISPPARAMS params{reversed.data(), nullptr, UINT(reversed.size()), 0};
        // Invoke may fill in strings that the receiver must free. Without a caller's structure
        // they are freed here; a caller who passes one takes over that duty.
        EXCEPINFO ignored{};
        UINT argErr = 0;
        const HRESULT hr = object_->Invoke(id, IID_NULL, 0x409, DISPATCH_METHOD, &params, result,
                                           exception ? exception : &ignored, &argErr);
        if (!exception) {
            SysFreeString(ignored.bstrSource);
            SysFreeString(ignored.bstrDescription);
            SysFreeString(ignored.bstrHelpFile);
        }
        return hr;
    }

private:
    IDispatch* object_;
};

VARIANT I4(LONG v) {
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_I4;
    x.lVal = v;
    return x;
}

VARIANT Bool(bool v) {
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_BOOL;
    // VARIANT_TRUE is -1, all bits set, so a plain conversion from bool, which gives 1, would not
    // be the same value.
    x.boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
    return x;
}

// A BSTR argument that the caller keeps (the Bstr outlives the call).
VARIANT Str(const Bstr& text) {
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_BSTR;
    x.bstrVal = text;
    return x;
}

// By reference, the callee writes the new array's pointer through this address into the caller's
// variable, which has to outlive the call. The element type is part of the tag and must match the
// parameter.
VARIANT ArrayRef(SAFEARRAY** array) {
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_ARRAY | VT_I4 | VT_BYREF;
    x.pparray = array;
    return x;
}

// Used for plain [out] numbers. A [retval] comes back through the separate result argument of
// ByName::Call instead.
VARIANT I4Ref(LONG* value) {
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_I4 | VT_BYREF;
    x.plVal = value;
    return x;
}

}  // namespace

TEST_F(VelkorServer, RegistrationWritesTheClassKeysAndUnregistrationRemovesThem) {
    ASSERT_EQ(Call("DllRegisterServer"), S_OK);
    ASSERT_EQ(Call("DllRegisterServer"), S_OK);  // twice leaves one set
    EXPECT_EQ(RegText("Velkor.ScoutCalc.1"), "ScoutCalc Class");
    EXPECT_EQ(RegText("Velkor.ScoutCalc.1\\CLSID"), "{409490E0-CDC3-4306-8AA2-9AA2B1F2702E}");
    EXPECT_EQ(RegText("Velkor.ScoutCalc"), "ScoutCalc Class");
    EXPECT_EQ(RegText("Velkor.ScoutCalc\\CLSID"), "{409490E0-CDC3-4306-8AA2-9AA2B1F2702E}");
    EXPECT_EQ(RegText("Velkor.ScoutCalc\\CurVer"), "Velkor.ScoutCalc.1");
    const std::string clsid = kClsidKey;
    EXPECT_EQ(RegText(clsid), "ScoutCalc Class");
    EXPECT_EQ(RegText(clsid + "\\ProgID"), "Velkor.ScoutCalc.1");
    EXPECT_EQ(RegText(clsid + "\\VersionIndependentProgID"), "Velkor.ScoutCalc");
    // This key is tested for its presence alone, so KeyExists is used and nothing is said about
    // its value.
    EXPECT_TRUE(KeyExists(clsid + "\\Programmable"));
    EXPECT_EQ(RegText(clsid + "\\InprocServer32"), libraryPath_);
    // The missing value is deliberate: COM takes a server without a ThreadingModel to be
    // single-threaded and creates its objects in the main apartment.
    EXPECT_EQ(RegText(clsid + "\\InprocServer32", "ThreadingModel"), std::nullopt);
    EXPECT_EQ(RegText(clsid + "\\TypeLib"), "{1539A75B-04C6-44AF-BDD8-34A70438514F}");
    EXPECT_EQ(RegText("TypeLib\\{1539A75B-04C6-44AF-BDD8-34A70438514F}\\1.0"), "Velkor 1.0 Type Library");
    EXPECT_EQ(RegText("Interface\\{F059ED49-B628-4912-92A3-37C471A485C7}"), "IScoutCalc");

    ASSERT_EQ(Call("DllUnregisterServer"), S_OK);
    EXPECT_FALSE(KeyExists(clsid));
    EXPECT_FALSE(KeyExists("Velkor.ScoutCalc.1"));
    EXPECT_FALSE(KeyExists("Velkor.ScoutCalc"));
    EXPECT_FALSE(KeyExists("TypeLib\\{1539A75B-04C6-44AF-BDD8-34A70438514F}"));
    // The parent key is shared by all classes, so unregistering must remove the class's own branch
    // and leave this one.
    EXPECT_TRUE(KeyExists("CLSID"));
}

TEST_F(VelkorServer, ClientCallsEveryMemberByNameThroughIDispatch) {
    ASSERT_EQ(Call("DllRegisterServer"), S_OK);
    CLSID clsid{};
    // Both ProgIDs, with and without the version, have to resolve to the same class through the
    // keys just written.
    ASSERT_EQ(CLSIDFromProgID(u"Velkor.ScoutCalc.1", &clsid), S_OK);
    EXPECT_TRUE(clsid == CLSID_ScoutCalc);
    ASSERT_EQ(CLSIDFromProgID(u"Velkor.ScoutCalc", &clsid), S_OK);
    EXPECT_TRUE(clsid == CLSID_ScoutCalc);
    IDispatch* object = nullptr;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&object)),
              S_OK);
    ASSERT_NE(object, nullptr);
    // The living object keeps the server from being unloaded. The same call returns S_OK at the
    // end, after the release.
    EXPECT_EQ(Call("DllCanUnloadNow"), S_FALSE);
    ByName calc(object);

    // The viewer's sequence: clear (the argument left to its default), add, recalculate.
    ASSERT_EQ(calc.Call(u"RemoveImageDataList", {}), S_OK);
    // The strings are named variables because Str only borrows their pointers. A temporary inside
    // the argument list of a longer-lived VARIANT would leave it pointing at freed text.
    Bstr frame("F"), spacing("1\\1"), none(""), coronal("1\\0\\0\\0\\0\\-1"), axial("1\\0\\0\\0\\1\\0");
    Bstr uidL("L"), uidA("A"), uidB("B"), s1("S1"), s2("S2");
    Bstr posL("-100\\0\\100"), posA("-50\\-50\\20"), posB("-50\\-50\\-30");
    ASSERT_EQ(calc.Call(u"AddImageDataList", {Str(uidL), Str(frame), Str(s1), Bool(true), Str(posL), Str(coronal),
                                              Str(spacing), I4(200), I4(200), Str(none)}),
              S_OK);
    // The pairs hold pointers so that the Bstr objects are used in place and not copied.
    for (auto [uid, pos] : {std::pair{&uidA, &posA}, std::pair{&uidB, &posB}}) {
        ASSERT_EQ(calc.Call(u"AddImageDataList", {Str(*uid), Str(frame), Str(s2), Bool(false), Str(*pos), Str(axial),
                                                  Str(spacing), I4(100), I4(100), Str(none)}),
                  S_OK);
    }
    ASSERT_EQ(calc.Call(u"RecalculateImageDataList", {}), S_OK);

    OutArray localizers;
    ASSERT_EQ(calc.Call(u"Localizers", {ArrayRef(&localizers)}), S_OK);
    EXPECT_EQ(Ints(localizers.array), Ints4{0});

    VARIANT count;
    VariantInit(&count);
    ASSERT_EQ(calc.Call(u"localizercount", {I4(0)}, &count), S_OK);  // names are case-insensitive
    EXPECT_EQ(count.vt, VT_I4);
    EXPECT_EQ(count.lVal, 2);

    LONG image = -1;
    OutArray line, corners;
    ASSERT_EQ(calc.Call(u"GetSingleLine", {I4(0), I4(1), I4Ref(&image), ArrayRef(&line)}), S_OK);
    EXPECT_EQ(image, 2);
    EXPECT_EQ(Ints(line.array), (Ints4{150, 130, 50, 130}));
    ASSERT_EQ(calc.Call(u"GetLine", {I4(0), I4(0), I4Ref(&image), ArrayRef(&corners)}), S_OK);
    EXPECT_EQ(Ints(corners.array), (Ints4{50, 80, 150, 80, 150, 80, 50, 80}));

    OutArray ids, sections;
    ASSERT_EQ(calc.Call(u"ImageLocalizers", {I4(2), ArrayRef(&ids), ArrayRef(&sections)}), S_OK);
    EXPECT_EQ(Ints(ids.array), Ints4{0});
    EXPECT_EQ(Ints(sections.array), Ints4{1});

    VARIANT value;
    VariantInit(&value);
    // The same VARIANT takes several results in turn without being cleared. That works because
    // they are plain numbers and own no memory.
    ASSERT_EQ(calc.Call(u"IndexInLocalizer", {I4(2), I4(0)}, &value), S_OK);
    EXPECT_EQ(value.lVal, 1);
    ASSERT_EQ(calc.Call(u"ImageSeries", {I4(1)}, &value), S_OK);
    EXPECT_EQ(value.lVal, 1);
    ASSERT_EQ(calc.Call(u"LocalizerSearchMethod", {I4(1)}, &value), S_OK);
    EXPECT_EQ(value.lVal, 1);
    OutArray members;
    ASSERT_EQ(calc.Call(u"SeriesMembers", {I4(1), ArrayRef(&members)}), S_OK);
    EXPECT_EQ(Ints(members.array), (Ints4{1, 2}));

    OutArray endpoints;
    ASSERT_EQ(calc.Call(u"GetIntersectionLine", {I4(1), I4(0), ArrayRef(&endpoints)}), S_OK);
    EXPECT_EQ(Ints(endpoints.array), (Ints4{150, 80, 50, 80}));

    // The named error reaches the late-bound caller.
    EXCEPINFO exception{};
    OutArray unused;
    // forslice 0 is valid and withslice 7 is not, as there are three images, so the message must
    // name the second argument.
    EXPECT_EQ(calc.Call(u"GetIntersectionLine", {I4(0), I4(7), ArrayRef(&unused)}, nullptr, &exception),
              DISP_E_EXCEPTION);
    EXPECT_EQ(std::u16string(exception.bstrDescription ? exception.bstrDescription : u""), u"Invalid withslice index");
    EXPECT_EQ(std::u16string(exception.bstrSource ? exception.bstrSource : u""), u"Velkor.ScoutCalc.1");
    // The structure was passed in, so its strings belong to this test. SysFreeString accepts null
    // for those that were not set.
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);

    // A plain argument error comes back as its code, without a description.
    EXCEPINFO plain{};
    // Invoke reports DISP_E_EXCEPTION for this failure too. The member's own code is found in
    // scode, so a late-bound client has to look there to tell errors apart.
    EXPECT_EQ(calc.Call(u"LocalizerCount", {I4(3)}, &value, &plain), DISP_E_EXCEPTION);
    EXPECT_EQ(plain.scode, E_INVALIDARG);
    EXPECT_EQ(plain.bstrDescription, nullptr);
    // With a uid the member removes one image, where the call without arguments cleared the list.
    // One of the two lines on localizer 0 is left, with no recalculation in between.
    ASSERT_EQ(calc.Call(u"RemoveImageDataList", {Str(uidA)}), S_OK);
    ASSERT_EQ(calc.Call(u"LocalizerCount", {I4(0)}, &count), S_OK);
    EXPECT_EQ(count.lVal, 1);
    EXPECT_EQ(calc.Call(u"NoSuchMember", {}), DISP_E_UNKNOWNNAME);

    // Files by name, as an array passed by reference.
    if (HaveStudies()) {
        // The VARIANT refers to this variable by address, so it must stay in place during the
        // call. The array is still the test's to destroy afterwards.
        SAFEARRAY* files = NameArray(StudyFiles(kCtStudy));
        VARIANT arg;
        VariantInit(&arg);
        arg.vt = VT_ARRAY | VT_BSTR | VT_BYREF;
        arg.pparray = &files;
        ASSERT_EQ(calc.Call(u"SetFileList", {arg}), S_OK);
        SafeArrayDestroy(files);
        OutArray scouts;
        ASSERT_EQ(calc.Call(u"Localizers", {ArrayRef(&scouts)}), S_OK);
        EXPECT_EQ(Ints(scouts.array), (Ints4{0, 1}));
    }

    // This is the last reference. Only after it does the server report that it can be unloaded,
    // and unregistering comes last so that the next test starts without the class keys.
    object->Release();
    EXPECT_EQ(Call("DllCanUnloadNow"), S_OK);
    Call("DllUnregisterServer");
}

// ValidateTable answers with a text, and an empty one means it found no mismatch. Comparing the
// text itself puts the reason into the failure message. The table is used directly here, so this
// runs even where the shared library was not built.
TEST(ScoutCalcTable, TableMatchesItsBindings) { EXPECT_EQ(orvo::com::ValidateTable(velkor::kScoutCalcTable), ""); }
