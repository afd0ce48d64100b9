// ComboBox: Style 0 drop-down with an edit field (Text editable, Change on
// typing), 2 drop-down list (Text is the chosen item). Setting ListIndex or
// choosing an item raises Click at once.
#pragma once

#include "platform/forms/ListControl.h"

namespace orvo::forms {

enum ComboBoxConstants { vbComboDropdown = 0, vbComboSimple = 1, vbComboDropdownList = 2 };

class ComboBox : public ListControl {
public:
    String TypeName() const override { return u"ComboBox"; }
    int Style() const { return style_; }
    void Style(int style);  // design time
    String Text() const;
    // Style 2: the item with this text is chosen (error 383 when none); else the edit text.
    void Text(const String& text);

    Event<> Change;
    Event<> DropDown;

    void SetProperty(const String& name, const forms::Value& value) override;
    forms::Value GetProperty(const String& name) const override;

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    bool ShapesWidget(const String& name) const override;
    void ShowItems() override;
    void ShowSelection() override;

private:
    int style_ = vbComboDropdown;
    String editText_;
};

}  // namespace orvo::forms
