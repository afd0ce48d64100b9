// ListBox: a list of texts with one selected item (ListIndex); a choice by the
// user or from code raises Click.
#pragma once

#include "platform/forms/ListControl.h"

namespace orvo::forms {

class ListBox : public ListControl {
public:
    String TypeName() const override { return u"ListBox"; }
    String Text() const { return List(listIndex_); }

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void ShowItems() override;
    void ShowSelection() override;
    int WidgetTopIndex() const override;
    void WidgetTopIndex(int index) override;
};

}  // namespace orvo::forms
