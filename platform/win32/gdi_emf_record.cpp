// Recording DCs (CreateEnhMetaFile / CloseEnhMetaFile): drawing calls on them
// append records instead of pixels, with bounds in reference-device pixels.
#include <algorithm>
#include <cstring>
#include <fstream>

#include "platform/win32/gdi_emf_internal.h"
#include "platform/win32/gdi_objects.h"
#include "platform/win32/winnls.h"

namespace orvo::gdi {

// Turns drawing calls on a metafile DC into a growing buffer of EMF records, then puts a header in
// front and hands the whole to SetEnhMetaFileBits. The Record functions return false for a DC
// without a recorder; otherwise they append what they can, widen the bounds and return true. The
// records made here pass through addRaw, so the size and count written at close agree with the
// body. Pens, brushes and fonts get numbered slots, with slot 0 kept out of use.
void EmfRecorder::addRaw(DWORD type, const void* params, size_t bytes) {
    // A record's size must be a multiple of four: 5 bytes of params take 8, and the size field,
    // which counts the type and size words too, says 16.
    size_t padded = (bytes + 3) & ~size_t(3);
    DWORD head[2] = {type, DWORD(8 + padded)};
    const auto* h = reinterpret_cast<const uint8_t*>(head);
    body.insert(body.end(), h, h + 8);
    const auto* p = static_cast<const uint8_t*>(params);
    if (bytes) body.insert(body.end(), p, p + bytes);
    body.insert(body.end(), padded - bytes, 0);
    ++records;
}

void EmfRecorder::add(DWORD type, std::initializer_list<int32_t> params) {
    std::vector<int32_t> v(params);
    addRaw(type, v.data(), v.size() * 4);
}

// Searches the stock objects first, which need no creation record, then the slots already given
// out, then takes a free slot. The creation record is appended before the index is returned, so it
// precedes any record in which the caller uses that index.
DWORD EmfRecorder::indexFor(HGDIOBJ h) {
    for (int i = 0; i <= DC_PEN; ++i)
        if (GetStockObject(i) == h) return ENHMETA_STOCK_OBJECT | DWORD(i);
    for (size_t i = 1; i < objects.size(); ++i)
        if (objects[i] == h) return DWORD(i);
    // The lowest slot emptied by forget is reused before the table grows: with slots {0, A, 0, B}
    // a new pen gets 2.
    DWORD idx = 0;
    for (size_t i = 1; i < objects.size(); ++i)
        if (!objects[i]) {
            idx = DWORD(i);
            break;
        }
    if (!idx) {
        idx = DWORD(objects.size());
        objects.push_back(0);
    }
    if (Pen* p = Pens().get(h)) {
        // The 0 is the y half of the pen's width, which is stored as a point.
        add(EMR_CREATEPEN, {int32_t(idx), int32_t(p->style), p->width, 0, int32_t(p->color)});
    } else if (Brush* b = Brushes().get(h)) {
        add(EMR_CREATEBRUSHINDIRECT, {int32_t(idx), int32_t(b->style), int32_t(b->color), b->hatch});
    } else if (Font* f = Fonts().get(h)) {
        std::vector<uint8_t> v(4 + sizeof(LOGFONTW));
        std::memcpy(v.data(), &idx, 4);
        std::memcpy(v.data() + 4, &f->lf, sizeof(LOGFONTW));
        addRaw(EMR_EXTCREATEFONTINDIRECTW, v.data(), v.size());
    } else {
        return 0;
    }
    // The slot is taken only here, so an object of another kind returns 0 above and leaves it free
    // for the next one.
    objects[idx] = h;
    return idx;
}

// The deletion record tells the player to free the index before a later creation record uses it
// again.
void EmfRecorder::forget(HGDIOBJ h) {
    for (size_t i = 1; i < objects.size(); ++i)
        if (objects[i] == h) {
            add(EMR_DELETEOBJECT, {int32_t(i)});
            // The slot is cleared, not erased: records already written refer to the later slots by
            // number.
            objects[i] = 0;
        }
}

// Puts a square of half the pen width on each side around every point. A grow of 5 gives g = 2 and
// a 5 pixel square; 0 or 1 gives a single pixel, which still counts, whereas Qt skips a null
// rectangle in a union.
void EmfRecorder::addBounds(const DC& dc, const POINT* pts, int n, int grow) {
    int g = grow > 1 ? grow / 2 : 0;
    for (int i = 0; i < n; ++i) {
        POINT p = ToDevice(dc, pts[i].x, pts[i].y);
        bounds |= QRect(p.x - g, p.y - g, 2 * g + 1, 2 * g + 1);
    }
}

void EmfRecorder::addBox(const DC& dc, LONG l, LONG t, LONG r, LONG b, int grow) {
    POINT a = ToDevice(dc, l, t), c = ToDevice(dc, r, b);
    // The mapping may flip an axis, so the corners are sorted first. Qt's two-point rectangle
    // includes its last pixel, hence the - 1: device edges 10 and 20 cover pixels 10 to 19.
    QRect box(QPoint(std::min(a.x, c.x), std::min(a.y, c.y)), QPoint(std::max(a.x, c.x) - 1, std::max(a.y, c.y) - 1));
    int g = grow > 1 ? grow / 2 : 0;
    bounds |= box.adjusted(-g, -g, g, g);
}

// Goes over all DCs because an object may sit in several recorders, under a different index in
// each.
void ForgetRecordedObject(HGDIOBJ h) {
    ForEachDC([h](DC& d) {
        if (d.rec) d.rec->forget(h);
    });
}

// Takes the 16-bit record type and switches to its 32-bit twin when even one coordinate does not
// fit, such as x = 40000. There must be at least one point, since pts[0] seeds the extremes.
bool RecordPoints(DC& dc, DWORD type, const POINT* pts, int n) {
    if (!dc.rec) return false;
    bool fits = std::all_of(
        pts, pts + n, [](const POINT& p) { return p.x >= -32768 && p.x <= 32767 && p.y >= -32768 && p.y <= 32767; });
    LONG l = pts[0].x, t = pts[0].y, r = l, b = t;
    for (int i = 1; i < n; ++i) {
        l = std::min(l, pts[i].x);
        r = std::max(r, pts[i].x);
        t = std::min(t, pts[i].y);
        b = std::max(b, pts[i].y);
    }
    std::vector<int32_t> v{l, t, r, b, n};
    if (fits) {
        std::vector<int16_t> s;
        for (int i = 0; i < n; ++i) {
            s.push_back(int16_t(pts[i].x));
            s.push_back(int16_t(pts[i].y));
        }
        // Three points give 20 bytes of bounds and count plus 12 of coordinates, a record of 40
        // bytes with its head.
        std::vector<uint8_t> bytes(v.size() * 4 + s.size() * 2);
        std::memcpy(bytes.data(), v.data(), v.size() * 4);
        std::memcpy(bytes.data() + v.size() * 4, s.data(), s.size() * 2);
        dc.rec->addRaw(type, bytes.data(), bytes.size());
    } else {
        // Any type other than the polygon and the polyline becomes EMR_POLYLINETO, so a further
        // 16-bit type needs its own case here.
        DWORD wide = type == EMR_POLYGON16 ? EMR_POLYGON : type == EMR_POLYLINE16 ? EMR_POLYLINE : EMR_POLYLINETO;
        for (int i = 0; i < n; ++i) {
            v.push_back(pts[i].x);
            v.push_back(pts[i].y);
        }
        dc.rec->addRaw(wide, v.data(), v.size() * 4);
    }
    const Pen* pen = CurrentPen(dc);
    dc.rec->addBounds(dc, pts, n, pen ? PenDeviceWidth(dc, *pen) : 1);
    return true;
}

// The params go into the record as they are; corners serves the bounds alone. Two corners are
// taken as a box without its right and bottom edges, any other number as separate points.
bool RecordBox(DC& dc, DWORD type, std::initializer_list<int32_t> params, const POINT* corners, int n) {
    if (!dc.rec) return false;
    dc.rec->add(type, params);
    const Pen* pen = CurrentPen(dc);
    int grow = pen ? PenDeviceWidth(dc, *pen) : 1;
    if (n == 2) dc.rec->addBox(dc, corners[0].x, corners[0].y, corners[1].x, corners[1].y, grow);
    else dc.rec->addBounds(dc, corners, n, grow);
    return true;
}

bool RecordPatBlt(DC& dc, int x, int y, int w, int h, DWORD rop) {
    if (!dc.rec) return false;
    // bounds(4) dest x y cx cy, rop, src x y, xform(6), bk colour, usage, offBmi cbBmi offBits cbBits
    std::vector<int32_t> v{x, y, x + w - 1, y + h - 1, x, y, w, h, int32_t(rop), 0, 0};
    const float identity[6] = {1, 0, 0, 1, 0, 0};
    for (float f : identity) {
        int32_t bitsOf;
        // The record holds floats by bit pattern, so 1.0 goes in as 0x3F800000 and not as the
        // integer 1.
        std::memcpy(&bitsOf, &f, 4);
        v.push_back(bitsOf);
    }
    // Zero offsets and sizes mark a record without a source bitmap. The 23 fields make 92 bytes,
    // 100 with the head.
    v.insert(v.end(), {0, 0, 0, 0, 0, 0});
    dc.rec->addRaw(EMR_BITBLT, v.data(), v.size() * 4);
    dc.rec->addBox(dc, x, y, x + w, y + h, 1);
    return true;
}

bool RecordStretchDIBits(DC& dc, int x, int y, int w, int h, int sx, int sy, int sw, int sh, const void* bits,
                         const BITMAPINFO* info, UINT usage, DWORD rop) {
    if (!dc.rec) return false;
    DibFormat f;
    // A bitmap that cannot be used adds no record, yet the answer is true because the DC is still
    // a recording one.
    if (!ParseBitmapInfo(info, usage, 0, f) || !bits || f.bpp > 32) return true;
    // The packed DIB goes in with its colours resolved to RGB.
    std::vector<uint8_t> bmi(sizeof(BITMAPINFOHEADER));
    BITMAPINFOHEADER hdr = info->bmiHeader;
    // The header is rewritten to describe what is packed behind it, so that a reader finds the
    // colours and pixels where it expects them.
    hdr.biSize = sizeof(BITMAPINFOHEADER);
    hdr.biClrUsed = DWORD(f.colors.size());
    hdr.biSizeImage = DWORD(f.size);
    std::memcpy(bmi.data(), &hdr, sizeof hdr);
    if (f.compression == BI_BITFIELDS) {
        const auto* m = reinterpret_cast<const uint8_t*>(f.masks);
        bmi.insert(bmi.end(), m, m + 12);
    }
    const auto* c = reinterpret_cast<const uint8_t*>(f.colors.data());
    bmi.insert(bmi.end(), c, c + f.colors.size() * 4);
    // Offsets count from the start of the record: 8 + 18 * 4 = 80. An 8-bit DIB with 256 colours
    // has 40 + 1024 = 1064 bytes of header and colours, so its pixels start at 1144.
    const size_t fixed = 80;  // type, size and the 18 fields below
    std::vector<int32_t> v{x,
                           y,
                           x + w - 1,
                           y + h - 1,
                           x,
                           y,
                           sx,
                           sy,
                           sw,
                           sh,
                           int32_t(fixed),
                           int32_t(bmi.size()),
                           int32_t(fixed + bmi.size()),
                           int32_t(f.size),
                           int32_t(DIB_RGB_COLORS),
                           int32_t(rop),
                           w,
                           h};
    std::vector<uint8_t> body(v.size() * 4);
    std::memcpy(body.data(), v.data(), body.size());
    body.insert(body.end(), bmi.begin(), bmi.end());
    const auto* b = static_cast<const uint8_t*>(bits);
    body.insert(body.end(), b, b + f.size);
    dc.rec->addRaw(EMR_STRETCHDIBITS, body.data(), body.size());
    dc.rec->addBox(dc, x, y, x + w, y + h, 1);
    return true;
}

}  // namespace orvo::gdi

