/*
 * Shows a row of tabs above a raised frame and keeps the tab objects, the selected tab and the Qt
 * tab bar in step. The tab list is the model: adding, removing or relabelling a tab ends in
 * Rebuild, which copies the list to the bar. Clicks on the bar and selection from code meet in
 * Select, which asks BeforeClick, stores the choice, rebuilds and then raises Click. Tabs and
 * their collection hold a plain pointer back to the strip, so they must not be used after it is
 * gone.
 */
#include "platform/forms/TabStrip.h"

#include <QPainter>
#include <QTabBar>
#include <QWidget>

#include "platform/forms/CommonControlsInternal.h"
#include "platform/forms/Container.h"
#include "platform/forms/Screen.h"
#include "platform/forms/core/Conversion.h"

namespace orvo::forms {

// The tab row on top, a raised frame around the client area below it.
class TabStripWidget final : public QWidget {
public:
    TabStripWidget(TabStrip* owner, QWidget* parent) : QWidget(parent), owner_(owner) {
        bar = new QTabBar(this);
        bar->setDrawBase(false);
        bar->setExpanding(false);
        QObject::connect(bar, &QTabBar::tabBarClicked, this, [this](int i) {
            // Qt reports a click beside the tabs as index -1.
            if (owner_->rebuilding_ || i < 0 || i >= owner_->tabs_.Count()) return;
            owner_->Select(owner_->tabs_.items_[size_t(i)].get(), true);
            // A cancelled choice leaves the old tab showing.
            const long at = owner_->selected_ ? owner_->selected_->Index() - 1 : -1;
            if (at >= 0 && bar->currentIndex() != at) {
                owner_->rebuilding_ = true;
                bar->setCurrentIndex(int(at));
                owner_->rebuilding_ = false;
            }
        });
    }
    QTabBar* bar;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The frame starts at the lower edge of the bar: with a bar 24 pixels high the client area
        // begins at 26 and the frame line at 24.
        const int top = owner_->ClientPixelsTop() - 2;
        const QRect r(0, top, width() - 1, height() - top - 1);
        p.setPen(QColorOf(vb3DHighlight));
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(QColorOf(vbButtonShadow));
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
    }

private:
    TabStrip* owner_;
};

// Searched for at each call instead of stored, so inserting or removing other tabs cannot leave it
// stale. Gives 0 for a tab that is not in the list.
long Tab::Index() const {
    const auto& items = owner_->tabs_.items_;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].get() == this) return long(i) + 1;
    return 0;
}

void Tab::Caption(const String& caption) {
    caption_ = caption;
    owner_->Rebuild();
}

void Tab::ToolTipText(const String& text) {
    toolTip_ = text;
    owner_->Rebuild();
}

bool Tab::Selected() const { return owner_->selected_ == this; }

// False does nothing: a tab loses the selection only when another takes it or when it is removed.
void Tab::Selected(bool selected) {
    if (selected) owner_->Select(this, true);
}

// An empty key stands for no key and matches nothing, so several tabs can go without one and still
// pass the duplicate check in Add.
long Tabs::Find(const String& key) const {
    if (key.empty()) return -1;
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i]->key_ == key) return long(i);
    return -1;
}

// The checks come before the insertion, so a refused call leaves the list as it was. With three
// tabs, index 2 inserts before the second, while 4 and 0 both append.
Tab& Tabs::Add(long index, const String& key, const String& caption) {
    if (index < 0) index = 0;
    if (index > Count() + 1) RaiseControlError(errIndexOutOfBounds, owner_->Name());
    if (!key.empty() && IsNumeric(key)) RaiseControlError(errInvalidKey, owner_->Name());
    if (Find(key) >= 0) RaiseControlError(errKeyNotUnique, owner_->Name());
    auto tab = std::unique_ptr<Tab>(new Tab(owner_));
    tab->key_ = key;
    tab->caption_ = caption;
    // The reference stays good after the move below, since only the owning pointer moves into the
    // vector and not the tab itself.
    Tab& t = *tab;
    items_.insert(index == 0 ? items_.end() : items_.begin() + (index - 1), std::move(tab));
    owner_->Rebuild();
    if (!owner_->selected_) owner_->Select(&t, false);  // the first tab is selected without an event
    return t;
}

Tab& Tabs::Item(long index) const {
    if (index < 1 || index > Count()) RaiseControlError(errIndexOutOfBounds, owner_->Name());
    return *items_[size_t(index - 1)];
}

Tab& Tabs::Item(const String& key) const {
    const long at = Find(key);
    if (at < 0) RaiseControlError(errElementNotFound, owner_->Name());
    return *items_[size_t(at)];
}

