/*
 * Joins the viewer window's controls to the viewing engine: controls are wrapped in the interfaces
 * the engine takes, and their events are passed on to the commands, menus and cell objects. ShowMe
 * is the main path: it loads the form, builds the wrappers in a_, fills ViewerParts and
 * CommandParts step by step, moves both into commands_, adds the menus, connects the events and
 * finally hands over the images. The parts hold plain pointers into a_, so a_ must outlive
 * commands_ and menus_. PrepareAhead may do some slow steps earlier. Form_Unload winds the window
 * down while its controls still exist.
 */
#include "orvoview/viewer/form/frmViewer.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

#include "kivra/KIVRALibEvents.h"
#include "orvoview/controls/VAlbum.h"
#include "orvoview/controls/VGrayLevel.h"
#include "orvoview/controls/VPanel.h"
#include "orvoview/core/frmUnvisible.h"
#include "orvoview/core/mdlClassTools.h"
#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "orvoview/records/ProgramWindows.h"
#include "orvoview/viewer/engine/FlagScope.h"
#include "orvoview/viewer/engine/GrayBarControl.h"
#include "orvoview/viewer/engine/ViewerCine.h"
#include "orvoview/viewer/engine/ViewerDisplay.h"
#include "orvoview/viewer/engine/ViewerGrid.h"
#include "orvoview/viewer/engine/ViewerTopText.h"
#include "orvoview/viewer/form/CellMouse.h"
#include "orvoview/viewer/form/ExamViewersAdapter.h"
#include "orvoview/viewer/fullscreen/FormAdapters.h"
#include "orvoview/viewer/form/LocalizerMenu.h"
#include "orvoview/viewer/form/ObjectEvents.h"
#include "orvoview/viewer/form/ObjectEventsOleCell.h"
#include "orvoview/viewer/form/OverlayShare.h"
#include "orvoview/viewer/form/ViewerAlbums.h"
#include "orvoview/viewer/form/ViewerMagnifier.h"
#include "orvoview/viewer/form/ViewerMenus.h"
#include "orvoview/viewer/form/ViewerMenusDialogs.h"
#include "orvoview/viewer/form/ViewerMenusForm.h"
#include "orvoview/viewer/form/ViewerToolbarInventory.h"
#include "orvoview/viewer/form/ViewerWindowControls.h"
#include "orvoview/viewer/form/ViewerWindowDesign.h"
#include "orvoview/viewer/form/ViewerWindowForm.h"
#include "orvoview/viewer/form/ViewerWindowServices.h"
#include "orvoview/viewer/form/clsMeasureToolDialogs.h"
#include "orvoview/viewer/form/clsMeasures.h"
#include "orvoview/viewer/form/clsScoutLines.h"
#include "orvoview/viewer/form/frmMeasureSetup.h"
#include "orvoview/viewer/form/frmScout.h"
#include "platform/forms/ComboBox.h"
#include "platform/forms/ControlRef.h"
#include "platform/forms/Line.h"
#include "platform/forms/MediaPlayer.h"
#include "platform/forms/Menu.h"
#include "platform/forms/OleControl.h"
#include "platform/forms/PropertyBag.h"
#include "platform/forms/SSCommand.h"
#include "platform/forms/SSOption.h"
#include "platform/forms/SSRibbon.h"
#include "platform/forms/Screen.h"
#include "platform/forms/Slider.h"
#include "platform/forms/Timer.h"

