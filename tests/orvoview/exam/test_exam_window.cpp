// The exam window as a form (offscreen) with fake exam sources, a fake
// desktop handler and recording viewers: the fields, album, multimedia list,
// report and custom-report buttons, tabs, export, layout; then the real
// program pieces on the demo CD, opened from the main window, and every
// command of the exam and main windows pressed there.
#include <gtest/gtest.h>

#include <zlib.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>

#include "vimage_support.h"
#include "tests/orvoview/cd/cd_support.h"
#include "orvoview/controls/ControlTexts.h"
#include "orvoview/controls/frmAbout.h"
#include "orvoview/core/clsDDE.h"
#include "orvoview/core/clsUser.h"
#include "orvoview/core/mdlConversions.h"
#include "orvoview/core/mdlMain.h"
#include "orvoview/core/mdlResStringsFun.h"
#include "orvoview/core/mdlSettings.h"
#include "orvoview/core/mdlStrings.h"
#include "orvoview/exam/ExamWindowReports.h"
#include "orvoview/exam/ExamWindowRequest.h"
#include "orvoview/exam/ExamWindowSources.h"
#include "orvoview/exam/ExamWindowViewers.h"
#include "orvoview/exam/frmDicomAttributes.h"
#include "orvoview/exam/frmExam.h"
#include "orvoview/main/frmMain.h"
#include "orvoview/main/frmPatient.h"
#include "orvoview/exam/frmProgress.h"
#include "platform/forms/MDIForm.h"
#include "platform/forms/Screen.h"
#include "platform/forms/core/App.h"
#include "support/EnvScope.h"
#include "tools/fixtures/ByteWriter.h"
#include "tools/fixtures/SmallFiles.h"

namespace orvoview::test {
namespace {

using namespace orvo::forms;
namespace fs = std::filesystem;

std::optional<int32_t> ZlibCrc(const String& path) {
    std::ifstream in(ToUtf8(path), std::ios::binary);
    if (!in) return std::nullopt;
    const std::string all((std::istreambuf_iterator<char>(in)), {});
    return int32_t(crc32_z(0, reinterpret_cast<const Bytef*>(all.data()), all.size()));
}

// Index values keyed "section/key"; the exam a callback fills.
class FakeExamSources : public ExamSources {
public:
    using Fill = std::function<void(const std::string& file, clsExam&, clsImages&, clsImages&, ExamProgress*)>;
    String IndexValue(const String& section, const String& key, const String& def) override {
        auto it = index.find(ToUtf8(section) + "/" + ToUtf8(key));
        return it == index.end() ? def : FromUtf8(it->second);
    }
    bool ReadExam(const String& file, clsExam& exam, clsImages& images, clsImages& mm, ExamProgress* p) override {
        reads.push_back(ToUtf8(file));
        if (fill) fill(ToUtf8(file), exam, images, mm, p);
        return true;
    }
    String Modality(const clsImage&) override { return u"CT"; }
    void LoadLayout(const String& modality, TopTextLayout& layout) override {
        layout.Clear();
        layout.rsFontName = u"for " + modality;
    }
    std::optional<int32_t> FileCrc(const String& path) override { return ZlibCrc(path); }

