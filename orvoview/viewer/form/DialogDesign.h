// What the viewer's dialogs share in their designs: a fixed dialog form that
// is placed by its owner and stays out of the task bar, and OK and Cancel as
// a control array of two 3-D command buttons (1200 x 375 twips, picture frames),
// the form's Default (Enter) and Cancel (Esc) buttons.
#pragma once

#include <vector>

#include "platform/forms/Form.h"
#include "platform/forms/SSCommand.h"

namespace orvoview::viewer {

inline orvo::forms::FormDesign FixedDialogDesign(const orvo::forms::String& name, double width, double height,
                                                 std::vector<orvo::forms::Property> more = {}) {
    std::vector<orvo::forms::Property> props{{u"BorderStyle", orvo::forms::vbFixedDialog},
                                             {u"MinButton", false},
                                             {u"MaxButton", false},
                                             {u"ShowInTaskbar", false},
                                             {u"StartUpPosition", orvo::forms::vbStartUpManual}};
    props.insert(props.end(), more.begin(), more.end());
    return orvo::forms::FormDesign{name, width, height, std::move(props), {}};
}

struct DialogButton {
    int index;
    double left;
};

inline void AddOkCancel(std::vector<orvo::forms::ControlDesign>& controls, const orvo::forms::String& name, double top,
                        DialogButton ok, DialogButton cancel) {
    using orvo::forms::Make;
    using orvo::forms::SSCommand;
    controls.push_back({name,
                        &Make<SSCommand>,
                        ok.index,
                        ok.left,
                        top,
                        1200,
                        375,
                        {{u"Caption", u"OK"}, {u"PictureFrame", 1L}, {u"Default", true}},
                        {}});
    controls.push_back({name,
                        &Make<SSCommand>,
                        cancel.index,
                        cancel.left,
                        top,
                        1200,
                        375,
                        {{u"Caption", u"Cancel"}, {u"PictureFrame", 2L}, {u"Cancel", true}},
                        {}});
}

}  // namespace orvoview::viewer
