// What ListBox and ComboBox share: the item list (AddItem, RemoveItem, Clear,
// List, ListCount, ItemData, Sorted) and ListIndex, whose change from code
// raises Click at once, as a user's choice does.
#pragma once

#include <vector>

#include "platform/forms/Control.h"

namespace orvo::forms {

class ListControl : public Control {
public:
    // index < 0: at the end (or in sorted place when Sorted).
    void AddItem(const String& item, int index = -1);
    void RemoveItem(int index);  // error 5 when out of range
    void Clear();
    int ListCount() const { return int(items_.size()); }
    String List(int index) const;  // "" out of range, as the runtime gives
    void List(int index, const String& text);
    long ItemData(int index) const;
    void ItemData(int index, long data);
    int NewIndex() const { return newIndex_; }
    int ListIndex() const { return listIndex_; }
    void ListIndex(int index);  // -1 clears; error 380 out of range
    bool Sorted() const { return sorted_; }
    void Sorted(bool sorted) { sorted_ = sorted; }
    int TopIndex() const;
    void TopIndex(int index);

    void SetProperty(const String& name, const forms::Value& value) override;
    forms::Value GetProperty(const String& name) const override;

protected:
    // The widget's side: show the items and the selection (signals blocked).
    virtual void ShowItems() = 0;
    virtual void ShowSelection() = 0;
    virtual int WidgetTopIndex() const { return 0; }
    virtual void WidgetTopIndex(int) {}
    // A user's choice in the widget.
    void UserSelected(int index);
    // Raised after ListIndex changed (ListBox and ComboBox both raise Click).
    virtual void SelectionChanged() { Click(); }
    bool ClickOnMouseUp() const override { return false; }

    struct Item {
        String text;
        long data = 0;
    };
    std::vector<Item> items_;
    int listIndex_ = -1;

private:
    int newIndex_ = -1;
    bool sorted_ = false;
};

}  // namespace orvo::forms
