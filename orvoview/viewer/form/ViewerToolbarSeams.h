// What the viewer window's commands (toolbar, keys, docking, load and close)
// reach outside themselves, each as the least they call: the cells' tool
// members, the picture buttons, panels, menus, tooltip, timers and screen,
// the tool dialogs, the magnifier and localizer-lines objects, the view
// broadcast and the message boxes. The real window adapts its controls;
// tests use recording fakes. Defaults do nothing where an owner is still to come.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "kivra/KIVRALibConstants.h"
#include "orvoview/viewer/engine/ViewerControls.h"
#include "orvoview/viewer/engine/ViewerServices.h"

namespace orvoview::viewer {

// A cell's drawing and tool members of VImage (by dispatch id in the real cell).
class ICommandCell {
public:
    virtual ~ICommandCell() = default;
    virtual bool IsImage() = 0;
    virtual String Tag() = 0;
    virtual int32_t ImageBitCount() = 0;
    virtual bool Grayscale() = 0;
    virtual int32_t ActiveTool() = 0;
    virtual void SetActiveTool(int32_t tool) = 0;
    virtual void SetLineWidth(int32_t width) = 0;
    virtual void SetForeColor(int32_t colour) = 0;
    virtual void TextScale(float factor) = 0;
    virtual void SetObjectFont() = 0;  // a new font object with every property at its default
    virtual bool InTextEditActive() = 0;
    virtual void SaveObjectsToClipboard() = 0;
    virtual void LoadObjectsFromClipboard() = 0;
    virtual void DeleteSelection() = 0;
    virtual void SelectAll() = 0;
    virtual void SetRoi(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
    virtual bool ShowTopText() = 0;
    virtual void SetShowTopText(bool show) = 0;
    virtual void SetProbe(int32_t type, int32_t width, int32_t height) = 0;
    virtual void SetWandPrecision(int32_t precision) = 0;
};

// Geometry of a control: twips inside a panel, pixels on the window.
struct Box {
    int32_t Left = 0, Top = 0, Width = 0, Height = 0;
};

// The picture-button array pbMain (and the separator array pbSeparator).
// Setting Value raises the button's Click at once, nested, when it changes;
// buttons of one container with one group number exclude each other.
class IButtons {
public:
    virtual ~IButtons() = default;
    virtual std::vector<int32_t> Indexes() = 0;  // ascending
    virtual bool Exists(int32_t index) = 0;
    virtual bool Value(int32_t index) = 0;
    virtual void SetValue(int32_t index, bool down) = 0;
    virtual int32_t PictureFrame(int32_t index) = 0;
    virtual void SetPictureFrame(int32_t index, int32_t face) = 0;
    virtual int32_t PictureFrames(int32_t index) = 0;
    virtual String TagVariant(int32_t index) = 0;
    virtual void UseDownStrip(int32_t index) = 0;  // the resource form's pressed-state strip
    virtual String Tag(int32_t index) = 0;
    virtual void SetTag(int32_t index, const String& tag) = 0;
    virtual String ToolTipText(int32_t index) = 0;
    virtual void SetToolTipText(int32_t index, const String& text) = 0;
    virtual String Caption(int32_t index) = 0;
    virtual void SetCaption(int32_t index, const String& caption) = 0;
    virtual bool Enabled(int32_t index) = 0;
    virtual void SetEnabled(int32_t index, bool on) = 0;
    virtual bool Visible(int32_t index) = 0;
    virtual void SetVisible(int32_t index, bool on) = 0;
    virtual Box Geometry(int32_t index) = 0;  // twips in its container
    virtual void SetLeft(int32_t index, int32_t twips) = 0;
    virtual void SetWidth(int32_t index, int32_t twips) = 0;
    virtual bool InToolbar(int32_t index) = 0;  // lies in the toolbar panel
    // A point in the button's client pixels, in screen pixels.
    virtual void ClientToScreen(int32_t index, int32_t& x, int32_t& y) = 0;
};

// A panel (the toolbar, a sub-panel, a row of the side panel, the side column).
class IPanel {
public:
    virtual ~IPanel() = default;
    virtual Box Geometry() = 0;
    virtual void Move(int32_t left, int32_t top, int32_t width, int32_t height) = 0;
    virtual bool Visible() = 0;
    virtual void SetVisible(bool on) = 0;
    virtual void SetFocus() {}
};

// Popup menus of the window and their items (item numbers as the form's).
class IPopupMenus {
public:
    virtual ~IPopupMenus() = default;
    // Opens the menu at x, y (window pixels) with right-button tracking; returns when it closed.
    virtual void Popup(const String& menu, float x, float y) = 0;
    virtual void SetChecked(const String& menu, int32_t item, bool on) = 0;
    virtual bool Checked(const String& menu, int32_t item) = 0;
    virtual void SetEnabled(const String& menu, int32_t item, bool on) = 0;
    virtual bool Enabled(const String& menu, int32_t item) = 0;
    virtual void SetVisible(const String& menu, int32_t item, bool on) = 0;
};

// The tooltip window frmToolTip.
class IToolTipWindow {
public:
    virtual ~IToolTipWindow() = default;
    virtual void Show(const String& text, float leftTwips, float topTwips) = 0;
    virtual bool Shown() = 0;
    virtual void Unload() = 0;
};

// Screen metrics: twips per pixel, screen size in twips.
class IScreenMetrics {
public:
    virtual ~IScreenMetrics() = default;
    virtual float TwipsPerPixelX() = 0;
    virtual float TwipsPerPixelY() = 0;
    virtual float WidthTwips() = 0;
    virtual float HeightTwips() = 0;
};

// The probe, wand precision and ROI dialogs with the measurement settings
// they confirm into (owned by the measurement part).
class IToolDialogs {
public:
    virtual ~IToolDialogs() = default;
    virtual bool ShowProbe() { return false; }
    virtual bool ShowWandPrecision() { return false; }
    virtual bool ShowRoi() { return false; }
    virtual int32_t ProbeTool() { return plkToolRect; }
    virtual int32_t ProbeWidth() { return 15; }
    virtual int32_t ProbeHeight() { return 15; }
    virtual int32_t WandPrecision() { return 60; }
    virtual Box Roi() { return {0, 0, 512, 512}; }  // Left, Top, Right, Bottom
};

// The window's magnifier object (created at load, released at unload).
class IMagnifier {
public:
    virtual ~IMagnifier() = default;
    virtual void SetMenu(const String& modality) { (void)modality; }
};

// The window's localizer-lines object.
class IScoutLines {
public:
    virtual ~IScoutLines() = default;
    virtual bool RunOK() { return false; }
    virtual bool Fill(bool wholeExamList) {
        (void)wholeExamList;
        return false;
    }
    virtual bool DisplayAllLines() { return false; }
    virtual void SetDisplayAllLines(bool all) { (void)all; }
    virtual void SetView() {}
};

// Makes the window's objects; the defaults make do-nothing objects.
class IToolObjects {
public:
    virtual ~IToolObjects() = default;
    virtual std::unique_ptr<IScoutLines> MakeScout() { return std::make_unique<IScoutLines>(); }
    virtual std::unique_ptr<IMagnifier> MakeMagnifier() { return std::make_unique<IMagnifier>(); }
};

// Message boxes (the program's frmMsg and error box, which also logs).
class IMessages {
public:
    virtual ~IMessages() = default;
    virtual void ShowMessageBox(const String& text, const String& caption) = 0;
    virtual void ShowError(long number, const String& description) = 0;
};

// The view property broadcast (the cell engine's SetProperty) for the keys
// the commands send. value2 is the button of "tool" and "labeler"; "zoom"
// takes DibLeft, DibTop and the factor.
class IViewProperties {
public:
    virtual ~IViewProperties() = default;
    virtual void SetProperty(const String& prop, int16_t index, double value, double value2, double value3) = 0;
};

}  // namespace orvoview::viewer
