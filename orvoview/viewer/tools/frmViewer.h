// The viewer window on the forms runtime: the image cells as VImage controls
// (OleCell), the picture-button toolbar with its colour and width sub-panels,
// the side column with its rows, the media player and the timers, wired to
// the window's commands (frmViewerCommands over the cell engine).
#pragma once

#include <memory>

#include "orvoview/viewer/tools/frmViewerCommands.h"
#include "platform/forms/Form.h"
#include "platform/forms/OleControl.h"

namespace orvoview::viewer {

class frmViewer : public orvo::forms::Form {
public:
    frmViewer();
    ~frmViewer() override;

    // Opens the view (the engine's ShowMe) and shows the window. messages:
    // the boxes the commands show (null: the program's own).
    void ShowMe(clsImages& images, int32_t n, bool EditMode, const clsExam& exam, IMessages* messages = nullptr);
    frmViewerCommands& Commands() { return *commands_; }
    orvo::forms::OleControl& CellControl(int32_t i);  // VImage1(i)
    // A press of button i as the mouse gives it (MouseDown, then the ribbon's click).
    void PressButton(int16_t i);
    static constexpr int32_t kCells = 9;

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
    void Wire();
    std::unique_ptr<Adapters> a_;
    std::unique_ptr<frmViewerCommands> commands_;
    bool dragging_ = false;
};

}  // namespace orvoview::viewer
