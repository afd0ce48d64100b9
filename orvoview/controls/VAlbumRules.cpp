/*
 * Turns plain input values into the album's decisions, with no window or list involved. Each
 * function works from its arguments alone; the one thing carried between calls is the previous
 * menu, which the caller keeps and passes back.
 */
#include "orvoview/controls/VAlbumRules.h"

#include <algorithm>

namespace orvoview {

AlbumPress AlbumPressKind(int16_t shift, bool allowMultiSelect) {
    // The key state is compared whole, so Shift and Ctrl together (3) make a plain press.
    if (allowMultiSelect && shift == 1) return AlbumPress::Range;
    if (allowMultiSelect && shift == 2) return AlbumPress::Toggle;
    return AlbumPress::Plain;
}

int32_t ChooseFocusAfterDelete(const std::vector<bool>& selected, int32_t focus) {
    const int32_t count = int32_t(selected.size());
    auto sel = [&](int32_t i) { return i >= 1 && i <= count && selected[size_t(i - 1)]; };
    int32_t k = 0;
    for (bool s : selected) k += s ? 1 : 0;
    // With fewer than two selected, the flags are ignored and the focused image is taken as the
    // one going. Of 5 images, focus 3 gives 4 and focus 5 gives 4, in the numbering before the
    // deletion.
    if (k < 2) {
        if (focus < count) return focus + 1 <= count && focus + 1 >= 1 ? focus + 1 : 0;
        return focus >= 2 ? focus - 1 : 0;
    }
    if (k >= count) return 0;
    int32_t chosen = 0;
    // A selected focus looks forward first: with 2 and 3 of 4 selected and focus 2, the answer is
    // 4.
    if (sel(focus)) {
        for (int32_t i = focus + 1; i <= count && !chosen; ++i)
            if (!sel(i)) chosen = i;
    } else if (focus >= 1 && focus <= count) {
        chosen = focus;
    }
    // Nothing is left after it, so look back: with 3 and 4 of 4 selected and focus 3, the answer
    // is 2.
    if (!chosen && focus >= 2)
        for (int32_t i = std::min(focus - 1, count); i >= 1 && !chosen; --i)
            if (!sel(i)) chosen = i;
    return chosen;
}

AlbumMenu PrepareAlbumMenu(const AlbumMenuInput& in, const AlbumMenu& previous) {
    AlbumMenu m;
    auto keep = [&](int i, bool shown) {
        // An earlier state wins over the default, which carries the hiding done below into later
        // calls.
        auto it = previous.find(i);
        m[i].shown = it == previous.end() ? shown : it->second.shown;
    };
    // Shown by design and never touched again unless import mode hides them.
    keep(40, true);
    keep(62, true);
    m[65].shown = true;
    m[80].shown = true;
    m[68].shown = in.showImagesEnabled;
    m[34].shown = !in.readOnly;
    m[35].shown = m[34].shown;  // item 33 is never shown
    m[10].shown = m[30].shown = in.allowMultiSelect;
    m[50].shown = m[53].shown = m[54].shown = !in.readOnly;
    m[55].shown = !in.readOnly || in.importImage;
    m[58].shown = m[60].shown = !in.readOnly;
    const bool e = in.hasImages;
    m[80].enabled = e;
    m[10].enabled = e;
    m[54].enabled = e && (!in.focusSet || in.focusInReport);
    m[55].enabled = m[40].enabled = e;
    m[62].enabled = m[40].enabled;
    if (in.importImage) m[40].shown = m[62].shown = false;
    m[78].shown = e && in.focusIsDicom;
    return m;
}

const std::vector<AlbumMenuDesign>& AlbumMenuItems() {
    static const std::vector<AlbumMenuDesign> items = {
        {10, u"#1207"}, {30, u"-"},           {34, u"#1999"}, {35, u"-"},    {40, u"#1211"}, {50, u"#1212"},
        {53, u"-"},     {54, u"#1782"},       {55, u"#1213"}, {58, u"-"},    {60, u"#1214"}, {62, u"#1215"},
        {65, u"-"},     {68, u"Show Images"}, {78, u"#1664"}, {80, u"#1216"}};
    return items;
}

}  // namespace orvoview
