/*
 * Draws a bar with a grey ramp between two coloured edges and turns mouse movement into new window
 * values. The numbers live in w_; the constructor hands it callbacks for measuring, repainting,
 * the pointer and the NewWindow event, so w_ never touches the control directly. Mouse handlers
 * pass x into w_, and w_ answers through those callbacks. PaintBar draws from w_'s edges and
 * records what it used, which lets RepaintIfMoved skip a repaint that would change nothing.
 */
#include "orvoview/controls/VGrayLevel.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "orvoview/controls/FrameByName.h"
#include "orvoview/controls/OutlookLayout.h"
#include "platform/win32/gdi_owner.h"
#include "resources/Pictures.h"

namespace orvoview {

using namespace orvo::forms;

namespace {

constexpr int32_t kLevels = GrayLevelWindow::kDefaultLevels;
constexpr long kDefaultBorderColor = 0x404040;

// The grey ramp: a BMP file among the program's pictures, drawn straight from its bytes.
struct Ramp {
    const BITMAPINFO* info = nullptr;
    const uint8_t* bits = nullptr;
    int width = 0, height = 0;
    std::vector<uint32_t> header;  // the info block, copied: in the file it follows a 14-byte header, misaligned
};

// Built once, at the first paint that needs it. A failed check returns a Ramp whose info is null;
// that result is kept too, and PaintBar then leaves the ramp out.
const Ramp& GreyRamp() {
    static const Ramp ramp = [] {
        Ramp r;
        const orvo::resources::Picture p = orvo::resources::FindPicture("GRAYRAMP");
        // 54 bytes is the smallest usable BMP: a 14-byte file header and a 40-byte info header.
        // Bytes 10 to 13 hold the offset of the pixels.
        if (!p || p.size < 54 || p.data[0] != 'B' || p.data[1] != 'M') return r;
        uint32_t offBits = 0;
        std::memcpy(&offBits, p.data + 10, 4);
        if (offBits >= p.size || offBits < 54) return r;
        const size_t infoBytes = offBits - 14;  // header and colour table
        // Rounded up to whole 32-bit words. With pixels at offset 1078 the info block is 1064
        // bytes, so 266 words; one byte more would take 267.
        r.header.resize((infoBytes + 3) / 4);
        std::memcpy(r.header.data(), p.data + 14, infoBytes);
        // info points into header's heap storage. Returning r moves or elides the vector, so the
        // pointer stays valid; bits points into the picture's own bytes, which must outlive the
        // ramp.
        r.info = reinterpret_cast<const BITMAPINFO*>(r.header.data());
        r.bits = p.data + offBits;
        r.width = int(r.info->bmiHeader.biWidth);
        // A BMP stored top row first has a negative height; the blit needs the plain number of
        // rows.
        r.height = std::abs(int(r.info->bmiHeader.biHeight));
        return r;
    }();
    return ramp;
}

}  // namespace

VGrayLevel::VGrayLevel() {
    // Pixels throughout: mouse x, ScaleWidth and the edges in w_ can then be compared and drawn
    // without conversion.
    ScaleMode(vbPixels);
    Control::BackColor(RGB(128, 128, 128));
    w_.controlWidth = [this] { return double(ScaleWidth()); };
    w_.paint = [this] { RepaintIfMoved(); };
    // Both values travel by reference, so a handler of NewWindow can change what w_ passed in.
    w_.newWindow = [this](float& width, float& center) { NewWindow(width, center); };
    w_.pointer = [this] { return MousePointer(); };
    w_.setPointer = [this](int shape) { MousePointer(shape); };
}

// w_ keeps the fraction; only the reading is rounded. 400.5 reads as 400 and 401.5 as 402, while
// the property bag stores the unrounded value.
int32_t VGrayLevel::WindowWidth() const { return RoundHalfEven(w_.WindowWidth); }
// Stores the number and announces it, no more: X1 and X2 stay where they are. To move the edges
// with the values, go through SetWidthCenter or SetLowHigh.
void VGrayLevel::WindowWidth(int32_t v) {
    w_.WindowWidth = float(v);
    PropertyChanged(u"WindowWidth");
}
int32_t VGrayLevel::WindowCenter() const { return RoundHalfEven(w_.WindowCenter); }
void VGrayLevel::WindowCenter(int32_t v) {
    w_.WindowCenter = float(v);
    PropertyChanged(u"WindowCenter");
}
void VGrayLevel::Low(int32_t v) {
    w_.Low = v;
    PropertyChanged(u"Low");
}
void VGrayLevel::High(int32_t v) {
    w_.High = v;
    PropertyChanged(u"High");
}
void VGrayLevel::WindowMin(int32_t v) {
    w_.WindowMin = v;
    PropertyChanged(u"WindowMin");
}
void VGrayLevel::WindowMax(int32_t v) {
    w_.WindowMax = v;
    PropertyChanged(u"WindowMax");
}
void VGrayLevel::Border(int32_t v) {
    w_.Border = v;
    PropertyChanged(u"Border");
    Refresh();
    w_.CalcInnerArea();
}
void VGrayLevel::BackColor(OLE_COLOR color) {
    Control::BackColor(color);
    PropertyChanged(u"BackColor");
    Refresh();
}
void VGrayLevel::BorderColor(OLE_COLOR color) {
    borderColor_ = color;
    PropertyChanged(u"BorderColor");
    Refresh();
}
// Sets only the flag in w_, which the click, double click and mouse up handlers test; the base's
// own enabled state is not touched here.
void VGrayLevel::Enabled(bool enabled) { w_.Enabled = enabled; }

// The bar's own names are tried first; a name that SetFrameProperty turns down goes on to the
// base. GetProperty follows the same order.
void VGrayLevel::SetProperty(const String& name, const orvo::forms::Value& value) {
    if (!SetFrameProperty(*this, name, value)) UserControl::SetProperty(name, value);
}

orvo::forms::Value VGrayLevel::GetProperty(const String& name) const {
    if (std::optional<orvo::forms::Value> v = FrameProperty(*this, name)) return *v;
    return UserControl::GetProperty(name);
}

void VGrayLevel::SetLowHigh(int32_t nLow, int32_t nHigh, bool notcountx1x2, bool SendEvent) {
    w_.SetLowHigh(nLow, nHigh, notcountx1x2, SendEvent);
}

void VGrayLevel::SetWidthCenter(float width, float center, bool notcountx1x2, bool bSendEvent) {
    w_.SetWidthCenter(width, center, notcountx1x2, bSendEvent);
}

void VGrayLevel::UserControl_InitProperties() {
    w_.Border = GrayLevelWindow::kDefaultBorder;
    w_.X1 = GrayLevelWindow::kDefaultX1, w_.X2 = GrayLevelWindow::kDefaultX2;
    w_.WindowWidth = kLevels, w_.WindowCenter = kLevels / 2;
    w_.Low = 0, w_.High = kLevels, w_.WindowMin = 0, w_.WindowMax = kLevels;
    w_.CalcInnerArea();
}

void VGrayLevel::UserControl_ReadProperties(const PropertyBag& bag) {
    w_.Border = int32_t(bag.ReadProperty(u"Border", GrayLevelWindow::kDefaultBorder).AsLong());
    // Runs between Border and the edges: whatever it does to X1 and X2, the stored values assigned
    // next are the ones that stand.
    w_.CalcInnerArea();
    w_.X1 = int32_t(bag.ReadProperty(u"X1", GrayLevelWindow::kDefaultX1).AsLong());
    w_.X2 = int32_t(bag.ReadProperty(u"X2", GrayLevelWindow::kDefaultX2).AsLong());
    w_.WindowWidth = float(bag.ReadProperty(u"WindowWidth", double(kLevels)).AsDouble());
    w_.WindowCenter = float(bag.ReadProperty(u"WindowCenter", kLevels / 2.0).AsDouble());
    w_.Low = int32_t(bag.ReadProperty(u"Low", 0).AsLong());
    w_.High = int32_t(bag.ReadProperty(u"High", kLevels).AsLong());
    w_.WindowMin = int32_t(bag.ReadProperty(u"WindowMin", 0).AsLong());
    w_.WindowMax = int32_t(bag.ReadProperty(u"WindowMax", kLevels).AsLong());
    // The base's setter is called directly, so loading raises no PropertyChanged and asks for no
    // repaint.
    Control::BackColor(OLE_COLOR(bag.ReadProperty(u"BackColor", long(vbButtonFace)).AsLong()));
    borderColor_ = OLE_COLOR(bag.ReadProperty(u"BorderColor", kDefaultBorderColor).AsLong());
}

// Each default must equal the one given for the same name in UserControl_ReadProperties; otherwise
// a bag that omits default values would load back something different.
void VGrayLevel::UserControl_WriteProperties(PropertyBag& bag) {
    bag.WriteProperty(u"Border", long(w_.Border), GrayLevelWindow::kDefaultBorder);
    bag.WriteProperty(u"X1", long(w_.X1), GrayLevelWindow::kDefaultX1);
    bag.WriteProperty(u"X2", long(w_.X2), GrayLevelWindow::kDefaultX2);
    bag.WriteProperty(u"WindowWidth", double(w_.WindowWidth), double(kLevels));
    bag.WriteProperty(u"WindowCenter", double(w_.WindowCenter), kLevels / 2.0);
    bag.WriteProperty(u"Low", long(w_.Low), 0);
    bag.WriteProperty(u"High", long(w_.High), kLevels);
    bag.WriteProperty(u"WindowMin", long(w_.WindowMin), 0);
    bag.WriteProperty(u"WindowMax", long(w_.WindowMax), kLevels);
    bag.WriteProperty(u"BackColor", long(Control::BackColor()), long(vbButtonFace));
    bag.WriteProperty(u"BorderColor", long(borderColor_), kDefaultBorderColor);
}

void VGrayLevel::UserControl_Click() {
    if (w_.Enabled) Click();
}
void VGrayLevel::UserControl_DblClick() {
    if (w_.Enabled) DblClick();
}
void VGrayLevel::UserControl_MouseDown(int16_t button, int16_t, float x, float) { w_.MouseDown(button, x); }
void VGrayLevel::UserControl_MouseMove(int16_t, int16_t, float x, float) { w_.MouseMove(x); }
void VGrayLevel::UserControl_MouseUp(int16_t, int16_t, float, float) {
    if (w_.Enabled) w_.MouseUp();
}

VGrayLevel::Drawn VGrayLevel::DrawnNow() const {
    return Drawn{w_.X1, w_.X2, w_.Inset, w_.InnerRight, RoundHalfEven(ScaleWidth()), RoundHalfEven(ScaleHeight())};
}

// Colours and sizes repaint through their own paths; a new window repaints only when an edge moved.
void VGrayLevel::RepaintIfMoved() {
    // drawn_ is empty until the first paint, so an early call refreshes.
    if (!drawn_ || *drawn_ != DrawnNow()) Refresh();
}

// Paints in layers: ramp, the two edge lines, the back colour outside the window, then the frame.
// There is no general erase first, so the fills on both sides are what remove an edge's earlier
// position.
void VGrayLevel::PaintBar() {
    HDC dc = hDC();
    if (!dc) return;
    // Recorded only once there is a device context; a paint that returned above must not count as
    // drawn.
    drawn_ = DrawnNow();
    const int width = RoundHalfEven(ScaleWidth()), height = RoundHalfEven(ScaleHeight());
    const int inset = w_.Inset;
    // The last inner row: height 40 and inset 3 give 36, matching a ramp of 40 - 6 = 34 rows that
    // starts at row 3.
    const int bottom = RoundHalfEven(height - inset - 1.0);
    const Ramp& ramp = GreyRamp();
    if (ramp.info) {
        SetStretchBltMode(dc, HALFTONE);
        // The ramp sits between the edge lines: X1 = 10 and X2 = 110 start it at 11 with width 98,
        // ending at column 108. The lower limit of 3 keeps the width at 1 or more when the edges
        // meet or cross; a negative width would mirror the picture.
        StretchDIBits(dc, w_.X1 + 1, inset, std::max(3, w_.X2 - w_.X1) - 2, height - 2 * inset, 0, 0, ramp.width,
                      ramp.height, ramp.bits, ramp.info, DIB_RGB_COLORS, SRCCOPY);
    }
    auto vertical = [&](int x, COLORREF colour) {
        GdiObject pen(CreatePen(PS_SOLID, 2, colour));
        // Declared after pen and so destroyed before it: GDI does not delete a pen properly while
        // it is selected into a device context.
        SelectedObject use(dc, pen.Get());
        MoveToEx(dc, x, inset, nullptr);
        LineTo(dc, x, bottom);
    };
    vertical(w_.X1, RGB(255, 0, 0));
    vertical(w_.X2, RGB(0, 0, 255));
    GdiObject back(CreateSolidBrush(TranslateColor(Control::BackColor())));
    // Filled boxes include both corners, as the runtime's Line ... BF does.
    if (w_.X1 - 2 >= inset) {
        RECT r{inset, inset, w_.X1 - 2 + 1, bottom + 1};
        FillRect(dc, &r, HBRUSH(back.Get()));
    }
    if (w_.InnerRight >= w_.X2 + 1) {
        RECT r{w_.X2 + 1, inset, w_.InnerRight + 1, bottom + 1};
        FillRect(dc, &r, HBRUSH(back.Get()));
    }
    GdiObject frame(CreateSolidBrush(TranslateColor(borderColor_)));
    RECT all{0, 0, width, height};
    FrameRect(dc, &all, HBRUSH(frame.Get()));
}

}  // namespace orvoview
