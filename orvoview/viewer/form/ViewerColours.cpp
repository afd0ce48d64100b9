/*
 * Writes the four colours of the viewer settings to the window's controls, addressed by name and
 * index, through IColourTargets. Order matters in two places: the last panel is overwritten after
 * the loop, and the second album reads back what the first was given.
 */
#include "orvoview/viewer/form/ViewerColours.h"

#include "orvoview/core/mdlWinApi.h"

namespace orvoview::viewer {

int32_t ThumbnailBackColor(int32_t back) { return ShadeColor(back, 15, false); }

void ApplyColorScheme(const clsView& view, IColourTargets& t, const std::vector<int32_t>& buttons) {
    const int32_t b = view.vBackColor, f = view.vForeColor, r = view.vBorderColor, g = view.vFocusColor;
    t.SetColour(u"frmView", -1, u"BackColor", b);
    for (int32_t i = 0; i <= 8; ++i) {
        t.SetColour(u"VPanel1", i, u"ForeColor", f);
        t.SetColour(u"VPanel1", i, u"BackColor", b);
        t.SetColour(u"VPanel1", i, u"BorderColor", r);
        t.SetColour(u"VPanel1", i, u"Border", 0);
    }
    // Panel 8 takes the border colour as its background; this must follow the loop, which has just
    // given it the common one.
    t.SetColour(u"VPanel1", 8, u"BackColor", r);
    t.SetColour(u"GrayLevel", -1, u"BackColor", b);
    t.SetColour(u"GrayLevel", -1, u"BorderColor", r);
    t.SetColour(u"tools", -1, u"ForeColor", f);
    t.SetColour(u"tools", -1, u"BackColor", b);
    t.SetColour(u"tools", -1, u"BorderColor", r);
    t.SetColour(u"VAlbum1", -1, u"BackColor", b);
    t.SetColour(u"VAlbum1", -1, u"TBackColor", ThumbnailBackColor(b));
    t.SetColour(u"VAlbum2", -1, u"BackColor", b);
    // Read back from the first album rather than computed again, so both show whatever value the
    // target kept.
    t.SetColour(u"VAlbum2", -1, u"TBackColor", t.Colour(u"VAlbum1", -1, u"TBackColor"));
    for (int32_t i : buttons) {
        t.SetColour(u"pbMain", i, u"ForeColor", f);
        t.SetColour(u"pbMain", i, u"BackColor", b);
    }
    for (const char16_t* box : {u"cmbZoom", u"cmbRate"}) {
        t.SetColour(box, -1, u"BackColor", b);
        t.SetColour(box, -1, u"ForeColor", f);
    }
    for (int32_t i = 0; i <= 2; ++i) t.SetColour(u"OptAll", i, u"ForeColor", f);
    // The two cmdMove buttons form an array and need their index; the other commands are single
    // controls, hence -1.
    const std::pair<const char16_t*, int32_t> commands[] = {
        {u"cmdClose", -1}, {u"cmdSave", -1}, {u"cmdMove", 0}, {u"cmdMove", 1}};
    for (const auto& [name, index] : commands) {
        t.SetColour(name, index, u"BackColor", b);
        t.SetColour(name, index, u"ForeColor", f);
    }
    for (int32_t i = 0; i <= 3; ++i) t.SetColour(u"Line1", i, u"BorderColor", g);
}

}  // namespace orvoview::viewer
