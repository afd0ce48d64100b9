/*
 * Shows a folder's exams in a grid and keeps the detail fields, the patient record and the file
 * name in step with the selected row. ExamList reads the folder and calls back through ListHost
 * for messages, checksums, patient data, progress and new rows. Selecting a row, by mouse, tool
 * button or after a load, ends in ShowSelectedExam, whose pFileName is what a double click opens.
 * A load must clear the grid first, since ClearGrid also tells AddRow to reuse the blank first
 * row.
 */
#include "orvoview/main/frmPatient.h"

#include <algorithm>

#include "orvoview/controls/ControlTexts.h"
#include "orvoview/core/clsCRC.h"
#include "orvoview/core/mdlClassTools.h"
#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "orvoview/core/mdlMain.h"
#include "orvoview/core/mdlResStringsFun.h"
#include "orvoview/exam/ExamWindowRequest.h"
#include "orvoview/exam/ProgramExamHost.h"
#include "orvoview/exam/VImageServices.h"
#include "orvoview/exam/frmProgress.h"
#include "platform/forms/Screen.h"
#include "platform/win32/winuser.h"

namespace orvoview {

using namespace orvo::forms;

namespace {

constexpr OLE_COLOR kCaptionBack = 7366760;  // &H706868
constexpr long kLastColumn = kExamColumns - 1;

// The grid's columns: header text number (0: none) and width in twips.
struct Column {
    int32_t text;
    long width;
};
// Columns 1 to 9 must stay in the order of kFields, because ShowSelectedExam copies column i into
// field i. Width 0 hides a column that still carries data: column 0 holds the file name and
// columns 7 to 9 feed detail fields.
constexpr Column kColumns[kExamColumns] = {{0, 0},       {1007, 1300}, {1077, 1900}, {1008, 1300}, {1009, 1300},
                                           {1012, 900},  {1010, 900},  {1003, 0},    {1004, 0},    {1011, 0},
                                           {1041, 1200}, {1042, 1800}, {1045, 1500}, {0, 0},       {4670, 0}};

// Detail field i (1 to 9): label text, label top, box top, box width.
struct Field {
    int32_t text;
    double labelTop, boxTop, boxWidth;
};
// Entry 0 is a placeholder so that the index equals the control index, which starts at 1.
constexpr Field kFields[10] = {{},
                               {1007, 135, 90, 3480},
                               {1077, 510, 480, 3480},
                               {1008, 900, 870, 3480},
                               {1009, 1290, 1260, 3480},
                               {1012, 1680, 1650, 795},
                               {1010, 2070, 2040, 3480},
                               {1003, 2460, 2430, 3480},
                               {1004, 2850, 2820, 3480},
                               {1011, 3240, 3480, 4740}};

// The tool bar's buttons; the face is also the command (ToolCommand).
struct ToolButton {
    int index;
    double left, width;
    ButtonFrame face;
    bool visible;
};
// Indexes 101 and 102 must stay neighbours: the mouse handlers and ToolCommand find the other half
// of the split Help button by adding or subtracting 1.
constexpr ToolButton kTools[] = {
    {7, 75, 810, kFaceFirst2, true},      {8, 885, 810, kFacePrevious2, true}, {9, 1695, 810, kFaceNext2, true},
    {10, 2505, 810, kFaceLast2, true},    {103, 3045, 720, kFaceFind, false},  {1, 3855, 990, kFaceNext, true},
    {100, 9180, 990, kFaceRefresh, true}, {101, 10140, 630, kFaceHelp, true},  {102, 10770, 180, kFaceSplitArrow, true},
};

ControlDesign Tool(const ToolButton& t) {
    std::vector<Property> props{{u"PictureFrame", long(t.face)}};
    if (!t.visible) props.push_back({u"Visible", false});
    return {u"pbMainTool", &Make<SSRibbon>, t.index, t.left, 15, t.width, 540, props, u"SSPanel1"};
}

FormDesign PatientDesign() {
    FormDesign d{u"frmPatient",
                 13455,
                 7245,
                 {{u"BorderStyle", vbBSNone}, {u"ControlBox", false}, {u"MDIChild", true}, {u"Caption", u""}},
                 {}};
    auto& c = d.controls;
    c.push_back({u"SSPanel1", &Make<SSPanel>, -1, 0, 0, 13455, 570, {{u"Align", long(vbAlignTop)}}, {}});
    c.push_back({u"SSPanel2", &Make<SSPanel>, -1, 0, 570, 13455, 450, {{u"Align", long(vbAlignTop)}}, {}});
    for (const ToolButton& t : kTools) c.push_back(Tool(t));
    c.push_back({u"V3DLine1", &Make<V3DLine>, 0, 9120, 30, 30, 510, {}, u"SSPanel1"});
    c.push_back({u"V3DLine1", &Make<V3DLine>, 1, 3360, 30, 30, 510, {{u"Visible", false}}, u"SSPanel1"});
    c.push_back({u"V3DLine1", &Make<V3DLine>, 2, 3795, 30, 30, 510, {}, u"SSPanel1"});
    c.push_back({u"panCaption", &Make<SSPanel>, 0, 45, 45, 13350, 345, {{u"Alignment", 1L}}, u"SSPanel2"});
    c.push_back({u"panCaption", &Make<SSPanel>, 1, 9255, 45, 3900, 345, {}, u"SSPanel2"});
    c.push_back({u"TabStrip3", &Make<TabStrip>, -1, 90, 1080, 5025, 6100, {}, {}});
    c.push_back({u"TabStrip1", &Make<TabStrip>, -1, 5220, 1080, 8175, 6100, {}, {}});
    c.push_back({u"Frame1", &Make<Frame>, 1, 240, 1470, 4800, 5000, {{u"BorderStyle", 0L}}, {}});
    for (int i = 1; i <= 9; ++i) {
        const Field& f = kFields[i];
        c.push_back({u"lblLabels", &Make<Label>, i, 0, f.labelTop, 1215, 255, {}, u"Frame1(1)"});
        std::vector<Property> box{{u"Locked", true}};
        // Field 9 replaces the whole property list, so Locked has to be repeated. Its box starts
        // at the left edge below its label and is 1200 high, while the others stand to the right
        // of theirs.
        if (i == 9) box = {{u"MultiLine", true}, {u"ScrollBars", 2L}, {u"Locked", true}};
        c.push_back({u"txtFields", &Make<TextBox>, i, i == 9 ? 0.0 : 1275.0, f.boxTop, f.boxWidth,
                     i == 9 ? 1200.0 : 315.0, box, u"Frame1(1)"});
    }
    c.push_back({u"Grid1", &Make<FlexGrid>, -1, 5250, 1500, 8100, 5500, {}, {}});
    return d;
}

// Lives as long as one reading run: the constructor opens the progress window and the destructor
// closes it, so the window also goes away when the reading stops early.
class WindowProgress final : public ExamListProgress {
public:
    explicit WindowProgress(int32_t max) : window_(New<frmProgress>()) {
        window_->ShowMe(TextById(1670), max, 0, MainWindow(), {}, {});
    }
    ~WindowProgress() override {
        // The window may already be gone, for instance when it was closed during the reading.
        if (window_->Loaded()) window_->Unload();
    }
    bool Next(const String& name, const String& folder) override {
        // Pending events run first, so that a click on Cancel is seen by the test below before the
        // next file is started. False tells the reader to stop; a closed window counts as
        // cancelled.
        DoEvents();
        if (window_->Cancel || !window_->Loaded()) return false;
        window_->ProgressBarValue(window_->ProgressBarValue() + 1);
        window_->ProgressCaption(name, folder);
        window_->Refresh();
        return true;
    }

private:
    std::shared_ptr<frmProgress> window_;
};

}  // namespace

// Answers the calls of ExamList on behalf of the form. The form owns this object, so the reference
// back to it stays valid for the object's life.
class frmPatient::ListHost final : public ExamListHost {
public:
    explicit ListHost(frmPatient& form) : form_(form) {}
    void ShowMessage(int32_t textId) override { ShowMessageBox(TextById(textId), {}); }
    // The namespace is needed: the plain name would find this method and call itself without end.
    void ShowError(const String& text) override { orvoview::ShowError(text); }
    void Busy(bool on) override {
        Trap([&] { SetBusyPointer(form_, on); });
    }
    std::optional<int32_t> FileCrc(const String& path) override { return crc_.CalculateLargeFile(path, false); }
    bool ReadPatient(const String& path, clsPatient& patient) override {
        // Made at the first exam file and kept for the following ones, so a list without readable
        // files never builds a reader.
        if (!reader_) reader_ = std::make_unique<clsIO>(examHost_);
        // The host knows the file only for the duration of the read; afterwards the name is
        // emptied again.
        examHost_.SetCurrentFile(path);
        const bool read = reader_->ReadPatient(path, patient);
        examHost_.SetCurrentFile({});
        return read;
    }
    std::unique_ptr<ExamListProgress> OpenProgress(int32_t max) override {
        return std::make_unique<WindowProgress>(max);
    }
    void AddRow(const ExamRow& row) override { form_.AddRow(row); }

private:
    frmPatient& form_;
    clsCRC crc_;
    LazyImageServices images_;
    // Declaration order matters here: images_ must exist before examHost_ takes it, and reader_,
    // which is built on examHost_, comes last so that it is destroyed first.
    ProgramExamHost examHost_{images_};
    std::unique_ptr<clsIO> reader_;
};

// list_ is bound to *host_, so host_ has to stay declared before list_ in the class; members are
// initialised in declaration order.
frmPatient::frmPatient() : Form(PatientDesign()), host_(std::make_unique<ListHost>(*this)), list_(*host_) {
    // Looks the instance up on every call, so callers get null while there is no list window.
    SetPatientListFinder([]() -> PatientListWindow* { return DefaultInstance<frmPatient>().get(); });
    Grid1.On(&FlexGrid::DblClick, [this] { OpenExamWindow(pFileName, mExamID); });
    Grid1.On(&FlexGrid::SelChange, [this] {
        FlexGrid& g = *Grid1;
        // Keeps the selection to a single row: dragging from row 3 to row 5 sets RowSel back to 3.
        if (g.RowSel() != g.Row()) g.RowSel(g.Row());
        ShowSelectedExam();
        g.HighLight(flexHighlightAlways);
    });
    Grid1.On(&FlexGrid::MouseUp, [this](int16_t, int16_t, float, float) {
        if (Grid1->HighLight() != flexHighlightAlways) Grid1->HighLight(flexHighlightAlways);
    });
    pbMainTool.On(&SSRibbon::Click, [this](int index) {
        // Drops a click that arrives while a command is still running, including one that
        // releasing the button below might raise.
        if (commandRunning_) return;
        commandRunning_ = true;
        Trap([&] { ToolCommand(pbMainTool(index).PictureFrame(), index); });
        Trap([&] { pbMainTool(index).Value(false); });
        commandRunning_ = false;
    });
    // The Help button and its arrow act as one split button.
    pbMainTool.On(&SSRibbon::MouseDown, [this](int index, int16_t, int16_t, float, float) {
        if (index <= 100) return;
        // 101 gives 102 and 102 gives 101, so pressing either half changes the look of the other
        // too. Buttons up to 100 stand alone.
        const int partner = index == 101 ? 102 : index - 1;
        if (pbMainTool.Exists(partner)) pbMainTool(partner).Look(2);
    });
    pbMainTool.On(&SSRibbon::MouseUp, [this](int index, int16_t, int16_t, float, float) {
        if (index <= 100) return;
        const int partner = index == 101 ? 102 : index - 1;
        // While the arrow's Value is set, the partner keeps its pressed look; ToolCommand resets
        // it once the menu has been handled.
        if (pbMainTool.Exists(partner) && !(pbMainTool.Exists(102) && pbMainTool(102).Value()))
            pbMainTool(partner).Look(0);
    });
}

frmPatient::~frmPatient() = default;

clsPatient& frmPatient::cPatient() {
    // Created on first request and then reused, so references handed out stay valid while the form
    // exists.
    if (!patient_) patient_ = std::make_unique<clsPatient>();
    return *patient_;
}

void frmPatient::Form_Load() {
    Trap([&] {
        panCaption(0).BackColor(kCaptionBack);
        panCaption(1).BackColor(kCaptionBack);
        panCaption(0).ForeColor(0xFFFFFF);
    });
    Trap([&] {
        // The design leaves this button and its line visible; they are hidden here at each load.
        pbMainTool(1).Visible(false);
        V3DLine1(2).Visible(false);
        for (int i : V3DLine1.Indexes()) V3DLine1(i).Orientation(1);
    });
    pVisible = true;
    Trap([&] { LoadFormStrings(*this); });
    Trap([&] {
        for (int i = 1; i <= 9; ++i) lblLabels(i).Caption(TextById(kFields[i].text));
    });
    ClearGrid();
    Trap([&] { FillMainWindow(*this); });
    Trap([&] {
        Frame1(1).Visible(true);
        // The frame is a child of the form, not of the tab strip it lies over, so it must be
        // brought to the front to be seen.
        Frame1(1).ZOrder(0);
    });
    Trap([&] { pbMainTool(1).Caption(TextById(1226)); });
    Trap([&] {
        TabStrip& details = *TabStrip3;
        details.Tabs().Clear();
        details.Tabs().Add(0, u"default", TextById(1061));
        TabStrip& found = *TabStrip1;
        found.Tabs().Clear();
        found.Tabs().Add(0, u"all", TextById(4692));
    });
    Trap([&] {
        FlexGrid& g = *Grid1;
        g.Cols(kExamColumns);
        g.FixedCols(0);
        // In a FlexGrid format string a bar separates the columns and "<" aligns left, giving
        // "Filename|<A|<B" for headers A and B. A column without a text number gets an empty
        // header.
        String format = u"Filename";
        for (long col = 1; col < kExamColumns; ++col)
            format += u"|<" + (kColumns[col].text ? TextById(kColumns[col].text) : String());
        g.FormatString(format);
        // Set after the format string, which can bring column widths of its own in a FlexGrid.
        for (long col = 0; col < kExamColumns; ++col) g.ColWidth(col, kColumns[col].width);
        g.ColSel(kLastColumn);
    });
    Trap([&] {
        if (Tab* tab = TabStrip1->SelectedItem()) tab->Selected(true);
    });
}

void frmPatient::Form_Activate() {
    Trap([&] {
        // Tabs count from 1, so this is the first tab; the count is checked because activation may
        // find none.
        if (TabStrip3->Tabs().Count() > 0) TabStrip3->Tabs()(1).Selected(true);
    });
}

void frmPatient::Form_Resize() {
    if (Form* main = MainWindow(); main && main->WindowState() == vbMinimized) return;
    Trap([&] {
        SSPanel& bar = *SSPanel1;
        const float barWidth = bar.Width();
        SSRibbon &b100 = pbMainTool(100), &b101 = pbMainTool(101), &b102 = pbMainTool(102);
        // The right-hand buttons are placed from right to left, each from the one before. A bar
        // 13455 wide with a 180 wide arrow puts the arrow at 13215, Help (630) at 12585 and
        // Refresh (990) at 11595. On a bar of 8000 the arrow stops at 8490, which keeps the group
        // off the buttons at the left.
        b102.Left(std::max(8490.0f, barWidth - b102.Width() - 60));
        b101.Left(b102.Left() - b101.Width());
        b100.Left(b101.Left() - b100.Width());
        V3DLine1(0).Left(b100.Left() - 60);
        panCaption(0).Width(std::max(0.0f, barWidth - 105));
        panCaption(1).Left(barWidth - 300 - panCaption(1).Width());
    });
    Trap([&] {
        TabStrip& tabs = *TabStrip1;
        tabs.Width(std::max(150.0f, ScaleWidth() - tabs.Left() - 60));
        tabs.Height(std::max(300.0f, ScaleHeight() - tabs.Top() - 60));
        // Must follow the two lines above, because the grid is placed by the tab strip's client
        // area.
        ArrangeListTab();
    });
    Trap([&] {
        TabStrip& details = *TabStrip3;
        // Each height depends on the one before: the strip follows the window, the frame the
        // strip's client area, and the last field fills what is left of the frame. The minimum of
        // 100 keeps heights positive in a very low window.
        details.Height(std::max(100.0f, ScaleHeight() - details.Top() - 60));
        Frame1(1).Height(std::max(100.0f, details.ClientHeight() - 135));
        txtFields(9).Height(std::max(100.0f, Frame1(1).Height() - txtFields(9).Top()));
    });
}

void frmPatient::Form_Unload(int16_t&) {
    // Done at unload rather than in the destructor, since the default instance can keep the object
    // alive after its window has closed.
    list_.DeleteCopy();
    // Unpacked images and made thumbnails do not stay on the computer.
    EmptyImageRoot();
    pVisible = false;
}

void frmPatient::ArrangeListTab() {
    TabStrip& tabs = *TabStrip1;
    Grid1->Move(tabs.ClientLeft() + 30, tabs.ClientTop() + 60, std::max(300.0f, tabs.ClientWidth() - 60),
                std::max(300.0f, tabs.ClientHeight() - 90));
    FitColumns();
}

// The column widths suit narrower fonts than ours: a column whose texts do
// not fit takes what it needs of the room the grid has to spare at its
// right, so that no text is cut while there is room.
void frmPatient::FitColumns() {
    Trap([&] {
        FlexGrid& g = *Grid1;
        const float pixel = Screen().TwipsPerPixelX();
        const float padding = 8 * pixel;       // the cell's margins and its grid line
        // Columns are served from left to right until the spare room is used up. The table widths
        // add up to 12100, so a grid of 13000 at 15 twips per pixel has 600 to spare. If column 1
        // needs 1700 instead of 1300 it takes 400; column 2, needing 2300 instead of 1900, then
        // gets only 200.
        float spare = g.Width() - 20 * pixel;  // (the vertical scroll bar)
        for (const Column& c : kColumns) spare -= float(c.width);
        for (long col = 0; col < kExamColumns && col < g.Cols(); ++col) {
            // Starts from the table width, not the present one, so repeated calls do not add up.
            // Columns of width 0 are skipped below and stay hidden.
            float width = float(kColumns[col].width);
            if (width > 0 && spare > 0) {
                float need = 0;
                for (long r = 0; r < g.Rows(); ++r) need = std::max(need, TextWidth(g.TextMatrix(r, col)) + padding);
                const float more = std::min(spare, std::max(0.0f, need - width));
                width += more;
                spare -= more;
            }
            if (g.ColWidth(col) != long(width)) g.ColWidth(col, long(width));
        }
    });
}

void frmPatient::ShowMe(const String& folder) {
    // An empty folder keeps the rows as they are and only brings the window forward.
    if (!folder.empty()) LoadFolder(folder);
    Show();
    ZOrder(0);
}

void frmPatient::AddOrvoFile(const String& name) {
    ShowMe({});
    list_.AddOrvoToGrid(name);
    FitColumns();
    // AddRow makes an appended row the current one, so only the column is set here.
    Grid1->Col(1);
    SelectWholeRow();
}

void frmPatient::LoadFolder(const String& folder) {
    ClearGrid();
    list_.ReadExamList(folder);
    FitColumns();
    Trap([&] {
        // Appending leaves the last row current, so the selection is moved back to the first exam.
        // If the folder gave no rows, row 1 is blank and the details and file name become empty.
        Grid1->Row(1);
        Grid1->Col(1);
    });
    SelectWholeRow();
}

void frmPatient::ClearGrid() {
    firstRowFree_ = true;
    Trap([&] {
        FlexGrid& g = *Grid1;
        // Row 0 is the header and keeps its texts. Row 1 stays as a blank row, and firstRowFree_
        // records that it may be filled.
        g.Rows(2);
        // Uses the grid's own column count, as the first call comes from Form_Load before the
        // columns are set up.
        for (long col = 0; col < g.Cols(); ++col) g.TextMatrix(1, col, {});
        g.Col(0);
        g.ColSel(g.Cols() - 1);
        g.CellBackColor(vbWindowBackground);
    });
}

void frmPatient::AddRow(const ExamRow& row) {
    FlexGrid& g = *Grid1;
    long r = 1;
    // After a clear, the first exam goes into the blank row 1; the second raises Rows from 2 to 3
    // and goes into row 2, the third into row 3.
    if (firstRowFree_) {
        firstRowFree_ = false;
    } else {
        g.Rows(g.Rows() + 1);
        r = g.Rows() - 1;
        g.Row(r);
    }
    for (long col = 0; col < kExamColumns && col < g.Cols(); ++col) g.TextMatrix(r, col, row[size_t(col)]);
}

void frmPatient::SelectWholeRow() {
    // Extends the selection from the current column to the last one.
    Trap([&] { Grid1->ColSel(kLastColumn); });
    ShowSelectedExam();
}

void frmPatient::ShowSelectedExam() {
    Trap([&] {
        FlexGrid& g = *Grid1;
        const long r = g.Row();
        for (int i = 1; i <= 9; ++i) txtFields(i).Text(g.TextMatrix(r, i));
        panCaption(0).Caption(u" " + TextById(260) + u": " + txtFields(2).Text());
        // Reset with each selection; the row is identified by the file name from hidden column 0.
        mExamID = 0;
        pFileName = g.TextMatrix(r, 0);
        clsPatient& p = cPatient();
        // Only these three members follow the selection; the same patient object is reused from
        // row to row. The values come from the text boxes, so the boxes must be filled first.
        p.Code = txtFields(1).Text();
        p.sSex = txtFields(5).Text();
        p.sBirthDate = txtFields(3).Text();
        for (int i : {7, 8, 9, 10}) pbMainTool(i).Enabled(true);
        if (!g.RowIsVisible(r)) g.TopRow(r);
    });
}

// The command is the button's face number; index matters only for the split arrow. Cases that move
// the row break out to select it, the others return and leave the selection alone.
void frmPatient::ToolCommand(int command, int index) {
    FlexGrid& g = *Grid1;
    const long last = g.Rows() - 1;
    switch (command) {
    case kFaceHelp: HelpMenu(0, 1000); return;
    case kFaceFirst2: g.Row(1); break;
    // Row 1 is the lower limit, so the header row is never selected: from row 1 the result is
    // max(1, 0) = 1. Next is held at the last row in the same way.
    case kFacePrevious2: g.Row(std::max(1L, g.Row() - 1)); break;
    case kFaceNext2: g.Row(std::min(last, g.Row() + 1)); break;
    case kFaceLast2: g.Row(last); break;
    case kFaceSplitArrow: {
        SSRibbon& arrow = pbMainTool(index);
        // The arrow's position is relative to SSPanel1, which lies at the form's top left corner,
        // so it serves as a form position too. The menu opens at the button's lower edge.
        ShowHelpMenuAt(*this, arrow.Left(), arrow.Top() + arrow.Height());
        // Releases the look of the Help half, which MouseUp leaves alone while the arrow's Value
        // is set.
        if (pbMainTool.Exists(index - 1)) pbMainTool(index - 1).Look(0);
        return;
    }
    default: return;  // Find (hidden), Prefetch and Refresh do nothing here
    }
    SelectWholeRow();
}

}  // namespace orvoview
