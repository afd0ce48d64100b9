/*
 * Builds the viewer window and joins its controls to the viewer's command engine. ViewerDesign
 * lays out the controls, small adapter classes present them through the interfaces the engine
 * expects, and ShowMe gathers these into parts, creates the engine and wires the events. From then
 * on control events flow through CellEvent and the handlers of Wire and WireMenus into the engine,
 * which acts back on the window through the adapters. The engine holds plain pointers into the
 * Adapters object, so it must be destroyed before the adapters are. Forget takes the window off
 * the shared list of open viewers before its controls go.
 */
#include "orvoview/viewer/tools/frmViewer.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "kivra/KIVRALibEvents.h"
#include "orvoview/controls/VAlbum.h"
#include "orvoview/controls/VGrayLevel.h"
#include "orvoview/controls/VPanel.h"
#include "orvoview/controls/frmToolTip.h"
#include "orvoview/viewer/cells/GrayBarControl.h"
#include "orvoview/core/frmUnvisible.h"
#include "orvoview/core/mdlClassTools.h"
#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "orvoview/core/mdlResStringsFun.h"
#include "orvoview/core/mdlStrings.h"
#include "orvoview/viewer/cells/FlagScope.h"
#include "orvoview/viewer/cells/OleValues.h"
#include "orvoview/viewer/cells/OleCell.h"
#include "orvoview/viewer/cells/ViewerCine.h"
#include "orvoview/viewer/cells/ViewerDisplay.h"
#include "orvoview/viewer/cells/ViewerGrid.h"
#include "orvoview/viewer/cells/ViewerTopText.h"
#include "orvoview/viewer/tools/CellMouse.h"
#include "orvoview/viewer/tools/ExamViewersAdapter.h"
#include "orvoview/viewer/tools/FormAdapters.h"
#include "orvoview/viewer/tools/LocalizerMenu.h"
#include "orvoview/viewer/tools/MagnifierOleControl.h"
#include "orvoview/viewer/tools/ObjectEvents.h"
#include "orvoview/viewer/tools/ObjectEventsOleCell.h"
#include "orvoview/viewer/tools/OverlayShare.h"
#include "orvoview/viewer/tools/ViewerMenus.h"
#include "orvoview/viewer/tools/ViewerMenusDialogs.h"
#include "orvoview/viewer/tools/ViewerMenusForm.h"
#include "orvoview/viewer/tools/ViewerAlbums.h"
#include "orvoview/viewer/tools/ViewerMagnifier.h"
#include "orvoview/viewer/tools/ViewerToolbarInventory.h"
#include "orvoview/viewer/tools/clsMeasureToolDialogs.h"
#include "orvoview/viewer/tools/clsMeasures.h"
#include "orvoview/viewer/tools/frmMeasureSetup.h"
#include "orvoview/viewer/tools/clsScoutLines.h"
#include "orvoview/viewer/tools/clsScoutView.h"
#include "orvoview/viewer/tools/frmScout.h"
#include "platform/com/oleauto.h"
#include "platform/forms/ComboBox.h"
#include "platform/forms/ControlRef.h"
#include "platform/forms/Image.h"
#include "platform/forms/Line.h"
#include "platform/forms/Menu.h"
#include "platform/forms/MediaPlayer.h"
#include "platform/forms/OleControl.h"
#include "platform/forms/PictureBox.h"
#include "platform/forms/SSCommand.h"
#include "platform/forms/SSOption.h"
#include "platform/forms/SSPanel.h"
#include "platform/forms/SSRibbon.h"
#include "platform/forms/Screen.h"
#include "platform/forms/Slider.h"
#include "platform/forms/Timer.h"
#include "platform/forms/core/Conversion.h"
#include "platform/win32/winuser.h"

