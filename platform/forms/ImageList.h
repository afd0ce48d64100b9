// The common controls' image list: pictures kept in a 1-based, keyed
// collection (ListImages) for list views and tab strips. It shows nothing.
// Errors: 35600 bad index, 35601 key not found, 35602 duplicate key,
// 35603 a key that is a number; 380 for an empty picture.
#pragma once

#include <memory>
#include <vector>

#include "platform/forms/Control.h"
#include "platform/forms/Picture.h"

namespace orvo::forms {

class ListImage {
public:
    long Index() const { return index_; }
    const String& Key() const { return key_; }
    const String& Tag() const { return tag_; }
    void Tag(const String& tag) { tag_ = tag; }
    const forms::Picture& Picture() const { return picture_; }

private:
    friend class ListImages;
    long index_ = 0;
    String key_, tag_;
    forms::Picture picture_;
};

class ListImages {
public:
    // index 0: at the end; otherwise 1 to Count + 1.
    ListImage& Add(long index, const String& key, const forms::Picture& picture);
    ListImage& Add(const String& key, const forms::Picture& picture) { return Add(0, key, picture); }
    ListImage& Item(long index) const;
    ListImage& Item(const String& key) const;
    ListImage& operator()(long index) const { return Item(index); }
    ListImage& operator()(const String& key) const { return Item(key); }
    long Count() const { return long(items_.size()); }
    void Remove(long index);
    void Remove(const String& key);
    void Clear();

private:
    friend class ImageList;
    void Renumber();
    String source_;
    std::vector<std::unique_ptr<ListImage>> items_;
};

class ImageList : public Control {
public:
    String TypeName() const override { return u"ImageList"; }
    forms::ListImages& ListImages() { return images_; }
    const forms::ListImages& ListImages() const { return images_; }
    // Size of the pictures in pixels (0: from the first picture added).
    int ImageWidth() const { return width_; }
    int ImageHeight() const { return height_; }
    void ImageWidth(int w) { width_ = w; }
    void ImageHeight(int h) { height_ = h; }
    OLE_COLOR MaskColor() const { return maskColor_; }
    void MaskColor(OLE_COLOR color) { maskColor_ = color; }
    bool UseMaskColor() const { return useMask_; }
    void UseMaskColor(bool on) { useMask_ = on; }

    void SetProperty(const String& name, const forms::Value& value) override;
    forms::Value GetProperty(const String& name) const override;

protected:
    QWidget* CreateWidget(QWidget* parent) override;

private:
    forms::ListImages images_;
    int width_ = 0, height_ = 0;
    OLE_COLOR maskColor_ = 0xC0C0C0;
    bool useMask_ = true;
};

}  // namespace orvo::forms