    std::map<std::string, std::string> index;
    Fill fill;
    std::vector<std::string> reads;
};

// The frame the exam window is a child of.
class HostFrame : public MDIForm {
public:
    HostFrame() : MDIForm(FormDesign{u"frmHostFrame", 15000, 11000, {{u"Caption", u"Host"}}, {}}) {}
};

// Chooses an item of the next popup menu while it is open.
void ChooseInNextPopup(Menu& popup, Menu& item, Menu* expectedDefault) {
    QTimer::singleShot(50, [&popup, &item, expectedDefault] {
        QMenu* menu = popup.SubMenu();
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(menu->isVisible());
        if (expectedDefault) {
            EXPECT_EQ(menu->defaultAction(), expectedDefault->Action());
        }
        item.Action()->trigger();
        menu->close();
    });
}

// The window with its two dialogs answered by the test.
class TestExamWindow : public frmExam {
public:
    std::function<bool(clsCommonDialog&)> answerExport;
    std::vector<std::pair<float, float>> menuPopups;
    bool realPopup = false;  // the custom-report menu pops up as it does for the user

protected:
    bool AskExportFile(clsCommonDialog& dialog) override { return answerExport && answerExport(dialog); }
    void PopupCustomReports(float x, float y) override {
        menuPopups.push_back({x, y});
        if (realPopup) frmExam::PopupCustomReports(x, y);
    }
};

void AddImage(clsImages& images, int32_t id, int32_t fileType, const std::string& file, const std::string& thumb,
              const std::string& code) {
    clsImage img;
    img.SetID(id);
    img.SetLargeFT(fileType);
    img.ExamID = 5;
    img.FileName = FromUtf8(file);
    img.Thumbnail = FromUtf8(thumb);
    img.InitText(FromUtf8(code), FromUtf8("Comment of " + code));
    img.Width = 64;
    img.Height = 48;
    images.Add(img);
}

void AddMedia(clsImages& mm, int32_t id, const std::string& code, const std::string& file) {
    clsImage m;
    m.SetID(id);
    m.SetCode(FromUtf8(code));
    m.Thumbnail = FromUtf8(file);
    mm.Add(m);
}

class ExamWindowTest : public VImageTest {
protected:
    void SetUp() override {
        VImageTest::SetUp();
        if (IsSkipped()) return;
        LoadTexts(kLanguageEnglish);
        SetTextResolver(&ResolveText);
        cd = path("cd");
        fs::create_directories(cd + "/files/mm");
        fs::create_directories(cd + "/files/creport");
        orvo::fixtures::WriteFile(cd + "/photo.jpg", orvo::fixtures::GreyJpeg(64, 48, 1));
        orvo::fixtures::WriteFile(cd + "/mphoto.jpg", orvo::fixtures::GreyJpeg(112, 84, 1));
        orvo::fixtures::WriteFile(cd + "/report.pdf", std::string("%PDF-1.4 report"));
        orvo::fixtures::WriteFile(cd + "/files/creport/one.pdf", std::string("%PDF-1.4 one"));
        orvo::fixtures::WriteFile(cd + "/files/creport/two.pdf", std::string("%PDF-1.4 two"));
        orvo::fixtures::WriteFile(cd + "/files/mm/mm7.avi", std::string("RIFF\x10\0\0\0AVI LIST", 16));
        orvo::fixtures::WriteFile(cd + "/files/mm/mm8.exe", std::string("MZ"));
        sources.index["exam1.orv/ImageNo"] = "3";
        sources.index["exam1.orv/PdfName"] = "report.pdf";
        sources.index["exam1.orv/PdfCrc"] = std::to_string(*ZlibCrc(FromUtf8(cd + "/report.pdf")));
        sources.index["exam1.orv/CReportNo"] = "1";
        sources.index["exam1.orv/CReportCaption1"] = "Summary";
        sources.index["exam1.orv/CReportFileName1"] = "one.pdf";
        sources.fill = [this](const std::string& file, clsExam& e, clsImages& images, clsImages& mm, ExamProgress* p) {
            e.ExamID = 5;
            e.PatientName = u"Doe^Jane";
            e.ExamNumber = FromUtf8(fs::path(file).stem().string());
            e.AccessionNumber = u"AN-1";
            e.ExamDate = u"2024-03-07 10:15";
            e.ResultDate = u"no date";
            e.Result = u"No acute findings.";
            e.Department = u"Radiology";
            e.SecondOpinion = u"Agreed.";
            e.colRefering = {u"Zeta", u"Alpha"};
            if (fs::path(file).filename() != "exam1.orv") return;
            AddImage(images, 1, kFtJpg, cd + "/photo.jpg", cd + "/mphoto.jpg", "Chest");
            AddImage(images, 2, kFtDicom, cd + "/missing.dcm", cd + "/missing.jpg", "Slice 1");
            AddImage(images, 3, kFtDicom, cd + "/missing2.dcm", "", "Slice 2");
            AddMedia(mm, 7, "Doppler", cd + "/files/mm/mm7.avi");
            AddMedia(mm, 8, "Program", cd + "/files/mm/mm8.exe");
            for (int i = 0; i < 4; ++i)  // one more than the index says
                if (auto* progress = dynamic_cast<ExamWindowProgress*>(p)) {
                    if (i == cancelAt) PressCancel();
                    progressCancel.push_back(progress->Next(FromUtf8("image" + std::to_string(i))));
                    progressSeen.push_back(ProgressValue());
                }
        };
        SetExamViewers(&viewers);
        frame = New<HostFrame>();
        frame->Show();
        SetMainWindow(frame.get());
        window = New<TestExamWindow>();
        window->UseSources(&sources);
        window->UseDesktop(&desktop);
    }
    void TearDown() override {
        if (window && window->Loaded()) window->Unload();
        window.reset();
        if (frame && frame->Loaded()) frame->Unload();
        SetMainWindow(nullptr);
        frame.reset();
        SetExamViewers(nullptr);
        SetTextResolver(nullptr);
        VImageTest::TearDown();
    }
    static int32_t ProgressValue() {
        for (Form* f : Forms())
            if (auto* p = dynamic_cast<frmProgress*>(f)) return p->ProgressBarValue();
        return -1;
    }
    static void PressCancel() {
        for (Form* f : Forms())
            if (auto* p = dynamic_cast<frmProgress*>(f)) {
                p->cmdCancel->Click();
                return;
            }
    }
    String exam(const std::string& name) const { return FromUtf8(cd + "/" + name); }
    static void Press(SSRibbon& button) { button.Value(true); }

