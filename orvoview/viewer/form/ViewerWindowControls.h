// The viewer window's own controls as its commands and grid see them: the
// picture buttons, the cells, the panels, combos, player, frame lines, the
// paging buttons and options, and the captions.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "orvoview/viewer/engine/OleCell.h"
#include "orvoview/viewer/engine/ViewerControls.h"
#include "orvoview/viewer/engine/ViewerGridControls.h"
#include "orvoview/viewer/engine/ViewerServices.h"
#include "orvoview/viewer/engine/ViewerTopTextParts.h"
#include "orvoview/viewer/form/ViewerToolbarSeams.h"
#include "platform/forms/ComboBox.h"
#include "platform/forms/Form.h"
#include "platform/forms/Line.h"
#include "platform/forms/MediaPlayer.h"
#include "platform/forms/OleControl.h"
#include "platform/forms/SSRibbon.h"

namespace orvoview {
// A forward declaration is enough here: PositionCaption only holds a reference, and its calls into
// VPanel stand in the .cpp, which includes the full class.
class VPanel;
}

namespace orvoview::viewer {

// pbMain (or pbSeparator) of the form.
class RibbonButtons : public IButtons {
public:
    // The name picks the control array, so one class serves both. The form is only referred to and
    // must outlive this object.
    RibbonButtons(orvo::forms::Form& f, const char16_t* name) : f_(f), name_(name) {}
    // Looks the control up afresh on each call. Members that test Exists first turn a missing
    // index into false or no action; the others hand it straight to Get, so their callers must
    // know that the button exists.
    orvo::forms::SSRibbon& B(int32_t i) { return f_.Get<orvo::forms::SSRibbon>(name_, i); }
    std::vector<int32_t> Indexes() override;
    bool Exists(int32_t i) override { return f_.Find(name_, i) != nullptr; }
    bool Value(int32_t i) override { return Exists(i) && B(i).Value(); }
    void SetValue(int32_t i, bool d) override {
        if (Exists(i)) B(i).Value(d);
    }
    int32_t PictureFrame(int32_t i) override { return B(i).PictureFrame(); }
    void SetPictureFrame(int32_t i, int32_t f) override { B(i).PictureFrame(f); }
    int32_t PictureFrames(int32_t i) override { return B(i).PictureFrames(); }
    String TagVariant(int32_t i) override;
    void UseDownStrip(int32_t i) override;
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
    float Unit(int32_t i);
    Box Geometry(int32_t i) override;
    // The inverse of Geometry: in a pixel container at 15 twips per pixel, 345 becomes 23. The
    // quotient is not rounded, so 1000 is passed on as about 66.67.
    void SetLeft(int32_t i, int32_t l) override { B(i).Left(float(l) / Unit(i)); }
    void SetWidth(int32_t i, int32_t w) override { B(i).Width(float(w) / Unit(i)); }
    bool InToolbar(int32_t i) override;
    void ClientToScreen(int32_t i, int32_t& x, int32_t& y) override;

private:
    orvo::forms::Form& f_;
    String name_;
};

// A cell's tool members, late-bound on the VImage control.
class OleCommandCell : public ICommandCell {
public:
    explicit OleCommandCell(orvo::forms::OleControl& c) : c_(c) {}
    bool IsImage() override;
    // The Tag is read from the form's control wrapper, while the image members go to the control
    // late-bound, by name or dispatch id.
    String Tag() override { return c_.Tag(); }
    int32_t ImageBitCount() override;
    bool Grayscale() override;
    int32_t ActiveTool() override;
    void SetActiveTool(int32_t t) override;
    void SetLineWidth(int32_t w) override;
    void SetForeColor(int32_t col) override;
    void TextScale(float f) override;
    void SetObjectFont() override;
    bool InTextEditActive() override;
    void SaveObjectsToClipboard() override;
    void LoadObjectsFromClipboard() override;
    void DeleteSelection() override { c_.Call(u"DeleteSelection"); }
    void SelectAll() override { c_.Call(u"SelectAll"); }
    void SetRoi(int32_t l, int32_t t, int32_t r, int32_t b) override;
    bool ShowTopText() override;
    void SetShowTopText(bool s) override;
    void SetProbe(int32_t t, int32_t w, int32_t h) override;
    void SetWandPrecision(int32_t p) override;

private:
    orvo::forms::OleControl& c_;
};

// Presents a control to the commands as a panel. Nothing is converted: Geometry and Move both use
// the units of the control's container, so a Box read here can be handed back but not mixed with
// one from a container of other units.
class ControlPanel : public IPanel {
public:
    explicit ControlPanel(orvo::forms::Control& c) : c_(c) {}
    Box Geometry() override;
    void Move(int32_t l, int32_t t, int32_t w, int32_t h) override {
        // A width or height of 0 or less becomes 1, one unit of the container, which in a twips
        // panel is less than a pixel.
        c_.Move(float(l), float(t), float(std::max(w, 1)), float(std::max(h, 1)));
    }
    bool Visible() override { return c_.Visible(); }
    void SetVisible(bool on) override { c_.Visible(on); }
    void SetFocus() override;

private:
    orvo::forms::Control& c_;
};

// Hands its calls on unchanged, indexes included, so keeping an index below ListCount is the
// caller's duty.
class FormCombo : public ICombo {
public:
    explicit FormCombo(orvo::forms::ComboBox& c) : c_(c) {}
    void Clear() override { c_.Clear(); }
    void AddItem(const String& t) override { c_.AddItem(t); }
    int32_t ListCount() override { return c_.ListCount(); }
    String List(int32_t i) override { return c_.List(i); }
    int32_t ListIndex() override { return c_.ListIndex(); }
    void SetListIndex(int32_t i) override { c_.ListIndex(i); }
    void RemoveItem(int32_t i) override { c_.RemoveItem(i); }

private:
    orvo::forms::ComboBox& c_;
};

// The media player: a failed Play raises E_FAIL as the control's caller sees it.
class FormPlayer : public IMediaPlayer {
public:
    explicit FormPlayer(orvo::forms::MediaPlayer& p) : p_(p) {}
    bool Open(const String& path) override;
    int32_t PlayState() override { return p_.PlayState(); }
    // Gives seconds only while the player's display mode measures time; DurationFrames changes
    // that mode for a moment and puts it back.
    double DurationSeconds() override { return p_.Duration(); }
    double DurationFrames() override;
    double CurrentPosition() override { return p_.CurrentPosition(); }
    void SetCurrentPosition(double s) override { p_.CurrentPosition(s); }
    void SetRate(double r) override { p_.Rate(r); }
    void Play() override;
    void Stop() override { p_.Stop(); }
    void SetDisplaySize(int32_t s) override { p_.DisplaySize(s); }
    String Tag() override { return p_.Tag(); }
    void SetTag(const String& t) override { p_.Tag(t); }

private:
    orvo::forms::MediaPlayer& p_;
};

// Measures with the form's TextWidth, so the result is in the form's scale units, which the
// window's design sets to pixels, rounded to whole ones.
class CaptionMeasure : public ITextMeasure {
public:
    explicit CaptionMeasure(orvo::forms::Form& f) : f_(f) {}
    int32_t TextWidth(const String& t) override;

private:
    orvo::forms::Form& f_;
};

// A cell of this window: the form measures in pixels, as the grid does.
class FormCell : public OleCell {
public:
    // The base class and c_ refer to the same control: Move uses c_ for the direct pixel path and
    // the base for the other.
    FormCell(orvo::forms::OleControl& c, orvo::forms::Form& f) : OleCell(c), c_(c), f_(f) {}
    void Move(int32_t left, int32_t top, int32_t width, int32_t height) override;

private:
    orvo::forms::OleControl& c_;
    orvo::forms::Form& f_;
};

// A control the grid places, in the window's pixels; inside a panel the runtime measures in twips.
class PlacedControl : public IPlaced {
public:
    PlacedControl(orvo::forms::Form& f, orvo::forms::Control& c) : f_(f), c_(c) {}
    float Unit();
    PixelRect Rect() override;
    void Move(const PixelRect& r) override;

private:
    orvo::forms::Form& f_;
    orvo::forms::Control& c_;
};

// Places a line by its two end points and brings it to the front each time, so the line set last
// lies on top.
class FrameLine : public IFrameLine {
public:
    explicit FrameLine(orvo::forms::Line& l) : l_(l) {}
    void SetEnds(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;

private:
    orvo::forms::Line& l_;
};

// Gives the grid the form's inner size in whole units, read anew on each call, so a resize shows
// without any notice to this object.
class FormArea : public IFormArea {
public:
    explicit FormArea(orvo::forms::Form& f) : f_(f) {}
    int32_t ScaleWidth() override;
    int32_t ScaleHeight() override;
    void Refresh() override { f_.Refresh(); }

private:
    orvo::forms::Form& f_;
};

// The paging buttons cmdMove: in the window's design 0 has the next face and 1 the previous one. A
// missing index reads as disabled, and SetEnabled passes over it.
class MoveButtons : public IButtonArray {
public:
    explicit MoveButtons(orvo::forms::Form& f) : f_(f) {}
    bool Enabled(int32_t i) override;
    void SetEnabled(int32_t i, bool on) override;

private:
    orvo::forms::Form& f_;
};

// The OptAll options, whose numbers do not follow their places: from left to right the design puts
// 0, 2, 1. Selected returns the first one that is on, and 2 when none is. Select sets only the
// chosen one and leaves clearing the others to the controls.
class OptionGroup : public IOptionGroup {
public:
    explicit OptionGroup(orvo::forms::Form& f) : f_(f) {}
    int32_t Selected() override;
    void Select(int32_t i) override;

private:
    orvo::forms::Form& f_;
};

// pbMain(53): the series caption.
class SeriesCaptionButton : public ICaptionButton {
public:
    explicit SeriesCaptionButton(IButtons& b) : b_(b) {}
    void SetCaption(const String& c) override {
        // The test is needed here because RibbonButtons::SetCaption goes to the control without
        // one.
        if (b_.Exists(53)) b_.SetCaption(53, c);
    }

private:
    IButtons& b_;
};

// pbMain(30): the window values of the active cell.
class LevelCaptionButton : public ICaption {
public:
    explicit LevelCaptionButton(IButtons& b) : b_(b) {}
    // A missing button reads as an empty caption, the same as a button without text.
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
    String Caption() override;
    void SetCaption(const String& c) override;

private:
    VPanel& p_;
};

}  // namespace orvoview::viewer
