/*
 * Computes where the side bar's buttons, icons and captions go, without touching a window. A slot
 * table names the button at each column position, and LayoutOutlook turns it into coordinates
 * using the offsets for the window state. The face functions then place the icon and caption lines
 * within one button.
 */
#include "orvoview/controls/OutlookLayout.h"

#include <algorithm>
#include <cmath>

#include "orvoview/core/Twips.h"

namespace orvoview {

// Depths other than 7, 8 and 9 get the four-button column. connectVisible matters at depth 7
// alone, where it puts button 6 in place of button 3.
SlotTable BuildSlotTable(int slotDepth, bool connectVisible) {
    switch (slotDepth) {
    case 9: return {0, 1, 5, 2, 3, 6, 4};
    case 8: return {0, 1, 2, 3, 6, 4, -1};
    case 7: return {0, 1, 2, int16_t(connectVisible ? 6 : 3), 4, -1, -1};
    default: return {0, 1, 2, 4, -1, -1, -1};
    }
}

int OutlookIconSize(double twipsPerPixel) {
    if (twipsPerPixel < kTwipsPerPixel120Dpi) return 48;
    if (twipsPerPixel < kTwipsPerPixel96Dpi) return 40;
    return 32;
}

OutlookOffsets LayoutOffsets(bool userMode, bool mainMaximized, double twipsPerPixelX) {
    if (!userMode) return {0, 0};
    const bool exact15 = twipsPerPixelX == kTwipsPerPixel96Dpi;
    if (mainMaximized) return {-2, exact15 ? -2 : 3};
    return {-1, exact15 ? -1 : 0};
}

OutlookPlacement LayoutOutlook(const SlotTable& slots, const std::map<int, double>& buttonTops, double H, double SW,
                               double SH, OutlookOffsets o, bool logOffVisible) {
    OutlookPlacement p;
    p.background = {double(o.L + 2), 0, SW - (o.R + 4), SH};
    // Working on a copy lets button 4's new top replace the caller's; if no slot holds button 4,
    // its old top still counts below.
    std::map<int, double> tops = buttonTops;
    const double left = o.L + 4;
    for (int i = 0; i < 7; ++i) {
        const int k = slots[size_t(i)];
        // An empty position is skipped but still takes up its height, since tops come from i: with
        // H = 60, position 2 is at 123.
        if (k < 0) continue;
        tops[k] = H * i + 3;
        p.buttons[k] = {left, H * i + 3, 0, 0};
    }
    // B is the lower edge of button 4, the limit above which the bottom buttons must not be pushed
    // by a short bar.
    const double B = (tops.count(4) ? tops[4] : 0) + H;
    if (logOffVisible) {
        // With H = 60, B = 243 and SH = 600, the bottom wins: 478 - 1 = 477, and exit goes to 537.
        // With SH = 300, B wins and gives 242.
        const double top9 = std::max<double>(RoundHalfEven(B), RoundHalfEven(SH - 2 * H - 2)) - 1;
        p.buttons[kLogOffButton] = {left, top9, 0, 0};
        p.buttons[kExitButton] = {left, top9 + H, 0, 0};
    } else {
        p.buttons[kExitButton] = {left, double(std::max(RoundHalfEven(B), RoundHalfEven(SH - H - 2))), 0, 0};
    }
    return p;
}

OutlookCaption SplitOutlookCaption(const String& tag, const String& extra) {
    OutlookCaption c;
    c.tag = tag;
    size_t p = c.tag.find(u"//");
    if (!extra.empty()) {
        // The extra text replaces everything after the first separator: "CD//old" with "new"
        // becomes "CD//new". Without a separator one is added, hence the second find.
        c.tag = p != String::npos ? c.tag.substr(0, p + 2) + extra : c.tag + u"//" + extra;
        p = c.tag.find(u"//");
    }
    if (p != String::npos) {
        c.line1 = c.tag.substr(0, p);
        String rest = c.tag.substr(p + 2);
        const size_t first = rest.find_first_not_of(u' ');
        const size_t last = rest.find_last_not_of(u' ');
        c.line2 = first == String::npos ? String() : rest.substr(first, last - first + 1);
        c.twoLines = true;
    } else {
        c.line1 = c.tag;
    }
    return c;
}

OutlookFaceGeometry FaceGeometry(double canvasWidth, double buttonHeight, int s, bool twoLines, double tppY,
                                 double line1Width, double line1Height) {
    OutlookFaceGeometry g;
    g.iconX = RoundHalfEven((canvasWidth - s) / 2);
    if (twoLines) g.iconY = tppY < kTwipsPerPixel96Dpi ? 6 : 4;
    else g.iconY = RoundHalfEven((buttonHeight - s - line1Height) / 3) + (tppY < kTwipsPerPixel96Dpi ? 2 : 0);
    g.line1X = (canvasWidth - line1Width) / 2;
    // An icon at 4 puts the caption at s + 5; otherwise the gap grows with iconY, so s = 40 and
    // iconY = 6 give 49.6.
    g.line1Y = g.iconY == 4 ? s + 5 : s + 1.6 * g.iconY;
    return g;
}

double SecondLineX(double canvasWidth, double line2Width) {
    return std::max(1, RoundHalfEven((canvasWidth - line2Width) / 2));
}

String FitText(const String& text, double buttonWidth, const std::function<double(const String&)>& textWidth) {
    if (buttonWidth - textWidth(text) - 4 >= 0) return text;
    String t = text;
    while (!t.empty() && buttonWidth - textWidth(t) - 4 < 0) t.pop_back();
    // The two characters dropped here make room for the dots; with fewer than two left, only the
    // dots remain.
    t.resize(t.size() >= 2 ? t.size() - 2 : 0);
    return t + u"...";
}

}  // namespace orvoview