    std::string cd;
    FakeExamSources sources;
    RecordingDesktop desktop;
    RecordingViewerLauncher viewers;
    std::shared_ptr<HostFrame> frame;
    std::shared_ptr<TestExamWindow> window;
    std::vector<int32_t> progressSeen;
    std::vector<bool> progressCancel;
    int cancelAt = -1;  // the step before which the user presses Cancel
};

TEST_F(ExamWindowTest, OpensAnExamIntoItsFieldsAlbumAndLists) {
    TestExamWindow& w = *window;
    w.ShowMe(exam("exam1.orv"), 0);
    ASSERT_TRUE(w.Loaded());
    EXPECT_TRUE(w.Visible());

    // The exam tab, the captions and the department placed after the exam caption.
    EXPECT_EQ(U8(w.txtData(1).Text()), "exam1");
    EXPECT_EQ(U8(w.txtData(0).Text()), "AN-1");
    EXPECT_EQ(w.txtData(4).Text(), GetDate(u"2024-03-07 10:15"));
    EXPECT_EQ(U8(w.txtData(10).Text()), "no date");  // not a date: the text itself
    EXPECT_EQ(U8(w.txtData(9).Text()), "No acute findings.");
    EXPECT_EQ(U8(w.txtData(18).Text()), "Agreed.");
    ASSERT_EQ(w.lstData(33).ListCount(), 2);
    EXPECT_EQ(U8(w.lstData(33).List(0)), "Alpha");  // the list sorts
    EXPECT_EQ(U8(w.panCaption(0).Caption()), " Patient: Doe^Jane");
    EXPECT_EQ(U8(w.panCaption(1).Caption()), " Exam: exam1");
    EXPECT_EQ(U8(w.panCaption(3).Caption()), "Radiology");
    SSPanel& examCaption = w.panCaption(1);
    EXPECT_NEAR(w.panCaption(3).Left(),
                examCaption.Left() + ToolbarTextWidth(examCaption.Caption(), &examCaption.Font()) + 300, 1);
    EXPECT_EQ(U8(w.TabStrip1->Tabs()(5).Caption()), "Addendum");
    EXPECT_TRUE(w.fraData(0).Visible());
    EXPECT_FALSE(w.fraData(1).Visible());

    // The album shows the window's own list; the first image has the focus.
    VAlbum& album = *w.VAlbum1;
    EXPECT_EQ(album.ImagesCollection().get(), &w.mImages());
    EXPECT_EQ(U8(w.lblNoOfImage->Caption()), "3");
    EXPECT_TRUE(w.pbMainTool2(5).Enabled());
    EXPECT_EQ(album.TWidth(), 130);
    EXPECT_EQ(album.THeight(), 98);
    EXPECT_EQ(U8(w.txtImage(2).Text()), "Chest");
    EXPECT_EQ(U8(w.txtImage(3).Text()), "Comment of Chest");
    album.Model().SelectOneImage(2);
    EXPECT_EQ(U8(w.txtImage(2).Text()), "Slice 1");
    for (int i = 1; i <= 3; ++i) EXPECT_NE(w.mImages().Item(i)->Dib, 0u) << i;  // missing ones: the no-picture image

    // Multimedia items keyed "k" + ID in the reader's order.
    ListView& mm = *w.LVMultimedia;
    ASSERT_EQ(mm.ListItems().Count(), 2);
    EXPECT_EQ(U8(mm.ListItems()(1).Key()), "k7");
    EXPECT_EQ(U8(mm.ListItems()(1).Text()), "Doppler");
    EXPECT_EQ(U8(mm.ListItems()(2).Key()), "k8");

    // The report by CRC, one custom report named on its button, the layout by modality.
    EXPECT_TRUE(w.pbMainTool(2).Enabled());
    EXPECT_TRUE(w.pbMainTool(0).Visible());
    EXPECT_TRUE(w.pbMainTool(0).Enabled());
    EXPECT_EQ(U8(w.pbMainTool(0).Caption()), "Summary");
    EXPECT_EQ(U8(w.pbMainTool(0).ToolTipText()), "Summary");
    EXPECT_EQ(U8(w.Exam().CustomReportIndex), "1");
    EXPECT_EQ(U8(w.mTTColl().rsFontName), "for CT");

    // "ImageNo" 3: the bar advanced once per image and stopped at its maximum; the window went.
    EXPECT_EQ(progressSeen, (std::vector<int32_t>{1, 2, 3, 3}));
    EXPECT_EQ(progressCancel, (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(ProgressValue(), -1);

    // The same exam again, and an empty list row: nothing read, nothing emptied.
    w.ShowMe(exam("exam1.orv"), 0);
    w.ShowMe(u"", 0);
    EXPECT_EQ(sources.reads.size(), 1u);
    EXPECT_EQ(w.mImages().Count(), 3);
    EXPECT_TRUE(w.pbMainTool(2).Enabled());
    EXPECT_TRUE(messages.shown.empty()) << messages.shown[0];
}

TEST_F(ExamWindowTest, ToolButtonsViewersReportsMediaAndTabs) {
    TestExamWindow& w = *window;
    SettingsSet(kStoreUser, u"Forms\\FullScreen", u"ShowTopText", true);
    w.ShowMe(exam("exam1.orv"), 0);

    // Each View press one more viewer, with the boxes' texts as shown.
    w.txtData(4).Text(u"edited date");
    w.VAlbum1->Model().SelectOneImage(3);
    Press(w.pbMainTool2(5));
    Press(w.pbMainTool2(5));
    ASSERT_EQ(viewers.viewers.size(), 2u);
    EXPECT_FALSE(w.pbMainTool2(5).Value());  // sprang back
    EXPECT_EQ(viewers.viewers[1].focus, 3);
    EXPECT_EQ(U8(viewers.viewers[1].examDate), "edited date");
    EXPECT_EQ(U8(viewers.viewers[1].examNumber), "exam1");
    EXPECT_EQ(U8(viewers.viewers[1].layout.rsFontName), "for CT");
    EXPECT_EQ(viewers.viewers[1].images, &w.mImages());
    // A double click on a thumbnail closes them and opens the full screen there.
    w.VAlbum1->Model().CellDblClick(2);
    EXPECT_TRUE(viewers.viewers.empty());
    ASSERT_EQ(viewers.fullScreen.size(), 1u);
    EXPECT_EQ(viewers.fullScreen[0].focus, 2);
    EXPECT_TRUE(viewers.fullScreenTopText[0]);
    // The full screen's way back focuses an image of this exam only.
    w.SelectOneImage(5, 3);
    EXPECT_EQ(w.VAlbum1->Model().Focus, 3);
    w.SelectOneImage(6, 1);
    EXPECT_EQ(w.VAlbum1->Model().Focus, 3);

    // The PDF button and the single custom report open their own files.
    Press(w.pbMainTool(2));
    Press(w.pbMainTool(0));
    Press(w.pbMainTool(100));  // Refresh only springs back
    ASSERT_EQ(desktop.opened.size(), 2u);
    EXPECT_EQ(desktop.opened[0], fs::canonical(cd + "/report.pdf").string());
    EXPECT_EQ(desktop.opened[1], fs::canonical(cd + "/files/creport/one.pdf").string());
    for (int i : {0, 2, 100}) EXPECT_FALSE(w.pbMainTool(i).Value()) << i;

    // Multimedia: the selected item's file when it may be opened; an executable never.
    ListView& mm = *w.LVMultimedia;
    mm.DblClick();  // nothing selected
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].find("Open File Error."), std::string::npos);
    mm.ListItems()(u"k7").Selected(true);
    mm.DblClick();
    ASSERT_EQ(desktop.opened.size(), 3u);
    EXPECT_EQ(desktop.opened[2], fs::canonical(cd + "/files/mm/mm7.avi").string());
    mm.ListItems()(u"k8").Selected(true);
    mm.DblClick();
    EXPECT_EQ(desktop.opened.size(), 3u);
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_NE(messages.shown[1].find("Open File Error."), std::string::npos);

    // The attribute window from the album: a file marked DICOM that cannot be read shows text 6034.
    w.VAlbum1->Model().SelectOneImage(1);
    w.VAlbum1->Model().MenuClick(78);  // a JPEG: nothing at all
    EXPECT_EQ(messages.shown.size(), 2u);
    w.VAlbum1->Model().SelectOneImage(2);
    w.VAlbum1->Model().MenuClick(78);
    ASSERT_EQ(messages.shown.size(), 3u);
    EXPECT_NE(messages.shown[2].find("Dicom file is invalid."), std::string::npos) << messages.shown[2];
    ReleaseDefault<frmDicomAttributes>();

    // The small diagnosis buttons spring back; a typed "v" is dropped.
    Press(w.ribDiag(8));
    EXPECT_FALSE(w.ribDiag(8).Value());
    for (const auto& [typed, kept] : {std::pair<int16_t, int16_t>{'v', 0}, {'V', 0}, {'a', 'a'}}) {
        int16_t key = typed;
        w.txtData(4).KeyPress(key);
        EXPECT_EQ(key, kept) << char(typed);
    }

    // Tabs: one exam frame at a time; image data or the multimedia list.
    w.TabStrip1->Tabs()(2).Selected(true);
    EXPECT_FALSE(w.fraData(0).Visible());
    EXPECT_TRUE(w.fraData(1).Visible());
    EXPECT_FALSE(w.fraData(1).Enabled());
    w.TabStrip1->Tabs()(5).Selected(true);
    EXPECT_FALSE(w.fraData(1).Visible());
    EXPECT_TRUE(w.fraData(4).Visible());
    EXPECT_FALSE(w.Command1->Visible());
    w.TabStrip3->Tabs()(2).Selected(true);
    EXPECT_TRUE(w.LVMultimedia->Visible());
    EXPECT_FALSE(w.fraImageData->Visible());
    w.TabStrip3->Tabs()(1).Selected(true);
    EXPECT_FALSE(w.LVMultimedia->Visible());
    EXPECT_TRUE(w.fraImageData->Visible());
}

TEST_F(ExamWindowTest, CustomReportsMenuAndButtonFollowEachExam) {
    TestExamWindow& w = *window;
    sources.index["exam2.orv/CReportNo"] = "2";
    sources.index["exam2.orv/CReportCaption1"] = "First";
    sources.index["exam2.orv/CReportFileName1"] = "one.pdf";
    sources.index["exam2.orv/CReportCaption2"] = "Second";
    sources.index["exam2.orv/CReportFileName2"] = "two.pdf";
    w.ShowMe(exam("exam2.orv"), 0);
    // No images: the View button off; no PDF name: the report button off.
    EXPECT_FALSE(w.pbMainTool2(5).Enabled());
    EXPECT_FALSE(w.pbMainTool(2).Enabled());
    ASSERT_TRUE(w.mnuCR.Exists(1));
    EXPECT_EQ(U8(w.mnuCR(0).Caption()), "First");
    EXPECT_EQ(U8(w.mnuCR(1).Caption()), "Second");
    EXPECT_EQ(U8(w.pbMainTool(0).Caption()), "Custom Reports");
    EXPECT_EQ(U8(w.pbMainTool(0).ToolTipText()), "");
    // Two reports: the menu pops up under the button; an item opens its file.
    Press(w.pbMainTool(0));
    ASSERT_EQ(w.menuPopups.size(), 1u);
    EXPECT_FLOAT_EQ(w.menuPopups[0].first, w.pbMainTool(0).Left());
    EXPECT_FLOAT_EQ(w.menuPopups[0].second, w.pbMainTool(0).Top() + w.pbMainTool(0).Height());
    w.mnuCR(1).Click();
    ASSERT_EQ(desktop.opened.size(), 1u);
    EXPECT_EQ(desktop.opened[0], fs::canonical(cd + "/files/creport/two.pdf").string());
    // The menu as it pops up: its first item chosen.
    w.realPopup = true;
    ChooseInNextPopup(*w.mnuCRMain, w.mnuCR(0), nullptr);
    Press(w.pbMainTool(0));
    w.realPopup = false;
    ASSERT_EQ(desktop.opened.size(), 2u);
    EXPECT_EQ(desktop.opened[1], fs::canonical(cd + "/files/creport/one.pdf").string());
    desktop.opened.pop_back();

    // One long caption: cut on the button, whole in its tool tip.
    const std::string longCaption = "A custom report with a caption far too long for the button";
    sources.index["exam3.orv/CReportNo"] = "1";
    sources.index["exam3.orv/CReportCaption1"] = longCaption;
    w.ShowMe(exam("exam3.orv"), 0);
    EXPECT_FALSE(w.mnuCR.Exists(1));
    const String cut = w.pbMainTool(0).Caption();
    ASSERT_GT(cut.size(), 3u);
    EXPECT_EQ(U8(cut.substr(cut.size() - 3)), "...");
    EXPECT_LE(ToolbarTextWidth(cut.substr(0, cut.size() - 3), &w.Font()), 1485);
    EXPECT_EQ(U8(w.pbMainTool(0).ToolTipText()), longCaption);
    // A report whose file is missing: nothing opens.
    Press(w.pbMainTool(0));
    EXPECT_EQ(desktop.opened.size(), 1u);

    // No reports after some: the button stays, disabled, with its own caption.
    w.ShowMe(exam("exam4.orv"), 0);
    EXPECT_TRUE(w.pbMainTool(0).Visible());
    EXPECT_FALSE(w.pbMainTool(0).Enabled());
    EXPECT_EQ(U8(w.pbMainTool(0).Caption()), "Custom Reports");
    EXPECT_EQ(U8(w.Exam().CustomReportIndex), "0");
}

TEST_F(ExamWindowTest, ExportWritesTheFocusedImageAndShowsAFailure) {
    TestExamWindow& w = *window;
    w.ShowMe(exam("exam1.orv"), 0);
    w.VAlbum1->Model().SelectOneImage(1);
    clsCommonDialog asked;
    std::string target = path("out.png");
    w.answerExport = [&](clsCommonDialog& d) {
        asked = d;
        d.FileName = FromUtf8(target);
        return true;
    };
    w.VAlbum1->Model().MenuClick(62);  // the album's Export item raises command 9
    EXPECT_EQ(U8(asked.FileName), "photo.jpg");
    EXPECT_EQ(U8(asked.Filter), "Windows Bitmap (*.bmp)|*.bmp|JPEG (*.jpg)|*.jpg|PNG (*.png)|*.png");
    EXPECT_EQ(U8(asked.DialogTitle), "Export Image");
    EXPECT_EQ(asked.flags, 0x200006);
    EXPECT_EQ(asked.MaxFileSize, 2048);
    EXPECT_EQ(Shell("identify -format '%m %wx%h' " + Quote(target)), "PNG 64x48");
    EXPECT_TRUE(messages.shown.empty()) << messages.shown[0];

    // A file that cannot be written: the user is told.
    target = path("no/such/folder/out.bmp");
    w.VAlbum1->Model().MenuClick(62);
    EXPECT_FALSE(fs::exists(target));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].rfind("Error|", 0), 0u) << messages.shown[0];
    // Cancelled: nothing written, nothing shown.
    target = path("cancelled.jpg");
    w.answerExport = [](clsCommonDialog&) { return false; };
    w.VAlbum1->Model().MenuClick(62);
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(messages.shown.size(), 1u);
}

