// The base of the program's own controls (album, side bar, panels, the
// window/level bar). A user control is a container with its own scale and
// drawing surface (hDC through the platform's GDI; Paint on each repaint unless
// AutoRedraw), its own constituent controls (not in the form's Controls), its
// properties persisted in a PropertyBag, Ambient properties from the host, and
// Extender: the host's view of it (Left, Top, Visible, Index, Name, Tag ...),
// which is the Control base. It takes its own mouse and keys (UserControl_*)
// and raises to the host only the events its code raises.
#pragma once

#include <memory>
#include <vector>

#include "platform/forms/Container.h"
#include "platform/forms/Control.h"
#include "platform/forms/PropertyBag.h"

class QRegion;

namespace orvo::forms {

struct AmbientProperties {
    bool UserMode = true;  // run time; a design host would say false
    StdFont Font;
    OLE_COLOR BackColor = vbButtonFace;
    OLE_COLOR ForeColor = vbButtonText;
    String DisplayName;  // the control's name on the host
};

class UserControl : public Control, public ContainerBase {
public:
    UserControl();
    ~UserControl() override;

    const AmbientProperties& Ambient() const { return ambient_; }
    Control& Extender() { return *this; }
    HDC hDC();
    bool AutoRedraw() const { return autoRedraw_; }
    void AutoRedraw(bool autoRedraw);
    int BackStyle() const { return backStyle_; }  // 0 transparent, 1 opaque
    void BackStyle(int style);
    int BorderStyle() const { return borderStyle_; }
    void BorderStyle(int style);
    void Cls();
    void Refresh() override;
    void Retire() override;  // its constituents too

    // The host's side of persistence: a new control, or one with saved properties.
    void InitProperties();
    void ReadProperties(const PropertyBag& bag);
    PropertyBag WriteProperties();
    // Names whose values changed since the last save (PropertyChanged).
    const std::vector<String>& ChangedProperties() const { return changed_; }

    // Constituent controls: made, found and removed by the user control's code.
    template <typename T>
    T& AddControl(const String& name, int index, double left, double top, double width, double height) {
        return static_cast<T&>(AddControl(&Make<T>, name, index, left, top, width, height));
    }
    Control& AddControl(ControlMaker make, const String& name, int index, double left, double top, double width,
                        double height);
    Control* FindControl(const String& name, int index = -1) const;
    void RemoveControl(const String& name, int index = -1);
    std::vector<int> ControlIndexes(const String& name) const;

    QWidget* ClientWidget() const override { return Widget(); }
    Form& OwnerForm() override { return Parent(); }
    float EventX(int pixelX) const override;
    float EventY(int pixelY) const override;

    // Runtime side.
    void PaintWidget(QWidget* widget, const QRegion& region);                    // the region the paint shows
    void DeliverMouse(int kind, int16_t button, int16_t shift, int px, int py);  // 0 down, 1 move, 2 up, 3 dbl
    void DeliverKey(bool down, int16_t& code, int16_t shift);
    void DeliverKeyPress(int16_t& ascii);

protected:
    virtual void UserControl_Initialize() {}
    virtual void UserControl_InitProperties() {}
    virtual void UserControl_ReadProperties(const PropertyBag& /*bag*/) {}
    virtual void UserControl_WriteProperties(PropertyBag& /*bag*/) {}
    virtual void UserControl_Resize() {}
    virtual void UserControl_Paint() {}
    virtual void UserControl_Click() {}
    virtual void UserControl_DblClick() {}
    virtual void UserControl_MouseDown(int16_t, int16_t, float, float) {}
    virtual void UserControl_MouseMove(int16_t, int16_t, float, float) {}
    virtual void UserControl_MouseUp(int16_t, int16_t, float, float) {}
    virtual void UserControl_KeyDown(int16_t&, int16_t) {}
    virtual void UserControl_KeyUp(int16_t&, int16_t) {}
    virtual void UserControl_KeyPress(int16_t&) {}
    // Marks a property as changed, so the host saves it.
    void PropertyChanged(const String& name);

    QWidget* CreateWidget(QWidget* parent) override;
    // Initialize runs here, with the widget in place (constituents made in it are its children).
    void WidgetCreated() override;
    void Resized() override;
    bool RaisesInputEvents() const override { return false; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    AmbientProperties ambient_;
    bool autoRedraw_ = false;
    int backStyle_ = 1;
    int borderStyle_ = 0;
    bool painting_ = false;
    bool initialized_ = false;
    std::vector<String> changed_;
};

}  // namespace orvo::forms