namespace orvoview::viewer {

using namespace orvo::forms;

namespace {

// Rounds to the nearest whole number, and in the default rounding mode a half goes to the even
// side: 2.5 gives 2 and 3.5 gives 4.
int32_t Round(float v) { return int32_t(std::lrint(v)); }

}  // namespace

// Owns the wrappers that the engine, toolbar, dock and menus point to. Members are initialised in
// the order they are declared, not in the order of the list below, so buttons has to stay ahead of
// caption and levelCaption, and toolCells and the three Ref pointers ahead of events, which are
// built from them.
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
    std::vector<std::unique_ptr<FormCell>> cells;
    std::vector<std::unique_ptr<OleCommandCell>> commandCells;
    std::unique_ptr<ControlPanel> tools, colour, width, side, column;
    std::vector<std::unique_ptr<ControlPanel>> rows;
    std::unique_ptr<FormTimer> cine, close, tooltip, toolsTimer;
    std::unique_ptr<FormSlider> slider;
    std::unique_ptr<FormCombo> zoom, rate;
    std::unique_ptr<FormPlayer> player;
    // May stay null when no decoder could be made.
    std::unique_ptr<IImageDecoder> decoder;
    std::unique_ptr<ViewerObjects> objects;
    // The grid's controls.
    FormArea area;
    MoveButtons move;
    OptionGroup options;
    std::vector<std::unique_ptr<PlacedControl>> placed;
    std::vector<std::unique_ptr<FrameLine>> frame;
    std::unique_ptr<ViewerAlbum> imageAlbum, seriesAlbum;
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
    // These three pointers are still null when events is constructed with them; SetUpCommandParts
    // fills them in once the timer and the two panels have been wrapped.
    ITimer* toolsTimerRef = nullptr;
    IPanel *colourRef = nullptr, *widthRef = nullptr;
    WindowEvents events;
    std::unique_ptr<OverlayShare> share;
    std::unique_ptr<CellMouse> mouse;
    std::unique_ptr<ObjectEvents> objectEvents;
    // The exam list's patient as the view opened, for the patient fields of the overlay texts.
    clsPatient patient;

    // The returned pointer stays valid while placed grows, because the vector moves the
    // unique_ptrs and not the controls' wrappers themselves. The Adapters object keeps ownership.
    PlacedControl* Place(Form& f, Control& c) {
        placed.push_back(std::make_unique<PlacedControl>(f, c));
        return placed.back().get();
    }
    // Cell n (VImage1(n)) with its engine, command and tool views.
    ICell* AddCell(OleControl& ctl) {
        // The three lists grow together, so the same position in each means the same cell. Callers
        // depend on this when they take commandCells.back() straight after the call.
        cells.push_back(std::make_unique<FormCell>(ctl, ctl.Parent()));
        commandCells.push_back(std::make_unique<OleCommandCell>(ctl));
        toolCells.push_back(std::make_unique<OleToolCell>(ctl));
        return cells.back().get();
    }
};

// The engine's hooks only this form can answer: the transforms and the
// labeler are its menus', drawing objects go through its overlay sharing
// (the engine's own broadcast would give every window the sender's cell
// index) and the localizer lines are its scout's. A form closing or not yet
// set up answers none.
class frmViewer::WiredCommands final : public frmViewerCommands {
public:
    WiredCommands(frmViewer& form, ViewerParts parts, CommandParts c)
        : frmViewerCommands(std::move(parts), std::move(c)), f_(form) {}

    using frmViewerCommands::ShareOverlay;
    using frmViewerCommands::TransformImage;
    // commands_ exists before MakeMenus has run, and the destructor drops the menus before the
    // commands, so menus_ can be null here.
    void TransformImage(int32_t code, int32_t cell, std::vector<int32_t>& done) override {
        if (f_.menus_) f_.menus_->TransformImage(code, cell, done);
    }
    void LoadLabeler() override {
        if (f_.menus_) f_.menus_->LoadLabeler();
    }
    void ShareOverlay(int32_t cell, int32_t CalibrationID) override {
        if (OverlayShare* share = Share()) share->ShareOverlay(int16_t(cell), CalibrationID);
    }
    void RefreshOverlay2(int16_t index, int32_t ImageID, const ByteVariant& objects, int32_t CalibrationID) override {
        if (OverlayShare* share = Share()) share->RefreshOverlay2(index, ImageID, objects, CalibrationID);
    }
    void ClearScout() override {
        if (f_.a_) f_.a_->events.ScoutClear();
    }

private:
    // Null before MakeCommands has made the share, and again after Forget has dropped it. Overlay
    // calls for a window that is closing therefore end here.
    OverlayShare* Share() { return f_.a_ ? f_.a_->share.get() : nullptr; }
    frmViewer& f_;
};

frmViewer::frmViewer() : Form(ViewerWindowDesign()) {}

// The order is the reverse of construction: the dialogs were built on the menus and the menus on
// the commands. Forget needs commands_ to take the window off the broadcast list, so it runs
// before all of them. The wrappers in a_ are left for the member destruction that follows, since
// the commands point into them.
frmViewer::~frmViewer() {
    Forget();
    dialogs_.reset();
    menus_.reset();
    commands_.reset();
}

// One list for the whole program, made on first use. ShowMe adds the window's commands and Forget
// removes them; they have to be gone from the list before they are destroyed.
BroadcastWindows& OpenViewerWindows() {
    static BroadcastWindows windows;
    return windows;
}

