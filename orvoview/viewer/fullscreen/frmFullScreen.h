// The full-screen form: a borderless black window over one monitor showing
// one image at a time in an imaging control, with the frame slider of a
// multi-frame image at the bottom right, the media player for video, and the
// magnifying glass. Its behaviour is FullScreenViewer's; this form binds it
// to the forms runtime's controls and the control's events.
#pragma once

#include <memory>

#include "orvoview/exam/ExamCommands.h"
#include "platform/forms/ControlRef.h"
#include "platform/forms/Form.h"
#include "platform/forms/Menu.h"
#include "platform/forms/OleControl.h"

namespace orvoview::viewer {

class FullScreenViewer;

class frmFullScreen : public orvo::forms::Form {
public:
    frmFullScreen();
    ~frmFullScreen() override;

    // cdFolder: media files must lie inside it.
    void ShowMe(const clsImages& images, int32_t n, bool showTopText, const String& cdFolder);
    FullScreenViewer& Viewer();

    orvo::forms::Ctl<orvo::forms::OleControl> VImage1{this, u"VImage1"};
    orvo::forms::Ctl<orvo::forms::OleControl> MagnGlass{this, u"MagnGlass"};
    orvo::forms::ControlArray<orvo::forms::Menu> mnuZoomSub{this, u"mnuZoomSub"};
    orvo::forms::ControlArray<orvo::forms::Menu> mnuZoomSubZoom{this, u"mnuZoomSubZoom"};
    orvo::forms::ControlArray<orvo::forms::Menu> mnuMagGlass{this, u"mnuMagGlass"};
    orvo::forms::ControlArray<orvo::forms::Menu> mnuLevelWidth{this, u"mnuLevelWidth"};

protected:
    void Form_Load() override;
    void Form_Resize() override;
    void Form_KeyDown(int16_t& KeyCode, int16_t Shift) override;
    void Form_KeyUp(int16_t& KeyCode, int16_t Shift) override;
    void Form_DblClick() override;
    void Form_QueryUnload(int16_t& Cancel, int16_t UnloadMode) override;
    void Form_Unload(int16_t& Cancel) override;

private:
    struct Parts;
    void ImageEvent(DISPID id, DISPPARAMS& p);
    void Popup(int32_t button);  // marks the image popup; the right button opens it
    void PlayerPopup(int16_t button);
    void ChangeAviSize(int32_t item);
    void ShowProperties();  // the image-information window for the image shown, modal
    void PlaceMediaPlayer();
    std::unique_ptr<Parts> a_;
};

// Opens a full-screen form on the exam window's images (its overlay layout and
// header included); media files must lie inside cdFolder.
void OpenFullScreenViewer(const ViewerArguments& args, bool showTopText, const String& cdFolder);

// The exam window's launcher that opens the full-screen form (and leaves
// viewer windows to the launcher it wraps). Set it with SetExamViewers.
class FullScreenLauncher : public ViewerLauncher {
public:
    // others: where OpenViewer and CloseViewers go; cdFolder: the CD's folder.
    FullScreenLauncher(ViewerLauncher& others, std::function<String()> cdFolder);
    void OpenViewer(const ViewerArguments& args) override { others_.OpenViewer(args); }
    void CloseViewers() override { others_.CloseViewers(); }
    void OpenFullScreen(const ViewerArguments& args, bool showTopText) override;

private:
    ViewerLauncher& others_;
    std::function<String()> cdFolder_;
};

}  // namespace orvoview::viewer
