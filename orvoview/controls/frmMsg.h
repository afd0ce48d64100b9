// The program's message box: an icon, a text that sizes the window (wrapped
// at 7000 twips), and a Close button. The error reporter shows every message
// in it once InstallMessageBox has run. It can close itself after a number of
// seconds, counting down in its caption.
#pragma once

#include "orvoview/controls/MessageSizing.h"
#include "platform/forms/ControlRef.h"
#include "platform/forms/Image.h"
#include "platform/forms/Label.h"
#include "platform/forms/SSCommand.h"
#include "platform/forms/TextBox.h"
#include "platform/forms/Timer.h"

namespace orvoview {

class frmMsg : public orvo::forms::Form {
public:
    frmMsg();

    // Fills and places the box; does not show it. AutoAnswerTime <= 0: no countdown.
    void SetMsg(const String& Msg, const String& Caption = {}, int32_t AutoAnswerTime = -1,
                orvo::forms::Form* ParentForm = nullptr);
    void AutoAnswerTimeStart(int32_t AutoAnswerTime);

    orvo::forms::Ctl<orvo::forms::Image> Image1{this, u"Image1"};
    orvo::forms::Ctl<orvo::forms::Label> Label1{this, u"Label1"};
    orvo::forms::Ctl<orvo::forms::TextBox> Text1{this, u"Text1"};
    orvo::forms::Ctl<orvo::forms::SSCommand> CMD{this, u"CMD"};
    orvo::forms::Ctl<orvo::forms::Timer> AutoAnswer{this, u"AutoAnswer"};

    // The window's size as the sizing rules last set it (twips).
    const MessageSize& LastSize() const { return size_; }

protected:
    void Form_Resize() override;

private:
    void SizeToText();
    void PlaceButton();
    void CloseBox();
    MessageCountdown countdown_;
    MessageSize size_;
};

// Lines of text wrapped as a multi-line edit box widthPixels wide wraps it.
int WrappedLineCount(const String& text, const orvo::forms::StdFont& font, int widthPixels);

// Makes the error reporter show its boxes in frmMsg (the main window, once
// loaded, owns the message boxes; error boxes have no owner).
void InstallMessageBox();

}  // namespace orvoview
