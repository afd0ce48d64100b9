// The base of every control on a form: identity (Name, Index, TypeName),
// geometry in the container's scale units (kept in twips), the common
// properties and events, focus, z-order, drag and drop, and by-name property
// access for design tables and late binding. A control holds its QWidget; form
// code never sees Qt.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/forms/Colors.h"
#include "platform/forms/Event.h"
#include "platform/forms/Font.h"
#include "platform/forms/Value.h"
#include "platform/win32/wintypes.h"

class QWidget;

namespace orvo::forms {

class Form;
class ContainerBase;

// Leaves a Move argument as it is.
constexpr float kKeep = -1e30f;

enum MouseButtonConstants { vbLeftButton = 1, vbRightButton = 2, vbMiddleButton = 4 };
enum ShiftConstants { vbShiftMask = 1, vbCtrlMask = 2, vbAltMask = 4 };
enum DragConstants { vbCancel = 0, vbBeginDrag = 1, vbEndDrag = 2 };
enum DragOverConstants { vbEnter = 0, vbLeave = 1, vbOver = 2 };

class Control {
public:
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;
    virtual ~Control();

    // ---- identity ----
    virtual String TypeName() const = 0;  // "CommandButton", "Label", ...
    const String& Name() const { return name_; }
    const String& FoldedName() const { return foldedName_; }  // UCase(Name()), kept for look-ups by name
    int Index() const { return index_; }                      // -1 outside a control array
    Form& Parent() const { return *form_; }
    ContainerBase& Container() const { return *container_; }
    // Moves the control into another container (keeps its twips position).
    void Container(ContainerBase& container);
    HWND hWnd() const;
    // Its form was unloaded while a handler runs: no event reaches it any more
    // and its widget is hidden; it is destroyed once the handlers have returned.
    virtual void Retire();
    bool Retired() const;

    // ---- geometry, in the container's ScaleMode units ----
    float Left() const;
    float Top() const;
    float Width() const;
    float Height() const;
    void Left(float v) { Move(v); }
    void Top(float v) { Move(kKeep, v); }
    void Width(float v) { Move(kKeep, kKeep, v); }
    void Height(float v) { Move(kKeep, kKeep, kKeep, v); }
    void Move(float left, float top = kKeep, float width = kKeep, float height = kKeep);

    // ---- common properties ----
    bool Visible() const { return visible_; }
    virtual void Visible(bool visible);
    bool Enabled() const { return enabled_; }
    virtual void Enabled(bool enabled);
    const String& Tag() const { return tag_; }
    void Tag(const String& tag) { tag_ = tag; }
    const String& ToolTipText() const { return toolTip_; }
    void ToolTipText(const String& text);
    int TabIndex() const { return tabIndex_; }
    void TabIndex(int index);
    bool TabStop() const { return tabStop_; }
    void TabStop(bool stop);
    OLE_COLOR BackColor() const { return backColor_; }
    virtual void BackColor(OLE_COLOR color);
    OLE_COLOR ForeColor() const { return foreColor_; }
    virtual void ForeColor(OLE_COLOR color);
    const StdFont& Font() const { return font_; }
    virtual void Font(const StdFont& font);
    int MousePointer() const { return mousePointer_; }
    void MousePointer(int pointer);
    int DragMode() const { return dragMode_; }  // 0 manual, 1 automatic
    void DragMode(int mode) { dragMode_ = mode; }
    // Docking on the form's edge (0 none, 1 top, 2 bottom, 3 left, 4 right), for controls that may align.
    int Align() const { return align_; }
    void Align(int align);

    // ---- methods ----
    void ZOrder(int position = 0);  // 0 front, 1 back
    void SetFocus();
    virtual void Refresh();
    void Drag(int action = vbBeginDrag);

