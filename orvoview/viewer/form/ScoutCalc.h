// The localizer calculator as the localizer lines use it: the members of
// Velkor's ScoutCalc, one call each. Image indices are the calculator's: the
// order in which images were added, from 0. A refused call (an index out of
// range, "Invalid withslice index") raises the runtime's error, as a late-bound
// call does. Arrays come back as plain vectors (empty: none).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/forms/core/Err.h"

namespace orvoview::viewer {

using orvo::forms::String;

class IScoutCalc {
public:
    virtual ~IScoutCalc() = default;
    virtual void RemoveImageDataList() = 0;  // every image: the next one added gets index 0
    // isLocalizer: any value other than 0 marks a localizer. Texts are DICOM
    // decimal strings separated by "\"; refImages UIDs separated by "\".
    virtual void AddImageDataList(const String& imageUID, const String& frameUID, const String& seriesUID,
                                  int16_t isLocalizer, const String& position, const String& orientation,
                                  const String& spacing, int32_t width, int32_t height, const String& refImages) = 0;
    virtual void RecalculateImageDataList() = 0;
    virtual std::vector<int32_t> Localizers() = 0;
    virtual int32_t LocalizerCount(int32_t localizer) = 0;
    // Equal lengths: the image's localizers and its position in each one's list.
    virtual void ImageLocalizers(int32_t image, std::vector<int32_t>& localizers, std::vector<int32_t>& positions) = 0;
    // The image of entry `index` of the localizer; line: x0, y0, x1, y1 in the localizer's pixels.
    virtual int32_t GetSingleLine(int32_t localizer, int32_t index, std::vector<int32_t>& line) = 0;
    virtual int32_t ImageSeries(int32_t image) = 0;
    virtual std::vector<int32_t> SeriesMembers(int32_t series) = 0;
    virtual int32_t IndexInLocalizer(int32_t image, int32_t localizer) = 0;  // -1: no line there
    // Where forslice cuts withslice, in withslice's pixels; four zeros without a common frame.
    virtual std::vector<int32_t> GetIntersectionLine(int32_t forslice, int32_t withslice) = 0;
};

// Velkor's ScoutCalc made by its class id and called by member name; null
// when it cannot be made (not registered, fails to load). Every member is a call.
std::shared_ptr<IScoutCalc> CreateDispatchScoutCalc();
// The same, as the viewer keeps it: the answers that stay the same from one
// active image to the next are asked once per calculation (ScoutCalcAnswers).
std::shared_ptr<IScoutCalc> CreateScoutCalc();

}  // namespace orvoview::viewer
