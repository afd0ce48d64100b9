// The imaging control's side for the tool tests: a tool owner with a visible
// offscreen window whose window procedure routes mouse, timer and edit-box
// messages to a tool the way the control does, and records every event.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kivra/image/CDrawImage.h"
#include "kivra/overlay/CDrawObj.h"
#include "kivra/overlay/CDrawTool.h"
#include "kivra/overlay/CFontHolder.h"
#include "kivra/overlay/CToolBase.h"
#include "kivra/overlay/CHandleHolder.h"
#include "kivra/overlay/CToolOwner.h"
#include "kivra/overlay/ObjectOf.h"
#include "platform/win32/windows.h"

namespace tool_test {

// One logged callback. Object events fill id, ContrastChanged puts its two values in a and b, and
// RoiChanged puts the new left and top there. Other events leave the numbers at 0.
struct Event {
    std::string name;
    int32_t id = 0;
    float a = 0, b = 0;
};

class ToolControl;

// The window procedure reaches its control through this (one test at a time).
inline ToolControl*& RoutedControl() {
    // A local static of an inline function is one variable for the whole program, so each source
    // file that includes this header sees the same pointer. It is null between tests.
    static ToolControl* c = nullptr;
    return c;
}

class ToolControl : public CToolOwner {
public:
    // Client area of w x h at zoom 1, pan 0, image size 128 x 96.
    explicit ToolControl(int w = 200, int h = 150) : font_(Font()) {
        // The lambda runs once, when the first control is built. Later controls reuse the window
        // class, since registering the same name twice in one process fails.
        static bool registered = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = &ToolControl::WndProc;
            wc.lpszClassName = u"ToolTestWindow";
            wc.style = CS_DBLCLKS;
            return RegisterClassW(&wc) != 0;
        }();
        (void)registered;
        // Set before the window exists, because CreateWindowExW already sends messages to WndProc.
        // At that moment tool and textTool are still null, so those messages fall through to the
        // default handling.
        RoutedControl() = this;
        hwnd_ = CreateWindowExW(0, u"ToolTestWindow", u"tools", WS_POPUP, 0, 0, w, h, 0, 0, 0, nullptr);
        ShowWindow(hwnd_, SW_SHOW);
        SetStretch(false);
        SetPanOutside(true);
        SetScrollBars(false);  // the client area keeps its size
        SetImageSize(128, 96);
        SetPan(0, 0);
        // The drag state is reached through a static function and so outlives a control. Clearing
        // it here keeps a drag that one test left unfinished from leaking into the next.
        CToolBase::Drag() = ToolDragState{};
    }
    // The order matters: tool pointers go first, then the timer and the capture while the window
    // still exists, then the objects, then the window, and the routing pointer last.
    ~ToolControl() override {
        // Tests declare their tools after the control, so they are gone by now:
        // releasing the capture below must not route WM_CAPTURECHANGED to them.
        tool = nullptr;
        textTool = nullptr;
        // The timer id is shared state like the drag. The timer is stopped while hwnd_ is still
        // valid, and the id is zeroed so that the next control starts without one.
        if (CToolBase::CaptureTimer() != 0) KillTimer(hwnd_, UINT_PTR(CToolBase::CaptureTimer()));
        CToolBase::CaptureTimer() = 0;
        ReleaseCapture();
        // Runs in the destructor body, where events and font_ are still alive, so a callback that
        // logs during deletion still has a vector to write to.
        DeleteAllObjects(-1);
        DestroyWindow(hwnd_);
        // Cleared only after DestroyWindow, whose own messages still pass through WndProc and find
        // a control with no tools.
        RoutedControl() = nullptr;
    }

