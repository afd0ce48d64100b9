/*
 * Describes the viewer's popup menus as design data and gives access to their item arrays at run
 * time. For each popup AddPopup appends a hidden top menu and then its items, which share one
 * array name and differ by index. FormMenuArray finds an item by that same name and index. The
 * click handlers choose their command by index too, so an index changed here must also change in
 * its handler.
 */
#include "orvoview/viewer/form/ViewerMenusForm.h"

#include "platform/forms/Menu.h"

namespace orvoview::viewer {

using namespace orvo::forms;

namespace {

// One entry of a popup: index is its place in the control array, not its position in the menu, and
// the caption "-" makes a separator.
struct Item {
    int index;
    const char16_t* caption;
    bool visible = true;
};

// The top menu has index -1, as it belongs to no array, and goes into the list ahead of its items,
// which name it as parent in their last field.
void AddPopup(FormDesign& d, const char16_t* top, const char16_t* items, std::initializer_list<Item> list) {
    // A popup only: the top menu stays off the menu bar.
    d.controls.push_back({top, &Make<Menu>, -1, 0, 0, 0, 0, {{u"Caption", top}, {u"Visible", false}}, u""});
    for (const Item& i : list)
        d.controls.push_back(
            {items, &Make<Menu>, i.index, 0, 0, 0, 0, {{u"Caption", i.caption}, {u"Visible", i.visible}}, top});
}

}  // namespace

void AddViewerMenusDesign(FormDesign& d) {
    // The indexes are those FilterNumber translates, with 65 handled apart for its dialog. Entries
    // from 130 up start hidden, and mnuFilter_Click runs no filter for them.
    AddPopup(d, u"mnuFilterMain", u"mnuFilter",
             {{10, u"Average"},
              {20, u"Blur"},
              {30, u"Blur More"},
              {40, u"-"},
              {45, u"Sharpen Less"},
              {50, u"Sharpen"},
              {60, u"Sharpen More"},
              {65, u"Unsharp Mask..."},
              {70, u"-"},
              {80, u"Median"},
              {90, u"Minimum"},
              {100, u"Maximum"},
              {110, u"-"},
              {120, u"Edge Detection"},
              {130, u"-", false},
              {140, u"Apply Global Processing", false},
              {150, u"#1939", false}});
    AddPopup(d, u"mnuFunctionMain", u"mnuFunction",
             {{10, u"Reload"},
              {11, u"Reload All Images", false},
              {13, u"-", false},
              {15, u"Copy"},
              {20, u"-"},
              {30, u"Convert to Grayscale"},
              {40, u"Convert to True Color"},
              {50, u"-"},
              {60, u"Resample..."},
              {70, u"Crop"},
              {75, u"#4204", false},
              {80, u"-"},
              {90, u"Embed"}});
    // The layout is read from the caption, not the index: "2x3" means 2 columns and 3 rows. An
    // entry without a lowercase x yields no layout, which is how "Setup..." gets to its dialog.
    AddPopup(d, u"mnuXYMain", u"mnuXY",
             {{10, u"1x1"},
              {20, u"1x2"},
              {30, u"2x1"},
              {40, u"2x2"},
              {50, u"2x3"},
              {60, u"3x3"},
              {70, u"3x4"},
              {80, u"4x4"},
              {150, u"-"},
              {160, u"Setup..."},
              {200, u"#5334", false}});
    AddPopup(d, u"mnuMeasureMain", u"mnuMeasure",
             {{10, u"Current Calibration..."}, {20, u"Show Measure Table...", false}, {30, u"Measurement Setup..."}});
    // LoadLabeler counts on exactly these three fixed items (kFixedItems); adding or removing one
    // means changing that constant as well. The labels are loaded from index 100 up.
    AddPopup(d, u"mnuLabelerMain", u"mnuLabeler", {{10, u"Up"}, {20, u"Down"}, {50, u"-"}});
    AddPopup(d, u"mnuSeriesMain", u"mnuSeries", {{0, u"#4796"}});  // the separator and series load at run time
    AddPopup(d, u"mnuLevelWidthMain", u"mnuLevelWidth", {{0, u"#5580"}});
    AddPopup(d, u"mnuReloadAllMain", u"mnuReloadAll",
             {{0, u"Reload Image As"},
              {1, u"-"},
              {10, u"Lossy - Standard"},
              {20, u"Lossy - Faster"},
              {30, u"Lossless"},
              {40, u"Uncompressed"}});
    // The doubled ampersand shows as a single one, since one alone would mark an access key.
    AddPopup(d, u"mnuMontageMain", u"mnuMontage",
             {{10, u"Send Image to Report"},
              {20, u"Apply Processing && Send to Report"},
              {22, u"-"},
              {25, u"Use as Active Processing"},
              {30, u"Apply Active Processing"},
              {40, u"Apply Processing to All Images", false}});
    // The toolbar panel's right-button menu.
    AddPopup(d, u"mnuToolPositionMain", u"mnuToolPosition",
             {{0, u"#4815"},
              {1, u"-"},
              {2, u"#4816"},
              {3, u"Right", false},
              {4, u"#4817"},
              {30, u"-"},
              {40, u"#4818"},
              {50, u"-"},
              {60, u"#4824"}});
}

// The number of existing items, not the highest index: the labeler menu as designed has the
// indexes 10, 20 and 50 and counts 3.
int32_t FormMenuArray::Count() { return int32_t(form_.Indexes(name_).size()); }
void FormMenuArray::Load(int32_t index) { form_.LoadControl(name_, index); }
void FormMenuArray::Unload(int32_t index) { form_.UnloadControl(name_, index); }
// Like the other accessors, looks the item up by name and index at each call, so no reference is
// kept that Unload could leave dangling.
void FormMenuArray::SetCaption(int32_t index, const String& caption) { form_.Get<Menu>(name_, index).Caption(caption); }
String FormMenuArray::Caption(int32_t index) { return form_.Get<Menu>(name_, index).Caption(); }
void FormMenuArray::SetTag(int32_t index, const String& tag) { form_.Get<Menu>(name_, index).Tag(tag); }
String FormMenuArray::Tag(int32_t index) { return form_.Get<Menu>(name_, index).Tag(); }
void FormMenuArray::SetVisible(int32_t index, bool visible) { form_.Get<Menu>(name_, index).Visible(visible); }

}  // namespace orvoview::viewer
