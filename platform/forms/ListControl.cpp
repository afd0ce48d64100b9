/*
 * Keeps the items, the selected index and the newest index of a list control, independent of any
 * widget. Methods that change the items check their arguments, update this data, then call
 * ShowItems and ShowSelection, in that order because refilling a widget can lose its current row.
 * A selection made from code and one made in the widget both end in SelectionChanged, while index
 * shifts caused by adding or removing items do not.
 */
#include "platform/forms/ListControl.h"

#include "platform/forms/core/Strings.h"

namespace orvo::forms {

// An index equal to the count appends. In a sorted list holding "Apple" and "cherry", adding
// "Banana" without an index stops at "cherry" and inserts at 1; equal texts go after those already
// there.
void ListControl::AddItem(const String& item, int index) {
    if (index > int(items_.size())) Raise(errInvalidCall, Name());
    if (index < 0) {
        index = int(items_.size());
        if (sorted_) {
            // Text order without regard to case, as the sorted lists keep it.
            index = 0;
            while (index < int(items_.size()) && StrComp(items_[size_t(index)].text, item, vbTextCompare) <= 0) ++index;
        }
    }
    items_.insert(items_.begin() + index, Item{item, 0});
    newIndex_ = index;
    // Keeps the same item selected: with 2 selected, an insert at 1 or 2 makes it 3. With no
    // selection, -1 is below any valid index and stays.
    if (listIndex_ >= index) ++listIndex_;
    ShowItems();
    ShowSelection();
}

void ListControl::RemoveItem(int index) {
    if (index < 0 || index >= int(items_.size())) Raise(errInvalidCall, Name());
    items_.erase(items_.begin() + index);
    if (listIndex_ == index) listIndex_ = -1;
    else if (listIndex_ > index) --listIndex_;
    ShowItems();
    ShowSelection();
}

void ListControl::Clear() {
    items_.clear();
    listIndex_ = -1;
    newIndex_ = -1;
    ShowItems();
    ShowSelection();
}

String ListControl::List(int index) const {
    if (index < 0 || index >= int(items_.size())) return {};
    return items_[size_t(index)].text;
}

void ListControl::List(int index, const String& text) {
    if (index < 0 || index >= int(items_.size())) Raise(errInvalidPropertyIndex, Name());
    items_[size_t(index)].text = text;
    ShowItems();
    ShowSelection();
}

long ListControl::ItemData(int index) const {
    if (index < 0 || index >= int(items_.size())) Raise(errInvalidPropertyIndex, Name());
    return items_[size_t(index)].data;
}

void ListControl::ItemData(int index, long data) {
    if (index < 0 || index >= int(items_.size())) Raise(errInvalidPropertyIndex, Name());
    items_[size_t(index)].data = data;
}

void ListControl::ListIndex(int index) {
    if (index < -1 || index >= int(items_.size())) Raise(errInvalidPropertyValue, Name());
    // Choosing the current item again raises nothing.
    if (index == listIndex_) return;
    listIndex_ = index;
    ShowSelection();
    SelectionChanged();
}

// The widget already shows the new row, so only the index is stored before the event.
void ListControl::UserSelected(int index) {
    if (index == listIndex_) return;
    listIndex_ = index;
    SelectionChanged();
}

int ListControl::TopIndex() const { return WidgetTopIndex(); }

void ListControl::TopIndex(int index) {
    // The max lets an empty list accept 0 as its top index.
    if (index < 0 || index >= std::max(1, int(items_.size()))) Raise(errInvalidPropertyValue, Name());
    WidgetTopIndex(index);
}

void ListControl::SetProperty(const String& name, const forms::Value& v) {
    String n = UCase(name);
    if (n == u"LISTINDEX") ListIndex(int(v.AsLong()));
    else if (n == u"SORTED") Sorted(v.AsBool());
    else if (n == u"LIST") {
        // Design lists as one text, items separated by line ends.
        for (const String& item : Split(Replace(v.AsString(), u"\r\n", u"\n"), u"\n")) AddItem(item);
    } else Control::SetProperty(name, v);
}

forms::Value ListControl::GetProperty(const String& name) const {
    String n = UCase(name);
    if (n == u"LISTINDEX") return listIndex_;
    if (n == u"LISTCOUNT") return ListCount();
    if (n == u"SORTED") return sorted_;
    if (n == u"NEWINDEX") return newIndex_;
    return Control::GetProperty(name);
}

}  // namespace orvo::forms