    HWND GetHwnd() override { return hwnd_; }
    // Nothing is painted here; tests read the counter to see whether a tool asked for a repaint.
    void Invalidate(bool) override { ++invalidations; }
    // Without an image the size falls back to 128 x 96, which must match the SetImageSize call in
    // the constructor.
    int32_t GetImageWidth() override { return image ? image->Width() : 128; }
    int32_t GetImageHeight() override { return image ? image->Height() : 96; }
    void FirePanChanged() override { Log("PanChanged"); }
    void FireZoomChanged() override { Log("ZoomChanged"); }
    COLORREF GetForeColor() override { return foreColor; }
    COLORREF GetFillColor() override { return fillColor; }
    COLORREF GetBackColor() override { return 0; }
    CFontHolder* GetFont() override { return &font_; }
    bool GetFontTransparency() override { return fontTransparency; }
    void FireDeleteSelection() override { Log("DeleteSelection"); }
    void FireDeleteSelectionEnd() override { Log("DeleteSelectionEnd"); }
    void FireChangeSelection() override { Log("ChangeSelection"); }
    void FireMoveSelection() override { Log("MoveSelection"); }
    void FireScaleSelection() override { Log("ScaleSelection"); }
    void FireNewObject(int32_t id) override { Log("NewObject", id); }
    void FireChangeObject(int32_t id) override { Log("ChangeObject", id); }
    void FireDeleteObject(int32_t id) override { Log("DeleteObject", id); }
    void FireMoveObject(int32_t id) override { Log("MoveObject", id); }
    void FireScaleObject(int32_t id) override { Log("ScaleObject", id); }
    void FireContrastChanged(float w, float c) override { Log("ContrastChanged", 0, w, c); }
    void FireVOIChanged() override { Log("VOIChanged"); }
    CDrawImage* GetImage() override { return image; }
    // Hands the rectangle to the ROI tool if the control has one. Without such a tool the request
    // is dropped and no event is logged.
    void SetRoiRect(const RECT& r) override {
        CDrawTool* roi = FindTool(plkToolRoi);
        if (roi) roi->CreateObject(&r, false);
    }
    SIZE GetProbeSize() override { return probeSize; }
    bool GetSelectionVisible() override { return true; }
    // Stored and modality values are the same here: a stored 100 reads as 100.0, so expected
    // measurements follow directly from the pixels.
    float StoredToModality(int32_t v) override { return float(v); }
    void FireProbeCreated(int32_t id) override { Log("ProbeCreated", id); }
    void FireObjectIsChanging(int32_t id) override { Log("ObjectIsChanging", id); }
    int32_t GetWandPrecision() override { return wandPrecision; }
    // On false the four outputs are left untouched, so a caller must check the result first. On
    // true the pointers come straight from the image and are usable only while it lives.
    bool GetImagePixels(BITMAPINFOHEADER** header, void** bits, bool* isSigned, bool* isGray) override {
        if (!image || !image->GetHandle()) return false;
        *header = &image->GetInfo()->bmiHeader;
        *bits = image->GetBits();
        *isSigned = image->IsSigned();
        *isGray = image->IsGray();
        return true;
    }
    // The rectangle is stored in either case, but the event needs both notify and a real change.
    // From {0,0,0,0} to {5,6,20,30} logs RoiChanged with a = 5 and b = 6; setting the same
    // rectangle again logs nothing. RECT is four integers without padding, so memcmp is a true
    // equality test.
    void SetImageRoi(const RECT& r, bool notify) override {
        RECT old = imageRoi;
        imageRoi = r;
        if (notify && std::memcmp(&old, &r, sizeof r) != 0) Log("RoiChanged", 0, float(r.left), float(r.top));
    }
    void SetRoiFromObject(CDrawObj* object, bool notify) override;

