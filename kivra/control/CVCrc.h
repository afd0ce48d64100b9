// VCrc: CRC-32 of a file, or continued over a byte array. Holds no state.
#pragma once

#include "kivra/control/ComObject.h"
#include "kivra/control/KIVRALib.h"

namespace kivra {

class CVCrc : public ComObject<CVCrc, IVCrc, kIVCrcTable> {
public:
    HRESULT STDMETHODCALLTYPE CalculateFileCrc(BSTR filename, VARIANT_BOOL Buffered, LONG* Crc32) override;
    HRESULT STDMETHODCALLTYPE CalculateBufferCrc(SAFEARRAY** Buffer, LONG* Crc32) override;
};

}  // namespace kivra
