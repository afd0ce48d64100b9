#include "kivra/control/CVCrc.h"

#include "kivra/control/Crc32.h"
#include "kivra/dicom/SafeArrayView.h"
#include "platform/win32/winnls.h"

namespace kivra {

namespace {
HRESULT Fail(const char16_t* description) { return orvo::com::ReportError(DISP_E_EXCEPTION, kCrcProgId, description); }
}  // namespace

HRESULT CVCrc::CalculateFileCrc(BSTR filename, VARIANT_BOOL Buffered, LONG* Crc32) {
    if (SysStringLen(filename) == 0) return S_OK;  // the caller's value stays
    if (!Crc32) return E_POINTER;
    // The wide name goes to the file system as it is, so names the ANSI page
    // cannot hold still open.
    uint32_t crc = 0;
    DWORD error = Crc32OfFile(orvo::FileNameFromWide(filename), Buffered != VARIANT_FALSE, &crc);
    *Crc32 = LONG(crc);
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return Fail(u"Error during Crc calculaton");
    }
    return S_OK;
}

HRESULT CVCrc::CalculateBufferCrc(SAFEARRAY** Buffer, LONG* Crc32) {
    if (!Crc32) return Fail(u"Invalid Crc pointer");
    if (!Buffer) return Fail(u"Invalid buffer");
    SafeArrayView view;
    if (FAILED(view.Attach(*Buffer))) return E_POINTER;
    *Crc32 = LONG(Crc32Update(uint32_t(*Crc32), view.data(), view.count()));
    return S_OK;
}

}  // namespace kivra
