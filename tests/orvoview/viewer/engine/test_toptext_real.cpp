// Attribute paths, orientation letters and the mammography label through the
// real imaging control (Kivra through COM, offscreen), checked against
// DCMTK's dcmdump on pydicom's files and on files DCMTK makes here.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QThread>
#include <QWidget>
#include <stdlib.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "viewer_support.h"
#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "orvoview/viewer/engine/AttributePath.h"
#include "orvoview/viewer/engine/OleCell.h"
#include "orvoview/viewer/engine/ViewerTopText.h"
#include "orvoview/viewer/engine/ViewerTopTextColl.h"
#include "orvoview/viewer/engine/frmView.h"
#include "platform/com/objbase.h"
#include "platform/forms/ControlRef.h"
#include "platform/forms/Form.h"
#include "platform/forms/Screen.h"
#include "platform/forms/core/Conversion.h"
#include "platform/forms/core/Strings.h"
#include "support/KivraScope.h"
#include "support/TempDir.h"
#include "toptext_support.h"

namespace {

namespace fs = std::filesystem;
using namespace toptext_test;
using orvoview::viewer::AttrText;
using orvoview::viewer::clsTopTextColl;
using orvoview::viewer::GetAttributeByPath;
using orvoview::viewer::GetFrameAttributeByPath;
using orvoview::viewer::OleCell;

const fs::path kFiles = "/usr/lib/python3/dist-packages/pydicom/data/test_files";

using viewer_test::Shell;

// The value dcmdump prints between [ and ] for the n-th element with the tag
// at any depth whose printed path (groups of the enclosing sequences) starts with `under`.
std::string Dumped(const fs::path& file, const std::string& tag, int n = 0, const std::string& under = {}) {
    // +P limits the output to the one tag, at any depth, and +p puts the path of the enclosing
    // sequences in front of each line.
    std::istringstream out(Shell("dcmdump -q +p +P '" + tag + "' '" + file.string() + "' 2>/dev/null"));
    for (std::string line; std::getline(out, line);) {
        // rfind from position 0 is a test for the start of the line. Lines that fail it do not use
        // up `n`, so n = 1 means the second match under that path.
        if (!under.empty() && line.rfind(under, 0) != 0) continue;
        if (n-- > 0) continue;
        const size_t open = line.find('['), close = line.find(']', open);
        // Elements printed without brackets, such as a UID shown by its name, end here. The two
        // marker texts keep a missing element apart from one without a bracketed value, and
        // neither equals an empty string.
        if (open == std::string::npos || close == std::string::npos) return "<no value>";
        return line.substr(open + 1, close - open - 1);
    }
    return "<absent>";
}

// Brings the tools' UTF-8 output into the UTF-16 string type of the viewer, so both sides can be
// compared directly.
String U(const std::string& s) { return orvo::forms::FromUtf8(s); }

// A real cell that also remembers its scout lines (the control has no reader for them).
struct RecordingCell : OleCell {
    using OleCell::OleCell;
    // Only the starting point is kept; that is what the tests check.
    struct Line {
        int32_t x, y;
        String label;
    };
    std::vector<Line> lines;
    // Records first and then passes the call on, so the control still draws the line.
    void AddScoutLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const String& label) override {
        lines.push_back({x1, y1, label});
        OleCell::AddScoutLine(x1, y1, x2, y2, label);
    }
    // Empties the list together with the control; otherwise `lines` would go on showing lines the
    // control no longer has.
    void RemoveAllScoutLine() override {
        lines.clear();
        OleCell::RemoveAllScoutLine();
    }
};

