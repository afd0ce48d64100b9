// The real cell: a VImage control ("Kivra.ImageCtrl") on a form, reached
// late-bound through IDispatch, behind ICell. VImageDecoder is the decoder
// over the program's imaging-control wrapper (clsVImage), whose hidden
// control also serves as a cache's scratch control.
#pragma once

#include <memory>

#include "orvoview/exam/clsVImage.h"
#include "orvoview/viewer/engine/IImageDecoder.h"
#include "platform/forms/OleControl.h"

namespace orvoview::viewer {

class OleCell : public ICell {
public:
    explicit OleCell(orvo::forms::OleControl& control) : c_(&control) {}
    // A cell with a hidden control of its own (decoder, scratch, tests).
    explicit OleCell(std::unique_ptr<clsVImage> owned);
    // The hidden control of a wrapper that outlives the cell.
    explicit OleCell(clsVImage& wrapper);
    // A control whose form `keep` holds alive as long as the cell.
    OleCell(std::shared_ptr<void> keep, orvo::forms::OleControl& control) : c_(&control), keep_(std::move(keep)) {}
    // The same on a hidden form of the cell's own (`host`).
    OleCell(std::shared_ptr<void> keep, orvo::forms::Form& host, orvo::forms::OleControl& control);

    orvo::forms::OleControl& Control() { return C(); }

    void AttachImage(Handle hBitmap, const BitInfo& bi, bool newInfo, Handle hAttributes) override;
    void DetachImage(Handle& hBitmap, BitInfo& bi, Handle& hAttributes, bool leaveAttributes) override;
    void Clear() override;
    bool IsImage() override;
    void LoadAttributes(const String& fileName) override;
    void LoadFrame(int32_t nFrame) override;
    void LoadDib(uint32_t hDib) override;
    int32_t ImageWidth() override;
    int32_t ImageHeight() override;
    int32_t ImageBitCount() override;
    AttrValue GetAttributeValue(int32_t tag, int32_t index) override;
    float Zoom() override;
    void SetZoom(float zoom) override;
    bool Stretch() override;
    void SetStretch(bool stretch) override;
    void Pan(int32_t x, int32_t y) override;
    int32_t DibLeft() override;
    int32_t DibTop() override;
    int32_t DibRight() override;
    int32_t DibBottom() override;
    float WindowWidth() override;
    float WindowCenter() override;
    void SetWindowWidthCenter(float width, float center) override;
    int32_t LutType() override;
    void SetLutType(int32_t type) override;
    float LutParameter() override;
    void SetLutParameter(float value) override;
    void SetSharpness(int32_t level) override;
    int32_t ActiveTool() override;
    void SetActiveTool(int32_t tool) override;
    void SetForceOffscreenBitmap(bool on) override;
    RoiRect GetRoi() override;
    void LoadObjects(const ByteVariant& objects) override;
    void SetMetricCalibration(double pixelWidth, double pixelHeight, int32_t unit) override;
    void SetFontSize(double points) override;
    void RemoveTopTextAll() override;
    void Refresh() override;
    String Tag() override { return C().Tag(); }
    void SetTag(const String& tag) override { C().Tag(tag); }
    bool Visible() override { return C().Visible(); }
    void SetVisible(bool visible) override { C().Visible(visible); }
    void Move(int32_t left, int32_t top, int32_t width, int32_t height) override;
    void SetFocus() override { C().SetFocus(); }
    void SetMousePointer(int32_t pointer) override { C().MousePointer(pointer); }

    // Grid: relayout and view actions.
    void SetRoi(const RoiRect& roi) override;
    void SetSelectionVisible(bool visible) override;
    int32_t WandPrecision() override;
    void SetWandPrecision(int32_t value) override;
    String LabelerText() override;
    void SetLabelerText(const String& text) override;
    double FontSize() override;
    int32_t TopTextForeColor() override;
    void SetTopTextForeColor(int32_t color) override;
    int32_t TopTextBackColor() override;
    void SetTopTextBackColor(int32_t color) override;
    void SetPanOutside(bool on) override;
    void SetForeColor(int32_t color) override;
    void SetLineWidth(int32_t width) override;
    void SetProbe(int32_t type, int32_t width, int32_t height) override;
    void SetShowTopText(bool on) override;
    void SetCaliperVisible(bool on) override;
    void Filter(int32_t filterIndex) override;
    void FilterSharpen(int32_t filterIndex, double lambda, int32_t ng) override;

