/*
 * Describes the exam window as data: ExamWindowDesign returns one flat list of controls, each with
 * its maker, index, place, properties and the name of its container. The small helpers fill in
 * what tool buttons, separators, captions and labels have in common, and the kBoxes table yields
 * the text boxes of the exam tabs with their labels. ExamFieldBoxes ties the same text box indexes
 * to members of clsExam, so the two tables must be kept in step. Each container is added before
 * the controls that name it.
 */
#include "orvoview/exam/ExamWindowDesign.h"

#include "orvoview/controls/V3DLine.h"
#include "orvoview/controls/VAlbum.h"
#include "orvoview/controls/VPanel.h"
#include "platform/forms/CommandButton.h"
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

using namespace orvo::forms;

namespace {

constexpr double kFrameWidth = 4800, kFrameHeight = 4800;

// A text box of an exam tab with its label: one-line boxes have the label at
// their left, multi-line ones above them.
struct Box {
    // The index of the box within txtData, which is also its key in ExamFieldBoxes.
    int index;
    // Containers that belong to an array are named with their index, as in "fraData(0)"; positions
    // are counted from the container's own corner.
    const char16_t* container;
    double left, top, width, height;
    bool locked, multiLine;
    // The index within lblExam, which need not equal that of the box: txtData(29) has label 3 and
    // txtData(21) has label 0. With -1 the loop adds no label, and caption may be null.
    int label;
    const char16_t* caption;
};

// A box inside Frame2 is moved by that frame as well: txtData(17) has top 1680 in Frame2(2), which
// stands at 2745 in fraData(2), so it appears at 4425 there.
constexpr Box kBoxes[] = {
    {1, u"fraData(0)", 1275, 30, 1590, 315, true, false, 1, u"#1041"},
    {0, u"fraData(0)", 3225, 30, 1530, 315, true, false, -1, nullptr},  // its label is lblExam(2), right-aligned
    {4, u"fraData(0)", 1275, 420, 3480, 315, false, false, 4, u"#1042"},
    {29, u"fraData(0)", 1275, 810, 3480, 315, false, false, 3, u"#1043"},
    {5, u"fraData(0)", 1275, 1215, 3480, 315, false, false, 5, u"#1044"},
    {6, u"fraData(0)", 1275, 1620, 3480, 315, false, false, 6, u"#1045"},
    {7, u"fraData(0)", 1275, 2025, 3480, 315, false, false, 7, u"#1046"},
    {8, u"fraData(0)", 0, 2610, 4740, 475, true, true, 8, u"#1047"},
    {9, u"fraData(0)", 0, 3430, 4740, 1045, true, true, 9, u"#1048"},
    {10, u"Frame2(0)", 1275, 0, 3480, 315, true, false, 10, u"#1049"},
    {31, u"Frame2(0)", 1275, 390, 3480, 315, true, false, 31, u"#1758"},
    {11, u"fraData(1)", 0, 255, 4740, 2360, true, true, 11, u"#1050"},
    {12, u"fraData(1)", 0, 2910, 4740, 2360, true, true, 12, u"#1051"},
    {13, u"fraData(2)", 0, 1590, 4740, 600, false, true, 13, u"#1052"},
    {14, u"fraData(2)", 0, 2535, 4740, 600, false, true, 14, u"#1053"},
    {15, u"Frame2(2)", 0, 240, 4740, 915, false, true, 15, u"#1054"},
    {16, u"Frame2(2)", 1275, 1290, 3480, 315, false, false, 16, u"#1055"},
    {17, u"Frame2(2)", 1275, 1680, 3480, 315, false, false, 17, u"#1056"},
    {18, u"fraData(3)", 0, 255, 4740, 3600, false, true, 18, u"#1057"},
    {19, u"fraData(3)", 1275, 3960, 3480, 315, false, false, 19, u"#1058"},
    {20, u"fraData(3)", 1275, 4350, 3480, 315, false, false, 20, u"#1059"},
    {21, u"fraData(4)", 0, 255, 4740, 3600, true, true, 0, u"#4373"},
};

// Top and height are fixed so that a button fits the 570 high bar: 15 + 540 = 555. Visible is set
// only to hide a button; otherwise the control's own default holds.
ControlDesign Tool(const char16_t* name, int index, double left, double width, int kind, bool visible = true) {
    std::vector<Property> props{{u"PictureFrame", long(kind)}};
    if (!visible) props.push_back({u"Visible", false});
    return {name, &Make<SSRibbon>, index, left, 15, width, 540, props, u"SSPanel1"};
}

ControlDesign Separator(int index, double left, bool visible = true) {
    std::vector<Property> props;
    if (!visible) props.push_back({u"Visible", false});
    return {u"V3DLine1", &Make<V3DLine>, index, left, 30, 30, 510, props, u"SSPanel1"};
}

// Fits the 450 high caption bar: 45 + 345 = 390.
ControlDesign Caption(const char16_t* name, int index, double left, double width, bool visible = true) {
    std::vector<Property> props{{u"Alignment", long(ssLeftMiddle)}};
    if (!visible) props.push_back({u"Visible", false});
    return {name, &Make<SSPanel>, index, left, 45, width, 345, props, u"SSPanel2"};
}

ControlDesign ExamLabel(int index, const String& container, double left, double top, double width,
                        const char16_t* caption) {
    return {u"lblExam", &Make<Label>, index, left, top, width, 255, {{u"Caption", caption}}, container};
}

}  // namespace

