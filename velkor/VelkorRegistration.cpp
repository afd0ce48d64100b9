// Registration of ScoutCalc and of the type library VELKORLib.
#include "platform/com/registrar.h"
#include "velkor/IScoutCalc.h"
#include "velkor/VelkorModule.h"

namespace velkor {

namespace {

// No ThreadingModel: COM creates ScoutCalc in the client's main apartment.
constexpr const char* kScoutCalcScript = R"(HKCR
{
    Velkor.ScoutCalc.1 = s 'ScoutCalc Class'
    {
        CLSID = s '{409490E0-CDC3-4306-8AA2-9AA2B1F2702E}'
    }
    Velkor.ScoutCalc = s 'ScoutCalc Class'
    {
        CLSID = s '{409490E0-CDC3-4306-8AA2-9AA2B1F2702E}'
        CurVer = s 'Velkor.ScoutCalc.1'
    }
    NoRemove CLSID
    {
        ForceRemove {409490E0-CDC3-4306-8AA2-9AA2B1F2702E} = s 'ScoutCalc Class'
        {
            ProgID = s 'Velkor.ScoutCalc.1'
            VersionIndependentProgID = s 'Velkor.ScoutCalc'
            ForceRemove Programmable
            InprocServer32 = s '%MODULE%'
            TypeLib = s '{1539A75B-04C6-44AF-BDD8-34A70438514F}'
        }
    }
}
)";

// The count that ends the entries in TypeLib must grow with this array.
const orvo::com::TypeLibInterface kInterfaces[] = {{&IID_IScoutCalc, "IScoutCalc"}};

orvo::com::TypeLibEntries TypeLib(const char* modulePath) {
    return {LIBID_VELKORLib, 1, 0, 0, "Velkor 1.0 Type Library", modulePath, nullptr, 0, kInterfaces, 1};
}

}  // namespace

HRESULT ModuleRegisterServer(const char* modulePath) {
    // The class keys come first, and the type library is registered only if they succeed, so the
    // caller receives the first failure. The module path serves both steps and stands for %MODULE%
    // in the script.
    HRESULT hr = orvo::com::RunRegistrationScript(kScoutCalcScript, true, modulePath);
    if (FAILED(hr)) return hr;
    return orvo::com::RegisterTypeLibEntries(TypeLib(modulePath));
}

HRESULT ModuleUnregisterServer() {
    // The same script runs in the removing direction. Both results are ignored, so the type
    // library step runs even if the script fails, and removing something never registered still
    // returns S_OK.
    orvo::com::RunRegistrationScript(kScoutCalcScript, false, "");
    orvo::com::UnRegisterTypeLibEntries(TypeLib(""));
    return S_OK;
}

}  // namespace velkor