// The dialog opens on "Windows Bitmap": a video's frame or a DICOM image is
// offered under a bitmap's name (else the dialog writes "IM0001.dcm.bmp").
TEST(ExamExport, ANameOfAnotherTypeIsOfferedAsABitmap) {
    const struct {
        int32_t type;
        const char* file;
        const char* offered;
    } cases[] = {{kFtJpg, "C:\\CD\\photo.jpg", "photo.jpg"},
                 {kFtDicom, "cd/IM0001.dcm", "IM0001.bmp"},
                 {kFtDicom, "cd/DICOM/IM0002", "IM0002.bmp"},
                 {kFtJpg, "cd/shot.PNG", "shot.PNG"},
                 {kFtAvi, "C:\\CD\\VIDEO\\clip.avi", "clip.bmp"},
                 {kFtMpg, "cd/a.b/movie.mpg", "movie.bmp"},
                 {kFtAvi, "cd/clip", "clip.bmp"},
                 {kFtAvi, "clip.avi", ""}};
    for (const auto& c : cases) {
        clsImage record;
        record.SetLargeFT(c.type);
        record.FileName = FromUtf8(c.file);
        EXPECT_EQ(U8(ExportFileName(record)), c.offered) << c.file;
    }
}

TEST_F(ExamWindowTest, LayoutFollowsTheWindowAndKeepsItsMinimumSizes) {
    TestExamWindow& w = *window;
    w.ShowMe(exam("exam1.orv"), 0);
    struct Case {
        float width, height;
    } cases[] = {{18000, 12000}, {3000, 2000}};
    for (const Case& c : cases) {
        w.Move(0, 0, c.width, c.height);
        VPanel& frame = *w.VPanel1;
        VAlbum& album = *w.VAlbum1;
        EXPECT_FLOAT_EQ(frame.Left(), w.TabStrip1->Left() + w.TabStrip1->Width() + 90);
        EXPECT_GE(frame.Width(), 2200);
        EXPECT_GE(frame.Height(), 5115);
        EXPECT_GE(w.TabStrip1->Height(), 7020);
        if (c.width > 10000) {
            EXPECT_NEAR(frame.Left() + frame.Width(), w.ScaleWidth() - 60, 1);
            EXPECT_NEAR(w.TabStrip3->Top() + w.TabStrip3->Height(), w.ScaleHeight() - 60, 1);
            EXPECT_NEAR(w.pbMainTool(102).Left() + w.pbMainTool(102).Width(), w.SSPanel1->Width() - 60, 1);
        }
        EXPECT_FLOAT_EQ(album.Left(), frame.Left() + 30);
        EXPECT_FLOAT_EQ(album.Width(), frame.Width() - 60);
        EXPECT_FLOAT_EQ(album.Height(), frame.Height() - 60);
        EXPECT_FLOAT_EQ(w.TabStrip3->Top(), album.Top() + album.Height() + 120);
        EXPECT_FLOAT_EQ(w.panCaption(1).Left(), frame.Left());
        // The results date and typist stay at the bottom of the exam tab.
        EXPECT_FLOAT_EQ(w.Frame2(0).Top() + w.Frame2(0).Height(), w.fraData(0).Height());
        EXPECT_NEAR(w.txtData(12).Top() + w.txtData(12).Height(), w.fraData(1).Height() - 90, 1);
    }
}

