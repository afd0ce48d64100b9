// The viewer window on the forms runtime: the image cells as VImage controls
// (OleCell), the picture-button toolbar with its colour and width sub-panels,
// the side column with its rows, the media player and the timers, wired to
// the window's commands (frmViewerCommands over the cell engine): the grid
// (layouts, paging, further cells), cine, the broadcast to the open windows,
// overlay text with the localizer view and menu, the cells' mouse and
// drawing-object events, and the popup menus (ViewerMenus).
#pragma once

#include <memory>

#include "orvoview/exam/TopTextFile.h"
#include "orvoview/viewer/engine/BroadcastWindows.h"
#include "orvoview/viewer/form/frmViewerCommands.h"
#include "platform/forms/ControlRef.h"
#include "platform/forms/Form.h"
#include "platform/forms/Menu.h"
#include "platform/forms/OleControl.h"

namespace orvoview::viewer {

class CellMouse;
class ObjectEvents;
class ViewerMenus;
class FormMenuDialogs;
class FormMenuArray;
class IDibClipboard;
class ViewerAlbum;

// The program's open viewer windows: every window broadcasts its view
// properties to all of them.
BroadcastWindows& OpenViewerWindows();

class frmViewer : public orvo::forms::Form {
public:
    frmViewer();
    ~frmViewer() override;

    // Opens the view (the engine's ShowMe) and shows the window. messages:
    // the boxes the commands show (null: the program's own); layout: the
    // overlay-text layout the opener keeps (null: none).
    void ShowMe(clsImages& images, int32_t n, bool EditMode, const clsExam& exam, IMessages* messages = nullptr,
                const TopTextLayout* layout = nullptr);
    // Made ahead while the user waits (no exam needed): the window and its
    // controls, the albums' design values and the image album's cells for the
    // most thumbnails it can show on this screen. ShowMe does what is left.
    void PrepareAhead();
    frmViewerCommands& Commands() { return *commands_; }
    orvo::forms::OleControl& CellControl(int32_t i);  // VImage1(i)
    // A press of button i as the mouse gives it (MouseDown, then the ribbon's click).
    void PressButton(int16_t i);
    static constexpr int32_t kCells = 9;  // designed; the grid loads more
    CellMouse& Mouse();
    ObjectEvents& Objects();
    ViewerMenus* Menus() { return menus_.get(); }  // null before ShowMe
    // The image album VAlbum1 and the series album VAlbum2; null before ShowMe.
    ViewerAlbum* ImageAlbum();
    ViewerAlbum* SeriesAlbum();

    orvo::forms::ControlArray<orvo::forms::OleControl> VImage1{this, u"VImage1"};
    orvo::forms::ControlArray<orvo::forms::Menu> mnuLocalizer{this, u"mnuLocalizer"};
    // The popup menus' items (ViewerMenus).
    orvo::forms::ControlArray<orvo::forms::Menu> mnuFilter{this, u"mnuFilter"};
    orvo::forms::ControlArray<orvo::forms::Menu> mnuFunction{this, u"mnuFunction"};
    orvo::forms::ControlArray<orvo::forms::Menu> mnuXY{this, u"mnuXY"};
    orvo::forms::ControlArray<orvo::forms::Menu> mnuMeasure{this, u"mnuMeasure"};
    orvo::forms::ControlArray<orvo::forms::Menu> mnuLabeler{this, u"mnuLabeler"};
    orvo::forms::ControlArray<orvo::forms::Menu> mnuSeries{this, u"mnuSeries"};
    orvo::forms::ControlArray<orvo::forms::Menu> mnuLevelWidth{this, u"mnuLevelWidth"};
    orvo::forms::ControlArray<orvo::forms::Menu> mnuReloadAll{this, u"mnuReloadAll"};
    orvo::forms::ControlArray<orvo::forms::Menu> mnuMontage{this, u"mnuMontage"};
    orvo::forms::ControlArray<orvo::forms::Menu> mnuMagGlass{this, u"mnuMagGlass"};
    // Raised as the window unloads.
    orvo::forms::Event<> Unloaded;

protected:
    void Form_KeyDown(int16_t& KeyCode, int16_t Shift) override;
    void Form_KeyUp(int16_t& KeyCode, int16_t Shift) override;
    void Form_MouseMove(int16_t Button, int16_t Shift, float X, float Y) override;
    void Form_DragOver(orvo::forms::Control& Source, float X, float Y, int16_t State) override;
    void Form_DragDrop(orvo::forms::Control& Source, float X, float Y) override;
    void Form_Deactivate() override;
    void Form_Resize() override;
    void Form_Unload(int16_t& Cancel) override;

private:
    struct Adapters;
    class WiredCommands;  // the commands with the hooks this form answers
    void Wire();
    void CellEvent(int16_t index, DISPID id, DISPPARAMS& params);
    void LocalizerEvent(DISPID id, DISPPARAMS& params);
    void Forget();  // leaves the open windows
    void WireMenus();
    void SetUpAlbums();  // once: the design values of both albums
    // ShowMe's steps, in order.
    void MakeAdapters(ViewerParts& parts, CommandParts& c);
    void SetUpGrid(ViewerParts& parts);
    void SetUpTopText(ViewerParts& parts);
    void SetUpCommandParts(ViewerParts& parts, CommandParts& c, IMessages* messages);
    void MakeCommands(ViewerParts&& parts, CommandParts&& c);
    void MakeMenus();
    void ApplyTopTextLayout(const TopTextLayout& layout);
    std::unique_ptr<Adapters> a_;
    std::unique_ptr<frmViewerCommands> commands_;
    // The menus work on commands_: they go before it.
    std::unique_ptr<FormMenuArray> seriesItems_, levelItems_, labelerItems_;
    std::unique_ptr<IDibClipboard> clipboard_;
    std::unique_ptr<ViewerMenus> menus_;
    std::unique_ptr<FormMenuDialogs> dialogs_;
    bool dragging_ = false;
    bool showing_ = false;  // the window's first Show, before the engine's own layout
    bool albumsSetUp_ = false;
    std::unique_ptr<IImageDecoder> decoderAhead_;  // made by PrepareAhead, taken by ShowMe
};

}  // namespace orvoview::viewer
