// Registration scripts (the .rgs language of COM servers), implemented
// component categories, and type-library entries, all in the registry store.
//
// Script: root keys (HKCR, HKCU, HKLM or their long names) holding nested
// keys: [NoRemove|ForceRemove|Delete] name [= s 'text' | d 'number' | b 'hex']
// [{ ... }], and named values "val name = s 'text'" inside braces. Strings
// are single-quoted with '' for a quote; %NAME% is replaced from the given
// list before parsing ("%%" is a percent sign). Registering writes every
// key and value (ForceRemove deletes the key's subtree first; Delete removes
// the key). Unregistering removes ForceRemove keys whole and plain keys once
// they have no subkeys left, and never removes a NoRemove key.
#pragma once

#include <string>

#include "platform/com/oaidl.h"

namespace orvo::com {

struct ScriptReplacement {
    const char* name;   // without the percent signs, e.g. "MODULE"
    const char* value;  // inserted as is (see QuoteForScript)
};

// Doubles single quotes so the value can stand inside a quoted string.
std::string QuoteForScript(const std::string& value);

// S_OK, DISP_E_EXCEPTION for a script that does not parse (nothing written),
// or the HRESULT of the first registry write that failed.
HRESULT RunRegistrationScript(const char* script, bool registering, const ScriptReplacement* replacements,
                              size_t replacementCount);
// The usual case: %MODULE% = the module's path, quotes doubled.
HRESULT RunRegistrationScript(const char* script, bool registering, const char* modulePath);

// HKCR\CLSID\{clsid}\Implemented Categories\{catid} keys, as ICatRegister writes them.
HRESULT RegisterClassImplCategories(REFCLSID clsid, ULONG count, const CATID* catids);
// Removes those keys, and "Implemented Categories" once empty.
HRESULT UnRegisterClassImplCategories(REFCLSID clsid, ULONG count, const CATID* catids);

struct TypeLibInterface {
    const IID* iid;
    const char* name;
};

struct TypeLibEntries {
    GUID libid;
    WORD majorVersion;
    WORD minorVersion;
    LCID lcid;                           // the key under the version: its hex form ("0", "409")
    const char* helpString;              // default value of the version key
    const char* path;                    // the library file; under "<lcid>\linux"
    const char* helpDir;                 // HELPDIR; null for the file's folder
    WORD flags;                          // FLAGS
    const TypeLibInterface* interfaces;  // dual and dispatch interfaces: HKCR\Interface\{iid}
    size_t interfaceCount;
};

// HKCR\TypeLib\{libid}\<major.minor> (hex) = help string, with <lcid>\linux = path, FLAGS and
// HELPDIR; HKCR\Interface\{iid} = name with TypeLib = {libid} (Version value).
HRESULT RegisterTypeLibEntries(const TypeLibEntries& entries);
// Removes that version of the library (and the libid key once empty) and its interface keys.
HRESULT UnRegisterTypeLibEntries(const TypeLibEntries& entries);

}  // namespace orvo::com
