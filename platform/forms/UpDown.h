// The up-down control: two arrow buttons stepping Value by Increment between
// Min and Max (wrapping when Wrap is set). With a buddy control and SyncBuddy,
// each new value is written to the buddy's BuddyProperty ("Text" by default).
// Change follows every new value, from code or from the arrows; UpClick and
// DownClick follow the arrow's Change.
#pragma once

#include "platform/forms/Control.h"

namespace orvo::forms {

class UpDown : public Control {
public:
    String TypeName() const override { return u"UpDown"; }
    long Min() const { return min_; }
    void Min(long v);
    long Max() const { return max_; }
    void Max(long v);
    long Value() const { return value_; }
    void Value(long v);  // error 380 outside the range
    long Increment() const { return increment_; }
    void Increment(long v);
    bool Wrap() const { return wrap_; }
    void Wrap(bool on) { wrap_ = on; }
    int Orientation() const { return orientation_; }  // 0 vertical, 1 horizontal
    void Orientation(int o);
    Control* BuddyControl() const { return buddy_; }
    void BuddyControl(Control* buddy);
    const String& BuddyProperty() const { return buddyProperty_; }
    void BuddyProperty(const String& name) { buddyProperty_ = name; }
    bool SyncBuddy() const { return syncBuddy_; }
    void SyncBuddy(bool on) { syncBuddy_ = on; }

    Event<> Change;
    Event<> UpClick;
    Event<> DownClick;

    // Runtime side: an arrow was pressed (+1 up, -1 down).
    void Step(int direction);

    void SetProperty(const String& name, const orvo::forms::Value& value) override;
    orvo::forms::Value GetProperty(const String& name) const override;

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void Resized() override;

private:
    long Low() const { return min_ < max_ ? min_ : max_; }
    long High() const { return min_ < max_ ? max_ : min_; }
    void Set(long v);
    long min_ = 0, max_ = 10, value_ = 0, increment_ = 1;
    bool wrap_ = false, syncBuddy_ = false;
    int orientation_ = 0;
    Control* buddy_ = nullptr;
    String buddyProperty_ = u"Text";
    String buddyName_;  // from a design table, resolved on first use
};

}  // namespace orvo::forms