using namespace orvo;
using namespace orvo::gdi;

HDC CreateEnhMetaFileW(HDC ref, LPCWSTR file, const RECT* frame, LPCWSTR description) {
    // The reference DC is only checked to exist; CloseEnhMetaFile takes the device size from the
    // screen.
    if (ref && !DCs().get(ref)) return 0;
    auto d = std::make_unique<DC>();
    d->kind = DCKind::EnhMeta;
    InitDCState(d->s);
    d->rec = std::make_unique<EmfRecorder>();
    if (file)
        for (int i = 0; file[i]; ++i) d->rec->file.push_back(file[i]);
    if (description) {
        // "application\0picture\0\0"
        int i = 0;
        while (description[i] || description[i + 1]) d->rec->description.push_back(description[i++]);
        d->rec->description.push_back(0);
        d->rec->description.push_back(0);
    }
    if (frame) {
        d->rec->hasFrame = true;
        d->rec->frame = *frame;
    }
    return AddDC(std::move(d));
}

HDC CreateEnhMetaFileA(HDC ref, LPCSTR file, const RECT* frame, LPCSTR description) {
    std::u16string f = file ? ToUtf16(file) : std::u16string();
    std::u16string desc;
    if (description) {
        size_t n = 0;
        while (description[n] || description[n + 1]) ++n;
        // The explicit length carries the zero between the two names and the first closing zero;
        // the second is added after the conversion.
        desc = ToUtf16(std::string(description, n + 1));
        desc.push_back(0);
    }
    return CreateEnhMetaFileW(ref, file ? f.c_str() : nullptr, frame, description ? desc.c_str() : nullptr);
}

