// AviFile (IVAviFile): the COM face of the AVI reader.
#pragma once

#include <cstdint>

#include "kivra/control/ComObject.h"
#include "kivra/control/KIVRALib.h"
#include "kivra/avi/CAviReadFile.h"

namespace kivra {

class CVAviFile : public ComObject<CVAviFile, IVAviFile, kIVAviFileTable> {
public:
    ~CVAviFile() override;

    HRESULT STDMETHODCALLTYPE Load(BSTR filename) override;
    HRESULT STDMETHODCALLTYPE Close() override;
    HRESULT STDMETHODCALLTYPE get_ImageWidth(LONG* value) override;
    HRESULT STDMETHODCALLTYPE get_ImageHeight(LONG* value) override;
    HRESULT STDMETHODCALLTYPE get_Rate(FLOAT* value) override;
    HRESULT STDMETHODCALLTYPE get_Lenght(FLOAT* value) override;
    // *lpDib is a 32-bit token for the reader's packed DIB (0 when there is
    // none); it resolves until the next GetFrame or Close.
    HRESULT STDMETHODCALLTYPE GetFrame(LONG nFrame, LONG* lpDib) override;
    HRESULT STDMETHODCALLTYPE get_Valid(VARIANT_BOOL* value) override;
    HRESULT STDMETHODCALLTYPE get_Compressed(VARIANT_BOOL* value) override;

private:
    void RevokeFrameToken();

    CAviReadFile reader_;
    uint32_t frameToken_ = 0;
};

}  // namespace kivra