// The list is built at the first call and lives as long as the program, so callers may keep the
// reference. It has one entry for each row of kBoxes; a box added there without an entry here has
// no exam field to show. The entries marked true are the four dates, 4, 10, 17 and 20.
const std::vector<ExamFieldBox>& ExamFieldBoxes() {
    static const std::vector<ExamFieldBox> boxes{
        {1, &clsExam::ExamNumber, false},
        {0, &clsExam::AccessionNumber, false},
        {4, &clsExam::ExamDate, true},
        {29, &clsExam::UsersIDName, false},
        {5, &clsExam::Technician, false},
        {6, &clsExam::ExamType, false},
        {7, &clsExam::ExamDevice, false},
        {8, &clsExam::ExamNote, false},
        {9, &clsExam::Result, false},
        {10, &clsExam::ResultDate, true},
        {31, &clsExam::Typist, false},
        {11, &clsExam::CurrentDisease, false},
        {12, &clsExam::ExamStatus, false},
        {13, &clsExam::SentFrom, false},
        {14, &clsExam::ClinicalDiagnosis, false},
        {15, &clsExam::PreceedingExams, false},
        {16, &clsExam::SFDoctor, false},
        {17, &clsExam::SFDate, true},
        // The exam file carries the second opinion; its tab shows it.
        {18, &clsExam::SecondOpinion, false},
        {19, &clsExam::SODoctor, false},
        {20, &clsExam::SODate, true},
        {21, &clsExam::addendum, false},
    };
    return boxes;
}

