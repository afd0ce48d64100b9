/*
 * Backs each menu item with a QAction instead of a widget of its own. CreateWidget makes the
 * action and Place puts it into the parent's QMenu or, for a top-level item, the form's menu bar;
 * the setters then keep field and action in step. An item's QMenu is made on demand, and from then
 * on Click comes from its opening, not from the action being triggered.
 */
#include "platform/forms/Menu.h"

#include <QAction>
#include <QFont>
#include <QMenu>
#include <QMenuBar>

#include "platform/forms/Form.h"
#include "platform/forms/core/Strings.h"

namespace orvo::forms {

Menu::Menu() = default;

Menu::~Menu() {
    // Deleting a QAction also takes it off the widgets showing it, so UpdateBar below counts just
    // the remaining items.
    delete action_;
    if (submenu_) submenu_->deleteLater();
    if (form_ && !Retired()) UpdateBar();
}

QWidget* Menu::CreateWidget(QWidget*) {
    action_ = new QAction();
    QObject::connect(action_, &QAction::triggered, [this] {
        // Tested when triggered, not when connected, since an item may gain its sub-menu later.
        if (!submenu_) Click();
    });
    Place();
    return nullptr;
}

QMenu* Menu::SubMenu() {
    if (!submenu_) {
        submenu_ = new QMenu();
        submenu_->setTitle(action_ ? action_->text() : QString());
        // Opening a menu is its Click, so handlers can set up the items first.
        QObject::connect(submenu_, &QMenu::aboutToShow, [this] { Click(); });
        if (action_) action_->setMenu(submenu_);
    }
    return submenu_;
}

void Menu::Place() {
    // Asking the parent for its SubMenu makes that menu if this is its first child.
    QWidget* holder = parent_ ? static_cast<QWidget*>(parent_->SubMenu()) : form_->MenuBarWidget();
    if (!holder) return;
    // After the element of the same array with the next lower index, else in creation order.
    QAction* after = nullptr;
    QAction* before = nullptr;
    // With elements 1 and 5 present, loading 3 gives best 1 and lowest 5, and the lower neighbour
    // wins: 3 goes right after 1. Loading 0 finds no lower one and goes in front of 1.
    if (Index() >= 0) {
        int best = -1, lowest = INT32_MAX;
        for (int i : form_->Indexes(Name())) {
            auto* m = dynamic_cast<Menu*>(form_->Find(Name(), i));
            if (!m || m == this || !m->action_) continue;
            if (i < Index() && i > best) best = i, after = m->action_;
            if (i > Index() && i < lowest) lowest = i, before = m->action_;
        }
        if (after) {
            // The item after the neighbour (or its last sub-item position).
            QList<QAction*> actions = holder->actions();
            qsizetype at = actions.indexOf(after);
            before = at >= 0 && at + 1 < actions.size() ? actions[at + 1] : nullptr;
        }
    }
    // With no position found, as for an item outside an array, it goes last.
    if (before) holder->insertAction(before, action_);
    else holder->addAction(action_);
    UpdateBar();
}

// Shows the bar only while it holds a visible item; sub-items never affect it.
void Menu::UpdateBar() {
    if (parent_ || !form_) return;
    auto* bar = qobject_cast<QMenuBar*>(form_->MenuBarWidget());
    if (!bar) return;
    bool any = false;
    for (QAction* a : bar->actions()) any = any || a->isVisible();
    bar->setVisible(any);
}

void Menu::Caption(const String& caption) {
    caption_ = caption;
    if (!action_) return;
    // A separator's text would show beside its line, as a section title does.
    action_->setSeparator(caption == u"-");
    action_->setText(caption == u"-" ? QString() : QString::fromStdU16String(caption));
    if (submenu_) submenu_->setTitle(action_->text());
}

void Menu::Checked(bool checked) {
    checked_ = checked;
    if (!action_) return;
    // Once checked, an item stays checkable after unchecking; one never checked stays plain.
    action_->setCheckable(checked || action_->isCheckable());
    action_->setChecked(checked);
}

void Menu::Visible(bool visible) {
    Control::Visible(visible);
    if (action_) action_->setVisible(visible);
    UpdateBar();
}

void Menu::Enabled(bool enabled) {
    Control::Enabled(enabled);
    if (action_) action_->setEnabled(enabled);
}

void Menu::Popup(const QPoint& global, int, Menu* defaultItem) {
    QMenu* menu = SubMenu();
    QAction* bold = nullptr;
    if (defaultItem && defaultItem->action_) {
        bold = defaultItem->action_;
        QFont f = bold->font();
        f.setBold(true);
        bold->setFont(f);
        menu->setDefaultAction(bold);
    }
    // Raised before exec so that handlers can still change the items about to be shown.
    Click();
    // exec runs the chosen item's Click before returning; both mouse buttons choose.
    menu->blockSignals(true);  // Click for opening was raised above
    QAction* chosen = menu->exec(global);
    (void)chosen;
    if (submenu_) {
        submenu_->blockSignals(false);
        submenu_->setDefaultAction(nullptr);
    }
    // The bold font sits on the item's own action, so it must be undone once the popup closes.
    if (bold) {
        QFont f = bold->font();
        f.setBold(false);
        bold->setFont(f);
    }
}

void Menu::SetProperty(const String& name, const Value& v) {
    String n = UCase(name);
    if (n == u"CAPTION") Caption(v.AsString());
    else if (n == u"CHECKED") Checked(v.AsBool());
    else Control::SetProperty(name, v);
}

Value Menu::GetProperty(const String& name) const {
    String n = UCase(name);
    if (n == u"CAPTION") return caption_;
    if (n == u"CHECKED") return checked_;
    return Control::GetProperty(name);
}

}  // namespace orvo::forms
