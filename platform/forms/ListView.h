// The common controls' list view, report view first: column headers, items
// with sub-item texts and small icons from an ImageList, selection. Items are
// a 1-based keyed collection (errors as ImageList's). Setting an item's
// Selected from code selects it without events; a click raises ItemClick
// with the item, then Click.
#pragma once

#include <memory>
#include <vector>

#include "platform/forms/Control.h"

namespace orvo::forms {

class ListView;
class ImageList;

// View rejects values outside this range. Headers can appear only in lvwReport.
enum ListViewView { lvwIcon = 0, lvwSmallIcon = 1, lvwList = 2, lvwReport = 3 };
enum ListSortOrder { lvwAscending = 0, lvwDescending = 1 };

// One column, owned by the ColumnHeaders collection and handed out by reference. Changing its text
// or width redraws the whole view through owner_.
class ColumnHeader {
public:
    long Index() const { return index_; }
    const String& Key() const { return key_; }
    const String& Text() const { return text_; }
    void Text(const String& text);
    float Width() const { return width_; }  // twips
    void Width(float twips);

private:
    friend class ColumnHeaders;
    friend class ListView;
    // Null until Add puts the column into a view; the setters test it for that reason.
    ListView* owner_ = nullptr;
    // 1-based place, rewritten by the collection after an insert or removal; 0 before the column
    // is added.
    long index_ = 0;
    String key_, text_;
    // In twips; 1440 make one inch.
    float width_ = 1440;
};

// The 1-based collection of columns. It belongs to a ListView, whose constructor sets owner_; its
// methods rely on that.
class ColumnHeaders {
public:
    ColumnHeader& Add(long index = 0, const String& key = {}, const String& text = {}, float width = 1440);
    ColumnHeader& Item(long index) const;
    ColumnHeader& operator()(long index) const { return Item(index); }
    long Count() const { return long(items_.size()); }
    void Remove(long index);
    void Clear();

private:
    friend class ListView;
    ListView* owner_ = nullptr;
    // Pointers keep a column's address fixed while the vector grows or shifts.
    std::vector<std::unique_ptr<ColumnHeader>> items_;
};

// One row, owned by ListItems. Its setters for text, icon, selection and sub-items store the
// value, then rebuild the view if there is one; Tag is plain storage and redraws nothing.
class ListItem {
public:
    long Index() const { return index_; }
    const String& Key() const { return key_; }
    const String& Text() const { return text_; }
    void Text(const String& text);
    const String& Tag() const { return tag_; }
    void Tag(const String& tag) { tag_ = tag; }
    // Index or key into the list view's SmallIcons (empty: none).
    const forms::Value& SmallIcon() const { return smallIcon_; }
    void SmallIcon(const forms::Value& icon);
    bool Selected() const { return selected_; }
    void Selected(bool selected);
    // Texts of the report view's further columns, 1-based.
    String SubItems(long index) const;
    void SubItems(long index, const String& text);
    void EnsureVisible();

private:
    friend class ListItems;
    friend class ListView;
    ListView* owner_ = nullptr;
    // 1-based place in the current order, renumbered by Rebuild, so sorting or removing items can
    // change it.
    long index_ = 0;
    String key_, text_, tag_;
    forms::Value smallIcon_;
    // The lasting record of the selection: Rebuild writes it to the widget, and SyncSelection
    // reads the user's changes back.
    bool selected_ = false;
    // Slot 0 holds SubItems(1). The vector is only as long as the highest sub-item set, so readers
    // must check its size.
    std::vector<String> subItems_;
};

// The 1-based collection of rows, found by place or by key. Adding, removing or clearing goes
// through the owning view, so the widget follows at once.
class ListItems {
public:
    ListItem& Add(long index = 0, const String& key = {}, const String& text = {}, const forms::Value& icon = {},
                  const forms::Value& smallIcon = {});
    ListItem& Item(long index) const;
    ListItem& Item(const String& key) const;
    ListItem& operator()(long index) const { return Item(index); }
    ListItem& operator()(const String& key) const { return Item(key); }
    long Count() const { return long(items_.size()); }
    void Remove(long index);
    void Remove(const String& key);
    void Clear();

private:
    friend class ListView;
    friend class ListViewWidget;
    friend class ListItem;
    ListView* owner_ = nullptr;
    // The order here is the display order; widget rows are matched to it by position.
    std::vector<std::unique_ptr<ListItem>> items_;
};

// Ties the two collections to the widget. The friend classes reach its private state so that items
// can trigger sorting and checks, and the widget can report clicks and selection.
class ListView : public Control {
public:
    ListView();
    ~ListView() override;
    String TypeName() const override { return u"ListView"; }
    // The accessor hides the type of the same name inside this class, hence the forms:: prefix
    // here and on the members.
    forms::ListItems& ListItems() { return items_; }
    forms::ColumnHeaders& ColumnHeaders() { return columns_; }
    ListItem* SelectedItem() const;
    void SelectedItem(ListItem* item);
    int View() const { return view_; }
    void View(int view);
    ImageList* SmallIcons() const { return smallIcons_; }
    void SmallIcons(ImageList* list);
    bool MultiSelect() const { return multiSelect_; }
    void MultiSelect(bool on);
    bool FullRowSelect() const { return fullRowSelect_; }
    void FullRowSelect(bool on) { fullRowSelect_ = on; }
    bool HideSelection() const { return hideSelection_; }
    void HideSelection(bool on);
    bool HideColumnHeaders() const { return hideHeaders_; }
    void HideColumnHeaders(bool on);
    bool Sorted() const { return sorted_; }
    void Sorted(bool on);
    long SortKey() const { return sortKey_; }
    void SortKey(long key);
    int SortOrder() const { return sortOrder_; }
    void SortOrder(int order);

    Event<ListItem&> ItemClick;
    Event<ColumnHeader&> ColumnClick;

    void SetProperty(const String& name, const forms::Value& value) override;
    forms::Value GetProperty(const String& name) const override;

    // Runtime side.
    void Rebuild();

protected:
    QWidget* CreateWidget(QWidget* parent) override;

private:
    friend class ListViewWidget;
    friend class ListItem;
    friend class ListItems;
    void Sort();
    void SyncSelection();
    forms::ListItems items_;
    forms::ColumnHeaders columns_;
    // Not owned. It is either set directly or found from smallIconsName_ during Rebuild.
    ImageList* smallIcons_ = nullptr;
    String smallIconsName_;
    int view_ = lvwIcon, sortOrder_ = lvwAscending;
    long sortKey_ = 0;
    bool multiSelect_ = false, fullRowSelect_ = false, hideSelection_ = true, hideHeaders_ = false, sorted_ = false;
    // True while Rebuild writes to the widget, so that its selection signals are ignored.
    bool syncing_ = false;
};

}  // namespace orvo::forms
