// The view and overlay half of the imaging control: the mapping between image
// (logical) and client (device) coordinates under zoom, pan, stretch and
// thumbnail modes, the scroll bars and grid, the mouse tools and the button
// table, both object layers, the selection, object ids and the calibration
// record. The control derives from it and implements the pure operations
// (its services to the overlay: window, image, colours, font, events).
#pragma once

#include <list>
#include <string>
#include <utility>
#include <vector>

#include "kivra/overlay/CalibrationRecord.h"
#include "platform/win32/wintypes.h"

class CDrawObj;
class CDrawTool;
class CDrawImage;
class CFontHolder;
class CPositionHolder;

class CToolOwner {
public:
    using ObjectList = std::list<CDrawObj*>;
    using ToolList = std::list<CDrawTool*>;
    static constexpr int kButtonCount = 16;
    static constexpr int32_t kFirstScoutId = 0x01000000;
    static constexpr int32_t kFirstLabelId = 0x20000000;

    CToolOwner();
    virtual ~CToolOwner();
    CToolOwner(const CToolOwner&) = delete;
    CToolOwner& operator=(const CToolOwner&) = delete;

    // ---- Virtual operations (slot order) ----
    virtual void SetUseOffscreen(bool on) { useOffscreen_ = on; }
    virtual bool GetUseOffscreen() { return forceOffscreen_ || useOffscreen_; }
    virtual void SetNoSmoothing(bool on) { noSmoothing_ = on; }
    virtual bool GetNoSmoothing() { return noSmoothing_; }
    virtual void SetNoSmoothingOnZoomDown(bool on) { noSmoothingOnZoomDown_ = on; }
    virtual bool GetNoSmoothingOnZoomDown() { return noSmoothingOnZoomDown_; }
    virtual void SetCacheOffscreen(bool on) { cacheOffscreen_ = on; }
    virtual bool GetCacheOffscreen() { return cacheOffscreen_; }
    // Indexes outside the 16-entry table are ignored.
    virtual void SetButtonTool(int index, int32_t toolId);
    virtual HWND GetHwnd() { return 0; }
    virtual void Invalidate(bool updateNow) = 0;
    virtual int32_t GetImageWidth() = 0;
    virtual int32_t GetImageHeight() = 0;
    virtual HGDIOBJ GetNullBrush() { return nullBrush_; }
    virtual HGDIOBJ GetWhitePen() { return whitePen_; }
    virtual void FirePanChanged() = 0;
    virtual void FireZoomChanged() = 0;
    virtual COLORREF GetForeColor() = 0;
    virtual COLORREF GetFillColor() = 0;
    virtual COLORREF GetBackColor() = 0;
    virtual int32_t GetLineWidth() { return lineWidth_; }
    virtual CFontHolder* GetFont() = 0;
    virtual bool GetFontTransparency() { return true; }
    virtual void FireDeleteSelection() = 0;
    virtual void FireDeleteSelectionEnd() = 0;
    virtual void FireChangeSelection() = 0;
    virtual void FireMoveSelection() = 0;
    virtual void FireScaleSelection() = 0;
    virtual void FireNewObject(int32_t id) = 0;
    virtual void FireChangeObject(int32_t id) = 0;
    virtual void FireDeleteObject(int32_t id) = 0;
    virtual void FireMoveObject(int32_t id) = 0;
    virtual void FireScaleObject(int32_t id) = 0;
    virtual void FireContrastChanged(float width, float centre) = 0;
    virtual void FireVOIChanged() = 0;
    virtual CDrawImage* GetImage() = 0;
    virtual void SetRoiRect(const RECT& logical) = 0;
    virtual void DetachObject(CDrawObj* object);
    virtual SIZE GetProbeSize() = 0;
    virtual SIZE GetPositionSize() { return SIZE{positionSize_, positionSize_}; }
    virtual void SetPositionSize(int32_t size) { positionSize_ = size; }
    virtual int32_t GetPositionStyle() { return positionStyle_; }
    virtual void SetPositionStyle(int32_t style) { positionStyle_ = style; }
    virtual CDrawObj* CreateObjectWithTool(int32_t toolId, const RECT& logical);
    virtual bool GetSelectionVisible() = 0;
    virtual float StoredToModality(int32_t stored) = 0;
    virtual void FireProbeCreated(int32_t id) = 0;
    virtual CDrawTool* GetProbeTool() { return FindTool(probeType_); }
    virtual void FireObjectIsChanging(int32_t id) = 0;
    virtual int32_t GetWandPrecision() = 0;
    // The image DIB's header (colour table after it) and bits; false without an image.
    virtual bool GetImagePixels(BITMAPINFOHEADER** header, void** bits, bool* isSigned, bool* isGray) = 0;
    virtual int32_t GetObjectCount();
    virtual void SetImageRoi(const RECT& logical, bool notify) { (void)logical, (void)notify; }
    virtual void SetRoiFromObject(CDrawObj* object, bool notify) { (void)object, (void)notify; }
    virtual CDrawObj* FindNextObjectAt(POINT p, CDrawObj* current);
    virtual bool IsAltDown() { return altDown_; }
    virtual void SetTextEditActive(bool on) { textEditActive_ = on; }
    virtual bool IsTextEditActive() { return textEditActive_; }
    virtual void SetObjectLayer(int32_t layer);
    virtual int32_t GetObjectLayer() { return objectLayer_; }
    virtual void SetActiveCounter(const char* name, int32_t style, COLORREF color, int32_t thickness);
    virtual int32_t Reserved62() { return 0; }
    // The host's caption for a label type, or null (built-in caption).
    virtual const char* GetMeasureLabel(int32_t labelType) {
        (void)labelType;
        return nullptr;
    }

