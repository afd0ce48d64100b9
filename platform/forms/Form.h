// A form: a top-level window holding controls made from its design table.
// Form code derives from Form, passes its table, overrides the Form_* events
// it handles and connects control events through Ctl/ControlArray members.
//
// Lifecycle, in order: Initialize (New/Default), Load (on Show or the first
// Load), Activate / Deactivate (as the active form changes), QueryUnload (may
// cancel), Unload (may cancel), Terminate (when the runtime lets go of it).
// A modal Show runs a nested event loop until the form is hidden or unloaded;
// timers keep ticking in it and the other forms are disabled meanwhile.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/forms/Container.h"
#include "platform/forms/Control.h"

namespace orvo::forms {

class Menu;
class ControlRefBase;
class MDIForm;

enum FormShowConstants { vbModeless = 0, vbModal = 1 };
enum QueryUnloadConstants {
    vbFormControlMenu = 0,
    vbFormCode = 1,
    vbAppWindows = 2,
    vbAppTaskManager = 3,
    vbFormMDIForm = 4,
    vbFormOwner = 5
};
enum FormBorderStyleConstants {
    vbBSNone = 0,
    vbFixedSingle = 1,
    vbSizable = 2,
    vbFixedDialog = 3,
    vbFixedToolWindow = 4,
    vbSizableToolWindow = 5
};
enum FormWindowStateConstants { vbNormal = 0, vbMinimized = 1, vbMaximized = 2 };
enum StartUpPositionConstants {
    vbStartUpManual = 0,
    vbStartUpOwner = 1,
    vbStartUpScreen = 2,
    vbStartUpWindowsDefault = 3
};
enum AlignConstants { vbAlignNone = 0, vbAlignTop = 1, vbAlignBottom = 2, vbAlignLeft = 3, vbAlignRight = 4 };
enum PopupMenuConstants {
    vbPopupMenuLeftAlign = 0,
    vbPopupMenuCenterAlign = 4,
    vbPopupMenuRightAlign = 8,
    vbPopupMenuLeftButton = 0,
    vbPopupMenuRightButton = 2
};

// One design-time control: all positions in twips, relative to its container.
struct ControlDesign {
    String name;
    ControlMaker make = nullptr;
    int index = -1;  // >= 0: an element of a control array
    double left = 0, top = 0, width = 0, height = 0;
    std::vector<Property> props;
    // Empty: the form. Otherwise the container's name, with "(n)" for an array element.
    // For menus: the parent menu (empty = the menu bar).
    String container = {};
};

struct FormDesign {
    String name;                          // the form's Name ("frmAbout")
    double width = 4800, height = 3600;   // client size in twips
    std::vector<Property> props;          // Caption, BorderStyle, KeyPreview, ScaleMode, MDIChild, ...
    std::vector<ControlDesign> controls;  // in creation (and tab) order; containers before their children
};

// Made through New or Default (they raise Initialize and Terminate); a loaded
// form keeps itself alive until it is unloaded.
class Form : public ContainerBase, public std::enable_shared_from_this<Form> {
public:
    explicit Form(FormDesign design);
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;
    ~Form() override;

    const String& Name() const { return design_.name; }

    // ---- lifecycle ----
    void Load();
    bool Loaded() const { return loaded_; }
    // Makes the window and its controls ahead of Load, which then finds them
    // made: a form prepared while the program is idle opens faster. Raises no
    // event past Initialize; the form is not loaded and not in Forms until Load.
    void Prepare();
    bool Prepared() const { return prepared_; }
    // Which set of controls the form holds: it changes whenever they are made
    // or destroyed, so a control kept by reference is known to be gone.
    uint64_t ControlsSerial() const { return controlsSerial_; }
    // What the first Show does beyond showing, done ahead for a prepared form:
    // the window's native window is made, and accessibility looks up each
    // widget it has now (which Qt does at a widget's first showing whether or
    // not anything listens).
    void PrepareShow();
    void Show(int modal = vbModeless, Form* owner = nullptr);
    void Hide();
    // The Unload statement (mode vbFormCode) or a close of another kind. False when cancelled.
    bool Unload(int mode = vbFormCode);

