// "Set view properties" (frmSetSize): the number of cell columns and rows,
// the viewer's back, caption and focus colours and the series album's
// options. OK writes them through the viewer settings object.
#pragma once

#include "platform/forms/CheckBox.h"
#include "platform/forms/ControlRef.h"
#include "platform/forms/Frame.h"
#include "platform/forms/Image.h"
#include "platform/forms/Label.h"
#include "platform/forms/SSCommand.h"
#include "platform/forms/TextBox.h"
#include "platform/forms/UpDown.h"

namespace orvoview::viewer {

class clsView;

class frmSetSize : public orvo::forms::Form {
public:
    explicit frmSetSize(clsView& view);

    // nH columns and nv rows are read, and written back also on Cancel.
    static bool ShowMe(int16_t& nH, int16_t& nv, orvo::forms::Form* frm, clsView& cView);
    void Prepare(int16_t nH, int16_t nv);
    bool Finish(int16_t& nH, int16_t& nv);
    bool Result() const { return confirmed_; }

    // What OK stores: the album options and colours as the dialog shows them.
    struct Choice {
        bool showSeriesGroup = false, hideIfImageCount = false, hideForModality = false;
        orvo::forms::String imageCount, maxHorizontal;  // txt3, txt4
        int32_t back = 0, caption = 0, focus = 0;
    };
    // The stored rules: without the album its count and hide options stay;
    // a count of 0 stores the hide option off; the album's columns 2 to 9.
    static void Store(const Choice& choice, clsView& view);
    static constexpr int32_t kDefaultBack = 0x808080, kDefaultCaption = 0xE0E0E0, kDefaultFocus = 0x00FF00;

    orvo::forms::ControlArray<orvo::forms::Frame> Frame1{this, u"Frame1"};
    orvo::forms::ControlArray<orvo::forms::TextBox> Text1{this, u"Text1"};
    orvo::forms::ControlArray<orvo::forms::UpDown> UpDown1{this, u"UpDown1"};
    orvo::forms::ControlArray<orvo::forms::Label> Label1{this, u"Label1"};
    orvo::forms::ControlArray<orvo::forms::Label> lColor{this, u"lColor"};
    orvo::forms::ControlArray<orvo::forms::Image> FontButton{this, u"FontButton"};  // a face only
    orvo::forms::Ctl<orvo::forms::SSCommand> cmdDefault{this, u"cmdDefault"};
    orvo::forms::Ctl<orvo::forms::CheckBox> Check1{this, u"Check1"};
    orvo::forms::Ctl<orvo::forms::CheckBox> Check2{this, u"Check2"};
    orvo::forms::Ctl<orvo::forms::CheckBox> Check3{this, u"Check3"};
    orvo::forms::Ctl<orvo::forms::TextBox> txt3{this, u"txt3"};
    orvo::forms::Ctl<orvo::forms::TextBox> txt4{this, u"txt4"};
    orvo::forms::ControlArray<orvo::forms::SSCommand> cmdButton{this, u"cmdButton"};

    // Leaving a columns or rows box: a number above 0 is taken, anything
    // else shows the previous number again; the focus always moves on.
    void ValidateBox(int index);
    void ApplyEnabling();
    void SetDefaultColours();
    void Press(int index);  // 0 OK, 1 Cancel

protected:
    void Form_Load() override;

private:
    clsView& view_;
    int16_t columns_ = 1, rows_ = 1;
    bool confirmed_ = false;
};

}  // namespace orvoview::viewer
