// Window/level and LUT of the cells: the gray bar and its caption follow the
// active cell; dragging, resetting and LUT or zoom changes in a cell go out
// as view properties; the window preset menu.
#include <cmath>

#include "orvoview/viewer/engine/ViewerDisplay.h"
#include "orvoview/viewer/engine/ViewerTopText.h"
#include "orvoview/viewer/engine/frmView.h"
#include "platform/forms/core/Conversion.h"
#include "platform/forms/core/Format.h"
#include "orvoview/core/DicomTags.h"

namespace orvoview::viewer {

namespace {

// Links the window/level and LUT of the cells with the gray bar, the caption and the preset menu.
// User changes on the bar or in a cell are not applied to other cells directly: they leave as
// properties through SetProperty and return through the broadcast to each receiving window.
// ShowLevelWidth then reads the active cell and its record back into bar and caption. Resets go
// the other way, from the stored window of the records into the cells. The preset menu is emptied
// when modality or bit count changes and picks its values from the tables that SetWindow fills.
constexpr int32_t kTextDefault = 5580;
const char16_t* const kLutPart = u"   A: ";

}  // namespace

void ViewerDisplay::ShowLevelWidth() {
    if (state_.mVideo) return;
    // Before a cell is active the number can be 0; cell 1 is shown then.
    ICell* cell = ImageCell(std::max<int32_t>(1, state_.mActiveCell));
    if (!cell) return;
    const float low = cell->DensityMin(), high = cell->DensityMax();
    if (IGrayBar* bar = state_.parts_.grayBar) {
        // Rounds halves to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4.
        bar->SetMinMax(orvo::forms::RoundHalfEven(low), orvo::forms::RoundHalfEven(high));
        const int32_t position = CellPosition(*cell);
        // The position is checked first, so an image cell without a valid record falls back to the
        // full range and does not raise.
        const clsImage* record =
            position >= 1 && position <= state_.mImage->Count() ? state_.mImage->Item(position).get() : nullptr;
        // Width and center both 0 stand for no stored window; a center of 0 with a real width is
        // still a stored one.
        if (record && (record->TempWW != 0 || record->TempWC != 0)) {
            bar->SetWidthCenter(float(record->TempWW), float(record->TempWC), false, false);
        } else {
            // No stored window: the bar shows the full range; the cell keeps its own.
            const float width = high - low + 1.0f;
            // The range counts both ends: densities from -1024 to 3071 give width 4096 and center
            // 1024.
            const float center = (low + high + 1.0f) / 2.0f;
            bar->SetWidthCenter(width, center, false, false);
        }
    }
    // The LUT's parameter is shown for a sigmoid alone: not asked of the cell for another.
    const int32_t lut = cell->LutType();
    ShowCaption(cell->WindowWidth(), cell->WindowCenter(), lut == plkLutSigmoid ? cell->LutParameter() : 0.0f, lut);
}

void ViewerDisplay::ShowCaption(float ww, float wc, float lutParameter, int32_t lutType) {
    ICaption* caption = state_.parts_.levelCaption;
    if (!caption) return;
    const String lut = lutType == plkLutSigmoid ? kLutPart + orvo::forms::FormatNumber(lutParameter, 2) : String();
    if (ww == 0 && wc == 0) {
        // A LUT change: the window part stays as it is.
        String current = caption->Caption();
        const size_t at = current.find(kLutPart);
        // Cuts the old LUT part before the new one is added, so it never appears twice. From "W:
        // 400   C: 40   A: 1.00" the part up to 40 stays, and for a LUT other than sigmoid nothing
        // follows it.
        if (at != String::npos) current.resize(at);
        caption->SetCaption(current + lut);
        return;
    }
    caption->SetCaption(u"W: " + orvo::forms::CStrSingle(ww) + u"   C: " + orvo::forms::CStrSingle(wc) + lut);
}

// The records are reset first, because apply copies TempWW and TempWC from them into the cells;
// the bar is refreshed last, from the result. SerNum limits the cells only in the series scope.
void ViewerDisplay::SetDefaultGrayLevel(int32_t SerNum) {
    ResetSeriesWidthCenter(SerNum, false);
    const int32_t option = Option();
    auto apply = [&](int32_t i, ICell& cell) {
        const clsImage& record = RecordOf(cell);
        cell.SetWindowWidthCenter(float(record.TempWW), float(record.TempWC));
        UpdateCellWindowText(i);
    };
    if (option == kSelected) {
        ICell* cell = ImageCell(state_.mActiveCell);
        if (!cell) return;  // the bar stays as it is
        apply(state_.mActiveCell, *cell);
    } else {
        for (int32_t i = 1; i <= CellsInUse(); ++i) {
            ICell* cell = ImageCell(i);
            // With kAll the series is not looked up here, and cells without an image are passed
            // over in both scopes.
            if (cell && (option == kAll || RecordOf(*cell).SeriesNumber == SerNum)) apply(i, *cell);
        }
    }
    ShowLevelWidth();
}

void ViewerDisplay::GrayLevel_DblClick() {
    if (!ImageCell(state_.mActiveCell)) return;
    int16_t index = int16_t(state_.mActiveCell);
    // The series to reset is not given here: SetProperty derives it from the active cell. The 0.0
    // is not read for this key.
    SetProperty(u"grayleveldefault", index, 0.0);
}

void ViewerDisplay::GrayLevel_NewWindow(float nWindowWidth, float nWindowCenter) {
    if (!ImageCell(state_.mActiveCell)) return;
    int16_t index = int16_t(state_.mActiveCell);
    // Window values go out as whole numbers, halves to the even neighbour: a width of 350.5 is
    // sent as 350, 351.5 as 352.
    SetProperty(u"widthcenter", index, double(orvo::forms::RoundHalfEven(nWindowWidth)),
                double(orvo::forms::RoundHalfEven(nWindowCenter)));
}

void ViewerDisplay::VImage1_VOIChanged(int16_t Index) {
    // The broadcast below changes other cells too; their notifications end here and do not start
    // broadcasts of their own.
    if (Index != state_.mActiveCell) return;
    ICell* cell = ImageCell(Index);
    if (!cell) return;
    const float parameter = cell->LutParameter();
    const int32_t type = cell->LutType();
    ShowCaption(cell->WindowWidth(), cell->WindowCenter(), parameter, type);
    int16_t index = int16_t(state_.mActiveCell);
    SetProperty(u"lutparameter", index, double(parameter), double(type));
}

void ViewerDisplay::VImage1_ZoomChanged(int16_t, float newZoom) {
    // Zooms set by code are not sent out again, which keeps a received zoom from starting the next
    // broadcast.
    if (state_.mZoomByCode) return;
    ICell* active = state_.Cell(state_.mActiveCell);
    if (!active) return;
    int16_t index = int16_t(state_.mActiveCell);
    // Position comes from the active cell, whichever cell raised the event, and the new factor
    // goes as the third value. The second key, "showzoom", then brings the captions to the same
    // factor.
    SetProperty(u"zoom", index, double(active->DibLeft()), double(active->DibTop()), double(newZoom));
    int16_t none = 0;
    SetProperty(u"showzoom", none, double(newZoom));
}

void ViewerDisplay::mnuLevelWidth_Click(int16_t Index) {
    if (Index == 0) return GrayLevel_DblClick();
    // Item 0 is the default entry, handled above. One size check covers both tables, since they
    // are resized together.
    if (Index < 0 || size_t(Index) >= mPresetWidths.size()) return;
    if (IGrayBar* bar = state_.parts_.grayBar)
        bar->SetWidthCenter(mPresetWidths[size_t(Index)], mPresetCenters[size_t(Index)], false, true);
}

// Called with a cell that has a record, it drops the presets when they no longer suit the image.
// Filling the menu again is left to the caller, through SetWindow for the table.
void ViewerDisplay::ResetWindowPresetMenu(int16_t cellIndex) {
    ICell* cell = state_.Cell(cellIndex);
    if (!cell) orvo::forms::Raise(orvo::forms::errSubscript);
    const clsImage& record = RecordOf(*cell);
    String modality;
    // Other file types keep an empty modality, so among them the bit count alone decides whether
    // the presets stay.
    if (record.LargeFT() == kFtDicom) {
        const AttrValue v = cell->GetAttributeValue(dicomtag::Modality, 0);
        if (const String* s = std::get_if<String>(&v)) modality = *s;
    }
    if (modality == mPresetModality && record.BitCount == state_.mPresetBitCount) return;
    // Entry 0 remains as the place of the default item, so table indexes and menu indexes stay
    // equal.
    mPresetWidths.assign(1, 0.0f);
    mPresetCenters.assign(1, 0.0f);
    mPresetShortcuts.assign(1, String());
    if (IMenuArray* menu = state_.parts_.levelWidthMenu) {
        // Unloads from the highest index down to 1, so the items still to go keep their numbers;
        // item 0 stays and just gets its caption anew.
        for (int32_t i = menu->Count() - 1; i >= 1; --i) menu->Unload(i);
        menu->SetCaption(0, state_.parts_.texts ? state_.parts_.texts->Text(kTextDefault) : String(u"Default"));
    }
    mPresetModality = modality;
    state_.mPresetBitCount = record.BitCount;
}

void ViewerDisplay::UpdateCellWindowText(int32_t cell) { view_.TopText().UpdateCellWindowText(cell); }

}  // namespace orvoview::viewer