// Mouse and Objects dereference a_ directly, so they may be called only once ShowMe has run
// MakeCommands. The two album getters can be asked at any time and give null until their albums
// exist.
CellMouse& frmViewer::Mouse() { return *a_->mouse; }
ViewerAlbum* frmViewer::ImageAlbum() { return a_ ? a_->imageAlbum.get() : nullptr; }
ViewerAlbum* frmViewer::SeriesAlbum() { return a_ ? a_->seriesAlbum.get() : nullptr; }
ObjectEvents& frmViewer::Objects() { return *a_->objectEvents; }

// Reached from Form_Unload and once more from the destructor. commands_ still stands on the second
// pass, so Remove must accept a window that has already been taken out. Without commands_ the
// window was never registered.
void frmViewer::Forget() {
    if (!commands_) return;
    OpenViewerWindows().Remove(*commands_);
    // No other window's objects may reach our cells once they are gone.
    if (a_) a_->share.reset();
}

OleControl& frmViewer::CellControl(int32_t i) { return Get<OleControl>(u"VImage1", i); }

// The toolbar is told of a press with button 1 before the ribbon's value turns over, so the
// toolbar handles the press while the button still has its old state.
void frmViewer::PressButton(int16_t i) {
    if (!commands_) return;
    commands_->Toolbar().MouseDown(i, 1);
    SSRibbon& b = Get<SSRibbon>(u"pbMain", i);
    b.Value(!b.Value());
}

// Called from both PrepareAhead and SetUpGrid; the flag makes the second call do nothing, so a
// window made ahead does not read the design properties twice.
void frmViewer::SetUpAlbums() {
    if (albumsSetUp_) return;
    albumsSetUp_ = true;
    // The albums: read-only thumbnails, placed and sized by the first layout.
    for (const char16_t* name : {u"VAlbum1", u"VAlbum2"}) {
        // Found, not got: a window made ahead stays unloaded.
        auto* found = dynamic_cast<VAlbum*>(Find(name));
        if (!found) Raise(errNoControlArrayElement, name);
        VAlbum& album = *found;
        PropertyBag design;
        design.WriteProperty(u"Readonly", true, false);
        design.WriteProperty(u"TWidth", 72L, 98L);
        design.WriteProperty(u"THeight", 54L, 80L);
        design.WriteProperty(u"BackColor", long(0x808080), long(vbButtonFace));
        album.ReadProperties(design);
    }
}

namespace {

// The decoder's own hidden control; null when it cannot be made.
std::unique_ptr<IImageDecoder> MakeDecoder() {
    // Only a RuntimeError is turned into null; other exceptions go on to the caller. Whoever takes
    // the result has to allow for null.
    try {
        return std::make_unique<VImageDecoder>();
    } catch (const RuntimeError&) {
        return nullptr;
    }
}

// The zoom box has no room to grow in its row; a narrow drop-down button
// leaves its text area wide enough for "1600%" in the box's font. Set once,
// ahead with the window when it is made ahead: a style sheet polishes the
// box and every widget in it again, a share of View.
void NarrowZoomBox(frmViewer& w) {
    Control* box = w.Find(u"cmbZoom");  // never loads the window
    QWidget* zoom = box ? box->Widget() : nullptr;
    // A style sheet already present marks the box as done, so the call in ShowMe changes nothing
    // after the one in PrepareAhead.
    if (zoom && zoom->styleSheet().isEmpty())
        zoom->setStyleSheet(QStringLiteral("QComboBox{padding-left:2px} QComboBox::drop-down{width:12px}"));
}

}  // namespace