    // Names of the events in order (ids in "NewObject:3" form when asked).
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const Event& e : events) out.push_back(e.name);
        return out;
    }
    int Count(const std::string& name) const {
        int n = 0;
        // The comparison binds tighter than +=, so each match adds 1 and each mismatch 0.
        for (const Event& e : events) n += e.name == name;
        return n;
    }
    void Log(const char* name, int32_t id = 0, float a = 0, float b = 0) { events.push_back({name, id, a, b}); }

    // Synthetic messages through the window; the control's routing sends them to `tool`.
    void Send(UINT msg, WPARAM w, int x, int y) {
        // The SHORT and WORD casts keep negative coordinates intact: x = -5 travels as 0xFFFB and
        // GET_X_LPARAM reads it back as -5. SendMessageW returns after the window procedure has
        // run, so a test can check the result on the next line.
        SendMessageW(hwnd_, msg, w, MAKELPARAM(WORD(SHORT(x)), WORD(SHORT(y))));
    }
    // A press carries its own button flag, while Up leaves it out, because the button is no longer
    // held when the release arrives.
    void Down(int x, int y, UINT keys = 0) { Send(WM_LBUTTONDOWN, MK_LBUTTON | keys, x, y); }
    // By default the left button counts as held, which makes this a drag step. Pass 0 for keys to
    // move without a button.
    void Move(int x, int y, UINT keys = MK_LBUTTON) { Send(WM_MOUSEMOVE, keys, x, y); }
    void Up(int x, int y, UINT keys = 0) { Send(WM_LBUTTONUP, keys, x, y); }
    void Click(int x, int y, UINT keys = 0) { Down(x, y, keys), Up(x, y, keys); }
    // Sends the double-click message alone. A test that needs the presses and releases around it
    // has to send them itself.
    void DblClk(int x, int y, UINT keys = 0) { Send(WM_LBUTTONDBLCLK, MK_LBUTTON | keys, x, y); }
    void RDown(int x, int y, UINT keys = 0) { Send(WM_RBUTTONDOWN, MK_RBUTTON | keys, x, y); }
    void RUp(int x, int y, UINT keys = 0) { Send(WM_RBUTTONUP, keys, x, y); }
    void MDown(int x, int y) { Send(WM_MBUTTONDOWN, MK_MBUTTON, x, y); }
    void MUp(int x, int y) { Send(WM_MBUTTONUP, 0, x, y); }
    void Wheel(int delta, UINT keys = 0) {
        // The delta travels in the high word and the keys in the low word; -120 becomes 0xFF88 and
        // is read back as a signed value. The position is 0, so the tool receives the point (0,
        // 0).
        SendMessageW(hwnd_, WM_MOUSEWHEEL, MAKEWPARAM(WORD(keys), WORD(SHORT(delta))), 0);
    }
    // Delivers one timer message at once, so tests need not wait for real time to pass.
    void Tick() { SendMessageW(hwnd_, WM_TIMER, CToolBase::kCaptureTimerId, 0); }

    // Looks at layer 0 only and gives the object at its end, or null when the layer is empty.
    CDrawObj* LastObject() const { return GetLayer(0).empty() ? nullptr : GetLayer(0).back(); }

    CDrawTool* tool = nullptr;      // gets the mouse and timer messages
    CDrawTool* textTool = nullptr;  // gets the edit box's notifications
    std::vector<Event> events;
    int invalidations = 0;
    // Not owned: the test keeps the image alive while it is set. While it is null, GetImagePixels
    // reports failure and the size getters use their fallback.
    CDrawImage* image = nullptr;
    // COLORREF holds red in the lowest byte, so 0x0000FF is red and 0x00FF00 is green.
    COLORREF foreColor = 0x0000FF, fillColor = 0x00FF00;
    bool fontTransparency = true;
    SIZE probeSize{10, 10};
    int32_t wandPrecision = 30;
    RECT imageRoi{0, 0, 0, 0};