    // ---- properties (form position and size in twips on the screen) ----
    const String& Caption() const { return caption_; }
    void Caption(const String& caption);
    const String& Tag() const { return tag_; }
    void Tag(const String& tag) { tag_ = tag; }
    float Left() const;
    float Top() const;
    float Width() const;
    float Height() const;
    void Left(float v) { Move(v); }
    void Top(float v) { Move(kKeep, v); }
    void Width(float v) { Move(kKeep, kKeep, v); }
    void Height(float v) { Move(kKeep, kKeep, kKeep, v); }
    void Move(float left, float top = kKeep, float width = kKeep, float height = kKeep);
    bool Visible() const;
    void Visible(bool visible);
    bool Enabled() const { return enabled_; }
    void Enabled(bool enabled);
    OLE_COLOR BackColor() const { return backColor_; }
    void BackColor(OLE_COLOR color);
    OLE_COLOR ForeColor() const { return foreColor_; }
    void ForeColor(OLE_COLOR color) { foreColor_ = color; }
    const StdFont& Font() const { return font_; }
    void Font(const StdFont& font);
    int MousePointer() const { return mousePointer_; }
    void MousePointer(int pointer);
    bool KeyPreview() const { return keyPreview_; }
    void KeyPreview(bool preview) { keyPreview_ = preview; }
    int WindowState() const;
    void WindowState(int state);
    int BorderStyle() const { return borderStyle_; }
    bool ShowInTaskbar() const { return showInTaskbar_; }
    bool TopMost() const { return topMost_; }
    void TopMost(bool topMost);
    bool MDIChild() const { return mdiChild_; }
    HWND hWnd();
    Control* ActiveControl() const;
    void Refresh();
    void ZOrder(int position = 0);
    void SetFocus();
    // Shows a menu at x, y (the form's scale units; kKeep: the mouse) and returns
    // after the choice ran (its Click) or the menu closed.
    void PopupMenu(Menu& menu, int flags = 0, float x = kKeep, float y = kKeep, Menu* defaultMenu = nullptr);
    // Text extent in the form's font, in its scale units.
    float TextWidth(const String& text) const;
    float TextHeight(const String& text) const;

    // ---- controls ----
    // Every loaded control, in creation order (the Controls collection).
    std::vector<Control*> Controls() const;
    Control* Find(const String& name, int index = -1) const;
    // Loads the form if needed; error 340 when there is no such control, 13 for another kind.
    template <typename T>
    T& Get(const String& name, int index = -1) {
        Control& c = GetControl(name, index);
        T* t = dynamic_cast<T*>(&c);
        if (!t) Raise(errTypeMismatch, name);
        return *t;
    }
    Control& GetControl(const String& name, int index = -1);
    // Load / Unload of control array elements at run time. A new element takes the
    // design properties and the current geometry, colours and font of the array's
    // lowest element, and starts hidden. Errors 360 (already loaded), 340 (no array),
    // 362 (a design-time element).
    Control& LoadControl(const String& name, int index);
    void UnloadControl(const String& name, int index);
    std::vector<int> Indexes(const String& name) const;  // ascending

    // ---- ContainerBase ----
    QWidget* ClientWidget() const override;
    Form& OwnerForm() override { return *this; }

    // ---- runtime side ----
    QWidget* Window() const;
    void RegisterRef(ControlRefBase* ref);
    void UnregisterRef(ControlRefBase* ref);
    void RaiseInitialize();
    void RaiseTerminate();
    // Key routing: the form previews (KeyPreview), then the control. Returns the
    // code left for the control (0: discarded).
    int16_t PreviewKeyDown(int16_t keyCode, int16_t shift);
    int16_t PreviewKeyUp(int16_t keyCode, int16_t shift);
    int16_t PreviewKeyPress(int16_t keyAscii);
    void NoteActivated();  // this form became the active one
    void LayoutAligned();  // docks aligned controls along the client's edges
    // User closing the window (the close box): QueryUnload with vbFormControlMenu.
    bool CloseRequested();
    void NoteResized();
    void NotePainted();
    void RebuildTabOrder();
    // The buttons Enter and Escape press (CommandButton Default / Cancel).
    void DefaultButton(Control* button);
    void CancelButton(Control* button);
    // The menu bar top-level menus go on (a QMenuBar).
    QWidget* MenuBarWidget() const;

protected:
    // ---- events ----
    virtual void Form_Initialize() {}
    virtual void Form_Load() {}
    virtual void Form_Activate() {}
    virtual void Form_Deactivate() {}
    virtual void Form_QueryUnload(int16_t& /*Cancel*/, int16_t /*UnloadMode*/) {}
    virtual void Form_Unload(int16_t& /*Cancel*/) {}
    virtual void Form_Terminate() {}
    virtual void Form_Resize() {}
    virtual void Form_Paint() {}
    virtual void Form_Click() {}
    virtual void Form_DblClick() {}
    virtual void Form_KeyDown(int16_t& /*KeyCode*/, int16_t /*Shift*/) {}
    virtual void Form_KeyUp(int16_t& /*KeyCode*/, int16_t /*Shift*/) {}
    virtual void Form_KeyPress(int16_t& /*KeyAscii*/) {}
    virtual void Form_MouseDown(int16_t /*Button*/, int16_t /*Shift*/, float /*X*/, float /*Y*/) {}
    virtual void Form_MouseMove(int16_t /*Button*/, int16_t /*Shift*/, float /*X*/, float /*Y*/) {}
    virtual void Form_MouseUp(int16_t /*Button*/, int16_t /*Shift*/, float /*X*/, float /*Y*/) {}
    virtual void Form_DragDrop(Control& /*Source*/, float /*X*/, float /*Y*/) {}
    virtual void Form_DragOver(Control& /*Source*/, float /*X*/, float /*Y*/, int16_t /*State*/) {}

