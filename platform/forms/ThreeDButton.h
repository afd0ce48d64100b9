// What the 3-D command, ribbon and option buttons share: a caption and a
// picture strip shown one frame at a time. Picture holds the strip (frames side
// by side, equally wide), PictureFrames the number of frames in it and
// PictureFrame the 1-based frame on show; a frame outside 1..PictureFrames shows
// no picture. ButtonStyle 1 puts the picture at the left edge with the caption
// centred over the rest; 0 centres the picture, the caption below it.
// TagVariant is a second tag holding a number or a text.
#pragma once

#include "platform/forms/Control.h"
#include "platform/forms/Picture.h"

class QPainter;
class QRect;

namespace orvo::forms {

// Pixel column and width of frame (1-based) of a strip stripWidth pixels wide
// holding frames equal frames; false when there is no such frame.
bool StripFrame(int stripWidth, int frames, int frame, int* x, int* width);

class ThreeDButton : public Control {
public:
    ~ThreeDButton() override;
    const String& Caption() const { return caption_; }
    void Caption(const String& caption);
    const orvo::forms::Picture& Picture() const { return picture_; }
    void Picture(const orvo::forms::Picture& picture);
    int PictureFrames() const { return frames_; }
    void PictureFrames(int frames);
    int PictureFrame() const { return frame_; }
    void PictureFrame(int frame);
    int ButtonStyle() const { return buttonStyle_; }
    void ButtonStyle(int style);
    const orvo::forms::Value& TagVariant() const { return tagVariant_; }
    void TagVariant(const orvo::forms::Value& value) { tagVariant_ = value; }

    // The pointer came onto or left the button.
    Event<int16_t, int16_t, float, float> MouseEnter;  // Button, Shift, X, Y
    Event<> MouseExit;

    void SetProperty(const String& name, const orvo::forms::Value& value) override;
    orvo::forms::Value GetProperty(const String& name) const override;

    // Runtime side, for the button widget.
    virtual bool Pressed() const = 0;  // drawn sunken
    virtual void UserClicked() = 0;    // a full click with the left button
    void PaintFace(QPainter& p, const QRect& r, bool down) const;
    void NoteHover(bool inside, int x, int y);

protected:
    ThreeDButton();
    QWidget* CreateWidget(QWidget* parent) override;
    bool ClickOnMouseUp() const override { return false; }
    // The face is painted from BackColor and ForeColor: no palette to set, a repaint.
    void ApplyLook() override;
    void Update();
    // The strip of the pressed state, when the button has one.
    virtual const orvo::forms::Picture* DownPicture(int* frames) const {
        (void)frames;
        return nullptr;
    }

private:
    String caption_;
    orvo::forms::Picture picture_;
    int frames_ = 1, frame_ = 1, buttonStyle_ = 0;
    orvo::forms::Value tagVariant_;
};

}  // namespace orvo::forms
