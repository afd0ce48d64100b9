/*
 * Builds the full-screen window and connects its controls to a FullScreenViewer, which decides
 * what is shown. Form_Load creates the adapters, gives the viewer callbacks for what only the form
 * can do, and routes the events of the slider, timer, player, menus and image control to it.
 * Changes to zoom, pan and contrast go out through SetFullScreenProperty instead of being applied
 * here. The form itself handles the layout, the popup menus and the magnifying glass. All run-time
 * state hangs on a_, which exists from Form_Load to Form_Unload, so handlers that may run outside
 * that span test it first.
 */
#include "orvoview/viewer/fullscreen/frmFullScreen.h"

#include <QApplication>

#include <algorithm>
#include <cmath>

#include "kivra/KIVRALibEvents.h"
#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "orvoview/controls/VAlbum.h"
#include "orvoview/controls/frmImageInfo.h"
#include "orvoview/exam/frmExam.h"
#include "orvoview/records/ProgramWindows.h"
#include "orvoview/viewer/engine/CalibrationUnits.h"
#include "orvoview/core/clsMonitors.h"
#include "orvoview/core/mdlMain.h"
#include "orvoview/core/mdlSettings.h"
#include "orvoview/viewer/engine/OleCell.h"
#include "orvoview/viewer/engine/OleValues.h"
#include "orvoview/viewer/fullscreen/FormAdapters.h"
#include "orvoview/viewer/fullscreen/FullScreenViewer.h"
#include "orvoview/viewer/fullscreen/FullScreenVideoSource.h"
#include "orvoview/viewer/fullscreen/MagnifierOleControl.h"
#include "platform/com/oleauto.h"
#include "orvoview/core/mdlStrings.h"
#include "platform/forms/MediaPlayer.h"
#include "platform/forms/Menu.h"
#include "platform/forms/PictureBox.h"
#include "platform/forms/PropertyBag.h"
#include "platform/forms/SSRibbon.h"
#include "platform/forms/Screen.h"
#include "platform/forms/Slider.h"
#include "platform/forms/Timer.h"
#include "platform/forms/core/Conversion.h"
#include "orvoview/core/DicomTags.h"

