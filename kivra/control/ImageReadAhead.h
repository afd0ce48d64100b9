// Our own interface of the imaging control beside IImageCtrl, reached by
// QueryInterface and not in the type library: a host names the file it
// expects to load next, and the control decodes it meanwhile on a thread of
// its own. Load is the same whether or not the file was named.
#pragma once

#include "platform/com/unknwn.h"
#include "platform/com/oleauto.h"

struct IImageReadAhead : IUnknown {
    // S_OK also when the file will not be decoded ahead (not a single-frame DICOM file, unreadable).
    virtual HRESULT STDMETHODCALLTYPE ReadAhead(BSTR filename) = 0;
};

// {9454d63c-201f-46d3-b13a-0897cdcbe99a}
inline const IID IID_IImageReadAhead = {0x9454d63c, 0x201f, 0x46d3, {0xb1, 0x3a, 0x08, 0x97, 0xcd, 0xcb, 0xe9, 0x9a}};
ORVO_INTERFACE_IID(IImageReadAhead, IID_IImageReadAhead);