// An optional head start: ShowMe works without it. What is made here is picked up later through
// decoderAhead_, the albumsSetUp_ flag and the zoom box's style sheet. Controls are looked up with
// Find throughout, since loading the window is left to ShowMe.
void frmViewer::PrepareAhead() {
    Prepare();
    NarrowZoomBox(*this);
    SetUpAlbums();
    decoderAhead_ = MakeDecoder();  // one that cannot be made now is tried again by ShowMe
    // Its decoding thread is made now: made by View's first request, it would
    // take the processor the window is being set up on for that first decode.
    if (decoderAhead_) decoderAhead_->ReadAhead({});
    // The first layout puts the image album in the column above the side panel
    // at the most columns it takes: no window on this screen gives it more cells.
    // Made now, hidden, the layout only places them.
    Control* side = Find(u"VPanel1", 7);
    auto* album = dynamic_cast<VAlbum*>(Find(u"VAlbum1"));
    if (album) album->PrepareReadAhead();  // the image album's thread, as the decoder's above
    if (!side || !album) return;
    PixelRect panel = PlacedControl(*this, *side).Rect();
    // A panel that has no size yet is reckoned with its design size, so that the cell count below
    // does not start from an empty width.
    if (panel.Width <= 0 && panel.Height <= 0) panel = ToPixels(kDesignSidePanel);
    const float tpp = Screen().TwipsPerPixelY();
    // The screen's height comes in twips and is divided by the twips per pixel: 16200 twips at 15
    // per pixel are 1080 pixels. Without a usable ratio the height is 0, and the minimum on the
    // next line takes over.
    const int32_t screenH = tpp > 0 ? Round(Screen().Height() / tpp) : 0;
    // The album gets what the screen leaves above the panel, less one pixel: 1080 with a panel 300
    // high leaves 779. The floor of 30 also covers a screen height of 0.
    const int32_t w = panel.Width - 2, h = std::max(30, screenH - panel.Height - 1);
    int cells = 0;
    // The thumbnail size depends on the gap, and so does the number of cells that fit. Both gaps
    // are tried and the larger count is made, so that either one finds enough cells.
    for (const int32_t gap : {kImageAlbumGapOneRun, kImageAlbumGap}) {
        const ThumbSize t = ImageAlbumThumb(w, album->ScrollWidth(), kImageAlbumMargin, gap, kImageAlbumMaxColumns);
        cells = std::max(cells, album->CellsFor(w, h, t.width, t.height, gap));
    }
    album->MakeCellsAhead(cells);
    // The colour scheme as the settings give it now; the load puts what changed since.
    const clsView settings;
    // a_ is not there yet, so the colours are applied through wrappers that last only for this
    // call.
    FormControls targets(*this);
    ApplyColorScheme(settings, targets, RibbonButtons(*this, u"pbMain").Indexes());
    PrepareShow();
}

// The cells, the decoder and the adapters over the form's controls, and the
// parts that take them.
void frmViewer::MakeAdapters(ViewerParts& parts, CommandParts& c) {
    Adapters& a = *a_;
    // VImage1 counts from 1 and the lists from 0, so position k stands for VImage1(k + 1). The
    // engine's cells and the command cells are pushed in the same turn to keep both lists in step.
    for (int32_t i = 1; i <= kCells; ++i) {
        parts.cells.push_back(a.AddCell(CellControl(i)));
        c.toolCells.push_back(a.commandCells.back().get());
    }
    // Moving the decoder out leaves decoderAhead_ empty. Without one a new attempt is made here,
    // and parts.decoder is null if that fails too.
    a.decoder = decoderAhead_ ? std::move(decoderAhead_) : MakeDecoder();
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
    // VPanel1 is shared out by index: 0 to 4 are the toolbar's row panels, 6 shows the position, 7
    // is the side panel and 8 the side column.
    for (int k = 0; k <= 4; ++k) a.rows.push_back(std::make_unique<ControlPanel>(Get<Control>(u"VPanel1", k)));
    parts.slider = a.slider.get();
    parts.rate = a.rate.get();
    parts.player = a.player.get();
    parts.cineTimer = a.cine.get();
    parts.clock = &a.clock;
    // Videos play only from the exam's CD folder or the work folder.
    parts.mediaRoot = ExamWindowCdFolder();
    if (parts.mediaRoot.empty()) parts.mediaRoot = WorkFolder();
    parts.moveButtons = &a.move;
    parts.optAll = &a.options;
    parts.viewers = &OpenViewerWindows();
    parts.grayBar = &a.grayBar;
    parts.levelCaption = &a.levelCaption;
    parts.positionPanel = &a.positionCaption;
    // These three arrays belong to the form and not to a_. The labeler's items are not part of
    // ViewerParts; MakeMenus passes them on.
    seriesItems_ = std::make_unique<FormMenuArray>(*this, u"mnuSeries");
    levelItems_ = std::make_unique<FormMenuArray>(*this, u"mnuLevelWidth");
    labelerItems_ = std::make_unique<FormMenuArray>(*this, u"mnuLabeler");
    parts.seriesMenu = seriesItems_.get();
    parts.levelWidthMenu = levelItems_.get();
}

