// The common controls' tab strip: a row of tabs over a client area that other
// controls (frames) are placed on. Selecting a tab, by the mouse or by code
// (Tab::Selected, SelectedItem), raises BeforeClick (which may cancel) and then
// Click at once; selecting the selected tab again raises nothing.
#pragma once

#include <memory>
#include <vector>

#include "platform/forms/Control.h"

namespace orvo::forms {

class TabStrip;

class Tab {
public:
    long Index() const;  // 1-based
    const String& Key() const { return key_; }
    const String& Caption() const { return caption_; }
    void Caption(const String& caption);
    const String& Tag() const { return tag_; }
    void Tag(const String& tag) { tag_ = tag; }
    const String& ToolTipText() const { return toolTip_; }
    void ToolTipText(const String& text);
    bool Selected() const;
    void Selected(bool selected);

private:
    friend class Tabs;
    friend class TabStrip;
    explicit Tab(TabStrip* owner) : owner_(owner) {}
    TabStrip* owner_;
    String key_, caption_, tag_, toolTip_;
};

// The Tabs collection: 1-based; errors 35600 (index), 35601 (key not found),
// 35602 (duplicate key), 35603 (a key that is a number).
class Tabs {
public:
    // index 0 (or -1): at the end; otherwise 1 to Count + 1.
    Tab& Add(long index = 0, const String& key = {}, const String& caption = {});
    Tab& Item(long index) const;
    Tab& Item(const String& key) const;
    Tab& operator()(long index) const { return Item(index); }
    Tab& operator()(const String& key) const { return Item(key); }
    long Count() const { return long(items_.size()); }
    void Remove(long index);
    void Remove(const String& key);
    void Clear();

private:
    friend class TabStrip;
    friend class Tab;
    friend class TabStripWidget;
    explicit Tabs(TabStrip* owner) : owner_(owner) {}
    long Find(const String& key) const;  // 0-based, -1 when absent
    TabStrip* owner_;
    std::vector<std::unique_ptr<Tab>> items_;
};

class TabStrip : public Control {
public:
    TabStrip();
    ~TabStrip() override;
    String TypeName() const override { return u"TabStrip"; }
    orvo::forms::Tabs& Tabs() { return tabs_; }
    const orvo::forms::Tabs& Tabs() const { return tabs_; }
    Tab* SelectedItem() const { return selected_; }
    void SelectedItem(Tab* tab);
    // The area below the tabs, in the container's units.
    float ClientLeft() const;
    float ClientTop() const;
    float ClientWidth() const;
    float ClientHeight() const;

    Event<int16_t&> BeforeClick;  // Cancel

    void SetProperty(const String& name, const orvo::forms::Value& value) override;
    orvo::forms::Value GetProperty(const String& name) const override;

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void Resized() override;
    bool ClickOnMouseUp() const override { return false; }

private:
    friend class Tab;
    friend class orvo::forms::Tabs;
    friend class TabStripWidget;
    void Rebuild();
    void Select(Tab* tab, bool raise);
    int ClientPixelsTop() const;
    orvo::forms::Tabs tabs_;
    Tab* selected_ = nullptr;
    bool rebuilding_ = false;
};

}  // namespace orvo::forms
