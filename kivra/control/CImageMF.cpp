#include "kivra/control/CImageMF.h"

namespace kivra {

// Pending: multi-frame DICOM and AVI writing.
HRESULT CImageMF::Load(BSTR) { return E_NOTIMPL; }
HRESULT CImageMF::SaveMultiframeStart(BSTR, BSTR, LONG, FLOAT) { return E_NOTIMPL; }
HRESULT CImageMF::AddFrame(LONG) { return E_NOTIMPL; }
HRESULT CImageMF::AddFrameFromFile(BSTR) { return E_NOTIMPL; }
HRESULT CImageMF::SaveMultiframeClose() { return E_NOTIMPL; }
HRESULT CImageMF::get_Attribute(LONG, VARIANT*) { return E_NOTIMPL; }
HRESULT CImageMF::put_Attribute(LONG, VARIANT) { return E_NOTIMPL; }
HRESULT CImageMF::SetRoi(LONG, LONG, LONG, LONG) { return E_NOTIMPL; }
HRESULT CImageMF::SetFilter(ConvertAviConstants) { return E_NOTIMPL; }
HRESULT CImageMF::LoadFromImage(LONG) { return E_NOTIMPL; }
HRESULT CImageMF::SetImageInfo(LONG) { return E_NOTIMPL; }
HRESULT CImageMF::SaveAviStart(BSTR, BSTR, FLOAT, LONG) { return E_NOTIMPL; }
HRESULT CImageMF::get_CompressionQuality(FLOAT*) { return E_NOTIMPL; }
HRESULT CImageMF::put_CompressionQuality(FLOAT) { return E_NOTIMPL; }
HRESULT CImageMF::GetAttributeValue(LONG, LONG, VARIANT*) { return E_NOTIMPL; }
HRESULT CImageMF::get_AttributeCount(LONG, LONG*) { return E_NOTIMPL; }
HRESULT CImageMF::get_AttributeText(LONG, BSTR*) { return E_NOTIMPL; }
HRESULT CImageMF::put_AttributeText(LONG, BSTR) { return E_NOTIMPL; }
HRESULT CImageMF::GetAttributeSeqValue(LONG, LONG, LONG, VARIANT*) { return E_NOTIMPL; }
HRESULT CImageMF::SetAttributeSeqValue(LONG, LONG, LONG, VARIANT) { return E_NOTIMPL; }
HRESULT CImageMF::GetAttributeSeqText(LONG, LONG, BSTR*) { return E_NOTIMPL; }
HRESULT CImageMF::GetAttributeSeqCount(LONG, LONG, LONG*) { return E_NOTIMPL; }
HRESULT CImageMF::GetAttributeValuesArray(LONG, VARIANT*) { return E_NOTIMPL; }

}  // namespace kivra