// The grid's controls: further cells, the focus frame, the albums and the
// panels it places.
void frmViewer::SetUpGrid(ViewerParts& parts) {
    Adapters& a = *a_;
    GridControls& g = a.grid;
    // Layouts beyond the designed cells load further elements of VImage1.
    g.loadCell = [this](int32_t n) -> ICell* {
        // An element that already exists is used again, since loading the same index a second time
        // would clash with it. Only a missing one is loaded.
        OleControl& ctl = Find(u"VImage1", n) ? CellControl(n) : VImage1.Load(n);
        ICell* cell = a_->AddCell(ctl);
        // The commands hold a list of tool cells of their own, filled at the start for the
        // designed cells. Without this call the new cell would be known to the grid but not to
        // that list. commands_ must therefore exist before the grid asks for more cells.
        commands_->AddToolCell(a_->commandCells.back().get());
        return cell;
    };
    for (int i = 0; i <= 3; ++i) {
        a.frame.push_back(std::make_unique<FrameLine>(Get<Line>(u"Line1", i)));
        g.frame[i] = a.frame.back().get();
    }
    g.zoom = a.zoom.get();
    SetUpAlbums();
    // The album gets a function and not the images themselves, because commands_ is made only
    // later in ShowMe. Until then the function answers null.
    a.imageAlbum = std::make_unique<ViewerAlbum>(
        Get<VAlbum>(u"VAlbum1"), [this]() -> const clsImages* { return commands_ ? &commands_->Images() : nullptr; });
    a.seriesAlbum = std::make_unique<ViewerAlbum>(Get<VAlbum>(u"VAlbum2"), [this]() -> const clsImages* {
        return commands_ ? commands_->SeriesImages() : nullptr;
    });
    parts.album = a.imageAlbum.get();
    g.imageAlbum = a.imageAlbum.get();
    g.seriesAlbum = a.seriesAlbum.get();
    // Panels 7 and 8 and the toolbar already have a ControlPanel for the toolbar and dock. The
    // grid takes a second wrapper around the same controls, one that can place them.
    g.sidePanel = a.Place(*this, Get<Control>(u"VPanel1", 7));
    g.column = a.Place(*this, Get<Control>(u"VPanel1", 8));
    g.tools = a.Place(*this, Get<Control>(u"tools"));
    g.localizer = a.Place(*this, Get<Control>(u"Localizer"));
    g.form = &a.area;
    parts.grid = &g;
}

// The overlay text's parts.
void frmViewer::SetUpTopText(ViewerParts& parts) {
    Adapters& a = *a_;
    TopTextParts& text = parts.topTextParts;  // the scout joins when the load finds localizers
    // Taken once, and only from a patient list that is open and loaded. Otherwise the default
    // patient made with a_ supplies the fields.
    if (PatientListWindow* list = ProgramPatientList(); list && list->ListLoaded()) a.patient = list->cPatient();
    text.patient = &a.patient;
    text.localizerMenu = &a.localizerMenu;
    text.measure = &a.measure;
    text.seriesCaption = &a.caption;
    text.seriesAlbum = a.seriesAlbum.get();
}

// The toolbar, the dock and the commands' links back to the window.
void frmViewer::SetUpCommandParts(ViewerParts& parts, CommandParts& c, IMessages* messages) {
    Adapters& a = *a_;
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
    // An IMessages passed to ShowMe takes the place of the program's own. It is not owned here and
    // has to last as long as the commands use it.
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
    // Runs later than it is written: commands_ is still null at this point and is set by
    // MakeCommands.
    c.moveClick = [this](int32_t i) { commands_->Grid().cmdMove_Click(i); };
    c.resetMouseCell = [this] {
        // The mouse object is made after the commands that receive this function, hence the test.
        if (a_->mouse) a_->mouse->ResetMouseCell();
    };
    // From here on events has its timer and panels; MakeCommands builds the share, mouse and
    // object events on it next.
    a.toolsTimerRef = a.toolsTimer.get();
    a.colourRef = a.colour.get();
    a.widthRef = a.width.get();
}

