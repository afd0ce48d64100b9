// The series caption of the viewer's toolbar: "Series" and the series
// menu's caption, cut from the end with "..." when it is too wide.
#pragma once

#include "orvoview/viewer/engine/ViewerServices.h"

namespace orvoview::viewer {

// seriesWord: text 1719 ("Series"). Up to 160 pixels the caption is whole;
// beyond, it is cut until seriesWord, a blank and the head fit 155 pixels.
String SeriesCaptionText(const String& seriesWord, const String& itemCaption, ITextMeasure& measure);

}  // namespace orvoview::viewer