namespace orvoview::viewer {

using namespace orvo::forms;
using orvo::com::Variant;

namespace {

// At 15 twips to a pixel this is 19200 by 14400 twips, or 1280 by 960 pixels. The side column
// below is 2700 twips, 180 pixels, so it starts at 16500.
constexpr double kWidth = 1280 * 15, kHeight = 960 * 15;  // twips; the window fills its monitor at load
constexpr double kSide = 2700;                            // the side column, twips

// Positions here are twips although the form's ScaleMode is 3, pixels. The controls are listed
// with a container ahead of what names it: VPanel1(7), for instance, is added before its rows, its
// slider and its buttons.
FormDesign ViewerDesign() {
    FormDesign d{u"frmView",
                 kWidth,
                 kHeight,
                 {{u"BorderStyle", 0L},
                  {u"KeyPreview", true},
                  {u"ScaleMode", 3L},
                  {u"BackColor", long(0x808080)},
                  {u"ShowInTaskbar", false}},
                 {}};
    auto add = [&d](ControlDesign c) { d.controls.push_back(std::move(c)); };
    // The cells count from 1, and the rest of the code relies on that. They start hidden at a
    // nominal 300 by 300. OLE colours keep red in the low byte, so 0x00FFFF is full red plus full
    // green with no blue.
    for (int i = 1; i <= frmViewer::kCells; ++i)
        add({u"VImage1",
             &Make<OleControl>,
             i,
             0,
             0,
             300,
             300,
             // Drawing starts in the colour the "Line Color" button shows at first (yellow).
             {{u"ProgID", u"Kivra.ImageCtrl"}, {u"Visible", false}, {u"BackColor", 0L}, {u"ForeColor", 0x00FFFFL}},
             {}});
    add({u"MediaPlayer1", &Make<MediaPlayer>, -1, 0, 0, 4800, 3600, {{u"Visible", false}}, {}});
    // The small localizer image below the side panel, shown when the view has localizer lines.
    add({u"Localizer",
         &Make<OleControl>,
         -1,
         kWidth - kSide + 30,
         4500,
         kSide - 60,
         kSide - 60,
         {{u"ProgID", u"Kivra.ImageCtrl"}, {u"Visible", false}, {u"BackColor", 0L}},
         {}});
    // The magnifying glass floats over the cells while the left button holds it.
    add({u"MagnGlass",
         &Make<OleControl>,
         -1,
         0,
         0,
         256,
         256,
         {{u"ProgID", u"Kivra.ImageCtrl"}, {u"Visible", false}, {u"ScrollBars", false}},
         {}});
    add({u"tools", &Make<VPanel>, -1, 0, 0, kWidth - kSide, 360, {}, {}});
    add({u"toolsColor", &Make<SSPanel>, -1, 0, 0, 360, 2010, {{u"Visible", false}}, {}});
    add({u"toolsWidth", &Make<SSPanel>, -1, 0, 0, 360, 1350, {{u"Visible", false}}, {}});
    add({u"VPanel1", &Make<VPanel>, 8, kWidth - kSide, 0, kSide, kHeight, {}, {}});
    // The side panel stands below the column; the first layout puts it in the bottom-right corner.
    constexpr double kPanelHeight = 4608, kRowLeft = 105, kRowWidth = 2505, kRowHeight = 360;
    // The top comes out at 14400 - 4608 = 9792 twips in the design.
    add({u"VPanel1", &Make<VPanel>, 7, kWidth - kSide, kHeight - kPanelHeight, kSide, kPanelHeight, {}, {}});
    // The albums above it (the series album only when the view uses it); thumbnails 72 x 54 by design.
    add({u"VAlbum2", &Make<VAlbum>, -1, kWidth - kSide + 15, 15, kSide - 30, 3345, {{u"Visible", false}}, {}});
    add({u"VAlbum1", &Make<VAlbum>, -1, kWidth - kSide + 15, 15, kSide - 30, 4380, {}, {}});
    // The rows of the side panel, top to bottom: layout, pan and zoom, contrast with the window
    // presets, the window/level bar, stack with the series caption, the cells an action reaches,
    // cine, the position slider, the position caption, paging, save and close.
    const struct {
        // The index is the control-array element, not the place in the panel: element 2 stands
        // sixth from the top here. Other code addresses the rows by this index, so moving a row
        // means changing its top and leaving its index alone.
        int index;
        double top;
    } rows[] = {{0, 75}, {1, 480}, {3, 885}, {4, 1695}, {5, 2100}, {2, 2505}, {6, 3345}};
    for (const auto& r : rows)
        add({u"VPanel1", &Make<VPanel>, r.index, kRowLeft, r.top, kRowWidth, kRowHeight, {}, u"VPanel1(7)"});
    // This bar fills the gap the table leaves: row 3 ends at 885 + 360 = 1245 and row 4 starts at
    // 1695, while the bar runs from 1290 to 1650. The slider fits in the same way between row 2,
    // which ends at 2865, and row 6 at 3345.
    add({u"GrayLevel", &Make<VGrayLevel>, -1, kRowLeft, 1290, kRowWidth, kRowHeight, {}, u"VPanel1(7)"});
    add({u"cmbZoom", &Make<ComboBox>, -1, 690, 15, 780, 330, {{u"Style", 2L}}, u"VPanel1(1)"});
    add({u"cmbRate", &Make<ComboBox>, -1, 1725, 15, 765, 330, {{u"Style", 2L}}, u"VPanel1(2)"});
    // Images and frames count from 1.
    add({u"Slider1", &Make<Slider>, -1, kRowLeft, 2910, kRowWidth, 390, {{u"Min", 1L}}, u"VPanel1(7)"});
    const struct {
        // Left to right the options are 0, 2, 1. They sit side by side with 15 twips between them:
        // 45 + 585 = 630, then 645 + 855 = 1500, then 1515 + 975 = 2490, which stays within the
        // row's 2505. OptionGroup and SetOption work with the index, not with this visual order.
        int index;
        double left, width;
        const char16_t* caption;
    } options[] = {{0, 45, 585, u"#1349"}, {2, 645, 855, u"#1719"}, {1, 1515, 975, u"#1350"}};
    // On the panel's own grey: the colour scheme gives the options only their (light) text colour.
    for (const auto& o : options)
        add({u"OptAll",
             &Make<SSOption>,
             o.index,
             o.left,
             30,
             o.width,
             300,
             {{u"Caption", o.caption}, {u"BackColor", long(0x808080)}},
             u"VPanel1(5)"});
    // Command buttons take face and text from their kind (13 previous, 12 next, 3 close) or their tag.
    add({u"cmdMove", &Make<SSCommand>, 1, kRowLeft, 3750, 1215, 375, {{u"PictureFrame", 13L}}, u"VPanel1(7)"});
    // The second column of buttons ends at 1395 + 1215 = 2610, the same right edge as the rows,
    // 105 + 2505.
    add({u"cmdMove", &Make<SSCommand>, 0, 1395, 3750, 1215, 375, {{u"PictureFrame", 12L}}, u"VPanel1(7)"});
    add({u"cmdSave",
         &Make<SSCommand>,
         -1,
         kRowLeft,
         4170,
         1215,
         375,
         {{u"PictureFrame", 41L}, {u"Tag", u"1338"}},
         u"VPanel1(7)"});
    add({u"cmdClose", &Make<SSCommand>, -1, 1395, 4170, 1215, 375, {{u"PictureFrame", 3L}}, u"VPanel1(7)"});
    // A property is pushed only when the table gives a value for it, so a zero face or an empty
    // tag leaves the control's own default standing. A numbered tooltip wins over a literal one,
    // and is written as "#" and the number, the form the option captions use too.
    for (const ToolbarButtonDesign& b : ToolbarButtons()) {
        std::vector<Property> props{{u"GroupNumber", long(b.group)}, {u"Visible", b.visible}};
        if (b.face) props.push_back({u"PictureFrame", long(b.face)});
        if (*b.tag) props.push_back({u"Tag", b.tag});
        if (*b.tagVariant) props.push_back({u"TagVariant", b.tagVariant});
        if (b.tooltipId) props.push_back({u"ToolTipText", u"#" + CStr(long(b.tooltipId))});
        else if (*b.tooltip) props.push_back({u"ToolTipText", b.tooltip});
        if (b.index == 54) props.push_back({u"Caption", u"Template"});
        add({u"pbMain", &Make<SSRibbon>, b.index, double(b.left), double(b.top), double(b.width), 330, props,
             b.container});
    }
    for (const SeparatorDesign& s : ToolbarSeparators())
        add({u"pbSeparator", &Make<SSRibbon>, s.index, double(s.left), 15, 90, 330, {}, u"tools"});
    // The four sides of the green frame around a cell. They have no length until
    // FrameLine::SetEnds gives them their ends.
    for (int i = 0; i <= 3; ++i)
        add({u"Line1", &Make<Line>, i, 0, 0, 0, 0, {{u"BorderColor", long(0xFF00)}, {u"BorderWidth", 2L}}, {}});
    // The timers start disabled. The name is wrapped in a String for the comparisons, because
    // comparing the bare pointers would compare addresses and not text. Timer1 matches none of the
    // names tested and so gets 40.
    for (const char16_t* t : {u"Timer1", u"TimerClose", u"tmrTooltip", u"tmrTools"})
        add({t,
             &Make<Timer>,
             -1,
             0,
             0,
             0,
             0,
             {{u"Enabled", false},
              {u"Interval", String(t) == u"TimerClose"   ? 100L
                            : String(t) == u"tmrTooltip" ? 1000L
                            : String(t) == u"tmrTools"   ? 1500L
                                                         : 40L}},
             {}});
    AddLocalizerMenuDesign(d);
    AddViewerMenusDesign(d);
    // The magnifier menu: the glass loads its items behind the empty element 0.
    add({u"mnuMagGlassMain",
         &Make<Menu>,
         -1,
         0,
         0,
         0,
         0,
         {{u"Caption", u"mnuMagGlassMain"}, {u"Visible", false}},
         u""});
    add({u"mnuMagGlass", &Make<Menu>, 0, 0, 0, 0, 0, {{u"Caption", u""}}, u"mnuMagGlassMain"});
    return d;
}

using ole::Long;
// Under the default rounding mode a half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
// Positions converted back and forth therefore don't drift to one side.
int32_t Round(float v) { return int32_t(std::lrint(v)); }

// The image album's margin in the viewer (its grid's TBegin).
constexpr int32_t kImageAlbumMargin = 5;

// pbMain (or pbSeparator) of the form.
class RibbonButtons : public IButtons {
public:
    RibbonButtons(Form& f, const char16_t* name) : f_(f), name_(name) {}
    // Fetches the button without testing that it exists. Value, Enabled, Visible, their setters
    // and Geometry test with Exists first and treat a missing button as off, hidden or empty.
    SSRibbon& B(int32_t i) { return f_.Get<SSRibbon>(name_, i); }
    std::vector<int32_t> Indexes() override {
        std::vector<int32_t> out;
        for (int i : f_.Indexes(name_)) out.push_back(i);
        return out;
    }
    bool Exists(int32_t i) override { return f_.Find(name_, i) != nullptr; }
    bool Value(int32_t i) override { return Exists(i) && B(i).Value(); }
    void SetValue(int32_t i, bool d) override {
        if (Exists(i)) B(i).Value(d);
    }
    // From here the picture, tag, tooltip and caption members go straight to B(i), so the caller
    // must pass an index that exists; Exists and Indexes tell which do.
    int32_t PictureFrame(int32_t i) override { return B(i).PictureFrame(); }
    void SetPictureFrame(int32_t i, int32_t f) override { B(i).PictureFrame(f); }
    int32_t PictureFrames(int32_t i) override { return B(i).PictureFrames(); }
    String TagVariant(int32_t i) override {
        // Read from the design table and not from the control, so it is the variant as designed.
        // Separators have no entry in that table and give an empty string.
        const ToolbarButtonDesign* d = name_ == u"pbMain" ? FindButton(i) : nullptr;
        return d ? String(d->tagVariant) : String();
    }
    // The strip and its frame count belong together: the count tells the button how to cut the
    // picture into frames, so setting one without the other would show wrong slices.
    void UseDownStrip(int32_t i) override {
        frmUnvisible& hidden = Unvisible();
        B(i).PictureDn(hidden.ImageForPBDown->Picture());
        B(i).PictureDnFrames(hidden.NumberOfImagesPB);
    }
    String Tag(int32_t i) override { return B(i).Tag(); }
    void SetTag(int32_t i, const String& t) override { B(i).Tag(t); }
    String ToolTipText(int32_t i) override { return B(i).ToolTipText(); }
    void SetToolTipText(int32_t i, const String& t) override { B(i).ToolTipText(t); }
    String Caption(int32_t i) override { return B(i).Caption(); }
    void SetCaption(int32_t i, const String& c) override { B(i).Caption(c); }
    bool Enabled(int32_t i) override { return Exists(i) && B(i).Enabled(); }
    void SetEnabled(int32_t i, bool on) override {
        if (Exists(i)) B(i).Enabled(on);
    }
    bool Visible(int32_t i) override { return Exists(i) && B(i).Visible(); }
    void SetVisible(int32_t i, bool on) override {
        if (Exists(i)) B(i).Visible(on);
    }
    // The commands place buttons in twips; a container may measure in pixels.
    float Unit(int32_t i) { return B(i).Container().ScaleMode() == 3 ? Screen().TwipsPerPixelX() : 1.0f; }
    Box Geometry(int32_t i) override {
        if (!Exists(i)) return {};
        SSRibbon& b = B(i);
        const float u = Unit(i);
        // Multiplying by the unit gives twips whatever the container measures in. In a pixel
        // container at 15 twips to a pixel, a Left of 20 is reported as 300, and SetLeft(300)
        // divides back to 20.
        return {Round(b.Left() * u), Round(b.Top() * u), Round(b.Width() * u), Round(b.Height() * u)};
    }
    void SetLeft(int32_t i, int32_t l) override { B(i).Left(float(l) / Unit(i)); }
    void SetWidth(int32_t i, int32_t w) override { B(i).Width(float(w) / Unit(i)); }
    // Goes by the container given in the design table. Separators are all designed into the tools
    // panel, so they need no lookup.
    bool InToolbar(int32_t i) override {
        if (name_ == u"pbSeparator") return true;
        const ToolbarButtonDesign* d = FindButton(i);
        return d && String(d->container) == u"tools";
    }
    // x and y are both input and output: a point relative to the button goes in, the same point on
    // the screen comes out. The leading :: on the call picks the Win32 function; without it the
    // name would find this method.
    void ClientToScreen(int32_t i, int32_t& x, int32_t& y) override {
        POINT p{x, y};
        ::ClientToScreen(B(i).hWnd(), &p);
        x = p.x, y = p.y;
    }

private:
    Form& f_;
    String name_;
};

// A cell's tool members, late-bound on the VImage control.
class OleCommandCell : public ICommandCell {
public:
    // Holds a reference to the control, so the control must outlive this object. Members are
    // looked up by name on the control, except the active tool, which goes by its id.
    explicit OleCommandCell(OleControl& c) : c_(c) {}
    bool IsImage() override { return Long(c_.Get(u"IsImage")) != 0; }
    String Tag() override { return c_.Tag(); }
    int32_t ImageBitCount() override { return Long(c_.Get(u"ImageBitCount")); }
    bool Grayscale() override { return Long(c_.Get(u"Grayscale")) != 0; }
    // Reading and writing both use dispatch id 2, so the two have to be changed together.
    int32_t ActiveTool() override { return Long(c_.CallById(2, DISPATCH_PROPERTYGET)); }
    void SetActiveTool(int32_t t) override { c_.CallById(2, DISPATCH_PROPERTYPUT, {Variant(LONG(t))}); }
    void SetLineWidth(int32_t w) override { c_.Put(u"LineWidth", Variant(LONG(w))); }
    void SetForeColor(int32_t col) override { c_.Put(u"ForeColor", Variant(LONG(col))); }
    void TextScale(float f) override { c_.Call(u"TextScale", {Variant(f)}); }
    void SetObjectFont() override {
        // A font with every property at its default: the control's own default font.
        c_.Call(u"SetObjectFont", {c_.Get(u"Font")});
    }
    bool InTextEditActive() override { return Long(c_.Get(u"InTextEditActive")) != 0; }
    // The first argument, 1, is the same one LoadObjectsFromClipboard passes; the two must stay in
    // step for a copy to be found again by a paste.
    void SaveObjectsToClipboard() override {
        Variant none;
        c_.Call(u"SaveObjects", {Variant(LONG(1)), none});
    }
    void LoadObjectsFromClipboard() override {
        Variant none;
        c_.Call(u"LoadObjects", {Variant(LONG(1)), none});
    }
    void DeleteSelection() override { c_.Call(u"DeleteSelection"); }
    void SelectAll() override { c_.Call(u"SelectAll"); }
    void SetRoi(int32_t l, int32_t t, int32_t r, int32_t b) override {
        c_.Call(u"SetRoi", {Variant(LONG(l)), Variant(LONG(t)), Variant(LONG(r)), Variant(LONG(b))});
    }
    bool ShowTopText() override { return Long(c_.Get(u"ShowTopText")) != 0; }
    void SetShowTopText(bool s) override { c_.Put(u"ShowTopText", Variant(s)); }
    void SetProbe(int32_t t, int32_t w, int32_t h) override {
        c_.Put(u"ProbeType", Variant(LONG(t)));
        c_.Put(u"ProbeWidth", Variant(LONG(w)));
        c_.Put(u"ProbeHeight", Variant(LONG(h)));
    }
    void SetWandPrecision(int32_t p) override { c_.Put(u"WandPrecision", Variant(LONG(p))); }

private:
    OleControl& c_;
};

class ControlPanel : public IPanel {
public:
    explicit ControlPanel(Control& c) : c_(c) {}
    Box Geometry() override { return {Round(c_.Left()), Round(c_.Top()), Round(c_.Width()), Round(c_.Height())}; }
    void Move(int32_t l, int32_t t, int32_t w, int32_t h) override {
        // Width and height are held to at least 1, so a layout that leaves no room, or works out a
        // negative size, still gives the control a valid rectangle: a width of -4 becomes 1.
        c_.Move(float(l), float(t), float(std::max(w, 1)), float(std::max(h, 1)));
    }
    bool Visible() override { return c_.Visible(); }
    void SetVisible(bool on) override { c_.Visible(on); }
    void SetFocus() override {
        // Focus can be refused, for example by a hidden or disabled control, so the attempt runs
        // inside Trap.
        Trap([this] { c_.SetFocus(); });
    }

private:
    Control& c_;
};

class FormCombo : public ICombo {
public:
    explicit FormCombo(ComboBox& c) : c_(c) {}
    void Clear() override { c_.Clear(); }
    void AddItem(const String& t) override { c_.AddItem(t); }
    int32_t ListCount() override { return c_.ListCount(); }
    String List(int32_t i) override { return c_.List(i); }
    int32_t ListIndex() override { return c_.ListIndex(); }
    void SetListIndex(int32_t i) override { c_.ListIndex(i); }
    void RemoveItem(int32_t i) override { c_.RemoveItem(i); }

private:
    ComboBox& c_;
};

// The media player: a failed Play raises E_FAIL as the control's caller sees it.
class FormPlayer : public IMediaPlayer {
public:
    explicit FormPlayer(MediaPlayer& p) : p_(p) {}
    // Success is read from the player's error code after the name is set, so the order of the two
    // lines matters.
    bool Open(const String& path) override {
        p_.FileName(path);
        return p_.ErrorCode() == 0;
    }
    int32_t PlayState() override { return p_.PlayState(); }
    double DurationSeconds() override { return p_.Duration(); }
    // Duration answers in the unit of the current display mode. The mode is switched to 1 for one
    // reading and then put back, because DurationSeconds reads the same property and depends on
    // the mode it finds.
    double DurationFrames() override {
        const int mode = p_.DisplayMode();
        p_.DisplayMode(1);
        const double frames = p_.Duration();
        p_.DisplayMode(mode);
        return frames;
    }
    double CurrentPosition() override { return p_.CurrentPosition(); }
    void SetCurrentPosition(double s) override { p_.CurrentPosition(s); }
    void SetRate(double r) override { p_.Rate(r); }
    // Turns the returned HRESULT into a raised error carrying the same number, so callers handle a
    // failed start as they would any other runtime error.
    void Play() override {
        const HRESULT hr = p_.Play();
        if (FAILED(hr)) Raise(long(hr), u"MediaPlayer", u"Unspecified error");
    }
    void Stop() override { p_.Stop(); }
    void SetDisplaySize(int32_t s) override { p_.DisplaySize(s); }
    String Tag() override { return p_.Tag(); }
    void SetTag(const String& t) override { p_.Tag(t); }

private:
    MediaPlayer& p_;
};

class TipWindow : public IToolTipWindow {
public:
    void Show(const String& text, float l, float t) override {
        // An empty text shows nothing, and it doesn't take down a tip that is already up; that is
        // what Unload is for.
        if (!text.empty()) Default<frmToolTip>().ShowMe(text, l, t);
    }
    // Loaded is asked first, so a tooltip form that isn't loaded is never asked whether it is
    // visible.
    bool Shown() override { return Default<frmToolTip>().Loaded() && Default<frmToolTip>().Visible(); }
    void Unload() override {
        if (Default<frmToolTip>().Loaded()) Default<frmToolTip>().Unload();
    }
};

class ProgramTexts : public ITexts {
public:
    String Text(int32_t id) override { return GetTextById(id); }
};

class ScreenMetrics : public IScreenMetrics {
public:
    float TwipsPerPixelX() override { return Screen().TwipsPerPixelX(); }
    float TwipsPerPixelY() override { return Screen().TwipsPerPixelY(); }
    float WidthTwips() override { return Screen().Width(); }
    float HeightTwips() override { return Screen().Height(); }
};

class ProgramMessages : public IMessages {
public:
    // The namespace in front of the call is needed: the bare name would find this method and call
    // itself without end.
    void ShowMessageBox(const String& text, const String& caption) override { orvoview::ShowMessageBox(text, caption); }
    // The error number and text handed in are dropped; the program's own routine is called with an
    // empty string.
    void ShowError(long, const String&) override { orvoview::ShowError(u""); }
};

// Menus are the menu part's; the states are kept for it, a popup of a menu the form lacks shows nothing.
class FormMenus : public IPopupMenus {
public:
    explicit FormMenus(Form& f) : f_(f) {}
    // A point left of and above the window (the callers' -1, -1) means at the mouse.
    void Popup(const String& menu, float x, float y) override {
        // The cast gives null both when the form has no such control and when the control of that
        // name is not a menu.
        Menu* m = dynamic_cast<Menu*>(f_.Find(menu));
        if (!m) return;
        // Both coordinates must be negative to mean "at the mouse": (-1, -1) opens there, while
        // (-1, 5) is taken as a real point.
        if (x < 0 && y < 0) f_.PopupMenu(*m, vbPopupMenuRightButton);
        else f_.PopupMenu(*m, vbPopupMenuRightButton, x, y);
    }
    // The form's item of that name, when it has one, shows the state too.
    void SetChecked(const String& m, int32_t i, bool on) override {
        // The state is recorded even when the form has no such item, and Checked and Enabled
        // answer from this record, not from the menu. A check mark put straight on a Menu, as
        // SetLabelerChecked does, is therefore not seen here. An item never set before reads as
        // unchecked and enabled.
        state_[{m, i}].checked = on;
        if (Menu* item = FormItem(m, i)) item->Checked(on);
    }
    bool Checked(const String& m, int32_t i) override { return state_[{m, i}].checked; }
    void SetEnabled(const String& m, int32_t i, bool on) override {
        state_[{m, i}].enabled = on;
        if (Menu* item = FormItem(m, i)) item->Enabled(on);
    }
    bool Enabled(const String& m, int32_t i) override { return state_[{m, i}].enabled; }
    void SetVisible(const String& m, int32_t i, bool on) override {
        state_[{m, i}].visible = on;
        if (Menu* item = FormItem(m, i)) item->Visible(on);
    }

private:
    Menu* FormItem(const String& m, int32_t i) { return dynamic_cast<Menu*>(f_.Find(m, i)); }
    struct Item {
        bool checked = false, enabled = true, visible = true;
    };
    Form& f_;
    std::map<std::pair<String, int32_t>, Item> state_;
};

// An imaging control of the window as the glass sees it.
struct GlassControl {
    // The member order matters: control is built from cell, so cell must be declared, and thereby
    // constructed, first.
    explicit GlassControl(OleControl& c) : cell(c), control(c, cell) {}
    OleCell cell;
    OleMagnifierControl control;
};

// The window's localizer-lines object draws on its Localizer control; its
// magnifier floats the MagnGlass control over the cell pressed.
class ViewerObjects : public IToolObjects {
public:
    // Keeps the helper objects that the scout lines and the magnifier point to but don't own. This
    // object must therefore outlive what MakeScout and MakeMagnifier return.
    ViewerObjects(frmViewer& f, ITexts& texts) : f_(f), texts_(texts), menu_(f, u"mnuMagGlass") {}
    std::unique_ptr<IScoutLines> MakeScout() override {
        // The new lines object gets a plain pointer to view_. A second call replaces view_, so
        // lines made earlier must be gone by then.
        view_ = std::make_unique<OleScoutView>(f_.Get<OleControl>(u"Localizer"));
        return std::make_unique<clsScoutLines>(
            [this](bool whole) {
                // Asked anew at each call, so the lines follow a change of the image lists. The
                // exam's whole list is used only when it is wanted and there is one; otherwise the
                // window's own images serve.
                clsImages* exam = f_.Commands().ExamImages();
                return whole && exam ? exam : &f_.Commands().Images();
            },
            view_.get());
    }
    std::unique_ptr<IMagnifier> MakeMagnifier() override {
        // One wrapper for the glass is made on first use and shared by any magnifier made later.
        if (!glass_) glass_ = std::make_unique<GlassControl>(f_.Get<OleControl>(u"MagnGlass"));
        ViewerMagnifierParts p;
        p.glass = &glass_->control;
        p.cell = [this](int32_t i) -> IMagnifierControl* {
            auto* c = dynamic_cast<OleControl*>(f_.Find(u"VImage1", i));
            if (!c) return nullptr;
            // Wrappers are cached by cell number and made on demand, which also covers cells the
            // grid loads later. If the control behind a number has changed, the wrapper is made
            // again, and a pointer handed out earlier for that cell is then no longer valid.
            std::unique_ptr<GlassControl>& slot = cells_[i];
            if (!slot || &slot->cell.Control() != c) slot = std::make_unique<GlassControl>(*c);
            return &slot->control;
        };
        p.menu = &menu_;
        p.check = [this](int32_t item, bool on) {
            if (auto* m = dynamic_cast<Menu*>(f_.Find(u"mnuMagGlass", item))) m->Checked(on);
        };
        p.texts = &texts_;
        // Read once here, so the magnifier works with the screen scale found when it was made.
        p.twipsPerPixelX = Screen().TwipsPerPixelX();
        p.twipsPerPixelY = Screen().TwipsPerPixelY();
        return std::make_unique<ViewerMagnifier>(std::move(p));
    }

private:
    frmViewer& f_;
    ITexts& texts_;
    FormMenuArray menu_;
    std::unique_ptr<OleScoutView> view_;
    std::unique_ptr<GlassControl> glass_;
    std::map<int32_t, std::unique_ptr<GlassControl>> cells_;
};

class CaptionMeasure : public ITextMeasure {
public:
    explicit CaptionMeasure(Form& f) : f_(f) {}
    // Measured with the form's own font and in its scale units, which are pixels here since
    // ScaleMode is 3.
    int32_t TextWidth(const String& t) override { return Round(f_.TextWidth(t)); }

private:
    Form& f_;
};

// The form's own controls by name; a control the form lacks is left alone.
class FormControls : public IFormControls, public IColourTargets {
public:
    explicit FormControls(frmViewer& f) : f_(f) {}
    // "frmView" names the window itself, not one of its controls, so it gives null. The colour
    // members handle that name before they come here or let null stand for "no control".
    Control* C(const String& name, int32_t i) { return name == u"frmView" ? nullptr : f_.Find(name, i); }
    // Controls on the window measure in its pixels; inside a panel the commands measure in twips.
    float Unit(Control& c) {
        // The cast to ContainerBase is there so that two pointers of the same type are compared.
        const bool inPanel = &c.Container() != static_cast<ContainerBase*>(&f_);
        return inPanel && c.Container().ScaleMode() == 3 ? Screen().TwipsPerPixelX() : 1.0f;
    }
    void SetVisible(const String& n, int32_t i, bool on) override {
        if (Control* c = C(n, i)) c->Visible(on);
    }
    void SetEnabled(const String& n, int32_t i, bool on) override {
        if (Control* c = C(n, i)) c->Enabled(on);
    }
    // A child of a panel is reported in twips and a control directly on the window in pixels; Move
    // takes the same units back. PlacedControl below differs: it gives pixels in both cases.
    Box Geometry(const String& n, int32_t i) override {
        Control* c = C(n, i);
        if (!c) return {};
        const float u = Unit(*c);
        return {Round(c->Left() * u), Round(c->Top() * u), Round(c->Width() * u), Round(c->Height() * u)};
    }
    void Move(const String& n, int32_t i, const Box& b) override {
        Control* c = C(n, i);
        if (!c) return;
        const float u = Unit(*c);
        c->Move(float(b.Left) / u, float(b.Top) / u, float(b.Width) / u, float(b.Height) / u);
    }
    String Text(const String& n, int32_t i) override {
        Control* c = C(n, i);
        if (!c) return {};
        // Filled only if the read completes, so a control that has no caption gives an empty
        // string.
        String out;
        Trap([&] { out = c->GetProperty(u"Caption").AsString(); });
        return out;
    }
    void SetText(const String& n, int32_t i, const String& t) override {
        if (Control* c = C(n, i)) Trap([&] { c->SetProperty(u"Caption", t); });
    }
    void SelectOption(int32_t i) override {
        // The static cast holds because ViewerDesign makes each OptAll element an SSOption; a
        // different control type under that name would break it.
        if (Control* c = C(u"OptAll", i)) static_cast<SSOption*>(c)->Value(true);
    }
    void Localise() override { LoadFormStrings(f_, u"frmView"); }
    // The window fills its monitor (the platform maximises no borderless window itself).
    void MaximiseOnMainMonitor() override {
        // A still view's load lays the cells out at the new size next: this resize leaves them.
        const FlagScope maximising(maximising_);
        // The screen's size is in twips, as the form's own position and size are. The resize this
        // causes comes back through Form_Resize to ArrangeCells on this same object, where
        // maximising_ is still set.
        f_.Move(0, 0, Screen().Width(), Screen().Height());
    }
    // The same picture serves for up and down, so pressing a separator shows no change. The strip
    // holds two frames: the second is for a vertical toolbar, the first for a horizontal one.
    void SetUpSeparators(bool vertical) override {
        frmUnvisible& hidden = Unvisible();
        for (int i : f_.Indexes(u"pbSeparator")) {
            SSRibbon& s = f_.Get<SSRibbon>(u"pbSeparator", i);
            s.Picture(hidden.PicSeparator->Picture());
            s.PictureDn(hidden.PicSeparator->Picture());
            s.PictureFrames(2);
            s.PictureDnFrames(2);
            s.PictureDnChange(2);
            s.PictureFrame(vertical ? 2 : 1);
        }
    }
    void ResetPlayer() override {
        auto& p = f_.Get<MediaPlayer>(u"MediaPlayer1");
        // Playback is stopped before the file name is cleared, so the player isn't running when it
        // loses its file.
        p.Stop();
        p.FileName(u"");
    }
    void PlayerOptions() override {
        auto& p = f_.Get<MediaPlayer>(u"MediaPlayer1");
        p.AutoSize(false);
        // The old player's display options by id; ours keeps what it has no use for.
        const std::pair<long, orvo::forms::Value> options[] = {{1045, false}, {1017, false}, {1018, true},
                                                               {23, false},   {1030, 0L},    {1021, false},
                                                               {1025, false}, {32, 1L},      {1021, false}};
        for (const auto& [id, v] : options) p.SetById(id, v);
    }
    // The albums: VAlbum1 hidden by the protocol, VAlbum2 shown when the view uses it.
    void SetAlbumHidden(bool hidden) override {
        VAlbum& a = f_.Get<VAlbum>(u"VAlbum1");
        // The model's flag and the control's visibility have to agree: the menus ask pHidden
        // whether the album is hidden, while the user sees Visible. Change them together, through
        // this method.
        a.Model().pHidden = hidden;
        a.Visible(!hidden);
    }
    void SetUpSeriesAlbum() override {
        VAlbum& a = f_.Get<VAlbum>(u"VAlbum2");
        a.Visible(true);
        a.TBegin = 5;
        a.pShowOnlySeries = true;
        a.Model().pFormView = true;
    }
    void SetUpImageAlbum() override {
        VAlbum& a = f_.Get<VAlbum>(u"VAlbum1");
        a.Model().pFormView = true;
        // PrepareAhead counts the thumbnails with this same constant. A different margin here
        // would make its count wrong for the real layout.
        a.TBegin = kImageAlbumMargin;
    }
    Box Client() override;
    void ArrangeCells() override;
    void Unload() override { f_.Unload(); }
    void SetActiveForm() override {}

