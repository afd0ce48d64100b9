// The overlay-text layout file "toptext.xml" of the CD folder: per modality,
// the texts the views draw in the corners and edge centres, with their font.
// The modality is compared as a value, never spliced into a query.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/forms/core/Err.h"

namespace orvoview {

using orvo::forms::String;

struct TopTextLine {
    String rsTag;            // "&H" + the dcmtag text, or a built-in field's key
    int32_t rsSection = 0;   // place 0..7 (top left, top right, ... right centre)
    int32_t rsPosition = 0;  // line within the place
    String rsCaption;
    bool rsOrvoField = false;
};

// What the exam window keeps and copies into every view's layout collection.
struct TopTextLayout {
    String rsFontName;  // empty: the layout sets no font
    float rsFontSize = 0;
    bool rsBold = false;
    bool rsItalic = false;
    int32_t rsCharset = 0;
    int32_t rsFontColor = 0;
    int32_t rsShadowColor = 0;
    int32_t ID = 0;  // change stamp: the tick count when read
    std::vector<TopTextLine> Lines;

    // No lines and no font name; the other font settings and ID stay.
    void Clear() {
        Lines.clear();
        rsFontName.clear();
    }
};

// "toptext.xml" in the exam list's folder (trimmed, separator added).
String TopTextFileName(const String& folder);

// Empties the layout, then reads the one for sModality (else "ANY") from the
// file. A missing file or a foreign root reads nothing; any failure stops
// the reading, keeps what was read and is logged as "LoadTopText".
void LoadTopText(const String& fileName, const String& sModality, TopTextLayout& layout);

// "#RRGGBB" (shorter texts padded on the left) or a number ("&H" for hex);
// white, logged as "GetRGB", when it cannot be read.
int32_t GetRGB(const String& text);

}  // namespace orvoview
