// The tool owner's objects: both layers, ids, selection, finding and drawing order.
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "kivra/overlay/CDrawObj.h"
#include "kivra/overlay/CMeasureHolder.h"
#include "kivra/overlay/FinishedPart.h"
#include "kivra/overlay/CPositionHolder.h"
#include "kivra/overlay/CToolOwner.h"
#include "kivra/overlay/PositionMarkInfo.h"
#include "platform/win32/winuser.h"

namespace {

// Keeps the owner's objects in two ordered lists, layer0_ and layer1_, together with a selection
// list of pointers into them and three id counters. AddObject places an object, links it to the
// owner and gives it an id; from then on the layer owns it until DeleteObject destroys it or
// DetachObject lets it go. List order is drawing order, so hit tests walk layer0_ from its end and
// the Move methods only rearrange that list. Removal takes an object out of its layer first, then
// out of the selection, and deletes it last. The End methods close an interactive move, scale or
// creation by setting the dirty flag and firing the matching event.
CObjStatusHolder* StatusOf(CDrawObj* o) { return dynamic_cast<CObjStatusHolder*>(o); }

// Accepts null, which MoveToBack relies on when the layer is left empty.
bool IsRoi(CDrawObj* o) { return o && o->GetType() == plkToolRoi; }

}  // namespace

// The returned address also tells the caller which layer it is, by comparison with &layer0_; null
// means that neither layer holds the object.
CToolOwner::ObjectList* CToolOwner::LayerOf(CDrawObj* object) {
    if (!object) return nullptr;
    if (std::find(layer0_.begin(), layer0_.end(), object) != layer0_.end()) return &layer0_;
    if (std::find(layer1_.begin(), layer1_.end(), object) != layer1_.end()) return &layer1_;
    return nullptr;
}

void CToolOwner::ResetIds() {
    // Each counter holds the last id given out, not the next one: AddObject increments before use,
    // so the first plain object gets 1 and the first label kFirstLabelId + 1.
    lastObjectId_ = 0;
    lastScoutId_ = kFirstScoutId;
    lastLabelId_ = kFirstLabelId;
}

void CToolOwner::NoteObjectId(int32_t id, bool isLabel, int layer) {
    // Being a label outranks the layer: a label in layer 1 still counts with the labels.
    int32_t& counter = isLabel ? lastLabelId_ : layer > 0 ? lastScoutId_ : lastObjectId_;
    if (counter < id) counter = id;
}

void CToolOwner::AddObject(CDrawObj* object, bool notify, int layer) {
    // Adding an object a second time does nothing, which keeps the rule that a layer holds an
    // object once.
    if (!object || LayerOf(object)) return;
    if (layer == -1) layer = objectLayer_;
    int placed;
    // A ROI goes to the front of layer 0 whatever layer was asked for, so it is drawn beneath the
    // others and hit last.
    if (IsRoi(object)) {
        layer0_.push_front(object);
        placed = 0;
    } else if (object->IsLabel() && LayerOf(object->GetOwnerObject())) {
        // A label follows its owner object's layer and ignores the layer argument; if its owner is
        // in neither layer, the argument decides below.
        placed = LayerOf(object->GetOwnerObject()) == &layer0_ ? 0 : 1;
        (placed == 0 ? layer0_ : layer1_).push_back(object);
    } else {
        placed = layer == 0 ? 0 : 1;
        (placed == 0 ? layer0_ : layer1_).push_back(object);
    }
    object->KnowPosition();
    // The owner link is the position part's.
    if (CToolOwnerHolder* holder = object->GetPosition()) holder->SetOwner(this);
    if (object->HasMeasure())
        if (auto* m = FinishedPart<CMeasureHolder>(object)) m->SetCalibration(&calibration_);
    int32_t& counter = object->IsLabel() ? lastLabelId_ : placed == 1 ? lastScoutId_ : lastObjectId_;
    if (object->GetId() != 0) {
        // An object that brings its own id pushes the counter up, never down: with the counter at
        // 7, id 12 makes the next new object 13, while id 3 changes nothing.
        if (counter < object->GetId()) counter = object->GetId();
    } else {
        object->SetId(++counter);
    }
    if (notify && !IsRoi(object)) FireNewObject(object->GetId());
}

