// A fake imaging control (the tool owner's services, with an optional real
// window so the view mapping runs through GDI), small test shapes made of the
// mixins, and a canvas DC over a 32-bit DIB section for pixel checks.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "kivra/overlay/CDrawObj.h"
#include "kivra/overlay/CFontHolder.h"
#include "kivra/overlay/CHandleHolder.h"
#include "kivra/overlay/CMeasureHolder.h"
#include "kivra/overlay/CPolyHanHolder.h"
#include "kivra/overlay/CToolOwner.h"
#include "kivra/overlay/MeasureLabel.h"
#include "kivra/overlay/ObjectOf.h"
#include "kivra/overlay/PHStreamRegistry.h"
#include "platform/win32/windows.h"

namespace overlay_test {

// One recorded notification. Those without an object id are stored with id 0, so comparing name
// and id together is enough to check a whole sequence.
struct Event {
    std::string name;
    int32_t id;
    bool operator==(const Event& o) const { return name == o.name && id == o.id; }
};

// The height is positive, so GDI takes it as a cell height; a CFontHolder copy scaled by 0.5 is
// expected to report 7.
inline LOGFONTA TestLogFont() {
    LOGFONTA lf{};
    lf.lfHeight = 14;
    std::strcpy(lf.lfFaceName, "Arial");
    return lf;
}

// The control's side of the tool owner. With a client size it owns a real
// (offscreen) popup window of that size.
class FakeControl : public CToolOwner {
public:
    // Only the width decides whether a window is made. With the default 0, GetHwnd returns 0 and
    // the owner has no client area to map to.
    explicit FakeControl(int clientW = 0, int clientH = 0) : font_(TestLogFont()) {
        if (clientW > 0) {
            // The function-local static registers the class once per process, because a second
            // registration of the same name would fail. Later controls reuse the class.
            static bool registered = [] {
                WNDCLASSW wc{};
                wc.lpfnWndProc = DefWindowProcW;
                wc.lpszClassName = u"OverlayTestWindow";
                return RegisterClassW(&wc) != 0;
            }();
            (void)registered;
            // A WS_POPUP window without border or caption has a client area equal to the requested
            // size. Without WS_VISIBLE it never appears on screen.
            hwnd_ = CreateWindowExW(0, u"OverlayTestWindow", u"overlay", WS_POPUP, 0, 0, clientW, clientH, 0, 0, 0,
                                    nullptr);
        }
    }
    // Objects go first, while the window, the font and the event list still exist and virtual
    // calls still reach this class. In the base destructor these members would already be gone.
    ~FakeControl() override {
        DeleteAllObjects(-1);
        if (hwnd_) DestroyWindow(hwnd_);
    }

    HWND GetHwnd() override { return hwnd_; }
    void Invalidate(bool) override { ++invalidations; }
    int32_t GetImageWidth() override { return imageW; }
    int32_t GetImageHeight() override { return imageH; }
    void FirePanChanged() override { events.push_back({"PanChanged", 0}); }
    void FireZoomChanged() override { events.push_back({"ZoomChanged", 0}); }
    // COLORREF keeps red in the low byte, so this is red, and Canvas::Px reports it as 0xFF0000.
    COLORREF GetForeColor() override { return 0x0000FF; }
    COLORREF GetFillColor() override { return 0x00FF00; }
    COLORREF GetBackColor() override { return 0; }
    CFontHolder* GetFont() override { return &font_; }
    void FireDeleteSelection() override { events.push_back({"DeleteSelection", 0}); }
    void FireDeleteSelectionEnd() override { events.push_back({"DeleteSelectionEnd", 0}); }
    void FireChangeSelection() override { events.push_back({"ChangeSelection", 0}); }
    void FireMoveSelection() override { events.push_back({"MoveSelection", 0}); }
    void FireScaleSelection() override { events.push_back({"ScaleSelection", 0}); }
    void FireNewObject(int32_t id) override { events.push_back({"NewObject", id}); }
    void FireChangeObject(int32_t id) override { events.push_back({"ChangeObject", id}); }
    void FireDeleteObject(int32_t id) override { events.push_back({"DeleteObject", id}); }
    void FireMoveObject(int32_t id) override { events.push_back({"MoveObject", id}); }
    void FireScaleObject(int32_t id) override { events.push_back({"ScaleObject", id}); }
    void FireContrastChanged(float, float) override { events.push_back({"ContrastChanged", 0}); }
    void FireVOIChanged() override { events.push_back({"VOIChanged", 0}); }
    CDrawImage* GetImage() override { return nullptr; }
    void SetRoiRect(const RECT&) override {}
    SIZE GetProbeSize() override { return SIZE{10, 10}; }
    bool GetSelectionVisible() override { return true; }
    float StoredToModality(int32_t v) override { return float(v); }
    void FireProbeCreated(int32_t id) override { events.push_back({"ProbeCreated", id}); }
    void FireObjectIsChanging(int32_t id) override { events.push_back({"ObjectIsChanging", id}); }
    int32_t GetWandPrecision() override { return 30; }
    bool GetImagePixels(BITMAPINFOHEADER**, void**, bool*, bool*) override { return false; }
    // The pointer refers to the string inside labelNames, so it is good only until that entry is
    // changed or erased. Null means that no name is set, and the label text then falls back to its
    // built-in one.
    const char* GetMeasureLabel(int32_t labelType) override {
        auto it = labelNames.find(labelType);
        return it == labelNames.end() ? nullptr : it->second.c_str();
    }

