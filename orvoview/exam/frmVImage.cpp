/*
 * Hosts one COM imaging control on a small borderless form and turns its ConvertFrame event into a
 * typed one. The handler unpacks the frame numbers from the raw arguments, raises the form's event
 * and passes a cancel request back to the control; other events are ignored.
 */
#include "orvoview/exam/frmVImage.h"

#include "kivra/KIVRALibEvents.h"
#include "platform/com/oleauto.h"

namespace orvoview {
namespace {

using namespace orvo::forms;

FormDesign VImageDesign() {
    FormDesign d{u"frmVImage",
                 1815,
                 1755,
                 {{u"BorderStyle", 0}, {u"MaxButton", false}, {u"MinButton", false}, {u"ShowInTaskbar", false}},
                 {}};
    d.controls.push_back(
        {u"VImage1", &Make<OleControl>, -1, 240, 120, 1335, 1455, {{u"ProgID", u"Kivra.ImageCtrl"}}, {}});
    return d;
}

}  // namespace

frmVImage::frmVImage() : Form(VImageDesign()) {
    VImage1.On(&OleControl::ObjectEvent, [this](DISPID id, DISPPARAMS& p) {
        if (id != IImageCtrlEventsId::ConvertFrame || p.cArgs < 3) return;
        // Arguments arrive reversed: Cancel, NumberFrames, CurrentFrame.
        VARIANT& cancelArg = p.rgvarg[0];
        // Follows one reference to an inner variant, then reads a 32 or 16 bit integer, direct or
        // by reference; other types count as 0.
        auto number = [](const VARIANT& v) -> int32_t {
            const VARIANT& r = (v.vt & VT_BYREF) && v.pvarVal && (v.vt & ~VT_BYREF) == VT_VARIANT ? *v.pvarVal : v;
            if ((r.vt & ~VT_BYREF) == VT_I4) return (r.vt & VT_BYREF) ? *r.plVal : r.lVal;
            if ((r.vt & ~VT_BYREF) == VT_I2) return (r.vt & VT_BYREF) ? *r.piVal : r.iVal;
            return 0;
        };
        const int32_t current = number(p.rgvarg[2]), total = number(p.rgvarg[1]);
        bool cancel = false;
        ConvertFrame(current, total, cancel);
        // Written only on a request and only through a non-null Boolean reference; otherwise the
        // control's flag stays untouched.
        if (cancel && (cancelArg.vt & VT_BYREF) && (cancelArg.vt & ~VT_BYREF) == VT_BOOL && cancelArg.pboolVal)
            *cancelArg.pboolVal = VARIANT_TRUE;
    });
}

}  // namespace orvoview