TEST_F(ExamWindowTest, UnloadEmptiesTheListAndTheSameExamIsReadAgain) {
    cancelAt = 2;  // the user cancels the reading before the third image
    window->ShowMe(exam("exam1.orv"), 0);
    EXPECT_EQ(progressCancel, (std::vector<bool>{false, false, true, true}));
    EXPECT_EQ(ProgressValue(), -1);
    ASSERT_TRUE(fs::exists(cd + "/photo.jpg"));
    window->Unload();
    EXPECT_TRUE(fs::exists(cd + "/photo.jpg"));  // nothing deleted here
    window->ShowMe(exam("exam1.orv"), 0);
    EXPECT_EQ(sources.reads.size(), 2u);
    EXPECT_EQ(window->mImages().Count(), 3);
    EXPECT_EQ(U8(window->lblNoOfImage->Caption()), "3");
}

TEST(ExamWindowReports, CustomReportsFromTheIndex) {
    struct Case {
        std::map<std::string, std::string> index;
        std::vector<std::string> captions;
    } cases[] = {
        {{}, {}},
        {{{"CReportNo", "x"}, {"CReportCaption1", "A"}}, {}},
        {{{"CReportNo", "-2"}}, {}},
        // Only the numbers with a caption or a file name are listed, whatever the count says.
        {{{"CReportNo", " 2 "}, {"CReportCaption1", "A"}, {"CReportFileName1", "a.pdf"}}, {"A"}},
        {{{"CReportNo", "2000000000"}, {"CReportFileName1", "a.pdf"}, {"creportcaption7", "G"}}, {"", "G"}},
        {{{"CReportNo", "3"}, {"CReportCaption1", "A"}, {"CReportFileName1", "a.pdf"}, {"CReportCaption4", "D"}},
         {"A"}},
    };
    for (const Case& c : cases) {
        const auto reports = ReadCustomReports([&](const String& key, const String& def) {
            auto it = c.index.find(ToUtf8(key));
            if (it == c.index.end())  // keys match in any letter case
                for (auto i = c.index.begin(); i != c.index.end(); ++i)
                    if (LCase(FromUtf8(i->first)) == LCase(key)) it = i;
            return it == c.index.end() ? def : FromUtf8(it->second);
        });
        std::vector<std::string> captions;
        for (const CustomReportEntry& r : reports) captions.push_back(ToUtf8(r.caption));
        EXPECT_EQ(captions, c.captions);
        if (!reports.empty()) {
            EXPECT_EQ(U8(reports[0].file), "a.pdf");
        }
    }
}

