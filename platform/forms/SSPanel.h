// The 3-D panel: a container with an outer and an inner bevel and a caption
// (back colour, font, alignment), often docked to an edge of its form.
#pragma once

#include "platform/forms/Container.h"
#include "platform/forms/Control.h"

namespace orvo::forms {

// The setters check the range ssBevelNone to ssBevelRaised, so the values must stay contiguous.
enum PanelBevel { ssBevelNone = 0, ssBevelInset = 1, ssBevelRaised = 2 };
// The order matters: painting takes the horizontal side from the block of three and the vertical
// place from the remainder by 3.
enum PanelAlignment {
    ssLeftTop = 0,
    ssLeftMiddle = 1,
    ssLeftBottom = 2,
    ssRightTop = 3,
    ssRightMiddle = 4,
    ssRightBottom = 5,
    ssCenterTop = 6,
    ssCenterMiddle = 7,
    ssCenterBottom = 8
};

class SSPanel : public Control, public ContainerBase {
public:
    String TypeName() const override { return u"SSPanel"; }
    const String& Caption() const { return caption_; }
    void Caption(const String& caption);
    int BevelOuter() const { return bevelOuter_; }
    void BevelOuter(int bevel);
    int BevelInner() const { return bevelInner_; }
    void BevelInner(int bevel);
    int BevelWidth() const { return bevelWidth_; }
    void BevelWidth(int width);
    int BorderWidth() const { return borderWidth_; }
    void BorderWidth(int width);
    int Alignment() const { return alignment_; }
    void Alignment(int alignment);

    void SetProperty(const String& name, const forms::Value& value) override;
    forms::Value GetProperty(const String& name) const override;

    // The client area is the whole panel widget, bevels included, not just the space inside them.
    QWidget* ClientWidget() const override { return Widget(); }
    Form& OwnerForm() override { return Parent(); }

protected:
    QWidget* CreateWidget(QWidget* parent) override;

private:
    // paintEvent reads the private fields directly, so a change to what they mean must be made
    // there too.
    friend class SSPanelWidget;
    void Update();
    String caption_;
    // BorderWidth has no visible effect with these defaults, as there is no inner bevel.
    int bevelOuter_ = ssBevelRaised, bevelInner_ = ssBevelNone, bevelWidth_ = 1, borderWidth_ = 3;
    int alignment_ = ssCenterMiddle;
};

}  // namespace orvo::forms
