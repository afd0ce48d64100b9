/*
 * Lets the user pick a probe shape and size, keeping number boxes, scroll bars and a small preview
 * in step while the dialog is open. ShowMe runs Prepare, the modal loop and Finish in that order.
 * Press moves the choice from the controls into members before the form unloads, and Finish then
 * writes those members to the settings. The flag started_ holds back the coupling of width and
 * height until Prepare has filled the first box.
 */
#include "orvoview/viewer/form/frmProbe.h"

#include <algorithm>
#include <cmath>

#include "orvoview/core/mdlConversions.h"
#include "orvoview/core/mdlMain.h"
#include "orvoview/core/mdlResStringsFun.h"
#include "orvoview/viewer/form/DialogDesign.h"
#include "orvoview/viewer/form/ModalDialog.h"
#include "orvoview/viewer/form/ObjectEventsOleCell.h"
#include "orvoview/viewer/form/clsMeasureTextBoxes.h"
#include "orvoview/viewer/form/clsMeasures.h"
#include "platform/forms/core/Conversion.h"
#include "platform/forms/core/Strings.h"
#include "platform/win32/winbase.h"
#include "platform/win32/wingdi.h"
#include "resources/Pictures.h"
#include "orvoview/viewer/engine/OleCell.h"

namespace orvoview::viewer {

using namespace orvo::forms;

namespace {

constexpr int kMaxProbe = 80;
// The largest probe still gets a margin of 2 pixels on each side: (84 - 80) / 2.
constexpr int kPreviewSide = 84;

FormDesign ProbeDesign() {
    FormDesign d = FixedDialogDesign(u"frmProbe", 4020, 2310);
    const char16_t* labels[3] = {u"#1371", u"#1372", u"#1373"};
    for (int i = 0; i < 3; ++i)
        d.controls.push_back(
            {u"Label1", &Make<Label>, i, 120, 180 + 420.0 * i, 900, 255, {{u"Caption", labels[i]}}, {}});
    for (int i = 0; i < 2; ++i)
        d.controls.push_back({u"pbType",
                              &Make<SSRibbon>,
                              i,
                              1080 + 480.0 * i,
                              90,
                              420,
                              420,
                              {{u"GroupNumber", 1L}, {u"GroupAllowAllUp", false}},
                              {}});
    for (int i = 0; i < 2; ++i) {
        d.controls.push_back({u"txtData",
                              &Make<TextBox>,
                              i,
                              1080,
                              570 + 420.0 * i,
                              615,
                              315,
                              {{u"MaxLength", 3L}, {u"Alignment", 1L}},
                              {}});
        d.controls.push_back({u"VScroll1",
                              &Make<VScrollBar>,
                              i,
                              1695,
                              570 + 420.0 * i,
                              255,
                              315,
                              {{u"Min", 1L}, {u"Max", long(kMaxProbe)}, {u"Value", 1L}},
                              {}});
    }
    d.controls.push_back(
        {u"Check1", &Make<CheckBox>, -1, 120, 1410, 1860, 255, {{u"Caption", u"#1391"}, {u"Value", 1L}}, {}});
    d.controls.push_back({u"VImage1", &Make<OleControl>, -1, 2190, 90, 1320, 1320, {}, {}});
    AddOkCancel(d.controls, u"cmdProbe", 1800, {0, 1080}, {1, 2400});
    return d;
}

// Text without a leading number gives 0, which the callers raise to 1.
int32_t BoxNumber(const String& text) { return RoundHalfEven(Val(text)); }

// A blank white picture for the preview's shapes to lie on.
void LoadPreviewGround(OleToolCell& preview) {
    // Rows of a DIB are padded to a multiple of 4 bytes. Here 84 * 3 = 252 already is one, and the
    // outer % 4 turns the computed padding of 4 into 0.
    const int side = kPreviewSide, stride = side * 3 + ((4 - side * 3 % 4) % 4);
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, sizeof(BITMAPINFOHEADER) + size_t(stride) * side);
    if (!mem) return;
    auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(mem));
    *h = BITMAPINFOHEADER{};
    h->biSize = sizeof(BITMAPINFOHEADER), h->biWidth = side, h->biHeight = side, h->biPlanes = 1, h->biBitCount = 24;
    // A 24 bit DIB without masks has no colour table, so the pixels start right behind the header.
    std::fill_n(reinterpret_cast<uint8_t*>(h + 1), size_t(stride) * side, uint8_t(0xFF));
    GlobalUnlock(mem);
    OleCell(preview.Control()).LoadDib(uint32_t(mem));  // the control frees it
}

}  // namespace

frmProbe::frmProbe(clsMeasures& measures) : Form(ProbeDesign()), m_(measures) {
    // The text is corrected first so that the preview and the scroll bar see a valid size: after
    // typing 95 the box holds 80 before the other two read it.
    txtData.On(&TextBox::Change, [this](int i) {
        ClampProbeSize(i);
        DrawProbePreview();
        VScroll1(i).Value(std::clamp(BoxNumber(txtData(i).Text()), 1, kMaxProbe));
    });
    txtData.On(&TextBox::Validate, [this](int i, bool& cancel) {
        if (!ValidateBox(i)) cancel = true;
    });
    NumericTextBoxes(txtData, u"#0");
    VScroll1.On(&ScrollBar::Change, [this](int i) { txtData(i).Text(CStr(long(VScroll1(i).Value()))); });
    // Ticking the box makes the height equal to the width at once, as ClampProbeSize(0) copies box
    // 0 to box 1. Prepare also sets this box, before the sizes are filled in, hence the test of
    // started_.
    Check1.On(&CheckBox::Click, [this] {
        if (started_) ClampProbeSize(0);
    });
    pbType.On(&SSRibbon::Click, [this](int) { DrawProbePreview(); });
    cmdProbe.On(&SSCommand::Click, [this](int i) { Press(i); });
}