    // ---- View mapping (all need the window; without it they do nothing) ----
    void SetViewMapping(HDC dc);
    // The extents SetViewMapping gives a window DC, without one; false where only a DC can tell.
    bool GetViewExtents(SIZE& windowExt, SIZE& viewportExt);
    void SetStretchMapping(HDC dc);
    float GetEffectiveZoom(HDC dc);
    void LogicalToDeviceRect(RECT& r);
    void LogicalToDevicePoint(POINT& p);
    void DeviceToLogicalRect(RECT& r);
    void DeviceToLogicalPoint(POINT& p);
    void UpdateLayout();
    void UpdateScrollBars();
    void SetZoom(float zoom);
    void PanBy(int dx, int dy, bool notify);
    void CentreOn(POINT logical, bool notify);
    void CentreOnOffset(POINT deviceOffset, bool notify);
    POINT GetPan() const { return POINT{panX_, panY_}; }
    void SetPan(int x, int y) { panX_ = x, panY_ = y; }
    SIZE GetImageSize() const { return SIZE{layoutWidth_, layoutHeight_}; }
    void SetImageSize(int width, int height);
    POINT GetClientCentre();
    POINT GetCentreOffset();
    RECT GetPaintRect();
    // Without a window (a view object drawn into a DC) the view maps into these
    // device bounds while set; null clears them.
    void SetRenderBounds(const RECT* bounds) { renderBounds_ = bounds ? *bounds : RECT{0, 0, 0, 0}; }
    bool HasRenderBounds() const {
        return renderBounds_.right > renderBounds_.left && renderBounds_.bottom > renderBounds_.top;
    }
    void DrawGrid(HDC dc);
    void DrawObjects(HDC dc, int layer, bool withHandles);

    // ---- Objects and selection ----
    void AddObject(CDrawObj* object, bool notify, int layer);
    int DeleteObject(CDrawObj*& object, bool notify);
    void DeleteAllObjects(int layer);
    // Raises the id counter of the kind (labels, layer-1 objects, the others) to id.
    void NoteObjectId(int32_t id, bool isLabel, int layer);
    void SelectObject(CDrawObj* object, bool add);
    void UnselectObject(CDrawObj* object, bool notify);
    void SelectInRect(const RECT& logical, bool add);
    bool IsSelected(CDrawObj* object) const;
    int GetSelectionCount() const { return int(selection_.size()); }
    CDrawObj* GetFirstSelected() const { return selection_.empty() ? nullptr : selection_.front(); }
    const ObjectList& GetSelection() const { return selection_; }
    void EndNewObject(bool cancelled);
    void EndMove(bool singleOnly);
    void EndScale(bool singleOnly);
    void InvalidateObject(CPositionHolder* object);
    // Invalidates just the box a plain line strokes (its pen's width around
    // its end points), when that is all it paints. False, with nothing
    // invalidated: another kind of object, a selected one (handles), a
    // thumbnail layout, or no window.
    bool InvalidateLine(CDrawObj* object);
    // The window's update serial while every invalidation since the last paint
    // was InvalidateLine's: only lines moved, and what lies under them is as
    // that paint left it.
    uint64_t LinesOnlySerial() const { return linesOnlySerial_; }
    void SetLinesOnlySerial(uint64_t serial) { linesOnlySerial_ = serial; }
    CDrawObj* FindObjectAt(POINT p);
    CDrawObj* FindObjectAtExcept(POINT p, CDrawObj* except);
    CDrawObj* FindObject(int32_t id, const ObjectList* list);
    void MoveForward(CDrawObj* object);
    void MoveBackward(CDrawObj* object);
    void MoveToFront(CDrawObj* object);
    void MoveToBack(CDrawObj* object);
    int32_t NextPositionNumber(int32_t style, int32_t size, COLORREF penColor, int32_t penWidth);
    const ObjectList& GetLayer(int layer) const { return layer == 1 ? layer1_ : layer0_; }

    // ---- Tools and settings ----
    CDrawTool* FindTool(int32_t toolId);
    const ToolList& GetTools() const { return tools_; }
    int32_t GetButtonTool(int index) const;
    int GetCurrentButtonIndex() const { return currentButton_; }
    void SetCurrentButtonIndex(int index) { currentButton_ = index; }
    static int32_t GetLastAssignedToolId();
    CDrawTool* GetSelectTool() const { return selectTool_; }
    CDrawTool* GetTextTool() const { return textTool_; }
    CDrawTool* GetNoneTool() const { return noneTool_; }
    CDrawTool* GetCounterTool() const { return counterTool_; }

