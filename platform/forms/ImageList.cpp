/*
 * Keeps pictures in an ordered collection that can be searched by 1-based index or by key, behind
 * a control whose widget stays hidden. ListImages owns the entries and does the checking;
 * ImageList supplies the name its errors carry and maps property names to its own settings.
 */
#include "platform/forms/ImageList.h"

#include <QWidget>

#include "platform/forms/CommonControlsInternal.h"
#include "platform/forms/core/Conversion.h"

namespace orvo::forms {

// Each entry stores its own index, so this must follow whatever shifts positions, or Remove by key
// would erase the wrong entry.
void ListImages::Renumber() {
    for (size_t i = 0; i < items_.size(); ++i) items_[i]->index_ = long(i) + 1;
}

ListImage& ListImages::Add(long index, const String& key, const forms::Picture& picture) {
    // With three images, 0 to 4 pass: 0 and 4 both append, 2 inserts before the present second.
    if (index < 0 || index > Count() + 1) RaiseControlError(errIndexOutOfBounds, source_);
    if (!key.empty() && IsNumeric(key)) RaiseControlError(errInvalidKey, source_);
    // Only non-empty keys must be unique, so many images may go without one. All checks come
    // before the insert, so a refused image leaves the list as it was.
    for (const auto& item : items_)
        if (!key.empty() && item->key_ == key) RaiseControlError(errKeyNotUnique, source_);
    if (picture.IsEmpty()) RaiseControlError(errInvalidPropertyValue, source_);
    auto image = std::make_unique<ListImage>();
    image->key_ = key;
    image->picture_ = picture;
    // Taken before the move empties the pointer. The image lives on the heap, so the reference
    // outlasts growth of the vector, until the image is removed.
    ListImage& made = *image;
    items_.insert(index == 0 ? items_.end() : items_.begin() + (index - 1), std::move(image));
    Renumber();
    return made;
}

ListImage& ListImages::Item(long index) const {
    if (index < 1 || index > Count()) RaiseControlError(errIndexOutOfBounds, source_);
    return *items_[size_t(index - 1)];
}

ListImage& ListImages::Item(const String& key) const {
    for (const auto& item : items_)
        if (!key.empty() && item->key_ == key) return *item;
    RaiseControlError(errElementNotFound, source_);
}

void ListImages::Remove(long index) {
    // Called only for its range check, which must come before the iterator arithmetic below.
    Item(index);
    items_.erase(items_.begin() + (index - 1));
    Renumber();
}

void ListImages::Remove(const String& key) { Remove(Item(key).Index()); }

void ListImages::Clear() { items_.clear(); }

QWidget* ImageList::CreateWidget(QWidget* parent) {
    images_.source_ = Name();
    // Never shown: the list only keeps pictures for other controls.
    auto* w = new QWidget(parent);
    w->setVisible(false);
    return w;
}

void ImageList::SetProperty(const String& name, const forms::Value& v) {
    if (SameName(name, u"ImageWidth")) ImageWidth(int(v.AsLong()));
    else if (SameName(name, u"ImageHeight")) ImageHeight(int(v.AsLong()));
    else if (SameName(name, u"MaskColor")) MaskColor(OLE_COLOR(v.AsLong()));
    else if (SameName(name, u"UseMaskColor")) UseMaskColor(v.AsBool());
    else Control::SetProperty(name, v);
}

forms::Value ImageList::GetProperty(const String& name) const {
    if (SameName(name, u"ImageWidth")) return width_;
    if (SameName(name, u"ImageHeight")) return height_;
    if (SameName(name, u"MaskColor")) return long(maskColor_);
    if (SameName(name, u"UseMaskColor")) return useMask_;
    return Control::GetProperty(name);
}

}  // namespace orvo::forms
