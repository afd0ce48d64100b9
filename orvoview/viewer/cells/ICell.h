// What the cell engine uses of one imaging control (a cell of the viewer's
// grid, the hidden decoder, the cache's scratch control): the VImage members
// it calls, plus the host's Tag, visibility, geometry, focus and pointer.
// Failures raise the runtime's error (RuntimeError), as a late-bound call does.
#pragma once

#include <cstdint>
#include <variant>
#include <vector>

#include "orvoview/exam/clsImage.h"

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
    virtual void SetMetricCalibration(double pixelWidth, double pixelHeight) = 0;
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
};

// ActiveTool values the engine compares.
constexpr int32_t plkToolNone = 3;
constexpr int32_t plkToolStack = 1022;

}  // namespace orvoview::viewer