// Unlinks the object without deleting it, so the caller must then delete it. Null means neither
// layer held it, and the callers stop there.
CToolOwner::ObjectList* CToolOwner::TakeFromLayer(CDrawObj* object) {
    if (!object) return nullptr;
    // A layer holds an object once (AddObject sees to it): the first match is
    // the only one, and deleting a whole layer from its front stays linear.
    // One walk finds both the layer and the place in it.
    for (ObjectList* l : {&layer0_, &layer1_}) {
        auto at = std::find(l->begin(), l->end(), object);
        if (at == l->end()) continue;
        l->erase(at);
        return l;
    }
    return nullptr;
}

// Used by DeleteObject for the other half of a label pair; it fires nothing and leaves the id
// counters alone. An object outside both layers is left undeleted.
bool CToolOwner::DeleteWithoutEvents(CDrawObj* object) {
    if (!TakeFromLayer(object)) return false;
    UnselectObject(object, false);
    delete object;
    return true;
}

// Returns how many objects layer 0 still holds, whichever layer the object came from. The caller's
// pointer is set to null only if the object was held and deleted.
int CToolOwner::DeleteObject(CDrawObj*& object, bool notify) {
    CDrawObj* o = object;
    if (!TakeFromLayer(o)) return int(layer0_.size());
    UnselectObject(o, notify);
    if (CDrawObj* owner = o->GetOwnerObject()) {
        owner->RemoveLabel();
        // Deleting the label of a position mark deletes the mark too; any other owner merely loses
        // its label.
        if (owner->GetType() == plkToolPosition) {
            // A position mark goes with its label.
            o->SetOwnerObject(nullptr);
            owner->RemoveLabel();
            DeleteWithoutEvents(owner);
        }
    }
    int32_t labelId = 0;
    if (CDrawObj* label = o->GetLabel()) {
        if (o->GetType() == plkToolPosition) label->SetOwnerObject(nullptr);
        labelId = label->GetId();
        o->RemoveLabel();
        // The label must not point back at the object being deleted.
        if (label->GetOwnerObject() == o) label->SetOwnerObject(nullptr);
        // A label outside both layers is not ours to delete.
        DeleteWithoutEvents(label);
    }
    int32_t id = o->GetId();
    // The event fires while the object still exists but is already out of its layer, so FindObject
    // no longer returns it to a handler.
    if (notify && !IsRoi(o)) FireDeleteObject(id);
    // Only the newest id is handed back: deleting 7 with the counter at 7 lets the next object be
    // 7 again, while deleting 5 leaves a gap.
    if (id == lastObjectId_) --lastObjectId_;
    if (labelId != 0 && labelId == lastLabelId_) --lastLabelId_;
    delete o;
    object = nullptr;
    // An empty layer 0 starts its own count again; the localizer and label counts
    // only once layer 1 is empty too, or a new localizer line would reuse an id.
    if (layer0_.empty()) {
        lastObjectId_ = 0;
        if (layer1_.empty()) ResetIds();
    }
    return int(layer0_.size());
}

void CToolOwner::DeleteAllObjects(int layer) {
    if (layer == 0 || layer == -1)
        while (!layer0_.empty()) {
            // The front is read afresh each round because DeleteObject may also remove a label or
            // a position mark, which would invalidate a kept iterator.
            CDrawObj* o = layer0_.front();
            DeleteObject(o, false);
        }
    if (layer == 1 || layer == -1)
        while (!layer1_.empty()) {
            CDrawObj* o = layer1_.front();
            DeleteObject(o, false);
        }
    if (layer0_.empty() && layer1_.empty()) ResetIds();
}

// Works on layer 0 only and does not delete: the object passes to the caller, and no event is
// fired.
void CToolOwner::DetachObject(CDrawObj* object) {
    auto it = std::find(layer0_.begin(), layer0_.end(), object);
    if (it == layer0_.end()) return;
    layer0_.erase(it);
    UnselectObject(object, false);
    Invalidate(false);
}

bool CToolOwner::IsSelected(CDrawObj* object) const {
    return std::find(selection_.begin(), selection_.end(), object) != selection_.end();
}

void CToolOwner::SelectObject(CDrawObj* object, bool add) {
    if (!add) {
        for (CDrawObj* o : selection_)
            if (CObjStatusHolder* s = StatusOf(o)) s->SetSelected(false);
        selection_.clear();
        Invalidate(false);
    }
    // After a clear the object always counts as new here; with add set, one that is already
    // selected is not listed twice.
    if (object && !IsSelected(object)) {
        selection_.push_back(object);
        CObjStatusHolder* s = StatusOf(object);
        if (s) s->SetSelected(true);
        object->Invalidate();
        // An object still being created, or a ROI, becomes selected without a selection event.
        if ((s && s->IsBeingCreated()) || IsRoi(object)) return;
    }
    FireChangeSelection();
}