void frmProbe::Form_Load() {
    Tag(u"#1374");
    // The preview is only a picture: without the imaging control the dialog still works.
    Trap([&] {
        VImage1->ProgID(u"Kivra.ImageCtrl");
        OleToolCell preview(*VImage1);
        LoadPreviewGround(preview);
    });
    DrawProbePreview();
    // Has to run before the faces are set below, otherwise the localisation would replace them.
    Trap([&] { LoadFormStrings(*this); });
    // The shape buttons show our own faces, not the toolbar strip the localisation gives ribbons.
    const char* faces[2] = {"PROBE_RECT", "PROBE_ELLIPSE"};
    for (int i = 0; i < 2; ++i)
        if (const orvo::resources::Picture p = orvo::resources::FindPicture(faces[i]))
            Trap([&] {
                pbType(i).PictureFrames(1);
                pbType(i).PictureFrame(1);
                pbType(i).Picture(orvo::forms::Picture::FromBytes(p.data, p.size));
            });
}

// Puts the box into the range 1 to 80, so "0" becomes "1" and "95" becomes "80". With Check1
// ticked the result goes to the other box as well, whether or not it was corrected. While started_
// is false that copy is left out, so that filling box 0 does not write to box 1.
bool frmProbe::ClampProbeSize(int index) {
    TextBox& box = txtData(index);
    bool invalid = false;
    const int32_t v = BoxNumber(box.Text());
    if (v <= 0) {
        box.Text(u"1");
        invalid = true;
    } else if (v > kMaxProbe) {
        box.Text(CStr(long(kMaxProbe)));
        invalid = true;
    }
    if (Check1->Value() == 1 && started_) txtData(1 - index).Text(box.Text());
    return invalid;
}

// Centres the shape in the 84 pixel square. A width of 5 gives Left = floor(39.5) = 39 and Right =
// 39 + 5 = 44. Right and Bottom are taken from the rounded Left and Top, so an odd size keeps its
// exact extent and the spare pixel goes to the right or bottom margin.
void frmProbe::DrawProbePreview() {
    const double w = Val(txtData(0).Text()), h = Val(txtData(1).Text());
    RoiRect r;
    r.Left = int32_t(std::floor((kPreviewSide - w) / 2));
    r.Top = int32_t(std::floor((kPreviewSide - h) / 2));
    r.Right = RoundHalfEven(r.Left + w);
    r.Bottom = RoundHalfEven(r.Top + h);
    // Recorded before the control is looked at, so PreviewRect and PreviewKind are also right when
    // there is no imaging control.
    preview_ = r;
    previewKind_ = pbType(0).Value() ? plkToolRect : plkToolEllipse;
    if (VImage1->ProgID().empty()) return;
    Trap([&] {
        OleToolCell preview(*VImage1);
        // Without this the shapes of earlier sizes would stay visible beneath the new one.
        preview.DeleteAll();
        preview.CreateObject(previewKind_, {r.Left, r.Top, r.Right, r.Bottom});
    });
}

// Passes only if the number filter accepts the text and the clamp finds nothing to correct. Text
// the filter changed is written back first, so the clamp works on the filtered form.
bool frmProbe::ValidateBox(int index) {
    String text = txtData(index).Text();
    int16_t key = 0;
    bool cancel = false;
    NumericKeyFilter(text, u"#0", key, cancel);
    if (!cancel) txtData(index).Text(text);
    if (ClampProbeSize(index)) cancel = true;
    return !cancel;
}

void frmProbe::Press(int index) {
    if (index == 0) {
        result_ = true;
        tool_ = pbType(0).Value() ? plkToolRect : plkToolEllipse;
        // Clamped once more, so the kept size lies within 1 to 80 whatever the boxes hold at this
        // moment.
        width_ = std::clamp(BoxNumber(txtData(0).Text()), 1, kMaxProbe);
        height_ = std::clamp(BoxNumber(txtData(1).Text()), 1, kMaxProbe);
    }
    Unload();
}

// The order matters: Load creates the controls, Check1 is set while started_ is still false, and
// box 1 is filled after box 0. With stored sizes of 20 by 30 Check1 ends up unticked and both
// numbers survive. With equal sizes the coupling is already on for box 1 but copies the same
// number.
void frmProbe::Prepare() {
    result_ = false;
    started_ = false;
    Load();
    Check1->Value(m_.ProbeWidth == m_.ProbeHeight ? 1 : 0);
    txtData(0).Text(CStr(long(m_.ProbeWidth)));
    ValidateBox(0);
    started_ = true;
    txtData(1).Text(CStr(long(m_.ProbeHeight)));
    ValidateBox(1);
    // A stored tool other than the rectangle selects the ellipse.
    pbType(m_.ProbeTool == plkToolRect ? 0 : 1).Value(true);
    DrawProbePreview();
}

void frmProbe::Finish() {
    if (Loaded()) Unload();
    // After Cancel, or a close by other means, the settings and their store mark stay untouched.
    if (!result_) return;
    m_.ProbeTool = tool_;
    m_.ProbeWidth = width_;
    m_.ProbeHeight = height_;
    // Confirmed probe settings are kept at program end like every other dialog's.
    m_.bStore = true;
}

bool frmProbe::ShowMe(clsMeasures& measures, Form* frm) {
    auto form = New<frmProbe>(measures);
    form->Prepare();
    ShowModalCentered(*form, frm);
    form->Finish();
    return form->Result();
}

}  // namespace orvoview::viewer
