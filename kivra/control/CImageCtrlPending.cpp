// Members of IImageCtrl whose behaviour has not been built yet. Each group
// moves out of this file into its own when it lands.
#include "kivra/control/CImageCtrl.h"

namespace kivra {

// Answers a large part of the control's COM interface with the failure code E_NOTIMPL and does
// nothing else. No body reads an argument, writes through a pointer or touches the control's
// state, so the calls can come in any order and leave the next paint as it was. A caller learns
// the outcome from the HRESULT alone, and its output variables still hold what they held before
// the call. The signatures must match the class declaration. A method that gets a real body in
// another source file must lose its line here, or the linker finds two definitions.
HRESULT CImageCtrl::SelectAll() { return E_NOTIMPL; }
HRESULT CImageCtrl::DeleteSelection() { return E_NOTIMPL; }
HRESULT CImageCtrl::get_ImageBitmapInfo(LONG*) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_ImageBits(LONG*) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_Grayscale(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT CImageCtrl::Save(BSTR, VARIANT_BOOL, VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT CImageCtrl::Convert(INT, VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_Attribute(LONG, VARIANT*) { return E_NOTIMPL; }
// The VARIANT comes by value and is neither cleared nor kept, so whatever it holds is still the
// caller's to release.
HRESULT CImageCtrl::put_Attribute(LONG, VARIANT) { return E_NOTIMPL; }
HRESULT CImageCtrl::GetAttributeValue(LONG, LONG, VARIANT*) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_AttributeCount(LONG, LONG*) { return E_NOTIMPL; }
HRESULT CImageCtrl::DensityToGray(FLOAT, LONG*) { return E_NOTIMPL; }
HRESULT CImageCtrl::GrayToDensity(LONG, FLOAT*) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_DensityMin(FLOAT*) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_DensityMax(FLOAT*) { return E_NOTIMPL; }
HRESULT CImageCtrl::Filter(FilterConstants) { return E_NOTIMPL; }
HRESULT CImageCtrl::SetRoi(LONG, LONG, LONG, LONG) { return E_NOTIMPL; }
// The array behind the double pointer is not locked, resized or destroyed; the caller still owns
// it after the call.
HRESULT CImageCtrl::Filter33(SAFEARRAY**, SHORT, SHORT, SHORT, VARIANT_BOOL) { return E_NOTIMPL; }
// The image and picture members that DrawUnder tests stay set, so the next paint draws the same
// content.
HRESULT CImageCtrl::Clear() { return E_NOTIMPL; }
HRESULT CImageCtrl::Resample(LONG, LONG, VARIANT_BOOL, ResampleConstants) { return E_NOTIMPL; }
// Nothing is taken over: the handle and the VARIANT remain the caller's, and the image member that
// the paint code draws from keeps its value.
HRESULT CImageCtrl::AttachImage(LONG, VARIANT*, VARIANT_BOOL, LONG) { return E_NOTIMPL; }
// The current image stays attached and goes on being painted. None of the three outputs is filled
// in, so there is no detached handle for the caller to free.
HRESULT CImageCtrl::DetachImage(LONG*, VARIANT*, LONG*, VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT CImageCtrl::LoadObjects(IoFormatConstants, VARIANT, LONG, LONG) { return E_NOTIMPL; }
HRESULT CImageCtrl::SaveObjects(IoFormatConstants, VARIANT*) { return E_NOTIMPL; }
HRESULT CImageCtrl::LoadDib(LONG, VARIANT_BOOL, VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT CImageCtrl::GetDib(LONG*) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_ImageBitsSize(LONG*) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_ImageInfoSize(LONG*) { return E_NOTIMPL; }
HRESULT CImageCtrl::Duplicate(LONG*, VARIANT*) { return E_NOTIMPL; }
HRESULT CImageCtrl::DeleteAll() { return E_NOTIMPL; }
HRESULT CImageCtrl::get_ObjectCount(LONG*) { return E_NOTIMPL; }
HRESULT CImageCtrl::DrawShapeFromId(LONG, DrawShapeConstants*) { return E_NOTIMPL; }
HRESULT CImageCtrl::GetMeasure(MeasureTypeConstants, LONG, FLOAT*) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_AffectedObjects(VARIANT*) { return E_NOTIMPL; }
// The record that DrawCalipers reads through GetCalibration is not changed here. That ruler is
// skipped while the unit is plkUnitPixel, and for any axis whose scale is 0.
HRESULT CImageCtrl::SetMetricCalibration(FLOAT, FLOAT, MetricUnitConstants) { return E_NOTIMPL; }
// Shares its name with the GDI function. Inside members of this class an unqualified DeleteObject
// finds this method first, so the GDI one has to be written ::DeleteObject.
HRESULT CImageCtrl::DeleteObject(LONG) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_Objects(VARIANT*) { return E_NOTIMPL; }
// Hides the GDI function of the same name within the class, whatever the argument types, because
// name lookup stops at class scope. That is why the paint members write ::SelectObject when they
// select a bitmap, pen or font.
HRESULT CImageCtrl::SelectObject(LONG, VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_ObjectData(LONG, VARIANT*) { return E_NOTIMPL; }
// No pixel changes, so the composed frames that the paint code keeps (cachedBitmap and the
// underlay) still match the image and need no dropping.
HRESULT CImageCtrl::Rotate(FLOAT) { return E_NOTIMPL; }
HRESULT CImageCtrl::FlipVertical() { return E_NOTIMPL; }
HRESULT CImageCtrl::FlipHorizontal() { return E_NOTIMPL; }
HRESULT CImageCtrl::Negative() { return E_NOTIMPL; }
HRESULT CImageCtrl::Crop() { return E_NOTIMPL; }
HRESULT CImageCtrl::CreateLabel(LONG, LabelTypeConstants, VARIANT) { return E_NOTIMPL; }
HRESULT CImageCtrl::RemoveLabel(LONG) { return E_NOTIMPL; }
HRESULT CImageCtrl::Embed() { return E_NOTIMPL; }
HRESULT CImageCtrl::get_ImageHandle(LONG*) { return E_NOTIMPL; }
HRESULT CImageCtrl::CreateObject(DrawShapeConstants, VARIANT*, LONG*) { return E_NOTIMPL; }
HRESULT CImageCtrl::IsProbe(LONG, VARIANT_BOOL*) { return E_NOTIMPL; }
// The list that DrawAbove draws when ShowTopText is set gains no entry, and the string remains the
// caller's to free.
HRESULT CImageCtrl::AddTopText(QuadrantConstants, INT, BSTR) { return E_NOTIMPL; }
HRESULT CImageCtrl::RemoveTopText(QuadrantConstants, INT) { return E_NOTIMPL; }
HRESULT CImageCtrl::GetRoi(LONG*, LONG*, LONG*, LONG*) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_AttributeText(LONG, BSTR*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_AttributeText(LONG, BSTR) { return E_NOTIMPL; }
HRESULT CImageCtrl::AttributeIndexFirst() { return E_NOTIMPL; }
HRESULT CImageCtrl::get_AttributeIndexText(BSTR*) { return E_NOTIMPL; }
// The flag is not written, so a loop over the attributes must end on the HRESULT; one that tests
// the flag alone would keep reading its own starting value.
HRESULT CImageCtrl::AttributeIndexNext(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_AttributeIndexTag(BSTR*) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_AttributeIndexType(BSTR*) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_AttributeIndexDescription(BSTR*) { return E_NOTIMPL; }
HRESULT CImageCtrl::RemoveTopTextAll() { return E_NOTIMPL; }
HRESULT CImageCtrl::HaveLabel(LONG, VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT CImageCtrl::CreateViewRectangle(LONG, LONG, LONG, LONG, VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT CImageCtrl::ConvertAvi(BSTR, BSTR, BSTR, ConvertAviConstants) { return E_NOTIMPL; }
// Whether a grid is drawn is decided in DrawUnder by GetShowGrid, which this call does not
// influence.
HRESULT CImageCtrl::SetGridData(FLOAT, FLOAT, FLOAT, FLOAT, VARIANT_BOOL, FLOAT, FLOAT) { return E_NOTIMPL; }
HRESULT CImageCtrl::Fill(OLE_COLOR) { return E_NOTIMPL; }
HRESULT CImageCtrl::ResampleExt(LONG, LONG, VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT CImageCtrl::HistogramAdaptive() { return E_NOTIMPL; }
HRESULT CImageCtrl::get_TopTextBackMode(TopTextBackModeConstants*) { return E_NOTIMPL; }
// The caliper label takes its mode from topTextList, not from here: 1 draws a copy offset by one
// pixel, 2 draws four copies around the text, and 3 fills the text background.
HRESULT CImageCtrl::put_TopTextBackMode(TopTextBackModeConstants) { return E_NOTIMPL; }
HRESULT CImageCtrl::SetTopTextFont(IFontDisp*) { return E_NOTIMPL; }
HRESULT CImageCtrl::RenderFrom(LONG, LONG, LONG, LONG, LONG, LONG, LONG, LONG, LONG, VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT CImageCtrl::CreateText(LONG, LONG, BSTR, IFontDisp*) { return E_NOTIMPL; }
HRESULT CImageCtrl::FilterSharpen(FilterConstants, LONG, LONG) { return E_NOTIMPL; }
HRESULT CImageCtrl::MoveObjects(LONG, LONG) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_Sharpness(LONG*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_Sharpness(LONG) { return E_NOTIMPL; }
HRESULT CImageCtrl::SetObjectFont(IFontDisp*) { return E_NOTIMPL; }
HRESULT CImageCtrl::TextScale(FLOAT) { return E_NOTIMPL; }
HRESULT CImageCtrl::GetPreviewDib(LONG, LONG*) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_AttributeType(LONG, BSTR*) { return E_NOTIMPL; }
// No reference is added, so after this result there is no picture to release.
HRESULT CImageCtrl::GetPicture(IPicture**) { return E_NOTIMPL; }
HRESULT CImageCtrl::FillMask(OLE_COLOR, OLE_COLOR) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_LabelerText(BSTR*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_LabelerText(BSTR) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_LabelerIndex(LONG*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_LabelerIndex(LONG) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_LabelerStep(LONG*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_LabelerStep(LONG) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_LutParameter(FLOAT*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_LutParameter(FLOAT) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_LutType(LutTypeConstants*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_LutType(LutTypeConstants) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_CalibrationUnit(MetricUnitConstants*) { return E_NOTIMPL; }
// The unit in the calibration record stays as it is. In DrawCalipers it shifts the label table by
// one decade: half an extent of 20 gives decade 1 and step 2, labelled "20 cm" when the unit is
// plkUnitCm and "2 cm" for another unit that is not pixels.
HRESULT CImageCtrl::put_CalibrationUnit(MetricUnitConstants) { return E_NOTIMPL; }
// No line joins the layer that DrawAbove draws when ScoutLinesVisible is set, and no identifier is
// returned that RemoveScoutLine could be given.
HRESULT CImageCtrl::AddScoutLine(LONG, LONG, LONG, LONG, BSTR, LONG*) { return E_NOTIMPL; }
HRESULT CImageCtrl::RemoveScoutLine(LONG) { return E_NOTIMPL; }
HRESULT CImageCtrl::RemoveAllScoutLine() { return E_NOTIMPL; }
HRESULT CImageCtrl::SetScoutLineFont(IFontDisp*) { return E_NOTIMPL; }
HRESULT CImageCtrl::GetAttributeSeqValue(LONG, LONG, LONG, VARIANT*) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_CompressionQuality(FLOAT*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_CompressionQuality(FLOAT) { return E_NOTIMPL; }
HRESULT CImageCtrl::DumpAttributes(BSTR, BSTR, BSTR*) { return E_NOTIMPL; }
HRESULT CImageCtrl::SaveAttributes(BSTR) { return E_NOTIMPL; }
HRESULT CImageCtrl::SetActiveCounter(BSTR, CounterStyleConstants, OLE_COLOR, LONG) { return E_NOTIMPL; }
HRESULT CImageCtrl::MoveObject(LONG, LONG, LONG) { return E_NOTIMPL; }
HRESULT CImageCtrl::CalculateMipImage(LONG, LONG) { return E_NOTIMPL; }
HRESULT CImageCtrl::GetHistogram(LONG, VARIANT*) { return E_NOTIMPL; }
HRESULT CImageCtrl::SetAttributeSeqValue(LONG, LONG, LONG, VARIANT) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_ActiveVoiLut(LONG*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_ActiveVoiLut(LONG) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_InvertedVoi(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_InvertedVoi(VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT CImageCtrl::PixelValue(LONG, LONG, LONG*) { return E_NOTIMPL; }
HRESULT CImageCtrl::CreateMetafileObject(LONG, BSTR, LONG, LONG, LONG, LONG, LONG*) { return E_NOTIMPL; }
HRESULT CImageCtrl::EmbedObjects() { return E_NOTIMPL; }
HRESULT CImageCtrl::OutputPixelRange(LONG, LONG) { return E_NOTIMPL; }
HRESULT CImageCtrl::RemapPixelValues(LONG, LONG, LONG, LONG) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_MeasureLabels(BSTR*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_MeasureLabels(BSTR) { return E_NOTIMPL; }
HRESULT CImageCtrl::ConvertAviFrames(BSTR, LONG, LONG, BSTR, BSTR, ConvertAviConstants) { return E_NOTIMPL; }
HRESULT CImageCtrl::GetAttributeSeqText(LONG, LONG, BSTR*) { return E_NOTIMPL; }
HRESULT CImageCtrl::GetAttributeSeqCount(LONG, LONG, LONG*) { return E_NOTIMPL; }
// The three numbers and the flag are left alone together, so there is never a partial comparison
// to interpret.
HRESULT CImageCtrl::CompareTo(LONG, LONG, LONG*, LONG*, LONG*, VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_ShowDicomOverlay(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_ShowDicomOverlay(VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_ShowMasked(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_ShowMasked(VARIANT_BOOL) { return E_NOTIMPL; }
// As with Filter33, the array is not consumed and stays with the caller.
HRESULT CImageCtrl::SetMaskPolygon(SAFEARRAY**) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_ShowDicomShutter(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_ShowDicomShutter(VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT CImageCtrl::GetMaskBandPoint(LONG*, LONG*) { return E_NOTIMPL; }
HRESULT CImageCtrl::SetMaskBandPoint(LONG, LONG) { return E_NOTIMPL; }
HRESULT CImageCtrl::GetMaskBandLine(LONG*, LONG*, LONG*, LONG*) { return E_NOTIMPL; }
HRESULT CImageCtrl::SetMaskBandLine(LONG, LONG, LONG, LONG) { return E_NOTIMPL; }
HRESULT CImageCtrl::SetMaskBandActiveArea(FLOAT, FLOAT) { return E_NOTIMPL; }
HRESULT CImageCtrl::GetMaskBandActiveArea(FLOAT*, FLOAT*) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_MaskType(MaskTypeConstants*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_MaskType(MaskTypeConstants) { return E_NOTIMPL; }
HRESULT CImageCtrl::GetAttributeValuesArray(LONG, VARIANT*) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_ShowMaskSubtraction(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_ShowMaskSubtraction(VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT CImageCtrl::AttachFrame(LONG, LONG, VARIANT_BOOL, LONG) { return E_NOTIMPL; }
HRESULT CImageCtrl::GetAttributeSeqType(LONG, LONG, BSTR*) { return E_NOTIMPL; }

}  // namespace kivra
