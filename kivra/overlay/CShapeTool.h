// The creation protocol the shape tools share: the object being created, its
// finish and cancel, and the pen and brush a new shape takes from the owner.
#pragma once

#include "kivra/overlay/CDrawObj.h"
#include "kivra/overlay/CSelectTool.h"
#include "kivra/overlay/CToolBase.h"
#include "kivra/overlay/CToolOwner.h"
#include "kivra/overlay/ToolOf.h"

template <class T>
class CShapeTool : public CToolBase, public ToolOf<T> {
public:
    explicit CShapeTool(CToolOwner* owner) : CToolBase(owner), ToolOf<T>(owner) {}

    void RemoveObject(CDrawObj* object, bool notify) override {
        this->Remove(dynamic_cast<T*>(object));
        if (object && static_cast<CDrawObj*>(this->current_) == object) this->current_ = nullptr;
        GetOwner()->DeleteObject(object, notify);
    }
    void Cancel() override {
        CancelCreation();
        CToolBase::Cancel();
    }
    bool IsCreating() { return Current() != nullptr; }
    // The object being created, forgotten when the owner no longer holds it
    // (an image load deletes every object without asking the tools).
    T* Current() {
        T* o = this->current_;
        if (!o) return nullptr;
        auto held = [o](const CToolOwner::ObjectList& layer) {
            for (CDrawObj* x : layer)
                if (x == static_cast<CDrawObj*>(o)) return true;
            return false;
        };
        if (held(GetOwner()->GetLayer(0)) || held(GetOwner()->GetLayer(1))) return o;
        this->Remove(o);
        this->current_ = nullptr;
        return nullptr;
    }

protected:
    // Deletes the object being created without events.
    void CancelCreation() {
        if (T* o = Current()) {
            RemoveObject(o, false);
            GetOwner()->EndNewObject(true);
            this->current_ = nullptr;
        }
    }
    // Ends the creation: NewObject (ProbeCreated for a probe) through the owner.
    void FinishCreation() {
        T* o = Current();
        if (!o) return;
        o->SetBeingCreated(false);
        GetOwner()->EndNewObject(false);
        this->Remove(o);
        this->current_ = nullptr;
    }
    // Takes a new object as the one being created.
    void BeginCreation(T* o) {
        this->SetCurrent(o);
        this->Add(o);
    }
    // A move during the creation: the select tool drags the handle.
    void PassMoveToSelectTool(UINT flags, POINT p) {
        if (CSelectTool* s = SelectToolOf(GetOwner())) s->OnMouseMove(flags, p);
    }
    void HandOverToSelectTool(int32_t handle, POINT lastLogical) {
        Drag().selectMode = kSelectSize;
        Drag().dragHandle = handle;
        Drag().lastLogical = lastLogical;
    }
    // Creator link, being-created bit, the owner's pen; area shapes also its brush.
    void StyleNew(T* o, bool area) {
        CToolOwner* owner = GetOwner();
        o->SetTool(this);
        o->SetBeingCreated(true);
        o->CPenHolder::SetColor(owner->GetForeColor());
        o->CPenHolder::SetWidth(owner->GetLineWidth());
        if (area) {
            o->CBrushHolder::SetFilled(owner->GetFilled());
            o->CBrushHolder::SetColor(owner->GetFillColor());
        }
    }
    // Another button: pressing only captures while idle; releasing during a
    // creation acts as the left release.
    void ProtocolButtonDown(int button, UINT flags, POINT p) {
        if (!IsCreating()) CToolBase::OnButtonDown(button, flags, p);
    }
    void ProtocolButtonUp(int button, UINT flags, POINT p) {
        if (IsCreating()) OnLButtonUp(flags, p);
        else CToolBase::OnButtonUp(button, flags, p);
    }
};
