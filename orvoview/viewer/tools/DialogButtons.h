// The viewer dialogs' OK and Cancel buttons: a control array of two 3-D
// command buttons, 1200 x 375 twips, with their picture frames.
#pragma once

#include <vector>

#include "platform/forms/Form.h"
#include "platform/forms/SSCommand.h"

namespace orvoview::viewer {

struct DialogButton {
    int index;
    double left;
};

inline void AddOkCancel(std::vector<orvo::forms::ControlDesign>& controls, const orvo::forms::String& name, double top,
                        DialogButton ok, DialogButton cancel) {
    using orvo::forms::Make;
    using orvo::forms::SSCommand;
    controls.push_back(
        {name, &Make<SSCommand>, ok.index, ok.left, top, 1200, 375, {{u"Caption", u"OK"}, {u"PictureFrame", 1L}}, {}});
    controls.push_back({name,
                        &Make<SSCommand>,
                        cancel.index,
                        cancel.left,
                        top,
                        1200,
                        375,
                        {{u"Caption", u"Cancel"}, {u"PictureFrame", 2L}},
                        {}});
}

}  // namespace orvoview::viewer