class RealTopText : public ::testing::Test {
protected:
    void SetUp() override {
        // Logs go into the test's own temporary folder. TearDown takes the setting back while that
        // folder still exists, since the members are destroyed only after it.
        orvoview::SetLogFolder(temp.Path().string());
        // Each check skips the test instead of failing it when the control, the sample files or a
        // DCMTK tool is absent. A skip here keeps the test body from running, while TearDown still
        // runs.
        if (!kivra.Registered()) GTEST_SKIP() << orvo_test::KivraScope::kNotBuilt;
        if (!fs::exists(kFiles / "CT_small.dcm")) GTEST_SKIP() << "pydicom's test files are not installed";
        for (const char* tool : {"dcmdump", "dump2dcm", "dcmodify"})
            if (Shell(std::string("command -v ") + tool).empty())
                GTEST_SKIP() << "DCMTK's " << tool << " is not installed";
    }
    void TearDown() override { orvoview::SetLogFolder(""); }
    std::unique_ptr<RecordingCell> Open(const fs::path& file, bool attributesOnly = false) {
        auto host = orvoview::viewer::MakeHostedCell();
        // Taken before the move below, after which `host` is empty. The move hands over the
        // pointer only, so the reference stays good.
        orvo::forms::OleControl& control = host->Control();
        auto cell = std::make_unique<RecordingCell>(std::shared_ptr<OleCell>(std::move(host)), control);
        // The attribute-only way serves files that are not opened as pictures, such as the one
        // without pixel data below; tests that need IsImage or the drawing use Load.
        if (attributesOnly) cell->LoadAttributes(U(file.string()));
        else control.Call(u"Load", {orvo::com::Variant(std::u16string_view(U(file.string())))});
        return cell;
    }
    // A file from a dcmdump-style text.
    fs::path Make(const std::string& name, const std::string& dump) {
        const fs::path txt = temp.Path() / (name + ".txt"), dcm = temp.Path() / name;
        // The temporary stream closes at the end of this statement, so dump2dcm finds the complete
        // text on disk.
        std::ofstream(txt) << dump;
        // The line limit is raised for the mammogram below, whose 64 * 48 = 3072 pixels take 3072
        // * 3 - 1 = 9215 characters on one line. A failing tool is not reported here; callers
        // check the file that comes out.
        Shell("dump2dcm -q +l 65536 '" + txt.string() + "' '" + dcm.string() + "'");
        return dcm;
    }

    orvo_test::KivraScope kivra;  // first in, last out
    orvo_test::TempDir temp{"orvo-toptext-real"};
};

TEST_F(RealTopText, PathsOfCtSmallAgreeWithDcmdump) {
    const fs::path ct = kFiles / "CT_small.dcm";
    auto cell = Open(ct);
    ASSERT_TRUE(cell->IsImage());
    EXPECT_EQ(AttrText(GetAttributeByPath(*cell, u"&H00100010")), U(Dumped(ct, "0010,0010")));
    const std::string spacing = Dumped(ct, "0028,0030");
    const size_t slash = spacing.find('\\');
    // Pixel Spacing holds two values parted by a backslash. Without one, slash + 1 would wrap to 0
    // and the first value would be compared.
    ASSERT_NE(slash, std::string::npos);
    // A number after the colon picks one value, counted from 1, so :2 is the part after the
    // backslash. It is compared as a number because the two texts may be written differently.
    // Without a number, as in the next check, all values come back joined.
    EXPECT_DOUBLE_EQ(orvo::forms::Val(AttrText(GetAttributeByPath(*cell, u"&H00280030:2"))),
                     std::stod(spacing.substr(slash + 1)));
    EXPECT_EQ(AttrText(GetAttributeByPath(*cell, u"&H00280030")), U(spacing));
    // The orientation letters of the axial slice.
    auto rec = Record();
    clsTopTextColl c;
    c.TTrec.Add(u"Special.DCMOrientation", 0, 0, u"", true);
    int32_t id = 0;
    c.AddImage(*cell, u"", u"", u"", *rec, id, orvoview::clsExam{});
    // The caliper's side keeps three blanks beside the letters.
    const int32_t caliper = cell->CaliperPosition();
    EXPECT_EQ(c.Item(u"ORightCenter").Caption, caliper == 1 ? u"L   " : u"L");
    EXPECT_EQ(c.Item(u"OLeftCenter").Caption, caliper == 2 ? u"   R" : u"R");
    EXPECT_EQ(c.Item(u"OBottomCenter").Caption, u"P");
    EXPECT_EQ(c.Item(u"OTopCenter").Caption, u"A");
}