// The commands over the engine, and the display's overlay sharing, mouse and
// object events.
void frmViewer::MakeCommands(ViewerParts&& parts, CommandParts&& c) {
    Adapters& a = *a_;
    // Both sets of parts are moved away here, so nothing may be read from them afterwards. What is
    // still needed later is reached through a_.
    commands_ = std::make_unique<WiredCommands>(*this, std::move(parts), std::move(c));
    // The gray bar was handed to the engine before there was a display to connect it to; the
    // display comes with the commands.
    a.grayBar.Connect(commands_->Display());
    // The share is made before the object events, which take a reference to it.
    a.share = std::make_unique<OverlayShare>(a.events);
    a.mouse = std::make_unique<CellMouse>(a.events);
    a.objectEvents = std::make_unique<ObjectEvents>(a.events, *a.share);
}

// The popup menus and their dialogs.
void frmViewer::MakeMenus() {
    Adapters& a = *a_;
    MenuParts mp;
    mp.optAll = &a.options;
    mp.labelerMenu = labelerItems_.get();
    mp.menus = &a.menus;
    mp.seriesMenu = seriesItems_.get();
    mp.slider = a.slider.get();
    mp.grayBar = &a.grayBar;
    mp.album = a.imageAlbum.get();
    // The form keeps the clipboard object, as the menus get only a plain pointer to it. The window
    // handle is there because ShowMe has loaded the form.
    clipboard_ = SystemClipboard(uintptr_t(hWnd()));
    mp.clipboard = clipboard_.get();
    mp.pressButton = [this](int32_t b) {
        if (!commands_) return;
        // Unlike PressButton, this sends no MouseDown and does not turn the value over: it records
        // the button as the pressed one and sets it down.
        commands_->Toolbar().mPressedButton = int16_t(b);
        a_->buttons.SetValue(b, true);
    };
    mp.buttonEnabled = [this](int32_t b) { return a_->buttons.Enabled(b); };
    mp.imagesAlbumHidden = [this] { return Get<VAlbum>(u"VAlbum1").Model().pHidden; };
    mp.showImagesAlbum = [this](bool show) {
        // The form stores the opposite flag, "hidden". The refresh follows only when the album is
        // shown, after the flag has been changed.
        a_->form.SetAlbumHidden(!show);
        if (show) a_->imageAlbum->Refresh();
    };
    mp.recolourStrips = [] { Unvisible().ResizeImage(true); };
    mp.stepAllStacks = [this](int32_t d) { commands_->Cine().StepAllStacks(d); };
    mp.magnifierMenu = [this](int32_t item) {
        // Looked up anew at each click, because the magnifier can be released in the meantime. The
        // cast gives null both for no magnifier and for one of another kind, and the click is then
        // dropped.
        if (auto* m = dynamic_cast<ViewerMagnifier*>(commands_ ? commands_->Magnifier() : nullptr)) m->ClickMenu(item);
    };
    menus_ = std::make_unique<ViewerMenus>(*commands_, std::move(mp));
    dialogs_ = std::make_unique<FormMenuDialogs>(this, *menus_);
    dialogs_->selectImageCalibration = [this] {
        if (a_->objectEvents) a_->objectEvents->SelectImageCalibration();
    };
    dialogs_->measurementSetup = [this] { frmSelectForMeasure::ShowMe(viewer::Measures(), this); };
    // Menus and dialogs refer to each other. The dialogs need finished menus to be constructed, so
    // the way back is set last.
    menus_->Parts().dialogs = dialogs_.get();
}

// The overlay-text layout the opener keeps.
void frmViewer::ApplyTopTextLayout(const TopTextLayout& layout) {
    // Adds the lines to the collection the commands own and then copies the font settings. ShowMe
    // calls this ahead of the engine's own ShowMe, so the layout is in place when the images are
    // loaded. Without a layout the collection stays as the commands made it.
    clsTTRecordColl& tt = commands_->cTopText;
    for (const TopTextLine& l : layout.Lines) tt.Add(l.rsTag, l.rsSection, l.rsPosition, l.rsCaption, l.rsOrvoField);
    tt.rsFontName = layout.rsFontName;
    tt.rsFontSize = layout.rsFontSize;
    tt.rsBold = layout.rsBold;
    tt.rsItalic = layout.rsItalic;
    tt.rsCharset = layout.rsCharset;
    tt.rsFontColor = layout.rsFontColor;
    tt.rsShadowColor = layout.rsShadowColor;
    tt.ID = layout.ID;
}

