/*
 * Builds the localizer popup as a hidden top menu with an item array, and reaches that array on a
 * loaded form by name and index. Later items are loaded into the same array, so they share its
 * name and differ by index. A click may open the large window and is then passed on to the lines
 * handler.
 */
#include "orvoview/viewer/form/LocalizerMenu.h"

#include "platform/forms/Menu.h"

namespace orvoview::viewer {

using namespace orvo::forms;

namespace {
constexpr const char16_t* kItems = u"mnuLocalizer";
}

void AddLocalizerMenuDesign(FormDesign& design) {
    auto item = [](int index, const char16_t* caption) {
        return ControlDesign{kItems, &Make<Menu>, index, 0, 0, 0, 0, {{u"Caption", caption}}, u"mnuLocalizerM"};
    };
    // A popup only: the top menu stays off the menu bar.
    design.controls.push_back(
        {u"mnuLocalizerM", &Make<Menu>, -1, 0, 0, 0, 0, {{u"Caption", u"mnuLocalizerM"}, {u"Visible", false}}, u""});
    design.controls.push_back(item(kLocMenuLargeWindow, u"#4819"));
    design.controls.push_back(item(15, u"-"));
    design.controls.push_back(item(20, u"#4820"));
    design.controls.push_back(item(30, u"#4821"));
    // This separator has the last index below 100, where the localizer items begin.
    design.controls.push_back(item(99, u"-"));
}

// Separators count too: the design alone gives five.
int32_t FormLocalizerMenu::Count() { return int32_t(form_.Indexes(kItems).size()); }
void FormLocalizerMenu::Load(int32_t index) { form_.LoadControl(kItems, index); }
void FormLocalizerMenu::Unload(int32_t index) { form_.UnloadControl(kItems, index); }
void FormLocalizerMenu::SetCaption(int32_t index, const String& caption) {
    form_.Get<Menu>(kItems, index).Caption(caption);
}
void FormLocalizerMenu::SetTag(int32_t index, const String& tag) { form_.Get<Menu>(kItems, index).Tag(tag); }
void FormLocalizerMenu::SetVisible(int32_t index, bool visible) { form_.Get<Menu>(kItems, index).Visible(visible); }
void FormLocalizerMenu::SetChecked(int32_t index, bool checked) { form_.Get<Menu>(kItems, index).Checked(checked); }
// With this flag the items answer the right mouse button as well as the left.
void FormLocalizerMenu::Popup() { form_.PopupMenu(form_.Get<Menu>(u"mnuLocalizerM"), vbPopupMenuRightButton); }

void LocalizerMenuClick(const LocalizerMenuHost& host, int32_t item, const String& tag) {
    // One floating window per viewer: a second choice while it is open opens nothing.
    if (item == kLocMenuLargeWindow && host.openLargeWindow && !(host.largeWindowOpen && host.largeWindowOpen()))
        host.openLargeWindow();
    // Runs for every item and after the opening above, since its redraw also fills a new large
    // window.
    if (host.linesClick) host.linesClick(item, tag);
}

}  // namespace orvoview::viewer
