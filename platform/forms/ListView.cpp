/*
 * Holds columns and items in its own collections and copies them into a flat Qt tree widget.
 * Setters that affect the display change the collections first, then call Rebuild, which brings
 * rows, columns, icons and selection into line. Row n of the widget stands for element n of the
 * item vector, and sorting reorders that vector itself, so clicks and selection changes can be
 * mapped back by position. Selection made in the widget returns through SyncSelection, which is
 * held off while Rebuild runs.
 */
#include "platform/forms/ListView.h"

#include <QMouseEvent>
#include <QHeaderView>
#include <QTreeWidget>
#include <algorithm>

#include "platform/forms/CommonControlsInternal.h"
#include "platform/forms/Form.h"
#include "platform/forms/ImageList.h"
#include "platform/forms/Screen.h"
#include "platform/forms/core/Conversion.h"
#include "platform/forms/core/Strings.h"

namespace orvo::forms {

// A flat tree widget shows the report; the items' order is the collection's.
class ListViewWidget final : public QTreeWidget {
public:
    ListViewWidget(ListView* owner, QWidget* parent) : QTreeWidget(parent), owner_(owner) {
        setRootIsDecorated(false);
        setUniformRowHeights(true);
        setAllColumnsShowFocus(true);
        setSelectionBehavior(QAbstractItemView::SelectRows);
        setSelectionMode(QAbstractItemView::SingleSelection);
        QObject::connect(this, &QTreeWidget::itemSelectionChanged, this, [this] { owner_->SyncSelection(); });
        // On the press, so that ItemClick comes before the control's Click.
        QObject::connect(this, &QTreeWidget::itemPressed, this, [this](QTreeWidgetItem* item, int) {
            // Qt emits itemPressed for other buttons too; the flag set in mousePressEvent limits
            // ItemClick to the left one.
            if (!leftPress_) return;
            const int row = indexOfTopLevelItem(item);
            if (row >= 0 && row < owner_->items_.Count()) owner_->ItemClick(*owner_->items_.items_[size_t(row)]);
        });
        QObject::connect(header(), &QHeaderView::sectionClicked, this, [this](int section) {
            // Sections count from 0, columns from 1. The widget has one section even when there
            // are no columns, so the bound keeps Item from raising.
            if (section >= 0 && section < owner_->columns_.Count())
                owner_->ColumnClick(owner_->columns_.Item(section + 1));
        });
    }

protected:
    // The base call emits itemPressed before it returns, so the flag must be set ahead of it and
    // is dropped straight after.
    void mousePressEvent(QMouseEvent* e) override {
        leftPress_ = e->button() == Qt::LeftButton;
        QTreeWidget::mousePressEvent(e);
        leftPress_ = false;
    }

private:
    ListView* owner_;
    bool leftPress_ = false;
};

void ColumnHeader::Text(const String& text) {
    text_ = text;
    if (owner_) owner_->Rebuild();
}

void ColumnHeader::Width(float twips) {
    // Negative widths become 0.
    width_ = std::max(0.0f, twips);
    if (owner_) owner_->Rebuild();
}

// Index 0 appends; otherwise the new column takes that 1-based place. With three columns, 2
// inserts before the second and 4 goes at the end. The returned reference survives later inserts,
// since the vector moves pointers and not the columns, but ends when the column is removed.
ColumnHeader& ColumnHeaders::Add(long index, const String& key, const String& text, float width) {
    if (index < 0 || index > Count() + 1) RaiseControlError(errIndexOutOfBounds, owner_->Name());
    auto c = std::make_unique<ColumnHeader>();
    c->owner_ = owner_;
    c->key_ = key;
    c->text_ = text;
    c->width_ = width;
    ColumnHeader& made = *c;
    items_.insert(index == 0 ? items_.end() : items_.begin() + (index - 1), std::move(c));
    // Columns after the insertion point have moved, so all get their 1-based index again.
    for (size_t i = 0; i < items_.size(); ++i) items_[i]->index_ = long(i) + 1;
    owner_->Rebuild();
    return made;
}

ColumnHeader& ColumnHeaders::Item(long index) const {
    if (index < 1 || index > Count()) RaiseControlError(errIndexOutOfBounds, owner_->Name());
    return *items_[size_t(index - 1)];
}

void ColumnHeaders::Remove(long index) {
    // Called only for its range check, before the iterator arithmetic.
    Item(index);
    items_.erase(items_.begin() + (index - 1));
    for (size_t i = 0; i < items_.size(); ++i) items_[i]->index_ = long(i) + 1;
    owner_->Rebuild();
}

void ColumnHeaders::Clear() {
    items_.clear();
    owner_->Rebuild();
}

void ListItem::Text(const String& text) {
    text_ = text;
    if (owner_) owner_->Rebuild();
}

void ListItem::SmallIcon(const forms::Value& icon) {
    smallIcon_ = icon;
    if (owner_) owner_->Rebuild();
}

// With single selection, the other items are cleared first so that one at most stays selected. An
// item that is in no list, or already in the wanted state, is left alone.
void ListItem::Selected(bool selected) {
    if (!owner_ || selected == selected_) return;
    if (selected && !owner_->multiSelect_)
        for (auto& other : owner_->items_.items_) other->selected_ = false;
    selected_ = selected;
    owner_->Rebuild();
}

String ListItem::SubItems(long index) const {
    // Column 1 shows the item's own text, so the sub-items number one less than the columns: three
    // columns allow 1 and 2, and one column or none allows no index. An item without an owner is
    // held only to 1 to 255.
    if (index < 1 || (owner_ && index >= std::max(1L, owner_->columns_.Count())) || index > 255)
        RaiseControlError(errIndexOutOfBounds, owner_ ? owner_->Name() : String());
    // A sub-item within range that was never set reads as empty.
    return size_t(index) <= subItems_.size() ? subItems_[size_t(index - 1)] : String();
}

void ListItem::SubItems(long index, const String& text) {
    if (index < 1 || (owner_ && index >= std::max(1L, owner_->columns_.Count())) || index > 255)
        RaiseControlError(errIndexOutOfBounds, owner_ ? owner_->Name() : String());
    // Grows on demand: setting sub-item 3 first leaves 1 and 2 empty.
    if (subItems_.size() < size_t(index)) subItems_.resize(size_t(index));
    subItems_[size_t(index - 1)] = text;
    if (owner_) owner_->Rebuild();
}

void ListItem::EnsureVisible() {
    // index_ is 1-based and kept current by Rebuild, so index_ - 1 is the widget row. Nothing
    // happens before the widget exists.
    if (auto* w = owner_ ? static_cast<ListViewWidget*>(owner_->Widget()) : nullptr)
        if (QTreeWidgetItem* item = w->topLevelItem(int(index_ - 1))) w->scrollToItem(item);
}

// Both the place and the key are checked before the item is made, so a refused call leaves the
// list as it was. In a sorted list the index gives only the starting place, as Sort may then move
// the item; the returned reference still names it. Sort must come before Rebuild, which assigns
// the final index numbers.
ListItem& ListItems::Add(long index, const String& key, const String& text, const forms::Value& icon,
                         const forms::Value& smallIcon) {
    (void)icon;
    if (index < 0 || index > Count() + 1) RaiseControlError(errIndexOutOfBounds, owner_->Name());
    if (!key.empty() && IsNumeric(key)) RaiseControlError(errInvalidKey, owner_->Name());
    // Keys must be unique, compared with case; any number of items may have an empty key.
    for (const auto& item : items_)
        if (!key.empty() && item->key_ == key) RaiseControlError(errKeyNotUnique, owner_->Name());
    auto item = std::make_unique<ListItem>();
    item->owner_ = owner_;
    item->key_ = key;
    item->text_ = text;
    item->smallIcon_ = smallIcon;
    ListItem& made = *item;
    items_.insert(index == 0 ? items_.end() : items_.begin() + (index - 1), std::move(item));
    owner_->Sort();
    owner_->Rebuild();
    return made;
}

ListItem& ListItems::Item(long index) const {
    if (index < 1 || index > Count()) RaiseControlError(errIndexOutOfBounds, owner_->Name());
    return *items_[size_t(index - 1)];
}

ListItem& ListItems::Item(const String& key) const {
    // An empty key never matches, even though items without a key may exist.
    for (const auto& item : items_)
        if (!key.empty() && item->key_ == key) return *item;
    RaiseControlError(errElementNotFound, owner_->Name());
}

// Destroys the item, so references and pointers to it obtained earlier become invalid. Rebuild
// then closes the gap in the numbering.
void ListItems::Remove(long index) {
    Item(index);
    items_.erase(items_.begin() + (index - 1));
    owner_->Rebuild();
}

// Relies on index_ being current, which holds because Add and Remove both end in Rebuild.
void ListItems::Remove(const String& key) { Remove(Item(key).Index()); }

void ListItems::Clear() {
    items_.clear();
    owner_->Rebuild();
}

ListView::ListView() {
    // The collections use their owner without a null check, for error names and Rebuild, so it
    // must be set before anyone can reach them.
    items_.owner_ = this;
    columns_.owner_ = this;
    BackColor(vbWindowBackground);
    ForeColor(vbWindowText);
}

ListView::~ListView() = default;

// With several items selected, this is the first in list order; null means none is.
ListItem* ListView::SelectedItem() const {
    for (const auto& item : items_.items_)
        if (item->selected_) return item.get();
    return nullptr;
}

void ListView::SelectedItem(ListItem* item) {
    // Null leaves the selection unchanged.
    if (item) item->Selected(true);
}

void ListView::View(int view) {
    if (view < lvwIcon || view > lvwReport) RaiseControlError(errInvalidPropertyValue, Name());
    view_ = view;
    Rebuild();
}

void ListView::SmallIcons(ImageList* list) {
    smallIcons_ = list;
    // A list set directly replaces one given by name; a name left here would make Rebuild look it
    // up again after a null was set.
    smallIconsName_.clear();
    Rebuild();
}

void ListView::MultiSelect(bool on) {
    multiSelect_ = on;
    Rebuild();
}

void ListView::HideSelection(bool on) {
    hideSelection_ = on;
    Rebuild();
}

void ListView::HideColumnHeaders(bool on) {
    hideHeaders_ = on;
    Rebuild();
}

void ListView::Sorted(bool on) {
    sorted_ = on;
    Sort();
    Rebuild();
}

void ListView::SortKey(long key) {
    sortKey_ = std::max(0L, key);
    Sort();
    Rebuild();
}

void ListView::SortOrder(int order) {
    // Any value other than lvwDescending counts as ascending.
    sortOrder_ = order == lvwDescending ? lvwDescending : lvwAscending;
    Sort();
    Rebuild();
}

// Key 0 sorts by the item's text, key k by sub-item k, so key 2 reads subItems_[1]; a missing
// sub-item sorts as empty text. Case is ignored. Only the vector is reordered here, so callers
// must follow with Rebuild to renumber the items and refresh the rows.
void ListView::Sort() {
    if (!sorted_) return;
    auto textOf = [this](const ListItem& i) {
        return sortKey_ == 0 ? i.text_
                             : (size_t(sortKey_) <= i.subItems_.size() ? i.subItems_[size_t(sortKey_ - 1)] : String());
    };
    std::stable_sort(items_.items_.begin(), items_.items_.end(), [&](const auto& a, const auto& b) {
        const long c = StrComp(textOf(*a), textOf(*b), vbTextCompare);
        // Descending order turns the comparison round instead of reversing the result, so with the
        // stable sort equal texts keep their order either way.
        return sortOrder_ == lvwAscending ? c < 0 : c > 0;
    });
}

// Copies the widget's selection into the items. During Rebuild it must do nothing: deselecting row
// 1 there would otherwise copy back the old state of row 3 before its new state had been shown,
// and so lose it.
void ListView::SyncSelection() {
    auto* w = static_cast<ListViewWidget*>(Widget());
    if (!w || syncing_) return;
    for (int i = 0; i < w->topLevelItemCount() && i < items_.Count(); ++i)
        items_.items_[size_t(i)]->selected_ = w->topLevelItem(i)->isSelected();
}

void ListView::Rebuild() {
    // Comes before the widget test, so that Index is right even when no widget exists yet.
    for (size_t i = 0; i < items_.items_.size(); ++i) items_.items_[i]->index_ = long(i) + 1;
    auto* w = static_cast<ListViewWidget*>(Widget());
    if (!w) return;
    // A list known by name is looked up here because it may not be found when the name is set. The
    // search repeats at each rebuild until it succeeds, then the pointer is kept.
    if (!smallIcons_ && !smallIconsName_.empty() && form_)
        smallIcons_ = dynamic_cast<ImageList*>(form_->Find(smallIconsName_));
    syncing_ = true;
    w->setSelectionMode(multiSelect_ ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    // One column is the minimum, so item texts have a place to appear without any headers.
    const int columns = std::max(1, int(columns_.Count()));
    w->setColumnCount(columns);
    QStringList labels;
    for (long c = 1; c <= columns_.Count(); ++c) labels << QString::fromStdU16String(columns_.Item(c).text_);
    w->setHeaderLabels(labels);
    w->setHeaderHidden(hideHeaders_ || view_ != lvwReport || columns_.Count() == 0);
    for (long c = 1; c <= columns_.Count(); ++c) w->setColumnWidth(int(c - 1), TwipsToPixelsX(columns_.Item(c).width_));
    while (w->topLevelItemCount() > items_.Count()) delete w->takeTopLevelItem(w->topLevelItemCount() - 1);
    // Rows are reused by position, and new ones made only past the end. A reused row may have
    // shown another item, so its texts, icon and selection are all written again, empty ones
    // included.
    for (long i = 0; i < items_.Count(); ++i) {
        const ListItem& item = *items_.items_[size_t(i)];
        QTreeWidgetItem* row = w->topLevelItem(int(i));
        if (!row) {
            row = new QTreeWidgetItem();
            w->addTopLevelItem(row);
        }
        row->setText(0, QString::fromStdU16String(item.text_));
        for (int c = 1; c < columns; ++c)
            row->setText(c, size_t(c) <= item.subItems_.size()
                                ? QString::fromStdU16String(item.subItems_[size_t(c - 1)])
                                : QString());
        QIcon icon;
        if (smallIcons_ && !item.smallIcon_.IsEmpty()) {
            const ListImage* image = nullptr;
            // A text value is a key, anything else an index. If the lookup raises, image stays
            // null and the row gets the empty icon.
            Trap([&] {
                image = item.smallIcon_.IsText() ? &smallIcons_->ListImages().Item(item.smallIcon_.AsString())
                                                 : &smallIcons_->ListImages().Item(item.smallIcon_.AsLong());
            });
            if (image && image->Picture().Image()) icon = QIcon(QPixmap::fromImage(*image->Picture().Image()));
        }
        row->setIcon(0, icon);
        row->setSelected(item.selected_);
    }
    syncing_ = false;
}

QWidget* ListView::CreateWidget(QWidget* parent) {
    auto* w = new ListViewWidget(this, parent);
    return w;
}

void ListView::SetProperty(const String& name, const forms::Value& v) {
    if (SameName(name, u"View")) View(int(v.AsLong()));
    else if (SameName(name, u"MultiSelect")) MultiSelect(v.AsBool());
    else if (SameName(name, u"FullRowSelect")) FullRowSelect(v.AsBool());
    else if (SameName(name, u"HideSelection")) HideSelection(v.AsBool());
    else if (SameName(name, u"HideColumnHeaders")) HideColumnHeaders(v.AsBool());
    else if (SameName(name, u"Sorted")) Sorted(v.AsBool());
    else if (SameName(name, u"SortKey")) SortKey(v.AsLong());
    else if (SameName(name, u"SortOrder")) SortOrder(int(v.AsLong()));
    else if (SameName(name, u"SmallIcons")) {
        // Dropping the pointer makes Rebuild resolve the new name.
        smallIcons_ = nullptr;
        smallIconsName_ = v.AsString();
        Rebuild();
    } else Control::SetProperty(name, v);
}

forms::Value ListView::GetProperty(const String& name) const {
    if (SameName(name, u"View")) return view_;
    if (SameName(name, u"MultiSelect")) return multiSelect_;
    if (SameName(name, u"Sorted")) return sorted_;
    if (SameName(name, u"SortKey")) return sortKey_;
    if (SameName(name, u"SortOrder")) return sortOrder_;
    return Control::GetProperty(name);
}

}  // namespace orvo::forms
