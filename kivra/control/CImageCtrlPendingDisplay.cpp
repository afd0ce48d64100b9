// Members of IImageCtrl for window, level and lookup tables, processing, masks and shutters, corner text, scout lines and the grid whose behaviour has not
// been built yet. Each moves out of this file into its own when it lands.
#include "kivra/control/CImageCtrl.h"

namespace kivra {

// Placeholder bodies that let CImageCtrl link and be created while the display side of IImageCtrl
// is incomplete. A call ends at once with E_NOTIMPL, a failure code, so FAILED() is true for it.
// No argument is looked at: output pointers are neither checked nor written, and a null one gives
// E_NOTIMPL rather than E_POINTER. No control state is read or changed, so calls may come in any
// order and a put leaves nothing for the matching get to return.
HRESULT CImageCtrl::DensityToGray(FLOAT, LONG*) { return E_NOTIMPL; }
HRESULT CImageCtrl::GrayToDensity(LONG, FLOAT*) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_DensityMin(FLOAT*) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_DensityMax(FLOAT*) { return E_NOTIMPL; }
HRESULT CImageCtrl::Filter(FilterConstants) { return E_NOTIMPL; }
// The array is neither locked nor read, so the caller still owns it exactly as it was before the
// call.
HRESULT CImageCtrl::Filter33(SAFEARRAY**, SHORT, SHORT, SHORT, VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT CImageCtrl::Rotate(FLOAT) { return E_NOTIMPL; }
HRESULT CImageCtrl::FlipVertical() { return E_NOTIMPL; }
HRESULT CImageCtrl::FlipHorizontal() { return E_NOTIMPL; }
HRESULT CImageCtrl::Negative() { return E_NOTIMPL; }
HRESULT CImageCtrl::Crop() { return E_NOTIMPL; }
// The string is not copied, kept or freed. By the COM rule for input strings the caller still has
// to free its BSTR.
HRESULT CImageCtrl::AddTopText(QuadrantConstants, INT, BSTR) { return E_NOTIMPL; }
HRESULT CImageCtrl::RemoveTopText(QuadrantConstants, INT) { return E_NOTIMPL; }
HRESULT CImageCtrl::RemoveTopTextAll() { return E_NOTIMPL; }
HRESULT CImageCtrl::SetGridData(FLOAT, FLOAT, FLOAT, FLOAT, VARIANT_BOOL, FLOAT, FLOAT) { return E_NOTIMPL; }
HRESULT CImageCtrl::Fill(OLE_COLOR) { return E_NOTIMPL; }
HRESULT CImageCtrl::HistogramAdaptive() { return E_NOTIMPL; }
// A property get that fails this way must not be added to kPersisted in CImageCtrlPersist.cpp: the
// stream and bag saves stop at the first get that fails.
HRESULT CImageCtrl::get_TopTextBackMode(TopTextBackModeConstants*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_TopTextBackMode(TopTextBackModeConstants) { return E_NOTIMPL; }
// No reference is taken on the font, so the caller's own Release stays the only one due for its
// pointer.
HRESULT CImageCtrl::SetTopTextFont(IFontDisp*) { return E_NOTIMPL; }
HRESULT CImageCtrl::FilterSharpen(FilterConstants, LONG, LONG) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_Sharpness(LONG*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_Sharpness(LONG) { return E_NOTIMPL; }
HRESULT CImageCtrl::FillMask(OLE_COLOR, OLE_COLOR) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_LutParameter(FLOAT*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_LutParameter(FLOAT) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_LutType(LutTypeConstants*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_LutType(LutTypeConstants) { return E_NOTIMPL; }
// The last LONG is an output and stays unwritten. A caller that skips the HRESULT would go on with
// whatever the variable held before.
HRESULT CImageCtrl::AddScoutLine(LONG, LONG, LONG, LONG, BSTR, LONG*) { return E_NOTIMPL; }
HRESULT CImageCtrl::RemoveScoutLine(LONG) { return E_NOTIMPL; }
HRESULT CImageCtrl::RemoveAllScoutLine() { return E_NOTIMPL; }
HRESULT CImageCtrl::SetScoutLineFont(IFontDisp*) { return E_NOTIMPL; }
// The VARIANT is not even cleared. One prepared with VariantInit is still VT_EMPTY afterwards and
// can go to VariantClear, while one never initialised stays undefined.
HRESULT CImageCtrl::GetHistogram(LONG, VARIANT*) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_ActiveVoiLut(LONG*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_ActiveVoiLut(LONG) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_InvertedVoi(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_InvertedVoi(VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT CImageCtrl::PixelValue(LONG, LONG, LONG*) { return E_NOTIMPL; }
HRESULT CImageCtrl::OutputPixelRange(LONG, LONG) { return E_NOTIMPL; }
HRESULT CImageCtrl::RemapPixelValues(LONG, LONG, LONG, LONG) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_ShowDicomOverlay(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_ShowDicomOverlay(VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_ShowMasked(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_ShowMasked(VARIANT_BOOL) { return E_NOTIMPL; }
// The double pointer is not followed, so neither a null pointer nor a wrong element type is
// reported here; the result is the same E_NOTIMPL.
HRESULT CImageCtrl::SetMaskPolygon(SAFEARRAY**) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_ShowDicomShutter(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_ShowDicomShutter(VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT CImageCtrl::GetMaskBandPoint(LONG*, LONG*) { return E_NOTIMPL; }
HRESULT CImageCtrl::SetMaskBandPoint(LONG, LONG) { return E_NOTIMPL; }
// None of the four outputs is set, so they cannot be taken as a line at 0,0,0,0 after the failure.
HRESULT CImageCtrl::GetMaskBandLine(LONG*, LONG*, LONG*, LONG*) { return E_NOTIMPL; }
HRESULT CImageCtrl::SetMaskBandLine(LONG, LONG, LONG, LONG) { return E_NOTIMPL; }
HRESULT CImageCtrl::SetMaskBandActiveArea(FLOAT, FLOAT) { return E_NOTIMPL; }
HRESULT CImageCtrl::GetMaskBandActiveArea(FLOAT*, FLOAT*) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_MaskType(MaskTypeConstants*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_MaskType(MaskTypeConstants) { return E_NOTIMPL; }
HRESULT CImageCtrl::get_ShowMaskSubtraction(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT CImageCtrl::put_ShowMaskSubtraction(VARIANT_BOOL) { return E_NOTIMPL; }

}  // namespace kivra