    std::vector<Event> events;
    std::map<int32_t, std::string> labelNames;
    int invalidations = 0;
    int32_t imageW = 128, imageH = 96;

private:
    HWND hwnd_ = 0;
    CFontHolder font_;
};

// A rectangle-shaped object with handles; type and record are configurable.
class TestBox : public CDrawObj, public ObjectOf, public virtual CHandleHolder {
public:
    // CPositionHolder is a virtual base, so the most derived class constructs it. A class derived
    // from TestBox would have to pass the rectangle itself.
    explicit TestBox(RECT r = {0, 0, 0, 0}, int32_t type = 30002) : CPositionHolder(r), type_(type) {}
    // PrepareDC and RestoreDC must stay paired, or the pen and brush keep their use counts after
    // drawing. Rectangle leaves out the right and bottom edges: {2, 2, 8, 7} paints columns 2 to 7
    // and rows 2 to 6.
    void Draw(HDC dc) override {
        PrepareDC(dc);
        RECT r = Rect();
        Rectangle(dc, r.left, r.top, r.right, r.bottom);
        RestoreDC(dc);
    }
    int32_t GetType() override { return type_; }
    PHInStream& Read(PHInStream& in, int32_t& remaining) override {
        remaining -= 0;
        return in;
    }
    PHOutStream& Write(PHOutStream& out) override { return out; }

private:
    int32_t type_;
};

// A measuring object made of points, with a record body of its own:
// u16 version 2, i32 id, colour, width, i32 n, n points, link word.
class TestSegment : public CDrawObj, public ObjectOf, public virtual CPolyHanHolder, public virtual CMeasureHolder {
public:
    static constexpr int16_t kType = 30001;
    static CDrawObj* Create() { return new TestSegment(); }