void CToolOwner::UnselectObject(CDrawObj* object, bool notify) {
    if (!object || !IsSelected(object)) return;
    selection_.remove(object);
    if (CObjStatusHolder* s = StatusOf(object)) s->SetSelected(false);
    object->Invalidate();
    // A selected label leaves the selection along with its object, and one event covers both.
    if (CDrawObj* label = object->GetLabel(); label && IsSelected(label)) {
        selection_.remove(label);
        if (CObjStatusHolder* s = StatusOf(label)) s->SetSelected(false);
        label->Invalidate();
    }
    if (notify && !IsRoi(object)) FireChangeSelection();
}

void CToolOwner::SelectInRect(const RECT& r, bool add) {
    if (!add) SelectObject(nullptr, false);
    // The loop walks a copy of the layer, so a change to layer0_ while selection events fire
    // cannot invalidate the iteration.
    for (CDrawObj* o : ObjectList(layer0_)) {
        if (IsRoi(o)) continue;
        auto* pos = dynamic_cast<CPositionHolder*>(o);
        if (pos && pos->Intersects(r)) SelectObject(o, true);
    }
}

void CToolOwner::EndMove(bool singleOnly) {
    if (selection_.empty()) return;
    if (selection_.size() >= 2) {
        SetDirty(true);
        // Two or more objects give one event for the whole selection; a lone one is reported by
        // its id, and not at all when singleOnly is set.
        FireMoveSelection();
    } else if (!singleOnly) {
        CDrawObj* o = selection_.front();
        SetDirty(true);
        FireMoveObject(o->GetId());
        if (CObjStatusHolder* s = StatusOf(o)) s->SetMoving(false);
    }
}

void CToolOwner::EndScale(bool singleOnly) {
    if (selection_.empty()) return;
    if (selection_.size() >= 2) {
        SetDirty(true);
        FireScaleSelection();
    } else if (!singleOnly) {
        CDrawObj* o = selection_.front();
        CObjStatusHolder* s = StatusOf(o);
        SetDirty(true);
        // An object still being created fires no scale event; EndNewObject announces it once it is
        // finished.
        if (!s || !s->IsBeingCreated()) FireScaleObject(o->GetId());
        if (s) s->SetScaling(false);
    }
}

void CToolOwner::EndNewObject(bool cancelled) {
    if (cancelled || layer0_.empty()) return;
    // AddObject appends new objects, so the one just drawn is the last in layer 0.
    CDrawObj* o = layer0_.back();
    SetDirty(true);
    CObjStatusHolder* s = StatusOf(o);
    // Cleared before the event, so a handler sees a finished object.
    if (s) s->SetBeingCreated(false);
    if (s && s->IsProbe()) FireProbeCreated(o->GetId());
    else FireNewObject(o->GetId());
}

void CToolOwner::InvalidateObject(CPositionHolder* object) {
    HWND w = GetHwnd();
    if (!w || !object) return;
    auto* obj = dynamic_cast<CDrawObj*>(object);
    RECT r;
    object->GetBounds(r);
    LogicalToDeviceRect(r);
    float penWidth = obj ? float(obj->CPenHolder::GetWidth()) : 1.0f;
    // The margin is added after the conversion and so is in device pixels: a pen of 3 at zoom 1.5
    // gives ceil(4.5) = 5, plus 5 when selected makes 10, otherwise 6.
    int m = int(std::ceil(penWidth * zoom_)) + (object->IsSelected() ? 5 : 1);
    InflateRect(&r, m, m);
    SetUseOffscreen(true);
    // The label's own label (none in practice) is not followed, so links can never loop.
    if (obj && obj->GetLabel()) {
        CDrawObj* label = obj->GetLabel();
        if (auto* lp = dynamic_cast<CPositionHolder*>(label)) {
            RECT lr;
            lp->GetBounds(lr);
            LogicalToDeviceRect(lr);
            int lm = int(std::ceil(float(label->CPenHolder::GetWidth()) * zoom_)) + (lp->IsSelected() ? 5 : 1);
            InflateRect(&lr, lm, lm);
            InvalidateRect(w, &lr, FALSE);
        }
    }
    SetUseOffscreen(true);
    InvalidateRect(w, &r, FALSE);
}

CDrawObj* CToolOwner::FindObjectAt(POINT p) { return FindObjectAtExcept(p, nullptr); }

