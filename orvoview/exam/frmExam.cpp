/*
 * Runs the exam window, which shows one exam's fields, its images in an album and its multimedia
 * files in a list. ShowMe shows the form and has ExamOpening read the file; the opening reports
 * back through the nested Window class, which fills the controls, and gets its data through Slots.
 * Button, menu and album events go to ExamCommands, which works on the same opening. Most control
 * work sits in small Trap blocks, so a failure in one leaves the others to run, and Err is cleared
 * afterwards. Commands and openings can run message loops in which the form is closed, so callers
 * hold a copy of the shared pointer and test Loaded() before they touch controls again.
 */
#include "orvoview/exam/frmExam.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "orvoview/controls/ControlTexts.h"
#include "orvoview/core/FileTypeIcons.h"
#include "orvoview/core/frmUnvisible.h"
#include "orvoview/core/mdlConversions.h"
#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "orvoview/core/mdlMain.h"
#include "orvoview/core/mdlResStringsFun.h"
#include "orvoview/core/mdlSettings.h"
#include "orvoview/exam/ExamWindowDesign.h"
#include "orvoview/exam/ExamWindowRequest.h"
#include "orvoview/exam/ExamWindowReports.h"
#include "orvoview/exam/ExamWindowSources.h"
#include "orvoview/exam/ExamWindowViewers.h"
#include "orvoview/exam/clsVImage.h"
#include "orvoview/exam/frmDicomAttributes.h"
#include "orvoview/records/ProgramWindows.h"
#include "orvoview/exam/frmProgress.h"
#include "platform/forms/Screen.h"
#include "platform/forms/core/Conversion.h"
#include "platform/forms/core/Strings.h"

