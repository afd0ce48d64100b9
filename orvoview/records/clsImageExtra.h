// DICOM geometry of one image, as the localizer calculation takes it.
#pragma once

#include <cstdint>
#include "platform/forms/core/Err.h"

namespace orvoview {

using orvo::forms::String;

struct clsImageExtra {
    bool IsLoad = false;
    int16_t Localizer = 0;  // > 0: a localizer (scout) image
    String FrameOfReferenceUID;
    String ImageOrientation;  // six numbers separated by "\": row then column cosines
    String ImagePosition;     // three numbers separated by "\"
    String PixelSpacing;      // two numbers separated by "\"
    String RefImagesUids;
};

}  // namespace orvoview
