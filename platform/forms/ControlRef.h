// How form code names its controls: members that find the control by name
// (loading the form on first use, as touching a control does) and carry the
// event handlers, connected again to every new instance of the control: after
// each Load of the form, and for each array element loaded at run time.
//
//   Ctl<CommandButton> cmdOK{this, u"cmdOK"};
//   ControlArray<OptionButton> optMode{this, u"optMode"};
//   cmdOK.On(&CommandButton::Click, [this] { Unload(); });
//   optMode.On(&OptionButton::Click, [this](int index) { ... });
#pragma once

#include <functional>
#include <type_traits>
#include <vector>

#include "platform/forms/Form.h"

namespace orvo::forms {

class ControlRefBase {
public:
    ControlRefBase(Form* form, String name) : form_(form), name_(std::move(name)) { form_->RegisterRef(this); }
    // The form wires only the references that still exist; a short-lived one
    // (a temporary that only adds a handler) leaves its handlers on the controls.
    virtual ~ControlRefBase() { form_->UnregisterRef(this); }
    ControlRefBase(const ControlRefBase&) = delete;
    ControlRefBase& operator=(const ControlRefBase&) = delete;
    const String& Name() const { return name_; }
    // Runtime side: connects the stored handlers to a new instance of the control.
    void Wire(Control& control) {
        for (auto& w : wirers_) w(control);
    }

protected:
    void AddWirer(std::function<void(Control&)> wirer) {
        // Live instances get it now, later ones when they are made.
        if (form_->Loaded())
            for (int index : form_->Indexes(name_)) wirer(form_->GetControl(name_, index));
        wirers_.push_back(std::move(wirer));
    }
    Form* form_;
    String name_;

private:
    std::vector<std::function<void(Control&)>> wirers_;
};

template <typename T>
class Ctl : public ControlRefBase {
public:
    using ControlRefBase::ControlRefBase;
    T* operator->() const { return &form_->Get<T>(name_); }
    T& operator*() const { return form_->Get<T>(name_); }
    T& Get() const { return form_->Get<T>(name_); }

    // Handler with the event's own arguments.
    template <typename C, typename... Args, typename H>
    void On(Event<Args...> C::*event, H handler) {
        static_assert(std::is_base_of_v<C, T>);
        AddWirer(
            [event, handler](Control& c) { (static_cast<T&>(c).*event) += [handler](Args... a) { handler(a...); }; });
    }
};

template <typename T>
class ControlArray : public ControlRefBase {
public:
    using ControlRefBase::ControlRefBase;
    T& operator()(int index) const { return form_->Get<T>(name_, index); }
    bool Exists(int index) const { return form_->Find(name_, index) != nullptr; }
    T& Load(int index) { return static_cast<T&>(form_->LoadControl(name_, index)); }
    void Unload(int index) { form_->UnloadControl(name_, index); }
    std::vector<int> Indexes() const {
        form_->Load();
        return form_->Indexes(name_);
    }
    int Count() const { return int(Indexes().size()); }
    int LBound() const {
        auto v = Indexes();
        if (v.empty()) Raise(errSubscript, name_);
        return v.front();
    }
    int UBound() const {
        auto v = Indexes();
        if (v.empty()) Raise(errSubscript, name_);
        return v.back();
    }

    // One handler for the whole array, receiving the element's Index first.
    template <typename C, typename... Args, typename H>
    void On(Event<Args...> C::*event, H handler) {
        static_assert(std::is_base_of_v<C, T>);
        AddWirer([event, handler](Control& c) {
            int index = c.Index();
            (static_cast<T&>(c).*event) += [handler, index](Args... a) { handler(index, a...); };
        });
    }
};

}  // namespace orvo::forms
