// CheckBox: Value 0 unchecked, 1 checked, 2 grayed. A change of Value, by the
// user or from code, raises Click at once.
#pragma once

#include "platform/forms/Control.h"

namespace orvo::forms {

enum CheckBoxConstants { vbUnchecked = 0, vbChecked = 1, vbGrayed = 2 };

class CheckBox : public Control {
public:
    String TypeName() const override { return u"CheckBox"; }
    const String& Caption() const { return caption_; }
    void Caption(const String& caption);
    int Value() const { return value_; }
    void Value(int value);
    int Alignment() const { return alignment_; }
    void Alignment(int alignment);

    void SetProperty(const String& name, const forms::Value& value) override;
    forms::Value GetProperty(const String& name) const override;

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    bool ClickOnMouseUp() const override { return false; }

private:
    void Show();
    String caption_;
    int value_ = vbUnchecked;
    int alignment_ = 0;
};

}  // namespace orvo::forms