private:
    // Static because the constructor calls it to initialise font_, before the object is complete.
    // The zeroed structure leaves the remaining font attributes at their defaults.
    static LOGFONTA Font() {
        LOGFONTA lf{};
        lf.lfHeight = 14;
        std::strcpy(lf.lfFaceName, "Arial");
        return lf;
    }

    static LRESULT WndProc(HWND h, UINT m, WPARAM w, LPARAM l) {
        ToolControl* c = RoutedControl();
        CDrawTool* t = c ? c->tool : nullptr;
        POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
        // Takes the low word only. For a wheel message the high word holds the delta and must not
        // end up among the key flags.
        UINT keys = UINT(GET_KEYSTATE_WPARAM(w));
        // With no tool set, mouse and timer messages go on to the default handling as well. The
        // default case leaves the switch so that WM_COMMAND can be tested below.
        if (t) switch (m) {
            case WM_MOUSEMOVE: t->OnMouseMove(keys, p); return 0;
            case WM_LBUTTONDOWN: t->OnLButtonDown(keys, p); return 0;
            case WM_LBUTTONUP: t->OnLButtonUp(keys, p); return 0;
            case WM_LBUTTONDBLCLK: t->OnLButtonDblClk(keys, p); return 0;
            case WM_RBUTTONDOWN: t->OnRButtonDown(keys, p); return 0;
            case WM_RBUTTONUP: t->OnRButtonUp(keys, p); return 0;
            case WM_RBUTTONDBLCLK: t->OnRButtonDblClk(keys, p); return 0;
            case WM_MBUTTONDOWN: t->OnButtonDown(4, keys, p); return 0;
            case WM_MBUTTONUP: t->OnButtonUp(4, keys, p); return 0;
            case WM_MOUSEWHEEL: {
                // The control passes a key mask: 1 Shift, 2 Ctrl, 4 Alt.
                UINT mask = (keys & MK_SHIFT ? 1 : 0) | (keys & MK_CONTROL ? 2 : 0) | (c->IsAltDown() ? 4 : 0);
                // Alt is not among the message's key flags, so the mask asks the control for it.
                // Shift and Ctrl together give 1 | 2 = 3.
                t->OnMouseWheel(mask, GET_WHEEL_DELTA_WPARAM(w), p);
                return 0;
            }
            case WM_TIMER: t->OnTimer(); return 0;
            case WM_CAPTURECHANGED:
                // lParam names the window that gains the capture. If it is this same window,
                // nothing was lost and the tool is not told.
                if (HWND(l) != h) t->OnCaptureChanged();
                return 0;
            default: break;
            }
        // The low word is the id of the edit box and the high word its notification code. These go
        // to textTool, so they arrive whether or not a mouse tool is set.
        if (m == WM_COMMAND && LOWORD(w) == 103 && c && c->textTool) {
            switch (HIWORD(w)) {
            case EN_MAXTEXT: c->textTool->OnEditMaxText(); return 0;
            case EN_KILLFOCUS: c->textTool->OnEditKillFocus(); return 0;
            case EN_UPDATE: c->textTool->OnEditUpdate(); return 0;
            default: break;
            }
        }
        return DefWindowProcW(h, m, w, l);
    }

    HWND hwnd_ = 0;
    CFontHolder font_;
};

// An object that has no position, or a null pointer, fails the cast and leaves the ROI and the
// event list unchanged.
inline void ToolControl::SetRoiFromObject(CDrawObj* object, bool notify) {
    auto* pos = dynamic_cast<CPositionHolder*>(object);
    if (!pos) return;
    RECT r;
    pos->GetRect(r);
    SetImageRoi(r, notify);
}

// A plain rectangle object with handles, for tools that pick objects.
class Box : public CDrawObj, public ObjectOf, public virtual CHandleHolder {
public:
    // CPositionHolder is a virtual base, so Box, as the most derived class, has to construct it
    // itself; an initialiser in a class between them would be ignored.
    explicit Box(RECT r, int32_t type = 30002) : CPositionHolder(r), type_(type) {}
    void Draw(HDC) override {}
    int32_t GetType() override { return type_; }
    // Read and Write leave the stream as it is, so a Box keeps its rectangle and type only in
    // memory.
    PHInStream& Read(PHInStream& in, int32_t&) override { return in; }
    PHOutStream& Write(PHOutStream& out) override { return out; }

private:
    int32_t type_;
};

// An image of w x h at the given bit count, every stored value from `value (x, y)`.
template <class F>
std::unique_ptr<CDrawImage> MakeImage(int w, int h, int bits, F value) {
    CDibSectionLite section;
    section.Create(w, h, UINT(bits));
    auto* base = static_cast<uint8_t*>(section.GetBits());
    // Rows are padded to four bytes: 5 pixels at 8 bits are 40 bits, (40 + 31) / 32 = 2 words, so
    // 8 bytes.
    const int stride = ((bits * w + 31) / 32) * 4;
    for (int y = 0; y < h; ++y) {
        // The section is stored bottom-up, so y = 0, the top row of the picture, goes to the end
        // of the buffer. With h = 3 it lands in memory row 2.
        uint8_t* row = base + size_t(h - 1 - y) * size_t(stride);
        for (int x = 0; x < w; ++x) {
            // Negative values wrap to two's complement, and the copies below take the low bytes:
            // -1 in a 16-bit image is stored as FF FF. The bit count must be a whole number of
            // bytes.
            uint32_t v = uint32_t(value(x, y));
            if (bits == 8) row[x] = uint8_t(v);
            else if (bits == 16) std::memcpy(row + 2 * x, &v, 2);
            else std::memcpy(row + (bits / 8) * x, &v, size_t(bits / 8));
        }
    }
    auto image = std::make_unique<CDrawImage>();
    image->SetImageFromSection(section, true, true, nullptr);
    return image;
}

}  // namespace tool_test
