/*
 * Builds a column of picture box buttons and composes a face for each from an icon and a caption.
 * ApplyLook creates the parts; reading or initialising the properties then runs Loaded, which
 * calls Show to compose the faces and Layout to place them. Mouse events go to OutlookMouse, which
 * acts back on the bar through the nested Buttons class. All faces are drawn on the same two
 * hidden picture boxes, so they are composed strictly one after another.
 */
#include "orvoview/controls/VOutlook.h"

#include <QImage>
#include <QWidget>

#include "orvoview/controls/ControlTexts.h"
#include "orvoview/core/clsFontMetrics.h"
#include "orvoview/core/mdlMain.h"
#include "orvoview/core/mdlResStringsFun.h"
#include "platform/forms/Form.h"
#include "platform/forms/Picture.h"
#include "platform/forms/Screen.h"
#include "platform/win32/winuser.h"
#include "resources/Pictures.h"

namespace orvoview {

using namespace orvo::forms;

namespace {

// The index has gaps (7 and 8 are unused), so loops go through this table instead of counting. The
// tag is the caption's source: Show has it translated and DrawButtonFace splits it into lines.
struct ButtonDesign {
    int index;
    const char16_t* tag;
};
constexpr ButtonDesign kButtons[] = {{0, u"#250"}, {1, u"#251"}, {2, u"#252"}, {3, u"#1432"}, {4, u"#253"},
                                     {5, u"#256"}, {6, u"#258"}, {9, u"#257"}, {10, u"#255"}};

// An unknown name gives an empty Picture. The assignment happens inside Trap, so bytes that fail
// to decode leave the picture empty as well.
Picture IconPicture(const char* name) {
    const orvo::resources::Picture p = orvo::resources::FindPicture(name);
    Picture picture;
    if (p) Trap([&] { picture = Picture::FromBytes(p.data, p.size); });
    return picture;
}

// The icon as drawn over its back colour, scaled to s x s: first to 32 x 32,
// then bilinearly without keeping the aspect.
Picture ScaleIcon(const Picture& composed, int s) {
    const QImage* img = composed.Image();
    if (!img || img->isNull()) return composed;
    // This first step does not smooth, the second does: for s = 48 a 40 x 40 image becomes 32 x
    // 32, then 48 x 48.
    const QImage base = img->scaled(32, 32, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return Picture::FromImage(base.scaled(s, s, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

}  // namespace

// Buttons 2 and 3 share an icon. Button 10 has no case of its own and takes the default, as would
// any index outside the table.
const char* OutlookIconName(int index) {
    switch (index) {
    case 0: return "ICON_PATIENT";
    case 1: return "ICON_EXAM";
    case 2:
    case 3: return "ICON_HELP";
    case 4: return "ICON_SETUP";
    case 5: return "ICON_SENDRECV";
    case 6: return "ICON_CONNECT";
    case 9: return "ICON_LOGOFF";
    default: return "ICON_EXIT";
    }
}

// What OutlookMouse may do to the bar. It holds only a reference, so it must not outlive the bar
// that owns it.
class VOutlook::Buttons final : public OutlookButtons {
public:
    explicit Buttons(VOutlook& bar) : bar_(bar) {}
    void Capture(int index) override { SetCapture(bar_.cmdButton(index).hWnd()); }
    // The leading :: matters: without it the call would find this method again and recurse without
    // end.
    void ReleaseCapture() override { ::ReleaseCapture(); }
    void DrawFrame(int index) override { bar_.DrawButtonEdge(index); }
    void ClearFrame(int index) override {
        // Wiping is enough, because the composed face is the button's Picture and Cls removes only
        // what was drawn over it. Unlike cmdButton, Find gives null for a missing index instead of
        // raising an error.
        if (PictureBox* b = Find(index)) b->Cls();
    }
    void StartTimer() override { bar_.Timer1().Enabled(true); }
    void StopTimer() override { bar_.Timer1().Enabled(false); }
    void Click(int16_t& index) override { bar_.Click(index); }
    double ButtonWidth(int index) override { return bar_.cmdButton(index).Width(); }
    double ButtonHeight(int index) override { return bar_.cmdButton(index).Height(); }

private:
    PictureBox* Find(int index) { return dynamic_cast<PictureBox*>(bar_.FindControl(u"cmdButton", index)); }
    VOutlook& bar_;
};

// mouse_ takes a reference to *buttons_. That relies on the header declaring buttons_ first:
// members are built in that order and destroyed in reverse.
VOutlook::VOutlook() : buttons_(std::make_unique<Buttons>(*this)), mouse_(std::make_unique<OutlookMouse>(*buttons_)) {
    ScaleMode(vbPixels);
}

// Defined here because the header only declares Buttons, and unique_ptr needs the complete type to
// delete it.
VOutlook::~VOutlook() = default;

// Raises a subscript error for an index without a button, such as 7, so callers can use the
// reference without a check.
PictureBox& VOutlook::cmdButton(int index) const {
    auto* b = dynamic_cast<PictureBox*>(FindControl(u"cmdButton", index));
    if (!b) Raise(errSubscript, u"cmdButton");
    return *b;
}

void VOutlook::ApplyLook() {
    UserControl::ApplyLook();
    CreateParts();
}

void VOutlook::CreateParts() {
    // Later ApplyLook calls stop here, as does one made before the widget exists.
    if (picture1_ || !Widget()) return;
    picture1_ = &AddControl<PictureBox>(u"Picture1", -1, 0, 0, 1200, 3000);
    picture1_->BorderStyle(0);
    picture1_->Control::BackColor(0x404040);
    for (const ButtonDesign& d : kButtons) {
        PictureBox& b = AddControl<PictureBox>(u"cmdButton", d.index, 0, 0, 1020, 1020);
        b.BorderStyle(0);
        b.Control::BackColor(0x404040);
        b.ScaleMode(vbPixels);
        // With AutoRedraw the drawing is kept in an image. The hidden boxes depend on it too,
        // since their Image() is read back while they are never on screen.
        b.AutoRedraw(true);
        b.Tag(d.tag);
        if (d.index == 5) b.Visible(false);
        // Hover needs moves without a button; the runtime's picture boxes do not ask Qt for them.
        if (b.Widget()) b.Widget()->setMouseTracking(true);
        // A copy for the handlers, which run long after this loop has ended.
        const int index = d.index;
        b.MouseDown +=
            [this, index](int16_t button, int16_t, float x, float y) { mouse_->MouseDown(index, button, x, y); };
        b.MouseMove += [this, index](int16_t, int16_t, float x, float y) { mouse_->MouseMove(index, x, y); };
        b.MouseUp += [this, index](int16_t button, int16_t, float x, float y) { mouse_->MouseUp(index, button, x, y); };
    }
    // The canvas on which a whole face, icon and captions, is put together.
    picTemp_ = &AddControl<PictureBox>(u"picTemp", -1, 0, 0, 1050, 1020);
    picTemp_->Visible(false);
    picTemp_->ScaleMode(vbPixels);
    picTemp_->AutoRedraw(true);
    picTemp_->BorderStyle(0);
    // Holds the icon alone; AutoSize fits the box to it, so its Image() is the icon over the back
    // colour with no spare margin.
    picTemp2_ = &AddControl<PictureBox>(u"picTemp2", -1, 0, 0, 480, 480);
    picTemp2_->Visible(false);
    picTemp2_->ScaleMode(vbPixels);
    picTemp2_->AutoRedraw(true);
    picTemp2_->AutoSize(true);
    picTemp2_->BorderStyle(0);
    timer1_ = &AddControl<Timer>(u"Timer1", -1, 0, 0, 0, 0);
    timer1_->Interval(100);
    // Off until OutlookMouse asks for it through StartTimer.
    timer1_->Enabled(false);
    timer1_->Tick += [this] { mouse_->TimerTick(); };
}

void VOutlook::UserControl_InitProperties() { Loaded(); }

void VOutlook::UserControl_ReadProperties(const PropertyBag& bag) {
    Control::Enabled(bag.ReadProperty(u"Enabled", true).AsBool());
    appearance_ = int16_t(bag.ReadProperty(u"Appearance", 1).AsLong());
    Loaded();
}

// What loading does after the stored values: the bar's own colours, then the first show.
void VOutlook::Loaded() {
    picture1_->BackColor(kOutlookBackColor);
    Control::BackColor(kOutlookBackColor);
    slotDepth_ = 8;
    // Must agree with the depth of 8 set above, since OptionalButton later adds or removes a slot
    // only when a flag changes.
    importDicoms_ = logOffVisible_ = connectVisible_ = true;
    shownOnce_ = false;
    Show();
    cmdButton(4).Visible(false);
}

void VOutlook::UserControl_WriteProperties(PropertyBag& bag) {
    bag.WriteProperty(u"Enabled", Control::Enabled(), true);
    bag.WriteProperty(u"BorderStyle", long(UserControl::BorderStyle()), 0);
    bag.WriteProperty(u"Appearance", long(appearance_), 1);
    bag.WriteProperty(u"BackColor", long(picture1_->BackColor()), long(vbButtonFace));
}

// Until the parts exist the control's own colour stands in for that of the background box.
OLE_COLOR VOutlook::BackColor() const { return picture1_ ? picture1_->BackColor() : Control::BackColor(); }

void VOutlook::BackColor(OLE_COLOR color) {
    if (!picture1_) return Control::BackColor(color);
    picture1_->BackColor(color);
    PropertyChanged(u"BackColor");
    Show();
}

void VOutlook::Enabled(bool enabled) {
    Control::Enabled(enabled);
    PropertyChanged(u"Enabled");
}

void VOutlook::Appearance(int16_t appearance) {
    appearance_ = appearance;
    PropertyChanged(u"Appearance");
    Show();
}

void VOutlook::BorderStyle(int16_t style) {
    UserControl::BorderStyle(style);
    PropertyChanged(u"BorderStyle");
}

// Log Off is anchored at the bottom and takes no slot, so the depth stays as it is and Layout
// alone reads the flag.
void VOutlook::LogOffVisible(bool v) {
    logOffVisible_ = v;
    cmdButton(kLogOffButton).Visible(v);
    Layout();
}

// Before the first show only the flag is noted. Afterwards the depth moves only on a real change:
// hiding a visible button takes 8 to 7, and hiding it again leaves 7.
void VOutlook::OptionalButton(int index, bool& flag, bool v) {
    if (!shownOnce_) {
        flag = v;
        return;
    }
    if (v && !flag) {
        ++slotDepth_;
        cmdButton(index).Visible(true);
    } else if (!v && flag) {
        --slotDepth_;
        cmdButton(index).Visible(false);
    }
    // Must come before the table is rebuilt: flag may be connectVisible_ itself, which the next
    // line reads.
    flag = v;
    slots_ = BuildSlotTable(slotDepth_, connectVisible_);
    Layout();
}

// The first call translates the tags and composes the faces; later calls only rebuild the slot
// table and lay out again.
void VOutlook::Show() {
    if (!picture1_) return;
    // Translation has to come before the faces, because the captions drawn on them are taken from
    // the tags.
    if (!shownOnce_ && Ambient().UserMode) {
        for (const ButtonDesign& d : kButtons) {
            PictureBox& b = cmdButton(d.index);
            Trap([&] { TranslateProperty(b, u"PictureBox"); });
        }
    }
    slots_ = BuildSlotTable(slotDepth_, connectVisible_);
    if (!shownOnce_) {
        picTemp_->BackColor(picture1_->BackColor());
        picTemp_->Width(picTemp_->Width() + 6);
        for (const ButtonDesign& d : kButtons) {
            // The canvas, widened just above, sets the width of every button, so a face composed
            // on it fits its button.
            ButtonWidth = RoundHalfEven(picTemp_->ScaleWidth());
            cmdButton(d.index).Width(float(ButtonWidth));
            LoadButtonIcon(d.index, {});
        }
    }
    shownOnce_ = true;
    Layout();
}

void VOutlook::Layout() {
    // A resize can arrive before the parts exist; there is nothing to place then.
    if (!picture1_ || !FindControl(u"cmdButton", 0)) return;
    Form* main = MainWindow();
    // With no main window, or one not loaded yet, the bar is laid out as not maximised.
    const bool maximised = main && main->Loaded() && main->WindowState() == vbMaximized;
    const OutlookOffsets offsets = LayoutOffsets(Ambient().UserMode, maximised, Screen().TwipsPerPixelX());
    std::map<int, double> tops;
    for (const ButtonDesign& d : kButtons) tops[d.index] = cmdButton(d.index).Top();
    const OutlookPlacement p =
        LayoutOutlook(slots_, tops, cmdButton(0).Height(), ScaleWidth(), ScaleHeight(), offsets, logOffVisible_);
    picture1_->Move(float(p.background.left), float(p.background.top), float(std::max(0.0, p.background.width)),
                    float(std::max(0.0, p.background.height)));
    // Only positions change here, never sizes. A button missing from the placement stays where it
    // is.
    for (const auto& [index, place] : p.buttons) cmdButton(index).Move(float(place.left), float(place.top));
    picture1_->ZOrder(1);  // the background surface stays behind the buttons
}

int32_t VOutlook::ButtonBottom(int16_t ButtonIndex) {
    PictureBox& b = cmdButton(ButtonIndex);
    // The sum is rounded once, half to even: a top of 10.5 and a height of 68 give 78.
    return RoundHalfEven(double(b.Top()) + b.Height());
}

void VOutlook::NewWidth(int32_t nWidth) {
    // An unchanged width costs no layout.
    if (WidthTwips() == nWidth) return;
    SetTwips(LeftTwips(), TopTwips(), nWidth, HeightTwips());
    Layout();
}

// Recomposes just the Log Off face, with the login as the extra caption text.
void VOutlook::ChangeCurrentUser(const String& sLogin) { LoadButtonIcon(kLogOffButton, sLogin); }

// Puts the icon into picTemp2_, where DrawButtonFace picks it up, so the order matters. The plain
// icon set on the button is replaced by the finished face at the end of that call.
void VOutlook::LoadButtonIcon(int index, const String& extra) {
    PictureBox& b = cmdButton(index);
    b.BackColor(picture1_->BackColor());
    picTemp2_->BackColor(kOutlookBackColor);
    const Picture icon = IconPicture(OutlookIconName(index));
    picTemp2_->Picture(icon);
    b.Picture(icon);
    DrawButtonFace(index, extra);
}

void VOutlook::DrawButtonFace(int index, const String& extra) {
    PictureBox& b = cmdButton(index);
    PictureBox& canvas = *picTemp_;
    const double tppY = Screen().TwipsPerPixelY();
    const int s = OutlookIconSize(Screen().TwipsPerPixelX());
    canvas.Cls();
    const OutlookCaption caption = SplitOutlookCaption(b.Tag(), extra);
    // Stored back so that a later call, with a new login for instance, splits from this tag again.
    b.Tag(caption.tag);
    const OutlookFaceGeometry g = FaceGeometry(canvas.ScaleWidth(), b.ScaleHeight(), s, caption.twoLines, tppY,
                                               canvas.TextWidth(caption.line1), b.TextHeight(caption.line1));
    // The icon over the bar's colour, scaled when the density asks for more than 32 pixels.
    picTemp2_->Cls();
    Picture face = picTemp2_->Image();
    // At 32 the icon is used as it is; at 48, say, it is enlarged before being painted.
    if (s > 32) face = ScaleIcon(face, s);
    if (face) canvas.PaintPicture(face, float(g.iconX), float(g.iconY), float(s), float(s));
    // Set once, since all buttons share this canvas. It comes after g was worked out, so on the
    // first face g was measured in the earlier font.
    if (!fontSet_ && Ambient().UserMode) {
        canvas.Font(FontMetrics().Font(canvas.hDC()));
        fontSet_ = true;
    }
    b.Cls();
    canvas.ForeColor(0xFFFFFF);
    // The line's place is measured in the canvas's font as it is now.
    canvas.CurrentX(float((canvas.ScaleWidth() - canvas.TextWidth(caption.line1)) / 2));
    canvas.CurrentY(float(g.line1Y));
    canvas.Print(caption.line1);
    if (caption.twoLines) {
        const String line2 = FitText(caption.line2, b.ScaleWidth(), [&](const String& t) { return b.TextWidth(t); });
        // Only x is set: Print has already moved the canvas down to the next line.
        canvas.CurrentX(float(SecondLineX(canvas.ScaleWidth(), canvas.TextWidth(line2))));
        canvas.Print(line2);
    }
    // The finished face becomes the button's background picture. From here on Cls brings back the
    // bare face, which the hover and press frames rely on.
    b.Picture(canvas.Image());
    b.Cls();
}

void VOutlook::DrawButtonEdge(int index) {
    PictureBox& b = cmdButton(index);
    // Removes an earlier frame first, so frames never pile up.
    b.Cls();
    RECT r{0, 0, RoundHalfEven(b.ScaleWidth()), RoundHalfEven(b.ScaleHeight())};
    DrawEdge(b.hDC(), &r, EDGE_BUMP, BF_RECT);
    // DrawEdge paints into the kept image behind the button; without this call the frame might not
    // reach the screen.
    b.Refresh();
}

}  // namespace orvoview
