/*
 * Keeps the pressed state of ribbon buttons and the exclusive groups among them. A user's click
 * passes the group rule in UserClicked and then goes through Value, which also serves code and
 * releases the siblings by calling itself on them. The picture and look setters skip the repaint
 * when nothing changes.
 */
#include "platform/forms/SSRibbon.h"

#include <QPointer>

#include "platform/forms/CommonControlsInternal.h"
#include "platform/forms/Form.h"

namespace orvo::forms {

void SSRibbon::Value(bool pressed) {
    if (pressed == value_) return;
    // Stored before the siblings are released, so their Click handlers already see this one
    // pressed.
    value_ = pressed;
    Update();
    if (pressed && group_ != 0 && form_) {
        // Release the group's other members, each with its own Click.
        for (Control* c : form_->Controls()) {
            // A sibling must share the form, the container and the group number. Its Value(false)
            // skips this loop, so the recursion ends one level down.
            auto* other = dynamic_cast<SSRibbon*>(c);
            if (other && other != this && other->group_ == group_ && &other->Container() == &Container() &&
                other->value_)
                other->Value(false);
        }
    }
    Click();
}

void SSRibbon::UserClicked() {
    if (!Enabled()) return;
    // Group 0 means no group: such a ribbon toggles at each click.
    if (value_ && group_ != 0 && !allowAllUp_) return;  // the group keeps one pressed
    Value(!value_);
}

void SSRibbon::PictureDn(const orvo::forms::Picture& picture) {
    if (picture == pictureDn_) return;  // the same picture: no repaint
    pictureDn_ = picture;
    Update();
}

void SSRibbon::PictureDnFrames(int frames) {
    // A strip has at least one frame, so 0 and negative counts raise an error.
    if (frames < 1) RaiseControlError(errInvalidPropertyValue, Name());
    if (frames == dnFrames_) return;
    dnFrames_ = frames;
    Update();
}

void SSRibbon::Look(int look) {
    if (look == look_) return;
    look_ = look;
    Update();
}

const orvo::forms::Picture* SSRibbon::DownPicture(int* frames) const {
    *frames = dnFrames_;
    // Points into this object, so it is valid only as long as the ribbon is.
    return &pictureDn_;
}

void SSRibbon::SetProperty(const String& name, const orvo::forms::Value& v) {
    if (SameName(name, u"Value")) Value(v.AsBool());
    else if (SameName(name, u"GroupNumber")) GroupNumber(int(v.AsLong()));
    else if (SameName(name, u"GroupAllowAllUp")) GroupAllowAllUp(v.AsBool());
    else if (SameName(name, u"PictureDnFrames")) PictureDnFrames(int(v.AsLong()));
    else if (SameName(name, u"Look")) Look(int(v.AsLong()));
    else if (SameName(name, u"PictureDnChange")) PictureDnChange(int(v.AsLong()));
    else ThreeDButton::SetProperty(name, v);
}

orvo::forms::Value SSRibbon::GetProperty(const String& name) const {
    if (SameName(name, u"Value")) return value_;
    if (SameName(name, u"GroupNumber")) return group_;
    if (SameName(name, u"GroupAllowAllUp")) return allowAllUp_;
    if (SameName(name, u"PictureDnFrames")) return dnFrames_;
    if (SameName(name, u"Look")) return look_;
    if (SameName(name, u"PictureDnChange")) return dnChange_;
    return ThreeDButton::GetProperty(name);
}

}  // namespace orvo::forms