    // Only the first two points are joined, however many there are, and LineTo does not paint the
    // end pixel itself.
    void Draw(HDC dc) override {
        PrepareDC(dc);
        const auto& p = Points();
        if (p.size() >= 2) {
            MoveToEx(dc, p[0].x, p[0].y, nullptr);
            LineTo(dc, p[1].x, p[1].y);
        }
        RestoreDC(dc);
    }
    bool HasMeasure() override { return true; }
    // Fewer than two points measure 0. Otherwise each axis is scaled on its own: (0, 0) to (10, 7)
    // at 0.2 and 0.5 gives sqrt(2² + 3.5²) = 4.03.
    float GetLength() override {
        const auto& p = Points();
        return p.size() >= 2 ? CalibratedDistance(p[0], p[1]) : 0.0f;
    }
    int32_t GetType() override { return kType; }
    PHCreator GetCreator() override { return &Create; }
    // Must equal what Write emits, since Read subtracts it from the remaining bytes: 18 bytes up
    // to and including the count, 8 per point, 4 for the link word. Two points make 38.
    int32_t GetStreamSize() override { return 6 + 12 + 8 * GetPointCount() + 4; }
    // The field order must mirror Read. Colour is qualified with CPenHolder because the brush
    // holder has a GetColor as well.
    PHOutStream& Write(PHOutStream& out) override {
        out.WriteU16(2);
        out.WriteI32(GetId());
        out.WriteU32(CPenHolder::GetColor());
        out.WriteI32(CPenHolder::GetWidth());
        out.WriteI32(GetPointCount());
        WriteCoords(out);
        out.WriteU32(MakeLinkWord());
        return out;
    }
    PHInStream& Read(PHInStream& in, int32_t& remaining) override {
        uint16_t version = 0;
        // Another version leaves the object and the remaining count untouched, and this branch
        // does not mark the stream as failed itself.
        if (!in.ReadU16(version) || version != 2) return in;
        int32_t id = 0, width = 0, n = 0;
        uint32_t color = 0, link = 0;
        in.ReadI32(id);
        in.ReadU32(color);
        in.ReadI32(width);
        in.ReadI32(n);
        // The four reads above are checked together here, before the count drives the loop. 18
        // bytes are already consumed and 4 must be left for the link word: with 38 remaining, 20 -
        // 4 = 16 bytes hold exactly two points.
        if (!in.Good() || !RecordCountFits(n, 8, remaining - 18, 4)) {
            in.SetFailBad();
            return in;
        }
        // Nothing is stored before the count has been accepted, so a refused record leaves the
        // object as it was constructed.
        SetId(id);
        CPenHolder::SetColor(color);
        CPenHolder::SetWidth(width);
        for (int32_t i = 0; i < n; ++i) {
            POINT p{};
            in.ReadI32(p.x);
            in.ReadI32(p.y);
            AddPoint(p, true);
        }
        in.ReadU32(link);
        TakeLinkWord(link);
        // Has to follow the loop, because the size depends on the points now held. For two points
        // it takes off 38; before the loop it would take off only 22.
        remaining -= GetStreamSize();
        return in;
    }
};

// A label: shows the measurement of the object it labels.
class TestLabel : public CDrawObj, public virtual CHandleHolder {
public:
    explicit TestLabel(int32_t labelType) : labelType_(labelType) {}
    void Draw(HDC) override {}
    int32_t GetType() override { return plkToolText; }
    PHInStream& Read(PHInStream& in, int32_t&) override { return in; }
    PHOutStream& Write(PHOutStream& out) override { return out; }
    // Returns 0 when the request does not concern this label: another kind, or free text.
    // Otherwise it returns 1, even if the built text came out empty and the old text was kept.
    int32_t RefreshLabelText(int32_t kind) override {
        if (kind != 1 || labelType_ == plkLabelText) return 0;
        CToolOwner* o = GetToolOwner();
        const char* name = o ? o->GetMeasureLabel(labelType_) : nullptr;
        std::string t = BuildMeasureLabelText(GetOwnerObject(), labelType_, name, prefix);
        if (!t.empty()) text = t;
        return 1;
    }
    std::string text;
    std::string prefix;

private:
    int32_t labelType_;
};

// A memory DC over a top-left-addressed view of a bottom-up 32-bit DIB section.
struct Canvas {
    HDC dc = 0;
    HBITMAP bm = 0;
    HGDIOBJ old = 0;
    uint8_t* bits = nullptr;
    int w, h;
    Canvas(int width, int height) : w(width), h(height) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = w;
        // A positive height makes the DIB bottom-up: the first row in memory is the lowest on
        // screen, which is why Px flips y.
        bi.bmiHeader.biHeight = h;
        bi.bmiHeader.biPlanes = 1;
        // At 32 bits a row is always a multiple of four bytes, so there is no padding and the
        // pixels can be walked as one run of w * h.
        bi.bmiHeader.biBitCount = 32;
        void* p = nullptr;
        bm = CreateDIBSection(0, &bi, DIB_RGB_COLORS, &p, 0, 0);
        bits = static_cast<uint8_t*>(p);
        dc = CreateCompatibleDC(0);
        old = SelectObject(dc, bm);
        for (int i = 0; i < w * h; ++i) std::memcpy(bits + 4 * i, "\x00\x00\x00\x00", 4);
    }
    ~Canvas() {
        // The bitmap must be out of the DC before it is deleted, as GDI does not delete a bitmap
        // that is still selected.
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bm);
    }
    // Writes memory directly, past any mapping or clipping set on the DC. The value is 0xRRGGBB as
    // in Px, not a COLORREF.
    void Fill(uint32_t rgb) {
        for (int i = 0; i < w * h; ++i) std::memcpy(bits + 4 * i, &rgb, 4);
    }
    // 0xRRGGBB at (x, y), y from the top.
    uint32_t Px(int x, int y) const {
        uint32_t v;
        // On a 16 x 8 canvas, (3, 4) is memory row 8 - 1 - 4 = 3, pixel 3 * 16 + 3 = 51, byte 204.
        // The mask drops the unused top byte.
        std::memcpy(&v, bits + (size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4, 4);
        return v & 0xFFFFFF;
    }
    // One text line per pixel row, top row first. Finding no '.' in the result proves that the
    // whole canvas has the colour v.
    std::string Map(uint32_t v) const {
        std::string s;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) s += Px(x, y) == v ? '#' : '.';
            s += '\n';
        }
        return s;
    }
};

}  // namespace overlay_test
