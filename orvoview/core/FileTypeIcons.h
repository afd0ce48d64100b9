// Small icons for file lists, one per file extension, kept in an image list
// (the hidden form's) under the extension as key.
#pragma once

#include "platform/forms/Picture.h"
#include "platform/forms/core/Err.h"

namespace orvoview {

using orvo::forms::String;

class IconList {
public:
    virtual ~IconList() = default;
    // The 1-based index of the image under key; 0 when there is none.
    virtual long Find(const String& key) = 0;
    // Adds the picture under key and returns its index.
    virtual long Add(const String& key, const orvo::forms::Picture& picture) = 0;
};

// The key of a file name: the text after its last "." (the whole name without one).
String FileTypeKey(const String& fileName);
// The system's small icon for files of that name (the file need not exist).
orvo::forms::Picture SmallFileIcon(const String& fileName);
// The index of the name's icon in list, added on first use.
long FileTypeIconIndex(const String& fileName, IconList& list);

}  // namespace orvoview
