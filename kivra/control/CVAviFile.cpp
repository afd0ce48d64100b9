#include "kivra/control/CVAviFile.h"

namespace kivra {

// Pending: the AVI reader.
HRESULT CVAviFile::Load(BSTR) { return E_NOTIMPL; }
HRESULT CVAviFile::Close() { return E_NOTIMPL; }
HRESULT CVAviFile::get_ImageWidth(LONG*) { return E_NOTIMPL; }
HRESULT CVAviFile::get_ImageHeight(LONG*) { return E_NOTIMPL; }
HRESULT CVAviFile::get_Rate(FLOAT*) { return E_NOTIMPL; }
HRESULT CVAviFile::get_Lenght(FLOAT*) { return E_NOTIMPL; }
HRESULT CVAviFile::GetFrame(LONG, LONG*) { return E_NOTIMPL; }
HRESULT CVAviFile::get_Valid(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT CVAviFile::get_Compressed(VARIANT_BOOL*) { return E_NOTIMPL; }

}  // namespace kivra