// The bad paths include numbers beyond 32 bits. 4294967296 is 2 to the power 32 and would wrap to
// item 0, which means the first item, and &H1FFFFFFFF would lose its top digit. Both must give an
// empty text, not the value of some other element.
TEST_F(RealTopText, SequenceItemsByNumberAndBadPaths) {
    const fs::path file = Make("refs.dcm",
                               "(0008,0016) UI =SecondaryCaptureImageStorage\n"
                               "(0008,0018) UI [1.2.826.0.1.3680043.2.1143.1]\n"
                               "(0008,1111) SQ (Sequence with undefined length)\n"
                               "(fffe,e000) na (Item with undefined length)\n"
                               "(0008,1150) UI [1.2.840.10008.3.1.2.3.3]\n"
                               "(0008,1155) UI [1.2.3.1]\n"
                               "(fffe,e00d) na (ItemDelimitationItem)\n"
                               "(fffe,e000) na (Item with undefined length)\n"
                               "(0008,1150) UI [1.2.840.10008.3.1.2.3.4]\n"
                               "(0008,1155) UI [1.2.3.2]\n"
                               "(fffe,e00d) na (ItemDelimitationItem)\n"
                               "(fffe,e0dd) na (SequenceDelimitationItem)\n"
                               "(0010,0010) PN [Doe^Jane]\n"
                               "(0028,0010) US 4\n"
                               "(0028,0011) US 4\n");
    ASSERT_TRUE(fs::exists(file));
    // The file has rows and columns but no pixel data, so only its attributes are loaded.
    auto cell = Open(file, true);
    auto path = [&](const char16_t* p) { return AttrText(GetAttributeByPath(*cell, p)); };
    // Items are counted from 1 in a path but from 0 in Dumped, so :1 is compared with match 0.
    EXPECT_EQ(path(u"&H00081111:1>&H00081155"), U(Dumped(file, "0008,1155", 0)));
    EXPECT_EQ(path(u"&H00081111:2>&H00081155"), U(Dumped(file, "0008,1155", 1)));
    EXPECT_EQ(path(u"&H00081111:2>&H00081155"), u"1.2.3.2");
    // Item 0 and a path without an item number both mean the first item.
    EXPECT_EQ(path(u"&H00081111:0>&H00081155"), path(u"&H00081111>&H00081155"));
    EXPECT_EQ(path(u"&H00081111:0>&H00081155"), u"1.2.3.1");
    EXPECT_NE(path(u"&H00081111:1>&H00081150"), path(u"&H00081111:2>&H00081150"));  // the control names the UIDs
    // One past the last item gives an empty text, not the last item again.
    EXPECT_EQ(path(u"&H00081111:3>&H00081155"), u"");
    EXPECT_EQ(path(u"&H00081111>00081150"), u"");  // the second element reads as decimal 81150
    // An integer in the middle of a path is data, never an item.
    EXPECT_EQ(path(u"&H00280010>&H00081150"), u"");
    EXPECT_EQ(path(u"&H00280010:1>&H00100010"), u"");
    // Bad paths: empty, no error, nothing read as an address.
    for (const char16_t* bad : {u"&Hzz", u">>", u"", u"&H00081111:99999999999>&H00081155",
                                u"&H00081111:4294967296>&H00081155", u"&H1FFFFFFFF", u"&H00081111>>&H00081150"})
        EXPECT_EQ(path(bad), u"") << Narrow(bad);
    // 200 levels of nesting against a file with one: the walk has to end with an empty text at the
    // first level that is not there.
    String deep;
    for (int i = 0; i < 200; ++i) deep += u"&H00081111>";
    deep += u"&H00081150";
    EXPECT_EQ(path(deep.c_str()), u"");
    // An ordinary path still works on the same cell after all the bad ones, so none of them left
    // it in a broken state.
    EXPECT_EQ(path(u"&H00100010"), u"Doe^Jane");
}

