/*
 * Runs registration scripts and the category and type library functions against a registry, then
 * reads the keys back. A script is text in which %MODULE% stands for the module path passed with
 * it; the same text both registers and unregisters, depending on a flag. The tests check what is
 * written, what is removed, what must survive removal, and that a faulty script leaves nothing
 * behind. Reading goes through the fixture's helpers, except where a value's type matters and the
 * registry functions are called directly.
 */
#include <string>

#include "com_fixture.h"

using namespace orvo::com;

namespace {

using Registrar = ComRegistryTest;

// Covers the script forms in use: default values after a key name, named values with val, and the
// types s (string), d (number) and b (hex bytes). NoRemove keeps a shared key when unregistering,
// and ForceRemove deletes a key's old subtree before writing it again. A name containing a space
// needs quotes.
const char kScript[] = R"(HKCR
{
    Test.Thing.1 = s 'Thing Class'
    {
        CLSID = s '{11111111-2222-3333-4444-555555555555}'
    }
    NoRemove CLSID
    {
        ForceRemove {11111111-2222-3333-4444-555555555555} = s 'Thing Class'
        {
            InprocServer32 = s '%MODULE%'
            {
                val ThreadingModel = s 'Apartment'
            }
            'Implemented Categories'
            MiscStatus = s '0'
            {
                '1' = s '131473'
            }
            val Flags = d '0x20191'
            val Blob = b '00FF10'
        }
    }
}
)";
// Must name the same class id as kScript.
const char kClsidKey[] = "CLSID\\{11111111-2222-3333-4444-555555555555}";

