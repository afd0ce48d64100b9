#include "orvoview/viewer/engine/SeriesCaption.h"

#include "platform/forms/core/Strings.h"

namespace orvoview::viewer {

String SeriesCaptionText(const String& seriesWord, const String& itemCaption, ITextMeasure& measure) {
    if (measure.TextWidth(u"Series " + itemCaption) <= 160) return seriesWord + u" " + itemCaption;
    String head;
    // Ends at the empty head too: a font in which "Series" alone is wider has nothing left to cut.
    for (size_t e = 1; e <= itemCaption.size(); ++e) {
        head = orvo::forms::Trim(itemCaption.substr(0, itemCaption.size() - e));
        if (head.empty() || measure.TextWidth(seriesWord + u" " + head) <= 155) break;
    }
    return seriesWord + u" " + head + u"...";
}

}  // namespace orvoview::viewer
