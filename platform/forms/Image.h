// Image: shows a Picture, at its own size or stretched to the control
// (Stretch); with Stretch off, setting Picture sizes the control to it.
#pragma once

#include "platform/forms/Control.h"
#include "platform/forms/Picture.h"

namespace orvo::forms {

class Image : public Control {
public:
    Image();
    String TypeName() const override { return u"Image"; }
    const forms::Picture& Picture() const { return picture_; }
    void Picture(const forms::Picture& picture);
    bool Stretch() const { return stretch_; }
    void Stretch(bool stretch);
    int BorderStyle() const { return borderStyle_; }
    void BorderStyle(int style);

    void SetProperty(const String& name, const forms::Value& value) override;
    forms::Value GetProperty(const String& name) const override;

protected:
    QWidget* CreateWidget(QWidget* parent) override;

private:
    friend class ImageWidget;
    forms::Picture picture_;
    bool stretch_ = false;
    int borderStyle_ = 0;
};

}  // namespace orvo::forms
