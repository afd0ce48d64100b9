// A menu item: top-level menus on the form's menu bar, items and sub-menus
// under them, design-time and run-time arrays (Load adds an element after its
// neighbour of lower index). Caption "-" is a separator. A top-level menu
// (usually hidden) can be shown with Form::PopupMenu.
#pragma once

#include <memory>

#include "platform/forms/Control.h"

class QAction;
class QMenu;
class QPoint;

namespace orvo::forms {

class Menu : public Control {
public:
    Menu();
    ~Menu() override;
    String TypeName() const override { return u"Menu"; }

    const String& Caption() const { return caption_; }
    void Caption(const String& caption);
    bool Checked() const { return checked_; }
    void Checked(bool checked);
    void Visible(bool visible) override;
    void Enabled(bool enabled) override;
    using Control::Enabled;
    using Control::Visible;
    Menu* ParentMenu() const { return parent_; }

    void SetProperty(const String& name, const Value& value) override;
    Value GetProperty(const String& name) const override;

    // Runtime side.
    void SetParentMenu(Menu* parent) { parent_ = parent; }
    void Popup(const QPoint& global, int flags, Menu* defaultItem);
    QMenu* SubMenu();  // made on first child
    QAction* Action() const { return action_; }

protected:
    QWidget* CreateWidget(QWidget* parent) override;

private:
    void Place();
    void UpdateBar();
    Menu* parent_ = nullptr;
    QAction* action_ = nullptr;
    QMenu* submenu_ = nullptr;
    String caption_;
    bool checked_ = false;
};

}  // namespace orvo::forms