CDrawObj* CToolOwner::FindObjectAtExcept(POINT p, CDrawObj* except) {
    // Later objects are drawn over earlier ones, so the reverse walk finds the topmost first.
    for (auto it = layer0_.rbegin(); it != layer0_.rend(); ++it) {
        if (*it == except) continue;
        auto* pos = dynamic_cast<CPositionHolder*>(*it);
        if (pos && pos->HitTest(p)) return *it;
    }
    return nullptr;
}

CDrawObj* CToolOwner::FindNextObjectAt(POINT p, CDrawObj* current) {
    if (!current) return FindObjectAt(p);
    auto at = std::find(layer0_.begin(), layer0_.end(), current);
    if (at != layer0_.end()) {
        auto hit = [&p](CDrawObj* o) {
            auto* pos = dynamic_cast<CPositionHolder*>(o);
            return pos && pos->HitTest(p);
        };
        for (auto it = std::next(at); it != layer0_.end(); ++it)
            if (hit(*it)) return *it;
        // The search wraps round and ends with current itself: from B in A, B, C it tries C, A, B,
        // so repeated calls cycle through overlapping objects.
        for (auto it = layer0_.begin(); it != std::next(at); ++it)
            if (hit(*it)) return *it;
    }
    return FindObjectAt(p);
}

CDrawObj* CToolOwner::FindObject(int32_t id, const ObjectList* list) {
    if (list) {
        for (CDrawObj* o : *list)
            if (o->GetId() == id) return o;
        return nullptr;
    }
    // Without a list layer 0 is searched first, so it wins if both layers hold the id.
    for (CDrawObj* o : layer0_)
        if (o->GetId() == id) return o;
    for (CDrawObj* o : layer1_)
        if (o->GetId() == id) return o;
    return nullptr;
}

void CToolOwner::MoveToFront(CDrawObj* o) {
    auto it = std::find(layer0_.begin(), layer0_.end(), o);
    if (it == layer0_.end() || IsRoi(o)) return;
    layer0_.erase(it);
    layer0_.push_back(o);
    Invalidate(false);
}

void CToolOwner::MoveToBack(CDrawObj* o) {
    auto it = std::find(layer0_.begin(), layer0_.end(), o);
    if (it == layer0_.end() || IsRoi(o)) return;
    layer0_.erase(it);
    CDrawObj* first = layer0_.empty() ? nullptr : layer0_.front();
    // A ROI stays first: moving B back in ROI, A, B gives ROI, B, A.
    if (IsRoi(first)) layer0_.insert(std::next(layer0_.begin()), o);
    else layer0_.push_front(o);
    Invalidate(false);
}

void CToolOwner::MoveBackward(CDrawObj* o) {
    auto it = std::find(layer0_.begin(), layer0_.end(), o);
    if (it == layer0_.end() || IsRoi(o) || it == layer0_.begin()) return;
    auto before = std::prev(it);
    // The neighbour is first and may be the ROI; MoveToBack handles both cases, leaving the object
    // just after a ROI or else making it first.
    if (before == layer0_.begin()) {
        MoveToBack(o);
        return;
    }
    if (IsRoi(*before)) return;
    std::iter_swap(before, it);
    Invalidate(false);
}

void CToolOwner::MoveForward(CDrawObj* o) {
    auto it = std::find(layer0_.begin(), layer0_.end(), o);
    if (it == layer0_.end() || IsRoi(o)) return;
    auto after = std::next(it);
    // Already topmost.
    if (after == layer0_.end()) return;
    std::iter_swap(it, after);
    Invalidate(false);
}

int32_t CToolOwner::NextPositionNumber(int32_t style, int32_t size, COLORREF penColor, int32_t penWidth) {
    int32_t best = 0;
    for (CDrawObj* o : layer0_) {
        if (o->GetType() != plkToolPosition) continue;
        auto* mark = dynamic_cast<PositionMarkInfo*>(o);
        auto* pos = dynamic_cast<CPositionHolder*>(o);
        if (!mark || !pos) continue;
        RECT r;
        pos->GetRect(r);
        // Only marks of the same style, size, pen colour and pen width share a numbering; the size
        // must match both width and height.
        if (mark->GetMarkStyle() == style && r.right - r.left == size && r.bottom - r.top == size &&
            o->CPenHolder::GetColor() == penColor && o->CPenHolder::GetWidth() == penWidth)
            best = std::max(best, mark->GetMarkNumber());
    }
    // One past the highest, so gaps are not filled: marks 1, 2 and 5 give 6, and no matching mark
    // gives 1.
    return best + 1;
}
