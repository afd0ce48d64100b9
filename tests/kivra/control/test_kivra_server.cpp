// libkivra.so as an in-process server: class factories, lock count,
// registration into a temporary registry store and creation by ProgID.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "kivra/control/KIVRALib.h"
#include "platform/com/objbase.h"
#include "platform/win32/winnls.h"
#include "platform/win32/winreg.h"

namespace fs = std::filesystem;

namespace {

// The exported entry points of one loaded library, filled by KivraServerEnvironment::SetUp through
// dlsym. The pointers are usable only while the library behind handle stays loaded.
struct Server {
    void* handle = nullptr;
    HRESULT (*getClassObject)(REFCLSID, REFIID, void**) = nullptr;
    HRESULT (*canUnloadNow)() = nullptr;
    HRESULT (*registerServer)() = nullptr;
    HRESULT (*unregisterServer)() = nullptr;
};

// One registry store and one loaded library for the whole program.
class KivraServerEnvironment : public ::testing::Environment {
public:
    // The order matters: directory, environment variable, registry reload, and only then the
    // library. By the time a test registers the server, the registry calls already work on the
    // temporary store.
    void SetUp() override {
        // The process id keeps two test programs running at the same time from sharing one store.
        dir = fs::temp_directory_path() / ("kivra-registry-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        ::setenv("ORVO_REGISTRY_DIR", dir.c_str(), 1);
        orvo::ReloadRegistry();
        // RTLD_NOW makes an unresolved function fail here instead of at its first call. RTLD_LOCAL
        // keeps the exports out of global lookup, so the copy loaded by the last test can carry
        // the same names without clashing.
        server.handle = dlopen(KIVRA_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(server.handle, nullptr) << dlerror();
        // dlsym yields a void*; taking the target type from the field with decltype keeps cast and
        // declaration in step when a signature changes.
        server.getClassObject =
            reinterpret_cast<decltype(server.getClassObject)>(dlsym(server.handle, "DllGetClassObject"));
        server.canUnloadNow = reinterpret_cast<decltype(server.canUnloadNow)>(dlsym(server.handle, "DllCanUnloadNow"));
        server.registerServer =
            reinterpret_cast<decltype(server.registerServer)>(dlsym(server.handle, "DllRegisterServer"));
        server.unregisterServer =
            reinterpret_cast<decltype(server.unregisterServer)>(dlsym(server.handle, "DllUnregisterServer"));
        // COM has to be initialised before the ProgID test calls CoCreateInstance; TearDown holds
        // the matching CoUninitialize.
        CoInitialize(nullptr);
    }
    void TearDown() override {
        CoUninitialize();
        fs::remove_all(dir);
    }
    fs::path dir;
    Server server;
};

// Not an owning pointer: googletest takes over the environment handed to AddGlobalTestEnvironment
// and deletes it itself.
KivraServerEnvironment* gEnv = nullptr;
// The initialiser runs before main, so the environment is known when the tests start. The variable
// exists to force that call, and gEnv is set inside the argument so that tests can reach the
// server and the directory.
const auto* const kRegistered = ::testing::AddGlobalTestEnvironment(gEnv = new KivraServerEnvironment);

std::string Utf8(const std::u16string& s) { return orvo::Utf8FromUtf16(s); }

// Every key and value below key as "path" and "path = value" lines, sorted.
void Dump(HKEY root, const std::u16string& path, std::vector<std::string>& out) {
    // Works depth first: emits the key's own path, then its values, then calls itself for each
    // subkey with the longer path, always opening from root.
    HKEY key = 0;
    // A missing key adds no lines and is no error, which lets KivraKeys ask for ProgIDs that are
    // not registered at the moment.
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    out.push_back(Utf8(path));
    for (DWORD i = 0;; ++i) {
        char16_t name[256];
        // The lengths go in as capacities and come back as actual sizes, so they must be set anew
        // on each pass. nameLen counts characters while dataLen counts bytes.
        DWORD nameLen = 256, type = 0;
        BYTE data[2048];
        DWORD dataLen = sizeof data;
        if (RegEnumValueW(key, i, name, &nameLen, nullptr, &type, data, &dataLen) != ERROR_SUCCESS) break;
        std::string text = "(type " + std::to_string(type) + ")";
        // Only strings are shown by content. A value stored with another type appears as its type
        // number and so cannot match an expected quoted string.
        if (type == REG_SZ) text = "\"" + Utf8(std::u16string(reinterpret_cast<const char16_t*>(data))) + "\"";
        // The default value has an empty name and is written as "\@"; a named one gets "\:", as in
        // CLSID\{...}\InprocServer32\:ThreadingModel = "Apartment".
        out.push_back(Utf8(path) + (nameLen ? "\\:" + Utf8(name) : "\\@") + " = " + text);
    }
    // Names are collected first and the key is closed before descending, so the recursion holds no
    // chain of open handles.
    std::vector<std::u16string> subkeys;
    for (DWORD i = 0;; ++i) {
        char16_t name[256];
        DWORD nameLen = 256;
        if (RegEnumKeyExW(key, i, name, &nameLen, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        subkeys.emplace_back(name, nameLen);
    }
    RegCloseKey(key);
    for (const auto& sub : subkeys) Dump(root, path + u"\\" + sub, out);
}

// The Kivra ProgID keys and the CLSID tree of HKCR.
std::vector<std::string> KivraKeys() {
    std::vector<std::string> out;
    // Dump walks whole trees, so the CLSID entry also brings in classes that are not Kivra's. The
    // TypeLib branch is not part of the list; tests look at it through KeyExists.
    for (const char16_t* top : {u"Kivra.ImageCtrl", u"Kivra.ImageCtrl.1", u"Kivra.VImageMF", u"Kivra.VImageMF.1",
                                u"Kivra.VAviFile", u"Kivra.VAviFile.1", u"Kivra.VCrc", u"Kivra.VCrc.1", u"CLSID"})
        Dump(HKEY_CLASSES_ROOT, top, out);
    // Sorting removes any dependence on enumeration order; ExpectedKeys sorts too, so the two
    // vectors compare directly.
    std::sort(out.begin(), out.end());
    return out;
}

bool KeyExists(const char16_t* path) {
    HKEY key = 0;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

// Builds the complete dump that KivraKeys should give after registration, with module as the path
// stored under InprocServer32. The total is 102 lines: the CLSID root, 22 for each of four
// classes, and 13 more for the one control.
std::vector<std::string> ExpectedKeys(const std::string& module) {
    struct Class {
        std::string clsid, description, progId;
        bool control;
    };
    const Class classes[] = {
        {"{60AF82CE-2305-11D3-927D-0000E8DF8AEE}", "ImageCtrl Class", "Kivra.ImageCtrl", true},
        {"{AC4EEE22-4FE0-402B-B93D-197C3D78F055}", "VImageMF Class", "Kivra.VImageMF", false},
        {"{B17902B1-7B0F-11D3-947C-00E018000E87}", "VAviFile Class", "Kivra.VAviFile", false},
        {"{9AA843B4-5ACE-4A14-B17F-6FB0A7E41D6F}", "VCrc Class", "Kivra.VCrc", false},
    };
    auto q = [](const std::string& s) { return "\"" + s + "\""; };
    // The root key has a path line but no "\@" line, because no default value is expected on it.
    std::vector<std::string> e = {"CLSID"};
    for (const Class& c : classes) {
        // For Kivra.VCrc, v1 is "Kivra.VCrc.1". The versioned key points to the CLSID, the plain
        // key points to the CLSID and through CurVer to v1, and the CLSID key points back to both
        // names.
        const std::string v1 = c.progId + ".1", k = "CLSID\\" + c.clsid;
        e.insert(e.end(), {v1,
                           v1 + "\\@ = " + q(c.description),
                           v1 + "\\CLSID",
                           v1 + "\\CLSID\\@ = " + q(c.clsid),
                           c.progId,
                           c.progId + "\\@ = " + q(c.description),
                           c.progId + "\\CLSID",
                           c.progId + "\\CLSID\\@ = " + q(c.clsid),
                           c.progId + "\\CurVer",
                           c.progId + "\\CurVer\\@ = " + q(v1),
                           k,
                           k + "\\@ = " + q(c.description),
                           k + "\\ProgID",
                           k + "\\ProgID\\@ = " + q(v1),
                           k + "\\VersionIndependentProgID",
                           k + "\\VersionIndependentProgID\\@ = " + q(c.progId),
                           k + "\\Programmable",
                           k + "\\InprocServer32",
                           k + "\\InprocServer32\\@ = " + q(module),
                           k + "\\InprocServer32\\:ThreadingModel = " + q("Apartment"),
                           k + "\\TypeLib",
                           k + "\\TypeLib\\@ = " + q("{60AF82C1-2305-11D3-927D-0000E8DF8AEE}")});
        // Only ImageCtrl is registered as a control, so these keys must be absent for the other
        // three classes; the full comparison would report them as extra lines.
        if (c.control) {
            e.insert(e.end(), {k + "\\Control", k + "\\Insertable", k + "\\ToolboxBitmap32",
                               k + "\\ToolboxBitmap32\\@ = " + q(module + ", 101"), k + "\\MiscStatus",
                               k + "\\MiscStatus\\@ = " + q("0"), k + "\\MiscStatus\\1",
                               k + "\\MiscStatus\\1\\@ = " + q("131473"), k + "\\Version",
                               k + "\\Version\\@ = " + q("1.1"), k + "\\Implemented Categories",
                               k + "\\Implemented Categories\\{7DD95801-9882-11CF-9FA9-00AA006C42C4}",
                               k + "\\Implemented Categories\\{7DD95802-9882-11CF-9FA9-00AA006C42C4}"});
        }
    }
    std::sort(e.begin(), e.end());
    return e;
}

std::string ModulePath() {
    char real[PATH_MAX];
    // realpath gives the absolute path with symbolic links resolved, and the macro's text is used
    // if that fails. The return type copies either one into a string before the local buffer goes
    // away.
    return ::realpath(KIVRA_LIBRARY, real) ? real : KIVRA_LIBRARY;
}

const CLSID* const kClasses[] = {&CLSID_VImage, &CLSID_VImageMF, &CLSID_AviFile, &CLSID_VCrc};

}  // namespace

TEST(KivraServer, RegisteringTwiceWritesExactlyOneSetOfKeys) {
    const Server& s = gEnv->server;
    ASSERT_EQ(s.registerServer(), S_OK);
    // The snapshot is compared twice: with the expected list now, and with the state after the
    // second registration below.
    const std::vector<std::string> once = KivraKeys();
    EXPECT_EQ(once, ExpectedKeys(ModulePath()));
    EXPECT_TRUE(KeyExists(u"TypeLib\\{60AF82C1-2305-11D3-927D-0000E8DF8AEE}"));

    // Force-remove keys are rewritten whole: a stray subkey below one goes.
    HKEY stray = 0;
    // The stray key sits below the VCrc class, inside the CLSID tree that KivraKeys dumps, so it
    // would show up as an extra line if it survived.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, u"CLSID\\{9AA843B4-5ACE-4A14-B17F-6FB0A7E41D6F}\\Stray", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &stray, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(stray);
    ASSERT_EQ(s.registerServer(), S_OK);
    EXPECT_EQ(KivraKeys(), once);
}

TEST(KivraServer, UnregisteringRemovesEverythingButTheClsidRoot) {
    const Server& s = gEnv->server;
    HKEY other = 0;  // someone else's class stays untouched
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, u"CLSID\\{00000000-1111-2222-3333-444444444444}", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &other, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(other);
    ASSERT_EQ(s.registerServer(), S_OK);
    EXPECT_EQ(s.unregisterServer(), S_OK);
    // The CLSID root has to stay because it is shared with other classes. The foreign key was
    // created without values, so it contributes its path line alone.
    EXPECT_EQ(KivraKeys(), (std::vector<std::string>{"CLSID", "CLSID\\{00000000-1111-2222-3333-444444444444}"}));
    EXPECT_FALSE(KeyExists(u"TypeLib\\{60AF82C1-2305-11D3-927D-0000E8DF8AEE}"));
    EXPECT_EQ(s.unregisterServer(), S_OK);  // nothing left to remove is no failure
    // All tests share one store. Left in place, this key would break the exact comparison in the
    // registration test if that one ran later.
    RegDeleteKeyW(HKEY_CLASSES_ROOT, u"CLSID\\{00000000-1111-2222-3333-444444444444}");
}

TEST(KivraServer, ClassObjectIsCreatedOnceAndKept) {
    const Server& s = gEnv->server;
    for (const CLSID* clsid : kClasses) {
        IClassFactory* a = nullptr;
        IClassFactory* b = nullptr;
        ASSERT_EQ(s.getClassObject(*clsid, IID_IClassFactory, reinterpret_cast<void**>(&a)), S_OK);
        ASSERT_EQ(s.getClassObject(*clsid, IID_IClassFactory, reinterpret_cast<void**>(&b)), S_OK);
        // The same pointer proves that one factory is reused, yet each successful call hands out
        // its own reference, hence two releases.
        EXPECT_EQ(a, b);
        a->Release();
        b->Release();
    }
}

TEST(KivraServer, ClassObjectErrors) {
    const Server& s = gEnv->server;
    // A non-null marker makes the checks below meaningful: finding null afterwards shows that the
    // failing call cleared the output.
    void* out = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(s.getClassObject(CLSID_VCrc, IID_IClassFactory, nullptr), E_POINTER);
    // An interface id serves as a well-formed GUID that names no class of this server.
    EXPECT_EQ(s.getClassObject(IID_IVCrc, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(out, nullptr);
    out = reinterpret_cast<void*>(0x1);
    // Here the class is known but its factory does not offer the requested interface, which is a
    // different error from an unknown class.
    EXPECT_EQ(s.getClassObject(CLSID_VCrc, IID_IDispatch, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    IClassFactory* factory = nullptr;
    ASSERT_EQ(s.getClassObject(CLSID_VCrc, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    IUnknown* outer = factory;  // any non-null outer asks for aggregation
    EXPECT_EQ(factory->CreateInstance(outer, IID_IUnknown, &out), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(out, nullptr);
    factory->Release();
}

TEST(KivraServer, CannotUnloadWhileAnObjectLivesOrTheServerIsLocked) {
    const Server& s = gEnv->server;
    // The count covers the whole library, so this also demands that tests run earlier have
    // released all their objects and locks.
    ASSERT_EQ(s.canUnloadNow(), S_OK);
    for (const CLSID* clsid : kClasses) {
        IClassFactory* factory = nullptr;
        ASSERT_EQ(s.getClassObject(*clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
        EXPECT_EQ(s.canUnloadNow(), S_OK);  // a factory alone holds nothing
        IDispatch* object = nullptr;
        ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&object)), S_OK);
        EXPECT_EQ(s.canUnloadNow(), S_FALSE);
        object->Release();
        EXPECT_EQ(s.canUnloadNow(), S_OK);
        // LockServer must block unloading by itself, with no object alive, and each TRUE is paired
        // with a FALSE to bring the count back.
        factory->LockServer(TRUE);
        EXPECT_EQ(s.canUnloadNow(), S_FALSE);
        factory->LockServer(FALSE);
        EXPECT_EQ(s.canUnloadNow(), S_OK);
        factory->Release();
    }
}

TEST(KivraServer, EachClassIsCreatedByProgIdThroughTheRegistry) {
    // Registers for itself instead of relying on an earlier test, since the unregistering test
    // leaves no Kivra keys behind.
    ASSERT_EQ(gEnv->server.registerServer(), S_OK);
    struct Case {
        const char16_t* progId;
        const CLSID* clsid;
        const IID* iid;
    };
    // Each class appears under its plain and its versioned ProgID, and both must lead to the same
    // CLSID.
    const Case cases[] = {
        {u"Kivra.ImageCtrl", &CLSID_VImage, &IID_IImageCtrl},
        {u"Kivra.ImageCtrl.1", &CLSID_VImage, &IID_IImageCtrl},
        {u"Kivra.VImageMF", &CLSID_VImageMF, &IID_IImageMF},
        {u"Kivra.VImageMF.1", &CLSID_VImageMF, &IID_IImageMF},
        {u"Kivra.VAviFile", &CLSID_AviFile, &IID_IVAviFile},
        {u"Kivra.VAviFile.1", &CLSID_AviFile, &IID_IVAviFile},
        {u"Kivra.VCrc", &CLSID_VCrc, &IID_IVCrc},
        {u"Kivra.VCrc.1", &CLSID_VCrc, &IID_IVCrc},
    };
    for (const Case& c : cases) {
        const std::string name = Utf8(c.progId);
        CLSID clsid{};
        ASSERT_EQ(CLSIDFromProgID(c.progId, &clsid), S_OK) << name;
        EXPECT_TRUE(IsEqualCLSID(clsid, *c.clsid)) << name;
        IDispatch* object = nullptr;
        ASSERT_EQ(
            CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&object)),
            S_OK)
            << name;
        IUnknown* itf = nullptr;
        EXPECT_EQ(object->QueryInterface(*c.iid, reinterpret_cast<void**>(&itf)), S_OK) << name;
        // The check above is non-fatal, so a failed query reaches this line with a null pointer.
        if (itf) itf->Release();
        ISupportErrorInfo* support = nullptr;
        // This one is fatal because support is dereferenced right after it.
        ASSERT_EQ(object->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support)), S_OK);
        EXPECT_EQ(support->InterfaceSupportsErrorInfo(*c.iid), S_OK) << name;
        support->Release();
        object->Release();
    }
    EXPECT_EQ(gEnv->server.canUnloadNow(), S_OK);
    EXPECT_EQ(gEnv->server.unregisterServer(), S_OK);
}

TEST(KivraServer, ModulePathWithAQuoteIsWrittenAsItIs) {
    // %MODULE% stands inside quoted script strings, so its quotes must be doubled.
    const fs::path copy = gEnv->dir / "it's kivra.so";
    // A separate file is loaded as a separate library with its own path, so registering through it
    // writes the path containing the apostrophe.
    fs::copy_file(ModulePath(), copy, fs::copy_options::overwrite_existing);
    void* lib = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto reg = reinterpret_cast<HRESULT (*)()>(dlsym(lib, "DllRegisterServer"));
    auto unreg = reinterpret_cast<HRESULT (*)()>(dlsym(lib, "DllUnregisterServer"));
    ASSERT_EQ(reg(), S_OK);
    HKEY key = 0;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"CLSID\\{9AA843B4-5ACE-4A14-B17F-6FB0A7E41D6F}\\InprocServer32", 0,
                            KEY_READ, &key),
              ERROR_SUCCESS);
    char16_t value[1024];
    DWORD size = sizeof value, type = 0;
    // The empty name selects the default value. size is given in bytes, which is why it comes from
    // sizeof and not from the number of characters.
    ASSERT_EQ(RegQueryValueExW(key, u"", nullptr, &type, reinterpret_cast<BYTE*>(value), &size), ERROR_SUCCESS);
    RegCloseKey(key);
    // The doubling belongs to the script syntax alone: the stored path must hold the single
    // apostrophe of "it's kivra.so".
    EXPECT_EQ(Utf8(value), copy.string());
    // Unregistering comes before dlclose, because unreg points into the library, and it removes
    // the keys that name the copy.
    EXPECT_EQ(unreg(), S_OK);
    dlclose(lib);
}
