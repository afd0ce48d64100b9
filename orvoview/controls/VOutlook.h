// The side button bar of the main window: large icon buttons with one- or
// two-line white captions, a column from a slot table and Log Off and Exit
// anchored at the bottom. Faces are composed once, when the bar is first
// shown; afterwards the bar only draws and removes a frame over a face while
// the pointer hovers over it or presses it (OutlookMouse), and raises Click
// for a left release inside the pressed button.
#pragma once

#include <memory>

#include "orvoview/controls/OutlookLayout.h"
#include "orvoview/controls/OutlookMouse.h"
#include "platform/forms/PictureBox.h"
#include "platform/forms/Timer.h"
#include "platform/forms/UserControl.h"

namespace orvoview {

using orvo::forms::OLE_COLOR;

constexpr OLE_COLOR kOutlookBackColor = 0x706868;  // RGB(104, 104, 112)

class VOutlook : public orvo::forms::UserControl {
public:
    VOutlook();
    ~VOutlook() override;
    String TypeName() const override { return u"VOutlook"; }

    int32_t ButtonWidth = 0;  // pixels; set at the first show

    OLE_COLOR BackColor() const;
    void BackColor(OLE_COLOR color) override;
    void Enabled(bool enabled) override;
    using Control::Enabled;
    int16_t Appearance() const { return appearance_; }
    void Appearance(int16_t appearance);
    int16_t BorderStyle() const { return int16_t(UserControl::BorderStyle()); }
    void BorderStyle(int16_t style);
    bool ConnectVisible() const { return connectVisible_; }
    void ConnectVisible(bool v) { OptionalButton(6, connectVisible_, v); }
    bool ImportDicoms() const { return importDicoms_; }
    void ImportDicoms(bool v) { OptionalButton(3, importDicoms_, v); }
    bool AddTask() const { return addTask_; }
    void AddTask(bool v) { OptionalButton(2, addTask_, v); }
    bool LogOffVisible() const { return logOffVisible_; }
    void LogOffVisible(bool v);

    int32_t ButtonBottom(int16_t ButtonIndex);
    void RefreshMe() { Show(); }
    void NewWidth(int32_t nWidth);  // twips
    void ChangeCurrentUser(const String& sLogin);

    // Click(Button): the index of the clicked button, by reference.
    orvo::forms::Event<int16_t&> Click;  // hides the base's Click: the bar's only event

    // For the host and tests: the parts and the state behind them.
    orvo::forms::PictureBox& cmdButton(int index) const;
    orvo::forms::PictureBox& Picture1() const { return *picture1_; }
    orvo::forms::Timer& Timer1() const { return *timer1_; }
    int SlotDepth() const { return slotDepth_; }
    const SlotTable& Slots() const { return slots_; }
    OutlookMouse& Mouse() { return *mouse_; }

protected:
    // Constituents need the control's own window, which exists only from here on.
    void ApplyLook() override;
    void CreateParts();
    void UserControl_InitProperties() override;
    void UserControl_ReadProperties(const orvo::forms::PropertyBag& bag) override;
    void UserControl_WriteProperties(orvo::forms::PropertyBag& bag) override;
    void UserControl_Resize() override { Layout(); }

private:
    class Buttons;
    void Loaded();
    void Show();
    void Layout();
    void OptionalButton(int index, bool& flag, bool v);
    void LoadButtonIcon(int index, const String& extra);
    void DrawButtonFace(int index, const String& extra);
    void DrawButtonEdge(int index);

    orvo::forms::PictureBox* picture1_ = nullptr;
    orvo::forms::PictureBox* picTemp_ = nullptr;
    orvo::forms::PictureBox* picTemp2_ = nullptr;
    orvo::forms::Timer* timer1_ = nullptr;
    std::unique_ptr<Buttons> buttons_;
    std::unique_ptr<OutlookMouse> mouse_;
    SlotTable slots_{};
    int slotDepth_ = 8;
    bool importDicoms_ = false, connectVisible_ = false, logOffVisible_ = false, addTask_ = false;
    bool shownOnce_ = false, fontSet_ = false;
    int16_t appearance_ = 1;
};

// The icon resource of a button ("ICON_PATIENT" ...).
const char* OutlookIconName(int index);

}  // namespace orvoview