    // IColourTargets
    void SetColour(const String& n, int32_t i, const String& prop, int32_t v) override {
        // A window made ahead has the scheme of then: only what changed since is put again.
        if (Has(n, i, prop, v)) return;
        // For the window itself BackColor is the one property acted on; any other name is dropped
        // without a word.
        if (n == u"frmView") {
            if (prop == u"BackColor") f_.BackColor(OLE_COLOR(v));
            return;
        }
        // The album's background is reached by its own typed member and not by property name, and
        // the album is redrawn afterwards to show it.
        if (auto* album = dynamic_cast<VAlbum*>(C(n, i)); album && prop == u"TBackColor") {
            album->TBackColor(OLE_COLOR(v));
            album->Refresh();
            return;
        }
        if (Control* c = C(n, i)) Trap([&] { c->SetProperty(prop, long(v)); });
    }
    int32_t Colour(const String& n, int32_t i, const String& prop) override {
        Control* c = C(n, i);
        if (auto* album = dynamic_cast<VAlbum*>(c); album && prop == u"TBackColor") return int32_t(album->TBackColor());
        // Stays 0 when the control is missing or the property can't be read. As 0 is also black, a
        // caller can't tell the two apart.
        int32_t out = 0;
        if (c) Trap([&] { out = int32_t(c->GetProperty(prop).AsLong()); });
        return out;
    }

private:
    // The control has that colour now (a property it cannot tell counts as not).
    bool Has(const String& n, int32_t i, const String& prop, int32_t v) {
        if (n == u"frmView") return prop == u"BackColor" && int32_t(f_.BackColor()) == v;
        // A missing control counts as not having the colour. SetColour then goes on and makes its
        // own test for null.
        Control* c = C(n, i);
        if (!c) return false;
        if (auto* album = dynamic_cast<VAlbum*>(c); album && prop == u"TBackColor")
            return int32_t(album->TBackColor()) == v;
        // Caught here and not run inside Trap, because the answer is returned from within the
        // block. The casts to int32_t put both sides in the same signed form; system colours such
        // as 0x8000000F have the top bit set and would otherwise compare as unsigned.
        try {
            return int32_t(c->GetProperty(prop).AsLong()) == v;
        } catch (const RuntimeError&) {
            return false;
        }
    }
    frmViewer& f_;
    bool maximising_ = false;
};

// A cell of this window: the form measures in pixels, as the grid does.
class FormCell : public OleCell {
public:
    FormCell(OleControl& c, Form& f) : OleCell(c), c_(c), f_(f) {}
    // When the cell sits directly on this form and the form measures in pixels, the numbers go to
    // the control unchanged, with sizes held to at least 1. In any other case the base class does
    // the move.
    void Move(int32_t left, int32_t top, int32_t width, int32_t height) override {
        if (&c_.Container() != static_cast<ContainerBase*>(&f_) || f_.ScaleMode() != 3)
            return OleCell::Move(left, top, width, height);
        c_.Move(float(left), float(top), float(std::max(width, 1)), float(std::max(height, 1)));
    }

private:
    OleControl& c_;
    Form& f_;
};

// A control the grid places, in the window's pixels; inside a panel the runtime measures in twips.
class PlacedControl : public IPlaced {
public:
    PlacedControl(Form& f, Control& c) : f_(f), c_(c) {}
    float Unit() {
        // The test is the reverse of the one in FormControls: here a panel that does not measure
        // in pixels needs the factor, because the grid thinks in pixels. At 15 twips to a pixel a
        // child at 300 is reported at 20, and Move(20) puts it back at 300.
        const bool inPanel = &c_.Container() != static_cast<ContainerBase*>(&f_);
        return inPanel && c_.Container().ScaleMode() != 3 ? Screen().TwipsPerPixelX() : 1.0f;
    }
    PixelRect Rect() override {
        const float u = Unit();
        return {Round(c_.Left() / u), Round(c_.Top() / u), Round(c_.Width() / u), Round(c_.Height() / u)};
    }
    void Move(const PixelRect& r) override {
        const float u = Unit();
        c_.Move(float(r.Left) * u, float(r.Top) * u, float(std::max(r.Width, 1)) * u, float(std::max(r.Height, 1)) * u);
    }

private:
    Form& f_;
    Control& c_;
};

class FrameLine : public IFrameLine {
public:
    explicit FrameLine(Line& l) : l_(l) {}
    void SetEnds(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override {
        l_.X1(float(x1)), l_.Y1(float(y1)), l_.X2(float(x2)), l_.Y2(float(y2));
        // Brought to the front each time, since a cell placed or shown later could otherwise cover
        // the line.
        l_.ZOrder(0);
    }

private:
    Line& l_;
};

class FormArea : public IFormArea {
public:
    explicit FormArea(Form& f) : f_(f) {}
    int32_t ScaleWidth() override { return Round(f_.ScaleWidth()); }
    int32_t ScaleHeight() override { return Round(f_.ScaleHeight()); }
    void Refresh() override { f_.Refresh(); }

private:
    Form& f_;
};

class MoveButtons : public IButtonArray {
public:
    explicit MoveButtons(Form& f) : f_(f) {}
    // A button the form lacks counts as disabled, so callers need no test of their own.
    bool Enabled(int32_t i) override { return f_.Find(u"cmdMove", i) && f_.Get<SSCommand>(u"cmdMove", i).Enabled(); }
    void SetEnabled(int32_t i, bool on) override {
        if (f_.Find(u"cmdMove", i)) f_.Get<SSCommand>(u"cmdMove", i).Enabled(on);
    }

private:
    Form& f_;
};

class OptionGroup : public IOptionGroup {
public:
    explicit OptionGroup(Form& f) : f_(f) {}
    int32_t Selected() override {
        // Returns the first option that is on. With none on the answer is 2, so callers always get
        // a usable choice.
        for (int i = 0; i <= 2; ++i)
            if (f_.Get<SSOption>(u"OptAll", i).Value()) return i;
        return 2;
    }
    void Select(int32_t i) override {
        if (f_.Find(u"OptAll", i)) f_.Get<SSOption>(u"OptAll", i).Value(true);
    }

private:
    Form& f_;
};

// pbMain(53): the series caption.
class SeriesCaptionButton : public ICaptionButton {
public:
    explicit SeriesCaptionButton(IButtons& b) : b_(b) {}
    void SetCaption(const String& c) override {
        // Without button 53 the caption is dropped, so the engine can set it whatever the toolbar
        // holds.
        if (b_.Exists(53)) b_.SetCaption(53, c);
    }

private:
    IButtons& b_;
};

// pbMain(30): the window values of the active cell.
class LevelCaptionButton : public ICaption {
public:
    explicit LevelCaptionButton(IButtons& b) : b_(b) {}
    String Caption() override { return b_.Exists(30) ? b_.Caption(30) : String(); }
    void SetCaption(const String& c) override {
        if (b_.Exists(30)) b_.SetCaption(30, c);
    }

private:
    IButtons& b_;
};

// VPanel1(6): the slider's position.
class PositionCaption : public ICaption {
public:
    explicit PositionCaption(VPanel& p) : p_(p) {}
    String Caption() override { return p_.Caption(); }
    void SetCaption(const String& c) override { p_.Caption(c); }

private:
    VPanel& p_;
};

// The window as its cells' mouse and drawing-object handlers see it.
class WindowEvents : public CellMouseWindow, public ObjectEventsWindow {
public:
    // The timer and the two panels are taken as references to pointers because this object is
    // built with Adapters, before they exist. ShowMe fills the pointers in later, and the new
    // values are then seen here. The cell list is likewise held by reference, so cells loaded
    // later are found.
    WindowEvents(frmViewer& f, std::vector<std::unique_ptr<OleToolCell>>& cells, IButtons& buttons, ITimer*& toolsTimer,
                 IPanel*& colour, IPanel*& width)
        : f_(f), cells_(cells), buttons_(buttons), toolsTimer_(toolsTimer), colour_(colour), width_(width) {}
    frmViewerCommands& V() { return f_.Commands(); }

