/*
 * Gives COM callers access to an AVI reader, with frames handed out as LONG tokens in place of
 * pointers. A token stands for a DIB that belongs to the reader, so it lasts only until the next
 * GetFrame, Load, Close or the end of the object.
 */
#include "kivra/control/CVAviFile.h"

#include "kivra/control/KivraModule.h"
#include "platform/win32/handles.h"

namespace kivra {

CVAviFile::~CVAviFile() { RevokeFrameToken(); }

void CVAviFile::RevokeFrameToken() {
    // Clearing the field afterwards makes a repeated call do nothing.
    if (frameToken_) orvo::RevokePointer(frameToken_);
    frameToken_ = 0;
}

HRESULT CVAviFile::Load(BSTR filename) {
    // Revoked before the reader closes, so no token outlives the DIB it names.
    RevokeFrameToken();
    reader_.Close();
    // The wide form opens names that the ANSI code page cannot hold too.
    static const char16_t empty[] = u"";
    HRESULT hr = reader_.OpenW(filename ? filename : empty);
    if (FAILED(hr)) return orvo::com::ReportError(hr, kAviFileProgId, u"Unable to open file");
    return S_OK;
}

HRESULT CVAviFile::Close() {
    RevokeFrameToken();
    reader_.Close();
    return S_OK;
}

HRESULT CVAviFile::get_ImageWidth(LONG* value) {
    if (!value) return E_POINTER;
    return reader_.GetWidth(value);
}

HRESULT CVAviFile::get_ImageHeight(LONG* value) {
    if (!value) return E_POINTER;
    return reader_.GetHeight(value);
}

HRESULT CVAviFile::get_Rate(FLOAT* value) {
    if (!value) return E_POINTER;
    return reader_.GetRate(value);
}

HRESULT CVAviFile::get_Lenght(FLOAT* value) {
    if (!value) return E_POINTER;
    return reader_.GetLength(value);
}

HRESULT CVAviFile::GetFrame(LONG nFrame, LONG* lpDib) {
    if (!lpDib) return E_POINTER;
    *lpDib = 0;
    // The reader's previous DIB goes away now: so does its token.
    RevokeFrameToken();
    const BITMAPINFOHEADER* dib = nullptr;
    HRESULT hr = reader_.GetFrame(nFrame, &dib);
    // The token depends on the DIB, not on hr: without a DIB the caller gets 0 along with the
    // reader's own result.
    if (dib) {
        frameToken_ = orvo::RegisterPointer(const_cast<BITMAPINFOHEADER*>(dib));
        *lpDib = LONG(frameToken_);
    }
    return hr;
}

HRESULT CVAviFile::get_Valid(VARIANT_BOOL* value) {
    if (!value) return E_POINTER;
    *value = reader_.IsValid() ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT CVAviFile::get_Compressed(VARIANT_BOOL* value) {
    if (!value) return E_POINTER;
    *value = reader_.IsCompressed() ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

}  // namespace kivra
