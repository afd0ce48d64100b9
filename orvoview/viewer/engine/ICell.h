// What the cell engine uses of one imaging control (a cell of the viewer's
// grid, the hidden decoder, the cache's scratch control): the VImage members
// it calls, plus the host's Tag, visibility, geometry, focus and pointer.
// Failures raise the runtime's error (RuntimeError), as a late-bound call does.
#pragma once

#include <cstdint>
#include <variant>
#include <vector>

#include "kivra/KIVRALibConstants.h"
#include "orvoview/records/clsImage.h"

namespace orvoview::viewer {

// Bitmap and attribute-list handles of the imaging control (32-bit tokens); 0 is none.
using Handle = int32_t;
using BitInfo = std::vector<uint8_t>;

// An attribute value: Empty, a number (an item handle too) or a text.
using AttrValue = std::variant<std::monostate, double, String>;

struct RoiRect {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

class ICell {
public:
    virtual ~ICell() = default;

    // Image in and out. AttachImage deletes the previous image and takes the
    // handles without copying; DetachImage hands them back and forgets them
    // (pAttributes 0 with leaveAttributes). Clear deletes what the control holds.
    virtual void AttachImage(Handle hBitmap, const BitInfo& bi, bool newInfo, Handle hAttributes) = 0;
    virtual void DetachImage(Handle& hBitmap, BitInfo& bi, Handle& hAttributes, bool leaveAttributes) = 0;
    virtual void Clear() = 0;
    virtual bool IsImage() = 0;
    virtual void LoadAttributes(const String& fileName) = 0;
    virtual void LoadFrame(int32_t nFrame) = 0;
    // A packed DIB in global memory; the control frees it.
    virtual void LoadDib(uint32_t hDib) = 0;
    virtual int32_t ImageWidth() = 0;
    virtual int32_t ImageHeight() = 0;
    virtual int32_t ImageBitCount() = 0;
    // Tag: group in the high half. Empty when absent or index out of range.
    virtual AttrValue GetAttributeValue(int32_t tag, int32_t index) = 0;

    // Display.
    virtual float Zoom() = 0;
    virtual void SetZoom(float zoom) = 0;
    virtual bool Stretch() = 0;
    virtual void SetStretch(bool stretch) = 0;
    virtual void Pan(int32_t x, int32_t y) = 0;
    virtual int32_t DibLeft() = 0;
    virtual int32_t DibTop() = 0;
    virtual int32_t DibRight() = 0;
    virtual int32_t DibBottom() = 0;
    virtual float WindowWidth() = 0;
    virtual float WindowCenter() = 0;
    virtual void SetWindowWidthCenter(float width, float center) = 0;
    virtual int32_t LutType() = 0;
    virtual void SetLutType(int32_t type) = 0;
    virtual float LutParameter() = 0;
    virtual void SetLutParameter(float value) = 0;
    virtual void SetSharpness(int32_t level) = 0;
    virtual int32_t ActiveTool() = 0;
    virtual void SetActiveTool(int32_t tool) = 0;
    virtual void SetForceOffscreenBitmap(bool on) = 0;
    virtual RoiRect GetRoi() = 0;
    // Drawing objects as plkVariant bytes (Empty: none).
    virtual void LoadObjects(const ByteVariant& objects) = 0;
    // unit: MetricUnitConstants (CalibrationUnits.h); 0 keeps the image's own.
    virtual void SetMetricCalibration(double pixelWidth, double pixelHeight, int32_t unit) = 0;
    // Size in points of the overlay-text font.
    virtual void SetFontSize(double points) = 0;
    virtual void RemoveTopTextAll() = 0;
    virtual void Refresh() = 0;

    // The host side of the cell.
    virtual String Tag() = 0;
    virtual void SetTag(const String& tag) = 0;
    virtual bool Visible() = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual void Move(int32_t left, int32_t top, int32_t width, int32_t height) = 0;  // pixels
    virtual void SetFocus() = 0;
    virtual void SetMousePointer(int32_t pointer) = 0;