    // ---- events common to all controls (array elements: see ControlArray) ----
    Event<> Click;
    Event<> DblClick;
    Event<> GotFocus;
    Event<> LostFocus;
    Event<int16_t&, int16_t> KeyDown;  // KeyCode (0 discards), Shift
    Event<int16_t&, int16_t> KeyUp;
    Event<int16_t&> KeyPress;                         // KeyAscii (0 discards, a new value replaces)
    Event<int16_t, int16_t, float, float> MouseDown;  // Button, Shift, X, Y
    Event<int16_t, int16_t, float, float> MouseMove;
    Event<int16_t, int16_t, float, float> MouseUp;
    Event<Control&, float, float> DragDrop;           // Source, X, Y
    Event<Control&, float, float, int16_t> DragOver;  // Source, X, Y, State

    // ---- by name (design tables, CallByName, extenders) ----
    // Unknown names raise 438; bad values 380.
    virtual void SetProperty(const String& name, const Value& value);
    virtual Value GetProperty(const String& name) const;
    // The value, or fallback when the control has no such property.
    Value GetPropertyOr(const String& name, const Value& fallback) const;

    // ---- runtime side, for control implementations ----
    QWidget* Widget() const { return widget_; }
    // Made by the form (design table or Load of an array element); not for form code.
    void Attach(Form& form, ContainerBase& container, const String& name, int index);
    // Twips rectangle in the container.
    double LeftTwips() const { return left_; }
    double TopTwips() const { return top_; }
    double WidthTwips() const { return width_; }
    double HeightTwips() const { return height_; }
    void SetTwips(double left, double top, double width, double height);
    // Mouse coordinates of events: the control's own scale if it is a container, else the container's.
    virtual float EventX(int pixelX) const;
    virtual float EventY(int pixelY) const;

protected:
    Control() = default;
    // Makes the control's widget under parent (the container's client widget).
    virtual QWidget* CreateWidget(QWidget* parent) = 0;
    // After the widget's geometry changed (controls lay out their insides).
    virtual void Resized() {}
    // Once the widget is made, tagged and placed, before ApplyLook: the widget
    // exists here, so controls made now have a parent.
    virtual void WidgetCreated() {}
    // Applies colours and font to the widget; controls with their own painting override.
    virtual void ApplyLook();
    void ApplyFont();  // ApplyLook's font part, for a control that paints with its own colours
    // Swaps in a new widget (already tagged and watched); the old one goes later.
    void ReplaceWidget(QWidget* widget);
    // Whether a mouse release inside raises Click (labels, pictures); buttons raise their own.
    virtual bool ClickOnMouseUp() const { return true; }
    // False: the control takes its own mouse and keys (user controls) and raises to
    // the host only what it chooses.
    virtual bool RaisesInputEvents() const { return true; }
    // A design property the widget is made with: the form sets it before the
    // widget is made as well, so the widget is not made one way and remade.
    virtual bool ShapesWidget(const String& /*name*/) const { return false; }
    Form* form_ = nullptr;
    ContainerBase* container_ = nullptr;

private:
    friend class Form;
    friend class ClickPolicy;
    void ApplyGeometry();
    void TrackMouse(QWidget* widget);
    String name_, foldedName_;
    int index_ = -1;
    double left_ = 0, top_ = 0, width_ = 1200, height_ = 480;
    bool visible_ = true;
    bool enabled_ = true;
    String tag_;
    String toolTip_;
    int tabIndex_ = 0;
    bool tabStop_ = true;
    OLE_COLOR backColor_ = vbButtonFace;
    OLE_COLOR foreColor_ = vbButtonText;
    StdFont font_;
    int mousePointer_ = 0;
    int dragMode_ = 0;
    int align_ = 0;
    QWidget* widget_ = nullptr;
};

// Makes a control of a kind, as design tables name them.
using ControlMaker = std::unique_ptr<Control> (*)();
template <typename T>
std::unique_ptr<Control> Make() {
    return std::make_unique<T>();
}

}  // namespace orvo::forms
