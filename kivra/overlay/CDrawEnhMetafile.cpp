/*
 * Plays an enhanced metafile into the object's rectangle, using the object's own pen and brush for
 * the picture's stock ones. The picture comes from a built-in resource, a file in the library's
 * folder, a copied handle or the bytes in a record. A named picture is stored by name only and
 * looked up again on reading; an unnamed one is stored as bytes. The natural size taken from the
 * picture's header drives proportions, pen width and bounds, so UpdateNaturalSize must follow each
 * load; LoadByName leaves that to its caller.
 */
#include "kivra/overlay/CDrawEnhMetafile.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "kivra/overlay/EmfResources.h"
#include "kivra/overlay/PHStreamRegistry.h"
#include "kivra/overlay/RectRecords.h"
#include "platform/win32/shlwapi.h"
#include "platform/win32/winbase.h"
#include "platform/win32/winnls.h"

namespace {

const PHStreamRegistration kEnhMetafileRecord(plkToolEnhMetafile, &CDrawEnhMetafile::Create);

// Bytes ahead of the payload: the 2-byte version, the shared rectangle body and four 4-byte fields
// for the aspect flag, label id, payload kind and payload length.
constexpr int32_t kFixedBody = 54;

// What the object's drawing had selected when the picture started.
struct NotedState {
    HGDIOBJ brush;
    HGDIOBJ pen;
    int bkMode;
};

// A name from a record or a caller is looked for in one folder only: every
// component must be a plain name (no drive, no root, no "." or "..").
bool StaysInFolder(const std::u16string& name) {
    if (name.empty()) return false;
    size_t start = 0;
    // The comparison includes the end of the name so that a trailing separator gives one last
    // empty part, which is refused: "a/" splits into "a" and "".
    while (start <= name.size()) {
        size_t end = name.find_first_of(u"\\/", start);
        if (end == std::u16string::npos) end = name.size();
        std::u16string part = name.substr(start, end - start);
        if (part.empty() || part == u"." || part == u".." || part.find(u':') != std::u16string::npos) return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

CDrawObj* CDrawEnhMetafile::Create() { return new CDrawEnhMetafile(); }

CDrawEnhMetafile::CDrawEnhMetafile() = default;

CDrawEnhMetafile::CDrawEnhMetafile(const char16_t* name, const RECT& r) : CPositionHolder(r) {
    LoadByName(name ? std::u16string(name) : std::u16string());
    UpdateNaturalSize();
    FitEmptyRect();
}

CDrawEnhMetafile::CDrawEnhMetafile(HENHMETAFILE picture, const RECT& r) : CPositionHolder(r) {
    // The object owns a copy, so the caller keeps its handle and still has to delete it.
    if (picture) picture_.Reset(CopyEnhMetaFileA(picture, nullptr));
    UpdateNaturalSize();
    FitEmptyRect();
}

CDrawEnhMetafile::~CDrawEnhMetafile() { DeletePicture(); }

void CDrawEnhMetafile::DeletePicture() { picture_.Reset(); }

void CDrawEnhMetafile::LoadByName(const std::u16string& name) {
    // The name is kept even when no picture is found, so Write still stores it.
    name_ = name;
    DeletePicture();
    UINT size = 0;
    if (const BYTE* bits = FindEmfResource(name.c_str(), &size)) {
        picture_.Reset(SetEnhMetaFileBits(size, bits));
        return;
    }
    if (!StaysInFolder(name)) return;
    WCHAR path[MAX_PATH] = {};
    // The address of a function in this code selects its own module, so the folder searched is the
    // library's and not the host program's.
    DWORD n =
        GetModuleFileNameW(ModuleFromAddress(reinterpret_cast<const void*>(&CDrawEnhMetafile::Create)), path, MAX_PATH);
    // A result of MAX_PATH means that the path was cut off.
    if (n == 0 || n >= MAX_PATH) return;
    PathRemoveFileSpecW(path);
    if (!PathAppendW(path, name.c_str())) return;
    // The extension is added only to a name that has none.
    PathAddExtensionW(path, u".emf");
    picture_.Reset(GetEnhMetaFileW(path));
}

void CDrawEnhMetafile::UpdateNaturalSize() {
    // The fallback of 1 by 1 keeps the divisions by the natural size valid without a picture or a
    // readable header.
    naturalW_ = naturalH_ = 1;
    if (!picture_) return;
    ENHMETAHEADER h{};
    if (!GetEnhMetaFileHeader(picture_.Get(), sizeof h, &h)) return;
    // The header's bounds include both edges, hence the + 1: 0 to 99 is 100 units.
    int64_t w = std::llabs(int64_t(h.rclBounds.right) - h.rclBounds.left + 1);
    int64_t ht = std::llabs(int64_t(h.rclBounds.bottom) - h.rclBounds.top + 1);
    naturalW_ = w == 0 || w > INT32_MAX ? 1 : int32_t(w);
    naturalH_ = ht == 0 || ht > INT32_MAX ? 1 : int32_t(ht);
}

void CDrawEnhMetafile::FitEmptyRect() {
    RECT r = Rect();
    if (r.right != r.left && r.bottom != r.top) return;
    keepAspect_ = true;
    UpdateNaturalSize();
    int64_t W = naturalW_, H = naturalH_;
    if (r.right == r.left && r.bottom == r.top) {
        r.right = LONG(r.left + W);
        r.bottom = LONG(r.top + H);
    } else if (r.bottom == r.top) {
        // A 200 by 100 picture in a flat rectangle 50 wide gets a height of 50 * 100 / 200 = 25.
        // The product is taken in 64 bits.
        r.bottom = LONG(r.top + int64_t(r.right - r.left) * H / W);
    } else {
        r.right = LONG(r.left + int64_t(r.bottom - r.top) * W / H);
    }
    SetRect(r);
}

void CDrawEnhMetafile::SetRect(const RECT& r) {
    if (!RectsEqual(r, Rect())) CPositionHolder::SetRect(r);
}

int CDrawEnhMetafile::GetPenWidth() const {
    int w = CPenHolder::GetWidth();
    if (!picture_) return w;
    const RECT& r = Rect();
    // The larger of the two scales counts: a 200 by 100 picture shown at 300 by 400 has scales 1.5
    // and 4, so a pen of width 1 becomes 4.
    double f =
        std::max(std::fabs(double(r.right - r.left)) / naturalW_, std::fabs(double(r.bottom - r.top)) / naturalH_);
    return int(std::ceil(double(w) * f));
}

void CDrawEnhMetafile::GetBounds(RECT& out) const {
    out = Rect();
    if (!picture_) return;
    // InflateRect would shrink a reversed rectangle, so the sides are put in order before the
    // margin for the magnified pen is added.
    out = NormalizedRect(out);
    double f = std::max(double(out.right - out.left) / naturalW_, double(out.bottom - out.top) / naturalH_);
    int g = int(std::ceil(double(CPenHolder::GetWidth()) * f));
    InflateRect(&out, g + 1, g + 1);
}

void CDrawEnhMetafile::MoveHandle(int handle, int x, int y) {
    if (!keepAspect_) {
        CHandleHolder::MoveHandle(handle, x, y);
        return;
    }
    // The opposite corner or edge stays fixed: handle 1 drags right and bottom, 3 left and bottom,
    // 7 right and top, 5 left and top. Handles 2, 4, 6 and 8 drag the bottom, right, top and left
    // edge and centre the other dimension on its old middle.
    RECT old = Rect();
    int64_t l = old.left, t = old.top, r = old.right, b = old.bottom;
    const int64_t W = naturalW_, H = naturalH_;
    auto nearest = [](float v) { return int64_t(v + 0.5f); };
    auto fromHeight = [&](int64_t h, int64_t& ow, int64_t& oh) {
        // A 200 by 100 picture dragged to height 30 becomes 60 wide. If the width would round down
        // to 0, it is set to 1 and the height follows from that.
        int64_t c = W * h / H;
        if (c >= 1) ow = c, oh = h;
        else ow = 1, oh = nearest(float(H) / float(W));
    };
    auto fromWidth = [&](int64_t w, int64_t& ow, int64_t& oh) {
        int64_t c = H * w / W;
        if (c >= 1) ow = w, oh = c;
        else ow = nearest(float(W) / float(H)), oh = 1;
    };
    auto fit = [&](int64_t w, int64_t h, int64_t& ow, int64_t& oh) {
        // Chooses the side that keeps the result inside the dragged box. For a 200 by 100 picture
        // and a box of 100 by 80, 10000 is not above 16000, so the width decides and the result is
        // 100 by 50.
        if (H * w > W * h) fromHeight(h, ow, oh);
        else fromWidth(w, ow, oh);
    };
    int64_t w = 0, h = 0;
    switch (handle) {
    case 1:
        // The dragged edges stop at the fixed ones, so a drag past them cannot turn the rectangle
        // over.
        r = std::max<int64_t>(x, l), b = std::max<int64_t>(y, t);
        fit(r - l, b - t, w, h);
        r = l + w, b = t + h;
        break;
    case 2:
        b = std::max<int64_t>(y, t);
        fromHeight(b - t, w, h);
        // The right edge is computed again from the left because halving in whole numbers could
        // otherwise lose a unit of width.
        l = (l + r) / 2 - w / 2, r = l + w, b = t + h;
        break;
    case 3:
        l = std::min<int64_t>(x, r - 1), b = std::max<int64_t>(y, t);
        fit(r - l, b - t, w, h);
        l = r - w, b = t + h;
        break;
    case 4:
        r = std::max<int64_t>(x, l);
        fromWidth(r - l, w, h);
        t = (t + b) / 2 - h / 2, b = t + h, r = l + w;
        break;
    case 6:
        t = std::min<int64_t>(y, b - 1);
        fromHeight(b - t, w, h);
        l = (l + r) / 2 - w / 2, r = l + w, t = b - h;
        break;
    case 7:
        r = std::max<int64_t>(x, l), t = std::min<int64_t>(y, b - 1);
        fit(r - l, b - t, w, h);
        r = l + w, t = b - h;
        break;
    case 8:
        l = std::min<int64_t>(x, r - 1);
        fromWidth(r - l, w, h);
        t = (t + b) / 2 - h / 2, b = t + h, l = r - w;
        break;
    default:  // 5 and any other number
        l = std::min<int64_t>(x, r - 1), t = std::min<int64_t>(y, b - 1);
        fit(r - l, b - t, w, h);
        l = r - w, t = b - h;
        break;
    }
    RECT now{LONG(l), LONG(t), LONG(r), LONG(b)};
    SetScaling(true);
    if (!RectsEqual(now, old) && GetLabel()) GetLabel()->RefreshLabelText(1);
    ChangeRect(now);
}

int CDrawEnhMetafile::PlayRecord(HDC dc, HANDLETABLE* table, const ENHMETARECORD* record, int handles, LPARAM state) {
    const auto* noted = reinterpret_cast<const NotedState*>(state);
    // Each path returns 1, since 0 would end the enumeration and cut the picture short.
    if (!record || !noted) return 1;
    if (record->iType == EMR_HEADER) {
        // The object's pen and background mode are selected right after the header, so records
        // that draw before selecting anything already use them. The brush starts hollow until the
        // picture selects one.
        PlayEnhMetaFileRecord(dc, table, record, UINT(handles));
        ::SelectObject(dc, GetStockObject(NULL_BRUSH));
        ::SelectObject(dc, noted->pen);
        SetBkMode(dc, noted->bkMode);
        return 1;
    }
    // The object index is read only from a record long enough to hold it.
    if (record->iType == EMR_SELECTOBJECT && record->nSize >= 12 && (record->dParm[0] & ENHMETA_STOCK_OBJECT)) {
        DWORD index = record->dParm[0] & ~ENHMETA_STOCK_OBJECT;
        if (index == DWORD(BLACK_PEN)) {
            ::SelectObject(dc, noted->pen);
            return 1;
        }
        if (index == DWORD(WHITE_BRUSH)) {
            ::SelectObject(dc, noted->brush);
            return 1;
        }
    }
    // Other records play unchanged, so pens and brushes that the picture creates keep their own
    // look.
    PlayEnhMetaFileRecord(dc, table, record, UINT(handles));
    return 1;
}

void CDrawEnhMetafile::Draw(HDC dc) {
    PrepareDC(dc);
    RECT r = Rect();
    if (!picture_) {
        Rectangle(dc, r.left, r.top, r.right, r.bottom);
    } else {
        // PrepareDC has just selected the object's pen and brush, so they can be read back from
        // the DC. They are noted before playing because the records change the selection. The
        // local outlives its use, as EnumEnhMetaFile returns only after the last callback.
        NotedState noted{GetCurrentObject(dc, OBJ_BRUSH), GetCurrentObject(dc, OBJ_PEN), GetBkMode(dc)};
        EnumEnhMetaFile(dc, picture_.Get(), &CDrawEnhMetafile::PlayRecord, &noted, &r);
    }
    RestoreDC(dc);
}

// GetStreamSize and Write both use this conversion, because the byte length in the ANSI code page
// can differ from the number of UTF-16 units.
std::string CDrawEnhMetafile::PayloadName() const { return orvo::FromUtf16(name_, CP_ACP); }

int32_t CDrawEnhMetafile::GetStreamSize() {
    // The name "circle_fill" gives 54 + 11 = 65 bytes.
    if (!name_.empty()) return kFixedBody + int32_t(PayloadName().size());
    if (!picture_) return kFixedBody;
    return kFixedBody + int32_t(GetEnhMetaFileBits(picture_.Get(), 0, nullptr));
}

PHOutStream& CDrawEnhMetafile::Write(PHOutStream& out) {
    out.WriteU16(1);
    rect_record::WriteBody(out, *this, Rect());
    out.WriteI32(keepAspect_ ? 1 : 0);
    out.WriteI32(GetLabel() ? GetLabel()->GetId() : 0);
    if (!name_.empty()) {
        std::string n = PayloadName();
        out.WriteI32(1);
        out.WriteI32(int32_t(n.size()));
        out.WriteBytes(n.data(), n.size());
    } else {
        std::vector<BYTE> bits;
        if (picture_) {
            // The first call, without a buffer, only returns the size needed.
            bits.resize(GetEnhMetaFileBits(picture_.Get(), 0, nullptr));
            if (!bits.empty()) GetEnhMetaFileBits(picture_.Get(), UINT(bits.size()), bits.data());
        }
        out.WriteI32(0);
        out.WriteI32(int32_t(bits.size()));
        out.WriteBytes(bits.data(), bits.size());
    }
    return out;
}

PHInStream& CDrawEnhMetafile::Read(PHInStream& in, int32_t& remaining) {
    // The old picture goes before the version is checked, so a record of another version leaves
    // the object without one.
    DeletePicture();
    uint16_t version = 0;
    if (!in.ReadU16(version) || version != 1) return in;
    rect_record::Body b;
    int32_t keep = 0, label = 0, kind = 0, n = 0;
    rect_record::ReadBody(in, b);
    in.ReadI32(keep);
    in.ReadI32(label);
    in.ReadI32(kind);
    if (!in.ReadI32(n)) return in;
    // The payload must lie inside the record.
    if (n < 0 || n > remaining - kFixedBody) {
        in.SetFailBad();
        return in;
    }
    SetId(b.id);
    rect_record::ApplyStyle(*this, b);
    keepAspect_ = keep != 0;
    if (kind == 0 || kind == 1) {
        std::vector<BYTE> bytes(static_cast<size_t>(n));
        if (n > 0 && !in.ReadBytes(bytes.data(), bytes.size())) return in;
        if (kind == 0) {
            name_.clear();
            if (n > 0) picture_.Reset(SetEnhMetaFileBits(UINT(n), bytes.data()));
        } else {
            // A stored name passes through the same lookup and folder check as one given by a
            // caller.
            LoadByName(orvo::ToUtf16(std::string(bytes.begin(), bytes.end()), CP_ACP));
        }
    } else {
        // The payload of an unknown kind is stepped over, which leaves the stream at the end of
        // this record.
        in.Skip(n);
    }
    SetLinkedLabelId(label);
    // The natural size must match the picture just loaded, whichever way it came.
    UpdateNaturalSize();
    SetRect(b.rect);
    remaining -= kFixedBody + n;
    return in;
}