HENHMETAFILE CloseEnhMetaFile(HDC hdc) {
    DC* d = GetDCObj(hdc);
    if (!d || !d->rec) return 0;
    EmfRecorder& rec = *d->rec;
    // No palette entries; the last field repeats the record's own size, 8 + 12 = 20.
    DWORD eof[3] = {0, 16, 20};
    rec.addRaw(EMR_EOF, eof, sizeof eof);
    int w = ScreenWidth(), h = ScreenHeight();
    // 1920 pixels at 96 dpi come to 508 mm.
    int mmx = int(w * 25.4 / ScreenDpiX() + 0.5), mmy = int(h * 25.4 / ScreenDpiY() + 0.5);
    ENHMETAHEADER hdr{};
    hdr.iType = EMR_HEADER;
    size_t descBytes = rec.description.size() * 2;
    size_t headerSize = sizeof(ENHMETAHEADER) + ((descBytes + 3) & ~size_t(3));
    hdr.nSize = DWORD(headerSize);
    QRect b = rec.bounds.isEmpty() ? QRect(0, 0, 1, 1) : rec.bounds;
    hdr.rclBounds = {b.left(), b.top(), b.right(), b.bottom()};
    if (rec.hasFrame) {
        hdr.rclFrame = {rec.frame.left, rec.frame.top, rec.frame.right, rec.frame.bottom};
    } else {
        // Pixels to 0.01 mm: on that screen 96 pixels give 96 * 100 * 508 / 1920 = 2540. The far
        // edges pass right() + 1 and bottom() + 1 because Qt's are inclusive.
        auto toFrame = [](int px, int mm, int dev) { return LONG(std::lround(px * 100.0 * mm / dev)); };
        hdr.rclFrame = {toFrame(b.left(), mmx, w), toFrame(b.top(), mmy, h), toFrame(b.right() + 1, mmx, w),
                        toFrame(b.bottom() + 1, mmy, h)};
    }
    hdr.dSignature = ENHMETA_SIGNATURE;
    hdr.nVersion = 0x10000;
    hdr.nBytes = DWORD(headerSize + rec.body.size());
    // The header is itself a record but was never counted by addRaw.
    hdr.nRecords = rec.records + 1;
    hdr.nHandles = WORD(rec.objects.size());
    hdr.nDescription = DWORD(rec.description.size());
    hdr.offDescription = rec.description.empty() ? 0 : DWORD(sizeof(ENHMETAHEADER));
    hdr.szlDevice = {w, h};
    hdr.szlMillimeters = {mmx, mmy};
    hdr.szlMicrometers = {mmx * 1000, mmy * 1000};
    std::vector<uint8_t> bytes(headerSize, 0);
    std::memcpy(bytes.data(), &hdr, sizeof hdr);
    if (descBytes) std::memcpy(bytes.data() + sizeof hdr, rec.description.data(), descBytes);
    bytes.insert(bytes.end(), rec.body.begin(), rec.body.end());
    // The name is copied, and the bytes are complete, before DeleteDC, which takes the recorder
    // that rec refers to with it. A failed write below therefore returns 0 with the DC already
    // gone.
    std::u16string file = rec.file;
    DeleteDC(hdc);
    if (!file.empty()) {
        std::ofstream f(FileNameFromWide(file.c_str()), std::ios::binary | std::ios::trunc);
        if (!f || !f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()))) return 0;
    }
    return SetEnhMetaFileBits(UINT(bytes.size()), bytes.data());
}