void frmViewer::ShowMe(clsImages& images, int32_t n, bool EditMode, const clsExam& exam, IMessages* messages,
                       const TopTextLayout* layout) {
    // Everything below fetches controls from the form, so the load comes first. The window joins
    // the broadcast list only after commands and menus are complete, and the events are connected
    // before it is shown.
    Load();
    NarrowZoomBox(*this);
    a_ = std::make_unique<Adapters>(*this);
    ViewerParts parts;
    CommandParts c;
    MakeAdapters(parts, c);
    SetUpGrid(parts);
    SetUpTopText(parts);
    SetUpCommandParts(parts, c, messages);
    MakeCommands(std::move(parts), std::move(c));
    MakeMenus();
    if (layout) ApplyTopTextLayout(*layout);
    OpenViewerWindows().Add(*commands_);
    Wire();
    WireMenus();
    // The resizes of the first Show place nothing: the engine's load maximises
    // the window and lays the cells out at that size.
    {
        // Form_Resize reads this flag. The block ends right after Show, so resizes caused by the
        // engine's load already place the cells again.
        const FlagScope showing(showing_);
        Show();
    }
    commands_->ShowMe(images, n, EditMode, exam.PatientName, exam.ExamNumber, exam.ExamDate, 0, -2, nullptr, false, 0,
                      exam.ExamType, 0, exam, false);
    // Places the cells once more now that the engine has its images and layout.
    a_->form.ArrangeCells();
}

namespace {

// Rounds instead of cutting: 2.7 becomes 3. It fits arguments within int16_t, such as buttons and
// shift states; wider ones are read with EventArgL.
int16_t ArgI(const DISPPARAMS& p, UINT i) { return int16_t(std::lrint(EventArg(p, i))); }
float ArgF(const DISPPARAMS& p, UINT i) { return float(EventArg(p, i)); }

}  // namespace

