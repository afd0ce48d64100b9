/*
 * Keeps shared protocols in insertion order and finds them by position or by a key worked out from
 * ProtocolID at each search. Changing the ID of a held protocol therefore changes its key at once.
 */
#include "orvoview/viewer/engine/clsProtocols.h"

#include "platform/forms/core/Conversion.h"

namespace orvoview::viewer {

using orvo::forms::CStr;
using orvo::forms::Raise;

// The reference must not be null. A duplicate raises before anything is stored, so the caller then
// still holds its protocol.
void clsProtocols::Add(ProtocolPtr& objNewMember) {
    const String key = CStr(long(objNewMember->ProtocolID));
    for (const ProtocolPtr& p : items_)
        if (CStr(long(p->ProtocolID)) == key) Raise(orvo::forms::errDuplicateKey);
    items_.push_back(objNewMember);
    objNewMember.reset();
}

// The ID is copied too, so cloning a protocol that is already in this list raises the duplicate
// key error.
void clsProtocols::Clone(const clsProtocol& from) {
    auto p = std::make_shared<clsProtocol>();
    p->ProtocolID = from.ProtocolID;
    p->ProtocolName = from.ProtocolName;
    p->x = from.x;
    p->Y = from.Y;
    p->DTool = from.DTool;
    p->zoom = from.zoom;
    p->ww = from.ww;
    p->wc = from.wc;
    p->TopText = from.TopText;
    p->Sharpness = from.Sharpness;
    p->FPS = from.FPS;
    p->Selection = from.Selection;
    p->Toolbar = from.Toolbar;
    p->ReferenceLine = from.ReferenceLine;
    p->SetXml(from.xml());
    Add(p);
}

ProtocolPtr clsProtocols::Item(int32_t position) const {
    if (position < 1 || position > Count()) Raise(orvo::forms::errSubscript);
    return items_[size_t(position - 1)];
}

ProtocolPtr clsProtocols::Item(const String& key) const {
    // The text must match exactly: "7" finds ID 7, "07" does not.
    for (const ProtocolPtr& p : items_)
        if (CStr(long(p->ProtocolID)) == key) return p;
    Raise(orvo::forms::errInvalidCall);
}

void clsProtocols::Remove(int32_t position) {
    if (position < 1 || position > Count()) Raise(orvo::forms::errSubscript);
    items_.erase(items_.begin() + (position - 1));
}

}  // namespace orvoview::viewer