    IToolCell* ToolCell(int32_t i) override {
        // Cells count from 1 and the vector from 0: cell 1 is element 0. Cell 0 and a number above
        // the count give null, which Record passes on.
        return i >= 1 && i <= int32_t(cells_.size()) ? cells_[size_t(i - 1)].get() : nullptr;
    }
    clsImage* Record(int32_t cell) override {
        IToolCell* c = ToolCell(cell);
        return c ? CellRecord(*this, *c) : nullptr;
    }
    bool VideoMode() override { return V().Video(); }
    bool HasLocalizer() override { return V().HasLocalizer(); }
    int32_t ActiveCell() override { return V().ActiveCell(); }
    void SetActiveCell(int32_t cell) override { V().SetActiveCell(cell); }
    bool Deactivated() override { return V().mDeactivated; }
    void SetDeactivated(bool d) override { V().mDeactivated = d; }
    bool StackToolAll() override { return V().pStackToolAll; }
    void SetStackToolAll(bool all) override { V().pStackToolAll = all; }
    int32_t NeighbourBits(int32_t cell) override { return V().Grid().CellEdges(cell); }
    void SetEdgeZone(int32_t cell, int32_t zone) override { V().SetEdgeZone(cell, zone); }
    ICellMagnifier& Magnifier() override {
        if (auto* m = dynamic_cast<ICellMagnifier*>(V().Magnifier())) return *m;
        return magnifier_;  // before the load and after the close
    }
    // The timer's enabled state is itself the record of running cine; there is no separate flag to
    // keep in step.
    bool CineRunning() override { return f_.Get<Timer>(u"Timer1").Enabled(); }
    bool ButtonDown(int32_t b) override { return buttons_.Value(b); }
    void PressButton(int32_t b) override { buttons_.SetValue(b, true); }
    void ShowSeriesCaption(int32_t cell) override { V().ShowSeriesCaption(cell); }
    void AlbumSelectOneImage(int32_t position) override {
        if (IAlbum* a = f_.ImageAlbum()) a->SelectOneImage(position);
    }
    void AlbumShowFocus() override {
        if (IAlbum* a = f_.ImageAlbum()) a->ShowFocus();
    }
    void SetFocusFrame() override { V().Grid().SetFocusFrame(V().ActiveCell()); }
    void ShowLevelWidth() override { V().Display().ShowLevelWidth(); }
    void ShowZoom(double value) override { V().Grid().ActionToAll(vaZoomCaption, 0, 0, 0, value, 0, 0); }
    void SetSliderQuietly(int32_t value) override { V().SetSliderQuietly(value); }
    void ScoutClear() override {
        // Clears only when there is a scout object, the view has localizer lines, and the object
        // is of the concrete type that gives access to its scout.
        if (IScoutLines* s = V().Scout(); s && V().HasLocalizer())
            if (auto* lines = dynamic_cast<clsScoutLines*>(s)) lines->Scout().Clear();
    }
    // The labeler and series menus at the mouse.
    std::vector<int32_t> LabelerMenuItems() override {
        std::vector<int32_t> out;
        for (int i : f_.Indexes(u"mnuLabeler")) out.push_back(i);
        return out;
    }
    void SetLabelerChecked(int32_t item, bool on) override {
        if (auto* m = dynamic_cast<Menu*>(f_.Find(u"mnuLabeler", item))) m->Checked(on);
    }
    void PopupLabelerMenu() override {
        // The check marks are brought up to date for the active cell before the menu opens, so it
        // never shows those of another cell.
        if (ViewerMenus* menus = f_.Menus()) menus->LabelerPopupChecks(V().ActiveCell());
        Popup(u"mnuLabelerMain");
    }
    void PopupSeriesMenu() override { Popup(u"mnuSeriesMain"); }
    void Popup(const String& name) {
        // A menu the form lacks opens nothing. Without coordinates the popup appears at the mouse.
        if (auto* m = dynamic_cast<Menu*>(f_.Find(name))) f_.PopupMenu(*m, vbPopupMenuRightButton);
    }
    void AutoHideToolbar(int32_t y) override { V().Dock().FormMouseMove(float(y)); }
    void UpdateSubPanelTimer() override {
        // The timer runs while the colour panel or the width panel is showing and stops once both
        // are hidden. The null tests cover the time before ShowMe has filled the pointers in.
        if (toolsTimer_) toolsTimer_->SetEnabled((colour_ && colour_->Visible()) || (width_ && width_->Visible()));
    }
    void SetStatusText(const String&) override {}  // the window has no status panel
    void WheelStep(int32_t cell, int32_t step) override { V().Cine().WheelStep(cell, step); }
    void StepAllStacks(int32_t d) override { V().Cine().StepAllStacks(d); }
    bool MoveButtonEnabled(int32_t i) override {
        return f_.Find(u"cmdMove", i) && f_.Get<SSCommand>(u"cmdMove", i).Enabled();
    }
    // Calls the engine's handler directly, the same one the button's Click leads to in Wire. Ask
    // MoveButtonEnabled first, since nothing here tests whether the button is enabled.
    void ClickMoveButton(int32_t i) override { V().Grid().cmdMove_Click(i); }
    // The bar shows the dragged window and passes it on through its NewWindow event.
    void SetGrayLevel(float w, float c) override { f_.Get<VGrayLevel>(u"GrayLevel").SetWidthCenter(w, c, false, true); }
    void BroadcastPan(int32_t cell, int32_t x, int32_t y) override {
        int16_t index = int16_t(cell);
        V().Display().SetProperty(u"pan", index, double(x), double(y));
    }

