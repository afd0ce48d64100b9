/*
 * Turns a cell's current display state into script text and edits such step lists. MakeMontage
 * fills its own Action in a fixed order: frame, the given action's lines, window, stretch, then
 * crop, zoom and pan when the image is not stretched. ActionsOnly and RunOnViewScript join stored
 * lines into text, and AddMemo splits such text back into lines.
 */
#include "orvoview/viewer/engine/clsMontage.h"

#include <cmath>

#include "platform/forms/core/Conversion.h"
#include "platform/forms/core/Strings.h"

namespace orvoview::viewer {

using orvo::forms::CStr;
using orvo::forms::CStrSingle;

namespace {

const String kCrLf = u"\r\n";

String Whole(int32_t v) { return CStr(long(v)); }

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

}  // namespace

void AddMemo(clsMontageAction& action, const String& text) {
    size_t start = 0;
    bool first = true;
    for (;;) {
        const size_t end = text.find(kCrLf, start);
        // Text without a CR LF ends here at once and leaves FrameNumber as it was.
        if (end == String::npos) return;
        const String line = text.substr(start, end - start);
        if (first) {
            // The first line of this call counts, even when Lines already holds earlier steps.
            action.FrameNumber = 0;
            static const String prefix = u"view.loadframe";
            bool match = line.size() > prefix.size();
            for (size_t i = 0; match && i < prefix.size(); ++i) match = Lower(line[i]) == prefix[i];
            // The prefix is 14 characters long, so "View.LoadFrame 12" leaves " 12" and
            // FrameNumber becomes 12.
            if (match) action.FrameNumber = int32_t(orvo::forms::Round(orvo::forms::Val(line.substr(14))));
            first = false;
        }
        action.Lines.push_back(line);
        start = end + 2;
    }
}

void ClearActions(clsMontageAction& action) {
    action.Lines.clear();
    action.FrameNumber = 0;
}

String ActionsOnly(const clsMontageAction& action) {
    String out;
    for (const String& line : action.Lines) out += line + kCrLf;
    return out;
}

String RunOnViewScript(const clsMontageAction& action) {
    return u"Sub RunOnView()" + kCrLf + ActionsOnly(action) + u"End Sub" + kCrLf;
}

// cAction must not be this object's own Action, which is cleared before the lines of cAction are
// copied. The frame is recorded as text only; Action.FrameNumber stays 0.
void clsMontage::MakeMontage(ICell& View, const clsImage& clsImg, const clsMontageAction& cAction, int32_t lFrameNumber,
                             bool bActive) {
    ImageID = clsImg.ID();
    ExamID = clsImg.ExamID;
    UsersID = 2;
    ClearActions(Action);
    auto add = [this](const String& line) { Action.Lines.push_back(line); };
    if (lFrameNumber > 1) add(u"View.LoadFrame " + Whole(lFrameNumber));
    for (const String& line : cAction.Lines) add(line);

    const float W = View.WindowWidth();
    const float C = View.WindowCenter();
    const int32_t B = clsImg.BitCount;
    const bool anyWindow = std::nearbyint(double(C)) != 0 || std::nearbyint(double(W)) != 0;
    const bool fullWindow = W == kFullWindowWidth8Bit && C == kFullWindowCenter8Bit;
    // A full 8-bit window is left out for 8-bit and for 24-bit or deeper images, but written for 9
    // to 23 bits, where it does narrow the range. A width and centre that both round to 0 count as
    // no window.
    if (anyWindow && (((B == 8 || B > 16) && !fullWindow) || (B > 8 && B < 24))) {
        // The guard makes a replay skip the window on an image of another bit depth.
        add(u"If View.ImageBitCount = " + Whole(View.ImageBitCount()) + u" Then");
        add(u"View.SetWindowWidthCenter " + CStrSingle(W) + u", " + CStrSingle(C));
        add(u"End if");
    }
    const bool stretch = View.Stretch();
    add(u"View.Stretch = " + CStr(stretch));
    if (!stretch) {
        const int32_t L = View.DibLeft(), T = View.DibTop();
        bool cropped = false;
        if (!bActive) {
            const int32_t R = View.DibRight(), Bt = View.DibBottom();
            // The comparisons are strict: a 512 x 512 image shown from -10 to 530 both ways is
            // whole, one starting at 0 is not and gets cropped.
            const bool whole = L < 0 && T < 0 && R > View.ImageWidth() && Bt > View.ImageHeight();
            if (!whole) {
                add(u"View.SetRoi " + Whole(L) + u", " + Whole(T) + u", " + Whole(R) + u", " + Whole(Bt));
                add(u"View.Crop");
                cropped = true;
            }
        }
        String zoom = CStrSingle(View.Zoom());
        // A decimal comma becomes a point, 1,5 to 1.5, as a script number needs.
        for (char16_t& c : zoom)
            if (c == u',') c = u'.';
        add(u"View.Zoom = " + zoom);
        // L and T refer to the uncropped image, so they are no pan for a cropped one.
        if (!cropped) add(u"View.Pan " + Whole(L) + u", " + Whole(T));
    }
    add(u"View.SetRoi 0,0,0,0");
}

std::shared_ptr<clsMontage> clsMontageColl::Item(int32_t position) const {
    if (position < 1 || position > Count()) orvo::forms::Raise(orvo::forms::errSubscript);
    return items_[size_t(position - 1)];
}

void clsMontageColl::Remove(int32_t position) {
    if (position < 1 || position > Count()) orvo::forms::Raise(orvo::forms::errSubscript);
    items_.erase(items_.begin() + (position - 1));
}

}  // namespace orvoview::viewer
