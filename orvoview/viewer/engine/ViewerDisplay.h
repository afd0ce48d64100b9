// Display state of the viewer's cells: property broadcast between windows,
// replay entries, window/level and LUT per image, the gray bar and its
// caption, processed and reloaded images. Qt-free; reaches the window's
// state through the ViewerState it is handed and the other parts through frmView's hooks.
#pragma once

#include <cstdint>
#include <functional>
#include <variant>
#include <vector>

#include "orvoview/records/clsImage.h"
#include "orvoview/viewer/engine/ICell.h"

namespace orvoview::viewer {

class frmView;
struct ViewerState;

// A value of a view property as a sender gives it: missing, a number, a
// text or drawing objects. Converted as the runtime converts a Variant.
using PropertyValue = std::variant<std::monostate, double, String, ByteVariant>;

class ViewerDisplay {
public:
    ViewerDisplay(frmView& view, ViewerState& state);
    ViewerDisplay(const ViewerDisplay&) = delete;
    ViewerDisplay& operator=(const ViewerDisplay&) = delete;

    // ---- Broadcast between viewer windows ----
    bool pSynchroLevelWidth = false;
    // Never raises: a receiver's failure goes to the error reporter and the
    // later windows still receive the key.
    void SetProperty(const String& prop, int16_t& Index, const PropertyValue& Value, const PropertyValue& Value2 = {},
                     const PropertyValue& Value3 = {}, const PropertyValue& ForFormTag = {});
    void SetActiveTool(int16_t Index, int32_t Value);
    void CheckSeriesForForm(int32_t SeriesNumber, const String& frmTag);
    void CheckSeries(int32_t SeriesNumber);  // the "checkseries" key after a series switch
    int32_t ToolButton() const { return mToolButton; }
    int32_t LastToolButton() const { return mLastToolButton; }
    int16_t PressedButton() const { return mPressedButton; }
    bool SettingTool() const { return mSettingTool; }

    // ---- Replay entries and empty hooks ----
    void ChangeActive(int16_t Index);
    void SliderVal(int16_t i);
    void SetRoi(int16_t ImgIndex, const PropertyValue& l, const PropertyValue& t, const PropertyValue& r,
                const PropertyValue& b);
    void ImageResize(int16_t ImgIndex, const PropertyValue& w, const PropertyValue& h, const PropertyValue& ka,
                     const PropertyValue& m);
    // An i below 0 does nothing (the table has no such entry).
    void SetWindow(int32_t i, float WindowWidth, float WindowCenter, const String& ShortCut);
    void EnableMeasureRefresh(bool) {}
    void RecordViewAction(int16_t, const String&, bool) {}
    const std::vector<float>& PresetWidths() const { return mPresetWidths; }
    const std::vector<float>& PresetCenters() const { return mPresetCenters; }
    const std::vector<String>& PresetShortcuts() const { return mPresetShortcuts; }

    // ---- Window/level and LUT of the cells ----
    void ShowLevelWidth();
    void SetDefaultGrayLevel(int32_t SerNum);
    void ShowCaption(float ww, float wc, float lutParameter, int32_t lutType);
    void GrayLevel_DblClick();
    void GrayLevel_NewWindow(float nWindowWidth, float nWindowCenter);
    void VImage1_VOIChanged(int16_t Index);
    void VImage1_ZoomChanged(int16_t Index, float newZoom);
    void mnuLevelWidth_Click(int16_t Index);
    void ResetWindowPresetMenu(int16_t cell);
    void UpdateCellWindowText(int32_t cell);

    // ---- Per-image display state ----
    void StoreCellOverlay(int32_t cell);
    void StoreSeriesWidthCenter(int32_t series, int32_t width, int32_t center, int32_t bitCount, bool all);
    void StoreActiveCellWidthCenter();
    void StoreImageWidthCenter(int32_t index, int32_t width, int32_t center, int32_t bitCount);
    void ResetSeriesWidthCenter(int32_t series, bool all);
    void ResetImageWidthCenter(int32_t index);
    void StoreSeriesLut(int32_t series, int32_t type, float parameter, int32_t bitCount);
    void StoreImageLut(int32_t index, int32_t type, float parameter, int32_t bitCount);
    String ZeroValue() { return {}; }

    // ---- Processed and reloaded images ----
    // After an operation replaced a cell's bitmap: the new one becomes its
    // cache entry's and the cell borrows it again. The borrowed bitmap the
    // operation deleted is never freed again.
    void StoreCellImageInCache(int16_t cell, bool bForceAttributes);
    // Other cells of the source's image borrow the entry's bitmap; each joins done.
    void RefreshSameImageCells(int16_t source, std::vector<int32_t>& done);
    static bool IsNotInList(const std::vector<int32_t>& done, int32_t value);
    // One guarded step: op on the cell, then the two above. Whatever fails,
    // no cell keeps a handle the operation deleted; the failure is rethrown.
    void ProcessCellImage(int16_t cell, const std::function<void(ICell&)>& op, bool bForceAttributes,
                          std::vector<int32_t>& done);
    void ReloadImage(int16_t cell);
    void ReloadAllImages(int32_t SerNum);
    // Set while a stack image is attached back: the cell's RoiChanged handler skips its trace.
    bool AttachingImage() const { return mAttachingImage; }

private:
    enum Scope { kAll = 0, kSelected = 1, kSeries = 2 };
    int32_t Option() const;
    ICell* ImageCell(int32_t i) const;        // the cell when it holds an image
    int32_t CellPosition(ICell& cell) const;  // position of its record; 0 none
    clsImage& RecordOf(ICell& cell) const;    // raises 9 without one
    int32_t CellsInUse() const;
    void ActionToAll(int32_t action, int16_t index, int32_t x, int32_t y, double value, int32_t serNum, float sngValue);
    void Receive(frmView& target, const String& key, int16_t idx, bool sameGroup, const PropertyValue& Value,
                 const PropertyValue& Value2, const PropertyValue& Value3, int32_t S, int32_t B,
                 const String& senderTag);
    String OwnTag() const;
    void DropDeadLoans();

    frmView& view_;
    ViewerState& state_;
    bool mSettingTool = false;
    int32_t mToolButton = 0, mLastToolButton = 0;
    int16_t mPressedButton = 0;
    String mPresetModality;
    std::vector<float> mPresetWidths{0.0f}, mPresetCenters{0.0f};
    std::vector<String> mPresetShortcuts{String()};
    bool mAttachingImage = false;
};

}  // namespace orvoview::viewer