    // ObjectEventsWindow
    int32_t CellCount() override { return V().CellCount(); }
    clsImages& Images() override { return V().Images(); }
    bool NMView() override { return V().NM(); }
    bool Loading() override { return V().Loading(); }
    bool Reattaching() override { return false; }
    void RestorePreviousTool() override {
        ViewerToolbar& t = V().Toolbar();
        // Zero or less means no earlier tool is known, and the current one stays.
        if (t.mLastToolButton <= 0) return;
        // The engine's record of the pressed button is set before the button itself, in the same
        // order as the pressButton step in ShowMe.
        t.mPressedButton = int16_t(t.mLastToolButton);
        buttons_.SetValue(t.mLastToolButton, true);
    }
    orvo::forms::Form* OwnerForm() override { return &f_; }

private:
    frmViewer& f_;
    std::vector<std::unique_ptr<OleToolCell>>& cells_;
    IButtons& buttons_;
    ITimer*& toolsTimer_;
    IPanel*& colour_;
    IPanel*& width_;
    NoCellMagnifier magnifier_;
};

}  // namespace

// Owns the adapter objects for one window; the engine, menus and event handlers hold plain
// pointers and references to them. Members are constructed in the order they are declared, not in
// the order of the list below, and some take references to others: caption and levelCaption to
// buttons, events to toolCells and the three Ref pointers. Keep the ones referred to declared
// first.
struct frmViewer::Adapters {
    explicit Adapters(frmViewer& f)
        : buttons(f, u"pbMain"),
          separators(f, u"pbSeparator"),
          menus(f),
          measure(f),
          form(f),
          dialogs(&f),
          area(f),
          move(f),
          options(f),
          localizerMenu(f),
          caption(buttons),
          grayBar(f.Get<VGrayLevel>(u"GrayLevel")),
          levelCaption(buttons),
          positionCaption(f.Get<VPanel>(u"VPanel1", 6)),
          events(f, toolCells, buttons, toolsTimerRef, colourRef, widthRef) {}
    RibbonButtons buttons, separators;
    FormMenus menus;
    CaptionMeasure measure;
    FormControls form;
    clsMeasureToolDialogs dialogs;  // probe, wand and ROI over the shared measurement settings
    TipWindow tip;
    ProgramTexts texts;
    ScreenMetrics screen;
    SteadyClock clock;  // paces multi-frame cine
    ProgramMessages messages;
    // This list, commandCells and toolCells grow together, one entry in each for a cell. Entry n -
    // 1 belongs to cell n in all three.
    std::vector<std::unique_ptr<FormCell>> cells;
    std::vector<std::unique_ptr<OleCommandCell>> commandCells;
    std::unique_ptr<ControlPanel> tools, colour, width, side, column;
    std::vector<std::unique_ptr<ControlPanel>> rows;
    std::unique_ptr<FormTimer> cine, close, tooltip, toolsTimer;
    std::unique_ptr<FormSlider> slider;
    std::unique_ptr<FormCombo> zoom, rate;
    std::unique_ptr<FormPlayer> player;
    std::unique_ptr<IImageDecoder> decoder;
    std::unique_ptr<ViewerObjects> objects;
    // The grid's controls.
    FormArea area;
    MoveButtons move;
    OptionGroup options;
    std::vector<std::unique_ptr<PlacedControl>> placed;
    std::vector<std::unique_ptr<FrameLine>> frame;
    std::unique_ptr<ViewerAlbum> imageAlbum, seriesAlbum;
    // The engine is given the address of this struct, so it has to live here and not on ShowMe's
    // stack.
    GridControls grid;
    // Overlay text and the localizer.
    FormLocalizerMenu localizerMenu;
    SeriesCaptionButton caption;
    // The window/level bar and the side panel's captions.
    GrayBarControl grayBar;
    LevelCaptionButton levelCaption;
    PositionCaption positionCaption;
    // The cells' mouse and drawing objects.
    std::vector<std::unique_ptr<OleToolCell>> toolCells;
    // These pointers stay null until ShowMe sets them. WindowEvents refers to the variables
    // themselves, so they must not be moved or replaced by copies.
    ITimer* toolsTimerRef = nullptr;
    IPanel *colourRef = nullptr, *widthRef = nullptr;
    WindowEvents events;
    std::unique_ptr<OverlayShare> share;
    std::unique_ptr<CellMouse> mouse;
    std::unique_ptr<ObjectEvents> objectEvents;

