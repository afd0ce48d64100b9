// AviFile (IVAviFile): the COM face of the AVI reader. The module creates and
// registers it; the reading itself belongs to the AVI reader, and until that
// lands every member answers E_NOTIMPL.
#pragma once

#include "kivra/control/ComObject.h"
#include "kivra/control/KIVRALib.h"

namespace kivra {

class CVAviFile : public ComObject<CVAviFile, IVAviFile, kIVAviFileTable> {
public:
    HRESULT STDMETHODCALLTYPE Load(BSTR filename) override;
    HRESULT STDMETHODCALLTYPE Close() override;
    HRESULT STDMETHODCALLTYPE get_ImageWidth(LONG* value) override;
    HRESULT STDMETHODCALLTYPE get_ImageHeight(LONG* value) override;
    HRESULT STDMETHODCALLTYPE get_Rate(FLOAT* value) override;
    HRESULT STDMETHODCALLTYPE get_Lenght(FLOAT* value) override;
    HRESULT STDMETHODCALLTYPE GetFrame(LONG nFrame, LONG* lpDib) override;
    HRESULT STDMETHODCALLTYPE get_Valid(VARIANT_BOOL* value) override;
    HRESULT STDMETHODCALLTYPE get_Compressed(VARIANT_BOOL* value) override;
};

}  // namespace kivra
