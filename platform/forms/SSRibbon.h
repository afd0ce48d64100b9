// The 3-D two-state (ribbon) button. Value True shows it pressed. Ribbons of
// one container with the same non-zero GroupNumber are exclusive: pressing one
// releases the others, each released one raising its own Click first, then the
// pressed one raises Click. Setting Value from code does the same at once
// (also from inside a Click handler); setting the value it has raises nothing.
// A click on a pressed ribbon of a group releases it only with GroupAllowAllUp.
// Handlers read the new state from Value.
//
// PictureDn (dispatch id 28) is the strip of the pressed state with its own
// PictureDnFrames; Look (51) 2 forces the pressed look, 3 the normal look;
// PictureDnChange (52) is kept for the program.
#pragma once

#include "platform/forms/ThreeDButton.h"

namespace orvo::forms {

class SSRibbon : public ThreeDButton {
public:
    String TypeName() const override { return u"SSRibbon"; }
    bool Value() const { return value_; }
    void Value(bool pressed);
    int GroupNumber() const { return group_; }
    void GroupNumber(int group) { group_ = group; }
    bool GroupAllowAllUp() const { return allowAllUp_; }
    void GroupAllowAllUp(bool allow) { allowAllUp_ = allow; }
    const orvo::forms::Picture& PictureDn() const { return pictureDn_; }
    void PictureDn(const orvo::forms::Picture& picture);
    int PictureDnFrames() const { return dnFrames_; }
    void PictureDnFrames(int frames);
    int Look() const { return look_; }
    void Look(int look);
    int PictureDnChange() const { return dnChange_; }
    void PictureDnChange(int change) { dnChange_ = change; }

    bool Pressed() const override { return look_ == 2 || (look_ != 3 && value_); }
    void UserClicked() override;
    void SetProperty(const String& name, const orvo::forms::Value& value) override;
    orvo::forms::Value GetProperty(const String& name) const override;

protected:
    const orvo::forms::Picture* DownPicture(int* frames) const override;

private:
    bool value_ = false;
    int group_ = 0;
    bool allowAllUp_ = true;
    orvo::forms::Picture pictureDn_;
    int dnFrames_ = 1;
    int look_ = 0;
    int dnChange_ = 0;
};

}  // namespace orvo::forms
