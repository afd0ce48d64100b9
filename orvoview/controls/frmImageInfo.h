// The "Image Properties" window: the thumbnail of one image of a list beside
// a few lines of facts about it and about the list's selection. Modeless and
// above other windows when the album opens it (refreshed in place while it
// stays open), modal when the full-screen view does.
#pragma once

#include "orvoview/controls/ImageInfoText.h"
#include "platform/forms/ControlRef.h"
#include "platform/forms/Image.h"
#include "platform/forms/PictureBox.h"
#include "platform/forms/SSCommand.h"

namespace orvoview {

class frmImageInfo : public orvo::forms::Form {
public:
    frmImageInfo();

    // iModal 0 modeless, 1 modal; ParentForm null: the main window.
    void ShowMessage(ImageInfoList& cImages, int32_t lFocus, int16_t iModal, orvo::forms::Form* ParentForm);

    bool pVisible = false;

    // The thumbnail (a picture of the thumbnail file, or the no-picture image).
    orvo::forms::Ctl<orvo::forms::Image> VImage1{this, u"VImage1"};
    orvo::forms::Ctl<orvo::forms::PictureBox> Picture1{this, u"Picture1"};
    orvo::forms::Ctl<orvo::forms::PictureBox> V3DLine1{this, u"V3DLine1"};
    orvo::forms::Ctl<orvo::forms::SSCommand> CMD{this, u"CMD"};

    // The text as last printed.
    const String& Text() const { return text_; }

protected:
    void Form_Load() override;
    void Form_Unload(int16_t& /*Cancel*/) override { pVisible = false; }

private:
    String text_;
};

// Prints text (lines split at CR LF, TAB to the next 14-character zone) from
// the box's current position; gives the printed width and height.
void PrintTabbed(orvo::forms::PictureBox& box, const String& text, bool draw, float* width, float* height);

}  // namespace orvoview
