// Our own interface of the imaging control beside IImageCtrl, reached by
// QueryInterface and not in the type library: a host names the files it
// expects to load next, and the control decodes them meanwhile on a thread of
// its own. Load is the same whether or not a file was named.
#pragma once

#include "platform/com/unknwn.h"
#include "platform/com/oleauto.h"

struct IImageReadAhead : IUnknown {
    // The files in the order they are likely to load; they replace the ones
    // named before. S_OK also when a file will not be decoded ahead (not a
    // single-frame DICOM file, unreadable). The first call makes the control's
    // decoding thread, one naming no file too: a host makes it at a quiet
    // moment, as a new thread begins on the processor of the thread making it.
    virtual HRESULT STDMETHODCALLTYPE ReadAhead(ULONG count, const BSTR* filenames) = 0;
};

// {70fe12d3-6431-414b-9179-a443712a321a}
inline const IID IID_IImageReadAhead = {0x70fe12d3, 0x6431, 0x414b, {0x91, 0x79, 0xa4, 0x43, 0x71, 0x2a, 0x32, 0x1a}};
ORVO_INTERFACE_IID(IImageReadAhead, IID_IImageReadAhead);