    // Cine, stack stepping and nuclear-medicine frames.
    int32_t AttributeCount(int32_t tag) override;
    float DensityMin() override;
    float DensityMax() override;
    uint32_t GetPreviewDib() override;
    void Resample(int32_t width, int32_t height, bool keepAspect, int32_t method) override;
    int32_t MousePointer() override;

    // Localizer (reference) lines.
    void SetScoutLineForeColor(int32_t oleColor) override;
    void AddScoutLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const String& label) override;

    // Overlay text, attribute paths, orientation and the mammography label (OleCellTopText.cpp).
    AttrValue GetAttributeSeqValue(Handle item, int32_t tag, int32_t index) override;
    String GetAttributeSeqText(Handle item, int32_t tag) override;
    int32_t GetAttributeSeqCount(Handle item, int32_t tag) override;
    String GetAttributeSeqType(Handle item, int32_t tag) override;
    void AddTopText(int32_t quadrant, int32_t line, const String& text) override;
    void SetTopTextFont(const String& name, float size, bool bold, bool italic, int16_t charset) override;
    void SetTopTextBackMode(int32_t mode) override;
    int32_t CaliperPosition() override;
    int32_t ActiveVoiLut() override;
    void RemoveAllScoutLine() override;
    void SetScoutLinesVisible(bool visible) override;
    void SetScoutLineFontToCellFont() override;

    // Display: drawing objects kept per image.
    bool Dirty() override;
    void SetDirty(bool dirty) override;
    ByteVariant SaveObjects() override;

    // Menus and image commands.
    bool Grayscale() override;
    int32_t Sharpness() override;
    void Convert(int32_t bitCount, bool toGrayscale) override;
    void Crop() override;
    void Embed() override;
    void Negative() override;
    void FlipHorizontal() override;
    void FlipVertical() override;
    void Rotate(float degrees) override;
    void SetGridColor(int32_t oleColor) override;
    void SetGridData(float x, float y, float width, float height, bool calibrated, float gapWidth,
                     float gapHeight) override;
    void SetShowGrid(bool on) override;
    int32_t LabelerIndex() override;
    void SetLabelerIndex(int32_t index) override;
    int32_t LabelerStep() override;
    void SetLabelerStep(int32_t step) override;

    // Frame cache.
    void SaveAttributes(const String& fileName) override;

    // Showing an image.
    void Invalidate() override;

private:
    orvo::forms::OleControl* c_;
    std::unique_ptr<clsVImage> owned_;
    std::shared_ptr<void> keep_;
    // A control on a hidden form of its own: whoever unloads all forms (the
    // end of the program) unloads that one too, and its control goes. The
    // cell then takes the control the form makes when next used.
    orvo::forms::Form* host_ = nullptr;
    uint64_t hostControls_ = 0;
    String boundName_;
    int boundIndex_ = -1;
    orvo::forms::OleControl& C();
    void Host(orvo::forms::Form& form);

    // Localizer lines: a scout line goes on the control (OleCellTopText.cpp).
    void NoteScoutLine();
    // What the cell knows of its control, each with the control's change
    // number it was known at (0: not known): the drawings unchanged
    // (cleanAt_), whether it holds an image, the scout lines' colour.
    uint64_t cleanAt_ = 0;
    uint64_t imageAt_ = 0, colourAt_ = 0;
    bool image_ = false;
    int32_t colour_ = 0;
    // After a call that leaves all three alone: what was known before holds.
    void Carry(uint64_t before, bool alone);
};

class VImageDecoder : public IImageDecoder {
public:
    VImageDecoder() : wrapper_(std::make_unique<clsVImage>()), view_(*wrapper_) {}
    ICell& View() override { return view_; }
    bool LoadImage(clsImage& image) override;
    bool LoadImageTo(ICell& cell, clsImage& image, bool thumbnail) override;
    String GetModality2(const clsImage& image) override { return wrapper_->GetModality2(image); }
    void ReadAhead(const std::vector<String>& fileNames) override { wrapper_->ReadAhead(fileNames); }

private:
    std::unique_ptr<clsVImage> wrapper_;
    OleCell view_;
};

// A control on a small hidden form of its own: the cache's scratch control.
std::unique_ptr<OleCell> MakeHostedCell();
inline std::unique_ptr<ICell> MakeScratchCell() { return MakeHostedCell(); }

}  // namespace orvoview::viewer
