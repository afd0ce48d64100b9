// An overlay-text layout: ordered records (field and place) and one set of
// font settings. Holders keep unshared copies made with AddColl.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/forms/core/Err.h"

namespace orvoview::viewer {

using orvo::forms::String;

struct clsTTRecordset {
    String rsTag;            // "&H" + eight hex digits path, or a built-in field's key
    int32_t rsSection = 0;   // quadrant 0..7
    int32_t rsPosition = 0;  // row within the quadrant
    String rsCaption;
    bool rsOrvoField = false;
};

class clsTTRecordColl {
public:
    String rsFontName;  // empty: the layout sets no font
    float rsFontSize = 0;
    bool rsBold = false;
    bool rsItalic = false;
    int32_t rsCharset = 0;
    int32_t rsFontColor = 0;
    int32_t rsShadowColor = 0;
    int32_t ID = 0;

    // Raises 457 for a key already present.
    clsTTRecordset& Add(const String& rsTag, int32_t rsSection, int32_t rsPosition, const String& rsCaption,
                        bool rsOrvoField, const String& sKey = {});
    // Makes this an unshared copy: records in order without keys, then the font and ID.
    void AddColl(const clsTTRecordColl& other);
    clsTTRecordset& Item(int32_t position);   // raises 9 outside 1..Count
    clsTTRecordset& Item(const String& key);  // raises 5 when absent
    int32_t Count() const { return int32_t(records_.size()); }
    void Remove(int32_t position);
    void Remove(const String& key);
    void Clear();  // no records, no font name; the other font settings and ID stay
    const String& KeyOf(int32_t position) const;

    auto begin() const { return records_.begin(); }
    auto end() const { return records_.end(); }

private:
    struct Keyed {
        std::shared_ptr<clsTTRecordset> record;
        String key;
    };
    int32_t Find(const String& key) const;
    std::vector<Keyed> records_;
};

}  // namespace orvoview::viewer
