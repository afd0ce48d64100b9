// Members of IImageCtrl for drawing objects, measurement and calibration, object containers, labeler and counter whose behaviour has not
// been built yet. Each moves out of this file into its own when it lands.
#include "kivra/control/CImageCtrl.h"

namespace kivra {

// Placeholder bodies for the drawing object, measurement and labeler members. They return
// E_NOTIMPL and keep no state, so a create call makes no object and a later count or query does
// not reflect it. The HRESULT has to be checked before an output is used, because outputs are left
// as the caller passed them.
HRESULT CImageCtrl::SelectAll() { return E_NOTIMPL; }
HRESULT CImageCtrl::DeleteSelection() { return E_NOTIMPL; }
// Rotate and Crop in CImageCtrlProcessing.cpp call this with four zeros after changing the image
// and drop the result, so a failure here does not stop them.
HRESULT CImageCtrl::SetRoi(LONG, LONG, LONG, LONG) { return E_NOTIMPL; }
HRESULT CImageCtrl::LoadObjects(IoFormatConstants, VARIANT, LONG, LONG) { return E_NOTIMPL; }
HRESULT CImageCtrl::SaveObjects(IoFormatConstants, VARIANT*) { return E_NOTIMPL; }
HRESULT CImageCtrl::DeleteAll() { return E_NOTIMPL; }
HRESULT CImageCtrl::get_ObjectCount(LONG*) { return E_NOTIMPL; }
HRESULT CImageCtrl::DrawShapeFromId(LONG, DrawShapeConstants*) { return E_NOTIMPL; }
HRESULT CImageCtrl::GetMeasure(MeasureTypeConstants, LONG, FLOAT*) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_AffectedObjects(VARIANT*) { return E_NOTIMPL; }
HRESULT CImageCtrl::SetMetricCalibration(FLOAT, FLOAT, MetricUnitConstants) { return E_NOTIMPL; }
HRESULT CImageCtrl::DeleteObject(LONG) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_Objects(VARIANT*) { return E_NOTIMPL; }
HRESULT CImageCtrl::SelectObject(LONG, VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_ObjectData(LONG, VARIANT*) { return E_NOTIMPL; }
HRESULT CImageCtrl::CreateLabel(LONG, LabelTypeConstants, VARIANT) { return E_NOTIMPL; }
HRESULT CImageCtrl::RemoveLabel(LONG) { return E_NOTIMPL; }
HRESULT CImageCtrl::Embed() { return E_NOTIMPL; }
// The LONG output is unwritten, so it must not be passed on to members such as SelectObject or
// DeleteObject.
HRESULT CImageCtrl::CreateObject(DrawShapeConstants, VARIANT*, LONG*) { return E_NOTIMPL; }
HRESULT CImageCtrl::IsProbe(LONG, VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT CImageCtrl::GetRoi(LONG*, LONG*, LONG*, LONG*) { return E_NOTIMPL; }
HRESULT CImageCtrl::HaveLabel(LONG, VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT CImageCtrl::CreateViewRectangle(LONG, LONG, LONG, LONG, VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT CImageCtrl::CreateText(LONG, LONG, BSTR, IFontDisp*) { return E_NOTIMPL; }
// Crop calls this with the negated corner of the region of interest and ignores the result. A
// region starting at 40,25 gives MoveObjects(-40, -25), and one starting at 0,0 makes no call.
HRESULT CImageCtrl::MoveObjects(LONG, LONG) { return E_NOTIMPL; }
HRESULT CImageCtrl::SetObjectFont(IFontDisp*) { return E_NOTIMPL; }
HRESULT CImageCtrl::TextScale(FLOAT) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_LabelerText(BSTR*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_LabelerText(BSTR) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_LabelerIndex(LONG*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_LabelerIndex(LONG) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_LabelerStep(LONG*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_LabelerStep(LONG) { return E_NOTIMPL; }
// This get and the put below share no stored value, so a unit that was put cannot be read back.
HRESULT CImageCtrl::get_CalibrationUnit(MetricUnitConstants*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_CalibrationUnit(MetricUnitConstants) { return E_NOTIMPL; }
HRESULT CImageCtrl::SetActiveCounter(BSTR, CounterStyleConstants, OLE_COLOR, LONG) { return E_NOTIMPL; }
HRESULT CImageCtrl::MoveObject(LONG, LONG, LONG) { return E_NOTIMPL; }
HRESULT CImageCtrl::CreateMetafileObject(LONG, BSTR, LONG, LONG, LONG, LONG, LONG*) { return E_NOTIMPL; }
HRESULT CImageCtrl::EmbedObjects() { return E_NOTIMPL; }
// The BSTR pointer is not set. Freeing it after the failure is harmless only if the caller had set
// it to null, which SysFreeString accepts.
HRESULT CImageCtrl::get_MeasureLabels(BSTR*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_MeasureLabels(BSTR) { return E_NOTIMPL; }

}  // namespace kivra
