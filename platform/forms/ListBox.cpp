/*
 * Shows the items and selection held by ListControl in a Qt list widget and hands rows picked
 * there back through UserSelected. The base class's data is the master copy; updates from code
 * block the widget's signals, so they don't return as user choices.
 */
#include "platform/forms/ListBox.h"

#include <QListWidget>

namespace orvo::forms {

QWidget* ListBox::CreateWidget(QWidget* parent) {
    auto* list = new QListWidget(parent);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    QObject::connect(list, &QListWidget::currentRowChanged, list, [this](int row) { UserSelected(row); });
    QObject::connect(list, &QListWidget::itemDoubleClicked, list, [this] { DblClick(); });
    return list;
}

void ListBox::ShowItems() {
    auto* list = static_cast<QListWidget*>(Widget());
    if (!list) return;
    const QSignalBlocker block(list);
    list->clear();
    for (const Item& item : items_) list->addItem(QString::fromStdU16String(item.text));
}

void ListBox::ShowSelection() {
    auto* list = static_cast<QListWidget*>(Widget());
    if (!list) return;
    // Without the block, currentRowChanged would call UserSelected and raise Click for a change
    // made by code.
    const QSignalBlocker block(list);
    list->setCurrentRow(listIndex_);
}

int ListBox::WidgetTopIndex() const {
    auto* list = static_cast<QListWidget*>(Widget());
    if (!list || list->count() == 0) return 0;
    // A point just inside the top-left corner finds the first visible row.
    QListWidgetItem* top = list->itemAt(2, 2);
    return top ? list->row(top) : 0;
}

void ListBox::WidgetTopIndex(int index) {
    auto* list = static_cast<QListWidget*>(Widget());
    if (list && index < list->count()) list->scrollToItem(list->item(index), QAbstractItemView::PositionAtTop);
}

}  // namespace orvo::forms
