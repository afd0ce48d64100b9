// The exam window: one exam file of the CD with its data on five tabs, its
// images in the thumbnail album, its multimedia files in a list, and a tool
// bar that opens the viewer, the PDF report, the custom reports and the help.
// One window, a child of the main window filling its client area. Opening,
// reading and the report check are ExamOpening; the commands ExamCommands.
#pragma once

#include <cstdint>
#include <memory>

#include "orvoview/controls/V3DLine.h"
#include "orvoview/controls/VAlbum.h"
#include "orvoview/controls/VPanel.h"
#include "orvoview/core/clsCommonDialog.h"
#include "orvoview/exam/ExamCommands.h"
#include "orvoview/exam/ExamOpening.h"
#include "platform/forms/CommandButton.h"
#include "platform/forms/ControlRef.h"
#include "platform/forms/Frame.h"
#include "platform/forms/Label.h"
#include "platform/forms/ListBox.h"
#include "platform/forms/ListView.h"
#include "platform/forms/Menu.h"
#include "platform/forms/SSPanel.h"
#include "platform/forms/SSRibbon.h"
#include "platform/forms/TabStrip.h"
#include "platform/forms/TextBox.h"

namespace orvoview {

// The name the export dialog offers for an image record: its file's name. A
// video's frame is written as an image, never as a video, so a video's name
// offers the first image type instead (".bmp").
String ExportFileName(const clsImage& image);

class frmExam : public orvo::forms::Form {
public:
    frmExam();
    ~frmExam() override;

    // Shows the window and the exam in FileName (full path); the same path
    // again reads nothing. patExamID is accepted and not used.
    void ShowMe(const String& FileName, int32_t patExamID = 0);
    // The full-screen view's way back: focus the image in the album.
    void SelectOneImage(int32_t ExamID, int32_t ImageID);
    void LoadCustomReports();
    // A tool button's command by its kind and index.
    void ToolCommand(int kind, int index);
    // The exam record in the fields, then the department caption placed.
    void ShowExamFields(const clsExam& exam);
    void PlaceDepartmentCaption();
    // The album's export command on its focused image.
    void ExportFocusedImage();

    clsImages& mImages() { return opening_->Images(); }
    const TopTextLayout& mTTColl() const { return opening_->Layout(); }
    clsExam& Exam() { return opening_->Exam(); }
    const String& CurrentPath() const { return opening_->CurrentPath(); }
    int32_t ExamReads() const { return opening_->Reads(); }
    clsImages& Multimedia() { return opening_->Multimedia(); }

    // Where exams come from (the program's by default) and the desktop's
    // handler for reports and media. Both owned by the caller.
    void UseSources(ExamSources* sources);
    void UseDesktop(DesktopHandler* desktop);

    orvo::forms::Ctl<orvo::forms::SSPanel> SSPanel1{this, u"SSPanel1"};
    orvo::forms::Ctl<orvo::forms::SSPanel> SSPanel2{this, u"SSPanel2"};
    orvo::forms::ControlArray<orvo::forms::SSRibbon> pbMainTool{this, u"pbMainTool"};
    orvo::forms::ControlArray<orvo::forms::SSRibbon> pbMainTool2{this, u"pbMainTool2"};
    orvo::forms::ControlArray<V3DLine> V3DLine1{this, u"V3DLine1"};
    orvo::forms::ControlArray<orvo::forms::SSPanel> panCaption{this, u"panCaption"};
    orvo::forms::ControlArray<orvo::forms::SSPanel> panCapStatus{this, u"panCapStatus"};
    orvo::forms::Ctl<orvo::forms::TabStrip> TabStrip1{this, u"TabStrip1"};
    orvo::forms::ControlArray<orvo::forms::Frame> fraData{this, u"fraData"};
    orvo::forms::ControlArray<orvo::forms::Frame> Frame2{this, u"Frame2"};
    orvo::forms::ControlArray<orvo::forms::TextBox> txtData{this, u"txtData"};
    orvo::forms::ControlArray<orvo::forms::Label> lblExam{this, u"lblExam"};
    orvo::forms::ControlArray<orvo::forms::ListBox> lstData{this, u"lstData"};
    orvo::forms::Ctl<orvo::forms::CommandButton> Command1{this, u"Command1"};
    orvo::forms::ControlArray<orvo::forms::SSPanel> panDiag{this, u"panDiag"};
    orvo::forms::ControlArray<orvo::forms::SSRibbon> ribDiag{this, u"ribDiag"};
    orvo::forms::Ctl<VPanel> VPanel1{this, u"VPanel1"};
    orvo::forms::Ctl<VAlbum> VAlbum1{this, u"VAlbum1"};
    orvo::forms::Ctl<orvo::forms::TabStrip> TabStrip3{this, u"TabStrip3"};
    orvo::forms::Ctl<orvo::forms::Frame> fraImageData{this, u"fraImageData"};
    orvo::forms::ControlArray<orvo::forms::TextBox> txtImage{this, u"txtImage"};
    orvo::forms::ControlArray<orvo::forms::Label> lblImage{this, u"lblImage"};
    orvo::forms::Ctl<orvo::forms::Label> lblNoOfImage{this, u"lblNoOfImage"};
    orvo::forms::Ctl<orvo::forms::ListView> LVMultimedia{this, u"LVMultimedia"};
    orvo::forms::Ctl<orvo::forms::Menu> mnuCRMain{this, u"mnuCRMain"};
    orvo::forms::ControlArray<orvo::forms::Menu> mnuCR{this, u"mnuCR"};

protected:
    void Form_Load() override;
    void Form_Resize() override;
    void Form_Unload(int16_t& Cancel) override;

    // The save dialog of the export (true: confirmed, FileName chosen).
    virtual bool AskExportFile(clsCommonDialog& dialog) { return dialog.ShowSave(); }
    // The custom-report menu under the button, at x, y of this window.
    virtual void PopupCustomReports(float x, float y);

private:
    class Window;
    class Slots;
    void WireAlbum();
    void ExamTabClick();
    void ImageTabClick();
    void AlbumCurrentChange(int32_t focus);
    void AlbumDblClick(int32_t focus);
    void MultimediaDblClick();

    std::unique_ptr<Slots> slots_;
    std::unique_ptr<Window> window_;
    // Shared: an opening or a command running under the window's unload (its
    // error box open) keeps the one it runs in; the unload makes new ones.
    std::shared_ptr<ExamOpening> opening_;
    std::shared_ptr<ExamCommands> commands_;
    int examTab_ = 0;
    int imageTab_ = 0;
    bool toolBusy_ = false;   // pbMainTool group
    bool tool2Busy_ = false;  // pbMainTool2 group
};

// The program's exam window (the default instance) becomes where the main
// window and the exam list open exams; RemoveExamWindow undoes it and lets
// the window go (at shutdown).
void InstallExamWindow();
void RemoveExamWindow();

}  // namespace orvoview