TEST_F(RealTopText, FrameFunctionalGroupsSharedAndPerFrame) {
    const fs::path liver = kFiles / "liver_1frame.dcm";
    auto cell = Open(liver, true);
    EXPECT_TRUE(orvoview::viewer::HasFunctionalGroups(*cell));
    // MF> starts the path in the functional groups of the given frame, whether a group is shared
    // by all frames or held by each one. In this file the slice thickness (0018,0050) is in the
    // shared groups (5200,9229).
    const String shared = AttrText(GetFrameAttributeByPath(*cell, u"MF>&H00289110>&H00180050", 1));
    EXPECT_EQ(shared, U(Dumped(liver, "0018,0050", 0, "(5200,9229).(0028,9110)")));
    // A path that ends on a sequence has no text. The next check drops MF>, and then the group is
    // looked for at the top level, where it is not found.
    EXPECT_EQ(AttrText(GetFrameAttributeByPath(*cell, u"MF>&H00289110", 1)), u"");
    EXPECT_EQ(AttrText(GetFrameAttributeByPath(*cell, u"&H00289110>&H00180050", 1)), u"");

    // The group moved into the frames: each frame's own value.
    const fs::path own = temp.Path() / "perframe.dcm";
    // dcmodify changes its file in place, so it works on a copy and the installed sample stays as
    // it is.
    fs::copy_file(liver, own);
    // Removes the shared group and gives two frames a thickness of their own. dcmodify counts
    // items from 0, so [0] is frame 1 with 2.5 and [1] is frame 2 with 3.5.
    Shell(
        "dcmodify -q -nb -e '(5200,9229)[0].(0028,9110)' -i '(5200,9230)[0].(0028,9110)[0].(0018,0050)=2.5' "
        "-i '(5200,9230)[1].(0028,9110)[0].(0018,0050)=3.5' '" +
        own.string() + "'");
    // Shell's result is not looked at, so these two checks prove the edit took place: the second
    // per-frame value is there and the shared one is gone.
    ASSERT_EQ(Dumped(own, "0018,0050", 1, "(5200,9230).(0028,9110)"), "3.5");
    ASSERT_EQ(Dumped(own, "0018,0050", 0, "(5200,9229)"), "<absent>");
    auto perFrame = Open(own, true);
    EXPECT_EQ(AttrText(GetFrameAttributeByPath(*perFrame, u"MF>&H00289110>&H00180050", 1)), u"2.5");
    EXPECT_EQ(AttrText(GetFrameAttributeByPath(*perFrame, u"MF>&H00289110>&H00180050", 2)), u"3.5");
    // No thickness was inserted for frame 3, and a value must not be borrowed from another frame.
    // Frame 99 gives an empty text in the same way.
    EXPECT_EQ(AttrText(GetFrameAttributeByPath(*perFrame, u"MF>&H00289110>&H00180050", 3)), u"");
    EXPECT_EQ(AttrText(GetFrameAttributeByPath(*perFrame, u"MF>&H00289110>&H00180050", 99)), u"");

    // The overlay item follows the frame.
    auto rec = Record();
    rec->NOF = 3;
    clsTopTextColl c;
    c.TTrec.Add(u"MF>&H00289110>&H00180050", 1, 1, u"ST", false);
    // Names the element without MF> or its group, and the overlay still finds the value of the
    // frame on show.
    c.TTrec.Add(u"&H00180050", 1, 2, u"ST0", false);
    int32_t id = 0;
    c.AddImage(*perFrame, u"", u"", u"", *rec, id, orvoview::clsExam{});
    EXPECT_EQ(c.Item(1).Caption, u"ST 2.5");
    EXPECT_EQ(c.Item(2).Caption, u"ST0 2.5");
    // Rewrites the captions for frame 2 in place; AddImage is not called a second time.
    c.UpdateFrameNumber(*perFrame, 2);
    EXPECT_EQ(c.Item(1).Caption, u"ST 3.5");
    EXPECT_EQ(c.Item(2).Caption, u"ST0 3.5");
}

