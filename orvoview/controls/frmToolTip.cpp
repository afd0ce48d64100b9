/*
 * Shows a short text in a borderless window at a screen position and takes it away again by timer.
 * ShowMe stores the text and position in members first, because loading the window runs Form_Load,
 * which reads them to size and place the tip and then starts the timer. The timer's tick unloads
 * the form, which ends the tip.
 */
#include "orvoview/controls/frmToolTip.h"

#include <QWidget>

#include "orvoview/core/clsMonitors.h"
#include "platform/forms/Screen.h"
#include "platform/forms/core/Strings.h"

namespace orvoview {

using namespace orvo::forms;

namespace {

FormDesign ToolTipDesign() {
    return FormDesign{u"frmToolTip",
                      1500,
                      285,
                      {{u"BorderStyle", vbBSNone},
                       {u"ShowInTaskbar", false},
                       {u"BackColor", long(vbInfoBackground)},
                       {u"StartUpPosition", vbStartUpManual}},
                      {
                          {u"Label2",
                           &Make<Label>,
                           -1,
                           90,
                           45,
                           600,
                           195,
                           {{u"AutoSize", true}, {u"BackStyle", 0}, {u"ForeColor", long(vbInfoText)}},
                           {}},
                          {u"Label1", &Make<Label>, -1, 0, 0, 1500, 285, {{u"BorderStyle", 1}, {u"BackStyle", 0}}, {}},
                          {u"Timer1", &Make<Timer>, -1, 0, 0, 0, 0, {{u"Interval", 2000}, {u"Enabled", false}}, {}},
                      }};
}

}  // namespace

// With height 285 and bottom limit 10800, a top of 10500 gives 10500 + 570 = 11070, over the
// limit, so the tip moves up to 10800 - 712.5 = 10087.5.
TipPlace PlaceTip(double left, double top, double width, double height, double rightLimit, double bottomLimit) {
    TipPlace p{left, top};
    if (p.left + width > rightLimit) p.left = rightLimit - width;
    if (p.top + 2 * height > bottomLimit) p.top = bottomLimit - 2.5 * height;
    return p;
}

frmToolTip::frmToolTip() : Form(ToolTipDesign()) {
    Timer1.On(&Timer::Tick, [this] { Unload(); });
}

void frmToolTip::ShowMe(const String& sCaption, float ll, float tt) {
    tipText_ = sCaption;
    tipLeft_ = ll;
    tipTop_ = tt;
    if (Trim(sCaption).empty()) return;
    // A tip leaves the window the user is in active: taking the focus, it
    // would hand it to another window as it goes.
    Trap([&] {
        Load();
        if (QWidget* w = Window()) w->setAttribute(Qt::WA_ShowWithoutActivating);
        Show(vbModeless);
    });
}

// Each step has its own Trap, so one that fails leaves the later ones to run: the timer is started
// even when placing the tip failed, and the tip still goes away.
void frmToolTip::Form_Load() {
    Trap([&] { Timer1->Enabled(false); });
    Trap([&] { Label2->Caption(tipText_); });
    // Label2 sizes itself to its text, so this must come after the caption is set: with Left 90
    // and a text 600 wide the frame becomes 780.
    Trap([&] { Label1->Width(2 * Label2->Left() + Label2->Width()); });
    double right = Screen().Width(), bottom = Screen().Height();
    Trap([&] {
        clsMonitors& monitors = Monitors();
        if (monitors.IsMultiMonitor() && !monitors.MultiMonitorVirtual) {
            const int32_t handle = monitors.GetMonitorFromXYPoint(TwipsToPixelsX(tipLeft_), TwipsToPixelsY(tipTop_), 2);
            clsMonitor m;
            if (handle != -1 && monitors.GetMonitorInformation(handle, m)) {
                right = PixelsToTwipsX(m.Width);
                bottom = PixelsToTwipsY(m.Height);
            }
        }
    });
    Trap([&] {
        const TipPlace p = PlaceTip(tipLeft_, tipTop_, Label1->Width(), Label1->Height(), right, bottom);
        tipLeft_ = float(p.left);
        tipTop_ = float(p.top);
        Move(tipLeft_, tipTop_, Label1->Width());
    });
    Trap([&] { Timer1->Enabled(true); });
}

}  // namespace orvoview
