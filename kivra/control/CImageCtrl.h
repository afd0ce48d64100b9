// VImage (IImageCtrl): the imaging control. It is its own tool owner (the
// view mapping, tools and object layers live in that base), a windowed
// ActiveX control (OLE object, in-place object, view object, persistence
// through a stream and a property bag) and the event source of
// _IImageCtrlEvents. The members live in CImageCtrl*.cpp, one file per group
// (Load, View, Paint, Voi, Save, Objects, ...); CreateViewRectangle alone
// answers E_NOTIMPL.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kivra/control/ComObject.h"
#include "kivra/control/ImageAttributeAccess.h"
#include "kivra/KIVRALibInterfaces.h"
#include "kivra/control/KIVRALib.h"
#include "kivra/overlay/CToolOwner.h"
#include "platform/com/comptr.h"
#include "platform/com/connection_point.h"
#include "platform/com/oleidl.h"
#include "platform/win32/gdi_owner.h"

// These four are global types. Declared inside kivra they would be different types with the same
// names.
class CDrawImage;
class CFontHolder;
// Held in a unique_ptr, whose deletion needs the complete type; CImageCtrl.cpp, where the
// destructor stands, therefore includes ImageAhead.h.
class ImageAhead;
class CTopTextList;

namespace kivra {

// Defined in CImageCtrl.cpp; code that calls through fontSink needs that definition in sight.
class CFontNotifyImpl;

// Every interface base brings a vtable of its own, so a pointer to the control differs by the
// interface it is seen through. An interface added to this list also needs its branch in
// QueryInterface, or clients cannot reach it.
class CImageCtrl : public ComObject<CImageCtrl, IImageCtrl, kIImageCtrlTable>,
                   public CToolOwner,
                   public IConnectionPointContainer,
                   public IOleObject,
                   public IOleInPlaceObject,
                   public IOleControl,
                   public IViewObject2,
                   public IPersistStreamInit,
                   public IPersistPropertyBag,
                   public IPersistStorage,
                   public IImageReadAhead {
public:
    // Makes the font sink and the corner text list; the image, the font and the window are not
    // there yet, and their members start null.
    CImageCtrl();
    // Stops the read-ahead first and destroys the window last; the steps between depend on their
    // order.
    ~CImageCtrl() override;

    // ---- IUnknown (one identity for every interface) ----
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    // One override for the AddRef of every interface base, so that all of them share one count.
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // Gives the colour as it was put, which may be a system colour index; GetBackColor() gives the
    // resolved RGB value.
    HRESULT STDMETHODCALLTYPE get_BackColor(OLE_COLOR* value) override;
    // Like the other stock puts, returns S_FALSE and changes nothing when a property sink refuses
    // the edit.
    HRESULT STDMETHODCALLTYPE put_BackColor(OLE_COLOR value) override;
    HRESULT STDMETHODCALLTYPE get_FillColor(OLE_COLOR* value) override;
    // Also recolours the visible selection, and does so before the sinks are asked.
    HRESULT STDMETHODCALLTYPE put_FillColor(OLE_COLOR value) override;
    HRESULT STDMETHODCALLTYPE get_ForeColor(OLE_COLOR* value) override;
    // Recolours the visible selection like put_FillColor, but the property itself causes no
    // repaint, as it only concerns objects still to be made.
    HRESULT STDMETHODCALLTYPE put_ForeColor(OLE_COLOR value) override;
    HRESULT STDMETHODCALLTYPE get_TabStop(VARIANT_BOOL* value) override;
    HRESULT STDMETHODCALLTYPE put_TabStop(VARIANT_BOOL value) override;
    // By the COM rule the caller releases the font it gets.
    HRESULT STDMETHODCALLTYPE get_Font(IFontDisp** value) override;
    // Stores a clone of the font.
    HRESULT STDMETHODCALLTYPE put_Font(IFontDisp* value) override;
    // Stores the font object itself, shared with the caller.
    HRESULT STDMETHODCALLTYPE putref_Font(IFontDisp* value) override;
    HRESULT STDMETHODCALLTYPE get_Appearance(AppearanceConstants* value) override;
    HRESULT STDMETHODCALLTYPE put_Appearance(AppearanceConstants value) override;
    HRESULT STDMETHODCALLTYPE get_MousePointer(ToolCursorConstants* value) override;
    // The value does not outlast a change of tool: SetButtonTool() writes it back to 0.
    HRESULT STDMETHODCALLTYPE put_MousePointer(ToolCursorConstants value) override;
    // The window handle crosses as a 32-bit LONG. That is enough even in a 64-bit process, where
    // window handles still have only 32 significant bits.
    HRESULT STDMETHODCALLTYPE get_hWnd(LONG* value) override;
    HRESULT STDMETHODCALLTYPE get_Zoom(FLOAT* value) override;
    HRESULT STDMETHODCALLTYPE put_Zoom(FLOAT value) override;
    HRESULT STDMETHODCALLTYPE get_ActiveTool(DrawShapeConstants* value) override;
    HRESULT STDMETHODCALLTYPE put_ActiveTool(DrawShapeConstants value) override;
    HRESULT STDMETHODCALLTYPE SelectAll() override;
    HRESULT STDMETHODCALLTYPE DeleteSelection() override;
    HRESULT STDMETHODCALLTYPE get_LineWidth(LONG* value) override;
    HRESULT STDMETHODCALLTYPE put_LineWidth(LONG value) override;
    HRESULT STDMETHODCALLTYPE get_ImageWidth(LONG* value) override;
    HRESULT STDMETHODCALLTYPE put_ImageWidth(LONG value) override;
    HRESULT STDMETHODCALLTYPE get_ImageHeight(LONG* value) override;
    HRESULT STDMETHODCALLTYPE put_ImageHeight(LONG value) override;
    HRESULT STDMETHODCALLTYPE get_GridColor(OLE_COLOR* value) override;
    HRESULT STDMETHODCALLTYPE put_GridColor(OLE_COLOR value) override;
    HRESULT STDMETHODCALLTYPE get_ShowGrid(VARIANT_BOOL* value) override;
    HRESULT STDMETHODCALLTYPE put_ShowGrid(VARIANT_BOOL value) override;
    // One of four Load overloads; this one takes a file name, the others a stream, a property bag
    // and a storage for the control's own state. The string stays the caller's.
    HRESULT STDMETHODCALLTYPE Load(BSTR filename) override;
    // ---- IImageReadAhead ----
    HRESULT STDMETHODCALLTYPE ReadAhead(ULONG count, const BSTR* filenames) override;
    HRESULT STDMETHODCALLTYPE LoadThumbnail(BSTR filename, LONG Width, LONG Height) override;
    HRESULT STDMETHODCALLTYPE get_Stretch(VARIANT_BOOL* value) override;
    HRESULT STDMETHODCALLTYPE put_Stretch(VARIANT_BOOL value) override;
    HRESULT STDMETHODCALLTYPE get_ImageBitCount(LONG* value) override;
    // The LONG is a token for the image's BITMAPINFO, good only until the image changes or goes;
    // imageTokens_ revokes it then.
    HRESULT STDMETHODCALLTYPE get_ImageBitmapInfo(LONG* value) override;
    HRESULT STDMETHODCALLTYPE get_ImageBits(LONG* value) override;
    HRESULT STDMETHODCALLTYPE get_Grayscale(VARIANT_BOOL* value) override;
    HRESULT STDMETHODCALLTYPE Refresh() override;
    // Width and centre describe one window between them: a width of 400 about a centre of 40
    // covers roughly -160 to 240.
    HRESULT STDMETHODCALLTYPE get_WindowWidth(FLOAT* value) override;
    HRESULT STDMETHODCALLTYPE put_WindowWidth(FLOAT value) override;
    HRESULT STDMETHODCALLTYPE get_WindowCenter(FLOAT* value) override;
    HRESULT STDMETHODCALLTYPE put_WindowCenter(FLOAT value) override;
    // Saves the image to a file; the overloads that take a stream, a property bag or a storage
    // save the control's state instead.
    HRESULT STDMETHODCALLTYPE Save(BSTR filename, VARIANT_BOOL Lossless, VARIANT_BOOL ConvertBitCount) override;
    HRESULT STDMETHODCALLTYPE get_DibLeft(LONG* value) override;
    HRESULT STDMETHODCALLTYPE get_DibTop(LONG* value) override;
    HRESULT STDMETHODCALLTYPE get_ScrollBars(VARIANT_BOOL* value) override;
    HRESULT STDMETHODCALLTYPE put_ScrollBars(VARIANT_BOOL value) override;
    HRESULT STDMETHODCALLTYPE Convert(INT NewBitCount, VARIANT_BOOL ToGrayscale) override;
    HRESULT STDMETHODCALLTYPE get_Attribute(LONG Tag, VARIANT* value) override;
    HRESULT STDMETHODCALLTYPE put_Attribute(LONG Tag, VARIANT value) override;
    HRESULT STDMETHODCALLTYPE LoadFrame(LONG nFrame) override;
    HRESULT STDMETHODCALLTYPE LoadAttributes(BSTR filename) override;
    // As with any VARIANT handed out, the caller clears it with VariantClear.
    HRESULT STDMETHODCALLTYPE GetAttributeValue(LONG Tag, LONG Index, VARIANT* pVal) override;
    HRESULT STDMETHODCALLTYPE get_AttributeCount(LONG Tag, LONG* value) override;
    HRESULT STDMETHODCALLTYPE DensityToGray(FLOAT dens, LONG* gray) override;
    HRESULT STDMETHODCALLTYPE GrayToDensity(LONG gray, FLOAT* dens) override;
    HRESULT STDMETHODCALLTYPE get_DensityMin(FLOAT* value) override;
    HRESULT STDMETHODCALLTYPE get_DensityMax(FLOAT* value) override;
    HRESULT STDMETHODCALLTYPE Filter(FilterConstants FilterIndex) override;
    // Takes edges, while the RoiChanged event reports a position and a size: edges 10, 20, 110, 70
    // appear there as 10, 20, 100, 50.
    HRESULT STDMETHODCALLTYPE SetRoi(LONG left, LONG top, LONG right, LONG bottom) override;
    HRESULT STDMETHODCALLTYPE Filter33(SAFEARRAY** Coef, SHORT mul, SHORT div, SHORT offset,
                                       VARIANT_BOOL method) override;
    HRESULT STDMETHODCALLTYPE Clear() override;
    HRESULT STDMETHODCALLTYPE Resample(LONG Width, LONG Height, VARIANT_BOOL KeepAspect, ResampleConstants rc) override;
    HRESULT STDMETHODCALLTYPE AttachImage(LONG hBitmap, VARIANT* pBitmapInfo, VARIANT_BOOL newInfo,
                                          LONG pAttributes) override;
    HRESULT STDMETHODCALLTYPE DetachImage(LONG* hBitmap, VARIANT* pBitmapInfo, LONG* pAttributes,
                                          VARIANT_BOOL leaveAttributes) override;
    // Coordinates that come in this way are held to kCoordinateLimit.
    HRESULT STDMETHODCALLTYPE LoadObjects(IoFormatConstants Format, VARIANT vobjects, LONG OffsetX,
                                          LONG OffsetY) override;
    HRESULT STDMETHODCALLTYPE SaveObjects(IoFormatConstants Format, VARIANT* vobjects) override;
    HRESULT STDMETHODCALLTYPE get_IsImage(VARIANT_BOOL* value) override;
    HRESULT STDMETHODCALLTYPE LoadDib(LONG hDib, VARIANT_BOOL ShouldDelete, VARIANT_BOOL KeepAttribute) override;
    HRESULT STDMETHODCALLTYPE GetDib(LONG* hDib) override;
    HRESULT STDMETHODCALLTYPE Pan(LONG x, LONG y) override;
    HRESULT STDMETHODCALLTYPE get_ImageBitsSize(LONG* value) override;
    HRESULT STDMETHODCALLTYPE get_ImageInfoSize(LONG* value) override;
    HRESULT STDMETHODCALLTYPE Duplicate(LONG* hBitmap, VARIANT* pBitmapInfo) override;
    HRESULT STDMETHODCALLTYPE get_Filled(VARIANT_BOOL* value) override;
    HRESULT STDMETHODCALLTYPE put_Filled(VARIANT_BOOL value) override;
    HRESULT STDMETHODCALLTYPE DeleteAll() override;
    HRESULT STDMETHODCALLTYPE get_ThumbnailMode(VARIANT_BOOL* value) override;
    HRESULT STDMETHODCALLTYPE put_ThumbnailMode(VARIANT_BOOL value) override;
    HRESULT STDMETHODCALLTYPE get_Dirty(VARIANT_BOOL* value) override;
    HRESULT STDMETHODCALLTYPE put_Dirty(VARIANT_BOOL value) override;
    HRESULT STDMETHODCALLTYPE get_ObjectCount(LONG* value) override;
    HRESULT STDMETHODCALLTYPE DrawShapeFromId(LONG id, DrawShapeConstants* shape) override;
    HRESULT STDMETHODCALLTYPE GetMeasure(MeasureTypeConstants what, LONG id, FLOAT* result) override;
    HRESULT STDMETHODCALLTYPE get_AffectedObjects(VARIANT* value) override;
    HRESULT STDMETHODCALLTYPE get_FontTransparency(VARIANT_BOOL* value) override;
    HRESULT STDMETHODCALLTYPE put_FontTransparency(VARIANT_BOOL value) override;
    HRESULT STDMETHODCALLTYPE SetMetricCalibration(FLOAT fScaleX, FLOAT fScaleY,
                                                   MetricUnitConstants metricUnit) override;
    HRESULT STDMETHODCALLTYPE DeleteObject(LONG id) override;
    HRESULT STDMETHODCALLTYPE get_Objects(VARIANT* value) override;
    HRESULT STDMETHODCALLTYPE SelectObject(LONG id, VARIANT_BOOL bAdd) override;
    HRESULT STDMETHODCALLTYPE get_ObjectData(LONG id, VARIANT* value) override;
    HRESULT STDMETHODCALLTYPE Rotate(FLOAT Angle) override;
    HRESULT STDMETHODCALLTYPE FlipVertical() override;
    HRESULT STDMETHODCALLTYPE FlipHorizontal() override;
    HRESULT STDMETHODCALLTYPE Negative() override;
    HRESULT STDMETHODCALLTYPE Crop() override;
    HRESULT STDMETHODCALLTYPE CreateLabel(LONG id, LabelTypeConstants type, VARIANT data) override;
    HRESULT STDMETHODCALLTYPE RemoveLabel(LONG id) override;
    HRESULT STDMETHODCALLTYPE Embed() override;
    HRESULT STDMETHODCALLTYPE get_WandPrecision(LONG* value) override;
    HRESULT STDMETHODCALLTYPE put_WandPrecision(LONG value) override;
    HRESULT STDMETHODCALLTYPE get_ProbeType(DrawShapeConstants* value) override;
    // The constructor starts it at the ellipse tool.
    HRESULT STDMETHODCALLTYPE put_ProbeType(DrawShapeConstants value) override;
    HRESULT STDMETHODCALLTYPE get_SelectionVisible(VARIANT_BOOL* value) override;
    // Besides hiding the selection, a false value keeps put_ForeColor and put_FillColor from
    // recolouring it.
    HRESULT STDMETHODCALLTYPE put_SelectionVisible(VARIANT_BOOL value) override;
    HRESULT STDMETHODCALLTYPE get_ProbeWidth(LONG* value) override;
    HRESULT STDMETHODCALLTYPE put_ProbeWidth(LONG value) override;
    HRESULT STDMETHODCALLTYPE get_ProbeHeight(LONG* value) override;
    HRESULT STDMETHODCALLTYPE put_ProbeHeight(LONG value) override;
    HRESULT STDMETHODCALLTYPE get_ImageHandle(LONG* value) override;
    HRESULT STDMETHODCALLTYPE CreateObject(DrawShapeConstants type, VARIANT* pVal, LONG* pID) override;
    HRESULT STDMETHODCALLTYPE IsProbe(LONG id, VARIANT_BOOL* pVal) override;
    HRESULT STDMETHODCALLTYPE AddTopText(QuadrantConstants qc, INT line, BSTR text) override;
    HRESULT STDMETHODCALLTYPE RemoveTopText(QuadrantConstants qc, INT line) override;
    HRESULT STDMETHODCALLTYPE get_ShowTopText(VARIANT_BOOL* value) override;
    HRESULT STDMETHODCALLTYPE put_ShowTopText(VARIANT_BOOL value) override;
    HRESULT STDMETHODCALLTYPE GetRoi(LONG* left, LONG* top, LONG* right, LONG* bottom) override;
    // The caller frees the returned string with SysFreeString, as with every BSTR this interface
    // gives out.
    HRESULT STDMETHODCALLTYPE get_AttributeText(LONG Tag, BSTR* value) override;
    HRESULT STDMETHODCALLTYPE put_AttributeText(LONG Tag, BSTR value) override;
    HRESULT STDMETHODCALLTYPE AttributeIndexFirst() override;
    HRESULT STDMETHODCALLTYPE get_AttributeIndexText(BSTR* value) override;
    HRESULT STDMETHODCALLTYPE AttributeIndexNext(VARIANT_BOOL* retval) override;
    HRESULT STDMETHODCALLTYPE get_AttributeIndexTag(BSTR* value) override;
    HRESULT STDMETHODCALLTYPE get_AttributeIndexType(BSTR* value) override;
    HRESULT STDMETHODCALLTYPE get_AttributeIndexDescription(BSTR* value) override;
    HRESULT STDMETHODCALLTYPE RemoveTopTextAll() override;
    HRESULT STDMETHODCALLTYPE HaveLabel(LONG id, VARIANT_BOOL* label) override;
    HRESULT STDMETHODCALLTYPE LoadPicture(IPicture* picture) override;
    HRESULT STDMETHODCALLTYPE CreateViewRectangle(LONG left, LONG top, LONG Width, LONG Height,
                                                  VARIANT_BOOL bShow) override;
    HRESULT STDMETHODCALLTYPE ConvertAvi(BSTR aviname, BSTR dcmname, BSTR outsyntax,
                                         ConvertAviConstants convertType) override;
    // Takes both values in one call, where the two separate puts pass through a state with the new
    // width and the old centre.
    HRESULT STDMETHODCALLTYPE SetWindowWidthCenter(FLOAT Width, FLOAT Center) override;
    HRESULT STDMETHODCALLTYPE get_ForceOffscreenBitmap(VARIANT_BOOL* value) override;
    HRESULT STDMETHODCALLTYPE put_ForceOffscreenBitmap(VARIANT_BOOL value) override;
    HRESULT STDMETHODCALLTYPE get_InTextEditActive(VARIANT_BOOL* value) override;
    HRESULT STDMETHODCALLTYPE SetGridData(FLOAT xOffset, FLOAT yOffset, FLOAT Width, FLOAT Height,
                                          VARIANT_BOOL Calibrated, FLOAT GapWidth, FLOAT GapHeight) override;
    HRESULT STDMETHODCALLTYPE LoadMetafile(BSTR filename, FLOAT fScaleX, FLOAT fScaleY) override;
    HRESULT STDMETHODCALLTYPE Fill(OLE_COLOR color) override;
    HRESULT STDMETHODCALLTYPE ResampleExt(LONG newWidth, LONG newHeight, VARIANT_BOOL forceSize) override;
    HRESULT STDMETHODCALLTYPE get_DibRight(LONG* value) override;
    HRESULT STDMETHODCALLTYPE get_DibBottom(LONG* value) override;
    HRESULT STDMETHODCALLTYPE HistogramAdaptive() override;
    HRESULT STDMETHODCALLTYPE get_TopTextForeColor(OLE_COLOR* value) override;
    HRESULT STDMETHODCALLTYPE put_TopTextForeColor(OLE_COLOR value) override;
    HRESULT STDMETHODCALLTYPE get_TopTextBackColor(OLE_COLOR* value) override;
    HRESULT STDMETHODCALLTYPE put_TopTextBackColor(OLE_COLOR value) override;
    HRESULT STDMETHODCALLTYPE get_TopTextBackMode(TopTextBackModeConstants* value) override;
    HRESULT STDMETHODCALLTYPE put_TopTextBackMode(TopTextBackModeConstants value) override;
    HRESULT STDMETHODCALLTYPE SetTopTextFont(IFontDisp* ttfont) override;
    HRESULT STDMETHODCALLTYPE get_PanOutside(VARIANT_BOOL* value) override;
    HRESULT STDMETHODCALLTYPE put_PanOutside(VARIANT_BOOL value) override;
    HRESULT STDMETHODCALLTYPE LoadImageRaw(BSTR filename, LONG FileOffset, LONG Width, LONG Height, LONG BitCount,
                                           VARIANT_BOOL isSignedOrBGR) override;
    HRESULT STDMETHODCALLTYPE NewImage(LONG Width, LONG Height, LONG BitCount) override;
    HRESULT STDMETHODCALLTYPE RenderFrom(LONG Handle, LONG xsrc, LONG ysrc, LONG widthsrc, LONG heightsrc, LONG xdest,
                                         LONG ydest, LONG widthdest, LONG heightdest, VARIANT_BOOL smooth) override;
    HRESULT STDMETHODCALLTYPE get_SmoothDisplay(VARIANT_BOOL* value) override;
    HRESULT STDMETHODCALLTYPE put_SmoothDisplay(VARIANT_BOOL value) override;
    HRESULT STDMETHODCALLTYPE get_ZoomEffective(FLOAT* value) override;
    HRESULT STDMETHODCALLTYPE CreateText(LONG x, LONG y, BSTR text, IFontDisp* ifont) override;
    HRESULT STDMETHODCALLTYPE FilterSharpen(FilterConstants FilterIndex, LONG lambda, LONG ng) override;
    HRESULT STDMETHODCALLTYPE get_ObjectsVisible(VARIANT_BOOL* value) override;
    HRESULT STDMETHODCALLTYPE put_ObjectsVisible(VARIANT_BOOL value) override;
    HRESULT STDMETHODCALLTYPE MoveObjects(LONG xOffset, LONG yOffset) override;
    HRESULT STDMETHODCALLTYPE get_Sharpness(LONG* value) override;
    HRESULT STDMETHODCALLTYPE put_Sharpness(LONG value) override;
    HRESULT STDMETHODCALLTYPE SetObjectFont(IFontDisp* ifont) override;
    HRESULT STDMETHODCALLTYPE TextScale(FLOAT ScaleFactor) override;
    HRESULT STDMETHODCALLTYPE GetPreviewDib(LONG flags, LONG* pVal) override;
    HRESULT STDMETHODCALLTYPE get_AttributeType(LONG Tag, BSTR* value) override;
    HRESULT STDMETHODCALLTYPE LoadMem(LONG MemPtr, LONG Size) override;
    HRESULT STDMETHODCALLTYPE GetPicture(IPicture** retpic) override;
    HRESULT STDMETHODCALLTYPE FillMask(OLE_COLOR crFill, OLE_COLOR crMask) override;
    HRESULT STDMETHODCALLTYPE get_LabelerText(BSTR* value) override;
    HRESULT STDMETHODCALLTYPE put_LabelerText(BSTR value) override;
    HRESULT STDMETHODCALLTYPE get_LabelerIndex(LONG* value) override;
    HRESULT STDMETHODCALLTYPE put_LabelerIndex(LONG value) override;
    HRESULT STDMETHODCALLTYPE get_LabelerStep(LONG* value) override;
    HRESULT STDMETHODCALLTYPE put_LabelerStep(LONG value) override;
    HRESULT STDMETHODCALLTYPE get_LutParameter(FLOAT* value) override;
    HRESULT STDMETHODCALLTYPE put_LutParameter(FLOAT value) override;
    HRESULT STDMETHODCALLTYPE get_LutType(LutTypeConstants* value) override;
    HRESULT STDMETHODCALLTYPE put_LutType(LutTypeConstants value) override;
    HRESULT STDMETHODCALLTYPE get_CalibrationUnit(MetricUnitConstants* value) override;
    HRESULT STDMETHODCALLTYPE put_CalibrationUnit(MetricUnitConstants value) override;
    HRESULT STDMETHODCALLTYPE get_SmoothDisplayOnZoomDown(VARIANT_BOOL* value) override;
    HRESULT STDMETHODCALLTYPE put_SmoothDisplayOnZoomDown(VARIANT_BOOL value) override;
    HRESULT STDMETHODCALLTYPE AddScoutLine(LONG x1, LONG y1, LONG x2, LONG y2, BSTR label, LONG* Index) override;
    HRESULT STDMETHODCALLTYPE RemoveScoutLine(LONG Index) override;
    HRESULT STDMETHODCALLTYPE RemoveAllScoutLine() override;
    HRESULT STDMETHODCALLTYPE get_ScoutLinesVisible(VARIANT_BOOL* value) override;
    HRESULT STDMETHODCALLTYPE put_ScoutLinesVisible(VARIANT_BOOL value) override;
    HRESULT STDMETHODCALLTYPE get_ScoutLineForeColor(OLE_COLOR* value) override;
    HRESULT STDMETHODCALLTYPE put_ScoutLineForeColor(OLE_COLOR value) override;
    HRESULT STDMETHODCALLTYPE SetScoutLineFont(IFontDisp* ttfont) override;
    HRESULT STDMETHODCALLTYPE GetAttributeSeqValue(LONG SequencePtr, LONG Tag, LONG Index, VARIANT* pVal) override;
    HRESULT STDMETHODCALLTYPE get_CompressionQuality(FLOAT* value) override;
    HRESULT STDMETHODCALLTYPE put_CompressionQuality(FLOAT value) override;
    HRESULT STDMETHODCALLTYPE DumpAttributes(BSTR ItemSeparator, BSTR RowSeparator, BSTR* pVal) override;
    HRESULT STDMETHODCALLTYPE SaveAttributes(BSTR filename) override;
    HRESULT STDMETHODCALLTYPE get_CaliperVisible(VARIANT_BOOL* value) override;
    HRESULT STDMETHODCALLTYPE put_CaliperVisible(VARIANT_BOOL value) override;
    HRESULT STDMETHODCALLTYPE SetActiveCounter(BSTR CounterName, CounterStyleConstants Style, OLE_COLOR color,
                                               LONG Thickness) override;
    using CToolOwner::SetActiveCounter;  // the tool owner's 8-bit form stays callable
    HRESULT STDMETHODCALLTYPE MoveObject(LONG id, LONG x, LONG y) override;
    HRESULT STDMETHODCALLTYPE CalculateMipImage(LONG pBitmapInfo, LONG pBitmapBits) override;
    HRESULT STDMETHODCALLTYPE GetHistogram(LONG Bins, VARIANT* vhisto) override;
    HRESULT STDMETHODCALLTYPE get_ActiveButtonTool(LONG button, DrawShapeConstants* value) override;
    HRESULT STDMETHODCALLTYPE put_ActiveButtonTool(LONG button, DrawShapeConstants value) override;
    HRESULT STDMETHODCALLTYPE get_PositionStyle(PositionStyleConstants* value) override;
    HRESULT STDMETHODCALLTYPE put_PositionStyle(PositionStyleConstants value) override;
    HRESULT STDMETHODCALLTYPE get_PositionSize(LONG* value) override;
    HRESULT STDMETHODCALLTYPE put_PositionSize(LONG value) override;
    HRESULT STDMETHODCALLTYPE SetAttributeSeqValue(LONG SequencePtr, LONG Tag, LONG ItemIndex, VARIANT pVal) override;
    HRESULT STDMETHODCALLTYPE get_CaliperPosition(CaliperPositionConstants* value) override;
    HRESULT STDMETHODCALLTYPE put_CaliperPosition(CaliperPositionConstants value) override;
    HRESULT STDMETHODCALLTYPE get_ActiveVoiLut(LONG* value) override;
    HRESULT STDMETHODCALLTYPE put_ActiveVoiLut(LONG value) override;
    HRESULT STDMETHODCALLTYPE get_InvertedVoi(VARIANT_BOOL* value) override;
    HRESULT STDMETHODCALLTYPE put_InvertedVoi(VARIANT_BOOL value) override;
    HRESULT STDMETHODCALLTYPE PixelValue(LONG x, LONG y, LONG* pVal) override;
    HRESULT STDMETHODCALLTYPE CreateMetafileObject(LONG hEnhMetafile, BSTR filename, LONG left, LONG top, LONG right,
                                                   LONG bottom, LONG* pID) override;
    HRESULT STDMETHODCALLTYPE EmbedObjects() override;
    HRESULT STDMETHODCALLTYPE OutputPixelRange(LONG MinPixelValue, LONG MaxPixelValue) override;
    HRESULT STDMETHODCALLTYPE RemapPixelValues(LONG MinInPixelValue, LONG MaxInPixelValue, LONG MinOutPixelValue,
                                               LONG MaxOutPixelValue) override;
    // All labels travel in one string here, while measureLabels keeps them one by one.
    HRESULT STDMETHODCALLTYPE get_MeasureLabels(BSTR* value) override;
    HRESULT STDMETHODCALLTYPE put_MeasureLabels(BSTR value) override;
    HRESULT STDMETHODCALLTYPE ConvertAviFrames(BSTR aviname, LONG StartFrame, LONG EndFrame, BSTR dcmname,
                                               BSTR outsyntax, ConvertAviConstants convertType) override;
    HRESULT STDMETHODCALLTYPE GetAttributeSeqText(LONG SequencePtr, LONG Tag, BSTR* pVal) override;
    HRESULT STDMETHODCALLTYPE GetAttributeSeqCount(LONG SequencePtr, LONG Tag, LONG* pVal) override;
    HRESULT STDMETHODCALLTYPE CompareTo(LONG pBitmapInfo, LONG pBitmapBits, LONG* reason, LONG* xdiff, LONG* ydiff,
                                        VARIANT_BOOL* pVal) override;
    HRESULT STDMETHODCALLTYPE get_ShowDicomOverlay(VARIANT_BOOL* value) override;
    HRESULT STDMETHODCALLTYPE put_ShowDicomOverlay(VARIANT_BOOL value) override;
    HRESULT STDMETHODCALLTYPE get_ShowMasked(VARIANT_BOOL* value) override;
    HRESULT STDMETHODCALLTYPE put_ShowMasked(VARIANT_BOOL value) override;
    // The band setters below work on the same mask polygon: the image rebuilds it from the band,
    // so a polygon set here lasts only because SetBandKeepingPolygon preserves it for other mask
    // types.
    HRESULT STDMETHODCALLTYPE SetMaskPolygon(SAFEARRAY** points) override;
    HRESULT STDMETHODCALLTYPE get_ShowDicomShutter(VARIANT_BOOL* value) override;
    HRESULT STDMETHODCALLTYPE put_ShowDicomShutter(VARIANT_BOOL value) override;
    HRESULT STDMETHODCALLTYPE GetMaskBandPoint(LONG* x, LONG* y) override;
    HRESULT STDMETHODCALLTYPE SetMaskBandPoint(LONG x, LONG y) override;
    HRESULT STDMETHODCALLTYPE GetMaskBandLine(LONG* x1, LONG* y1, LONG* x2, LONG* y2) override;
    HRESULT STDMETHODCALLTYPE SetMaskBandLine(LONG x1, LONG y1, LONG x2, LONG y2) override;
    HRESULT STDMETHODCALLTYPE SetMaskBandActiveArea(FLOAT start, FLOAT end) override;
    HRESULT STDMETHODCALLTYPE GetMaskBandActiveArea(FLOAT* start, FLOAT* end) override;
    HRESULT STDMETHODCALLTYPE get_MaskType(MaskTypeConstants* value) override;
    HRESULT STDMETHODCALLTYPE put_MaskType(MaskTypeConstants value) override;
    HRESULT STDMETHODCALLTYPE GetAttributeValuesArray(LONG Tag, VARIANT* pVal) override;
    HRESULT STDMETHODCALLTYPE get_ShowMaskSubtraction(VARIANT_BOOL* value) override;
    HRESULT STDMETHODCALLTYPE put_ShowMaskSubtraction(VARIANT_BOOL value) override;
    HRESULT STDMETHODCALLTYPE AttachFrame(LONG hBitmap, LONG FrameNumber, VARIANT_BOOL newInfo,
                                          LONG pAttributes) override;
    HRESULT STDMETHODCALLTYPE get_LoadOptions(LoadOptionsConstants* value) override;
    HRESULT STDMETHODCALLTYPE put_LoadOptions(LoadOptionsConstants value) override;
    HRESULT STDMETHODCALLTYPE GetAttributeSeqType(LONG SequencePtr, LONG Tag, BSTR* pVal) override;

    // ---- IConnectionPointContainer ----
    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** points) override;
    // Knows two interfaces: the control's event set and IPropertyNotifySink.
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID riid, IConnectionPoint** point) override;

    // ---- IOleObject ----
    HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* site) override;
    // The site comes back with a reference that the caller releases.
    HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite** site) override;
    // The names a container would like to see in window titles are accepted and ignored.
    HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Close(DWORD saveOption) override;
    // Monikers serve linking, which the control does not offer; this and GetMoniker refuse it.
    HRESULT STDMETHODCALLTYPE SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    // Creation from a data object and the OLE clipboard form are both refused.
    HRESULT STDMETHODCALLTYPE InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DoVerb(LONG verb, MSG* msg, IOleClientSite* site, LONG index, HWND parent,
                                     LPCRECT pos) override;
    HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB**) override { return E_NOTIMPL; }
    // There is no link source to fetch from, so there is nothing to update.
    HRESULT STDMETHODCALLTYPE Update() override { return S_OK; }
    // S_OK means up to date; S_FALSE would tell the container to call Update.
    HRESULT STDMETHODCALLTYPE IsUpToDate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID* clsid) override;
    HRESULT STDMETHODCALLTYPE GetUserType(DWORD, LPOLESTR*) override { return E_NOTIMPL; }
    // OLE extents are in hundredths of a millimetre, not pixels.
    HRESULT STDMETHODCALLTYPE SetExtent(DWORD aspect, SIZEL* size) override;
    HRESULT STDMETHODCALLTYPE GetExtent(DWORD aspect, SIZEL* size) override;
    // The sink is kept in the single member adviseSink_, so the control holds one at a time.
    HRESULT STDMETHODCALLTYPE Advise(IAdviseSink* sink, DWORD* cookie) override;
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override;
    HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD aspect, DWORD* status) override;
    HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

    // ---- IOleInPlaceObject ----
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* hwnd) override;
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InPlaceDeactivate() override;
    // Succeeds without doing anything; there are no menus or toolbars of the control's own to take
    // down.
    HRESULT STDMETHODCALLTYPE UIDeactivate() override { return S_OK; }
    // Both rectangles are in client coordinates of the parent window, by the OLE contract.
    HRESULT STDMETHODCALLTYPE SetObjectRects(LPCRECT pos, LPCRECT clip) override;
    // No undo state is kept after deactivation.
    HRESULT STDMETHODCALLTYPE ReactivateAndUndo() override { return E_NOTIMPL; }

    // ---- IOleControl ----
    HRESULT STDMETHODCALLTYPE GetControlInfo(CONTROLINFO*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnMnemonic(MSG*) override { return E_NOTIMPL; }
    // Ambient changes are ignored: the ambient font is read only in SetClientSite, so a later
    // change of it does not reach the control.
    HRESULT STDMETHODCALLTYPE OnAmbientPropertyChange(DISPID) override { return S_OK; }
    // Accepted without effect; Fire() looks at no freeze count.
    HRESULT STDMETHODCALLTYPE FreezeEvents(BOOL) override { return S_OK; }

    // ---- IViewObject2 ----
    HRESULT STDMETHODCALLTYPE Draw(DWORD aspect, LONG index, void* aspectInfo, DVTARGETDEVICE* device, HDC targetDev,
                                   HDC draw, const RECTL* bounds, const RECTL* wBounds, ViewContinue cont,
                                   ULONG_PTR contArg) override;
    // Without a colour set of the control's own, the container draws with the palette it has.
    HRESULT STDMETHODCALLTYPE GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE**) override {
        return E_NOTIMPL;
    }
    // No frozen view is ever handed out, so Unfreeze has none to release.
    HRESULT STDMETHODCALLTYPE Freeze(DWORD, LONG, void*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unfreeze(DWORD) override { return E_NOTIMPL; }
    // Kept in viewSink_, apart from the sink given to Advise. ViewChange() turns to it only while
    // there is no window, and before adviseSink_.
    HRESULT STDMETHODCALLTYPE SetAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) override;
    HRESULT STDMETHODCALLTYPE GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) override;
    // The IViewObject2 form; the index and device parameters set it apart from the IOleObject form
    // above.
    HRESULT STDMETHODCALLTYPE GetExtent(DWORD aspect, LONG index, DVTARGETDEVICE* device, SIZEL* size) override;

    // ---- IPersistStreamInit and IPersistPropertyBag ----
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override;
    // By the COM contract S_OK means there are changes to save and S_FALSE means there are none.
    HRESULT STDMETHODCALLTYPE IsDirty() override;
    HRESULT STDMETHODCALLTYPE Load(IStream* stream) override;
    // clearDirty tells whether this save settles the changes; a container that only makes a copy
    // passes FALSE, and the control must stay dirty.
    HRESULT STDMETHODCALLTYPE Save(IStream* stream, BOOL clearDirty) override;
    // An upper bound is enough for the container, but Save must never write more than it.
    HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER* size) override;
    // A container calls either this or a Load on a new control, not both.
    HRESULT STDMETHODCALLTYPE InitNew() override;
    HRESULT STDMETHODCALLTYPE Load(IPropertyBag* bag, IErrorLog* log) override;
    // saveAll asks for every property, even those that still have their default value.
    HRESULT STDMETHODCALLTYPE Save(IPropertyBag* bag, BOOL clearDirty, BOOL saveAll) override;
    // ---- IPersistStorage: the stream form in the stream "Contents" ----
    HRESULT STDMETHODCALLTYPE InitNew(IStorage* storage) override;
    HRESULT STDMETHODCALLTYPE Load(IStorage* storage) override;
    HRESULT STDMETHODCALLTYPE Save(IStorage* storage, BOOL sameAsLoad) override;
    // This and HandsOffStorage have nothing to do because no member keeps a storage between calls.
    // If one ever does, it must be released in HandsOffStorage.
    HRESULT STDMETHODCALLTYPE SaveCompleted(IStorage*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE HandsOffStorage() override { return S_OK; }

    // ---- Tool-owner operations the control implements ----
    void SetCacheOffscreen(bool on) override;
    void SetButtonTool(int index, int32_t toolId) override;
    // Zero as long as the control has no window, for instance when a container draws it through
    // the view object.
    HWND GetHwnd() override { return hwnd_; }
    void Invalidate(bool updateNow) override;
    // Falls back to 128, and the height to 96, when there is no image with a handle.
    int32_t GetImageWidth() override;
    int32_t GetImageHeight() override;
    void FirePanChanged() override;
    void FireZoomChanged() override;
    // The three colours the tool owner sees are RGB values with system colours already resolved,
    // unlike the properties of similar name.
    COLORREF GetForeColor() override;
    COLORREF GetFillColor() override;
    COLORREF GetBackColor() override;
    // The control keeps ownership; the result is null until a font has been set.
    CFontHolder* GetFont() override { return fontHolder; }
    bool GetFontTransparency() override { return FontTransparency != 0; }
    void FireDeleteSelection() override;
    void FireDeleteSelectionEnd() override;
    void FireChangeSelection() override;
    void FireMoveSelection() override;
    void FireScaleSelection() override;
    // Sends the object's id together with the id of its label, or 0 if it has none.
    void FireNewObject(int32_t id) override;
    void FireChangeObject(int32_t id) override;
    void FireDeleteObject(int32_t id) override;
    void FireMoveObject(int32_t id) override;
    void FireScaleObject(int32_t id) override;
    void FireContrastChanged(float width, float centre) override;
    void FireVOIChanged() override;
    // A borrowed pointer, null while there is no image; it must not be kept across a replacement
    // of the image.
    CDrawImage* GetImage() override { return image; }
    void SetRoiRect(const RECT& logical) override;
    SIZE GetProbeSize() override { return SIZE{ProbeWidth, ProbeHeight}; }
    bool GetSelectionVisible() override { return SelectionVisible != 0; }
    float StoredToModality(int32_t stored) override;
    void FireProbeCreated(int32_t id) override;
    // Sends the object's position and size, or nothing when the id is unknown.
    void FireObjectIsChanging(int32_t id) override;
    int32_t GetWandPrecision() override { return WandPrecision; }
    // The header and bits belong to the image and are lent, not copied.
    bool GetImagePixels(BITMAPINFOHEADER** header, void** bits, bool* isSigned, bool* isGray) override;
    // Sends RoiChanged only if notify is set, roiQuiet_ is not, and the image's region really
    // changed.
    void SetImageRoi(const RECT& logical, bool notify) override;
    // Overload resolution picks this one for any RECT variable that is not const, which is then
    // overwritten; a const or temporary RECT goes to the overload above.
    void SetImageRoi(RECT& logical, bool notify);  // also writes the clipped region back

    // ---- Events (fired to every sink of _IImageCtrlEvents) ----
    template <class... A>
    void Fire(DISPID id, A... args) {
        // The arguments are passed on with the types the caller gives them, which is why the
        // callers cast ids and coordinates to LONG first.
        orvo::com::FireEvent(events_, k_IImageCtrlEventsTable, id, args...);
    }

    // The view-change sequence: repaint the window, or tell the advise sink.
    void ViewChange();
    // The paint pipeline into d within bounds (window paint and view-object draw).
    void DrawSteps(HDC d, const RECT& bounds);
    // Rebuilds fontHolder from Font and repaints (the font sink's notification).
    void OnFontChanged();

    // ---- State (names used by every member group) ----
    OLE_COLOR BackColor = 0x8000000F;
    // Colours without the high bit are laid out as 0x00BBGGRR, so this default is red.
    OLE_COLOR FillColor = 0x000000FF;
    // The high bit marks a system colour, here index 8, so the shade follows the user's settings
    // until Rgb() resolves it.
    OLE_COLOR ForeColor = 0x80000008;
    // Red and green at full strength: yellow.
    OLE_COLOR ScoutLineForeColor = 0x0000FFFF;
    // VARIANT_TRUE is -1, not 1, so tests should compare with zero.
    VARIANT_BOOL TabStop = VARIANT_TRUE;
    SHORT Appearance = 1;
    LONG MousePointer = 0;
    // Owned here and deleted in the destructor. It may be null, and an image object may exist
    // without a handle, so code that needs pixels checks both.
    CDrawImage* image = nullptr;
    // The font as clients see it; fontHolder is derived from it and has to be brought up to date
    // whenever this changes.
    orvo::com::ComPtr<IFontDisp> Font;
    LONG FontTransparency = 1;
    // Owned. The drawing form of Font, made when the first font arrives.
    CFontHolder* fontHolder = nullptr;
    LONG WandPrecision = 30;
    BYTE SelectionVisible = 1;
    // In the order width, height; GetProbeSize() returns both as one SIZE.
    LONG ProbeWidth = 10, ProbeHeight = 10;
    // 8-bit strings, as GetMeasureLabel() gives out, though the property travels as a BSTR.
    std::vector<std::string> measureLabels;
    // Set from the constructor until the destructor. The connected font holds a reference to it
    // too.
    orvo::com::ComPtr<CFontNotifyImpl> fontSink;
    // Owned; made in the constructor, deleted in the destructor.
    CTopTextList* topTextList = nullptr;
    BYTE ShowTopText = 0;
    BYTE ObjectsVisible = 1;
    orvo::com::ComPtr<IPicture> picture;
    BYTE ScoutLinesVisible = 1;
    BYTE CaliperVisible = 0;
    LONG CaliperPosition = 1;
    FLOAT CompressionQuality = 85.0f;
    LONG LoadOptions = 0;
    // Thrown away whenever SetCacheOffscreen() is called.
    GdiObject cachedBitmap;
    // The last paint's off-screen bitmap, taken again while the target DC keeps
    // the bitmap it had selected and the size stays (no new pages each paint).
    GdiObject spareOffscreen_;
    // Kept only for comparison with what the target DC has selected; it is not owned and must not
    // be deleted through this member.
    HGDIOBJ spareTarget_ = 0;
    // Together with spareTarget_ these tell whether the spare bitmap still fits the next paint.
    int spareTargetBits_ = 0, spareWidth_ = 0, spareHeight_ = 0;
    // The bitmap is returned by value, so the caller owns it while it paints.
    GdiObject TakeOffscreen(HDC d, int w, int h);
    // Takes the bitmap over by value; the caller no longer owns it afterwards.
    void KeepOffscreen(HDC d, int w, int h, GdiObject bitmap);
    // What lies under the objects (background, image, picture, grid), kept
    // for the whole client once a paint asked only for lines: a line that
    // moves then costs a copy of its box, not a new stretch of the image.
    GdiObject underlay_;
    // Declared after underlay_, so C++ destroys it first. GDI does not delete a bitmap that is
    // still selected into a DC, and so the DC has to go before the bitmap.
    OwnedDC underlayDC_;  // holds underlay_ selected while there is one
    // The bitmap the DC was created with, to be selected back before underlay_ is deleted.
    HGDIOBJ underlayOld_ = 0;
    // The client size the underlay was made for.
    int underlayWidth_ = 0, underlayHeight_ = 0;
    bool underlayValid_ = false;
    bool DrawOverUnderlay(HDC d, const RECT& bounds);
    void DropUnderlay();
    void DrawUnder(HDC p);
    // The counterpart of DrawUnder: what changes often is drawn here over the kept underlay,
    // limited to bounds.
    void DrawAbove(HDC p, const RECT& bounds);
    // The background brush, kept while the back colour resolves to the same RGB.
    GdiObject backgroundBrush_;
    // Tells which colour the kept brush has. It means nothing while backgroundBrush_ is empty: the
    // initial 0 is also the value for black.
    COLORREF backgroundRgb_ = 0;
    // The brush stays the control's; callers must not delete it.
    HBRUSH BackgroundBrush();

    // Window procedure of the control's window class.
    LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

private:
    // The stock put sequence: request edit, store, save flag, changed, view change.
    template <class F>
    HRESULT StockPut(DISPID id, F store);
    // False only if some sink answered S_FALSE. It has to be asked before the value is stored.
    bool RequestEdit(DISPID id);
    // repaint: false for a property nothing on the view shows.
    void Changed(DISPID id, bool repaint = true);
    // Replaces image by a new empty image object owned by this tool owner.
    void RenewImage(bool copyLoadOptions);
    // clone is true for a font that must become independent of its giver, false for one to be
    // shared.
    void SetFontFrom(IFontDisp* font, bool clone);
    // Moves the sink to the present Font and drops any earlier connection.
    void ConnectFontSink();
    // May be called at any time, also when nothing is connected.
    void DisconnectFontSink();
    HRESULT CreateControlWindow(HWND parent, const RECT& pos);
    void DestroyControlWindow();
    void ApplyAppearance();
    // The frame bits of the window style and extended style for an Appearance value.
    static void AppearanceStyles(SHORT appearance, DWORD& style, DWORD& ex);
    bool SetCursorNow();
    HCURSOR ChooseCursor();
    void RouteMouse(UINT message, WPARAM wParam, LPARAM lParam);
    void OnScroll(bool vertical, WORD code, short track);
    void DrawPicture(HDC p);
    void DrawCalipers(HDC p, const RECT& bounds);
    HRESULT LoadCommon(BSTR filename, int kind, LONG a, LONG b);
    void AfterLoad(int kind);

    // ---- Display members: window and LUT, processing, masks, corner text, scout lines, grid ----
    // Mirrors both object layers within the image size (flips).
    void MirrorObjects(bool horizontal);
    // Band setters of the image rebuild the mask polygon; keeps it unless the mask type is the band.
    template <class F>
    void SetBandKeepingPolygon(F set);
    // The LOGFONT of a font object's current handle; false when it cannot be read in full.
    static bool ReadLogFont(IFontDisp* font, LOGFONTA* out);
    VARIANT_BOOL showGridValue_ = 0;  // ShowGrid reads back the value put
    // ---- end of display members ----

    // ---- Saving, exchange, attributes and video conversion ----
    // Every token handed out for image (sequence items, its BITMAPINFO) lives
    // in imageTokens_ and is revoked there once the image changes or goes.
    ImageTokens imageTokens_;
    AttributeTarget Attributes();
    // A tool in the middle of a mouse operation stops (before the image changes).
    void CancelWorkingTool();
    // Layout size, cleared ROI, repaint: after the image took a new size.
    void AfterResample();
    HRESULT AttachCommon(LONG hBitmap, LONG frame, bool isFrame, VARIANT_BOOL newInfo, LONG pAttributes);
    // Static because a plain callback has no object of its own; self carries the control through.
    static int ConvertProgress(void* self, int frame, int count);
    // ---- end of saving, exchange, attributes and video conversion ----

    HWND hwnd_ = 0;
    VARIANT_BOOL thumbnailValue_ = 0;  // ThumbnailMode reads back the value put
    // A counted reference to the container's site. The container usually holds the control as
    // well, so it must call SetClientSite with null to break that circle.
    orvo::com::ComPtr<IOleClientSite> site_;
    orvo::com::ComPtr<IAdviseSink> adviseSink_;  // IOleObject::Advise
    orvo::com::ComPtr<IAdviseSink> viewSink_;    // IViewObject::SetAdvise
    // Hundredths of a millimetre: 5080 is 50.8 mm, or two inches, which makes 192 pixels at 96
    // dots per inch.
    SIZEL extent_{5080, 5080};
    // Set by every property change that passes through Changed(). It is separate from the tool
    // owner's SetDirty(), which recolouring of objects sets.
    bool needsSave_ = false;
    // Each connection point is given the control as its container, so a client holding only the
    // point can find its way back.
    orvo::com::ConnectionPoint events_{static_cast<IConnectionPointContainer*>(this), DIID__IImageCtrlEvents};
    orvo::com::ConnectionPoint propertyNotify_{static_cast<IConnectionPointContainer*>(this), IID_IPropertyNotifySink};

    // ---- Drawing objects, measurement and region of interest, object containers, labeler
    //      (CImageCtrlObjects/Embed/Measure/Containers/ViewerMenusLabeler.cpp) ----
public:
    void SetRoiFromObject(CDrawObj* object, bool notify) override;
    const char* GetMeasureLabel(int32_t labelType) override;
    // SetMetricCalibration with the image's own record; every load ends with it.
    void ApplyImageCalibration();
    // The context menu's object commands (the clipboard form of the containers).
    void CopyObjects();
    // Returns a result, unlike CopyObjects, because it also changes what the layers hold.
    HRESULT CutObjects();
    HRESULT PasteObjects();
    // Coordinates a container may bring and a move may reach: within ±2^30, so
    // that the overlay's widths and offsets stay inside 32 bits; a text's font
    // no larger than kFontLimit logical units.
    static constexpr int64_t kCoordinateLimit = int64_t(1) << 30;
    static constexpr int32_t kFontLimit = 0x8000;
    static bool WithinLimits(CDrawObj* object);

private:
    // Deletes every object of both layers without events (RoiChanged included).
    void DeleteAllQuiet();
    HRESULT LoadObjectsFile(const VARIANT& v);
    // The only one of the three load forms that is given the offsets of LoadObjects.
    HRESULT LoadObjects16(const VARIANT& v, LONG offsetX, LONG offsetY);
    HRESULT LoadObjectsVariant(const VARIANT& v);
    // Takes its VARIANT as input, since it says where to write; the other two save forms fill
    // theirs in for the caller.
    HRESULT SaveObjectsFile(const VARIANT& v);
    HRESULT SaveObjects16(VARIANT* out);
    HRESULT SaveObjectsVariant(VARIANT* out);
    HRESULT BurnObjects(bool everything);
    bool NothingToBurn() const;
    // While set, the image's region of interest changes without RoiChanged.
    bool roiQuiet_ = false;
    // The files named to ReadAhead, decoded on a thread of its own; made at the first call.
    std::unique_ptr<ImageAhead> ahead_;
};

// Stands in the header because each of the CImageCtrl*.cpp files that puts a stock property needs
// the body to instantiate it.
template <class F>
HRESULT CImageCtrl::StockPut(DISPID id, F store) {
    // S_FALSE is a success code, so a client that tests only with FAILED does not notice that the
    // value was refused.
    if (!RequestEdit(id)) return S_FALSE;
    // Stores before Changed() so that the sinks and the repaint already see the new value.
    store();
    Changed(id);
    return S_OK;
}

}  // namespace kivra
