// PictureBox: a container with its own scale and a drawing surface. Drawing
// methods (Line, PSet, Circle, Print, PaintPicture, Cls) and hDC (the
// platform's GDI) draw on the box's persistent bitmap. With AutoRedraw the
// bitmap is what is shown; without it, Paint is raised on every repaint on a
// cleared surface, so the handler draws the picture again. Image is the bitmap.
#pragma once

#include <memory>

#include "platform/forms/Container.h"
#include "platform/forms/Control.h"
#include "platform/forms/Picture.h"

namespace orvo::forms {

constexpr long kDefaultColor = -1;  // a drawing method's colour left out: ForeColor

class PictureBox : public Control, public ContainerBase {
public:
    PictureBox();
    ~PictureBox() override;
    String TypeName() const override { return u"PictureBox"; }

    bool AutoRedraw() const { return autoRedraw_; }
    void AutoRedraw(bool autoRedraw);
    bool AutoSize() const { return autoSize_; }
    void AutoSize(bool autoSize);
    int BorderStyle() const { return borderStyle_; }
    void BorderStyle(int style);
    const forms::Picture& Picture() const { return picture_; }
    void Picture(const forms::Picture& picture);  // shown from the top-left, under the drawing
    forms::Picture Image() const;                 // the persistent bitmap as it is now
    HDC hDC();                                    // the box's DC on its bitmap (owned by the box)

    float CurrentX() const { return currentX_; }
    void CurrentX(float x) { currentX_ = x; }
    float CurrentY() const { return currentY_; }
    void CurrentY(float y) { currentY_ = y; }
    int DrawWidth() const { return drawWidth_; }
    void DrawWidth(int width);
    int DrawStyle() const { return drawStyle_; }
    void DrawStyle(int style) { drawStyle_ = style; }
    int FillStyle() const { return fillStyle_; }
    void FillStyle(int style) { fillStyle_ = style; }
    OLE_COLOR FillColor() const { return fillColor_; }
    void FillColor(OLE_COLOR color) { fillColor_ = color; }

    // Clears to BackColor (and the Picture); CurrentX/Y back to 0.
    void Cls();
    // box: 0 a line, 1 a rectangle ("B"), 2 a filled rectangle ("BF"). Ends at x2, y2
    // excluded as the runtime's lines are; CurrentX/Y move to x2, y2.
    void Line(float x1, float y1, float x2, float y2, long color = kDefaultColor, int box = 0);
    void PSet(float x, float y, long color = kDefaultColor);
    long Point(float x, float y);  // -1 outside
    void Circle(float x, float y, float radius, long color = kDefaultColor);
    // Text at CurrentX/Y in the box's font and ForeColor; CurrentY moves to the next line.
    void Print(const String& text);
    void PaintPicture(const forms::Picture& picture, float x, float y, float width = kKeep, float height = kKeep);
    float TextWidth(const String& text) const;
    float TextHeight(const String& text) const;

    Event<> Paint;
    Event<> Resize;
    Event<> Change;  // Picture set

    void SetProperty(const String& name, const forms::Value& value) override;
    forms::Value GetProperty(const String& name) const override;

    QWidget* ClientWidget() const override;
    Form& OwnerForm() override { return Parent(); }
    float EventX(int pixelX) const override;
    float EventY(int pixelY) const override;
    void Refresh() override;
    // A new back colour clears the box to it, as the runtime does.
    void BackColor(OLE_COLOR color) override;
    using Control::BackColor;

    // Runtime side: the widget paints from here.
    void PaintWidget(QWidget* widget);

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void Resized() override;
    void ApplyLook() override;

private:
    struct Surface;
    int PixelX(float x) const;
    int PixelY(float y) const;
    void Changed();
    std::unique_ptr<Surface> surface_;
    bool autoRedraw_ = false;
    bool autoSize_ = false;
    int borderStyle_ = 1;
    forms::Picture picture_;
    float currentX_ = 0, currentY_ = 0;
    int drawWidth_ = 1;
    int drawStyle_ = 0;
    int fillStyle_ = 1;
    OLE_COLOR fillColor_ = vbBlack;
    bool painting_ = false;
};

}  // namespace orvo::forms