    // Grid: new cells, relayout and view actions across cells. Colours are OLE_COLOR (&HBBGGRR).
    virtual void SetRoi(const RoiRect& roi) = 0;
    virtual void SetSelectionVisible(bool visible) = 0;
    virtual int32_t WandPrecision() = 0;
    virtual void SetWandPrecision(int32_t value) = 0;
    virtual String LabelerText() = 0;
    virtual void SetLabelerText(const String& text) = 0;
    virtual double FontSize() = 0;  // points of the overlay-text font
    virtual int32_t TopTextForeColor() = 0;
    virtual void SetTopTextForeColor(int32_t color) = 0;
    virtual int32_t TopTextBackColor() = 0;
    virtual void SetTopTextBackColor(int32_t color) = 0;
    virtual void SetPanOutside(bool on) = 0;
    virtual void SetForeColor(int32_t color) = 0;
    virtual void SetLineWidth(int32_t width) = 0;
    virtual void SetProbe(int32_t type, int32_t width, int32_t height) = 0;
    virtual void SetShowTopText(bool on) = 0;
    virtual void SetCaliperVisible(bool on) = 0;
    virtual void Filter(int32_t filterIndex) = 0;
    virtual void FilterSharpen(int32_t filterIndex, double lambda, int32_t ng) = 0;

    // Localizer (reference) lines.
    virtual void SetScoutLineForeColor(int32_t oleColor) = 0;  // for lines added afterwards
    virtual void AddScoutLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const String& label) = 0;

    // Cine, stack stepping and nuclear-medicine frames.
    virtual int32_t AttributeCount(int32_t tag) = 0;  // 0 when absent or without a data set
    virtual float DensityMin() = 0;                   // lowest stored value, rescaled; 0 without an image
    virtual float DensityMax() = 0;
    virtual uint32_t GetPreviewDib() = 0;  // packed DIB in global memory of the windowed image; the caller owns it
    virtual void Resample(int32_t width, int32_t height, bool keepAspect, int32_t method) = 0;
    virtual int32_t MousePointer() = 0;

    // Overlay text, attribute paths, orientation and the mammography label.
    // item: a sequence item handle the control gave, 0 for the top-level data set.
    virtual AttrValue GetAttributeSeqValue(Handle item, int32_t tag, int32_t index) = 0;  // Empty when absent
    virtual String GetAttributeSeqText(Handle item, int32_t tag) = 0;                     // whole value; "" when absent
    virtual int32_t GetAttributeSeqCount(Handle item, int32_t tag) = 0;  // values or items; 0 when absent
    virtual String GetAttributeSeqType(Handle item, int32_t tag) = 0;    // the VR ("SQ", "DA"...); "" when absent
    virtual void AddTopText(int32_t quadrant, int32_t line, const String& text) = 0;
    // The overlay-text font: face, points, bold, italic, character set.
    virtual void SetTopTextFont(const String& name, float size, bool bold, bool italic, int16_t charset) = 0;
    virtual void SetTopTextBackMode(int32_t mode) = 0;
    virtual int32_t CaliperPosition() = 0;  // bits: 1 right, 2 left, 4 top, 8 bottom
    virtual int32_t ActiveVoiLut() = 0;     // 0 when none is active
    virtual void RemoveAllScoutLine() = 0;
    virtual void SetScoutLinesVisible(bool visible) = 0;
    virtual void SetScoutLineFontToCellFont() = 0;  // labels in the cell's own Font

    // Display: drawing objects kept per image.
    virtual bool Dirty() = 0;  // the drawing objects changed since the flag was cleared
    virtual void SetDirty(bool dirty) = 0;
    virtual ByteVariant SaveObjects() = 0;  // plkVariant bytes; Empty when there are none

    // Menus and image commands: conversions, transforms, the grid, the labeler.
    virtual bool Grayscale() = 0;
    virtual int32_t Sharpness() = 0;
    virtual void Convert(int32_t bitCount, bool toGrayscale) = 0;
    virtual void Crop() = 0;   // at the region of interest
    virtual void Embed() = 0;  // objects and overlay text burnt into the pixels
    virtual void Negative() = 0;
    virtual void FlipHorizontal() = 0;
    virtual void FlipVertical() = 0;
    virtual void Rotate(float degrees) = 0;
    virtual void SetGridColor(int32_t oleColor) = 0;
    virtual void SetGridData(float x, float y, float width, float height, bool calibrated, float gapWidth,
                             float gapHeight) = 0;
    virtual void SetShowGrid(bool on) = 0;
    virtual int32_t LabelerIndex() = 0;
    virtual void SetLabelerIndex(int32_t index) = 0;
    virtual int32_t LabelerStep() = 0;
    virtual void SetLabelerStep(int32_t step) = 0;

    // Frame cache: the attribute list written as a DICOM file, so that another
    // control can load a copy of it (nothing is written without a list).
    virtual void SaveAttributes(const String& fileName) = 0;

    // Showing an image: the cell is painted once, at the next paint, with the
    // texts set after it (Refresh paints now, and again after each text).
    virtual void Invalidate() { Refresh(); }
};

}  // namespace orvoview::viewer
