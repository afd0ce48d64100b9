#include "orvoview/viewer/form/ViewerWindowDesign.h"

#include "orvoview/controls/VAlbum.h"
#include "orvoview/controls/VGrayLevel.h"
#include "orvoview/controls/VPanel.h"
#include "orvoview/core/mdlResStringsFun.h"
#include "orvoview/viewer/form/LocalizerMenu.h"
#include "orvoview/viewer/form/ViewerMenusForm.h"
#include "orvoview/viewer/form/ViewerToolbarInventory.h"
#include "orvoview/viewer/form/frmViewer.h"
#include "platform/forms/ComboBox.h"
#include "platform/forms/Line.h"
#include "platform/forms/MediaPlayer.h"
#include "platform/forms/Menu.h"
#include "platform/forms/OleControl.h"
#include "platform/forms/SSCommand.h"
#include "platform/forms/SSOption.h"
#include "platform/forms/SSPanel.h"
#include "platform/forms/SSRibbon.h"
#include "platform/forms/Slider.h"
#include "platform/forms/Timer.h"
#include "platform/forms/core/Conversion.h"

namespace orvoview::viewer {

using namespace orvo::forms;

namespace {

constexpr double kWidth = 1280 * 15, kHeight = 960 * 15;  // twips; the window fills its monitor at load
constexpr double kSide = 2700;                            // the side column, twips
constexpr double kRowLeft = 105;                          // the side panel's rows and buttons, twips

// The command buttons at the foot of the side panel: their kind (face) gives
// picture and text, or their tag the text.
struct CommandButton {
    const char16_t* name;
    int index;
    double left, top;
    ButtonFrame face;
    const char16_t* tag;  // null: none
};
constexpr double kCommandWidth = 1215, kCommandHeight = 375;
constexpr CommandButton kCommands[] = {
    {u"cmdMove", 1, kRowLeft, 3750, kFacePrevious, nullptr},
    {u"cmdMove", 0, 1395, 3750, kFaceNext, nullptr},
    {u"cmdSave", -1, kRowLeft, 4170, kFaceSave, u"1338"},
    {u"cmdClose", -1, 1395, 4170, kFaceClose, nullptr},
};

struct TimerDesign {
    const char16_t* name;
    long interval;  // ms
};
constexpr TimerDesign kTimers[] = {{u"Timer1", 40}, {u"TimerClose", 100}, {u"tmrTooltip", 1000}, {u"tmrTools", 1500}};

}  // namespace

FormDesign ViewerWindowDesign() {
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
    constexpr double kPanelHeight = 4608, kRowWidth = 2505, kRowHeight = 360;
    add({u"VPanel1", &Make<VPanel>, 7, kWidth - kSide, kHeight - kPanelHeight, kSide, kPanelHeight, {}, {}});
    // The albums above it (the series album only when the view uses it); thumbnails 72 x 54 by design.
    add({u"VAlbum2", &Make<VAlbum>, -1, kWidth - kSide + 15, 15, kSide - 30, 3345, {{u"Visible", false}}, {}});
    add({u"VAlbum1", &Make<VAlbum>, -1, kWidth - kSide + 15, 15, kSide - 30, 4380, {}, {}});
    // The rows of the side panel, top to bottom: layout, pan and zoom, contrast with the window
    // presets, the window/level bar, stack with the series caption, the cells an action reaches,
    // cine, the position slider, the position caption, paging, save and close.
    const struct {
        int index;
        double top;
    } rows[] = {{0, 75}, {1, 480}, {3, 885}, {4, 1695}, {5, 2100}, {2, 2505}, {6, 3345}};
    for (const auto& r : rows)
        add({u"VPanel1", &Make<VPanel>, r.index, kRowLeft, r.top, kRowWidth, kRowHeight, {}, u"VPanel1(7)"});
    add({u"GrayLevel", &Make<VGrayLevel>, -1, kRowLeft, 1290, kRowWidth, kRowHeight, {}, u"VPanel1(7)"});
    add({u"cmbZoom", &Make<ComboBox>, -1, 690, 15, 780, 330, {{u"Style", 2L}}, u"VPanel1(1)"});
    add({u"cmbRate", &Make<ComboBox>, -1, 1725, 15, 765, 330, {{u"Style", 2L}}, u"VPanel1(2)"});
    // Images and frames count from 1.
    add({u"Slider1", &Make<Slider>, -1, kRowLeft, 2910, kRowWidth, 390, {{u"Min", 1L}}, u"VPanel1(7)"});
    const struct {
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
    for (const CommandButton& b : kCommands) {
        std::vector<Property> props{{u"PictureFrame", long(b.face)}};
        if (b.tag) props.push_back({u"Tag", b.tag});
        add({b.name, &Make<SSCommand>, b.index, b.left, b.top, kCommandWidth, kCommandHeight, props, u"VPanel1(7)"});
    }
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
    for (int i = 0; i <= 3; ++i)
        add({u"Line1", &Make<Line>, i, 0, 0, 0, 0, {{u"BorderColor", long(0xFF00)}, {u"BorderWidth", 2L}}, {}});
    for (const TimerDesign& t : kTimers)
        add({t.name, &Make<Timer>, -1, 0, 0, 0, 0, {{u"Enabled", false}, {u"Interval", t.interval}}, {}});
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

}  // namespace orvoview::viewer