namespace orvoview {

using namespace orvo::forms;

namespace {

// The bytes run blue, green, red: blue 0x70, green 0x68 and red 0x68 make a slightly bluish grey.
constexpr OLE_COLOR kCaptionBack = 7366760;  // &H706868
// The command number the album model passes to PopupMenuClick for Export.
constexpr int kExportCommand = 9;

float Whole(double twips) { return float(std::nearbyint(twips)); }

// The reading's progress window ("Import Images"), over the main window.
class ProgressWindow final : public ExamWindowProgress {
public:
    explicit ProgressWindow(int32_t maximum) : window_(New<frmProgress>()) {
        window_->ShowMe(TextById(1192), maximum, 0, MainWindow(), {}, {});
    }
    // The main window may already have closed the progress window, hence the Loaded test. Trap
    // keeps a failing unload from leaving the destructor as an exception.
    ~ProgressWindow() override {
        Trap([&] {
            if (window_->Loaded()) window_->Unload();
        });
    }
    // Advances the bar by one record and returns true when the reading should stop. With a maximum
    // of 3, the third call reaches the end and is drawn whatever the time since the last paint.
    bool Next(const String& fileName) override {
        // Gone with its owner (the main window closed): the reading stops.
        if (!window_->Loaded()) return true;
        bool last = false;
        Trap([&] {
            frmProgress& p = *window_;
            p.StoreBarValue(std::min(p.ProgressBarValue() + 1, p.ProgressBarMax()));
            last = p.ProgressBarValue() >= p.ProgressBarMax();
        });
        // Drawn and the events taken (a Cancel among them) a few dozen times a
        // second, and at the end: a record takes far less than a screen frame,
        // and a paint and an event loop per record cost more than the reading.
        // The caption too is set only for the paint that shows it.
        const auto now = std::chrono::steady_clock::now();
        if (!shown_ || last || now - lastShown_ >= kShowEvery) {
            shown_ = true;
            lastShown_ = now;
            Trap([&] { window_->ProgressCaption(fileName, {}); });
            Trap([&] { window_->Refresh(); });
            DoEvents();
        }
        // Read after DoEvents, so a Cancel click handled there stops the reading at this record
        // and not at the next one.
        return window_->Cancel;
    }

private:
    // At least 40 ms between paints means at most about 25 a second, apart from the final one.
    static constexpr std::chrono::milliseconds kShowEvery{40};
    std::shared_ptr<frmProgress> window_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point lastShown_;
};

// The text after the last "\" or "/" of a path.
String NameOf(const String& path) {
    // A path without a separator gives an empty name, not the path itself: "C:\a\b.dcm" gives
    // "b.dcm", but "b.dcm" alone gives "".
    const size_t slash = path.find_last_of(u"/\\");
    return slash == String::npos ? String() : path.substr(slash + 1);
}

}  // namespace

// Offers the name for the export dialog. "x.dcm" becomes "x.bmp", "a.b.dcm" becomes "a.b.bmp" and
// "scan" becomes "scan.bmp", while "x.JPG" stays as it is because only the compared type is
// lowered.
String ExportFileName(const clsImage& image) {
    String name = NameOf(image.FileName);
    // The dialog opens on "Windows Bitmap": a name of another type (a DICOM
    // file's, a video's) is offered as a bitmap, not written as "x.dcm.bmp".
    const size_t dot = name.rfind(u'.');
    const String type = dot == String::npos ? String() : LCase(name.substr(dot));
    if (name.empty() || type == u".bmp" || type == u".jpg" || type == u".png") return name;
    // A name whose only dot comes first, such as ".dcm", is left alone, since cutting at the dot
    // would leave nothing before ".bmp".
    if (dot != 0) name = name.substr(0, dot == String::npos ? name.size() : dot) + u".bmp";
    return name;
}

// What the window forwards: the exam sources and the desktop's handler (the
// program's unless a caller set its own), the viewers' seam, and for the
// album the attribute window and the wrapper's no-picture image.
class frmExam::Slots final : public ExamSources,
                             public DesktopHandler,
                             public ViewerLauncher,
                             public AlbumAttributes,
                             public AlbumNoPicture {
public:
    // Borrowed from the caller, not owned. Null selects the program's own sources.
    ExamSources* sources = nullptr;
    // Also borrowed; null selects the system handler at the time of the call.
    DesktopHandler* desktop = nullptr;

    String IndexValue(const String& section, const String& key, const String& def) override {
        return get().IndexValue(section, key, def);
    }
    bool ReadExam(const String& file, clsExam& exam, clsImages& images, clsImages& multimedia,
                  ExamProgress* progress) override {
        return get().ReadExam(file, exam, images, multimedia, progress);
    }
    String Modality(const clsImage& image) override { return get().Modality(image); }
    void LoadLayout(const String& modality, TopTextLayout& layout) override { get().LoadLayout(modality, layout); }
    std::optional<int32_t> FileCrc(const String& path) override { return get().FileCrc(path); }

    bool OpenLocalFile(const String& path) override {
        return (desktop ? *desktop : SystemDesktopHandler()).OpenLocalFile(path);
    }

    void OpenViewer(const ViewerArguments& args) override { ExamViewers().OpenViewer(args); }
    void CloseViewers() override { ExamViewers().CloseViewers(); }
    void OpenFullScreen(const ViewerArguments& args, bool showTopText) override {
        ExamViewers().OpenFullScreen(args, showTopText);
    }

    void ShowAttributes(clsImage& image) override { Default<frmDicomAttributes>().ShowMe(image); }
    // "nopic.bmp" beside the program when it is there.
    void NoPicture(OleControl& imageCache) override {
        // Created on first use and kept for later calls, so a window that never needs the image
        // makes no wrapper.
        if (!wrapper_) wrapper_ = std::make_unique<clsVImage>();
        wrapper_->NoPicture(imageCache);
    }

private:
    // A caller's sources win over the program's. The program's are created only when first needed
    // and then kept, and they come back into use if the caller later sets null.
    ExamSources& get() {
        if (sources) return *sources;
        if (!own_) own_ = ProgramExamSources();
        return *own_;
    }
    std::unique_ptr<ExamSources> own_;
    std::unique_ptr<clsVImage> wrapper_;
};

// The window as the opening sees it.
class frmExam::Window final : public ExamWindowView {
public:
    explicit Window(frmExam& form) : f_(form) {}
    void SetBusy(bool busy) override {
        Trap([&] { SetBusyPointer(f_, busy); });
    }
    void ShowExam(const clsExam& exam) override { f_.ShowExamFields(exam); }
    // The shared pointer has an empty deleter because the list belongs to someone else; the album
    // must be made to drop it before the list goes. Form_Unload and the destructor do this by
    // setting a null collection.
    void ShowImages(clsImages& images) override {
        Trap([&] {
            VAlbum& album = *f_.VAlbum1;
            // The album shows the window's own list; the window outlives its use there.
            album.ImagesCollection(std::shared_ptr<clsImages>(&images, [](clsImages*) {}));
            f_.lblNoOfImage->Caption(CStr(long(album.ImagesCollection()->Count())));
        });
    }
    void ShowMultimedia(const clsImages& multimedia) override {
        Trap([&] {
            ListView& list = *f_.LVMultimedia;
            list.SmallIcons(nullptr);
            list.ListItems().Clear();
        });
        for (const ImagePtr& entry : multimedia) {
            // Finding the icon has its own Trap, so an entry whose icon fails is still added, with
            // an empty icon value.
            Value icon;
            Trap([&] {
                frmUnvisible& hidden = Unvisible();
                icon = Value(FileTypeIconIndex(entry->Thumbnail, hidden.FileTypeIconList()));
                f_.LVMultimedia->SmallIcons(&*hidden.mmImgList);
            });
            // The "k" makes the key a non-numeric string, so it cannot be taken for an index.
            // MultimediaDblClick strips it again to get the ID: "k17" gives 17.
            Trap([&] { f_.LVMultimedia->ListItems().Add(0, u"k" + CStr(long(entry->ID())), entry->Code(), {}, icon); });
        }
        Err().Clear();
    }
    void SetReportButton(bool enabled) override {
        Trap([&] { f_.pbMainTool(2).Enabled(enabled); });
    }
    void SetViewButton(bool enabled) override {
        Trap([&] { f_.pbMainTool2(5).Enabled(enabled); });
    }
    // Lets the opening notice that the form was unloaded while it was still at work.
    bool Closed() const override { return !f_.Loaded(); }
    // Returns null when the progress window cannot be made, and clears the error so that it does
    // not surface later.
    std::unique_ptr<ExamProgress> OpenProgress(int32_t maximum) override {
        std::unique_ptr<ExamProgress> progress;
        if (!Trap([&] { progress = std::make_unique<ProgressWindow>(maximum); })) Err().Clear();
        return progress;
    }

private:
    frmExam& f_;
};

// The opening is built on the window and the slots, and the commands on the opening and the slots,
// so these must exist in that order. The handlers connected here capture this and stay connected
// to the form's control references.
frmExam::frmExam()
    : Form(ExamWindowDesign()),
      slots_(std::make_unique<Slots>()),
      window_(std::make_unique<Window>(*this)),
      opening_(std::make_shared<ExamOpening>(*window_, *slots_)),
      commands_(std::make_shared<ExamCommands>(*opening_, *slots_, *slots_)) {
    pbMainTool.On(&SSRibbon::Click, [this](int index) {
        // Drops clicks that arrive while a command is still running, including one raised by
        // resetting Value below.
        if (toolBusy_) return;
        toolBusy_ = true;
        Trap([&] { ToolCommand(pbMainTool(index).PictureFrame(), index); });
        // The command may have closed the form, and reaching for a button then would load it
        // again.
        if (Loaded()) Trap([&] { pbMainTool(index).Value(false); });
        Err().Clear();
        toolBusy_ = false;
    });
    // The Help button and its arrow act as one split button.
    pbMainTool.On(&SSRibbon::MouseDown, [this](int index, int16_t, int16_t, float, float) {
        // Only buttons 101 and 102 form the split pair; pressing one gives the other the same
        // pressed look.
        if (index <= 100) return;
        const int partner = index == 101 ? 102 : 101;
        if (pbMainTool.Exists(partner)) pbMainTool(partner).Look(2);
    });
    pbMainTool.On(&SSRibbon::MouseUp, [this](int index, int16_t, int16_t, float, float) {
        if (index <= 100) return;
        const int partner = index == 101 ? 102 : 101;
        // While the arrow, 102, is still down its partner keeps the pressed look. ToolCommand
        // releases 101 once the help menu call returns.
        if (pbMainTool.Exists(partner) && !(pbMainTool.Exists(102) && pbMainTool(102).Value()))
            pbMainTool(partner).Look(0);
    });
    pbMainTool2.On(&SSRibbon::Click, [this](int index) {
        if (tool2Busy_) return;
        tool2Busy_ = true;
        if (index == 5 && !Trap([&] {
                // The temporary shared pointer keeps the command object alive for the whole call,
                // as Form_Unload resets commands_ if the form closes meanwhile.
                std::shared_ptr(commands_)->View(VAlbum1->Model().Focus, txtData(1).Text(), txtData(4).Text());
            })) {
            ShowError(String());
            Err().Clear();
        }
        if (Loaded()) Trap([&] { pbMainTool2(index).Value(false); });
        Err().Clear();
        tool2Busy_ = false;
    });
    ribDiag.On(&SSRibbon::Click, [this](int index) {
        // The voice and verify buttons have no command here: they only spring back.
        Trap([&] {
            // Value is tested first, so a click raised by setting it to false finds nothing left
            // to do.
            if (ribDiag(index).Value()) ribDiag(index).Value(false);
        });
    });
    mnuCR.On(&Menu::Click, [this](int index) {
        String file;
        // The menu item's Tag holds the report file, put there by LoadCustomReports. If it cannot
        // be read, no report is opened.
        if (Trap([&] { file = mnuCR(index).Tag(); })) std::shared_ptr(commands_)->OpenCustomReport(file);
        Err().Clear();
    });
    LVMultimedia.On(&ListView::DblClick, [this] { MultimediaDblClick(); });
    TabStrip1.On(&TabStrip::Click, [this] { ExamTabClick(); });
    TabStrip3.On(&TabStrip::Click, [this] { ImageTabClick(); });
    txtData.On(&TextBox::KeyPress, [](int, int16_t& key) {
        if (key == 'v' || key == 'V') key = 0;
    });
}

// An unloaded form has no album to release. The lookup by name gives null when the control is
// missing, and the step is then skipped.
frmExam::~frmExam() {
    // The album lets go of the list before the list goes.
    if (Loaded())
        if (auto* album = dynamic_cast<VAlbum*>(Find(u"VAlbum1"))) Trap([&] { album->ImagesCollection(nullptr); });
}

// The pointer is only stored, so the object must outlive its use here. Passing null goes back to
// the program's own sources.
void frmExam::UseSources(ExamSources* sources) { slots_->sources = sources; }
void frmExam::UseDesktop(DesktopHandler* desktop) { slots_->desktop = desktop; }

// Prepares the controls before an exam is shown. The work is split into separate Trap blocks so
// that, for example, a missing picture does not keep the tabs or the album from being set up.
void frmExam::Form_Load() {
    Trap([&] {
        for (int i : {0, 1, 3}) {
            panCaption(i).BackColor(kCaptionBack);
            panCaption(i).ForeColor(0xFFFFFF);
        }
        StdFont font;
        // Works on a copy, so the larger size reaches panel 3 and not the font of panel 0 it was
        // taken from.
        CopyFont(panCaption(0).Font(), font);
        font.Size = 12;
        panCaption(3).Font(font);
    });
    Trap([&] { LoadFormStrings(*this); });
    Trap([&] {
        // The custom report button stays hidden until LoadCustomReports finds at least one report.
        pbMainTool(0).Visible(false);
        V3DLine1(0).Visible(false);
        V3DLine1(2).Visible(false);
        pbMainTool(0).Caption(TextById(6042));
        for (int i : V3DLine1.Indexes()) V3DLine1(i).Orientation(1);
    });
    Trap([&] { FillMainWindow(*this); });
    // The voice and verify buttons: a record mark and the check of the OK face.
    Trap([&] {
        frmUnvisible& hidden = Unvisible();
        SSRibbon& voice = ribDiag(0);
        voice.Picture(hidden.ImageList3->ListImages()(u"record").Picture());
        voice.PictureFrames(1);
        voice.PictureFrame(1);
        SSRibbon& verify = ribDiag(8);
        verify.Picture(hidden.ImageForCB->Picture());
        verify.PictureFrames(hidden.NumberOfImagesCB);
        verify.PictureFrame(1);
    });
    Trap([&] {
        TabStrip& exam = *TabStrip1;
        exam.Tabs().Clear();
        for (int id : kExamTabTexts) exam.Tabs().Add(0, {}, TextById(id));
        TabStrip& image = *TabStrip3;
        image.Tabs().Clear();
        for (int id : kImageTabTexts) image.Tabs().Add(0, {}, TextById(id));
    });
    Trap([&] { LVMultimedia->ColumnHeaders().Add(0, {}, u"Data"); });
    // Zero means that no tab has been handled yet. Without this reset, ExamTabClick on a reloaded
    // form could find the old index equal to the selected one and leave the frames as designed.
    examTab_ = 0;
    imageTab_ = 0;
    ExamTabClick();
    Trap([&] {
        VAlbum& album = *VAlbum1;
        PropertyBag design;
        // The third argument is the default value. A property bag stores a value only when it
        // differs from that default, so true against false makes sure it is written for
        // ReadProperties to find.
        design.WriteProperty(u"AllowMultiSelect", true, false);
        design.WriteProperty(u"Readonly", true, false);
        design.WriteProperty(u"AllowPopupMenu", true, false);
        album.ReadProperties(design);
        album.SetTSize(130, 98, true);
    });
    WireAlbum();
    Trap([&] { Command1->Visible(false); });
    Trap([&] { pbMainTool(0).Left(1710); });
    Err().Clear();
}

void frmExam::WireAlbum() {
    Trap([&] {
        VAlbum& album = *VAlbum1;
        // The album is given raw pointers to the slots, which the form owns; they must stay valid
        // as long as the album may call them.
        album.SetAttributes(slots_.get());
        album.SetNoPicture(slots_.get());
        AlbumModel& model = album.Model();
        // Keeps the View button in step with the album: enabled only while it holds at least one
        // image.
        model.CountChange += [this](int32_t& n) { Trap([&] { pbMainTool2(5).Enabled(n != 0); }); };
        model.CurrentChange += [this](int32_t& focus) { AlbumCurrentChange(focus); };
        model.DblClick += [this](int32_t& focus) { AlbumDblClick(focus); };
        model.PopupMenuClick += [this](int32_t& command) {
            // Of the commands the album raises only Export acts here; key images have no use.
            if (command == kExportCommand) ExportFocusedImage();
        };
    });
}

// Lays out the window from the outside in, and later blocks read sizes set by earlier ones, so
// their order matters. Nothing is done while the main window is minimised, when the sizes would be
// of no use.
void frmExam::Form_Resize() {
    if (Form* main = MainWindow(); main && main != this && main->WindowState() == vbMinimized) return;
    const float width = ScaleWidth(), height = ScaleHeight();
    Trap([&] {
        SSPanel1->Top(15);
        SSPanel1->Top(0);
    });
    Trap([&] {
        SSRibbon &b100 = pbMainTool(100), &b101 = pbMainTool(101), &b102 = pbMainTool(102);
        // The buttons are packed from the right, each placed from the Left of the one before. With
        // a panel width of 12000 and an arrow 300 wide, the arrow goes to 11640; in a narrow
        // window it stops at 8490.
        b102.Left(std::max(8490.0f, SSPanel1->Width() - b102.Width() - 60));
        b101.Left(b102.Left() - b101.Width());
        b100.Left(b101.Left() - b100.Width());
        V3DLine1(100).Left(b100.Left() - 60);
    });
    Trap([&] {
        VPanel& frame = *VPanel1;
        TabStrip& exam = *TabStrip1;
        TabStrip& image = *TabStrip3;
        const float oldLeft = frame.Left();
        // The height leaves room for the image tabs below: a window height of 10000, tabs of 2000
        // and a Top of 900 give 10000 - 2000 - 900 - 150 = 6950. The lower limit of 5115 keeps the
        // album usable in a small window.
        frame.Move(exam.Left() + exam.Width() + 90, frame.Top(), Whole(std::max(2200.0, width - oldLeft - 60.0)),
                   Whole(std::max(5115.0, height - image.Height() - frame.Top() - 150.0)));
        VAlbum1->Move(frame.Left() + 30, frame.Top() + 30, frame.Width() - 60, frame.Height() - 60);
        SSPanel& caption = panCaption(1);
        caption.Move(frame.Left(), caption.Top(), frame.Width());
        SSPanel& status = panCapStatus(1);
        status.Left(caption.Left() + caption.Width() - status.Width() - 120);
    });
    // Must follow the status panel's move above, because the caption's width runs up to that
    // panel.
    PlaceDepartmentCaption();
    Trap([&] {
        VAlbum& album = *VAlbum1;
        TabStrip& image = *TabStrip3;
        image.Move(VPanel1->Left() + 15, album.Top() + album.Height() + 120, VPanel1->Width() - 15);
        // Read after the Move, since the client area changes with the size of the tab strip.
        const float cl = image.ClientLeft(), ct = image.ClientTop(), cw = image.ClientWidth(),
                    ch = image.ClientHeight();
        fraImageData->Move(cl, ct, std::max(300.0f, cw), std::max(300.0f, ch));
        ListView& list = *LVMultimedia;
        list.Move(cl + 30, ct + 60, std::max(0.0f, cw - 60), std::max(0.0f, ch - 90));
        if (list.ColumnHeaders().Count() > 0) list.ColumnHeaders()(1).Width(std::max(0.0f, list.Width() - 330));
    });
    Trap([&] {
        txtImage(2).Left(75);
        txtImage(3).Left(2145);
        for (Control* c : std::initializer_list<Control*>{&*lblNoOfImage, &lblImage(0), &lblImage(2)})
            c->Left(txtImage(2).Left());
        lblImage(3).Left(txtImage(3).Left());
        txtImage(3).Width(std::max(600.0f, fraImageData->Width() - txtImage(3).Left() - 90));
    });
    Trap([&] {
        TabStrip& exam = *TabStrip1;
        // Sets the height of all five tab frames; the blocks below divide up those frame heights.
        exam.Height(std::max(7020.0f, height - 1140));
        const float frameHeight = std::max(0.0f, exam.ClientHeight() - 165);
        for (int i = 0; i <= 4; ++i) fraData(i).Height(Whole(frameHeight));
    });
    Trap([&] {  // Exam: the results date and typist stay at the bottom.
        Frame& bottom = Frame2(0);
        bottom.Top(fraData(0).Height() - bottom.Height());
        txtData(9).Height(std::max(100.0f, bottom.Top() - txtData(9).Top() - 120));
    });
    Trap([&] {  // Status: two halves.
        const float h = fraData(1).Height();
        // With a frame height of 6000 the upper box gets (6000 - 60) / 2 = 2970. The label and the
        // lower box follow from its bottom edge, and the lower box ends 90 above the frame's
        // bottom.
        txtData(11).Height(Whole(std::max(0.0f, (h - 60) / 2)));
        lblExam(12).Top(txtData(11).Top() + txtData(11).Height() + 105);
        txtData(12).Top(lblExam(12).Top() + lblExam(12).Height() - 45);
        txtData(12).Height(std::max(0.0f, h - txtData(12).Top() - 90));
    });
    Trap([&] {  // Sent From.
        Frame& bottom = Frame2(2);
        const float fh = fraData(2).Height();
        bottom.Top(fh - bottom.Height());
        // With a frame of 6000, a bottom part of 600 and labels of 240, h is (6000 - 600 - 480 -
        // 90 - 165) / 2 - 315 = 2017.5. The boxes then get 1837.5 and 1627.5, rounded to 1838 and
        // 1628.
        const double h = (fh - bottom.Height() - 2.0 * lblExam(13).Height() - 90 - 165) / 2 - 315;
        txtData(13).Height(Whole(std::max(15.0, h - 180)));
        lblExam(14).Top(txtData(13).Top() + txtData(13).Height() + 90);
        txtData(14).Top(lblExam(14).Top() + lblExam(14).Height() - 45);
        txtData(14).Height(Whole(std::max(15.0, h - 390)));
    });
    Trap([&] {  // Second.
        // The first box takes what the frame leaves over, 4905 of 6000. The two boxes below it and
        // their labels are then placed from its bottom edge, so it must be sized first.
        txtData(18).Height(std::max(0.0f, fraData(3).Height() - 1095));
        txtData(19).Top(txtData(18).Top() + txtData(18).Height() + 120);
        txtData(20).Top(txtData(19).Top() + 390);
        lblExam(19).Top(txtData(19).Top() + 45);
        lblExam(20).Top(txtData(20).Top() + 45);
    });
    Trap([&] {  // Addendum.
        txtData(21).Height(std::max(0.0f, fraData(4).Height() - 900));
        Command1->Top(txtData(21).Top() + txtData(21).Height() + 150);
    });
    Err().Clear();
}

// Returns the window to its state before an opening. The album drops the list before the list is
// cleared, so it is not left showing entries that are gone.
void frmExam::Form_Unload(int16_t&) {
    // The list empties (no file deleted here); the next opening reads again.
    Trap([&] { VAlbum1->ImagesCollection(nullptr); });
    Err().Clear();
    if (mImages().Count() > 0) mImages().Clear();
    // The commands refer to the opening, so they are released first and built again last.
    commands_.reset();
    opening_ = std::make_shared<ExamOpening>(*window_, *slots_);
    commands_ = std::make_shared<ExamCommands>(*opening_, *slots_, *slots_);
}

// Shows the form before reading, so the window is already there while the exam loads. The second
// argument is not used. An empty path after Open means that no exam is open: both report buttons
// are disabled and custom reports are not looked up.
void frmExam::ShowMe(const String& FileName, int32_t) {
    Show();
    ZOrder(0);
    // (a copy held for the call: an unload under its error box replaces opening_)
    std::shared_ptr(opening_)->Open(FileName);
    // Closed while a box was open: touching a control would load it again.
    if (!Loaded()) return;
    if (CurrentPath().empty()) {
        Trap([&] {
            pbMainTool(2).Enabled(false);
            pbMainTool(0).Enabled(false);
        });
        Err().Clear();
        return;
    }
    LoadCustomReports();
}

// Fills the text boxes from a table that pairs a box index with a clsExam member pointer and a
// date flag; date fields go through GetDate first. Each box has its own Trap, so one failure
// leaves the others filled.
void frmExam::ShowExamFields(const clsExam& exam) {
    for (const ExamFieldBox& box : ExamFieldBoxes()) {
        const String& value = exam.*box.field;
        Trap([&] { txtData(box.index).Text(box.date ? GetDate(value) : value); });
    }
    Trap([&] {
        ListBox& list = lstData(33);
        list.Clear();
        for (const String& name : exam.colRefering) list.AddItem(name);
    });
    Trap([&] {
        panCaption(0).Caption(u" " + TextById(260) + u": " + exam.PatientName);
        panCaption(1).Caption(u" " + TextById(261) + u": " + exam.ExamNumber);
        panCaption(3).Caption(exam.Department);
    });
    Err().Clear();
    // The exam number caption has just changed its width, and the department is placed right after
    // that text.
    PlaceDepartmentCaption();
}

void frmExam::PlaceDepartmentCaption() {
    Trap([&] {
        SSPanel& exam = panCaption(1);
        // For a panel at 3000 with text 2400 wide, the department starts at 5700. With the status
        // panel at 9000 it gets the 3300 between them, and never less than 600.
        const float x = exam.Left() + float(ToolbarTextWidth(exam.Caption(), &exam.Font())) + 300;
        panCaption(3).Move(x, 45, std::max(panCapStatus(1).Left() - x, 600.0f));
    });
    Err().Clear();
}

// Tabs count from 1 and frames from 0, so going from tab 2 to tab 4 hides fraData(1) and shows
// fraData(3). The returns leave only the Trap body, so Err is still cleared.
void frmExam::ExamTabClick() {
    Trap([&] {
        Tab* tab = TabStrip1->SelectedItem();
        if (!tab) return;
        const int index = int(tab->Index());
        if (index == examTab_) return;
        // On the first call there is no previous tab, so the frame is hidden and shown again,
        // which does no harm.
        const int previous = examTab_ == 0 ? index : examTab_;
        fraData(previous - 1).Visible(false);
        examTab_ = index;
        Frame& frame = fraData(index - 1);
        frame.Visible(true);
        frame.ZOrder(0);
    });
    Err().Clear();
}

void frmExam::ImageTabClick() {
    Trap([&] {
        // The first call assumes that the image data of tab 1 is already showing, so only a move
        // to another tab changes anything.
        if (imageTab_ == 0) imageTab_ = 1;
        Tab* tab = TabStrip3->SelectedItem();
        if (!tab) return;
        const int index = int(tab->Index());
        if (index == imageTab_) return;
        fraImageData->Visible(index == 1);
        LVMultimedia->Visible(index == 2);
        if (index == 1) fraImageData->ZOrder(0);
        else if (index == 2) LVMultimedia->ZOrder(0);
        imageTab_ = index;
    });
    Err().Clear();
}

// The focus counts from 1, and 0 means that no image is current, which empties both boxes. A focus
// outside the list changes nothing, so the old texts stay.
void frmExam::AlbumCurrentChange(int32_t focus) {
    Trap([&] {
        if (focus == 0) {
            txtImage(2).Text({});
            txtImage(3).Text({});
            return;
        }
        std::shared_ptr<clsImages> list = VAlbum1->ImagesCollection();
        if (!list || focus < 1 || focus > list->Count()) return;
        const ImagePtr image = list->Item(focus);
        txtImage(2).Text(image->Code());
        txtImage(3).Text(image->Comment());
        Trace(1, CStr(long(focus)));
    });
    Err().Clear();
}

void frmExam::AlbumDblClick(int32_t focus) {
    // Read from the user's settings at each double click, so a changed setting applies without
    // reopening the window.
    const bool showTopText = SettingsGetBool(kStoreUser, u"Forms\\FullScreen", u"ShowTopText", false);
    Trace(2, CStr(long(focus)));
    if (!Trap([&] { std::shared_ptr(commands_)->AlbumDblClick(focus, showTopText); })) {
        ShowError(String());
        Err().Clear();
    }
}

// An empty list is ignored quietly, while a list without a selected item raises an error and shows
// text 6036.
void frmExam::MultimediaDblClick() {
    int32_t id = 0;
    bool found = false;
    if (!Trap([&] {
            ListView& list = *LVMultimedia;
            if (list.ListItems().Count() == 0) return;
            ListItem* item = list.SelectedItem();
            if (!item) Raise(errObjectNotSet, u"frmExam.LVMultimedia_DblClick", u"No item selected");
            id = int32_t(CLng(item->Key().substr(1)));
            found = true;
        })) {
        ShowError(u"#6036");
        Err().Clear();
        return;
    }
    // Called outside the Trap above, so a failure while opening the file is not reported as a
    // missing selection.
    if (found) std::shared_ptr(commands_)->OpenMultimedia(id);
}

// Saves the current image under a name and type chosen in a dialog. It does nothing when no image
// has the focus or when the dialog is cancelled.
void frmExam::ExportFocusedImage() {
    std::shared_ptr<clsImages> list;
    int32_t focus = 0;
    Trap([&] {
        list = VAlbum1->ImagesCollection();
        focus = VAlbum1->Model().Focus;
    });
    Err().Clear();
    if (!list || focus < 1 || focus > list->Count()) return;
    const ImagePtr image = list->Item(focus);
    clsCommonDialog dialog;
    dialog.Filter = u"Windows Bitmap (*.bmp)|*.bmp|JPEG (*.jpg)|*.jpg|PNG (*.png)|*.png";
    dialog.FileName = ExportFileName(*image);
    dialog.DialogTitle = TextById(1195);
    dialog.flags = 0x200006;
    dialog.MaxFileSize = 2048;
    // Has its own Trap, so the dialog still opens, without an owner, when the window handle cannot
    // be had.
    Trap([&] { dialog.hwndOwner = long(hWnd()); });
    Err().Clear();
    if (!AskExportFile(dialog)) return;
    clsVImage wrapper;
    wrapper.ExportFile(*image, dialog.FileName);
}

// A request for an exam other than the open one is ignored. A failure is only logged, so the
// caller gets no message box.
void frmExam::SelectOneImage(int32_t ExamID, int32_t ImageID) {
    if (!Trap([&] {
            if (ExamID != Exam().ExamID) return;
            AlbumModel& model = VAlbum1->Model();
            model.SelectOneImageByID(ImageID);
            model.ShowFocus();
        })) {
        LogError(u"frmExam.SelectOneImage");
        Err().Clear();
    }
}

// The kind is the clicked button's picture frame, which two report buttons share; the index tells
// them apart, 0 for custom reports and a higher one for the PDF report.
void frmExam::ToolCommand(int kind, int index) {
    switch (kind) {
    case 4: HelpMenu(0, 1000); break;
    case 8:
        if (index > 0) {
            std::shared_ptr(commands_)->OpenPdfReport();
        } else {
            // The count stored by LoadCustomReports decides: one report opens at once, several
            // drop a menu just below the button, and none does nothing.
            const int32_t count = IndexNumberOrZero(Exam().CustomReportIndex);
            if (count == 1) {
                std::shared_ptr(commands_)->OpenCustomReport(mnuCR(0).Tag());
            } else if (count > 1) {
                SSRibbon& button = pbMainTool(0);
                PopupCustomReports(button.Left(), button.Top() + button.Height());
            }
        }
        break;
    case 40: {
        SSRibbon& arrow = pbMainTool(102);
        ShowHelpMenuAt(*this, arrow.Left() + arrow.Width(), arrow.Top() + arrow.Height());
        if (pbMainTool.Exists(101)) pbMainTool(101).Look(0);
        break;
    }
    default: break;  // Refresh (25) only springs back
    }
}

void frmExam::PopupCustomReports(float x, float y) { PopupMenu(*mnuCRMain, vbPopupMenuRightButton, x, y); }

// Rebuilds the custom report menu for the open exam. What the previous exam left is cleared first,
// so an early return for an exam without reports leaves no old entries behind.
void frmExam::LoadCustomReports() {
    clsExam& exam = Exam();
    exam.CustomReportIndex = u"0";
    exam.CustomReports.clear();
    Trap([&] {
        mnuCR(0).Caption({});
        mnuCR(0).Tag({});
        // Item 0 belongs to the form's design and is only blanked; the items added at run time are
        // unloaded, from the last to the first.
        std::vector<int> loaded = mnuCR.Indexes();
        for (auto it = loaded.rbegin(); it != loaded.rend(); ++it)
            if (*it > 0) mnuCR.Unload(*it);
    });
    Err().Clear();
    // The reports are looked up in a section named after the exam file without its folder.
    const String section = NameOf(CurrentPath());
    const std::vector<CustomReportEntry> reports =
        ReadCustomReports([&](const String& key, const String& def) { return slots_->IndexValue(section, key, def); });
    const int count = int(reports.size());
    Trap([&] {
        SSRibbon& button = pbMainTool(0);
        button.Enabled(count > 0);
        // Puts the general caption back, as an exam with a single report replaces it with that
        // report's name.
        button.Caption(TextById(6042));
    });
    Err().Clear();
    if (count == 0) return;
    Trap([&] { pbMainTool(0).Visible(true); });
    // Kept as text, and read back as a number by ToolCommand when the button is clicked.
    exam.CustomReportIndex = CStr(long(count));
    for (int i = 0; i < count; ++i)
        Trap([&] {
            // The first report reuses the design item and the rest load new ones: three reports
            // use items 0, 1 and 2.
            Menu& item = i == 0 ? mnuCR(0) : mnuCR.Load(i);
            item.Caption(reports[size_t(i)].caption);
            item.Tag(reports[size_t(i)].file);
            item.Visible(true);
        });
    Trap([&] {
        SSRibbon& button = pbMainTool(0);
        if (count == 1) {
            const String& whole = reports[0].caption;
            const StdFont& font = Font();
            // The caption is fitted using widths measured in the form's font, and the tooltip
            // keeps the whole name in case the button shows less of it.
            button.Caption(
                CustomReportButtonCaption(whole, [&](const String& s) { return double(ToolbarTextWidth(s, &font)); }));
            button.ToolTipText(whole);
        } else {
            button.ToolTipText({});
        }
    });
    Err().Clear();
}

// Registers how the program opens an exam. The default window is not created here but when the
// opener is first called.
void InstallExamWindow() {
    SetExamWindowOpener([](const String& fileName, int32_t examId) { Default<frmExam>().ShowMe(fileName, examId); });
}

void RemoveExamWindow() {
    // The opener is removed before the window is released, so a late request cannot create the
    // default window again.
    SetExamWindowOpener(nullptr);
    ReleaseDefault<frmExam>();
}

}  // namespace orvoview
