/*
 * Shows one image's thumbnail beside its facts and fits the window to both. ShowMessage builds the
 * text, scales the thumbnail, runs PrintTabbed once to measure and once to draw, and then places
 * the button and the line. While a modeless window is open, pVisible makes a further call refresh
 * it in place without centring or showing it again.
 */
#include "orvoview/controls/frmImageInfo.h"

#include <algorithm>
#include <cmath>

#include "orvoview/controls/ControlTexts.h"
#include "orvoview/controls/OutlookLayout.h"
#include "orvoview/core/clsImageOptions.h"
#include "orvoview/core/clsMonitors.h"
#include "orvoview/core/mdlMain.h"
#include "orvoview/core/mdlResStringsFun.h"
#include "platform/forms/Screen.h"
#include "platform/forms/core/Strings.h"
#include "resources/Pictures.h"

namespace orvoview {

using namespace orvo::forms;

namespace {

// Used by the design and again whenever ShowMessage places a thumbnail, so both agree on the
// corner.
constexpr int kThumbOrigin = 180;  // the thumbnail box's top left corner, twips

FormDesign InfoDesign() {
    return FormDesign{
        u"frmImageInfo",
        6210,
        1635,
        {{u"BorderStyle", vbFixedDialog},
         {u"MinButton", false},
         {u"MaxButton", false},
         {u"ShowInTaskbar", false},
         {u"StartUpPosition", vbStartUpManual}},
        {
            {u"VImage1", &Make<Image>, -1, kThumbOrigin, kThumbOrigin, 1680, 1260, {{u"Stretch", true}}, {}},
            {u"Picture1",
             &Make<PictureBox>,
             -1,
             1650,
             150,
             4215,
             765,
             {{u"BorderStyle", 0}, {u"AutoRedraw", true}, {u"ForeColor", long(vbWindowText)}},
             {}},
            {u"V3DLine1", &Make<PictureBox>, -1, 900, 1050, 5115, 30, {}, {}},
            {u"CMD",
             &Make<SSCommand>,
             -1,
             2580,
             1140,
             1200,
             375,
             {{u"Caption", u"Close"}, {u"PictureFrame", 3}, {u"Cancel", true}},
             {}},
        }};
}

// The result can itself be empty if the resource is missing or unreadable; ShowMessage then leaves
// the thumbnail control at full box size.
Picture NoPicture() {
    const orvo::resources::Picture p = orvo::resources::FindPicture("nopic");
    Picture picture;
    if (p) Trap([&] { picture = Picture::FromBytes(p.data, p.size); });
    return picture;
}

}  // namespace

// With draw false nothing is printed, but the sizes are still returned and the position still
// moves. Either size pointer may be null.
void PrintTabbed(PictureBox& box, const String& text, bool draw, float* width, float* height) {
    const float zone = 14 * box.TextWidth(u"0");
    const float lineHeight = box.TextHeight(u"a");
    const float x0 = box.CurrentX(), y0 = box.CurrentY();
    // The labels' TABs (one, or two after a short label) all lead to one
    // column: the zone after the widest label, whatever the font's widths.
    float labels = 0;
    for (const String& line : Split(text, u"\r\n"))
        if (line.find(u'\t') != String::npos)
            labels = std::max(labels, box.TextWidth(line.substr(0, line.find(u'\t'))));
    // With a zone of 1400, a widest label of 900 gives column 1400, and one of exactly 1400 gives
    // 2800, so a label never touches its value. A zone of 0 would divide by zero, hence the other
    // branch.
    const float column = zone > 0 ? (std::floor(labels / zone) + 1) * zone : labels;
    float widest = 0, y = y0;
    for (const String& line : Split(text, u"\r\n")) {
        float x = x0;
        const std::vector<String> parts = Split(line, u"\t");
        for (size_t i = 0; i < parts.size(); ++i) {
            // A doubled TAB must not skip a column. After a label 400 wide the first TAB goes to
            // 1400; the empty part adds nothing, so the second still finds 1400 <= 1400 and stays
            // there. Once a value has passed the column, at 1900 for example, the next TAB moves
            // on to 2800.
            if (i > 0 && x - x0 <= column) x = x0 + column;
            else if (i > 0) x = zone > 0 ? x0 + (std::floor((x - x0) / zone) + 1) * zone : x;
            if (draw && !parts[i].empty()) {
                box.CurrentX(x);
                box.CurrentY(y);
                box.Print(parts[i]);
            }
            x += box.TextWidth(parts[i]);
        }
        widest = std::max(widest, x - x0);
        y += lineHeight;
    }
    if (width) *width = widest;
    if (height) *height = y - y0;
    // Leaves the position at the starting column just below the last line, so further text would
    // continue underneath.
    box.CurrentX(x0);
    box.CurrentY(y);
}

frmImageInfo::frmImageInfo() : Form(InfoDesign()) {
    CMD.On(&SSCommand::Click, [this] { Unload(); });
}

void frmImageInfo::Form_Load() {
    Width(6000);
    // Must precede LoadFormStrings, which takes the window's caption from the tag.
    Tag(u"#411");
    Trap([&] { LoadFormStrings(*this); });
}

void frmImageInfo::ShowMessage(ImageInfoList& cImages, int32_t lFocus, int16_t iModal, Form* ParentForm) {
    const String text = BuildImageInfoText(cImages, lFocus);
    // With nothing to say, no window opens, and one already open keeps its contents.
    if (text.empty()) return;
    text_ = text;
    Load();
    const float boxWidth = float(PixelsToTwipsX(ImageOptions().ThumbnailWidth));
    const float boxHeight = float(PixelsToTwipsY(ImageOptions().ThumbnailHeight));
    // Only a window not yet open gets the full box here. On a refresh the previous picture's
    // rectangle stays until the fit below, which starts from the box size again, so repeated calls
    // do not shrink it.
    if (!pVisible) VImage1->Move(kKeep, kKeep, boxWidth, boxHeight);
    // From here on a failure leaves that step undone and the rest goes on.
    Trap([&] {
        const std::optional<ImageInfoFacts> facts = cImages.Facts(lFocus);
        Picture thumb;
        // The placeholder is used when there are no facts, when the thumbnail is marked as
        // missing, or when loading it fails.
        if (facts && !facts->SmallNotExist && !Trap([&] { thumb = LoadPicture(facts->Thumbnail); })) thumb = {};
        if (!thumb) thumb = NoPicture();
        VImage1->Picture(thumb);
        // The picture keeps its aspect inside the thumbnail box, centred, as
        // the imaging control shows a thumbnail: only the control stretches.
        const float w = float(thumb ? thumb.PixelWidth() : 0), h = float(thumb ? thumb.PixelHeight() : 0);
        float fitWidth = boxWidth, fitHeight = boxHeight;
        if (w > 0 && h > 0) {
            // Compares the two aspect ratios by cross-multiplying. A 2000 x 1000 picture in an
            // 1800 x 1350 box is the wider shape, so it keeps width 1800, gets height 900 and
            // moves down by (1350 - 900) / 2 = 225. The minimum of 1 keeps a very thin picture
            // from vanishing.
            if (h * boxWidth > w * boxHeight) fitWidth = std::max(1.0f, std::round(boxHeight * w / h));
            else fitHeight = std::max(1.0f, std::round(boxWidth * h / w));
        }
        VImage1->Move(kThumbOrigin + (boxWidth - fitWidth) / 2, kThumbOrigin + (boxHeight - fitHeight) / 2, fitWidth,
                      fitHeight);
    });
    Trap([&] {
        PictureBox& box = *Picture1;
        Image& thumb = *VImage1;
        box.Cls();
        box.CurrentX(0);
        box.CurrentY(0);
        float w = 0, h = 0;
        PrintTabbed(box, text, false, &w, &h);
        // Because the thumbnail is centred, twice its left plus its width is the same for any
        // shape: 180 and 1800 give 2160, and so do 580 and 1000. The text therefore does not shift
        // sideways between images.
        box.Move(2 * thumb.Left() + thumb.Width(), thumb.Top(), float(RoundHalfEven(w + 30)),
                 float(std::max(RoundHalfEven(h + 30), RoundHalfEven(thumb.Height()))));
        // The measuring pass moved CurrentY below the text; the drawing pass relies on Cls to
        // bring the position back to the top left.
        box.Cls();
        PrintTabbed(box, text, true, nullptr, nullptr);
        Height(box.Top() + box.Height() + 720 + CMD->Height());
        Width(float(std::max(6000, RoundHalfEven(box.Left() + box.Width() + 390))));
        // Uses the client size, so it must follow the new Height and Width.
        CMD->Move(ScaleWidth() / 2 - CMD->Width() / 2, ScaleHeight() - CMD->Height() - 90);
        // Normally 135 above the button, but never higher than the thumbnail's lower edge.
        V3DLine1->Move(thumb.Left(),
                       float(std::max(RoundHalfEven(CMD->Top() - 135), RoundHalfEven(thumb.Top() + thumb.Height()))),
                       ScaleWidth() - 2 * thumb.Left());
    });
    if (pVisible) return;
    Form* owner = ParentForm ? ParentForm : MainWindow();
    if (owner && (!owner->Loaded() || owner == this)) owner = nullptr;
    Trap([&] { CenterForm(*this, owner, true); });
    if (iModal == 0) {
        Trap([&] { Show(vbModeless, owner); });
        Trap([&] { SetTopMost(hWnd(), true); });
        // Recorded only for modeless use, since a modal Show returns once the window is done.
        // Asking Loaded() avoids marking a window as open that was unloaded meanwhile.
        pVisible = Loaded();
    } else {
        Trap([&] { Show(vbModal, owner); });
    }
}

}  // namespace orvoview
