// The About box: logo, title and version, a one-sentence description, the
// maker's contact block and an OK button, laid out around the maker block.
// It can also serve as a splash window showing a line of current work.
#pragma once

#include "orvoview/controls/V3DLine.h"
#include "platform/forms/ControlRef.h"
#include "platform/forms/Frame.h"
#include "platform/forms/Label.h"
#include "platform/forms/PictureBox.h"
#include "platform/forms/SSCommand.h"

namespace orvoview {

using orvo::forms::String;

// The maker block: rights, postal address, telephone and fax, e-mail and web.
extern const char16_t* const kMakerText;

class frmAbout : public orvo::forms::Form {
public:
    frmAbout();

    void ShowMe(int16_t imod, bool splash = false);
    const String& CurrentWorkCaption() const { return currentWork_; }
    void CurrentWorkCaption(const String& sNewValue);

    bool mVisable = false;

    orvo::forms::ControlArray<orvo::forms::PictureBox> OrvoLogo{this, u"OrvoLogo"};
    orvo::forms::ControlArray<orvo::forms::Frame> Frame1{this, u"Frame1"};
    orvo::forms::Ctl<orvo::forms::Label> lblDescription{this, u"lblDescription"};
    orvo::forms::Ctl<orvo::forms::Label> lblVersion{this, u"lblVersion"};
    orvo::forms::Ctl<orvo::forms::Label> lblPELK{this, u"lblPELK"};
    orvo::forms::Ctl<V3DLine> V3DLine1{this, u"V3DLine1"};
    orvo::forms::Ctl<orvo::forms::SSCommand> VButton1{this, u"VButton1"};
    orvo::forms::Ctl<orvo::forms::Label> lblCurrentWork{this, u"lblCurrentWork"};

protected:
    void Form_Load() override;
    void Form_KeyDown(int16_t& KeyCode, int16_t Shift) override;
    void Form_Unload(int16_t& Cancel) override;

private:
    String VersionLine(bool english) const;
    String appTitle_;
    bool splashMode_ = false;
    String currentWork_;
};

}  // namespace orvoview
