// VImageMF (IImageMF): writes multi-frame DICOM and AVI files frame by frame.
// Its members answer E_NOTIMPL until the writer class is built.
#pragma once

#include "kivra/control/ComObject.h"
#include "kivra/control/KIVRALib.h"

namespace kivra {

class CImageMF : public ComObject<CImageMF, IImageMF, kIImageMFTable> {
public:
    HRESULT STDMETHODCALLTYPE Load(BSTR filename) override;
    HRESULT STDMETHODCALLTYPE SaveMultiframeStart(BSTR filename, BSTR outsyntax, LONG Maxframes, FLOAT Frametime) override;
    HRESULT STDMETHODCALLTYPE AddFrame(LONG hBitmap) override;
    HRESULT STDMETHODCALLTYPE AddFrameFromFile(BSTR filename) override;
    HRESULT STDMETHODCALLTYPE SaveMultiframeClose() override;
    HRESULT STDMETHODCALLTYPE get_Attribute(LONG Tag, VARIANT* value) override;
    HRESULT STDMETHODCALLTYPE put_Attribute(LONG Tag, VARIANT value) override;
    HRESULT STDMETHODCALLTYPE SetRoi(LONG left, LONG top, LONG right, LONG bottom) override;
    HRESULT STDMETHODCALLTYPE SetFilter(ConvertAviConstants filtertype) override;
    HRESULT STDMETHODCALLTYPE LoadFromImage(LONG hFrame) override;
    HRESULT STDMETHODCALLTYPE SetImageInfo(LONG lpBitmapInfo) override;
    HRESULT STDMETHODCALLTYPE SaveAviStart(BSTR filename, BSTR codec, FLOAT Frametime, LONG hwndParent) override;
    HRESULT STDMETHODCALLTYPE get_CompressionQuality(FLOAT* value) override;
    HRESULT STDMETHODCALLTYPE put_CompressionQuality(FLOAT value) override;
    HRESULT STDMETHODCALLTYPE GetAttributeValue(LONG Tag, LONG Index, VARIANT* pVal) override;
    HRESULT STDMETHODCALLTYPE get_AttributeCount(LONG Tag, LONG* value) override;
    HRESULT STDMETHODCALLTYPE get_AttributeText(LONG Tag, BSTR* value) override;
    HRESULT STDMETHODCALLTYPE put_AttributeText(LONG Tag, BSTR value) override;
    HRESULT STDMETHODCALLTYPE GetAttributeSeqValue(LONG SequencePtr, LONG Tag, LONG Index, VARIANT* pVal) override;
    HRESULT STDMETHODCALLTYPE SetAttributeSeqValue(LONG SequencePtr, LONG Tag, LONG ItemIndex, VARIANT pVal) override;
    HRESULT STDMETHODCALLTYPE GetAttributeSeqText(LONG SequencePtr, LONG Tag, BSTR* pVal) override;
    HRESULT STDMETHODCALLTYPE GetAttributeSeqCount(LONG SequencePtr, LONG Tag, LONG* pVal) override;
    HRESULT STDMETHODCALLTYPE GetAttributeValuesArray(LONG Tag, VARIANT* pVal) override;
};

}  // namespace kivra
