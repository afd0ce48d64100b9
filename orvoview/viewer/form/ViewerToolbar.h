// The viewer window's picture buttons: the one Click dispatcher of pbMain,
// the exclusive tool groups across containers, tool <-> button, faces and
// tags at load, the right-button tool dialogs, hover with its delayed
// tooltip and the colour and width sub-panels, and twips <-> pixels.
// Qt-free: the window supplies its controls and engine operations through
// ViewerToolbarSeams.h and IViewerOps.
#pragma once

#include <cstdint>

#include "orvoview/viewer/form/ViewerToolbarSeams.h"

namespace orvoview::viewer {

class ToolbarDock;

// The cell engine's fields the commands share, under the engine's names
// (frmView's own members in the real window), bound by reference.
struct ViewerToolState {
    int32_t& mActiveCell;
    bool& mVideo;
    bool& mMultiFrame;
    bool& mLoading;
    bool& pDoNotSendEvent;
    int16_t& mToolPosition;  // 2 top, 4 bottom
    bool& mToolsVisible;
    bool& mToolAutoHide;
    bool& mReferenceLine;
    int32_t& mCinePos;  // the stack position cine starts from
    bool& mShowTopText;
    int16_t& mZoomIndex;  // the chosen entry of the zoom box
};

// The cell engine's operations the commands call.
class IViewerOps {
public:
    virtual ~IViewerOps() = default;
    virtual ICommandCell* ToolCell(int32_t i) = 0;  // 1-based; null outside
    virtual int32_t CellCount() = 0;                // cells of the current layout
    virtual int32_t SeriesNumberAt(int32_t position) = 0;
    virtual void RefreshXY(int16_t x, int16_t y) = 0;
    virtual void StartCine() = 0;
    virtual void SetCineMode(int16_t mode) = 0;  // 0 looping, 1 reverse, 2 sweeping; restarts the pacing
    virtual void ShowLevelWidth() = 0;
    virtual void ShowSeriesCaption(int32_t cell) = 0;
    virtual void ResetWindowPresetMenu(int32_t cell) = 0;
    virtual void ShowLocalizerLines(int32_t cell) = 0;
    virtual void TransformImage(int32_t cell, int32_t transform, int32_t serNum) = 0;  // view action 29
    virtual void ShareOverlay(int32_t cell) = 0;
    virtual void ReloadAllImages(int32_t serNum) = 0;
    virtual int32_t Option() = 0;  // OptAll: 0 All, 1 Selected, 2 Series
    virtual void AlbumShowFocus() = 0;
    virtual bool AlbumHidden() = 0;
    virtual bool SeriesAlbumVisible() = 0;
    virtual String Modality() = 0;
    virtual void RebuildTopText(int32_t cell, bool show) { (void)cell, (void)show; }
};

// Everything the buttons act on. Pointers may be null where a test does not look.
struct ToolbarParts {
    IButtons* buttons = nullptr;
    IViewerOps* ops = nullptr;
    IViewProperties* properties = nullptr;  // null: the open windows' own broadcast
    IMediaPlayer* player = nullptr;
    ITimer* cineTimer = nullptr;
    ISlider* slider = nullptr;
    ITimer* tooltipTimer = nullptr;  // tmrTooltip, 1000 ms
    ITimer* toolsTimer = nullptr;    // tmrTools, 1500 ms
    IPanel* toolsColor = nullptr;
    IPanel* toolsWidth = nullptr;
    IPanel* sidePanel = nullptr;     // VPanel1(7), window pixels
    std::vector<IPanel*> rowPanels;  // VPanel1(0..4), twips in the side panel
    IPanel* toolbarPanel = nullptr;  // tools, window pixels
    IPopupMenus* menus = nullptr;
    IToolTipWindow* tooltip = nullptr;
    IScreenMetrics* screen = nullptr;
    IToolDialogs* dialogs = nullptr;
    IMagnifier* magnifier = nullptr;
    IMessages* messages = nullptr;
    ITexts* texts = nullptr;
};

class ViewerToolbar {
public:
    ViewerToolbar(ViewerToolState state, ToolbarParts parts);
    ~ViewerToolbar();
    ViewerToolbar(const ViewerToolbar&) = delete;
    ViewerToolbar& operator=(const ViewerToolbar&) = delete;

    void SetDock(ToolbarDock* dock) { dock_ = dock; }
    // The window unloads: it receives no more keys from the other windows.
    void Detach();
    ToolbarParts& Parts() { return p_; }
    ViewerToolState& State() { return s_; }

    // The Click handler of pbMain; PBMainClick runs it as a press of Index.
    void Click(int16_t Index, bool Value);
    void PBMainClick(int16_t Index) { Click(Index, true); }

    void InitToolbarButtons();
    void ReleaseOtherTools(int16_t Index);
    static int16_t ToolToButton(int32_t tool);
    // Presses button Index here and gives the window's image cells the tool.
    void SetActiveTool(int16_t Index, int32_t tool);

    // Mouse and timers of the buttons.
    void MouseDown(int16_t Index, int16_t Button);
    void MouseEnter(int16_t Index, float X, float Y);
    void MouseMove(int16_t Index, float X, float Y);
    void MouseExit(int16_t Index);
    void tmrTooltip_Timer();
    void tmrTools_Timer();

    // Twips <-> pixels with the screen's ratio, halves to even.
    int32_t ToPixelsX(double twips) const;
    int32_t ToPixelsY(double twips) const;
    int32_t ToTwipsX(double pixels) const;
    int32_t ToTwipsY(double pixels) const;

    // The view actions the buttons send to the window's cells.
    void ActionToAll(int32_t action, int32_t index, int32_t x, double value = 0);

    // Sends a view property key to the open viewer windows.
    void SetProperty(const String& prop, int16_t index, double value, int32_t value2);
    // A key received from another viewer window (or this one).
    void ReceiveProperty(const String& prop, int16_t index, double value, int32_t value2, ViewerToolbar& sender);

    // State of this part (the names of the engine where it has them).
    int16_t mPressedButton = 0;
    int32_t mToolButton = 0;      // the button of the current tool
    int32_t mLastToolButton = 0;  // the last tool button other than 16
    bool mSettingTool = false;    // inside SetActiveTool
    String mTooltipText;
    float mTooltipLeft = 0, mTooltipTop = 0;
    int16_t mTooltipButton = -1;

private:
    void Dispatch(int16_t Index, bool Value);
    void Release(int16_t Index);
    void ShowMenu(int16_t Index);
    void PlayStop();
    void TooltipPoint(int16_t Index, float X, float Y);
    ICommandCell* Active();

    ViewerToolState s_;
    ToolbarParts p_;
    ToolbarDock* dock_ = nullptr;
    bool bSkipClick = false;
};

// Buttons by kind, as the dispatcher treats them.
bool IsStayPressedButton(int32_t index);
bool IsMomentaryButton(int32_t index);

}  // namespace orvoview::viewer
