/*
 * Two arrow buttons drive a number held in value_. A click goes to Step, which works out the next
 * number, and Step and the Value property both hand it to Set, where the value is stored, copied
 * to the buddy and announced by Change. Min and Max may be given in either order: range checks use
 * Low() and High(), and only the arrows' direction depends on which is larger. Resized lays out
 * the buttons that CreateWidget made, finding them by object name.
 */
#include "platform/forms/UpDown.h"

#include <QToolButton>
#include <QWidget>
#include <algorithm>

#include "platform/forms/CommonControlsInternal.h"
#include "platform/forms/Form.h"
#include "platform/forms/core/Conversion.h"

namespace orvo::forms {

// A value left outside the new range is pulled to its nearest end. The clamp writes value_
// directly rather than through Set, so it raises no Change and writes nothing to the buddy.
void UpDown::Min(long v) {
    min_ = v;
    value_ = std::clamp(value_, Low(), High());
}

void UpDown::Max(long v) {
    max_ = v;
    value_ = std::clamp(value_, Low(), High());
}

void UpDown::Increment(long v) {
    // Zero is accepted: the arrows then leave the value alone but still raise UpClick and
    // DownClick.
    if (v < 0) RaiseControlError(errInvalidPropertyValue, Name());
    increment_ = v;
}

void UpDown::Orientation(int o) {
    orientation_ = o == 1 ? 1 : 0;
    Resized();
}

// A control given directly replaces any name still waiting to be looked up.
void UpDown::BuddyControl(Control* buddy) {
    buddy_ = buddy;
    buddyName_.clear();
}

void UpDown::Value(long v) {
    if (v < Low() || v > High()) RaiseControlError(errInvalidPropertyValue, Name());
    Set(v);
}

void UpDown::Set(long v) {
    // Setting the same value again stops here, which also ends the loop when a buddy's handler
    // writes the number back. That needs value_ stored before the buddy is written.
    if (v == value_) return;
    value_ = v;
    if (!buddy_ && !buddyName_.empty() && form_) buddy_ = form_->Find(buddyName_);
    if (syncBuddy_ && buddy_) buddy_->SetProperty(buddyProperty_, CStr(value_));
    Change();
}

void UpDown::Step(int direction) {
    if (!Enabled()) return;
    // Min above Max makes the up arrow count down.
    const long sign = min_ <= max_ ? 1 : -1;
    // With Min 10, Max 0 and value 5, the up arrow gives 5 + 1 * -1 * 1 = 4.
    long next = value_ + direction * sign * increment_;
    // Wrapping lands on the opposite end and drops the excess: in 0 to 10 with Increment 3, up
    // from 9 gives 12, which becomes 0 with Wrap and 10 without.
    if (next > High()) next = wrap_ ? Low() : High();
    else if (next < Low()) next = wrap_ ? High() : Low();
    Set(next);
    // Raised even when the value is already at its limit and Set changed nothing.
    if (direction > 0) UpClick();
    else DownClick();
}

QWidget* UpDown::CreateWidget(QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* up = new QToolButton(box);
    auto* down = new QToolButton(box);
    up->setObjectName(QStringLiteral("up"));
    down->setObjectName(QStringLiteral("down"));
    for (QToolButton* b : {up, down}) {
        // A held button repeats its click, so each repeat is a full Step; without focus of its
        // own, it leaves the focus where it was.
        b->setAutoRepeat(true);
        b->setFocusPolicy(Qt::NoFocus);
    }
    QObject::connect(up, &QToolButton::clicked, box, [this] { Step(+1); });
    QObject::connect(down, &QToolButton::clicked, box, [this] { Step(-1); });
    return box;
}

void UpDown::Resized() {
    QWidget* box = Widget();
    if (!box) return;
    auto* up = box->findChild<QToolButton*>(QStringLiteral("up"));
    auto* down = box->findChild<QToolButton*>(QStringLiteral("down"));
    const int w = box->width(), h = box->height();
    if (orientation_ == 0) {
        up->setArrowType(Qt::UpArrow);
        down->setArrowType(Qt::DownArrow);
        up->setGeometry(0, 0, w, h / 2);
        // The second button takes the odd pixel: a height of 21 splits into 10 and 11.
        down->setGeometry(0, h / 2, w, h - h / 2);
    } else {
        // Horizontal: left arrow counts down, right counts up.
        up->setArrowType(Qt::RightArrow);
        down->setArrowType(Qt::LeftArrow);
        down->setGeometry(0, 0, w / 2, h);
        up->setGeometry(w / 2, 0, w - w / 2, h);
    }
}

void UpDown::SetProperty(const String& name, const orvo::forms::Value& v) {
    if (SameName(name, u"Min")) Min(v.AsLong());
    else if (SameName(name, u"Max")) Max(v.AsLong());
    else if (SameName(name, u"Value")) Value(v.AsLong());
    else if (SameName(name, u"Increment")) Increment(v.AsLong());
    else if (SameName(name, u"Wrap")) Wrap(v.AsBool());
    else if (SameName(name, u"Orientation")) Orientation(int(v.AsLong()));
    else if (SameName(name, u"SyncBuddy")) SyncBuddy(v.AsBool());
    else if (SameName(name, u"BuddyProperty")) BuddyProperty(v.AsString());
    else if (SameName(name, u"BuddyControl")) {
        // Only the name is kept, so the buddy need not exist yet; dropping the old pointer makes
        // Set look the new name up.
        buddy_ = nullptr;
        buddyName_ = v.AsString();
    } else Control::SetProperty(name, v);
}

orvo::forms::Value UpDown::GetProperty(const String& name) const {
    if (SameName(name, u"Min")) return min_;
    if (SameName(name, u"Max")) return max_;
    if (SameName(name, u"Value")) return value_;
    if (SameName(name, u"Increment")) return increment_;
    if (SameName(name, u"Wrap")) return wrap_;
    if (SameName(name, u"Orientation")) return orientation_;
    if (SameName(name, u"SyncBuddy")) return syncBuddy_;
    if (SameName(name, u"BuddyProperty")) return buddyProperty_;
    if (SameName(name, u"BuddyControl")) return buddy_ ? buddy_->Name() : buddyName_;
    return Control::GetProperty(name);
}

}  // namespace orvo::forms
