// An ActiveX control on a form (the imaging control "Kivra.ImageCtrl" and
// other COM controls): made by ProgID, sited through ControlSite in the
// control's own host widget, reached by name through IDispatch, its events
// delivered to form handlers as ObjectEvent(dispid, arguments). The form's
// extender properties (Left, Top, Width, Height, Visible, Tag, Index, Name,
// Move, ZOrder, SetFocus, hWnd) are the Control base's; other design
// properties go to the control by name.
#pragma once

#include <initializer_list>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/com/comptr.h"
#include "platform/com/oaidl.h"
#include "platform/com/ocidl.h"
#include "platform/com/variant.h"
#include "platform/forms/Control.h"

namespace orvo::forms {

class ControlSite;

class OleControl : public Control {
public:
    // progId may be left empty and given by the "ProgID" design property instead;
    // typeName is what TypeName answers ("VImage"); empty: the ProgID's last part.
    explicit OleControl(String progId = {}, String typeName = {});
    ~OleControl() override;
    String TypeName() const override;

    const String& ProgID() const { return progId_; }
    // Creates the control (if not yet made); error 429 when it cannot be made.
    void ProgID(const String& progId);
    // The control's own IDispatch (the runtime's Object property); null before creation.
    IDispatch* Object() const { return object_.Get(); }
    HWND ControlWindow() const;

    // Late binding; a failure raises the control's error (its description and number).
    com::Variant Get(const char16_t* name);
    DISPID MemberId(const char16_t* name);  // DISPID_UNKNOWN when absent; makes the control first
    void Put(const char16_t* name, com::Variant value);
    com::Variant Call(const char16_t* name, std::initializer_list<com::Variant> args = {});
    com::Variant Call(const char16_t* name, const std::vector<com::Variant>& args);
    com::Variant CallById(DISPID id, WORD flags, std::initializer_list<com::Variant> args = {});
    com::Variant CallById(DISPID id, WORD flags, const std::vector<com::Variant>& args);

    // Drawn afresh whenever the control may have changed: a call other than a
    // property read went to it, or a message other than painting reached its
    // window (the control fires its events inside one or the other). Equal
    // readings mean it is as it was.
    uint64_t ChangeSerial() const;
    // Call, and whether nothing but the call itself changed anything anywhere
    // meanwhile (no event, no message, no other call): what a caller knew of
    // the control and the call leaves alone still holds.
    bool CallAlone(const char16_t* name, std::initializer_list<com::Variant> args = {});
    bool PutAlone(const char16_t* name, com::Variant value);

    // Every event the control fires: dispid and its arguments as the control passed
    // them (reversed order, by-reference ones writable).
    Event<DISPID, DISPPARAMS&> ObjectEvent;

    void SetProperty(const String& name, const forms::Value& value) override;
    forms::Value GetProperty(const String& name) const override;

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void Resized() override;
    bool ClickOnMouseUp() const override { return false; }

private:
    class Sink;
    void Create();
    void SiteIt();
    DISPID IdOf(const char16_t* name);  // raises errNoSuchMember when absent
    com::Variant Invoke(DISPID id, WORD flags, const com::Variant* args, size_t count);
    String progId_;
    String typeName_;
    com::ComPtr<IDispatch> object_;
    ControlSite* site_ = nullptr;
    int sitedWidth_ = -1, sitedHeight_ = -1;  // the host size the control was last placed at
    Sink* sink_ = nullptr;
    uint64_t changed_;          // this object's calls (see ChangeSerial)
    HWND siteWindow_ = 0;       // the window the control's own window lives in
    uint64_t siteChanged_ = 0;  // its change number, kept by the window
    com::ComPtr<IConnectionPoint> point_;
    DWORD cookie_ = 0;
    // Member ids by name: the object never changes once made, and hosts call
    // the same few members by name over and over (found without a copy of the name).
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::u16string_view name) const { return std::hash<std::u16string_view>{}(name); }
    };
    std::unordered_map<String, DISPID, NameHash, std::equal_to<>> ids_;
    // The last few names asked for, by the address the caller keeps them at
    // (mostly literals); the text is compared too, so a reused buffer holding
    // another name is never taken for the one before.
    struct RecentId {
        const char16_t* at = nullptr;
        const String* name = nullptr;  // the key in ids_, which never moves
        DISPID id = 0;
    };
    RecentId recent_[32];
};

}  // namespace orvo::forms
