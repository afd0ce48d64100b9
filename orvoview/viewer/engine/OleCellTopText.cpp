// The real cell's members for overlay texts, attribute paths and the
// mammography label, late-bound on the VImage control.
#include <cmath>
#include <unordered_set>

#include "orvoview/viewer/engine/OleCell.h"
#include "orvoview/viewer/engine/OleValues.h"
#include "platform/com/ocidl.h"
#include "platform/com/olefont.h"
#include "platform/com/oleauto.h"
#include "platform/win32/wingdi.h"

namespace orvoview::viewer {

using orvo::com::Variant;

using ole::Number;
using ole::Text;

AttrValue OleCell::GetAttributeSeqValue(Handle item, int32_t tag, int32_t index) {
    const Variant v =
        C().Call(u"GetAttributeSeqValue", {Variant(LONG(item)), Variant(LONG(tag)), Variant(LONG(index))});
    if (v.vt == VT_EMPTY || v.vt == VT_NULL) return {};
    if (v.vt == VT_BSTR) return String(v.bstrVal ? v.bstrVal : u"");
    return Number(v);
}

String OleCell::GetAttributeSeqText(Handle item, int32_t tag) {
    return Text(C().Call(u"GetAttributeSeqText", {Variant(LONG(item)), Variant(LONG(tag))}));
}

int32_t OleCell::GetAttributeSeqCount(Handle item, int32_t tag) {
    return int32_t(std::lrint(Number(C().Call(u"GetAttributeSeqCount", {Variant(LONG(item)), Variant(LONG(tag))}))));
}

String OleCell::GetAttributeSeqType(Handle item, int32_t tag) {
    return Text(C().Call(u"GetAttributeSeqType", {Variant(LONG(item)), Variant(LONG(tag))}));
}

void OleCell::AddTopText(int32_t quadrant, int32_t line, const String& text) {
    C().Call(u"AddTopText", {Variant(LONG(quadrant)), Variant(LONG(line)), Variant(std::u16string_view(text))});
}

void OleCell::SetTopTextFont(const String& name, float size, bool bold, bool italic, int16_t charset) {
    // A new standard font object, as the layout describes it.
    String face = name;
    FONTDESC fd{};
    fd.cbSizeofstruct = sizeof(FONTDESC);
    fd.lpstrName = face.data();
    fd.cySize.int64 = int64_t(std::llround(double(size) * ole::kCyScale));
    fd.sWeight = SHORT(bold ? FW_BOLD : FW_NORMAL);
    fd.sCharset = charset;
    fd.fItalic = italic ? TRUE : FALSE;
    IDispatch* font = nullptr;
    if (FAILED(OleCreateFontIndirect(&fd, IID_IFontDisp, reinterpret_cast<void**>(&font))) || !font)
        orvo::forms::Raise(orvo::forms::errOutOfMemory, u"SetTopTextFont", u"Out of memory");
    Variant v;
    v.vt = VT_DISPATCH;
    v.pdispVal = font;  // the variant releases it
    C().Call(u"SetTopTextFont", {v});
}

void OleCell::SetTopTextBackMode(int32_t mode) { C().Put(u"TopTextBackMode", Variant(LONG(mode))); }
int32_t OleCell::CaliperPosition() { return int32_t(std::lrint(Number(C().Get(u"CaliperPosition")))); }
int32_t OleCell::ActiveVoiLut() { return int32_t(std::lrint(Number(C().Get(u"ActiveVoiLut")))); }

namespace {

// The controls known to hold no scout line. The viewer removes the lines of
// every cell at each step, though most cells never get one; a control leaves
// this set before any line goes on it (lines go on only through AddScoutLine)
// and enters it only once a removal went through. A control made later at the
// address of one gone starts without lines, as its entry says.
std::unordered_set<const orvo::forms::OleControl*>& WithoutScoutLines() {
    static std::unordered_set<const orvo::forms::OleControl*> controls;
    return controls;
}

}  // namespace

void OleCell::NoteScoutLine() { WithoutScoutLines().erase(&C()); }

void OleCell::RemoveAllScoutLine() {
    auto& without = WithoutScoutLines();
    if (without.count(&C())) return;  // nothing to remove, nothing to repaint
    const uint64_t before = C().ChangeSerial();
    Carry(before, C().CallAlone(u"RemoveAllScoutLine"));
    without.insert(&C());
}

void OleCell::SetScoutLinesVisible(bool visible) { C().Put(u"ScoutLinesVisible", Variant(visible)); }

void OleCell::SetScoutLineFontToCellFont() {
    Variant font = C().Get(u"Font");
    if (font.vt != VT_DISPATCH || !font.pdispVal) return;
    C().Call(u"SetScoutLineFont", {font});
}

}  // namespace orvoview::viewer