// Every event of a cell control arrives here with the cell's number, counted from 1. Mouse, pan
// and contrast events go to CellMouse, those about drawn objects to ObjectEvents. Testing the
// mouse covers both, since MakeCommands makes the object events directly after it. Ids without a
// case are ignored.
void frmViewer::CellEvent(int16_t i, DISPID id, DISPPARAMS& p) {
    if (!commands_ || !a_ || !a_->mouse) return;
    CellMouse& m = *a_->mouse;
    ObjectEvents& o = *a_->objectEvents;
    namespace ev = IImageCtrlEventsId;
    Trap([&] {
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

// The localizer answers only a press and a double click. Its coordinates are read as whole
// numbers, where the cells' are taken as floats.
void frmViewer::LocalizerEvent(DISPID id, DISPPARAMS& p) {
    if (!commands_) return;
    ViewerTopText& t = commands_->TopText();
    Trap([&] {
        if (id == IImageCtrlEventsId::MouseDown)
            t.Localizer_MouseDown(ArgI(p, 0), ArgI(p, 1), EventArgL(p, 2), EventArgL(p, 3));
        else if (id == IImageCtrlEventsId::DblClick) t.Localizer_DblClick();
    });
}

// Runs once commands_ and the menus exist. The handlers capture the form and look up commands_
// when an event comes, so they do not hold on to the commands themselves. Indexes are captured by
// value because the loop variable is gone by then.
void frmViewer::Wire() {
    auto& cmds = *commands_;
    for (int i : Indexes(u"pbMain")) {
        SSRibbon& b = Get<SSRibbon>(u"pbMain", i);
        const auto index = int16_t(i);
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
    Get<Timer>(u"tmrTooltip").Tick += [this] { commands_->Toolbar().tmrTooltip_Timer(); };
    Get<Timer>(u"tmrTools").Tick += [this] { commands_->Toolbar().tmrTools_Timer(); };
    Get<Timer>(u"TimerClose").Tick += [this] { commands_->TimerClose_Timer(); };
    Get<SSCommand>(u"cmdClose").Click += [this] { commands_->CloseWindow(); };
    // cmdMove can have gaps in its numbering, so the existing indexes are asked for instead of
    // counting up.
    for (int i : Indexes(u"cmdMove"))
        Get<SSCommand>(u"cmdMove", i).Click += [this, i] { Trap([&] { commands_->Grid().cmdMove_Click(i); }); };
    for (int i : Indexes(u"OptAll")) Get<SSOption>(u"OptAll", i).Click += [this, i] { commands_->SetOption(i); };
    Get<ComboBox>(u"cmbZoom").Click += [this] { Trap([&] { commands_->Grid().cmbZoom_Click(); }); };
    // A thumbnail pressed in the image album shows that image; one in the series album switches series.
    VAlbum& images = Get<VAlbum>(u"VAlbum1");
    images.Model().MouseDown += [this](int32_t& focus, int16_t& button, int16_t& shift) {
        if (commands_) Trap([&] { commands_->Grid().VAlbum1_MouseDown(focus, button, shift); });
    };
    images.GotFocus += [this] {
        if (commands_) commands_->Grid().VAlbum1_GotFocus();
    };
    // (no LostFocus: the album never keeps the keyboard, so leaving it changes nothing)
    Get<VAlbum>(u"VAlbum2").Model().MouseDown += [this](int32_t& focus, int16_t& button, int16_t& shift) {
        if (commands_) Trap([&] { commands_->Grid().VAlbum2_MouseDown(focus, button, shift); });
    };
    // Cine and stack stepping.
    Get<ComboBox>(u"cmbRate").Click += [this] { Trap([&] { commands_->Cine().cmbRate_Click(); }); };
    Slider& slider = Get<Slider>(u"Slider1");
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
        // The scout is fetched at each click, as it joins only when a load finds localizers. If
        // there is none, or one of another type, lines is null: the large window then counts as
        // closed and opening it does nothing.
        IScoutLines* s = commands_->Scout();
        auto* lines = dynamic_cast<clsScoutLines*>(s);
        LocalizerMenuHost host;
        host.largeWindowOpen = [lines] { return lines && lines->Scout().SecondView; };
        host.openLargeWindow = [this, lines] {
            if (!lines) return;
            // The callback lets the scout window have the line drawn again through this window's
            // overlay text.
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
        if (button == 2) {
            commands_->Dock().ShowToolPositionMenu();
        } else if (button == 1) {
            // The flag is raised before the drag starts and lowered in Form_DragDrop.
            dragging_ = true;
            Get<Control>(u"tools").Drag(vbBeginDrag);
        }
    };
    for (int i = 1; i <= kCells; ++i) {
        OleControl& cell = CellControl(i);
        // While the toolbar is dragged across a cell, the cell gets the event and not the form, so
        // it passes the position on. Its y counts from the cell's top edge: at a top of 200, a y
        // of 30 is 230 in the window. Other drag sources are left out.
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
    // Turns a ViewerMenus method into a handler for a menu array. The method pointer is captured
    // by value, and menus_ is tested at the click, so a click without menus does nothing.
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
    // The toolbar's position belongs to the dock, so this menu bypasses ViewerMenus.
    ControlArray<Menu>(this, u"mnuToolPosition").On(&Menu::Click, [this](int index) {
        if (commands_) Trap([&] { commands_->Dock().mnuToolPosition_Click(int16_t(index)); });
    });
    // Needs a handler of its own because its method also takes the item's caption, which to()
    // cannot pass.
    mnuXY.On(&Menu::Click, [this](int index) {
        if (menus_) Trap([&] { menus_->mnuXY_Click(int16_t(index), mnuXY(index).Caption()); });
    });
    // A further handler on the same Click that Wire connects: that one sets the option in the
    // commands, this one tells the menus.
    for (int i : Indexes(u"OptAll"))
        Get<SSOption>(u"OptAll", i).Click += [this, i] {
            if (menus_) Trap([&] { menus_->OptAll_Click(int16_t(i)); });
        };
}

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
    if (commands_ && &Source == Find(u"tools")) commands_->Dock().DragOver(Y);
}
void frmViewer::Form_DragDrop(Control& Source, float, float Y) {
    // A drop is handled like one last move, which puts the toolbar where it was let go. The drag
    // flag is cleared for any source.
    if (commands_ && &Source == Find(u"tools")) commands_->Dock().DragOver(Y);
    dragging_ = false;
}
void frmViewer::Form_Deactivate() {
    if (commands_) commands_->Form_Deactivate();
}
void frmViewer::Form_Unload(int16_t&) {
    // The controls go with the form: no broadcast may reach them afterwards.
    if (commands_) {
        // The commands are told first, while the cells, toolbar and magnifier are still there to
        // be released. The object itself stays until the destructor, so handlers that run later
        // still find commands_ set.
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
    Forget();
    Unloaded();
}

void frmViewer::Form_Resize() {
    // Before ShowMe has made the commands and wrappers there is nothing to arrange, and during the
    // first Show showing_ holds the layout back.
    if (commands_ && a_ && !showing_) a_->form.ArrangeCells();
}

}  // namespace orvoview::viewer