FormDesign ExamWindowDesign() {
    FormDesign d{u"frmExam",
                 10000,
                 8000,
                 {{u"BorderStyle", vbBSNone}, {u"ControlBox", false}, {u"MDIChild", true}, {u"Caption", u""}},
                 {}};
    // A reference into d, so that what is added below is part of the returned design.
    auto& c = d.controls;
    // The tool bar.
    c.push_back({u"SSPanel1", &Make<SSPanel>, -1, 0, 0, 10000, 570, {{u"Align", long(vbAlignTop)}}, {}});
    // Neighbouring buttons touch: this one ends at 75 + 720 = 795, where the next begins. A change
    // of width therefore moves those to its right.
    c.push_back(Tool(u"pbMainTool", 2, 75, 720, 8));
    c.push_back(Tool(u"pbMainTool2", 5, 795, 780, 10));
    c.push_back(Separator(1, 1635));
    c.push_back(Separator(2, 2535));
    c.push_back(Tool(u"pbMainTool", 0, 1710, 2250, 8));
    c.push_back(Separator(0, 4905));
    c.push_back(Separator(100, 7770));
    c.push_back(Tool(u"pbMainTool", 100, 7830, 990, 25));
    c.push_back(Tool(u"pbMainTool", 101, 8820, 630, 4));
    c.push_back(Tool(u"pbMainTool", 102, 9450, 180, 40));
    // The caption bar.
    c.push_back({u"SSPanel2", &Make<SSPanel>, -1, 0, 570, 10000, 450, {{u"Align", long(vbAlignTop)}}, {}});
    c.push_back(Caption(u"panCaption", 0, 45, 5475));
    c.push_back(Caption(u"panCaption", 1, 4830, 3045));
    c.push_back(Caption(u"panCaption", 3, 8055, 1335));
    // Starts hidden, and begins just past the form's design width of 10000.
    c.push_back(Caption(u"panCapStatus", 1, 10005, 930, false));
    // The exam tabs, one borderless frame each (frames 1 to 3 disabled).
    c.push_back({u"TabStrip1", &Make<TabStrip>, -1, 90, 1080, 5025, 5250, {}, {}});
    // The five frames share one place and start hidden, so a tab comes into view by showing its
    // own frame.
    for (int i = 0; i <= 4; ++i) {
        std::vector<Property> props{{u"BorderStyle", 0L}, {u"Visible", false}};
        if (i >= 1 && i <= 3) props.push_back({u"Enabled", false});
        c.push_back({u"fraData", &Make<Frame>, i, 240, 1530, kFrameWidth, kFrameHeight, props, {}});
    }
    // Stands right below txtData(9), which ends at 3430 + 1045 = 4475.
    c.push_back({u"Frame2", &Make<Frame>, 0, 0, 4575, 4800, 765, {{u"BorderStyle", 0L}}, u"fraData(0)"});
    c.push_back({u"Frame2", &Make<Frame>, 2, 0, 2745, 4800, 2010, {{u"BorderStyle", 0L}}, u"fraData(2)"});
    // Added by hand because it stands beside txtData(0) in the middle of the row: it ends at 2250
    // + 945 = 3195, 30 before the box.
    c.push_back(
        {u"lblExam", &Make<Label>, 2, 2250, 90, 945, 285, {{u"Caption", u"#4537"}, {u"Alignment", 1L}}, u"fraData(0)"});
    for (const Box& b : kBoxes) {
        std::vector<Property> props;
        // This assignment replaces the whole list, so Locked must be added after it.
        if (b.multiLine) props = {{u"MultiLine", true}, {u"ScrollBars", long(vbVertical)}};
        if (b.locked) props.push_back({u"Locked", true});
        if (b.label >= 0) {
            // A label above its box is 255 high and ends where the box begins: txtData(13) at 1590
            // has its label at 1335. For txtData(15) at 240 the result would be -15, so it is held
            // at 0. A label at the left ends at 1215, 60 before the box at 1275, and sits 45 lower
            // to line up with the text.
            if (b.multiLine)
                c.push_back(ExamLabel(b.label, b.container, 0, std::max(0.0, b.top - 255), 4740, b.caption));
            else c.push_back(ExamLabel(b.label, b.container, 0, b.top + 45, 1215, b.caption));
        }
        c.push_back({u"txtData", &Make<TextBox>, b.index, b.left, b.top, b.width, b.height, props, b.container});
    }
    c.push_back(ExamLabel(33, u"fraData(2)", 0, 0, 4740, u"#1837"));
    c.push_back({u"lstData", &Make<ListBox>, 33, 0, 255, 4740, 255, {{u"Sorted", true}}, u"fraData(2)"});
    // Label 21 belongs to the list lstData(0), not to txtData(21).
    c.push_back(ExamLabel(21, u"fraData(2)", 0, 555, 4740, u"#4738"));
    // Sorted, so an entry's position does not tell when it was added.
    c.push_back({u"lstData", &Make<ListBox>, 0, 0, 810, 4740, 450, {{u"Sorted", true}}, u"fraData(2)"});
    // Below txtData(21), which ends at 255 + 3600 = 3855.
    c.push_back({u"Command1", &Make<CommandButton>, -1, 0, 4005, 1800, 375, {{u"Caption", u"#4696"}}, u"fraData(4)"});
    // The two small buttons beside the results (they only spring back; their pictures come at load).
    c.push_back({u"panDiag", &Make<SSPanel>, 0, 3880, 3165, 375, 270, {}, u"fraData(0)"});
    c.push_back({u"ribDiag",
                 &Make<SSRibbon>,
                 0,
                 0,
                 0,
                 180,
                 270,
                 {{u"ToolTipText", u"#1437"}, {u"PictureFrame", 0L}},
                 u"panDiag(0)"});
    c.push_back({u"ribDiag",
                 &Make<SSRibbon>,
                 8,
                 195,
                 0,
                 180,
                 270,
                 {{u"ToolTipText", u"#1697"}, {u"PictureFrame", 0L}},
                 u"panDiag(0)"});
    // The album in its frame.
    c.push_back({u"VPanel1", &Make<VPanel>, -1, 5310, 1080, 3660, 4605, {}, {}});
    // The album is placed on the form, not in VPanel1, and leaves a rim of 30 on each side of it.
    // Whoever moves or resizes one must do the same to the other.
    c.push_back({u"VAlbum1", &Make<VAlbum>, -1, 5340, 1110, 3600, 4545, {}, {}});
    // The image tabs: the focused image's data, and the multimedia files.
    c.push_back({u"TabStrip3", &Make<TabStrip>, -1, 5250, 6000, 4635, 1830, {}, {}});
    c.push_back(
        {u"fraImageData", &Make<Frame>, -1, 5265, 6360, 4600, 1450, {{u"BorderStyle", 0L}, {u"Enabled", false}}, {}});
    c.push_back({u"lblImage", &Make<Label>, 2, 90, 165, 1920, 240, {{u"Caption", u"#1154"}}, u"fraImageData"});
    c.push_back({u"txtImage", &Make<TextBox>, 2, 90, 405, 1920, 330, {{u"Locked", true}}, u"fraImageData"});
    c.push_back({u"lblImage", &Make<Label>, 3, 2145, 150, 2190, 240, {{u"Caption", u"#1155"}}, u"fraImageData"});
    c.push_back({u"txtImage",
                 &Make<TextBox>,
                 3,
                 2145,
                 390,
                 2190,
                 960,
                 {{u"MultiLine", true}, {u"ScrollBars", long(vbVertical)}, {u"Locked", true}},
                 u"fraImageData"});
    c.push_back({u"lblImage", &Make<Label>, 0, 75, 810, 2000, 240, {{u"Caption", u"#1156"}}, u"fraImageData"});
    c.push_back({u"lblNoOfImage", &Make<Label>, -1, 75, 1050, 1905, 285, {{u"BorderStyle", 1L}}, u"fraImageData"});
    // Covers nearly the same area as fraImageData and starts hidden, so only one of the two should
    // be visible at a time.
    c.push_back({u"LVMultimedia",
                 &Make<ListView>,
                 -1,
                 5295,
                 6420,
                 4575,
                 1350,
                 {{u"View", long(lvwReport)}, {u"Visible", false}, {u"HideSelection", false}},
                 {}});
    // The custom-report menu (hidden; popped up under its button).
    c.push_back({u"mnuCRMain", &Make<Menu>, -1, 0, 0, 0, 0, {{u"Caption", u"mnuCRMain"}, {u"Visible", false}}, u""});
    // Index 0 makes this the first item of an array under mnuCRMain.
    c.push_back({u"mnuCR", &Make<Menu>, 0, 0, 0, 0, 0, {{u"Caption", u""}}, u"mnuCRMain"});
    return d;
}

}  // namespace orvoview
