// The exam list: a child window of the main window showing the exams of one
// folder in a grid (one row per exam file the CD index names and the reader
// accepts), the selected row's patient in detail fields, and a tool bar to
// move the selection and get help. A double click opens the exam.
#pragma once

#include <memory>

#include "orvoview/controls/V3DLine.h"
#include "orvoview/cd/ExamList.h"
#include "orvoview/exam/clsIO.h"
#include "orvoview/records/ProgramWindows.h"
#include "platform/forms/ControlRef.h"
#include "platform/forms/FlexGrid.h"
#include "platform/forms/Frame.h"
#include "platform/forms/Label.h"
#include "platform/forms/SSPanel.h"
#include "platform/forms/SSRibbon.h"
#include "platform/forms/TabStrip.h"
#include "platform/forms/TextBox.h"

namespace orvoview {

class frmPatient : public orvo::forms::Form, public PatientListWindow {
public:
    frmPatient();
    ~frmPatient() override;

    // Reads folder's list when folder is not empty; then shows the window in front.
    void ShowMe(const String& folder);
    void AddOrvoFile(const String& name);
    void LoadFolder(const String& folder);
    void ClearGrid();
    void SelectWholeRow();
    void ShowSelectedExam();
    void ToolCommand(int command, int index);
    void ArrangeListTab();

    bool ListLoaded() const override { return Loaded(); }
    clsPatient& cPatient() override;
    const String& mPath() const override { return list_.mPath; }
    const String& pIniFile() const override { return list_.pIniFile; }
    String pFileName;
    bool pVisible = false;
    int32_t mExamID = 0;
    bool pInRequest = false;

    orvo::forms::Ctl<orvo::forms::SSPanel> SSPanel1{this, u"SSPanel1"};
    orvo::forms::Ctl<orvo::forms::SSPanel> SSPanel2{this, u"SSPanel2"};
    orvo::forms::ControlArray<orvo::forms::SSRibbon> pbMainTool{this, u"pbMainTool"};
    orvo::forms::ControlArray<V3DLine> V3DLine1{this, u"V3DLine1"};
    orvo::forms::ControlArray<orvo::forms::SSPanel> panCaption{this, u"panCaption"};
    orvo::forms::Ctl<orvo::forms::TabStrip> TabStrip3{this, u"TabStrip3"};
    orvo::forms::Ctl<orvo::forms::TabStrip> TabStrip1{this, u"TabStrip1"};
    orvo::forms::ControlArray<orvo::forms::Frame> Frame1{this, u"Frame1"};
    orvo::forms::ControlArray<orvo::forms::Label> lblLabels{this, u"lblLabels"};
    orvo::forms::ControlArray<orvo::forms::TextBox> txtFields{this, u"txtFields"};
    orvo::forms::Ctl<orvo::forms::FlexGrid> Grid1{this, u"Grid1"};

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Resize() override;
    void Form_Unload(int16_t& Cancel) override;

private:
    class ListHost;
    void AddRow(const ExamRow& row);
    void FitColumns();

    std::unique_ptr<ListHost> host_;
    ExamList list_;
    std::unique_ptr<clsPatient> patient_;
    bool firstRowFree_ = true;
    bool commandRunning_ = false;
};

}  // namespace orvoview
