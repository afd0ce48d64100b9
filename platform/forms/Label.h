// Label: caption text, alignment, word wrap, AutoSize, transparent or opaque
// back, optional border. Change is raised when the caption changes.
#pragma once

#include "platform/forms/Control.h"

namespace orvo::forms {

// Right is 1 and centre is 2. Label's alignment setter treats other values as left.
enum AlignmentConstants { vbLeftJustify = 0, vbRightJustify = 1, vbCenter = 2 };

class Label : public Control {
public:
    String TypeName() const override { return u"Label"; }
    const String& Caption() const { return caption_; }
    // The caption is stored with its ampersands while the widget gets the reduced text: "A&&B"
    // shows as "A&B", "&File" as "File". Setting an equal caption does nothing.
    void Caption(const String& caption);
    int Alignment() const { return alignment_; }
    void Alignment(int alignment);
    bool AutoSize() const { return autoSize_; }
    void AutoSize(bool autoSize);
    bool WordWrap() const { return wordWrap_; }
    void WordWrap(bool wrap);
    int BackStyle() const { return backStyle_; }  // 0 transparent, 1 opaque
    void BackStyle(int style);
    int BorderStyle() const { return borderStyle_; }
    void BorderStyle(int style);

    // Raised after the new caption is stored and the label refitted, so a handler reads the new
    // text and size.
    Event<> Change;

    void SetProperty(const String& name, const Value& value) override;
    Value GetProperty(const String& name) const override;

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void ApplyLook() override;

private:
    // Does nothing without a widget or with AutoSize off, so callers need not test either.
    void Fit();
    String caption_;
    int alignment_ = vbLeftJustify;
    bool autoSize_ = false;
    bool wordWrap_ = false;
    int backStyle_ = 1;
    int borderStyle_ = 0;
};

}  // namespace orvo::forms
