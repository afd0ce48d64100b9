/*
 * Keeps the toolbar panel at its docked side and fits the buttons inside it. Menu clicks and drags
 * store the side in s_ and then call SetToolPosition, which matches the toolbar button, places or
 * hides the bar and has the cells laid out again. Placing the bar also places the two sub-panels
 * beside it, which read the stored side. ArrangeToolbarButtons is a separate path that works on
 * positions within the panel. Parts in p_ may be null, and the steps that need a missing one are
 * skipped or use a default.
 */
#include "orvoview/viewer/form/ToolbarDock.h"

#include <cmath>

#include "orvoview/core/Twips.h"

namespace orvoview::viewer {

namespace {

constexpr int32_t kShowToolbar = 50, kReload = 44;
// Pixels: a narrower screen gets cut captions and no reload button.
constexpr float kSmallScreenWidth = 1024;
// The screen assumed when none is known, in pixels.
constexpr float kNoScreenWidth = 1280, kNoScreenHeight = 1024;
const String kMenu = u"mnuToolPosition";

// Only the top and the bottom exist: any other stored side docks at the top; 0 is none.
int16_t DockedSide(int16_t side) { return side == 0 ? 0 : side == 4 ? 4 : 2; }

}  // namespace

// The divisor that turns twips into pixels; with no screen given it is the 96 dpi value, so it is
// usable without one.
float ToolbarDock::Tpx() const { return p_.screen ? p_.screen->TwipsPerPixelX() : kTwipsPerPixel96Dpi; }
float ToolbarDock::Tpy() const { return p_.screen ? p_.screen->TwipsPerPixelY() : kTwipsPerPixel96Dpi; }

// Without the visible argument the stored flag decides. The side passed in is not stored here, so
// a caller that changes sides writes mToolPosition first; PlaceToolbarPanels reads it from there.
void ToolbarDock::SetToolPosition(int16_t iPosition, std::optional<bool> visible) {
    if (visible) s_.mToolsVisible = *visible;
    if (p_.buttons) {
        const bool down = p_.buttons->Value(kShowToolbar);
        // The button is written only when it disagrees with the flag, so a matching button is left
        // alone.
        if (!down && s_.mToolsVisible) p_.buttons->SetValue(kShowToolbar, true);
        if (down && !s_.mToolsVisible) p_.buttons->SetValue(kShowToolbar, false);
    }
    // From here on only 0, 2 and 4 occur: a 3 becomes 2.
    iPosition = DockedSide(iPosition);
    if (iPosition != 0 && s_.mToolsVisible && p_.toolbar) {
        PlaceToolbar(iPosition);
        p_.toolbar->SetVisible(true);
        if (p_.menus) p_.menus->SetChecked(kMenu, iPosition, true);
    } else if (p_.toolbar) {
        p_.toolbar->SetVisible(false);
    }
    // While the window loads, the cells are not laid out from here; otherwise they are, whether
    // the bar was shown or hidden.
    if (!s_.mLoading && p_.arrangeCells) p_.arrangeCells();
}

void ToolbarDock::PlaceToolbar(int16_t iPosition) {
    const Box client = p_.client ? p_.client() : Box{};
    // With no buttons a square of 330 twips stands in, which is 22 pixels at 15 twips per pixel.
    const Box button0 = p_.buttons ? p_.buttons->Geometry(0) : Box{0, 0, 330, 330};
    // Used only for the bottom offset: 330 / 15 + 2 = 24, so in a window 800 pixels high the bar
    // starts at 776.
    const int32_t b = int32_t(std::lround(float(button0.Width) / Tpx())) + 2;
    const int32_t side = p_.sideColumn ? p_.sideColumn->Geometry().Width : 0;
    const int32_t width = client.Width - side, height = p_.toolbar->Geometry().Height;
    const int32_t top = iPosition == 4 ? client.Height - b : 0;
    p_.toolbar->Move(0, top, width + 1, height);
    // Comes after the move because the sub-panels take their place from the bar's new geometry.
    PlaceToolbarPanels(true);
}

void ToolbarDock::FollowWindow() {
    // Docked at the top or the bottom, the bar spans the window beside the side column.
    const int16_t side = DockedSide(s_.mToolPosition);
    // A hidden bar, or a stored side of 0, is left where it is; SetToolPosition places it when it
    // is shown again.
    if (p_.toolbar && s_.mToolsVisible && side != 0) PlaceToolbar(side);
}

void ToolbarDock::PlaceToolbarPanels(bool horizontal) {
    if (!horizontal || !p_.toolbar || !p_.toolsColor || !p_.toolsWidth) return;
    // Both sub-panels line up with button 108, whose position is in twips while the panels move in
    // pixels: 1500 twips at 15 per pixel gives 100.
    const int32_t x = p_.buttons ? int32_t(float(p_.buttons->Geometry(108).Left) / Tpx()) : 0;
    const Box bar = p_.toolbar->Geometry(), colour = p_.toolsColor->Geometry(), width = p_.toolsWidth->Geometry();
    const bool top = s_.mToolPosition != 4;
    // At the top the panel hangs from the bar's lower edge; at the bottom it ends where the bar
    // begins, so a bar at 776 puts a panel 60 high at 716.
    p_.toolsColor->Move(x, top ? bar.Height : bar.Top - colour.Height, colour.Width, colour.Height);
    p_.toolsWidth->Move(x + 22, top ? bar.Height : bar.Top - width.Height, colour.Width, width.Height);
}

// A width of exactly 1024 is small only when there are fewer twips per pixel than at 96 dpi: with
// 12 it is small, with 15 it is not.
bool ToolbarDock::SmallScreen(float widthPixels, float twipsPerPixelX) {
    return widthPixels < kSmallScreenWidth ||
           (widthPixels == kSmallScreenWidth && twipsPerPixelX < kTwipsPerPixel96Dpi);
}

// Six characters or more become three and a dot, so "Reload" gives "Rel." and "Print" stays. A cut
// caption has four characters, so cutting it again changes nothing.
String ToolbarDock::CutCaption(const String& caption, bool small) {
    if (small && caption.size() > 5) return caption.substr(0, 3) + u".";
    return caption;
}

// Runs once per layout: on a narrow screen each further run would move the buttons right of the
// reload button left by its width again.
void ToolbarDock::ArrangeToolbarButtons() {
    if (!p_.buttons || !p_.separators) return;
    IButtons& b = *p_.buttons;
    IButtons& sep = *p_.separators;
    // Close the gap of the hidden buttons 54 and 55.
    const Box s8 = sep.Geometry(8);
    // A chain in which each right edge is read after its owner has moved: separator 8 at 3000, 60
    // wide, puts button 60 at 3060, and that one, 330 wide, puts button 61 at 3390. Changing the
    // order would use old positions.
    b.SetLeft(60, s8.Left + s8.Width);
    const Box b60 = b.Geometry(60);
    b.SetLeft(61, b60.Left + b60.Width);
    const Box b61 = b.Geometry(61);
    sep.SetLeft(10, b61.Left + b61.Width);
    const Box s10 = sep.Geometry(10);
    b.SetLeft(58, s10.Left + s10.Width);

    const float widthPixels = p_.screen ? p_.screen->WidthTwips() / Tpx() : kNoScreenWidth;
    const bool reloadHidden = widthPixels < kSmallScreenWidth;
    if (reloadHidden) {
        const int32_t w = b.Geometry(kReload).Width;
        b.SetVisible(kReload, false);
        // Buttons and separators shift by the same width, so their spacing holds; the hidden
        // button keeps its own place as the reference.
        ShiftToolbarButtons(kReload, b, -w);
        ShiftToolbarButtons(kReload, sep, -w);
    }
    for (int32_t i : b.Indexes()) {
        // Hidden buttons are not fitted, since widening one would push its right neighbours away
        // and open a gap.
        if (!b.InToolbar(i) || i == 54 || (i == kReload && reloadHidden)) continue;
        FitButtonCaption(i);
    }
}

void ToolbarDock::FitButtonCaption(int32_t index) {
    IButtons& b = *p_.buttons;
    String caption = b.Caption(index);
    if (caption.empty()) return;
    const float widthPixels = p_.screen ? p_.screen->WidthTwips() / Tpx() : kNoScreenWidth;
    caption = CutCaption(caption, SmallScreen(widthPixels, Tpx()));
    b.SetCaption(index, caption);
    const int32_t textPixels = p_.measure ? p_.measure->TextWidth(caption) : 0;
    // Text width plus two thirds of button 0 as margin, in twips: 330 * 2 / 3 + 40 pixels * 15 =
    // 820. A button 700 wide then grows by 120 and everything to its right moves by 120; a button
    // is never narrowed.
    const int32_t needed = int32_t(std::lround(b.Geometry(0).Width * 2.0 / 3.0 + double(textPixels) * Tpx()));
    const int32_t width = b.Geometry(index).Width;
    if (needed > width) {
        ShiftToolbarButtons(index, b, needed - width);
        if (p_.separators) ShiftToolbarButtons(index, *p_.separators, needed - width);
        b.SetWidth(index, needed);
    }
}

void ToolbarDock::ShiftToolbarButtons(int32_t reference, IButtons& array, int32_t distance) {
    // The reference is an index into the buttons even when the array holds the separators, so both
    // are compared with the same left edge. Only items strictly to its right move; a negative
    // distance moves them left.
    const int32_t refLeft = p_.buttons->Geometry(reference).Left;
    for (int32_t i : array.Indexes()) {
        if (!array.InToolbar(i)) continue;
        const Box g = array.Geometry(i);
        if (g.Left > refLeft) array.SetLeft(i, g.Left + distance);
    }
}

// The marks are set from the stored state before the popup opens, so it shows the current side and
// auto-hide setting.
void ToolbarDock::ShowToolPositionMenu() {
    if (!p_.menus) return;
    p_.menus->SetChecked(kMenu, 2, false);
    p_.menus->SetChecked(kMenu, 4, false);
    p_.menus->SetChecked(kMenu, s_.mToolPosition == 4 ? 4 : 2, true);
    p_.menus->SetChecked(kMenu, 40, s_.mToolAutoHide);
    p_.menus->Popup(u"mnuToolPositionMain", -1, -1);
}

void ToolbarDock::mnuToolPosition_Click(int16_t item) {
    switch (item) {
    case 2:
    case 4:
        if (p_.menus)
            for (int32_t i = 1; i <= 4; ++i) p_.menus->SetChecked(kMenu, i, false);
        // Stored before the call because the sub-panels are placed by the stored side, not by the
        // argument.
        s_.mToolPosition = item;
        SetToolPosition(item);
        break;
    case 40:
        s_.mToolAutoHide = !s_.mToolAutoHide;
        if (p_.menus) p_.menus->SetChecked(kMenu, 40, s_.mToolAutoHide);
        // Auto-hide off: a toolbar hidden by it comes back before the cells make room for it.
        if (!s_.mToolAutoHide && s_.mToolsVisible && p_.toolbar) p_.toolbar->SetVisible(true);
        if (p_.arrangeCells) p_.arrangeCells();
        break;
    case 60:
        // Only the visibility is cleared; mToolPosition stays, so the bar can come back at the
        // same side.
        s_.mToolsVisible = false;
        if (p_.buttons && p_.buttons->Value(kShowToolbar)) p_.buttons->SetValue(kShowToolbar, false);
        SetToolPosition(0);
        break;
    default: break;
    }
}

void ToolbarDock::DragOver(float yPixels) {
    // Half of the screen height in pixels: with 1024, a y of 512 still docks at the top and 513 at
    // the bottom.
    const float half = float(p_.screen ? p_.screen->HeightTwips() / Tpy() / 2.0f : kNoScreenHeight / 2.0f);
    const int16_t side = yPixels <= half ? 2 : 4;
    // Repeated drag events on the same half stop here, so the cells are laid out only when the
    // side changes.
    if (side == s_.mToolPosition) return;
    s_.mToolPosition = side;
    SetToolPosition(side);
}

// The show argument counts only with force; otherwise the pointer decides. Nothing happens unless
// the toolbar is switched on and auto-hide is set.
void ToolbarDock::AutoHideToolbar(bool show, int32_t y, bool force) {
    if (!s_.mToolsVisible || !s_.mToolAutoHide || !p_.toolbar) return;
    auto closeTip = [&] {
        if (p_.tooltip && p_.tooltip->Shown()) p_.tooltip->Unload();
    };
    if (force) {
        p_.toolbar->SetVisible(show);
        if (!show) closeTip();
        return;
    }
    const int32_t height = p_.toolbar->Geometry().Height;
    if (s_.mToolPosition != 4) {
        // Showing and hiding use different distances so the bar does not flicker: with a height of
        // 24 it appears at y below 10, goes at y above 32, and in between stays as it is.
        if (y < 10) {
            p_.toolbar->SetVisible(true);
            return;
        }
        if (!p_.toolbar->Visible()) return;
        if (y > height + 8) p_.toolbar->SetVisible(false);
    } else {
        const int32_t inner = p_.client ? p_.client().Height : 0;
        // The same distances from the lower edge: in a window 800 high with a bar of 24, it
        // appears at y above 790 and goes at y below 768.
        if (y + 10 > inner) {
            p_.toolbar->SetVisible(true);
            return;
        }
        if (!p_.toolbar->Visible()) return;
        if (y + height + 8 < inner) p_.toolbar->SetVisible(false);
    }
    closeTip();
}

void ToolbarDock::FormMouseMove(float y) {
    if (p_.toolsTimer) {
        const bool open = (p_.toolsColor && p_.toolsColor->Visible()) || (p_.toolsWidth && p_.toolsWidth->Visible());
        // The timer runs only while one of the sub-panels is open.
        p_.toolsTimer->SetEnabled(open);
    }
    AutoHideToolbar(true, int32_t(std::nearbyint(y)), false);
}

}  // namespace orvoview::viewer
