// LoadMetafile: the polylines and polygons of a Windows metafile become one
// poly-polygon drawing object, sized by the placeable header's bounding box.
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "kivra/control/CImageCtrl.h"
#include "kivra/control/KivraModule.h"
#include "kivra/overlay/CDrawPPoly.h"
#include "platform/win32/windows.h"

namespace kivra {

namespace {

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr uint16_t kMetaPolygon = 0x0324, kMetaPolyline = 0x0325;
constexpr size_t kMaxMetafileBytes = size_t(64) << 20;  // far above any drawing a host would load

uint16_t U16(const std::vector<uint8_t>& d, size_t at) { return uint16_t(d[at] | d[at + 1] << 8); }
int16_t S16(const std::vector<uint8_t>& d, size_t at) { return int16_t(U16(d, at)); }
uint32_t U32(const std::vector<uint8_t>& d, size_t at) { return uint32_t(U16(d, at)) | uint32_t(U16(d, at + 2)) << 16; }

struct Metafile {
    bool placeable = false;
    int16_t left = 0, top = 0, right = 0, bottom = 0;
    uint16_t inch = 0;
    size_t records = 0;  // offset of the first record
    std::vector<uint8_t> bytes;
};

// Reads the file and checks its headers; false when it is no metafile.
bool ReadMetafile(const std::string& name, Metafile& m) {
    std::ifstream in(name, std::ios::binary | std::ios::ate);
    if (!in) return false;
    const std::streamoff size = in.tellg();
    if (size < 18 || size_t(size) > kMaxMetafileBytes) return false;
    m.bytes.resize(size_t(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(m.bytes.data()), size)) return false;
    size_t at = 0;
    if (U32(m.bytes, 0) == kPlaceableKey) {
        if (m.bytes.size() < 22 + 18) return false;
        m.placeable = true;
        m.left = S16(m.bytes, 6), m.top = S16(m.bytes, 8), m.right = S16(m.bytes, 10), m.bottom = S16(m.bytes, 12);
        m.inch = U16(m.bytes, 14);
        at = 22;
    }
    const uint16_t type = U16(m.bytes, at), headerWords = U16(m.bytes, at + 2);
    if ((type != 1 && type != 2) || headerWords != 9) return false;
    m.records = at + 18;
    return true;
}

HRESULT Fail(const char16_t* text) { return orvo::com::ReportError(DISP_E_EXCEPTION, kImageCtrlProgId, text); }

}  // namespace

HRESULT CImageCtrl::LoadMetafile(BSTR filename, FLOAT fScaleX, FLOAT fScaleY) {
    Metafile m;
    // Opened by its UTF-8 name, which is what the ANSI name would turn into, and
    // also holds names the ANSI page cannot.
    const std::string name = filename ? orvo::Utf8FromUtf16(std::u16string(filename, SysStringLen(filename))) : "";
    if (name.empty() || !ReadMetafile(name, m)) return Fail(u"Invalid metafile");
    if (!(fScaleX > 0.0f) || !(fScaleY > 0.0f)) return Fail(u"Invalid scale");

    auto* object = new CDrawPPoly();
    int32_t polygon = -1;
    const std::vector<uint8_t>& d = m.bytes;
    for (size_t at = m.records; at + 6 <= d.size();) {
        const uint32_t words = U32(d, at);
        const uint16_t function = U16(d, at + 4);
        if (function == 0 || words < 3 || words > (d.size() - at) / 2) break;  // end record, or a broken size
        if (function == kMetaPolyline || function == kMetaPolygon) {
            const size_t params = at + 6;
            const int count = words >= 4 ? S16(d, params) : 0;
            // The points must lie inside the record.
            if (count > 0 && size_t(count) * 2 <= words - 4) {
                ++polygon;
                for (int i = 0; i < count; ++i)
                    object->AddVertex(POINT{S16(d, params + 2 + 4 * size_t(i)), S16(d, params + 4 + 4 * size_t(i))},
                                      false, polygon);
                if (function == kMetaPolygon)
                    object->AddVertex(POINT{S16(d, params + 2), S16(d, params + 4)}, false, polygon);
            }
        }
        at += size_t(words) * 2;
    }
    if (polygon < 0) {
        delete object;
        return S_OK;
    }
    object->AddVertex(POINT{0, 0}, true, -1);
    object->SetOwner(this);
    object->CBrushHolder::SetFilled(GetFilled());
    static_cast<CBrushHolder*>(object)->SetColor(GetFillColor());
    static_cast<CPenHolder*>(object)->SetColor(GetForeColor());
    static_cast<CPenHolder*>(object)->SetWidth(int(CToolOwner::GetLineWidth()));
    float w = 1.0f, h = 1.0f;
    if (m.placeable && m.inch != 0) {
        w = float(m.right - m.left) * 25.4f / float(m.inch);
        h = float(m.bottom - m.top) * 25.4f / float(m.inch);
    }
    object->SetPhysicalSize(w, h);
    object->SetUserScale(fScaleX, fScaleY);
    object->SetScale(1.0f, 1.0f);
    AddObject(object, false, -1);
    RECT r;
    object->GetRect(r);
    OffsetRect(&r, -r.left, -r.top);
    // Moved as MoveObjects moves objects: the shape goes with its rectangle.
    object->ChangeRect(r);
    object->SetMoving(false);
    SetDirty(true);
    object->SetBeingCreated(false);
    Invalidate(false);
    ViewChange();
    return S_OK;
}

}  // namespace kivra
