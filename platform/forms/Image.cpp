/*
 * Shows a picture through a small widget that keeps no copy of anything: at each paint it reads
 * the picture, stretch flag and border from its control. The setters therefore store the new value
 * and ask for a repaint, which is skipped while there is no widget.
 */
#include "platform/forms/Image.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

#include "platform/forms/CommonControlsInternal.h"
#include "platform/forms/Container.h"
#include "platform/forms/FormsInternal.h"
#include "platform/forms/Screen.h"
#include "platform/forms/core/Strings.h"

namespace orvo::forms {

class ImageWidget : public QWidget {
public:
    ImageWidget(Image* image, QWidget* parent) : QWidget(parent), i_(image) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        if (const QImage* img = i_->picture_.Image()) {
            // Stretching fills the whole widget without keeping the picture's proportions;
            // otherwise it is drawn at the top left and cut off at the widget's edges.
            if (i_->stretch_) p.drawImage(rect(), *img);
            else p.drawImage(0, 0, *img);
        }
        if (i_->borderStyle_) {
            p.setPen(Qt::black);
            // A one pixel pen draws the right and bottom sides just past the rectangle: a 100 by
            // 50 widget needs 99 by 49 to show them.
            p.drawRect(rect().adjusted(0, 0, -1, -1));
        }
    }

private:
    Image* i_;
};

Image::Image() = default;

QWidget* Image::CreateWidget(QWidget* parent) {
    TabStop(false);
    return new ImageWidget(this, parent);
}

void Image::Picture(const forms::Picture& picture) {
    picture_ = picture;
    // The top left corner stays put; an empty picture leaves the old size.
    if (!stretch_ && !picture.IsEmpty())
        SetTwips(LeftTwips(), TopTwips(), PixelsToTwipsX(picture.PixelWidth()), PixelsToTwipsY(picture.PixelHeight()));
    if (Widget()) Widget()->update();
}

void Image::Stretch(bool stretch) {
    stretch_ = stretch;
    if (Widget()) Widget()->update();
}

void Image::BorderStyle(int style) {
    borderStyle_ = style;
    if (Widget()) Widget()->update();
}

void Image::SetProperty(const String& name, const forms::Value& v) {
    String n = UCase(name);
    if (n == u"STRETCH") Stretch(v.AsBool());
    else if (n == u"BORDERSTYLE") BorderStyle(int(v.AsLong()));
    else if (n == u"PICTURE") Picture(forms::Picture::Load(v.AsString()));
    else Control::SetProperty(name, v);
}

forms::Value Image::GetProperty(const String& name) const {
    String n = UCase(name);
    if (n == u"STRETCH") return stretch_;
    if (n == u"BORDERSTYLE") return borderStyle_;
    return Control::GetProperty(name);
}

}  // namespace orvo::forms
