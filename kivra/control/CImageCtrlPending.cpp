// Members of IImageCtrl whose behaviour has not been built yet. Each group
// moves out of this file into its own when it lands.
#include "kivra/control/CImageCtrl.h"

namespace kivra {

HRESULT CImageCtrl::get_BackColor(OLE_COLOR*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_BackColor(OLE_COLOR) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_FillColor(OLE_COLOR*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_FillColor(OLE_COLOR) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_ForeColor(OLE_COLOR*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_ForeColor(OLE_COLOR) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_TabStop(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_TabStop(VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_Font(IFontDisp**) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_Font(IFontDisp*) { return E_NOTIMPL; }
HRESULT CImageCtrl::putref_Font(IFontDisp*) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_Appearance(AppearanceConstants*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_Appearance(AppearanceConstants) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_MousePointer(ToolCursorConstants*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_MousePointer(ToolCursorConstants) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_hWnd(LONG*) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_Zoom(FLOAT*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_Zoom(FLOAT) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_ActiveTool(DrawShapeConstants*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_ActiveTool(DrawShapeConstants) { return E_NOTIMPL; }
HRESULT CImageCtrl::SelectAll() { return E_NOTIMPL; }
HRESULT CImageCtrl::DeleteSelection() { return E_NOTIMPL; }
HRESULT CImageCtrl::get_LineWidth(LONG*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_LineWidth(LONG) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_ImageWidth(LONG*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_ImageWidth(LONG) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_ImageHeight(LONG*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_ImageHeight(LONG) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_GridColor(OLE_COLOR*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_GridColor(OLE_COLOR) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_ShowGrid(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_ShowGrid(VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT CImageCtrl::Load(BSTR) { return E_NOTIMPL; }
HRESULT CImageCtrl::LoadThumbnail(BSTR, LONG, LONG) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_Stretch(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_Stretch(VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_ImageBitCount(LONG*) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_ImageBitmapInfo(LONG*) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_ImageBits(LONG*) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_Grayscale(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT CImageCtrl::Refresh() { return E_NOTIMPL; }
HRESULT CImageCtrl::get_WindowWidth(FLOAT*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_WindowWidth(FLOAT) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_WindowCenter(FLOAT*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_WindowCenter(FLOAT) { return E_NOTIMPL; }
HRESULT CImageCtrl::Save(BSTR, VARIANT_BOOL, VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_DibLeft(LONG*) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_DibTop(LONG*) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_ScrollBars(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_ScrollBars(VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT CImageCtrl::Convert(INT, VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_Attribute(LONG, VARIANT*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_Attribute(LONG, VARIANT) { return E_NOTIMPL; }
HRESULT CImageCtrl::LoadFrame(LONG) { return E_NOTIMPL; }
HRESULT CImageCtrl::LoadAttributes(BSTR) { return E_NOTIMPL; }
HRESULT CImageCtrl::GetAttributeValue(LONG, LONG, VARIANT*) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_AttributeCount(LONG, LONG*) { return E_NOTIMPL; }
HRESULT CImageCtrl::DensityToGray(FLOAT, LONG*) { return E_NOTIMPL; }
HRESULT CImageCtrl::GrayToDensity(LONG, FLOAT*) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_DensityMin(FLOAT*) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_DensityMax(FLOAT*) { return E_NOTIMPL; }
HRESULT CImageCtrl::Filter(FilterConstants) { return E_NOTIMPL; }
HRESULT CImageCtrl::SetRoi(LONG, LONG, LONG, LONG) { return E_NOTIMPL; }
HRESULT CImageCtrl::Filter33(SAFEARRAY**, SHORT, SHORT, SHORT, VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT CImageCtrl::Clear() { return E_NOTIMPL; }
HRESULT CImageCtrl::Resample(LONG, LONG, VARIANT_BOOL, ResampleConstants) { return E_NOTIMPL; }
HRESULT CImageCtrl::AttachImage(LONG, VARIANT*, VARIANT_BOOL, LONG) { return E_NOTIMPL; }
HRESULT CImageCtrl::DetachImage(LONG*, VARIANT*, LONG*, VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT CImageCtrl::LoadObjects(IoFormatConstants, VARIANT, LONG, LONG) { return E_NOTIMPL; }
HRESULT CImageCtrl::SaveObjects(IoFormatConstants, VARIANT*) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_IsImage(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT CImageCtrl::LoadDib(LONG, VARIANT_BOOL, VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT CImageCtrl::GetDib(LONG*) { return E_NOTIMPL; }
HRESULT CImageCtrl::Pan(LONG, LONG) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_ImageBitsSize(LONG*) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_ImageInfoSize(LONG*) { return E_NOTIMPL; }
HRESULT CImageCtrl::Duplicate(LONG*, VARIANT*) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_Filled(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_Filled(VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT CImageCtrl::DeleteAll() { return E_NOTIMPL; }
HRESULT CImageCtrl::get_ThumbnailMode(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_ThumbnailMode(VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_Dirty(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_Dirty(VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_ObjectCount(LONG*) { return E_NOTIMPL; }
HRESULT CImageCtrl::DrawShapeFromId(LONG, DrawShapeConstants*) { return E_NOTIMPL; }
HRESULT CImageCtrl::GetMeasure(MeasureTypeConstants, LONG, FLOAT*) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_AffectedObjects(VARIANT*) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_FontTransparency(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_FontTransparency(VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT CImageCtrl::SetMetricCalibration(FLOAT, FLOAT, MetricUnitConstants) { return E_NOTIMPL; }
HRESULT CImageCtrl::DeleteObject(LONG) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_Objects(VARIANT*) { return E_NOTIMPL; }
HRESULT CImageCtrl::SelectObject(LONG, VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_ObjectData(LONG, VARIANT*) { return E_NOTIMPL; }
HRESULT CImageCtrl::Rotate(FLOAT) { return E_NOTIMPL; }
HRESULT CImageCtrl::FlipVertical() { return E_NOTIMPL; }
HRESULT CImageCtrl::FlipHorizontal() { return E_NOTIMPL; }
HRESULT CImageCtrl::Negative() { return E_NOTIMPL; }
HRESULT CImageCtrl::Crop() { return E_NOTIMPL; }
HRESULT CImageCtrl::CreateLabel(LONG, LabelTypeConstants, VARIANT) { return E_NOTIMPL; }
HRESULT CImageCtrl::RemoveLabel(LONG) { return E_NOTIMPL; }
HRESULT CImageCtrl::Embed() { return E_NOTIMPL; }
HRESULT CImageCtrl::get_WandPrecision(LONG*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_WandPrecision(LONG) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_ProbeType(DrawShapeConstants*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_ProbeType(DrawShapeConstants) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_SelectionVisible(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_SelectionVisible(VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_ProbeWidth(LONG*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_ProbeWidth(LONG) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_ProbeHeight(LONG*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_ProbeHeight(LONG) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_ImageHandle(LONG*) { return E_NOTIMPL; }
HRESULT CImageCtrl::CreateObject(DrawShapeConstants, VARIANT*, LONG*) { return E_NOTIMPL; }
HRESULT CImageCtrl::IsProbe(LONG, VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT CImageCtrl::AddTopText(QuadrantConstants, INT, BSTR) { return E_NOTIMPL; }
HRESULT CImageCtrl::RemoveTopText(QuadrantConstants, INT) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_ShowTopText(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_ShowTopText(VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT CImageCtrl::GetRoi(LONG*, LONG*, LONG*, LONG*) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_AttributeText(LONG, BSTR*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_AttributeText(LONG, BSTR) { return E_NOTIMPL; }
HRESULT CImageCtrl::AttributeIndexFirst() { return E_NOTIMPL; }
HRESULT CImageCtrl::get_AttributeIndexText(BSTR*) { return E_NOTIMPL; }
HRESULT CImageCtrl::AttributeIndexNext(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_AttributeIndexTag(BSTR*) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_AttributeIndexType(BSTR*) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_AttributeIndexDescription(BSTR*) { return E_NOTIMPL; }
HRESULT CImageCtrl::RemoveTopTextAll() { return E_NOTIMPL; }
HRESULT CImageCtrl::HaveLabel(LONG, VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT CImageCtrl::LoadPicture(IPicture*) { return E_NOTIMPL; }
HRESULT CImageCtrl::CreateViewRectangle(LONG, LONG, LONG, LONG, VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT CImageCtrl::ConvertAvi(BSTR, BSTR, BSTR, ConvertAviConstants) { return E_NOTIMPL; }
HRESULT CImageCtrl::SetWindowWidthCenter(FLOAT, FLOAT) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_ForceOffscreenBitmap(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_ForceOffscreenBitmap(VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_InTextEditActive(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT CImageCtrl::SetGridData(FLOAT, FLOAT, FLOAT, FLOAT, VARIANT_BOOL, FLOAT, FLOAT) { return E_NOTIMPL; }
HRESULT CImageCtrl::LoadMetafile(BSTR, FLOAT, FLOAT) { return E_NOTIMPL; }
HRESULT CImageCtrl::Fill(OLE_COLOR) { return E_NOTIMPL; }
HRESULT CImageCtrl::ResampleExt(LONG, LONG, VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_DibRight(LONG*) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_DibBottom(LONG*) { return E_NOTIMPL; }
HRESULT CImageCtrl::HistogramAdaptive() { return E_NOTIMPL; }
HRESULT CImageCtrl::get_TopTextForeColor(OLE_COLOR*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_TopTextForeColor(OLE_COLOR) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_TopTextBackColor(OLE_COLOR*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_TopTextBackColor(OLE_COLOR) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_TopTextBackMode(TopTextBackModeConstants*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_TopTextBackMode(TopTextBackModeConstants) { return E_NOTIMPL; }
HRESULT CImageCtrl::SetTopTextFont(IFontDisp*) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_PanOutside(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_PanOutside(VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT CImageCtrl::LoadImageRaw(BSTR, LONG, LONG, LONG, LONG, VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT CImageCtrl::NewImage(LONG, LONG, LONG) { return E_NOTIMPL; }
HRESULT CImageCtrl::RenderFrom(LONG, LONG, LONG, LONG, LONG, LONG, LONG, LONG, LONG, VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_SmoothDisplay(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_SmoothDisplay(VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_ZoomEffective(FLOAT*) { return E_NOTIMPL; }
HRESULT CImageCtrl::CreateText(LONG, LONG, BSTR, IFontDisp*) { return E_NOTIMPL; }
HRESULT CImageCtrl::FilterSharpen(FilterConstants, LONG, LONG) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_ObjectsVisible(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_ObjectsVisible(VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT CImageCtrl::MoveObjects(LONG, LONG) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_Sharpness(LONG*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_Sharpness(LONG) { return E_NOTIMPL; }
HRESULT CImageCtrl::SetObjectFont(IFontDisp*) { return E_NOTIMPL; }
HRESULT CImageCtrl::TextScale(FLOAT) { return E_NOTIMPL; }
HRESULT CImageCtrl::GetPreviewDib(LONG, LONG*) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_AttributeType(LONG, BSTR*) { return E_NOTIMPL; }
HRESULT CImageCtrl::LoadMem(LONG, LONG) { return E_NOTIMPL; }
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
HRESULT CImageCtrl::put_CalibrationUnit(MetricUnitConstants) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_SmoothDisplayOnZoomDown(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_SmoothDisplayOnZoomDown(VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT CImageCtrl::AddScoutLine(LONG, LONG, LONG, LONG, BSTR, LONG*) { return E_NOTIMPL; }
HRESULT CImageCtrl::RemoveScoutLine(LONG) { return E_NOTIMPL; }
HRESULT CImageCtrl::RemoveAllScoutLine() { return E_NOTIMPL; }
HRESULT CImageCtrl::get_ScoutLinesVisible(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_ScoutLinesVisible(VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_ScoutLineForeColor(OLE_COLOR*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_ScoutLineForeColor(OLE_COLOR) { return E_NOTIMPL; }
HRESULT CImageCtrl::SetScoutLineFont(IFontDisp*) { return E_NOTIMPL; }
HRESULT CImageCtrl::GetAttributeSeqValue(LONG, LONG, LONG, VARIANT*) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_CompressionQuality(FLOAT*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_CompressionQuality(FLOAT) { return E_NOTIMPL; }
HRESULT CImageCtrl::DumpAttributes(BSTR, BSTR, BSTR*) { return E_NOTIMPL; }
HRESULT CImageCtrl::SaveAttributes(BSTR) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_CaliperVisible(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_CaliperVisible(VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT CImageCtrl::SetActiveCounter(BSTR, CounterStyleConstants, OLE_COLOR, LONG) { return E_NOTIMPL; }
HRESULT CImageCtrl::MoveObject(LONG, LONG, LONG) { return E_NOTIMPL; }
HRESULT CImageCtrl::CalculateMipImage(LONG, LONG) { return E_NOTIMPL; }
HRESULT CImageCtrl::GetHistogram(LONG, VARIANT*) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_ActiveButtonTool(LONG, DrawShapeConstants*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_ActiveButtonTool(LONG, DrawShapeConstants) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_PositionStyle(PositionStyleConstants*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_PositionStyle(PositionStyleConstants) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_PositionSize(LONG*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_PositionSize(LONG) { return E_NOTIMPL; }
HRESULT CImageCtrl::SetAttributeSeqValue(LONG, LONG, LONG, VARIANT) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_CaliperPosition(CaliperPositionConstants*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_CaliperPosition(CaliperPositionConstants) { return E_NOTIMPL; }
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
HRESULT CImageCtrl::CompareTo(LONG, LONG, LONG*, LONG*, LONG*, VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_ShowDicomOverlay(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_ShowDicomOverlay(VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_ShowMasked(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_ShowMasked(VARIANT_BOOL) { return E_NOTIMPL; }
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
HRESULT CImageCtrl::get_LoadOptions(LoadOptionsConstants*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_LoadOptions(LoadOptionsConstants) { return E_NOTIMPL; }
HRESULT CImageCtrl::GetAttributeSeqType(LONG, LONG, BSTR*) { return E_NOTIMPL; }

}  // namespace kivra
