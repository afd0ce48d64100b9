// Frame: a captioned (or borderless) container; its children are positioned
// in twips inside it, and disabling or hiding it does the same to them.
#pragma once

#include "platform/forms/Container.h"
#include "platform/forms/Control.h"

namespace orvo::forms {

class Frame : public Control, public ContainerBase {
public:
    String TypeName() const override { return u"Frame"; }
    const String& Caption() const { return caption_; }
    void Caption(const String& caption);
    int BorderStyle() const { return borderStyle_; }
    void BorderStyle(int style);

    void SetProperty(const String& name, const forms::Value& value) override;
    forms::Value GetProperty(const String& name) const override;

    QWidget* ClientWidget() const override { return Widget(); }
    Form& OwnerForm() override { return Parent(); }

protected:
    QWidget* CreateWidget(QWidget* parent) override;

private:
    String caption_;
    int borderStyle_ = 1;
};

}  // namespace orvo::forms
