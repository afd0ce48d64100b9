// The layout, series, window/level, measure, named-measurement and
// magnifier menus, and the All/Selected/Series option.
#include <cmath>

#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "orvoview/viewer/engine/ViewerDisplay.h"
#include "orvoview/viewer/engine/ViewerGrid.h"
#include "orvoview/viewer/engine/frmView.h"
#include "orvoview/viewer/form/ViewerMenus.h"
#include "platform/forms/core/Conversion.h"

namespace orvoview::viewer {

using orvo::forms::Trap;

namespace {

// Text without a leading number gives 0, as do values that are not finite or reach 1e9 in size, so
// the result fits 32 bits. Halves go to the even neighbour: 2.5 gives 2.
int32_t WholeNumber(const String& text) {
    const double v = orvo::forms::Val(text);
    return std::isfinite(v) && std::fabs(v) < 1e9 ? orvo::forms::RoundHalfEven(v) : 0;
}

}  // namespace

// The number reading stops at the x, so "3x4" gives 3 columns, and the text after the x gives 4
// rows. Without an x rows is 0, which mnuXY_Click takes as no layout.
void ViewerMenus::ParseLayout(const String& caption, int32_t& columns, int32_t& rows) {
    columns = WholeNumber(caption);
    const size_t x = caption.find(u'x');
    rows = x == String::npos ? 0 : WholeNumber(caption.substr(x + 1));
}

void ViewerMenus::mnuXY_Click(int16_t Index, const String& caption) {
    int32_t columns = 0, rows = 0;
    ParseLayout(caption, columns, rows);
    if (columns == 0 || rows == 0) {
        if (Index == 200) {
            // The hidden state is passed on as the wish to show, which toggles the album; if the
            // state can't be asked, the album is hidden.
            const bool hidden = p_.imagesAlbumHidden ? p_.imagesAlbumHidden() : false;
            if (p_.showImagesAlbum) p_.showImagesAlbum(hidden);
            return;
        }
        if (!p_.dialogs) return;
        // The dialog works on copies of the current layout, because it writes columns and rows
        // back even on Cancel.
        int16_t x = view_.mViewNumX, y = view_.mViewNumY;
        if (!p_.dialogs->ViewSetup(x, y, view_.View())) return;
        // The view settings are loaded again before the strips are recoloured and the grid is laid
        // out, so both work after the reload.
        view_.View().Load();
        if (p_.recolourStrips) p_.recolourStrips();
        columns = x, rows = y;
    }
    if (!Trap([&] { view_.Grid().RefreshXY(columns, rows, 0, false, 0); })) ShowError(u"RefreshXY");
}

void ViewerMenus::mnuSeries_Click(int16_t Index) {
    if (Index == 0) {
        if (view_.MultiFrame() || view_.Video()) return;
        // Both steps share one trap: if MoveImage fails, the stacks are not stepped.
        if (!Trap([&] {
                view_.Grid().MoveImage(1, 2, 1, 0, 0);
                if (p_.stepAllStacks) p_.stepAllStacks(1);
            }))
            ShowError(u"ShowSeriesInView");
        return;
    }
    IMenuArray* menu = p_.seriesMenu;
    if (!menu) return;
    // The series number comes from the start of the caption, so the code that fills this menu must
    // begin each caption with it.
    const int32_t series = WholeNumber(menu->Caption(Index));
    const String tag = menu->Tag(Index);
    // Only a window of several exams tags its items with the exam id.
    const int32_t examId = tag.empty() ? 0 : WholeNumber(tag);
    if (!Trap([&] { view_.ShowSeries(series, examId); })) ShowError(u"ShowSeries");
}

void ViewerMenus::mnuLevelWidth_Click(int16_t Index) { view_.Display().mnuLevelWidth_Click(Index); }

void ViewerMenus::mnuMeasure_Click(int16_t Index) {
    if (!p_.dialogs) return;
    if (Index == 10) p_.dialogs->SelectImageCalibration();
    else if (Index == 30) p_.dialogs->MeasurementSetup();
}

void ViewerMenus::mnuMagGlass_Click(int16_t Index) {
    if (p_.magnifierMenu) p_.magnifierMenu(Index);
}

// Tool kinds not listed get button 21.
int32_t ViewerMenus::MeasureButton(int32_t kind) {
    switch (kind) {
    case plkToolWand: return 28;
    case plkToolProbe: return 25;
    case plkToolRect: return 22;
    case plkToolEllipse: return 27;
    case plkToolAngle3pt: return 24;
    case plkToolPolyline: return 26;
    case plkToolPolygon: return 23;
    case plkToolAngle: return 29;
    default: return 21;
    }
}

void ViewerMenus::mnuCMeasure_Click(int16_t Index, const String& caption, const String& tag) {
    const size_t colon = tag.find(u':');
    // The tag reads "kind:part" and is split at the first colon: "5:a:b" gives kind 5 and part
    // "a:b". Without a colon the whole tag is the kind and the part stays empty.
    const int32_t kind = WholeNumber(tag.substr(0, colon));
    const String part = colon == String::npos ? String() : tag.substr(colon + 1);
    if (p_.pressButton) p_.pressButton(MeasureButton(kind));
    // Filled after the button press, so code that runs during the press still sees the previous
    // measurement.
    pending_ = {Index, caption, part, kind};
}

void ViewerMenus::OptAll_Click(int16_t Index) {
    // The flag silences one call only, as it is cleared below each time. The selection is stored
    // even when the event was held back or SetProperty failed.
    if (!view_.pDoNotSendEvent) {
        int16_t idx = Index;
        if (!Trap([&] { view_.Display().SetProperty(u"optall", idx, double(Index)); })) ShowError(u"OptAll");
    }
    view_.pDoNotSendEvent = false;
    view_.View().Selection = Index;
}

}  // namespace orvoview::viewer
