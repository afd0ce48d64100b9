// TextBox: single or multi-line text. Setting Text from code to a different
// value raises Change at once (as typing does); Locked makes it read-only;
// MaxLength 0 is unlimited. Validate(Cancel) runs before the focus leaves.
#pragma once

#include "platform/forms/Control.h"

namespace orvo::forms {

enum ScrollBarConstants { vbSBNone = 0, vbHorizontal = 1, vbVertical = 2, vbBoth = 3 };

class TextBox : public Control {
public:
    String TypeName() const override { return u"TextBox"; }
    String Text() const;
    void Text(const String& text);
    bool MultiLine() const { return multiLine_; }  // design time: set before the first Text
    void MultiLine(bool multiLine);
    int ScrollBars() const { return scrollBars_; }
    void ScrollBars(int bars);
    bool Locked() const { return locked_; }
    void Locked(bool locked);
    int MaxLength() const { return maxLength_; }
    void MaxLength(int length);
    const String& PasswordChar() const { return passwordChar_; }
    void PasswordChar(const String& c);
    int Alignment() const { return alignment_; }
    void Alignment(int alignment);
    // Selection, 0-based start as the runtime gives it.
    int SelStart() const;
    void SelStart(int start);
    int SelLength() const;
    void SelLength(int length);
    String SelText() const;
    void SelText(const String& text);

    Event<> Change;
    Event<bool&> Validate;  // Cancel keeps the focus here

    void SetProperty(const String& name, const forms::Value& value) override;
    forms::Value GetProperty(const String& name) const override;

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    bool ClickOnMouseUp() const override { return true; }

private:
    void Rebuild();
    bool multiLine_ = false;
    int scrollBars_ = vbSBNone;
    bool locked_ = false;
    int maxLength_ = 0;
    String passwordChar_;
    int alignment_ = 0;
    String text_;  // what Change last reported
    bool validating_ = false;
};

}  // namespace orvo::forms