TEST_F(Registrar, RegistersWithQuotedModuleAndUnregistersToTheRoot) {
    // Another class under the shared CLSID root must survive our unregistration.
    ASSERT_EQ(RunRegistrationScript("HKCR { NoRemove CLSID { {99999999-0000-0000-0000-000000000000} = s 'Other' } }",
                                    true, ""),
              S_OK);
    // The apostrophe in the path is also the script's quote character. The path must arrive whole
    // and must not end the quoted string early.
    ASSERT_EQ(RunRegistrationScript(kScript, true, "/opt/it's here/libthing.so"), S_OK);
    EXPECT_EQ(ReadHkcr("Test.Thing.1\\CLSID"), "{11111111-2222-3333-4444-555555555555}");
    EXPECT_EQ(ReadHkcr(kClsidKey), "Thing Class");
    EXPECT_EQ(ReadHkcr((std::string(kClsidKey) + "\\InprocServer32").c_str()), "/opt/it's here/libthing.so");
    EXPECT_EQ(ReadHkcr((std::string(kClsidKey) + "\\InprocServer32").c_str(), "ThreadingModel"), "Apartment");
    EXPECT_EQ(ReadHkcr((std::string(kClsidKey) + "\\MiscStatus\\1").c_str()), "131473");
    // This key has neither a value nor children in the script and must still be created.
    EXPECT_TRUE(KeyExists((std::string(kClsidKey) + "\\Implemented Categories").c_str()));

    HKEY key = 0;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, kClsidKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    // size goes in as the room available in bytes, 4 for a DWORD, and comes back as the bytes
    // stored.
    DWORD flags = 0, size = 4, type = 0;
    EXPECT_EQ(RegQueryValueExA(key, "Flags", nullptr, &type, reinterpret_cast<LPBYTE>(&flags), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(flags, 0x20191u);
    BYTE blob[8] = {};
    // Set again because the previous query left the size of the DWORD in it.
    size = sizeof blob;
    EXPECT_EQ(RegQueryValueExA(key, "Blob", nullptr, &type, blob, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_BINARY);
    // The script text 00FF10 is three bytes, and the second is 0xFF.
    ASSERT_EQ(size, 3u);
    EXPECT_EQ(blob[1], 0xFF);
    RegCloseKey(key);

    ASSERT_EQ(RunRegistrationScript(kScript, false, "/opt/it's here/libthing.so"), S_OK);
    EXPECT_FALSE(KeyExists("Test.Thing.1"));
    EXPECT_FALSE(KeyExists(kClsidKey));
    // CLSID is marked NoRemove, so only the class's own key below it goes. Without that mark,
    // unregistering one class would delete all the others.
    EXPECT_TRUE(KeyExists("CLSID"));
    EXPECT_TRUE(KeyExists("CLSID\\{99999999-0000-0000-0000-000000000000}"));
}

TEST_F(Registrar, ForceRemoveRewritesTheSubtreeWhole) {
    ASSERT_EQ(RunRegistrationScript(kScript, true, "/a.so"), S_OK);
    HKEY key = 0;
    // Adds a key the script does not know, standing for something left by an earlier registration.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, (std::string(kClsidKey) + "\\Stale").c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    // Registers again without unregistering first, so only ForceRemove can clear the extra key.
    ASSERT_EQ(RunRegistrationScript(kScript, true, "/b.so"), S_OK);
    EXPECT_FALSE(KeyExists((std::string(kClsidKey) + "\\Stale").c_str()));
    EXPECT_EQ(ReadHkcr((std::string(kClsidKey) + "\\InprocServer32").c_str()), "/b.so");
    // Flags and Blob are values, not keys, and do not count.
    EXPECT_EQ(SubkeyCount(kClsidKey), 3u);  // InprocServer32, Implemented Categories, MiscStatus
}

TEST_F(Registrar, BadScriptsWriteNothing) {
    // In order: an open string, an unknown root, an unknown value type, an unknown replacement, a
    // missing brace, a number that is not one, and a backslash inside a key name.
    const char* bad[] = {
        "HKCR { Key = s 'unterminated }", "HKXX { Key }",   "HKCR { Key = q 'x' }",
        "HKCR { Key = s '%UNKNOWN%' }",   "HKCR { Key { }", "HKCR { Key = d 'twelve' }",
        "HKCR { A\\B = s 'x' }",
    };
    for (const char* script : bad) {
        SCOPED_TRACE(script);
        EXPECT_EQ(RunRegistrationScript(script, true, "/m.so"), DISP_E_EXCEPTION);
        // In several of these scripts Key itself is well formed and the fault comes later, so
        // writing while still parsing would leave it behind.
        EXPECT_FALSE(KeyExists("Key"));
    }
    // A doubled percent sign stands for a single one and does not start a replacement.
    EXPECT_EQ(RunRegistrationScript("HKCR { 'Percent' = s '100%%' }", true, "/m.so"), S_OK);
    EXPECT_EQ(ReadHkcr("Percent"), "100%");
}

TEST_F(Registrar, CategoriesAndTypeLibraryEntries) {
    const CLSID clsid = {0x60AF82CE, 0x2305, 0x11D3, {0x92, 0x7D, 0x00, 0x00, 0xE8, 0xDF, 0x8A, 0xEE}};
    const CATID cats[] = {CATID_SafeForScripting, CATID_SafeForInitializing};
    ASSERT_EQ(RegisterClassImplCategories(clsid, 2, cats), S_OK);
    // The text form of clsid above: the first two bytes of its last field make the fourth group
    // and the other six make the fifth.
    const char* base = "CLSID\\{60AF82CE-2305-11D3-927D-0000E8DF8AEE}\\Implemented Categories";
    EXPECT_TRUE(KeyExists((std::string(base) + "\\{7DD95801-9882-11CF-9FA9-00AA006C42C4}").c_str()));
    EXPECT_TRUE(KeyExists((std::string(base) + "\\{7DD95802-9882-11CF-9FA9-00AA006C42C4}").c_str()));
    ASSERT_EQ(UnRegisterClassImplCategories(clsid, 2, cats), S_OK);
    // Once both categories are gone, the key that held them is removed as well.
    EXPECT_FALSE(KeyExists(base));

    const IID iid = {0x60AF82CD, 0x2305, 0x11D3, {0x92, 0x7D, 0x00, 0x00, 0xE8, 0xDF, 0x8A, 0xEE}};
    const TypeLibInterface itfs[] = {{&iid, "IImageCtrl"}};
    // The two ones are the major and minor version, giving the key 1.1, and 0x409 is the language,
    // which becomes the key 409 in hex without a prefix.
    TypeLibEntries lib{{0x60AF82C1, 0x2305, 0x11D3, {0x92, 0x7D, 0x00, 0x00, 0xE8, 0xDF, 0x8A, 0xEE}},
                       1,
                       1,
                       0x409,
                       "PELK Image Control 1.1",
                       "/usr/lib/orvoview/libkivra.so",
                       nullptr,
                       0,
                       itfs,
                       1};
    ASSERT_EQ(RegisterTypeLibEntries(lib), S_OK);
    const char* ver = "TypeLib\\{60AF82C1-2305-11D3-927D-0000E8DF8AEE}\\1.1";
    EXPECT_EQ(ReadHkcr(ver), "PELK Image Control 1.1");
    EXPECT_EQ(ReadHkcr((std::string(ver) + "\\409\\linux").c_str()), "/usr/lib/orvoview/libkivra.so");
    EXPECT_EQ(ReadHkcr((std::string(ver) + "\\FLAGS").c_str()), "0");
    // No help directory is given, so the folder of the library file is used.
    EXPECT_EQ(ReadHkcr((std::string(ver) + "\\HELPDIR").c_str()), "/usr/lib/orvoview");
    const char* itf = "Interface\\{60AF82CD-2305-11D3-927D-0000E8DF8AEE}";
    EXPECT_EQ(ReadHkcr(itf), "IImageCtrl");
    // The interface entry refers back to the library by id and version, so both parts must agree
    // with lib.
    EXPECT_EQ(ReadHkcr((std::string(itf) + "\\TypeLib").c_str()), "{60AF82C1-2305-11D3-927D-0000E8DF8AEE}");
    EXPECT_EQ(ReadHkcr((std::string(itf) + "\\TypeLib").c_str(), "Version"), "1.1");
    ASSERT_EQ(UnRegisterTypeLibEntries(lib), S_OK);
    // The library's whole key must go, not just the 1.1 below it.
    EXPECT_FALSE(KeyExists("TypeLib\\{60AF82C1-2305-11D3-927D-0000E8DF8AEE}"));
    EXPECT_FALSE(KeyExists(itf));
}

}  // namespace