    // The window, client and menu bar are made here; an MDI frame makes its own.
    virtual void CreateWindow();
    // After aligned controls took their edges: what is left of the client, in twips.
    virtual void AlignedLayoutDone(double /*left*/, double /*top*/, double /*right*/, double /*bottom*/) {}
    const FormDesign& Design() const { return design_; }

private:
    friend class MDIForm;
    friend class Control;
    friend class FormEvents;
    struct Impl;
    void MakeWindowAndControls();  // Load's first part; on an error nothing is left made
    void CreateControls();
    // container null: the one the design names (menus: the form).
    Control& CreateControl(const ControlDesign& design, ContainerBase* container);
    ContainerBase& ContainerNamed(const String& name);
    Control& ContainerControlNamed(const String& spec);
    void ApplyFormProperty(const Property& p);
    void DestroyWindow();
    void EndModal();
    void EnableWhatModalDisabled();
    // Unload in two steps, so an MDI frame asks all its children before any unloads.
    bool QueryUnloadAll(int mode);
    bool FinishUnload();

    FormDesign design_;
    std::unique_ptr<Impl> impl_;
    bool initialized_ = false;
    bool terminated_ = false;
    bool loaded_ = false;
    bool loading_ = false;
    bool prepared_ = false;  // window and controls made, not yet loaded
    uint64_t controlsSerial_ = 0;
    bool unloading_ = false;
    String caption_;
    String tag_;
    bool enabled_ = true;
    OLE_COLOR backColor_ = vbButtonFace;
    OLE_COLOR foreColor_ = vbButtonText;
    StdFont font_;
    int mousePointer_ = 0;
    bool keyPreview_ = false;
    int borderStyle_ = vbSizable;
    bool controlBox_ = true, minButton_ = true, maxButton_ = true;
    bool showInTaskbar_ = true;
    bool topMost_ = false;
    bool mdiChild_ = false;
    int startUpPosition_ = vbStartUpWindowsDefault;
    int windowState_ = vbNormal;
    double left_ = 0, top_ = 0;  // outer position in twips
    bool positioned_ = false;
};

// The loaded forms, in load order (the Forms collection).
std::vector<Form*> Forms();
Form* ActiveForm();

// A new instance (Initialize raised), alive while someone holds it or while it
// is loaded; Terminate is raised when the last holder lets go.
template <typename F, typename... A>
std::shared_ptr<F> New(A&&... args) {
    std::shared_ptr<F> form(new F(std::forward<A>(args)...), [](F* f) {
        f->RaiseTerminate();
        delete f;
    });
    form->RaiseInitialize();
    return form;
}

// The default instance of a form class, made on first use.
template <typename F>
std::shared_ptr<F>& DefaultInstance() {
    static std::shared_ptr<F> instance;
    return instance;
}
template <typename F>
F& Default() {
    auto& instance = DefaultInstance<F>();
    if (!instance) instance = New<F>();
    return *instance;
}
// "Set frmX = Nothing": the next use makes a fresh default instance.
template <typename F>
void ReleaseDefault() {
    auto& instance = DefaultInstance<F>();
    if (instance && instance->Loaded()) instance->Unload();
    instance.reset();
}

}  // namespace orvo::forms
