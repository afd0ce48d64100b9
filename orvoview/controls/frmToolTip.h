// The viewer's delayed tooltip: one line at a screen position, in the
// system's tooltip colours, kept on the monitor that holds the position, gone
// two seconds later. While it is shown a further ShowMe changes nothing.
#pragma once

#include "platform/forms/ControlRef.h"
#include "platform/forms/Label.h"
#include "platform/forms/Timer.h"

namespace orvoview {

using orvo::forms::String;

// The tip's top-left (twips) kept inside the limits: pulled left so its right
// edge meets the right limit, and up to 2.5 heights above the bottom limit
// when twice its height would cross it.
struct TipPlace {
    double left = 0, top = 0;
};
TipPlace PlaceTip(double left, double top, double width, double height, double rightLimit, double bottomLimit);

class frmToolTip : public orvo::forms::Form {
public:
    frmToolTip();

    // ll, tt: the tip's top-left on the screen in twips. A text of blanks shows nothing.
    void ShowMe(const String& sCaption, float ll, float tt);

    orvo::forms::Ctl<orvo::forms::Label> Label2{this, u"Label2"};
    orvo::forms::Ctl<orvo::forms::Label> Label1{this, u"Label1"};
    orvo::forms::Ctl<orvo::forms::Timer> Timer1{this, u"Timer1"};

protected:
    void Form_Load() override;

private:
    String tipText_;
    float tipLeft_ = 0, tipTop_ = 0;
};

}  // namespace orvoview
