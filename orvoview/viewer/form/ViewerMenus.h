// The viewer window's popup menus and image commands: the filter and
// function menus with their replay entries, transforms, display sharpness
// and the grid, the labeler menu, the layout, series, measure, magnifier
// and All/Selected/Series option menus, and the processing-recipe
// bookkeeping. One class over the cell engine's public operations; its
// members are split by concept: ViewerMenusFilter.cpp, ViewerMenusFunction.cpp,
// ViewerMenus.cpp (transforms, sharpness, grid), ViewerMenusLabeler.cpp,
// ViewerMenusOptions.cpp, Recipes.cpp. Qt-free. A control member that fails is
// reported through ShowError and the cell keeps a live image.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "orvoview/viewer/engine/ViewerControls.h"
#include "orvoview/viewer/engine/clsMontage.h"

namespace orvoview::viewer {

class frmView;
class clsMeasures;
class clsView;
class IPopupMenus;

// The dialogs the menus open (the real window: frmUnsharpMask, frmResample,
// frmSetSize and the measurement part's dialogs; tests answer them).
class IMenuDialogs {
public:
    virtual ~IMenuDialogs() = default;
    // The confirmed amount, or -1 on Cancel; the dialog previews through SetSharpness.
    virtual int32_t UnsharpMask(int32_t start) = 0;
    // True on OK; the size is then in Roi of the measurement settings.
    virtual bool Resample(int32_t imageWidth, int32_t imageHeight) = 0;
    // True on OK; columns and rows are written back also on Cancel.
    virtual bool ViewSetup(int16_t& columns, int16_t& rows, clsView& view) = 0;
    virtual void SelectImageCalibration() {}
    virtual void MeasurementSetup() {}
};

// The clipboard: takes a packed DIB in global memory as CF_DIB and owns it.
class IDibClipboard {
public:
    virtual ~IDibClipboard() = default;
    virtual void PutDib(uint32_t hDib) = 0;
};
// The system clipboard, opened for the given window handle.
std::unique_ptr<IDibClipboard> SystemClipboard(uintptr_t hwnd);

// What the menus reach beyond the cell engine. Unset members do nothing.
struct MenuParts {
    IMenuDialogs* dialogs = nullptr;
    IDibClipboard* clipboard = nullptr;
    clsMeasures* measures = nullptr;                  // null: the shared Measures()
    IOptionGroup* optAll = nullptr;                   // OptAll(0..2)
    IMenuArray* labelerMenu = nullptr;                // mnuLabeler: fixed items 10, 20, 50
    IPopupMenus* menus = nullptr;                     // check marks ("mnuLabeler")
    IMenuArray* seriesMenu = nullptr;                 // mnuSeries (captions and tags)
    IGrayBar* grayBar = nullptr;                      // GrayLevel
    IAlbum* album = nullptr;                          // VAlbum1
    ISlider* slider = nullptr;                        // frame of a multi-frame image
    std::function<void(int32_t item)> magnifierMenu;  // clsMagnGlass.ClickMenu
    std::function<void(int32_t button)> pressButton;  // current button := b, Value := True
    std::function<bool(int32_t button)> buttonEnabled;
    std::function<bool()> imagesAlbumHidden;
    std::function<void(bool show)> showImagesAlbum;  // ShowImagesAlbum / HideImagesAlbum
    std::function<void()> recolourStrips;            // ResizeImage(True) of the resource form
    std::function<void(int32_t forward)> stepAllStacks;
};

class ViewerMenus {
public:
    ViewerMenus(frmView& view, MenuParts parts);
    ~ViewerMenus();
    ViewerMenus(const ViewerMenus&) = delete;
    ViewerMenus& operator=(const ViewerMenus&) = delete;
    MenuParts& Parts() { return p_; }

    // ---- Filter and function menus ----
    // Enabled state of an item for the active image (the toolbar sets it before the menu opens).
    static bool FilterItemEnabled(int32_t item, int32_t bitCount, bool grayscale, bool designState = true);
    static bool FunctionItemEnabled(int32_t item, int32_t bitCount, bool grayscale, bool designState = true);
    static int32_t FilterNumber(int32_t item);  // FilterConstants of an item; 0 none
    void mnuFilter_Click(int16_t Index);
    void mnuFunction_Click(int16_t Index);
    void MenuFilter(int16_t ImgIndex, int16_t MnuIndex, int32_t a);
    void MenuFunction(int16_t ImgIndex, int16_t MnuIndex);
    // Reload with compression: no download can happen here, so nothing is marked or deleted.
    void mnuReloadAll_Click(int16_t Index);

    // ---- Transforms, sharpness, grid ----
    // Code 31..35 on one cell (the grid's transform step).
    void TransformImage(int32_t code, int32_t cell, std::vector<int32_t>& done);
    void SetSharpness(int32_t s, int16_t iIndex = 0);
    // Six fields "x:y:width:height:gapWidth:gapHeight"; fewer, or one that is
    // no number, change nothing. lColor < 0 keeps the colour.
    void ShowGrid(const String& sParam, int32_t lColor);
    void HideGrid();

    // ---- Labeler ----
    void LoadLabeler();
    void LabelerPopupChecks(int32_t cell);  // before mnuLabeler opens on a cell
    void mnuLabeler_Click(int16_t Index);

    // ---- Option menus ----
    // Columns and rows of a layout caption "AxB"; 0 where none is written.
    static void ParseLayout(const String& caption, int32_t& columns, int32_t& rows);
    void mnuXY_Click(int16_t Index, const String& caption);
    void mnuSeries_Click(int16_t Index);
    void mnuLevelWidth_Click(int16_t Index);
    void mnuMeasure_Click(int16_t Index);
    void mnuMagGlass_Click(int16_t Index);
    void mnuCMeasure_Click(int16_t Index, const String& caption, const String& tag);
    void OptAll_Click(int16_t Index);
    static int32_t MeasureButton(int32_t kind);
    struct PendingMeasure {
        int16_t index = 0;
        String caption, part;
        int32_t kind = 0;
    };
    PendingMeasure& Pending() { return pending_; }

    // ---- Processing recipes ----
    void mnuButtons_Click(int16_t Index, const String& tag);
    void mnuMontage_Click(int16_t Index);
    void mnuMontageButton_Click(int16_t Index) { mnuMontage_Click(Index); }
    void mnuMontageGlobal_Click(int16_t Index);
    clsMontage& ActiveRecipe();
    clsMontageColl& GlobalRecipes();
    // Reload of a cell's image: the active recipe may be applied to it again.
    void ImageReloaded(int32_t imageId);

private:
    ICell* ActiveImageCell();  // the active cell when it shows an image
    clsImage* RecordOf(ICell& cell);
    clsMontageAction* CacheRecipe(ICell& cell);
    clsMeasures& Measures();
    int32_t Option();
    // op on the cell through the cache-safe step; false (reported) on failure.
    bool Process(int32_t cell, const std::function<void(ICell&)>& op, bool forceAttributes, const char16_t* where);
    void Filter(int32_t cell, int32_t filter, int32_t amount);
    void ApplyRecipe(ICell& cell, int32_t cellIndex, const clsMontageAction& recipe);

    frmView& view_;
    MenuParts p_;
    std::unique_ptr<clsMontage> activeRecipe_;
    std::unique_ptr<clsMontageColl> globalRecipes_;
    PendingMeasure pending_;
};

}  // namespace orvoview::viewer
