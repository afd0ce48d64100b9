// The viewer window's localizer popup menu on the form: mnuLocalizerM with
// the item array mnuLocalizer (10 the large window, 20 all lines, 30 the
// current line with the series outline, 100 on the localizers of the active
// image). The items from 100 on, the check marks and the choice of a
// localizer for a series are the window's overlay-text part's
// (ViewerTopText); this file adds the form's rows and the large window.
#pragma once

#include <cstdint>
#include <functional>

#include "orvoview/viewer/engine/ViewerTopTextParts.h"
#include "platform/forms/Form.h"

namespace orvoview::viewer {

constexpr int32_t kLocMenuLargeWindow = 10;

// The menu's design rows (captions are text ids, localised with the form).
void AddLocalizerMenuDesign(orvo::forms::FormDesign& design);

// mnuLocalizer of a loaded form behind the overlay-text part's interface.
class FormLocalizerMenu final : public ILocalizerMenu {
public:
    explicit FormLocalizerMenu(orvo::forms::Form& form) : form_(form) {}
    int32_t Count() override;
    void Load(int32_t index) override;
    void Unload(int32_t index) override;
    void SetCaption(int32_t index, const String& caption) override;
    void SetTag(int32_t index, const String& tag) override;
    void SetVisible(int32_t index, bool visible) override;
    void SetChecked(int32_t index, bool checked) override;
    void Popup() override;

private:
    orvo::forms::Form& form_;
};

// The Click handler of mnuLocalizer.
struct LocalizerMenuHost {
    std::function<bool()> largeWindowOpen;  // the scout's SecondView
    std::function<void()> openLargeWindow;  // a new floating window (OpenScoutWindow)
    // The overlay-text part's handler: lines, series choice, then the redraw
    // that also fills a newly opened window.
    std::function<void(int32_t item, const String& tag)> linesClick;
};
void LocalizerMenuClick(const LocalizerMenuHost& host, int32_t item, const String& tag);

}  // namespace orvoview::viewer