TEST_F(RealTopText, MammogramLabelThroughTheControl) {
    std::string pixels;
    // One byte for each pixel as two hex digits, joined by backslashes. Counting up to 250 before
    // starting again keeps neighbouring rows of 64 from being alike.
    for (int i = 0; i < 64 * 48; ++i) {
        // Two digits and the closing zero need three bytes.
        char byte[4];
        std::snprintf(byte, sizeof byte, "%02x", i % 251);
        pixels += (i ? "\\" : "") + std::string(byte);
    }
    // Shared by both files below, which differ only in what they put at (0054,0220). Patient
    // Orientation A\F stands for anterior at the right edge and foot at the bottom, and the place
    // of the label follows from these two.
    const std::string common =
        "(0008,0016) UI =DigitalMammographyXRayImageStorageForPresentation\n"
        "(0008,0018) UI [1.2.826.0.1.3680043.2.1143.2]\n"
        "(0008,0060) CS [MG]\n"
        "(0020,0062) CS [R]\n"
        "(0020,0020) CS [A\\F]\n"
        "(0028,0002) US 1\n"
        "(0028,0004) CS [MONOCHROME2]\n"
        "(0028,0010) US 48\n"
        "(0028,0011) US 64\n"
        "(0028,0100) US 8\n"
        "(0028,0101) US 8\n"
        "(0028,0102) US 7\n"
        "(0028,0103) US 0\n"
        "(7fe0,0010) OB " +
        pixels + "\n";
    const fs::path mg = Make("mg.dcm",
                             "(0054,0220) SQ (Sequence with undefined length)\n"
                             "(fffe,e000) na (Item with undefined length)\n"
                             "(0008,0100) SH [R-10242]\n"
                             "(0008,0102) SH [SRT]\n"
                             "(0008,0104) LO [cranio-caudal]\n"
                             "(fffe,e00d) na (ItemDelimitationItem)\n"
                             "(fffe,e0dd) na (SequenceDelimitationItem)\n" +
                                 common);
    // Makes sure dump2dcm built the nested code, so that a missing label later points to the
    // viewer and not to the test file.
    ASSERT_EQ(Dumped(mg, "0008,0100", 0, "(0054,0220)"), "R-10242");
    auto cell = Open(mg);
    ASSERT_TRUE(cell->IsImage());
    auto rec = Record();
    clsTopTextColl c;
    c.TTrec.Add(u"Image.acrViewCode", 0, 1, u"", true);
    c.TTrec.Add(u"Special.DCMOrientation", 0, 0, u"", true);
    int32_t id = 0;
    c.AddImage(*cell, u"", u"", u"", *rec, id, orvoview::clsExam{});
    EXPECT_EQ(c.MammoView(), u"RCC");
    ASSERT_EQ(cell->lines.size(), 1u);
    EXPECT_EQ(cell->lines[0].label, u"RCC");
    // The image is 64 pixels wide, so 6/8 across is 48.
    EXPECT_EQ(cell->lines[0].x, 64 * 6 / 8);  // right edge anterior
    EXPECT_EQ(cell->lines[0].y, 0);           // bottom edge foot

    // In a viewer window: reference lines on the cell leave the label in place.
    struct LineScout : orvoview::viewer::IScout {
        // A count of 0 is the highest index and so means one localizer; the comma expression then
        // returns true.
        bool ShowLocalizer(int32_t, int32_t, int32_t& count) override { return count = 0, true; }
        void Clear() override {}
        bool DisplayAllLines() override { return true; }
        void SetDisplayAllLines(bool) override {}
        int32_t TagIndex() override { return 1; }
        int32_t LocalizerIndex(int32_t) override { return 1; }
        bool GetIntersectionLine(int32_t, orvoview::viewer::ICell& v, int32_t) override {
            // A level line at y = 24, halfway down the 48 rows. That y tells it apart from the
            // label's line, which lies at 0.
            v.AddScoutLine(0, 24, 63, 24, u"");
            return true;
        }
        void UpdateLW(float, float) override {}
        bool IfImageLocalizer(int32_t) override { return false; }
    } scout;
    // Opens just enough of the form's state for a window of two cells side by side, and
    // ActionToAll is emptied so that no action reaches the cells.
    struct MgView : orvoview::viewer::frmView {
        using frmView::frmView;
        void Setup(orvoview::clsImage& r, orvoview::clsImage& r2) {
            mImage->Add(r);
            mImage->Add(r2);
            mViewNumX = 2, mViewNumY = 1;
            mHasExtras = mReferenceLine = mShowTopText = true;
            mNewSeries = -2;
        }
        void ActionToAll(int32_t) override {}
    };
    auto second = Open(mg);
    orvoview::viewer::ViewerParts parts;
    // The parts take plain pointers. Both cells are declared outside the inner block, so they
    // outlive the view made in it.
    parts.cells = {cell.get(), second.get()};
    parts.topTextParts.scout = &scout;
    {
        MgView view(parts);
        auto rec2 = Record();
        rec2->SetID(2);
        view.Setup(*rec, *rec2);
        // Gives the window the same requested items as the collection above, so it works out the
        // same label itself.
        view.cTopText.AddColl(c.TTrec);
        // The tag links a cell to the position of its record in the window.
        cell->SetTag(u"1");
        second->SetTag(u"2");
        view.TopText().ShowCellTopText(1);
        // Cell 2 is the one passed in, so cell 1 receives the reference line: its lines are
        // removed, the label is put back first and the new line follows at index 1.
        view.TopText().ShowLocalizerLines(2);
        ASSERT_EQ(cell->lines.size(), 2u);
        EXPECT_EQ(cell->lines[0].label, u"RCC");
        EXPECT_EQ(cell->lines[0].x, 48);
        EXPECT_EQ(cell->lines[1].y, 24);
        // Now cell 1 itself is passed in and gets no reference line, which leaves the label alone.
        view.TopText().ShowLocalizerLines(1);
        ASSERT_EQ(cell->lines.size(), 1u);
        EXPECT_EQ(cell->lines[0].label, u"RCC");
        cell->SetTag(u"");
        second->SetTag(u"");
    }

    // (0054,0220) that is not a sequence: no item, no label.
    const fs::path flat = Make("flat.dcm", "(0054,0220) UL 12345\n" + common);
    auto other = Open(flat);
    ASSERT_TRUE(other->IsImage());
    clsTopTextColl o;
    o.TTrec.Add(u"Image.acrViewCode", 0, 1, u"View", true);
    o.AddImage(*other, u"", u"", u"", *rec, id, orvoview::clsExam{});
    EXPECT_EQ(o.MammoView(), u"");
    EXPECT_TRUE(other->lines.empty());
}

}  // namespace