void Tabs::Remove(long index) {
    Tab& t = Item(index);
    // Has to be worked out before the erase, which destroys the tab.
    const bool wasSelected = owner_->selected_ == &t;
    items_.erase(items_.begin() + (index - 1));
    // The tab that slides into the gap is selected, or the new last one, without an event. Of
    // three tabs, removing the first gives min(1, 2) - 1 = 0, the former second; removing the
    // third gives min(3, 2) - 1 = 1, the new last.
    if (wasSelected) owner_->selected_ = items_.empty() ? nullptr : items_[size_t(std::min(index, Count()) - 1)].get();
    owner_->Rebuild();
}

void Tabs::Remove(const String& key) { Remove(Item(key).Index()); }

void Tabs::Clear() {
    items_.clear();
    // Must be null before Rebuild, which calls Index on the selected tab.
    owner_->selected_ = nullptr;
    owner_->Rebuild();
}

TabStrip::TabStrip() : tabs_(this) { TabStop(true); }
TabStrip::~TabStrip() = default;

void TabStrip::SelectedItem(Tab* tab) {
    if (tab) Select(tab, true);
}

// During BeforeClick the old tab is still the selected one, and a nonzero cancel returns with
// nothing changed. Click comes last, so its handler already sees the new tab.
void TabStrip::Select(Tab* tab, bool raise) {
    if (tab == selected_) return;
    if (raise) {
        int16_t cancel = 0;
        BeforeClick(cancel);
        if (cancel) return;
    }
    selected_ = tab;
    Rebuild();
    if (raise) Click();
}

// Reuses the bar's tabs instead of starting afresh: going from five to three drops the last two
// and rewrites the other labels. Without a widget only the list changes.
void TabStrip::Rebuild() {
    auto* w = static_cast<TabStripWidget*>(Widget());
    if (!w) return;
    rebuilding_ = true;
    QTabBar* bar = w->bar;
    while (bar->count() > tabs_.Count()) bar->removeTab(bar->count() - 1);
    for (long i = 0; i < tabs_.Count(); ++i) {
        const Tab& t = *tabs_.items_[size_t(i)];
        if (i >= bar->count()) bar->addTab(QString());
        bar->setTabText(int(i), QString::fromStdU16String(t.caption_));
        bar->setTabToolTip(int(i), QString::fromStdU16String(t.toolTip_));
    }
    // Comes after the loop because the bar ignores an index it has no tab for yet.
    if (selected_) bar->setCurrentIndex(int(selected_->Index() - 1));
    rebuilding_ = false;
    Resized();
}

int TabStrip::ClientPixelsTop() const {
    auto* w = static_cast<TabStripWidget*>(Widget());
    // Before there is a widget the bar is taken to be 20 pixels high, which puts the client area
    // at 22.
    const int tabs = w ? w->bar->sizeHint().height() : 20;
    return tabs + 2;
}

float TabStrip::ClientLeft() const { return float(Container().TwipsToUnitsX(LeftTwips() + PixelsToTwipsX(2), true)); }

float TabStrip::ClientTop() const {
    return float(Container().TwipsToUnitsY(TopTwips() + PixelsToTwipsY(ClientPixelsTop()), true));
}

// Leaves 2 pixels at each side for the frame; the floor of 0 keeps a very narrow strip from giving
// a negative width.
float TabStrip::ClientWidth() const {
    return float(Container().TwipsToUnitsX(std::max(0.0, WidthTwips() - PixelsToTwipsX(4)), false));
}

float TabStrip::ClientHeight() const {
    return float(Container().TwipsToUnitsY(
        std::max(0.0, HeightTwips() - PixelsToTwipsY(ClientPixelsTop()) - PixelsToTwipsY(2)), false));
}

QWidget* TabStrip::CreateWidget(QWidget* parent) {
    auto* w = new TabStripWidget(this, parent);
    return w;
}

void TabStrip::Resized() {
    auto* w = static_cast<TabStripWidget*>(Widget());
    if (!w) return;
    // The same 2 pixel inset as ClientLeft: a widget 100 wide gets a bar of 96.
    w->bar->setGeometry(2, 0, std::max(0, w->width() - 4), w->bar->sizeHint().height());
    w->update();
}

void TabStrip::SetProperty(const String& name, const orvo::forms::Value& v) {
    // A design table lists its tabs as "Tab1", "Tab2", ... captions, in order.
    if (name.size() > 3 && SameName(name.substr(0, 3), u"Tab") && IsNumeric(name.substr(3))) {
        // Missing tabs are added first: "Tab3" on a strip with one tab adds two empty ones, then
        // captions the third.
        const long n = long(Val(name.substr(3)));
        while (tabs_.Count() < n) tabs_.Add();
        tabs_.Item(n).Caption(v.AsString());
        return;
    }
    Control::SetProperty(name, v);
}

orvo::forms::Value TabStrip::GetProperty(const String& name) const {
    if (SameName(name, u"ClientLeft")) return ClientLeft();
    if (SameName(name, u"ClientTop")) return ClientTop();
    if (SameName(name, u"ClientWidth")) return ClientWidth();
    if (SameName(name, u"ClientHeight")) return ClientHeight();
    return Control::GetProperty(name);
}

}  // namespace orvo::forms