    bool GetFilled() const { return filled_ != 0; }
    void SetFilled(bool on) { filled_ = on; }
    void SetLineWidth(int32_t w) { lineWidth_ = w; }
    bool GetDirty() const { return dirty_ != 0; }
    void SetDirty(bool on) { dirty_ = on; }
    bool GetStretch() const { return stretch_ != 0; }
    void SetStretch(bool on) { stretch_ = on; }
    bool GetThumbnailMode() const { return thumbnail_ != 0; }
    void SetThumbnailMode(bool on) { thumbnail_ = on; }
    float GetZoom() const { return zoom_; }
    bool GetScrollBars() const { return scrollBars_ != 0; }
    void SetScrollBars(bool on) { scrollBars_ = on; }
    bool GetPanOutside() const { return panOutside_ != 0; }
    void SetPanOutside(bool on) { panOutside_ = on; }
    bool GetShowGrid() const { return showGrid_ != 0; }
    void SetShowGrid(bool on) { showGrid_ = on; }
    COLORREF GetGridColor() const { return gridColor_; }
    void SetGridColor(COLORREF c) { gridColor_ = c; }
    void SetGridData(float offsetX, float offsetY, float cellW, float cellH, float gapW, float gapH, bool calibrated);
    int32_t GetProbeType() const { return probeType_; }
    void SetProbeType(int32_t t) { probeType_ = t; }
    bool GetForceOffscreen() const { return forceOffscreen_; }
    void SetForceOffscreen(bool on) { forceOffscreen_ = on; }
    void SetAltDown(bool on) { altDown_ = on; }
    CalibrationRecord& GetCalibration() { return calibration_; }
    const std::string& GetActiveCounterName() const { return counterName_; }
    // The counter tool styles its marks with these once SetActiveCounter has run.
    bool HasActiveCounter() const { return counterSet_; }
    int32_t GetActiveCounterStyle() const { return counterStyle_; }
    COLORREF GetActiveCounterColor() const { return counterColor_; }
    int32_t GetActiveCounterThickness() const { return counterThickness_; }

protected:
    // Builds the tool list in table order; the tool classes fill it in.
    void CreateTools();
    ObjectList* LayerOf(CDrawObj* object);

private:
    int32_t NextIdFor(CDrawObj* object, int layer);
    void ResetIds();
    // Takes the object out of the layer holding it: that layer, or null for one in neither.
    ObjectList* TakeFromLayer(CDrawObj* object);
    // Deletes an object held in a layer, without events; false (nothing done) for one in neither.
    bool DeleteWithoutEvents(CDrawObj* object);

    CDrawTool* selectTool_ = nullptr;
    CDrawTool* textTool_ = nullptr;
    CDrawTool* noneTool_ = nullptr;
    CDrawTool* counterTool_ = nullptr;
    int32_t dirty_ = 0;
    int32_t thumbnail_ = 0;
    int32_t stretch_ = 1;
    RECT paintRect_{0, 0, 0, 0};
    RECT renderBounds_{0, 0, 0, 0};
    int32_t showGrid_ = 0;
    COLORREF gridColor_ = 0x00FF0000;
    float gridOffsetX_ = 0.0f, gridOffsetY_ = 0.0f;
    float gridCellW_ = 100.0f, gridCellH_ = 100.0f;
    float gridGapW_ = 0.0f, gridGapH_ = 0.0f;
    int32_t gridCalibrated_ = 0;
    ToolList tools_;
    // Each tool's id beside it, in list order: a look-up reads no tool.
    std::vector<std::pair<int32_t, CDrawTool*>> toolIds_;
    int32_t layoutHeight_ = 512, layoutWidth_ = 512;
    int32_t panX_ = 0, panY_ = 0;
    float zoom_ = 1.0f;
    int32_t currentButton_ = 0;
    int32_t buttons_[kButtonCount];
    int32_t scrollBars_ = 1;
    int32_t panOutside_ = 0;
    int32_t objectLayer_ = 0;
    ObjectList selection_;
    bool useOffscreen_ = false;
    uint64_t linesOnlySerial_ = ~uint64_t(0);  // none until the first paint
    bool noSmoothing_ = false;
    bool noSmoothingOnZoomDown_ = false;
    bool cacheOffscreen_ = false;
    bool altDown_ = false;
    ObjectList layer0_;
    int32_t filled_ = 0;
    int32_t lineWidth_ = 1;
    CalibrationRecord calibration_;
    int32_t lastObjectId_ = 0;
    int32_t lastScoutId_ = kFirstScoutId;
    int32_t lastLabelId_ = kFirstLabelId;
    HGDIOBJ nullBrush_;
    HGDIOBJ whitePen_;
    int32_t probeType_ = plkToolEllipse;
    bool forceOffscreen_ = false;
    bool textEditActive_ = false;
    ObjectList layer1_;
    std::string counterName_;
    COLORREF counterColor_ = 0;
    int32_t counterThickness_ = 0;
    int32_t counterStyle_ = 0;
    bool counterSet_ = false;
    int32_t positionStyle_ = 0;
    int32_t positionSize_ = 5;
};