    PlacedControl* Place(Form& f, Control& c) {
        // The wrapper is owned by the list and the caller gets a plain pointer. It stays valid
        // while the list grows, because the vector moves the owning pointers and not the objects.
        placed.push_back(std::make_unique<PlacedControl>(f, c));
        return placed.back().get();
    }
    // Cell n (VImage1(n)) with its engine, command and tool views.
    ICell* AddCell(OleControl& ctl) {
        // Cells must be added in number order without gaps, as ToolCell finds cell n by its place
        // in the list: adding VImage1(6) before VImage1(5) would swap their mouse handling.
        cells.push_back(std::make_unique<FormCell>(ctl, ctl.Parent()));
        commandCells.push_back(std::make_unique<OleCommandCell>(ctl));
        toolCells.push_back(std::make_unique<OleToolCell>(ctl));
        return cells.back().get();
    }
};

Box FormControls::Client() {
    // The form's size is in twips, so dividing gives pixels: at 15 twips to a pixel, 19200 by
    // 14400 becomes 1280 by 960. The origin is always 0, 0.
    const float tx = Screen().TwipsPerPixelX(), ty = Screen().TwipsPerPixelY();
    return {0, 0, Round(f_.Width() / tx), Round(f_.Height() / ty)};
}

void FormControls::ArrangeCells() {
    frmViewerCommands& v = f_.Commands();
    // The side column and the toolbar are placed first, and the cells after them.
    v.Grid().PlaceSideColumn();
    v.Dock().FollowWindow();
    // A still view's load lays its cells out itself; a video's player is placed from the cell as laid out here.
    if (!maximising_ || v.Video()) v.Grid().ArrangeCells();
    // The player takes its place from the cell, so it follows the cell layout, and it is moved
    // only if it has been placed before.
    if (v.Video() && v.Mode().mPlayerPlaced) v.Mode().PlacePlayer();
    if (v.HasLocalizer()) f_.Get<Control>(u"Localizer").ZOrder(0);
    // What is brought to the front last ends on top. The toolbar therefore lies over the localizer
    // and the cells, and the colour and width panels lie over the toolbar.
    f_.Get<Control>(u"tools").ZOrder(0);
    f_.Get<Control>(u"toolsColor").ZOrder(0);
    f_.Get<Control>(u"toolsWidth").ZOrder(0);
}

frmViewer::frmViewer() : Form(ViewerDesign()) {}

frmViewer::~frmViewer() {
    // The window leaves the shared list first, so nothing is sent to it while it is taken apart.
    // The rest goes in the reverse order of its making: the dialogs refer to the menus, the menus
    // to the engine, and the engine to the adapters, which go last with the members.
    Forget();
    dialogs_.reset();
    menus_.reset();
    commands_.reset();
}

BroadcastWindows& OpenViewerWindows() {
    // One list for the whole program, made on first use. ShowMe adds a window's engine and Forget
    // takes it out; the engines in it are not owned.
    static BroadcastWindows windows;
    return windows;
}

// Valid only after ShowMe has made the adapters and the mouse handler. The two album accessors
// below can be called earlier and then give null.
CellMouse& frmViewer::Mouse() { return *a_->mouse; }
ViewerAlbum* frmViewer::ImageAlbum() { return a_ ? a_->imageAlbum.get() : nullptr; }
ViewerAlbum* frmViewer::SeriesAlbum() { return a_ ? a_->seriesAlbum.get() : nullptr; }
ObjectEvents& frmViewer::Objects() { return *a_->objectEvents; }

void frmViewer::Forget() {
    // Called by Form_Unload and again by the destructor. The engine still exists on the second
    // run, so Remove is called once more, while the share is already null and its block is
    // skipped.
    if (!commands_) return;
    OpenViewerWindows().Remove(*commands_);
    // No other window's objects may reach our cells once they are gone.
    if (a_ && a_->share) {
        // These two steps lead into the share object, so they are emptied before it is destroyed.
        commands_->Display().steps.shareOverlay = nullptr;
        commands_->Display().steps.refreshOverlay2 = nullptr;
        a_->share.reset();
    }
}

OleControl& frmViewer::CellControl(int32_t i) { return Get<OleControl>(u"VImage1", i); }

void frmViewer::PressButton(int16_t i) {
    if (!commands_) return;
    // Follows a real press with the left button: first the toolbar hears of the mouse button, then
    // the button's value flips. Pressing a button that is on therefore turns it off.
    commands_->Toolbar().MouseDown(i, 1);
    SSRibbon& b = Get<SSRibbon>(u"pbMain", i);
    b.Value(!b.Value());
}

void frmViewer::SetUpAlbums() {
    // Both PrepareAhead and ShowMe come here. The flag makes the second call do nothing, so a
    // window prepared ahead keeps the albums it has already set up.
    if (albumsSetUp_) return;
    albumsSetUp_ = true;
    // The albums: read-only thumbnails, placed and sized by the first layout.
    for (const char16_t* name : {u"VAlbum1", u"VAlbum2"}) {
        // Found, not got: a window made ahead stays unloaded.
        auto* found = dynamic_cast<VAlbum*>(Find(name));
        if (!found) Raise(340, name);
        VAlbum& album = *found;
        PropertyBag design;
        // The third argument is the property's default. A property bag stores only what differs
        // from the default, as all four of these do: 72 against 98, for example.
        design.WriteProperty(u"Readonly", true, false);
        design.WriteProperty(u"TWidth", 72L, 98L);
        design.WriteProperty(u"THeight", 54L, 80L);
        design.WriteProperty(u"BackColor", long(0x808080), long(vbButtonFace));
        album.ReadProperties(design);
    }
}

// Does the slow part of opening a window before there is anything to show: the album set-up, its
// thumbnail cells and the colours. ShowMe works without it; the work is then done when the window
// opens.
void frmViewer::PrepareAhead() {
    Prepare();
    SetUpAlbums();
    // The first layout puts the image album in the column above the side panel
    // at the most columns it takes: no window on this screen gives it more cells.
    // Made now, hidden, the layout only places them.
    Control* side = Find(u"VPanel1", 7);
    auto* album = dynamic_cast<VAlbum*>(Find(u"VAlbum1"));
    // With either control missing there is nothing to measure, and the cells are left to be made
    // by the layout.
    if (!side || !album) return;
    PixelRect panel = PlacedControl(*this, *side).Rect();
    // A panel with no size yet has not been laid out, so the design's measurements stand in for
    // it.
    if (panel.Width <= 0 && panel.Height <= 0) panel = ToPixels(kDesignSidePanel);
    const float tpp = Screen().TwipsPerPixelY();
    // A height of 14400 twips at 15 twips to a pixel gives 960. The test keeps a scale of 0 from
    // dividing.
    const int32_t screenH = tpp > 0 ? Round(Screen().Height() / tpp) : 0;
    // The room above the panel: with a panel of 180 by 307 on a screen 960 high, w is 178 and h is
    // 960 - 307 - 1 = 652. On a very low screen h is held at 30.
    const int32_t w = panel.Width - 2, h = std::max(30, screenH - panel.Height - 1);
    int cells = 0;
    // Which gap the layout will use isn't known yet, so both are tried and the larger count is
    // kept.
    for (const int32_t gap : {kImageAlbumGapOneRun, kImageAlbumGap}) {
        const ThumbSize t = ImageAlbumThumb(w, album->ScrollWidth(), kImageAlbumMargin, gap, kImageAlbumMaxColumns);
        cells = std::max(cells, album->CellsFor(w, h, t.width, t.height, gap));
    }
    album->MakeCellsAhead(cells);
    // The colour scheme as the settings give it now; the load puts what changed since.
    const clsView settings;
    // A separate FormControls made just for this, as the Adapters don't exist before ShowMe. It
    // acts on the same controls, and SetColour later skips the colours already in place.
    FormControls targets(*this);
    ApplyColorScheme(settings, targets, RibbonButtons(*this, u"pbMain").Indexes());
}

// Opens the window on a list of images. The order matters: load the form, make the adapters, fill
// the parts with pointers to them, build the engine, then the objects that need the engine (share,
// mouse, object events, menus, dialogs), then wire the events, and only then show the window and
// have the engine load the images.
void frmViewer::ShowMe(clsImages& images, int32_t n, bool EditMode, const clsExam& exam, IMessages* messages,
                       const TopTextLayout* layout) {
    // The form is loaded before the adapters are made, because their constructor fetches controls
    // such as GrayLevel and VPanel1(6).
    Load();
    a_ = std::make_unique<Adapters>(*this);
    Adapters& a = *a_;
    ViewerParts parts;
    CommandParts c;
    // The engine gets two views of each cell, one for the grid and one for the toolbar, in the
    // same order.
    for (int32_t i = 1; i <= kCells; ++i) {
        parts.cells.push_back(a.AddCell(CellControl(i)));
        c.toolCells.push_back(a.commandCells.back().get());
    }
    try {
        // If the decoder can't be made, the window still opens: the engine is given null for it.
        a.decoder = std::make_unique<VImageDecoder>();
    } catch (const RuntimeError&) {
        a.decoder.reset();
    }
    parts.decoder = a.decoder.get();
    parts.makeScratch = [] { return MakeScratchCell(); };
    a.slider = std::make_unique<FormSlider>(Get<Slider>(u"Slider1"));
    a.rate = std::make_unique<FormCombo>(Get<ComboBox>(u"cmbRate"));
    a.zoom = std::make_unique<FormCombo>(Get<ComboBox>(u"cmbZoom"));
    a.player = std::make_unique<FormPlayer>(Get<MediaPlayer>(u"MediaPlayer1"));
    a.cine = std::make_unique<FormTimer>(Get<Timer>(u"Timer1"));
    a.close = std::make_unique<FormTimer>(Get<Timer>(u"TimerClose"));
    a.tooltip = std::make_unique<FormTimer>(Get<Timer>(u"tmrTooltip"));
    a.toolsTimer = std::make_unique<FormTimer>(Get<Timer>(u"tmrTools"));
    a.tools = std::make_unique<ControlPanel>(Get<Control>(u"tools"));
    a.colour = std::make_unique<ControlPanel>(Get<Control>(u"toolsColor"));
    a.width = std::make_unique<ControlPanel>(Get<Control>(u"toolsWidth"));
    a.side = std::make_unique<ControlPanel>(Get<Control>(u"VPanel1", 7));
    a.column = std::make_unique<ControlPanel>(Get<Control>(u"VPanel1", 8));
    // Only elements 0 to 4 go to the toolbar as row panels. Element 5 holds the options and
    // element 6 shows the slider position; they are reached in other ways.
    for (int k = 0; k <= 4; ++k) a.rows.push_back(std::make_unique<ControlPanel>(Get<Control>(u"VPanel1", k)));
    parts.slider = a.slider.get();
    parts.rate = a.rate.get();
    parts.player = a.player.get();
    parts.cineTimer = a.cine.get();
    parts.clock = &a.clock;
    // Videos play only from the exam's CD folder or the work folder.
    parts.mediaRoot = ExamWindowCdFolder();
    // The work folder is used only when there is no CD folder for the exam.
    if (parts.mediaRoot.empty()) parts.mediaRoot = WorkFolder();
    parts.moveButtons = &a.move;
    parts.optAll = &a.options;
    parts.viewers = &OpenViewerWindows();
    parts.grayBar = &a.grayBar;
    parts.levelCaption = &a.levelCaption;
    parts.positionPanel = &a.positionCaption;
    // The three menu arrays are members of the form because both the engine's parts and the menus'
    // parts point to them or may do so for the life of the window.
    seriesItems_ = std::make_unique<FormMenuArray>(*this, u"mnuSeries");
    levelItems_ = std::make_unique<FormMenuArray>(*this, u"mnuLevelWidth");
    labelerItems_ = std::make_unique<FormMenuArray>(*this, u"mnuLabeler");
    parts.seriesMenu = seriesItems_.get();
    parts.levelWidthMenu = levelItems_.get();

    GridControls& g = a.grid;
    // Layouts beyond the designed cells load further elements of VImage1.
    g.loadCell = [this](int32_t n) -> ICell* {
        // A cell that is already there is reused, otherwise the control array loads a new element.
        // This uses commands_, so the grid may ask for a cell only after the engine has been
        // built.
        OleControl& ctl = Find(u"VImage1", n) ? CellControl(n) : VImage1.Load(n);
        ICell* cell = a_->AddCell(ctl);
        // Tells the command side of the new cell as well; without this its list would be shorter
        // than the grid's, and the new cell would miss tool changes.
        commands_->AddToolCell(a_->commandCells.back().get());
        return cell;
    };
    for (int i = 0; i <= 3; ++i) {
        a.frame.push_back(std::make_unique<FrameLine>(Get<Line>(u"Line1", i)));
        g.frame[i] = a.frame.back().get();
    }
    g.zoom = a.zoom.get();
    SetUpAlbums();
    // The album asks for its list through this function each time, so it follows the engine's
    // current images. The function answers null while there is no engine, as is the case until
    // further down.
    a.imageAlbum = std::make_unique<ViewerAlbum>(
        Get<VAlbum>(u"VAlbum1"), [this]() -> const clsImages* { return commands_ ? &commands_->Images() : nullptr; });
    a.seriesAlbum = std::make_unique<ViewerAlbum>(Get<VAlbum>(u"VAlbum2"), [this]() -> const clsImages* {
        return commands_ ? commands_->SeriesImages() : nullptr;
    });
    parts.album = a.imageAlbum.get();
    g.imageAlbum = a.imageAlbum.get();
    g.seriesAlbum = a.seriesAlbum.get();
    // The side panel, the column and the toolbar now have two adapters each: this one gives the
    // grid pixels, the ControlPanel made earlier passes the control's own numbers through.
    g.sidePanel = a.Place(*this, Get<Control>(u"VPanel1", 7));
    g.column = a.Place(*this, Get<Control>(u"VPanel1", 8));
    g.tools = a.Place(*this, Get<Control>(u"tools"));
    g.localizer = a.Place(*this, Get<Control>(u"Localizer"));
    g.form = &a.area;
    // The steps look commands_ up when they run and not now, so they can be set before the engine
    // exists.
    g.steps.sliderScroll = [this] { commands_->Cine().Slider1_Scroll(); };
    g.steps.moveStackImageAll = [this](int32_t index, int32_t d) { commands_->Cine().MoveStackImageAll(index, d); };
    g.steps.transformImage = [this](int32_t code, int32_t cell, std::vector<int32_t>& done) {
        // The menus are made after the engine, so a transform asked for in between is skipped.
        if (menus_) menus_->TransformImage(code, cell, done);
    };
    parts.grid = &g;

    TopTextParts& text = parts.topTextParts;  // the scout joins when the load finds localizers
    text.localizerMenu = &a.localizerMenu;
    text.measure = &a.measure;
    text.seriesCaption = &a.caption;
    text.seriesAlbum = a.seriesAlbum.get();

    ToolbarParts& t = c.toolbar;
    t.buttons = &a.buttons;
    t.player = a.player.get();
    t.cineTimer = a.cine.get();
    t.slider = a.slider.get();
    t.tooltipTimer = a.tooltip.get();
    t.toolsTimer = a.toolsTimer.get();
    t.toolsColor = a.colour.get();
    t.toolsWidth = a.width.get();
    t.sidePanel = a.side.get();
    for (auto& r : a.rows) t.rowPanels.push_back(r.get());
    t.toolbarPanel = a.tools.get();
    t.menus = &a.menus;
    t.tooltip = &a.tip;
    t.screen = &a.screen;
    // A caller can pass its own message handler, which must then outlive the window's engine; null
    // means the program's message boxes.
    t.messages = messages ? messages : &a.messages;
    t.texts = &a.texts;
    t.dialogs = &a.dialogs;
    parts.texts = &a.texts;
    DockParts& d = c.dock;
    d.separators = &a.separators;
    d.toolbar = a.tools.get();
    d.toolsColor = a.colour.get();
    d.toolsWidth = a.width.get();
    d.sideColumn = a.column.get();
    d.menus = &a.menus;
    d.tooltip = &a.tip;
    d.screen = &a.screen;
    d.toolsTimer = a.toolsTimer.get();
    d.measure = &a.measure;
    c.zoom = a.zoom.get();
    c.form = &a.form;
    c.colours = &a.form;
    c.closeTimer = a.close.get();
    a.objects = std::make_unique<ViewerObjects>(*this, a.texts);
    c.objects = a.objects.get();
    c.moveEnabled = [this](int32_t i) { return Get<SSCommand>(u"cmdMove", i).Enabled(); };
    c.moveClick = [this](int32_t i) { commands_->Grid().cmdMove_Click(i); };
    c.shareOverlay = [this](int32_t cell) {
        // There is no share before it is made below, nor after Forget, and the step then does
        // nothing.
        if (a_->share) a_->share->ShareOverlay(int16_t(cell), 0);
    };
    c.resetMouseCell = [this] {
        if (a_->mouse) a_->mouse->ResetMouseCell();
    };
    // Fills the variables that the events adapter refers to. Until this point UpdateSubPanelTimer
    // has no timer to act on.
    a.toolsTimerRef = a.toolsTimer.get();
    a.colourRef = a.colour.get();
    a.widthRef = a.width.get();
    // The parts are moved in, but what they point to stays in a_ and in the menu members, which
    // must live at least as long as the engine.
    commands_ = std::make_unique<frmViewerCommands>(std::move(parts), std::move(c));
    a.grayBar.Connect(commands_->Display());
    // The share comes before the object events, which take a reference to it. Forget undoes the
    // link made by ShareThrough before it drops the share.
    a.share = std::make_unique<OverlayShare>(a.events);
    ShareThrough(commands_->Display(), *a.share);
    a.mouse = std::make_unique<CellMouse>(a.events);
    a.objectEvents = std::make_unique<ObjectEvents>(a.events, *a.share);
    // Goes through the events adapter, where ScoutClear tests whether there is a scout at all.
    commands_->Display().steps.clearScout = [this] { a_->events.ScoutClear(); };
    commands_->Display().steps.loadLabeler = [this] {
        if (menus_) menus_->LoadLabeler();
    };
    MenuParts mp;
    mp.optAll = &a.options;
    mp.labelerMenu = labelerItems_.get();
    mp.menus = &a.menus;
    mp.seriesMenu = seriesItems_.get();
    mp.slider = a.slider.get();
    mp.grayBar = &a.grayBar;
    mp.album = a.imageAlbum.get();
    // Made for this window's handle and kept in a member, since the menus get only a plain
    // pointer.
    clipboard_ = SystemClipboard(uintptr_t(hWnd()));
    mp.clipboard = clipboard_.get();
    mp.pressButton = [this](int32_t b) {
        if (!commands_) return;
        // The record of the pressed button is set before its value changes, so code that runs on
        // the change already finds the new button.
        commands_->Toolbar().mPressedButton = int16_t(b);
        a_->buttons.SetValue(b, true);
    };
    mp.buttonEnabled = [this](int32_t b) { return a_->buttons.Enabled(b); };
    // Asks the model's flag, the one SetAlbumHidden keeps in step with the control.
    mp.imagesAlbumHidden = [this] { return Get<VAlbum>(u"VAlbum1").Model().pHidden; };
    mp.showImagesAlbum = [this](bool show) {
        a_->form.SetAlbumHidden(!show);
        // The thumbnails are brought up to date only on showing; an album being hidden needs no
        // drawing.
        if (show) a_->imageAlbum->Refresh();
    };
    mp.recolourStrips = [] { Unvisible().ResizeImage(true); };
    mp.stepAllStacks = [this](int32_t d) { commands_->Cine().StepAllStacks(d); };
    mp.magnifierMenu = [this](int32_t item) {
        // Gives null, and so does nothing, while there is no engine or the engine has no magnifier
        // of this type.
        if (auto* m = dynamic_cast<ViewerMagnifier*>(commands_ ? commands_->Magnifier() : nullptr)) m->ClickMenu(item);
    };
    menus_ = std::make_unique<ViewerMenus>(*commands_, std::move(mp));
    // The dialogs need the menus and the menus need the dialogs. The menus are therefore made
    // first without them and are given the pointer a few lines below.
    dialogs_ = std::make_unique<FormMenuDialogs>(this, *menus_);
    dialogs_->selectImageCalibration = [this] {
        if (a_->objectEvents) a_->objectEvents->SelectImageCalibration();
    };
    dialogs_->measurementSetup = [this] { frmSelectForMeasure::ShowMe(viewer::Measures(), this); };
    menus_->Parts().dialogs = dialogs_.get();
    // Without a layout the engine's own top text settings are left as they are. With one, its
    // lines are added and its font and colours copied over before the images load, so the first
    // drawing already uses them.
    if (layout) {
        clsTTRecordColl& tt = commands_->cTopText;
        for (const TopTextLine& l : layout->Lines)
            tt.Add(l.rsTag, l.rsSection, l.rsPosition, l.rsCaption, l.rsOrvoField);
        tt.rsFontName = layout->rsFontName;
        tt.rsFontSize = layout->rsFontSize;
        tt.rsBold = layout->rsBold;
        tt.rsItalic = layout->rsItalic;
        tt.rsCharset = layout->rsCharset;
        tt.rsFontColor = layout->rsFontColor;
        tt.rsShadowColor = layout->rsShadowColor;
        tt.ID = layout->ID;
    }
    // From here on other windows' broadcasts can reach this one, so the engine and its helpers
    // must be complete by now.
    OpenViewerWindows().Add(*commands_);
    // Called after the engine is built because several of the handlers use commands_ without
    // testing it.
    Wire();
    WireMenus();
    // The resizes of the first Show place nothing: the engine's load maximises
    // the window and lays the cells out at that size.
    {
        // The flag is up only for this block. Form_Resize tests it and leaves the layout alone
        // until the window has been shown.
        const FlagScope showing(showing_);
        Show();
    }
    commands_->ShowMe(images, n, EditMode, exam.PatientName, exam.ExamNumber, exam.ExamDate, 0, -2, nullptr, false, 0,
                      exam.ExamType, 0, exam, false);
    // A last full pass: for a still view the resize during the load left the cells out, and this
    // one also settles which controls lie on top.
    a.form.ArrangeCells();
}

namespace {

// Rounds to the nearest whole number before narrowing, so a value a hair below 2 still counts as 2
// and not 1.
int16_t ArgI(const DISPPARAMS& p, UINT i) { return int16_t(std::lrint(EventArg(p, i))); }
float ArgF(const DISPPARAMS& p, UINT i) { return float(EventArg(p, i)); }

}  // namespace

void frmViewer::CellEvent(int16_t i, DISPID id, DISPPARAMS& p) {
    // Events can arrive while the window is being put together or taken apart, and these are
    // dropped. The mouse handler stands for both: the object events are made right after it,
    // before any event is wired.
    if (!commands_ || !a_ || !a_->mouse) return;
    CellMouse& m = *a_->mouse;
    ObjectEvents& o = *a_->objectEvents;
    namespace ev = IImageCtrlEventsId;
    Trap([&] {
        // Mouse, pan and contrast events go to the mouse handler, and those about drawn objects go
        // to the object events. Object numbers are read as long values, as 16 bits could cut them
        // short. Event ids not listed are ignored.
        switch (id) {
        case ev::MouseDown: m.MouseDown(i, ArgI(p, 0), ArgI(p, 1), ArgF(p, 2), ArgF(p, 3)); break;
        case ev::MouseMove: m.MouseMove(i, ArgI(p, 0), ArgI(p, 1), ArgF(p, 2), ArgF(p, 3)); break;
        case ev::DblClick: m.DblClick(i, ArgI(p, 0), ArgI(p, 1), ArgF(p, 2), ArgF(p, 3)); break;
        case ev::MouseUp: m.MouseUp(i, ArgI(p, 0), ArgI(p, 1), ArgF(p, 2), ArgF(p, 3)); break;
        case ev::MouseWheel: m.MouseWheel(i, ArgI(p, 0), EventArgL(p, 1), ArgF(p, 2), ArgF(p, 3)); break;
        case ev::PanChanged: m.PanChanged(i, EventArgL(p, 0), EventArgL(p, 1)); break;
        case ev::ContrastChanged: m.ContrastChanged(i, ArgF(p, 0), ArgF(p, 1)); break;
        case ev::ChangeSelection: o.ChangeSelection(i); break;
        case ev::DeleteObject: o.DeleteObject(i, EventArgL(p, 0)); break;
        case ev::NewObject: o.NewObject(i, EventArgL(p, 0)); break;
        case ev::DeleteSelection: o.DeleteSelection(i); break;
        case ev::MoveObject: o.MoveObject(i, EventArgL(p, 0)); break;
        case ev::ScaleObject: o.ScaleObject(i, EventArgL(p, 0)); break;
        case ev::MoveSelection: o.MoveSelection(i); break;
        case ev::RoiChanged: o.RoiChanged(i); break;
        case ev::ProbeCreated: o.ProbeCreated(i, EventArgL(p, 0)); break;
        case ev::DeleteSelectionEnd: o.DeleteSelectionEnd(i); break;
        default: break;
        }
    });
}

// The localizer answers to just two events, a press and a double click. The press passes its
// position on as whole numbers, unlike the cells, whose positions are floats.
void frmViewer::LocalizerEvent(DISPID id, DISPPARAMS& p) {
    if (!commands_) return;
    ViewerTopText& t = commands_->TopText();
    Trap([&] {
        if (id == IImageCtrlEventsId::MouseDown)
            t.Localizer_MouseDown(ArgI(p, 0), ArgI(p, 1), EventArgL(p, 2), EventArgL(p, 3));
        else if (id == IImageCtrlEventsId::DblClick)
            t.Localizer_DblClick();
    });
}

void frmViewer::Wire() {
    auto& cmds = *commands_;
    for (int i : Indexes(u"pbMain")) {
        SSRibbon& b = Get<SSRibbon>(u"pbMain", i);
        // A copy for each button, held by its handlers. The loop variable is gone by the time they
        // run.
        const auto index = int16_t(i);
        // Reads the button's value at the moment of the click. Holding b by reference is sound
        // because the handler belongs to that same button and goes with it.
        b.Click += [this, &b, index] {
            if (commands_) commands_->Toolbar().Click(index, b.Value());
        };
        b.MouseDown += [this, index](int16_t button, int16_t, float, float) {
            if (commands_) commands_->Toolbar().MouseDown(index, button);
        };
        b.MouseEnter += [this, index](int16_t, int16_t, float x, float y) {
            if (commands_) commands_->Toolbar().MouseEnter(index, x, y);
        };
        b.MouseMove += [this, index](int16_t, int16_t, float x, float y) {
            if (commands_) commands_->Toolbar().MouseMove(index, x, y);
        };
        b.MouseExit += [this, index] {
            if (commands_) commands_->Toolbar().MouseExit(index);
        };
    }
    // These handlers use commands_ without a test, relying on ShowMe to call Wire only after the
    // engine is made.
    Get<Timer>(u"tmrTooltip").Tick += [this] { commands_->Toolbar().tmrTooltip_Timer(); };
    Get<Timer>(u"tmrTools").Tick += [this] { commands_->Toolbar().tmrTools_Timer(); };
    Get<Timer>(u"TimerClose").Tick += [this] { commands_->TimerClose_Timer(); };
    Get<SSCommand>(u"cmdClose").Click += [this] { commands_->CloseWindow(); };
    for (int i : Indexes(u"cmdMove"))
        Get<SSCommand>(u"cmdMove", i).Click += [this, i] { Trap([&] { commands_->Grid().cmdMove_Click(i); }); };
    // The options get a second handler in WireMenus, so one click reaches both the engine, through
    // SetOption, and the menus.
    for (int i : Indexes(u"OptAll")) Get<SSOption>(u"OptAll", i).Click += [this, i] { commands_->SetOption(i); };
    Get<ComboBox>(u"cmbZoom").Click += [this] { Trap([&] { commands_->Grid().cmbZoom_Click(); }); };
    // A thumbnail pressed in the image album shows that image; one in the series album switches series.
    VAlbum& images = Get<VAlbum>(u"VAlbum1");
    // The arguments are references, so the grid's handler can change them for the album that
    // raised the event.
    images.Model().MouseDown += [this](int32_t& focus, int16_t& button, int16_t& shift) {
        if (commands_) Trap([&] { commands_->Grid().VAlbum1_MouseDown(focus, button, shift); });
    };
    images.GotFocus += [this] {
        if (commands_) commands_->Grid().VAlbum1_GotFocus();
    };
    Get<VAlbum>(u"VAlbum2").Model().MouseDown += [this](int32_t& focus, int16_t& button, int16_t& shift) {
        if (commands_) Trap([&] { commands_->Grid().VAlbum2_MouseDown(focus, button, shift); });
    };
    // Cine and stack stepping.
    Get<ComboBox>(u"cmbRate").Click += [this] { Trap([&] { commands_->Cine().cmbRate_Click(); }); };
    Slider& slider = Get<Slider>(u"Slider1");
    // Dragging the thumb and a change of the value are separate events with separate handlers.
    // Code that moves the slider by itself uses SetSliderQuietly to keep the two from being taken
    // for the user's action.
    slider.Scroll += [this] { Trap([&] { commands_->Cine().Slider1_ScrollEvent(); }); };
    slider.Change += [this] { Trap([&] { commands_->Cine().Slider1_Change(); }); };
    slider.GotFocus += [this] { commands_->Cine().Slider1_GotFocus(); };
    slider.LostFocus += [this] { commands_->Cine().Slider1_LostFocus(); };
    Get<Timer>(u"Timer1").Tick += [this] { Trap([&] { commands_->Cine().Timer1_Timer(); }); };
    // The cells' mouse and drawing-object events, also of cells the grid loads later.
    VImage1.On(&OleControl::ObjectEvent,
               [this](int index, DISPID id, DISPPARAMS& p) { CellEvent(int16_t(index), id, p); });
    // The localizer view and its menu.
    Get<OleControl>(u"Localizer").ObjectEvent += [this](DISPID id, DISPPARAMS& p) { LocalizerEvent(id, p); };
    mnuLocalizer.On(&Menu::Click, [this](int index) {
        // The scout is looked up at each click because it is made only when a load finds localizer
        // lines. Without one, lines is null and the large window is neither reported open nor
        // opened.
        IScoutLines* s = commands_->Scout();
        auto* lines = dynamic_cast<clsScoutLines*>(s);
        LocalizerMenuHost host;
        host.largeWindowOpen = [lines] { return lines && lines->Scout().SecondView; };
        host.openLargeWindow = [this, lines] {
            if (!lines) return;
            // The callback lets the large window have this viewer redraw its scout line.
            frmScout::Owner owner{this, [this] { commands_->TopText().ShowScoutLine(); }};
            OpenScoutWindow(owner, lines->Scout(), 0);
        };
        host.linesClick = [this](int32_t item, const String& tag) {
            commands_->TopText().mnuLocalizer_Click(item, tag);
        };
        Trap([&] { LocalizerMenuClick(host, index, mnuLocalizer(index).Tag()); });
    });
    // The toolbar panel: the right button opens the position menu, the left one starts a drag.
    Get<Control>(u"tools").MouseDown += [this](int16_t button, int16_t, float, float) {
        // Button 2 is the right one and 1 the left; others do nothing.
        if (button == 2) {
            commands_->Dock().ShowToolPositionMenu();
        } else if (button == 1) {
            dragging_ = true;
            Get<Control>(u"tools").Drag(vbBeginDrag);
        }
    };
    for (int i = 1; i <= kCells; ++i) {
        OleControl& cell = CellControl(i);
        // While the toolbar is dragged over a cell, the cell gets the event with y counted from
        // its own top. Adding the cell's Top gives the height in the window that the dock expects:
        // 400 + 30 = 430. The reference to the cell is held by the cell's own handler.
        cell.DragOver += [this, &cell](Control& source, float x, float y, int16_t) {
            if (&source != &Get<Control>(u"tools")) return;
            // The window and its cells measure in pixels.
            commands_->Dock().DragOver(cell.Top() + y);
            (void)x;
        };
    }
    (void)cmds;
}

void frmViewer::WireMenus() {
    // Makes a menu handler out of a ViewerMenus method. The method pointer is copied into the
    // inner function, since the parameter is gone once this call returns; the menus are tested at
    // each click because they may not exist.
    auto to = [this](void (ViewerMenus::*click)(int16_t)) {
        return [this, click](int index) {
            if (menus_) Trap([&] { ((*menus_).*click)(int16_t(index)); });
        };
    };
    mnuFilter.On(&Menu::Click, to(&ViewerMenus::mnuFilter_Click));
    mnuFunction.On(&Menu::Click, to(&ViewerMenus::mnuFunction_Click));
    mnuMeasure.On(&Menu::Click, to(&ViewerMenus::mnuMeasure_Click));
    mnuLabeler.On(&Menu::Click, to(&ViewerMenus::mnuLabeler_Click));
    mnuSeries.On(&Menu::Click, to(&ViewerMenus::mnuSeries_Click));
    mnuLevelWidth.On(&Menu::Click, to(&ViewerMenus::mnuLevelWidth_Click));
    mnuReloadAll.On(&Menu::Click, to(&ViewerMenus::mnuReloadAll_Click));
    mnuMontage.On(&Menu::Click, to(&ViewerMenus::mnuMontage_Click));
    mnuMagGlass.On(&Menu::Click, to(&ViewerMenus::mnuMagGlass_Click));
    // Not made with the helper above, because this handler also passes the clicked item's caption.
    mnuXY.On(&Menu::Click, [this](int index) {
        if (menus_) Trap([&] { menus_->mnuXY_Click(int16_t(index), mnuXY(index).Caption()); });
    });
    for (int i : Indexes(u"OptAll"))
        Get<SSOption>(u"OptAll", i).Click += [this, i] {
            if (menus_) Trap([&] { menus_->OptAll_Click(int16_t(i)); });
        };
}

// The key code is passed on by reference, so the engine can change it for the form, for instance
// to mark the key as used.
void frmViewer::Form_KeyDown(int16_t& KeyCode, int16_t Shift) {
    if (commands_) commands_->Keys().KeyDown(KeyCode, Shift);
}
void frmViewer::Form_KeyUp(int16_t& KeyCode, int16_t Shift) {
    if (commands_) commands_->Keys().KeyUp(KeyCode, Shift);
}
void frmViewer::Form_MouseMove(int16_t, int16_t, float, float Y) {
    if (commands_) commands_->Dock().FormMouseMove(Y);
}
void frmViewer::Form_DragOver(Control& Source, float, float Y, int16_t) {
    // The toolbar is the only thing that may be dragged here. Y is already counted from the
    // window's top, so nothing is added to it as is done for a cell.
    if (commands_ && &Source == Find(u"tools")) commands_->Dock().DragOver(Y);
}
void frmViewer::Form_DragDrop(Control& Source, float, float Y) {
    // A drop is treated as one last drag step, so the toolbar ends where it was let go. The
    // dragging flag is cleared whatever was dropped.
    if (commands_ && &Source == Find(u"tools")) commands_->Dock().DragOver(Y);
    dragging_ = false;
}
void frmViewer::Form_Deactivate() {
    if (commands_) commands_->Form_Deactivate();
}
void frmViewer::Form_Unload(int16_t&) {
    // The controls go with the form: no broadcast may reach them afterwards.
    if (commands_) {
        // The engine stops its work while the controls and albums are still there. The engine
        // object itself is kept until the destructor, so handlers that run late still find it.
        commands_->PrepareClose();
        commands_->Toolbar().Detach();
        commands_->ReleaseMagnifier();
        commands_->pVisible = false;
    }
    // The albums let go of their lists and thumbnails with the window.
    if (a_) {
        if (a_->imageAlbum) a_->imageAlbum->Release();
        if (a_->seriesAlbum) a_->seriesAlbum->Release();
    }
    // Off the shared list only after the engine and the albums have let go; Unloaded comes last,
    // when the window no longer takes part in anything.
    Forget();
    Unloaded();
}

void frmViewer::Form_Resize() {
    // Resizes before the engine and adapters exist, or during the first Show, are ignored. After
    // that each resize runs the whole layout.
    if (commands_ && a_ && !showing_) a_->form.ArrangeCells();
}

}  // namespace orvoview::viewer
