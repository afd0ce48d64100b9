/*
 * Holds overlay records in order, with optional keys, next to the layout's font settings. Each
 * record sits behind its own pointer, so a reference from Add or Item survives growth of the list
 * and ends when the record is removed.
 */
#include "orvoview/viewer/engine/clsTTRecordColl.h"

namespace orvoview::viewer {

using orvo::forms::Raise;

clsTTRecordset& clsTTRecordColl::Add(const String& rsTag, int32_t rsSection, int32_t rsPosition,
                                     const String& rsCaption, bool rsOrvoField, const String& sKey) {
    // Only a non-empty key is checked, so there may be many records without one.
    if (!sKey.empty())
        for (const Keyed& k : records_)
            if (k.key == sKey) Raise(orvo::forms::errDuplicateKey);
    auto r = std::make_shared<clsTTRecordset>(clsTTRecordset{rsTag, rsSection, rsPosition, rsCaption, rsOrvoField});
    records_.push_back({r, sKey});
    return *r;
}

void clsTTRecordColl::AddColl(const clsTTRecordColl& other) {
    // Without this test Clear would empty the source before it is copied.
    if (&other == this) return;  // a copy of itself is itself
    Clear();
    for (const Keyed& k : other.records_)
        Add(k.record->rsTag, k.record->rsSection, k.record->rsPosition, k.record->rsCaption, k.record->rsOrvoField);
    // The font name has to follow Clear, which empties it.
    rsFontName = other.rsFontName;
    rsFontSize = other.rsFontSize;
    rsBold = other.rsBold;
    rsItalic = other.rsItalic;
    rsCharset = other.rsCharset;
    rsFontColor = other.rsFontColor;
    rsShadowColor = other.rsShadowColor;
    ID = other.ID;
}

int32_t clsTTRecordColl::Find(const String& key) const {
    // An empty key matches nothing, so records without a key are reached by position only. The
    // result counts from 0, unlike the positions of Item.
    for (size_t i = 0; i < records_.size(); ++i)
        if (!key.empty() && records_[i].key == key) return int32_t(i);
    Raise(orvo::forms::errInvalidCall);
}

clsTTRecordset& clsTTRecordColl::Item(int32_t position) {
    if (position < 1 || position > Count()) Raise(orvo::forms::errSubscript);
    return *records_[size_t(position - 1)].record;
}

clsTTRecordset& clsTTRecordColl::Item(const String& key) { return *records_[size_t(Find(key))].record; }

const String& clsTTRecordColl::KeyOf(int32_t position) const {
    if (position < 1 || position > Count()) Raise(orvo::forms::errSubscript);
    return records_[size_t(position - 1)].key;
}

void clsTTRecordColl::Remove(int32_t position) {
    if (position < 1 || position > Count()) Raise(orvo::forms::errSubscript);
    records_.erase(records_.begin() + (position - 1));
}

// Find raises for an absent key before anything is erased.
void clsTTRecordColl::Remove(const String& key) { records_.erase(records_.begin() + Find(key)); }

void clsTTRecordColl::Clear() {
    records_.clear();
    rsFontName.clear();
}

}  // namespace orvoview::viewer