namespace orvoview::viewer {

using namespace orvo::forms;
using orvo::com::Variant;

namespace {

const String kSection = u"Forms\\FullScreen";
// These two menu items open the image information window; the form handles them itself and does
// not pass them to the viewer.
constexpr int32_t kItemProperties = 130, kItemPlayerProperties = 70;
constexpr double kNavWidth = 201, kNavHeight = 30;  // pixels
constexpr double kAlbumWidth = 130;                 // one column of thumbnails and the scroll bar

// Describes the form as data. A control's index is -1 when it stands alone and otherwise its place
// in a control array, and the last field names its container. The form's own size is in twips, but
// ScaleMode 3 makes its children's positions pixels. KeyPreview lets the form see keys before the
// focused control does.
FormDesign FullScreenDesign() {
    FormDesign d{u"frmFullScreen",
                 9600,
                 7200,
                 {{u"BorderStyle", 0L},
                  {u"KeyPreview", true},
                  {u"ScaleMode", 3L},
                  {u"BackColor", 0L},
                  {u"ShowInTaskbar", false},
                  {u"ControlBox", false}},
                 {}};
    d.controls.push_back({u"VImage1",
                          &Make<OleControl>,
                          -1,
                          0,
                          0,
                          640,
                          480,
                          {{u"ProgID", u"Kivra.ImageCtrl"}, {u"Visible", false}, {u"BackColor", 0L}},
                          {}});
    d.controls.push_back({u"VAlbum1", &Make<VAlbum>, -1, 0, 0, kAlbumWidth, 480, {{u"Visible", false}}, {}});
    d.controls.push_back({u"MediaPlayer1", &Make<MediaPlayer>, -1, 0, 0, 320, 240, {{u"Visible", false}}, {}});
    d.controls.push_back({u"picNavigation",
                          &Make<PictureBox>,
                          -1,
                          0,
                          0,
                          kNavWidth,
                          kNavHeight,
                          {{u"Visible", false}, {u"BorderStyle", 0L}, {u"ScaleMode", 3L}, {u"BackColor", 0L}},
                          {}});
    // Index 0 is play and 1 is stop, the numbers the viewer uses for its buttons; they start at x
    // 4 and 30.
    for (int i : {0, 1})
        d.controls.push_back({u"pbMain",
                              &Make<SSRibbon>,
                              i,
                              4 + 26.0 * i,
                              4,
                              25,
                              22,
                              {{u"Caption", i ? u"\u25A0" : u"\u25B6"}, {u"GroupNumber", 1L}},
                              u"picNavigation"});
    d.controls.push_back({u"Slider1",
                          &Make<Slider>,
                          -1,
                          4,
                          4,
                          kNavWidth - 8,
                          kNavHeight - 8,
                          {{u"Min", 1L}, {u"Max", 2L}},
                          u"picNavigation"});
    d.controls.push_back({u"MagnGlass",
                          &Make<OleControl>,
                          -1,
                          0,
                          0,
                          256,
                          256,
                          {{u"ProgID", u"Kivra.ImageCtrl"}, {u"Visible", false}, {u"ScrollBars", false}},
                          {}});
    d.controls.push_back({u"Timer1", &Make<Timer>, -1, 0, 0, 0, 0, {{u"Interval", 10L}, {u"Enabled", false}}, {}});
    // The image popup; captions come from the text table at load.
    auto menu = [&d](const String& name, int index, const String& parent) {
        d.controls.push_back({name, &Make<Menu>, index, 0, 0, 0, 0, {{u"Caption", name}}, parent});
    };
    d.controls.push_back(
        {u"mnuZoom", &Make<Menu>, -1, 0, 0, 0, 0, {{u"Caption", u"mnuZoom"}, {u"Visible", false}}, u""});
    for (int i : {10, 20, 21, 22, 23, 24, 26, 28, 30, 35, 40, 45, 47, 50, 120, 130}) menu(u"mnuZoomSub", i, u"mnuZoom");
    for (int i : {30, 40, 50, 60, 70, 80, 90, 100, 110}) menu(u"mnuZoomSubZoom", i, u"mnuZoomSub(20)");
    // Only the template element is designed here; the magnifier's SetMenu loads the zoom and size
    // items beside it when the popup is first prepared.
    menu(u"mnuMagGlass", 0, u"mnuZoomSub(23)");
    d.controls.push_back(
        {u"mnuZoomAVI", &Make<Menu>, -1, 0, 0, 0, 0, {{u"Caption", u"mnuZoomAVI"}, {u"Visible", false}}, u""});
    for (int i : {10, 20, 30, 40, 50, 60, 70}) menu(u"mnuZoomAVISub", i, u"mnuZoomAVI");
    menu(u"mnuLevelWidth", 0, u"mnuZoomSub(40)");
    return d;
}

// Lets the viewer drive the form's media player through its own interface; the player is borrowed
// and belongs to the form.
class FormPlayer : public IFullScreenPlayer {
public:
    explicit FormPlayer(MediaPlayer& p) : p_(p) {}
    bool Visible() override { return p_.Visible(); }
    void SetVisible(bool v) override { p_.Visible(v); }
    bool SetFileName(const String& name) override {
        p_.FileName(name);
        // An empty name counts as success whatever the error code says; for a real file the
        // player's error code decides.
        return name.empty() || p_.ErrorCode() == 0;
    }
    int32_t PlayState() override { return p_.PlayState(); }
    void Play() override { p_.Play(); }
    void Pause() override { p_.Pause(); }
    void Stop() override { p_.Stop(); }
    double CurrentPosition() override { return p_.CurrentPosition(); }
    void SetCurrentPosition(double s) override { p_.CurrentPosition(s); }
    double Duration() override { return p_.Duration(); }
    String ErrorDescription() override { return p_.ErrorDescription(); }

private:
    MediaPlayer& p_;
};

// The images shown, as the image-information window reads them.
class ScreenInfoList final : public ImageInfoList {
public:
    explicit ScreenInfoList(std::shared_ptr<clsImages> list) : list_(std::move(list)) {}
    std::optional<ImageInfoFacts> Facts(int32_t index) override {
        // Positions start at 1, and one outside the list yields no facts instead of reaching into
        // the collection.
        if (!list_ || index < 1 || index > list_->Count()) return std::nullopt;
        clsImage& r = *list_->Item(index);
        return ImageInfoFacts{r.FileName, r.Thumbnail, r.NOF,       r.Width,
                              r.Height,   r.BitCount,  r.LargeFT(), r.SmallNotExist()};
    }
    int32_t CountSelected() override { return list_ ? list_->CountSelected() : 0; }
    int64_t SelectedLargeFileSize() override { return list_ ? list_->CalculateSelectedLargeFileSize() : 0; }

private:
    std::shared_ptr<clsImages> list_;
};

// A run-time menu array of the form as the glass builds it.
class FormMenuArray : public IMenuArray {
public:
    FormMenuArray(Form& f, const String& name) : f_(f), name_(name) {}
    int32_t Count() override { return int32_t(f_.Indexes(name_).size()); }
    void Load(int32_t i) override {
        // An index that is there already is left alone, so loading it twice does no harm.
        if (!f_.Find(name_, i)) f_.LoadControl(name_, i);
    }
    void Unload(int32_t i) override { f_.UnloadControl(name_, i); }
    void SetCaption(int32_t i, const String& c) override { f_.Get<Menu>(name_, i).Caption(c); }
    String Caption(int32_t i) override { return f_.Get<Menu>(name_, i).Caption(); }
    void SetTag(int32_t i, const String& t) override { f_.Get<Menu>(name_, i).Tag(t); }
    String Tag(int32_t i) override { return f_.Get<Menu>(name_, i).Tag(); }
    void SetVisible(int32_t i, bool v) override { f_.Get<Menu>(name_, i).Visible(v); }

private:
    Form& f_;
    String name_;
};

struct PopupItem {
    int item;
    int32_t text;  // 0: a separator
};
constexpr PopupItem kPopupCaptions[] = {{10, 1690}, {20, 1689}, {21, 0},  {22, 1953}, {23, 1954}, {24, 0},
                                        {26, 1688}, {28, 1687}, {30, 0},  {35, 1686}, {40, 1685}, {45, 4489},
                                        {47, 0},    {50, 1684}, {120, 0}, {130, 1216}};
constexpr PopupItem kPlayerCaptions[] = {{10, 1690}, {20, 0}, {30, 1692}, {40, 1693}, {50, 1694}, {60, 0}, {70, 411}};
// The item numbers must agree with the zoom table in FullScreenZoom.cpp, which turns a click into
// a zoom. Item 110 has no fixed caption; Popup writes the current percentage into it.
constexpr std::pair<int, const char16_t*> kZoomCaptions[] = {{30, u"25%"},  {40, u"50%"},  {50, u"75%"},
                                                             {60, u"100%"}, {70, u"150%"}, {80, u"200%"},
                                                             {90, u"400%"}, {100, u"-"},   {110, u""}};

class FormAlbum : public IAlbum {
public:
    explicit FormAlbum(VAlbum& a) : a_(a) {}
    // Nothing to do here: full screen selects the image shown and neither focuses nor marks thumbnails.
    void SetFocus(int32_t) override {}
    void MarkShown(const std::vector<int32_t>&) override {}
    void Refresh() override { a_.Refresh(); }
    void SelectOneImage(int32_t i) override {
        // Selection and focus are passed on only while the album is visible.
        if (a_.Visible()) a_.Model().SelectOneImage(i);
    }
    void ShowFocus() override {
        if (a_.Visible()) a_.Model().ShowFocus();
    }

private:
    VAlbum& a_;
};

}  // namespace

// Holds what lives as long as the loaded form. The order of members matters: the glass and source
// adapters refer to the cells declared before them, and the viewer comes last so that it is
// destroyed first, while the objects its raw pointers name still exist.
struct frmFullScreen::Parts {
    explicit Parts(frmFullScreen& f)
        : image(f.VImage1.Get()),
          glassCell(f.MagnGlass.Get()),
          timer(f.Get<Timer>(u"Timer1")),
          slider(f.Get<Slider>(u"Slider1")),
          player(f.Get<MediaPlayer>(u"MediaPlayer1")),
          album(f.Get<VAlbum>(u"VAlbum1")),
          glass(f.MagnGlass.Get(), glassCell),
          source(f.VImage1.Get(), image),
          cache([] { return std::unique_ptr<ICell>(MakeHostedCell()); }) {}
    OleCell image, glassCell;
    FormTimer timer;
    FormSlider slider;
    FormPlayer player;
    FormAlbum album;
    // Layout reads this flag, not the control's visibility, to reserve the strip at the right.
    bool albumShown = false;
    bool mediaFit = false;  // the player fills the image area
    OleMagnifierControl glass, source;
    SteadyClock clock;
    VImageDecoder decoder;
    clsCacheColl cache;
    clsMagnGlass magnifier;
    clsPatient patient;  // the exam list's patient as full screen opened
    std::unique_ptr<FullScreenViewer> viewer;
};

frmFullScreen::frmFullScreen() : Form(FullScreenDesign()) {}

frmFullScreen::~frmFullScreen() = default;

// Usable only between Form_Load and Form_Unload, because a_ is dereferenced without a test.
FullScreenViewer& frmFullScreen::Viewer() { return *a_->viewer; }

void frmFullScreen::Form_Load() {
    // Comes first, since every callback and event handler below reaches its objects through a_.
    a_ = std::make_unique<Parts>(*this);
    RegisterDicomVideoSource();
    FullScreenViewerParts p;
    p.image = &a_->image, p.decoder = &a_->decoder, p.cache = &a_->cache, p.slider = &a_->slider;
    p.timer = &a_->timer, p.clock = &a_->clock, p.player = &a_->player, p.album = &a_->album;
    p.showAlbum = [this](bool on) {
        VAlbum& album = Get<VAlbum>(u"VAlbum1");
        // The flag is set before Form_Resize so that the layout makes room for the album, and the
        // refresh comes last, when the album has its list and its final size.
        a_->albumShown = on;
        if (on) album.ImagesCollection(a_->viewer->SharedImages());
        album.Visible(on);
        Form_Resize();
        if (on) album.Refresh();
    };
    p.transferSyntax = [](const clsImage& r) {
        // A scratch control reads the file's meta information only.
        auto scratch = MakeHostedCell();
        scratch->LoadAttributes(r.FileName);
        const AttrValue v = scratch->GetAttributeValue(dicomtag::TransferSyntaxUID, 0);
        scratch->Clear();
        const String* s = std::get_if<String>(&v);
        // DICOM pads values to an even length, so the 17 characters of "1.2.840.10008.1.2" arrive
        // with a trailing NUL that would spoil a comparison.
        String uid = s ? *s : String();
        while (!uid.empty() && (uid.back() == u'\0' || uid.back() == u' ')) uid.pop_back();
        return uid;
    };
    p.applyCalibration = [](ICell& cell, clsImage& r) {
        // The viewer's rule: a DICOM image of calibration 1 keeps the file's spacing, any other its record's.
        const ControlScale scale = ImageCalibration(r);
        cell.SetMetricCalibration(scale.x, scale.y, scale.unit);
    };
    p.showError = [](long number, const String& description) {
        // The error box: no text of its own, the number and the description (logged with it).
        ErrObject& err = Err();
        err.Number = number, err.Description = description, err.Source = u"frmFullScreen.RefreshImage";
        ShowError(String());
        err.Clear();
    };
    p.selectInExam = [](int32_t examID, int32_t imageID) {
        // The exam window's album shows the image last seen; no exam window, nothing to select.
        auto& exam = DefaultInstance<frmExam>();
        if (exam && exam->Loaded()) exam->SelectOneImage(examID, imageID);
    };
    // Unloading runs Form_Unload, which destroys the viewer along with a_. Code that has called
    // into the viewer must therefore test a_ again before using it.
    p.unload = [this] { Unload(); };
    p.beep = [] { QApplication::beep(); };  // next at the last image, previous at the first
    // A copy is taken, so the overlay keeps the patient of this moment even if the list moves on
    // to another.
    if (PatientListWindow* list = ProgramPatientList(); list && list->ListLoaded()) a_->patient = list->cPatient();
    p.patient = &a_->patient;
    p.setPlayButton = [this](int32_t button, bool down) { Get<SSRibbon>(u"pbMain", button).Value(down); };
    p.showNavigation = [this](bool on) {
        Control& bar = Get<Control>(u"picNavigation");
        bar.Visible(on);
        // The bar lies over the lower right corner of the image, so it has to be raised to be
        // seen.
        if (on) bar.ZOrder(0);
    };
    a_->viewer = std::make_unique<FullScreenViewer>(p);
    FullScreenViewer& v = *a_->viewer;

    {
        // Read-only thumbnails at a distance of 8, as the form lays them out.
        VAlbum& album = Get<VAlbum>(u"VAlbum1");
        PropertyBag design;
        design.WriteProperty(u"Readonly", true, false);
        album.ReadProperties(design);
        album.TDistance(8);
        // With kAlbumWidth at 130 the thumbnails are 106 wide and 90 high.
        album.SetTSize(int32_t(kAlbumWidth) - 24, 90, true);
    }
    // A thumbnail pressed in the album shows that image.
    Get<VAlbum>(u"VAlbum1").Model().MouseDown +=
        [this](int32_t& focus, int16_t&, int16_t&) { a_->viewer->RefreshImage(focus); };
    // The album never keeps the keyboard: the keys are the image's.
    Get<VAlbum>(u"VAlbum1").GotFocus += [this] {
        if (VImage1->Visible()) VImage1->SetFocus();
    };
    // The user's hand on the slider stops cine first, else the next tick takes the slider back.
    Slider& slider = Get<Slider>(u"Slider1");
    slider.Change += [this] { a_->viewer->Cine().ShowSliderFrame(); };
    slider.Scroll += [this] {
        // Stepping tells cine's own slider moves from the user's; without the test, cine could
        // stop itself by moving the slider.
        if (!a_->viewer->Cine().Stepping()) a_->viewer->SliderTouched();
        a_->viewer->Cine().ShowSliderFrame();
    };
    slider.MouseDown += [this](int16_t, int16_t, float, float) { a_->viewer->SliderTouched(); };
    slider.KeyDown += [this](int16_t& key, int16_t) { a_->viewer->SliderKey(key); };
    // A tick is broadcast like any other change and comes back to this form as FireTimer.
    Get<Timer>(u"Timer1").Tick += [this] { SetFullScreenProperty(*a_->viewer, u"Timer", 0.0); };
    Get<MediaPlayer>(u"MediaPlayer1").ReadyStateChange += [this](int32_t s) {
        a_->viewer->PlayerReadyStateChange(s);
        if (a_) PlaceMediaPlayer();  // the player took the video's size
    };
    VImage1->ObjectEvent += [this](DISPID id, DISPPARAMS& p) { ImageEvent(id, p); };
    for (const PopupItem& c : kPopupCaptions) Get<Menu>(u"mnuZoomSub", c.item).Caption(c.text ? GetText(c.text) : u"-");
    for (const auto& [item, caption] : kZoomCaptions) Get<Menu>(u"mnuZoomSubZoom", item).Caption(caption);
    // The separator and the extra percentage stay hidden until Popup finds a zoom that has no item
    // of its own.
    Get<Menu>(u"mnuZoomSubZoom", 100).Visible(false);
    Get<Menu>(u"mnuZoomSubZoom", 110).Visible(false);
    Get<Menu>(u"mnuMagGlass", 0).Caption(u"");
    for (int i : {0, 1}) {
        SSRibbon& b = Get<SSRibbon>(u"pbMain", i);
        // The button's value after the click goes along, so the viewer can tell pressed from
        // released.
        b.Click += [this, i, &b] { a_->viewer->PlayButtonClick(i, b.Value()); };
        b.ToolTipText(GetText(1339));
    }
    // The player: its size menu on the right button, Esc on a double click.
    for (const PopupItem& c : kPlayerCaptions)
        Get<Menu>(u"mnuZoomAVISub", c.item).Caption(c.text ? GetText(c.text) : u"-");
    MediaPlayer& player = Get<MediaPlayer>(u"MediaPlayer1");
    player.DblClick += [this] { a_->viewer->Close(); };
    player.MouseDown += [this](int16_t button, int16_t, float, float) { PlayerPopup(button); };
    Get<Menu>(u"mnuZoomAVI").Visible(false);
    ControlArray<Menu>(this, u"mnuZoomAVISub").On(&Menu::Click, [this](int item) { ChangeAviSize(item); });
    mnuZoomSub.On(&Menu::Click, [this](int item) {
        if (item == kItemProperties) ShowProperties();
        else a_->viewer->PopupClick(item);
    });
    mnuZoomSubZoom.On(&Menu::Click, [this](int item) { a_->viewer->ZoomSubmenuClick(item); });
    mnuMagGlass.On(&Menu::Click, [this](int item) { a_->magnifier.ClickMenu(item); });
    // The index picks the width and centre of the same preset, and the pair is broadcast as one
    // change.
    mnuLevelWidth.On(&Menu::Click, [this](int i) {
        SetFullScreenProperty(*a_->viewer, u"widthcenter", double(a_->viewer->PresetWidth(i)),
                              double(a_->viewer->PresetCenter(i)));
    });

    const bool fit = SettingToBool(SettingsGet(kStoreUser, kSection, u"Fit", true));
    if (fit) {
        // Stretching can raise ZoomChanged, and ImageEvent would broadcast that as a zoom chosen
        // by the user; the flag holds it back for this one call.
        v.pIgnoreZoom = true;
        a_->image.SetStretch(true);
        v.pIgnoreZoom = false;
    }
    // The whole monitor of the main window, task bar included.
    FormAdapter me(*this);
    if (Form* main = MainWindow()) {
        FormAdapter owner(*main);
        Monitors().MaxFormOnCurrnetMonitor(me, owner);
    } else {
        // Without a main window there is no monitor to follow, so the form takes the size the
        // Screen object reports.
        Move(0, 0, Screen().Width(), Screen().Height());
    }
}

// Loading comes first because it creates the viewer. The resize then gives the viewer its fitting
// size and the folder is set, both before the first image is shown.
void frmFullScreen::ShowMe(const clsImages& images, int32_t n, bool showTopText, const String& cdFolder) {
    Load();
    Show(vbModeless, MainWindow());
    Form_Resize();
    a_->viewer->SetCdFolder(cdFolder);
    a_->mediaFit = false;
    a_->viewer->ShowMe(images, n, 0, showTopText);
    // Showing the first image may already have closed the form, so a_ is tested again.
    if (a_) PlaceMediaPlayer();
}

// Divides the client area between image and album and docks the bar at the image's lower right. At
// 1920 x 1080 with the album shown, the image is 1790 wide and the bar sits at 1589, 1050. The
// lower bounds of 0 keep a very small form from producing negative sizes.
void frmFullScreen::Form_Resize() {
    if (!a_) return;
    const double sw = ScaleWidth(), h = ScaleHeight();
    const double album = a_->albumShown ? kAlbumWidth : 0;
    const double w = std::max(0.0, sw - album);
    if (a_->albumShown) Get<Control>(u"VAlbum1").Move(w, 0, kAlbumWidth, h);
    VImage1->Move(0, 0, w, h);
    // The viewer works out fitting zooms from these, so they must change together with the image
    // control.
    a_->viewer->fitWidth = w, a_->viewer->fitHeight = h;
    Get<Control>(u"picNavigation")
        .Move(std::max(0.0, w - kNavWidth), std::max(0.0, h - kNavHeight), kNavWidth, kNavHeight);
    Get<Control>(u"pbMain", 0).Move(4, 4, 25, kNavHeight - 8);
    Get<Control>(u"pbMain", 1).Move(30, 4, 25, kNavHeight - 8);
    // Starts right of the two buttons and ends 4 pixels short of the bar's edge: 60 + 137 = 197 of
    // 201.
    Get<Control>(u"Slider1").Move(60, 4, kNavWidth - 64, kNavHeight - 8);
    PlaceMediaPlayer();
}

// The position depends on the player's own size and on the album strip, so this has to run again
// whenever either changes or the fit choice does. The caller makes sure that a_ exists.
void frmFullScreen::PlaceMediaPlayer() {
    MediaPlayer& player = Get<MediaPlayer>(u"MediaPlayer1");
    const double album = a_->albumShown ? kAlbumWidth : 0;
    const MediaRect r = PlaceMediaRect(a_->mediaFit, int32_t(ScaleWidth()), int32_t(ScaleHeight()), album > 0,
                                       int32_t(album), int32_t(player.Width()), int32_t(player.Height()));
    player.Move(r.left, r.top, r.width, r.height);
}

void frmFullScreen::ShowProperties() {
    FullScreenViewer& v = *a_->viewer;
    if (v.Images().Count() == 0) return;
    // The list is a local object, so the window may use it only until ShowMessage returns.
    ScreenInfoList list(v.SharedImages());
    Default<frmImageInfo>().ShowMessage(list, v.Focus(), 1, this);
}

// The item and the present display size together give the new size and whether the player fills
// the area. Both are stored before the player is placed, since the placing reads them.
void frmFullScreen::ChangeAviSize(int32_t item) {
    if (item == kItemPlayerProperties) return ShowProperties();
    MediaPlayer& player = Get<MediaPlayer>(u"MediaPlayer1");
    const MediaDisplaySize d = ChangeAviSizeValue(item, player.DisplaySize());
    player.DisplaySize(d.size);
    a_->mediaFit = d.fit;
    PlaceMediaPlayer();
}

void frmFullScreen::PlayerPopup(int16_t button) {
    MediaPlayer& player = Get<MediaPlayer>(u"MediaPlayer1");
    // Item 10 bears the same caption text as the fit item of the image popup. Its tick is
    // refreshed at each press, though the menu opens only for the right button.
    Get<Menu>(u"mnuZoomAVISub", 10).Checked(player.DisplaySize() == 4);
    if (button == 2) PopupMenu(Get<Menu>(u"mnuZoomAVI"), vbPopupMenuRightButton);
}

// Translates the image control's events, whose arguments are read by position. Zoom, pan and
// contrast changes are broadcast, while the mouse buttons work the glass or the popup.
void frmFullScreen::ImageEvent(DISPID id, DISPPARAMS& p) {
    if (!a_) return;
    FullScreenViewer& v = *a_->viewer;
    try {
        switch (id) {
        case IImageCtrlEventsId::DblClick:
            // Closing may destroy the viewer, so nothing after this call may touch v or a_.
            if (EventArgL(p, 0) == 1) v.Close();
            break;
        case IImageCtrlEventsId::MouseDown:
            if (a_->image.IsImage() && a_->image.ActiveTool() == plkToolMagnifyingGlass && EventArgL(p, 0) == 1) {
                // Button 1 is stop: cine must halt first, or the source would move on to other
                // frames while the glass holds a copy of this one.
                if (v.Cine().Playing()) SetFullScreenProperty(v, u"playstopmf", 1.0, true);
                int32_t x = EventArgL(p, 2), y = EventArgL(p, 3);
                // The order matters: InitView binds the controls and sets the zoom that MovePan
                // reads, LoadView fills the glass, and it becomes visible last, already in place.
                // The true argument selects pixels, which this form measures in.
                a_->magnifier.InitView(&a_->glass, &a_->source, true);
                // The focus counts from 1 and can lie outside the list, in which case the glass
                // opens without new pixels.
                if (v.Focus() >= 1 && v.Focus() <= v.Images().Count())
                    a_->magnifier.LoadView(*v.Images().Item(v.Focus()));
                a_->magnifier.MovePan(x, y, false);
                a_->magnifier.ShowView();
            } else if (a_->image.IsImage()) {
                Popup(EventArgL(p, 0));
            }
            break;
        case IImageCtrlEventsId::MouseMove:
            // The glass follows only while the left button is held.
            if (a_->image.ActiveTool() == plkToolMagnifyingGlass && EventArgL(p, 0) == 1) {
                int32_t x = EventArgL(p, 2), y = EventArgL(p, 3);
                a_->magnifier.MovePan(x, y, false);
            }
            break;
        // Runs for every button release, also when no glass is up; HideView copes with having no
        // control bound.
        case IImageCtrlEventsId::MouseUp: a_->magnifier.HideView(); break;
        case IImageCtrlEventsId::MouseWheel: v.Wheel(int16_t(EventArgL(p, 0)), EventArgL(p, 1)); break;
        case IImageCtrlEventsId::ZoomChanged:
            // Zoom changes the program makes itself are not sent round again; pan and contrast
            // have no such guard.
            if (!v.pIgnoreZoom) SetFullScreenProperty(v, u"zoom", EventArg(p, 0));
            break;
        case IImageCtrlEventsId::PanChanged: SetFullScreenProperty(v, u"pan", EventArg(p, 0), EventArg(p, 1)); break;
        case IImageCtrlEventsId::ContrastChanged:
            SetFullScreenProperty(v, u"widthcenter", EventArg(p, 0), EventArg(p, 1));
            break;
        default: break;
        }
    } catch (const RuntimeError& e) {
        // A run-time error is logged here and goes no further, so it does not travel back into the
        // control that raised the event.
        LogError(u"frmFullScreen.VImage1", e.Number(), e.Description());
    }
}

// Brings all ticks, captions and visibility up to date on each press outside the glass tool, but
// opens the menu only for button 2, the right one.
void frmFullScreen::Popup(int32_t button) {
    FullScreenViewer& v = *a_->viewer;
    const FullScreenPopup m = v.PreparePopup();
    mnuZoomSub(10).Checked(m.fit);
    mnuZoomSub(22).Checked(m.tool == 22);
    mnuZoomSub(26).Checked(m.tool == 26);
    mnuZoomSub(28).Checked(m.tool == 28);
    mnuZoomSub(35).Checked(m.defaultWindow);
    mnuZoomSub(40).Enabled(m.presetsEnabled);
    mnuZoomSub(45).Checked(m.cwToSeries);
    mnuZoomSub(50).Checked(m.showData);
    mnuLevelWidth(0).Caption(GetText(5580));
    // At most one item matches, and a checkedItem of 0, as in fit mode, clears them all.
    for (const auto& [item, caption] : kZoomCaptions) mnuZoomSubZoom(item).Checked(item == m.zoom.checkedItem);
    mnuZoomSubZoom(100).Visible(m.zoom.extraVisible);
    mnuZoomSubZoom(110).Visible(m.zoom.extraVisible);
    if (m.zoom.extraVisible) mnuZoomSubZoom(110).Caption(m.zoom.extraCaption);
    FormMenuArray glassMenu(*this, u"mnuMagGlass");
    // The first call also builds the menu. Passing the modality makes the magnifier reload its
    // darkening setting if that has changed.
    const clsMagnGlass::Ticks t = a_->magnifier.SetMenu(glassMenu, v.mPresetModality);
    for (int i : mnuMagGlass.Indexes())
        if (i) mnuMagGlass(i).Checked(i == t.zoomItem || i == t.sizeItem);
    if (button == 2) PopupMenu(Get<Menu>(u"mnuZoom"), vbPopupMenuRightButton);
}

void frmFullScreen::Form_KeyDown(int16_t& KeyCode, int16_t Shift) {
    // KeyCode goes on by reference, so a key the viewer sets to 0 is consumed for the rest of the
    // form too.
    if (a_) a_->viewer->KeyDown(KeyCode, Shift);
}

void frmFullScreen::Form_KeyUp(int16_t& KeyCode, int16_t) {
    if (a_) a_->viewer->KeyUp(KeyCode);
}

void frmFullScreen::Form_DblClick() {
    if (a_) a_->viewer->Close();
}

void frmFullScreen::Form_QueryUnload(int16_t&, int16_t) {
    // Cine ends and the frames are freed here, while the controls and the timer still exist.
    if (a_) a_->viewer->ReleaseFrames();
}

// Saves the settings, then takes the parts down. A second call finds a_ empty and does nothing.
void frmFullScreen::Form_Unload(int16_t&) {
    if (!a_) return;
    try {
        SettingsSet(kStoreUser, kSection, u"Fit", a_->image.Stretch());
        // Written only after the user has changed it, so that a value passed in by the caller does
        // not overwrite the stored choice.
        if (a_->viewer->TopTextChanged()) SettingsSet(kStoreUser, kSection, u"ShowTopText", a_->viewer->TopTextShown());
    } catch (const RuntimeError&) {
        // the control is gone already: the setting keeps its last value
    }
    // The image is released while its adapter is still there; the reset then destroys the viewer
    // before the adapters it points to.
    a_->image.Clear();
    a_.reset();
}

FullScreenLauncher::FullScreenLauncher(ViewerLauncher& others, std::function<String()> cdFolder)
    : others_(others), cdFolder_(std::move(cdFolder)) {}

void OpenFullScreenViewer(const ViewerArguments& args, bool showTopText, const String& cdFolder) {
    if (!args.images) return;
    auto form = New<frmFullScreen>();
    // Loading creates the viewer that the next two lines fill. The overlay layout and header must
    // be in place before ShowMe, which shows the first image.
    form->Load();
    form->Viewer().SetTopTextLayout(args.layout);
    form->Viewer().SetDataForViewer(args.patientName, args.examNumber, args.examDate);
    form->ShowMe(*args.images, args.focus, showTopText, cdFolder);
}

void FullScreenLauncher::OpenFullScreen(const ViewerArguments& args, bool showTopText) {
    // The folder is asked for at each opening, not when the launcher is made, so a later change is
    // picked up; without a function an empty one is passed.
    OpenFullScreenViewer(args, showTopText, cdFolder_ ? cdFolder_() : String());
}

}  // namespace orvoview::viewer