// A CD may list millions of reports for an exam: the window looks up the
// first numbers only, and lists no more than its bound.
TEST(ExamWindowReports, AtMostTheFirstReportsAreListed) {
    std::set<int32_t> asked;
    const auto reports = ReadCustomReports([&](const String& key, const String& def) {
        if (key == u"CReportNo") return String(u"2000000000");
        const int32_t n = int32_t(std::stol(ToUtf8(key.substr(key.find_first_of(u"0123456789")))));
        asked.insert(n);
        return key.rfind(u"CReportCaption", 0) == 0 ? u"R" + CStr(long(n)) : def;
    });
    ASSERT_EQ(reports.size(), size_t(kMostCustomReports));
    for (int n = 1; n <= kMostCustomReports; ++n)
        EXPECT_EQ(U8(reports[size_t(n - 1)].caption), "R" + std::to_string(n));
    EXPECT_EQ(asked.size(), size_t(kMostCustomReports));
}

TEST(ExamWindowReports, OneReportsCaptionIsCutToTheButton) {
    // 100 twips per character: 15 fit whole; a longer caption keeps 14 and "...".
    auto width = [](const String& s) { return 100.0 * double(s.size()); };
    struct Case {
        std::string caption, shown;
    } cases[] = {
        {"", ""},
        {"123456789012345", "123456789012345"},
        {"1234567890123456", "12345678901234..."},
        {"1234567890123 567", "1234567890123..."},  // the head is trimmed
        {std::string(40, 'x'), std::string(14, 'x') + "..."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(U8(CustomReportButtonCaption(FromUtf8(c.caption), width)), c.shown) << c.caption;
}

// ---------------------------------------------------------------- the demo CD

class NoDrives : public MountTable {
public:
    std::optional<std::vector<MountEntry>> Mounts() override { return std::vector<MountEntry>{{u"/", u"ext4"}}; }
    bool IsReady(const String&) override { return false; }
};

void Settle() {
    for (int i = 0; i < 40; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
    }
}

// The program's main window, exam list and exam window on the demo CD, with
// the real sources (Kivra through COM) and the stand-in viewers.
class DemoCdWindows : public VImageTest {
protected:
    void SetUp() override {
        VImageTest::SetUp();
        if (IsSkipped()) return;
        cd = std::string(ORVO_BINARY_DIR) + "/demo-cd";
        if (!fs::exists(cd + "/exam1.orv")) GTEST_SKIP() << "the demo CD is not built";
        LoadTexts(kLanguageEnglish);
        SetTextResolver(&ResolveText);
        cdVariable.emplace("ORVO_CD_DIR", cd);
        StandInViewers().viewers.clear();
        StandInViewers().fullScreen.clear();
        main = New<frmMain>();
        main->SetMountTable(&drives);
        SetMainWindow(main.get());
        InstallExamWindow();
        main->Show();
    }
    void TearDown() override {
        if (main) {
            if (main->Loaded()) main->Unload();
            RemoveExamWindow();
            SetMainWindow(nullptr);
            main.reset();
            ReleaseDefault<frmPatient>();
            SetTextResolver(nullptr);
            cdVariable.reset();
        }
        VImageTest::TearDown();
    }

    std::string cd;
    NoDrives drives;
    std::shared_ptr<frmMain> main;
    std::optional<orvo_test::EnvScope> cdVariable;
};

TEST_F(DemoCdWindows, ExamOpensFromTheMainWindow) {
    const char* shots = std::getenv("ORVO_SCREENSHOT_DIR");
    if (shots && *shots) {
        // No window manager maximises under Xvfb: the frame takes the screen itself.
        main->WindowState(vbNormal);
        main->Move(0, 0, 1280 * 15, 1000 * 15);
        Settle();
    }
    frmPatient& list = Default<frmPatient>();
    ASSERT_EQ(U8(list.Grid1->TextMatrix(1, 0)), cd + "/exam1.orv");
    main->SideBarClick(1);  // the side bar's Exam button: the selected row
    frmExam& w = Default<frmExam>();
    ASSERT_TRUE(w.Loaded());
    EXPECT_EQ(U8(w.CurrentPath()), cd + "/exam1.orv");
    EXPECT_EQ(U8(w.txtData(1).Text()), "E-0001");
    EXPECT_EQ(U8(w.txtData(5).Text()), "T. Tech");
    EXPECT_EQ(U8(w.panCaption(0).Caption()), " Patient: Horvat, Ana");
    EXPECT_NE(U8(w.txtData(21).Text()).find("compared with the prior exam"), std::string::npos);
    // Every image of the exam in the album (the index's count), each with a picture.
    const int32_t images = w.mImages().Count();
    EXPECT_EQ(images, 16);
    EXPECT_EQ(U8(w.lblNoOfImage->Caption()), std::to_string(images));
    EXPECT_EQ(w.VAlbum1->ImagesCollection()->Count(), images);
    EXPECT_NE(w.mImages().Item(1)->Dib, 0u);
    EXPECT_EQ(U8(w.txtImage(2).Text()), U8(w.mImages().Item(1)->Code()));
    // The report by the index's CRC; the custom report by its caption; the CT layout.
    EXPECT_TRUE(w.pbMainTool(2).Enabled());
    EXPECT_EQ(U8(w.pbMainTool(0).Caption()), "Summary");
    EXPECT_EQ(U8(w.mTTColl().rsFontName), "DejaVu Sans");
    // The list's double click on the same exam reads nothing again.
    list.Grid1->DblClick();
    EXPECT_EQ(w.ExamReads(), 1);
    // View twice: two viewers for the stand-in.
    w.pbMainTool2(5).Value(true);
    w.pbMainTool2(5).Value(true);
    EXPECT_EQ(StandInViewers().viewers.size(), 2u);
    EXPECT_EQ(StandInViewers().viewers[0].images, &w.mImages());

    if (shots && *shots) {
        Settle();
        const std::string cmd = "import -window root '" + std::string(shots) + "/exam-window.png'";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }

    // The second exam: multimedia, no PDF report, the custom-report button left disabled.
    list.ToolCommand(33, 0);
    main->SideBarClick(1);
    EXPECT_EQ(w.ExamReads(), 2);
    EXPECT_EQ(U8(w.txtData(1).Text()), "E-0002");
    ASSERT_EQ(w.LVMultimedia->ListItems().Count(), 1);
    EXPECT_EQ(U8(w.LVMultimedia->ListItems()(1).Key()), "k1");
    EXPECT_EQ(U8(w.LVMultimedia->ListItems()(1).Text()), "Doppler clip");
    EXPECT_FALSE(w.pbMainTool(2).Enabled());
    EXPECT_TRUE(w.pbMainTool(0).Visible());
    EXPECT_FALSE(w.pbMainTool(0).Enabled());
    EXPECT_TRUE(messages.shown.empty()) << messages.shown[0];

    if (shots && *shots) {
        w.TabStrip3->Tabs()(2).Selected(true);
        w.TabStrip1->Tabs()(5).Selected(true);
        Settle();
        const std::string cmd = "import -window root '" + std::string(shots) + "/exam-window-2.png'";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }
}

// A left click as the mouse gives it; `held` runs while the button is down.
void ClickWidget(QWidget* widget, const std::function<void()>& held = {}) {
    ASSERT_NE(widget, nullptr);
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        const bool press = type == QEvent::MouseButtonPress;
        QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, press ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
        if (press && held) held();
    }
}

// Every command the exam window and the main window wire, pressed as the user
// presses it on the demo CD's first exam: what opens, what the user is told,
// and the buttons sprung back.
TEST_F(DemoCdWindows, EveryCommandOfTheExamAndMainWindowsActs) {
    main->SideBarClick(1);
    frmExam& w = Default<frmExam>();
    ASSERT_EQ(U8(w.CurrentPath()), cd + "/exam1.orv");
    RecordingDesktop desktop;
    w.UseDesktop(&desktop);
    const String savedHelp = App().HelpFile;
    App().HelpFile = FromUtf8(cd + "/no-help.chm");
    const std::string noHelp = "|The help file is not part of this version of the program.";
    const std::string report = fs::canonical(cd + "/exam1.pdf").string();
    const std::string custom = fs::canonical(cd + "/files/creport/summary.pdf").string();
    int lookWhileHeld = -1;
    bool attributesShown = false;
    std::string aboutCaption;
    struct Case {
        const char* command;
        std::function<void()> press;
        std::string opened, told;
        std::function<void()> after = {};  // what else the command leaves
    };
    frmPatient& list = Default<frmPatient>();
    auto listShowsTheCd = [&] {
        EXPECT_TRUE(list.Loaded());
        EXPECT_EQ(U8(list.Grid1->TextMatrix(1, 0)), cd + "/exam1.orv");
    };
    // The reporting link's queue is worked off by the main window's timer only after a log off.
    auto tickRuns = [&](bool runs) {
        DDE().Add(u"NOOP()");
        const size_t before = DDE().Pending();
        for (int i = 0; i < (runs ? 800 : 150) && DDE().Pending() > 0; ++i) {  // a tick is due every second
            QThread::msleep(10);
            QApplication::processEvents();
        }
        EXPECT_EQ(DDE().Pending(), runs ? 0u : before);
    };
    const Case cases[] = {
        {"report button", [&] { ClickWidget(w.pbMainTool(2).Widget()); }, report, ""},
        {"custom report button", [&] { ClickWidget(w.pbMainTool(0).Widget()); }, custom, ""},
        {"custom report menu item", [&] { w.mnuCR(0).Click(); }, custom, ""},
        {"refresh button", [&] { ClickWidget(w.pbMainTool(100).Widget()); }, "", ""},
        {"help button",
         [&] { ClickWidget(w.pbMainTool(101).Widget(), [&] { lookWhileHeld = w.pbMainTool(102).Look(); }); }, "",
         noHelp},
        {"help arrow, Contents",
         [&] {
             ChooseInNextPopup(main->mnuPopUp(0), main->mnuHelp(0), &main->mnuHelp(0));
             ClickWidget(w.pbMainTool(102).Widget(), [&] { lookWhileHeld = w.pbMainTool(101).Look(); });
         },
         "", noHelp},
        {"diagnosis button", [&] { ClickWidget(w.ribDiag(0).Widget()); }, "", ""},
        {"main help menu, Contents", [&] { main->mnuHelp(0).Click(); }, "", noHelp},
        {"main help menu, hidden search item", [&] { main->mnuHelp(1).Click(); }, "", ""},
        {"main help menu, About",
         [&] {
             QTimer::singleShot(50, [&] {
                 for (Form* f : Forms())
                     if (auto* about = dynamic_cast<frmAbout*>(f); about && about->Visible()) {
                         aboutCaption = U8(about->Caption());
                         about->Unload();
                     }
             });
             main->mnuHelp(3).Click();
         },
         "", "", [&] { EXPECT_EQ(aboutCaption, "About Orvo Viewer") << "shown modal, closed by the user"; }},
        {"album's DICOM attributes item",
         [&] {
             int32_t dicom = 0;
             for (int32_t i = w.mImages().Count(); i >= 1; --i)
                 if (w.mImages().Item(i)->LargeFT() == kFtDicom) dicom = i;
             ASSERT_GT(dicom, 0);
             w.VAlbum1->Model().SelectOneImage(dicom);
             QTimer::singleShot(50, [&] {
                 auto& shown = DefaultInstance<frmDicomAttributes>();
                 ASSERT_TRUE(shown && shown->Loaded());
                 EXPECT_GT(shown->Grid->Rows(), 10);
                 attributesShown = true;
                 shown->Unload();
             });
             w.VAlbum1->Model().MenuClick(78);
             ReleaseDefault<frmDicomAttributes>();
         },
         "", "", [&] { EXPECT_TRUE(attributesShown); }},
        {"keys typed in the exam date",
         [&] {
             TextBox& date = w.txtData(4);
             date.Text(u"");
             for (char key : {'v', 'V', '7'}) {
                 for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
                     QKeyEvent event(type, key == '7' ? Qt::Key_7 : Qt::Key_V,
                                     key == 'V' ? Qt::ShiftModifier : Qt::NoModifier, QString(QChar(key)));
                     QApplication::sendEvent(date.Widget(), &event);
                 }
             }
         },
         "", "", [&] { EXPECT_EQ(U8(w.txtData(4).Text()), "7") << "a typed v is dropped"; }},
        {"exam tab Addendum, image tab Multimedia",
         [&] {
             w.TabStrip1->Tabs()(5).Selected(true);
             w.TabStrip3->Tabs()(2).Selected(true);
         },
         "", "",
         [&] {
             EXPECT_TRUE(w.fraData(4).Visible());
             EXPECT_FALSE(w.fraData(0).Visible());
             EXPECT_TRUE(w.LVMultimedia->Visible());
             EXPECT_FALSE(w.fraImageData->Visible());
         }},
        {"side bar Search, the CD's folder",
         [&] {
             ChooseInNextPopup(*main->mnuConnectM, main->mnuConnect(0), nullptr);
             ClickWidget(main->VOutlook1->cmdButton(2).Widget());
         },
         "", "", listShowsTheCd},
        {"side bar Patient", [&] { ClickWidget(main->VOutlook1->cmdButton(0).Widget()); }, "", "", listShowsTheCd},
        {"timer before a log off", [&] { tickRuns(false); }, "", ""},
        // Log Off is hidden on the bar; its command stays.
        {"log off", [&] { main->SideBarClick(9); }, "", "",
         [&] {
             EXPECT_FALSE(w.Loaded());
             EXPECT_FALSE(DefaultInstance<frmPatient>());
             EXPECT_TRUE(main->pSubMainLoad);
             tickRuns(true);
         }},
    };
    for (const Case& c : cases) {
        desktop.opened.clear();
        messages.shown.clear();
        lookWhileHeld = -1;
        c.press();
        DoEvents();
        EXPECT_EQ(desktop.opened, c.opened.empty() ? std::vector<std::string>{} : std::vector{c.opened}) << c.command;
        EXPECT_EQ(messages.shown.size(), c.told.empty() ? 0u : 1u) << c.command;
        if (!c.told.empty() && !messages.shown.empty()) {
            EXPECT_EQ(messages.shown[0].rfind(c.told, 0), 0u) << c.command << ": " << messages.shown[0];
        }
        if (c.after) c.after();
        if (!w.Loaded()) continue;
        for (int i : {0, 2, 100, 101, 102}) EXPECT_FALSE(w.pbMainTool(i).Value()) << c.command << ", button " << i;
        EXPECT_FALSE(w.ribDiag(0).Value()) << c.command;
        // The help button and its arrow are one split button: each shows the other pressed while held.
        if (std::string(c.command).rfind("help ", 0) == 0) {
            EXPECT_EQ(lookWhileHeld, 2) << c.command;
        }
        EXPECT_EQ(w.pbMainTool(101).Look(), 0) << c.command;
        EXPECT_EQ(w.pbMainTool(102).Look(), 0) << c.command;
    }
    App().HelpFile = savedHelp;
    w.UseDesktop(nullptr);
}

}  // namespace
}  // namespace orvoview::test
