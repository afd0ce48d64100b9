// Members of IImageCtrl for saving and conversion, DIB and picture exchange, DICOM attributes and video conversion whose behaviour has not
// been built yet. Each moves out of this file into its own when it lands.
#include "kivra/control/CImageCtrl.h"

namespace kivra {

// Placeholder bodies for the members that move image data and attributes in and out of the
// control. They return E_NOTIMPL without touching an argument or the control, so no file is
// written, no image is replaced and no ownership changes hands. Outputs keep the caller's earlier
// contents, which makes the HRESULT the one thing that can be relied on after a call.
HRESULT CImageCtrl::get_ImageBitmapInfo(LONG*) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_ImageBits(LONG*) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_Grayscale(VARIANT_BOOL*) { return E_NOTIMPL; }
// An overload apart from the Save members in CImageCtrlPersist.cpp, which take an IStream,
// IPropertyBag or IStorage. The parameter list alone tells them apart, so changing it here can
// alter which one a call reaches.
HRESULT CImageCtrl::Save(BSTR, VARIANT_BOOL, VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT CImageCtrl::Convert(INT, VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_Attribute(LONG, VARIANT*) { return E_NOTIMPL; }
// The VARIANT comes in by value, but any string, array or object inside it still belongs to the
// caller, who clears it after the call.
HRESULT CImageCtrl::put_Attribute(LONG, VARIANT) { return E_NOTIMPL; }
HRESULT CImageCtrl::GetAttributeValue(LONG, LONG, VARIANT*) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_AttributeCount(LONG, LONG*) { return E_NOTIMPL; }
HRESULT CImageCtrl::Clear() { return E_NOTIMPL; }
HRESULT CImageCtrl::Resample(LONG, LONG, VARIANT_BOOL, ResampleConstants) { return E_NOTIMPL; }
HRESULT CImageCtrl::AttachImage(LONG, VARIANT*, VARIANT_BOOL, LONG) { return E_NOTIMPL; }
// Nothing is handed over: the three outputs are unwritten and the control keeps its image, so the
// caller has nothing to free.
HRESULT CImageCtrl::DetachImage(LONG*, VARIANT*, LONG*, VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT CImageCtrl::LoadDib(LONG, VARIANT_BOOL, VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT CImageCtrl::GetDib(LONG*) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_ImageBitsSize(LONG*) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_ImageInfoSize(LONG*) { return E_NOTIMPL; }
HRESULT CImageCtrl::Duplicate(LONG*, VARIANT*) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_ImageHandle(LONG*) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_AttributeText(LONG, BSTR*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_AttributeText(LONG, BSTR) { return E_NOTIMPL; }
HRESULT CImageCtrl::AttributeIndexFirst() { return E_NOTIMPL; }
HRESULT CImageCtrl::get_AttributeIndexText(BSTR*) { return E_NOTIMPL; }
// The VARIANT_BOOL is not written. A loop that watches only this flag could run on with its old
// value, so it has to test the HRESULT as well.
HRESULT CImageCtrl::AttributeIndexNext(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_AttributeIndexTag(BSTR*) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_AttributeIndexType(BSTR*) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_AttributeIndexDescription(BSTR*) { return E_NOTIMPL; }
HRESULT CImageCtrl::ConvertAvi(BSTR, BSTR, BSTR, ConvertAviConstants) { return E_NOTIMPL; }
HRESULT CImageCtrl::ResampleExt(LONG, LONG, VARIANT_BOOL) { return E_NOTIMPL; }
// Nine LONGs stand in a row, so the compiler cannot notice two of them being swapped. Take their
// order from the interface declaration when giving them names.
HRESULT CImageCtrl::RenderFrom(LONG, LONG, LONG, LONG, LONG, LONG, LONG, LONG, LONG, VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT CImageCtrl::GetPreviewDib(LONG, LONG*) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_AttributeType(LONG, BSTR*) { return E_NOTIMPL; }
// The interface pointer is not set to null on this failure. A caller that releases it regardless
// must have set it to null first.
HRESULT CImageCtrl::GetPicture(IPicture**) { return E_NOTIMPL; }
HRESULT CImageCtrl::GetAttributeSeqValue(LONG, LONG, LONG, VARIANT*) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_CompressionQuality(FLOAT*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_CompressionQuality(FLOAT) { return E_NOTIMPL; }
HRESULT CImageCtrl::DumpAttributes(BSTR, BSTR, BSTR*) { return E_NOTIMPL; }
HRESULT CImageCtrl::SaveAttributes(BSTR) { return E_NOTIMPL; }
HRESULT CImageCtrl::CalculateMipImage(LONG, LONG) { return E_NOTIMPL; }
HRESULT CImageCtrl::SetAttributeSeqValue(LONG, LONG, LONG, VARIANT) { return E_NOTIMPL; }
HRESULT CImageCtrl::ConvertAviFrames(BSTR, LONG, LONG, BSTR, BSTR, ConvertAviConstants) { return E_NOTIMPL; }
HRESULT CImageCtrl::GetAttributeSeqText(LONG, LONG, BSTR*) { return E_NOTIMPL; }
HRESULT CImageCtrl::GetAttributeSeqCount(LONG, LONG, LONG*) { return E_NOTIMPL; }
HRESULT CImageCtrl::CompareTo(LONG, LONG, LONG*, LONG*, LONG*, VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT CImageCtrl::GetAttributeValuesArray(LONG, VARIANT*) { return E_NOTIMPL; }
HRESULT CImageCtrl::AttachFrame(LONG, LONG, VARIANT_BOOL, LONG) { return E_NOTIMPL; }
HRESULT CImageCtrl::GetAttributeSeqType(LONG, LONG, BSTR*) { return E_NOTIMPL; }

}  // namespace kivra