namespace {

// A form with one 512 x 512 cell, on screen.
struct ShotForm : orvo::forms::Form {
    // Sizes are in twips, 15 to a pixel at 96 dpi, so 7680 makes 512 pixels. The control's name
    // here must match the one VImage1 is bound to below.
    static orvo::forms::FormDesign Design() {
        orvo::forms::FormDesign d{u"frmTopTextShot", 7800, 8200, {{u"Caption", u"Overlay text"}}, {}};
        d.controls.push_back({u"VImage1",
                              &orvo::forms::Make<orvo::forms::OleControl>,
                              -1,
                              0,
                              0,
                              7680,
                              7680,
                              {{u"ProgID", u"Kivra.ImageCtrl"}},
                              {}});
        return d;
    }
    ShotForm() : Form(Design()) {}
    orvo::forms::Ctl<orvo::forms::OleControl> VImage1{this, u"VImage1"};
};

// Thirty rounds of event handling with a 10 ms sleep in each, so at least 300 ms for the control
// to paint before a picture is taken.
void Settle() {
    for (int i = 0; i < 30; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
    }
}

// Pixels of the rectangle that differ between two pictures.
int Changed(const QImage& a, const QImage& b, QRect r) {
    // bottom() and right() of a QRect are its last row and column, hence <= in both loops. The
    // rectangle must lie inside both pictures.
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

}  // namespace

TEST_F(RealTopText, ScreenshotOfCtSmallWithTheDefaultLayoutAndLetters) {
    // Set before the form is created, because the twips of the design turn into pixels by this
    // value. At another resolution the cell would not be 512 pixels wide and the rectangles below
    // would miss the texts.
    orvo::forms::Screen().SetLogicalDpiForTesting(96);
    auto form = orvo::forms::New<ShotForm>();
    form->Move(0, 0);
    form->Show();
    // Works on the form's own control, so the form has to outlive this cell.
    OleCell cell(form->VImage1.Get());
    form->VImage1->Call(u"Load", {orvo::com::Variant(std::u16string_view(U((kFiles / "CT_small.dcm").string())))});
    ASSERT_TRUE(cell.IsImage());
    cell.SetStretch(true);
    cell.SetShowTopText(true);
    cell.SetFontSize(10.24);
    QWidget* w = form->VImage1->Widget();
    ASSERT_NE(w, nullptr);
    Settle();
    // Taken after loading and after all the settings, so the texts added by AddImage are what the
    // two pictures differ by.
    const QImage bare = w->grab().toImage();

    auto rec = Record();
    clsTopTextColl c;
    int32_t id = 0;
    orvoview::clsExam exam;
    // No items are put into the collection, so AddImage falls back on the default layout, which
    // the rectangles below are laid out for.
    c.AddImage(cell, u"Doe^John", u"E-1", u"04.03.2007", *rec, id, exam);
    cell.Refresh();
    Settle();
    const QImage shown = w->grab().toImage();
    // ASSERT, because the rectangles are given in pixels of a 512 x 512 picture and mean nothing
    // at another size.
    ASSERT_EQ(shown.size(), QSize(512, 512));
    // Patient and exam lines top left, window bottom left, a letter at each edge centre.
    EXPECT_GT(Changed(bare, shown, {0, 0, 160, 40}), 50);
    EXPECT_GT(Changed(bare, shown, {0, 472, 200, 40}), 50);
    // The letters are small, so a few changed pixels are enough here, where the lines of text need
    // more than 50.
    EXPECT_GT(Changed(bare, shown, {236, 0, 40, 30}), 5);      // A
    EXPECT_GT(Changed(bare, shown, {236, 482, 40, 30}), 5);    // P
    EXPECT_GT(Changed(bare, shown, {0, 236, 30, 40}), 5);      // R
    EXPECT_GT(Changed(bare, shown, {482, 236, 30, 40}), 5);    // L
    // No tolerance: one changed pixel would mean that text ran into the picture or that the
    // picture was drawn differently the second time.
    EXPECT_EQ(Changed(bare, shown, {300, 100, 100, 100}), 0);  // the image itself is left alone

    // Pictures are saved only when the variable names a folder; unset and empty both mean no.
    if (const char* dir = std::getenv("ORVO_SCREENSHOT_DIR"); dir && *dir) {
        shown.save(QString::fromStdString(std::string(dir) + "/toptext-ct-small-cell.png"));
        // ImageMagick's import takes the whole screen, so this second picture also shows the form
        // around the cell.
        const std::string cmd = "import -window root '" + std::string(dir) + "/toptext-ct-small.png'";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }
    form->Unload();
}
