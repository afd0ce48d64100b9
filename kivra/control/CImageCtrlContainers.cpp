// Object containers: the "PH32" file, the "Pelk32WB" clipboard block, the
// compact 16-bit byte array and the byte-array VARIANT, with the links
// between objects and their labels restored on reading. Records are parsed
// completely before anything on the image changes, so a damaged container
// never leaves an object half made; a container ends at its last whole record
// whatever its count says.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kivra/control/CImageCtrl.h"
#include "kivra/control/KivraModule.h"
#include "kivra/dicom/ReplacingFile.h"
#include "kivra/dicom/SafeArrayView.h"
#include "kivra/overlay/CDrawAng3.h"
#include "kivra/overlay/CDrawAngle.h"
#include "kivra/overlay/CDrawArrow.h"
#include "kivra/overlay/CDrawEllipse.h"
#include "kivra/overlay/CDrawLine.h"
#include "kivra/overlay/CDrawMarker.h"
#include "kivra/overlay/CDrawObj.h"
#include "kivra/overlay/CDrawPlyg.h"
#include "kivra/overlay/CDrawPlygBrush.h"
#include "kivra/overlay/CDrawPoly.h"
#include "kivra/overlay/CDrawRect.h"
#include "kivra/overlay/CDrawText.h"
#include "kivra/overlay/CFontHolder.h"
#include "kivra/overlay/CPositionHolder.h"
#include "kivra/overlay/PHByteStream.h"
#include "kivra/overlay/PHStreamRegistry.h"
#include "platform/win32/global_lock.h"
#include "platform/win32/windows.h"
#include "platform/win32/winnls.h"

namespace kivra {

namespace {

constexpr char kMagic[4] = {'P', 'H', '3', '2'};
constexpr char kClipFormat[] = "Pelk32WB";
constexpr size_t kMaxSetRecords = 0xFFFF;  // the set header's count is 16 bits wide
constexpr int32_t kIdLimit = 0x7FFF0000;

HRESULT Fail(const char16_t* text) { return orvo::com::ReportError(DISP_E_EXCEPTION, kImageCtrlProgId, text); }

CDrawText* AsText(CDrawObj* o) { return o && o->GetType() == plkToolText ? dynamic_cast<CDrawText*>(o) : nullptr; }

// Objects read from a container, owned until they are added to the control.
class LoadList {
public:
    ~LoadList() {
        for (CDrawObj* o : objects_) {
            // Links inside the list only; the objects die together.
            o->SetLabel(nullptr);
            o->SetOwnerObject(nullptr);
        }
        for (CDrawObj* o : objects_) delete o;
    }
    void Add(CDrawObj* o) { objects_.push_back(o); }
    std::vector<CDrawObj*>& Objects() { return objects_; }
    // Hands every object over; the list forgets them.
    std::vector<CDrawObj*> Release() { return std::move(objects_); }

    CDrawObj* Find(int32_t id, CDrawObj* except) const {
        for (CDrawObj* o : objects_)
            if (o != except && o->GetId() == id) return o;
        return nullptr;
    }

    // Links one object just read to what the list already holds; a link whose
    // other end has not come yet is left for Finish.
    void Resolve(CDrawObj* o) {
        if (CDrawText* text = AsText(o)) {
            const int32_t ownerId = text->GetLinkedOwnerId();
            if (ownerId == 0) return;
            CDrawObj* owner = Find(ownerId, o);
            if (!owner) {
                open_ = true;
                return;
            }
            if (Linkable(owner, text)) {
                Link(owner, text);
                text->SetLinkedOwnerId(0);
            }
            return;
        }
        const int32_t labelId = o->GetLinkedLabelId();
        if (labelId == 0) return;
        CDrawText* label = AsText(Find(labelId, o));
        if (!label) {
            open_ = true;
            return;
        }
        if (Linkable(o, label)) {
            Link(o, label);
            label->SetLinkedOwnerId(0);
        }
    }

    void Finish() {
        if (open_)
            for (CDrawObj* o : objects_) {
                CDrawText* text = AsText(o);
                if (!text || text->GetLinkedOwnerId() == 0) continue;
                CDrawObj* owner = Find(text->GetLinkedOwnerId(), o);
                if (owner && Linkable(owner, text)) Link(owner, text);
                text->SetLinkedOwnerId(0);
            }
        for (CDrawObj* o : objects_) o->SetLinkedLabelId(0);
        open_ = false;
    }

private:
    // One label per owner and one owner per label; texts own no labels, so
    // links can never form a chain or a loop.
    static bool Linkable(CDrawObj* owner, CDrawText* label) {
        return owner != label && owner->GetType() != plkToolText && !owner->GetLabel() && !label->GetOwnerObject() &&
               !label->GetLabel();
    }
    static void Link(CDrawObj* owner, CDrawText* label) {
        owner->SetLabel(label);
        owner->SetLinkedLabelId(0);
    }

    std::vector<CDrawObj*> objects_;
    bool open_ = false;
};

// Labels read their owner's measurement, calibration and id, which the owner
// has only once it is in the control: they are composed after the whole list
// is added, whichever of the two came first in it.
void ComposeLabels(const std::vector<CDrawObj*>& added) {
    for (CDrawObj* o : added)
        if (CDrawText* t = AsText(o); t && t->IsLabel()) t->BuildLabelText();
}

bool InRange(int64_t v) { return v >= -CImageCtrl::kCoordinateLimit && v <= CImageCtrl::kCoordinateLimit; }

// Reads count records (or fewer, when the data ends first) into list; a polygon
// brush record gives its fill to the objects of its id when brushes is set.
void ReadRecords(PHInStream& in, uint32_t count, LoadList& list, bool brushes) {
    for (uint32_t i = 0; i < count; ++i) {
        if (in.Remaining() < 6) break;
        CDrawObj* o = nullptr;
        PHStreamRegistry::ReadObject(in, o);
        if (in.Fail()) {
            delete o;
            break;
        }
        if (!o) continue;
        // A shape far outside any image, or an id no counter reaches (ids count up
        // one by one from 0, 0x01000000 and 0x20000000), is a damaged record.
        if (!CImageCtrl::WithinLimits(o) || o->GetId() < 0 || o->GetId() >= kIdLimit) {
            delete o;
            continue;
        }
        if (o->GetType() == plkToolPolygonBrush) {
            if (brushes)
                for (CDrawObj* target : list.Objects())
                    if (target->GetId() == o->GetId()) static_cast<CDrawPlygBrush*>(o)->ApplyTo(*target);
            delete o;
            continue;
        }
        list.Add(o);
        list.Resolve(o);
    }
    list.Finish();
}

// The records of objects, at most limit of them; the number written.
size_t WriteRecords(PHOutStream& out, const std::vector<CDrawObj*>& objects, size_t limit) {
    size_t written = 0;
    for (CDrawObj* o : objects) {
        if (written == limit) break;
        if (o->GetStreamSize() == 0) continue;
        const size_t before = out.Size();
        PHStreamRegistry::WriteObject(out, o);
        if (out.Size() != before) ++written;
    }
    return written;
}

std::vector<uint8_t> ObjectSet(const std::vector<CDrawObj*>& objects) {
    PHOutStream records;
    const size_t count = WriteRecords(records, objects, kMaxSetRecords);
    PHOutStream set;
    set.WriteU16(6);
    set.WriteU16(2);
    set.WriteU16(uint16_t(count));
    set.WriteBytes(records.Data().data(), records.Size());
    return set.Data();
}

HRESULT ByteArray(const std::vector<uint8_t>& bytes, VARIANT* out) {
    SafeArrayHolder holder(VT_UI1);
    const HRESULT hr = holder.Create(ULONG(bytes.size()), 0, true);
    if (FAILED(hr)) return hr == E_OUTOFMEMORY ? E_OUTOFMEMORY : E_UNEXPECTED;
    {
        SafeArrayView view(holder.get());
        if (!view.data() || view.count() != bytes.size()) return E_UNEXPECTED;
        if (!bytes.empty()) std::memcpy(view.data(), bytes.data(), bytes.size());
    }
    return holder.Detach(out);
}

// The byte array a VARIANT holds (one level of reference followed); E_UNEXPECTED
// when its data cannot be reached, S_FALSE when it is not a byte array.
HRESULT BytesOf(const VARIANT& v, std::vector<uint8_t>& out) {
    SAFEARRAY* array = nullptr;
    if (v.vt == (VT_ARRAY | VT_UI1)) array = v.parray;
    else if (v.vt == (VT_BYREF | VT_ARRAY | VT_UI1)) array = v.pparray ? *v.pparray : nullptr;
    else return S_FALSE;
    SafeArrayView view(array);
    if (!view.data() || SafeArrayGetElemsize(array) != 1) return E_UNEXPECTED;
    const auto* p = static_cast<const uint8_t*>(view.data());
    out.assign(p, p + view.count());
    return S_OK;
}

const VARIANT& Followed(const VARIANT& v) { return v.vt == (VT_BYREF | VT_VARIANT) && v.pvarVal ? *v.pvarVal : v; }

// The whole file, or nothing when it cannot be read.
bool ReadWholeFile(const std::u16string& name, std::vector<uint8_t>& out) {
    HANDLE f = CreateFileW(reinterpret_cast<LPCWSTR>(name.c_str()), GENERIC_READ, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, 0, 0);
    if (f == INVALID_HANDLE_VALUE) return false;
    DWORD high = 0;
    const DWORD size = GetFileSize(f, &high);
    bool ok = size != INVALID_FILE_SIZE && high == 0 && size < 0x40000000u;
    if (ok) {
        out.resize(size);
        DWORD got = 0;
        ok = size == 0 || (ReadFile(f, out.data(), size, &got, nullptr) && got == size);
    }
    CloseHandle(f);
    return ok;
}

// Written beside the file and renamed over it: a save that fails part-way
// (a full disk) leaves the earlier file whole.
bool WriteWholeFile(const std::u16string& name, const std::vector<uint8_t>& bytes) {
    return WriteReplacing(orvo::AnsiFileNameFromWide(reinterpret_cast<LPCWSTR>(name.c_str())), [&](const char* temp) {
        std::FILE* f = std::fopen(orvo::FileNameFromAnsi(temp).c_str(), "wb");
        if (!f) return false;
        const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        return std::fclose(f) == 0 && written;
    });
}

std::u16string NameOf(const VARIANT& v) {
    BSTR s = v.vt == VT_BSTR ? v.bstrVal : v.vt == (VT_BYREF | VT_BSTR) && v.pbstrVal ? *v.pbstrVal : nullptr;
    return s ? std::u16string(s, SysStringLen(s)) : std::u16string();
}

bool IsName(const VARIANT& v) { return v.vt == VT_BSTR || (v.vt == (VT_BYREF | VT_BSTR) && v.pbstrVal); }

// The classes that have a compact 16-bit form the reader takes.
CDrawObj* Create16(int16_t type) {
    switch (type) {
    case plkToolRect: return CDrawRect::Create();
    case plkToolEllipse: return CDrawEllipse::Create();
    case plkToolLine: return CDrawLine::Create();
    case plkToolAngle3pt: return CDrawAng3::Create();
    case plkToolPolyline: return CDrawPoly::Create();
    case plkToolPolygon: return CDrawPlyg::Create();
    case plkToolArrow: return CDrawArrow::Create();
    case plkToolText: return CDrawText::Create();
    case plkToolMarker: return CDrawMarker::Create();
    case plkToolAngle: return CDrawAngle::Create();
    default: return nullptr;
    }
}

}  // namespace

bool CImageCtrl::WithinLimits(CDrawObj* object) {
    CPositionHolder* pos = object ? object->GetPosition() : nullptr;
    if (!pos) return true;
    RECT r;
    pos->GetRect(r);
    if (!InRange(r.left) || !InRange(r.top) || !InRange(r.right) || !InRange(r.bottom)) return false;
    if (CDrawText* text = AsText(object); text && text->GetFontHolder()) {
        LOGFONTA lf{};
        text->GetFontHolder()->GetLogFont(lf);
        if (std::abs(int64_t(lf.lfHeight)) > kFontLimit || std::abs(int64_t(lf.lfWidth)) > kFontLimit) return false;
    }
    PHOutStream coords;
    pos->WriteCoords(coords);
    const std::vector<uint8_t>& b = coords.Data();
    for (size_t i = 0; i + 4 <= b.size(); i += 4)
        if (!InRange(int32_t(uint32_t(b[i]) | uint32_t(b[i + 1]) << 8 | uint32_t(b[i + 2]) << 16 |
                             uint32_t(b[i + 3]) << 24)))
            return false;
    return true;
}

// ---- SaveObjects ----

HRESULT CImageCtrl::SaveObjects(IoFormatConstants Format, VARIANT* vobjects) {
    switch (Format) {
    case plkFile: return vobjects ? SaveObjectsFile(*vobjects) : S_OK;
    case plkClip: CopyObjects(); return S_OK;
    case plkPhVar16: return SaveObjects16(vobjects);
    case plkVariant: return SaveObjectsVariant(vobjects);
    default: return E_INVALIDARG;
    }
}

HRESULT CImageCtrl::SaveObjectsFile(const VARIANT& v) {
    const VARIANT& name = Followed(v);
    if (!IsName(name)) return S_OK;
    std::vector<CDrawObj*> objects;
    if (GetSelectionCount() > 0) objects.assign(GetSelection().begin(), GetSelection().end());
    else objects.assign(GetLayer(0).begin(), GetLayer(0).end());
    PHOutStream records;
    const size_t count = WriteRecords(records, objects, 0x7FFFFFFF);
    PHOutStream file;
    file.WriteBytes(kMagic, 4);
    file.WriteI32(GetImageSize().cx);
    file.WriteI32(GetImageSize().cy);
    file.WriteI32(GetStretch() ? 1 : 0);
    file.WriteI32(int32_t(count));
    file.WriteBytes(records.Data().data(), records.Size());
    // Edits stay marked unsaved unless they reached the file.
    if (!WriteWholeFile(NameOf(name), file.Data())) return Fail(u"Unable to write the objects file");
    SetDirty(false);
    return S_OK;
}

HRESULT CImageCtrl::SaveObjects16(VARIANT* out) {
    if (!out) return E_POINTER;
    VariantClear(out);
    PHOutStream bytes;
    std::vector<std::unique_ptr<CDrawEllipse>> marks;
    for (CDrawObj* o : GetLayer(0)) {
        if (o->GetType() == plkToolPosition) {
            // A position mark has no compact form: an ellipse of its rectangle stands in.
            CPositionHolder* pos = o->GetPosition();
            if (!pos) continue;
            RECT r;
            pos->GetRect(r);
            auto e = std::make_unique<CDrawEllipse>(r);
            e->CPenHolder::SetColor(o->CPenHolder::GetColor());
            e->CPenHolder::SetWidth(o->CPenHolder::GetWidth());
            e->CBrushHolder::SetColor(o->CBrushHolder::GetColor());
            e->CBrushHolder::SetFilled(o->CBrushHolder::IsFilled());
            marks.push_back(std::move(e));
            continue;
        }
        const int32_t size = o->GetStreamSize16();
        if (size == 0) continue;
        bytes.WriteI16(int16_t(o->GetType()));
        bytes.WriteI32(size);
        o->Write16(bytes);
    }
    for (auto& e : marks) {
        const int32_t size = e->GetStreamSize16();
        if (size == 0) continue;
        bytes.WriteI16(int16_t(e->GetType()));
        bytes.WriteI32(size);
        e->Write16(bytes);
    }
    if (bytes.Size() == 0) return S_OK;
    return ByteArray(bytes.Data(), out);
}

HRESULT CImageCtrl::SaveObjectsVariant(VARIANT* out) {
    if (!out) return E_POINTER;
    VariantClear(out);
    if (GetLayer(0).empty()) return S_OK;
    return ByteArray(ObjectSet(std::vector<CDrawObj*>(GetLayer(0).begin(), GetLayer(0).end())), out);
}

// ---- LoadObjects ----

HRESULT CImageCtrl::LoadObjects(IoFormatConstants Format, VARIANT vobjects, LONG OffsetX, LONG OffsetY) {
    const VARIANT& v = Followed(vobjects);
    switch (Format) {
    case plkFile: return LoadObjectsFile(v);
    case plkClip: return PasteObjects();
    case plkPhVar16: return LoadObjects16(v, OffsetX, OffsetY);
    case plkVariant: return LoadObjectsVariant(v);
    default: return E_INVALIDARG;
    }
}

HRESULT CImageCtrl::LoadObjectsFile(const VARIANT& v) {
    if (!IsName(v)) return Fail(u"Paramater not BSTR");
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(NameOf(v), bytes) || bytes.size() < 20 || std::memcmp(bytes.data(), kMagic, 4) != 0) return S_OK;
    PHInStream in(bytes.data(), bytes.size());
    in.Skip(4);
    int32_t width = 0, height = 0, stretch = 0, count = 0;
    in.ReadI32(width);
    in.ReadI32(height);
    in.ReadI32(stretch);
    in.ReadI32(count);
    LoadList list;
    ReadRecords(in, count > 0 ? uint32_t(count) : 0u, list, false);

    DeleteAllQuiet();
    // A layout without area would be no image to draw on: the current one stays.
    if (width > 0 && height > 0) {
        SetStretch(stretch != 0);
        SetImageSize(width, height);
    } else {
        UpdateLayout();
        UpdateScrollBars();
    }
    for (CDrawObj* o : list.Objects()) NoteObjectId(o->GetId(), o->IsLabel(), 0);
    const std::vector<CDrawObj*> added = list.Release();
    for (CDrawObj* o : added) {
        o->SetId(0);
        AddObject(o, false, -1);
    }
    ComposeLabels(added);
    SetDirty(false);
    Invalidate(false);
    return S_OK;
}

HRESULT CImageCtrl::LoadObjects16(const VARIANT& v, LONG offsetX, LONG offsetY) {
    if (v.vt == VT_EMPTY) return S_OK;
    // Beyond the coordinate limits no object could stay within them once moved;
    // inside them, a coordinate within the limits moved by it stays an int.
    if (!InRange(offsetX) || !InRange(offsetY) || offsetX == -kCoordinateLimit || offsetY == -kCoordinateLimit)
        return E_INVALIDARG;
    std::vector<uint8_t> bytes;
    const HRESULT hr = BytesOf(v, bytes);
    if (hr == S_FALSE) return Fail(u"Type Mismatch in Parameter. Pass a byte array");
    if (FAILED(hr)) return hr;
    std::vector<std::unique_ptr<CDrawObj>> read;
    PHInStream in(bytes.data(), bytes.size());
    while (in.Remaining() >= 6) {
        int16_t type = 0;
        int32_t size = 0;
        in.ReadI16(type);
        in.ReadI32(size);
        if (size < 0 || size_t(size) > in.Remaining()) break;
        const uint8_t* body = bytes.data() + in.Tell();
        in.Skip(size);
        std::unique_ptr<CDrawObj> o(Create16(type));
        if (!o) continue;
        // The body is read from its own bytes: a short one fails, a long one is skipped.
        PHInStream bin(body, size_t(size));
        int32_t remaining = size;
        o->Read16(bin, remaining);
        if (bin.Fail()) break;
        if (!WithinLimits(o.get())) continue;
        if (offsetX != 0 || offsetY != 0)
            if (CPositionHolder* pos = o->GetPosition()) pos->Offset(-offsetX, -offsetY);
        // Moved, it must still be within the limits every reader keeps to.
        if (!WithinLimits(o.get())) continue;
        read.push_back(std::move(o));
    }
    DeleteAllQuiet();
    for (auto& o : read) AddObject(o.release(), false, -1);
    Invalidate(false);
    return S_OK;
}

HRESULT CImageCtrl::LoadObjectsVariant(const VARIANT& v) {
    if (v.vt == VT_EMPTY) {
        DeleteAllQuiet();
        SetDirty(false);
        Invalidate(false);
        return S_OK;
    }
    std::vector<uint8_t> bytes;
    const HRESULT hr = BytesOf(v, bytes);
    if (hr == S_FALSE) return Fail(u"Type Mismatch in Parameter. Pass a byte array");
    if (FAILED(hr)) return hr;
    LoadList list;
    PHInStream in(bytes.data(), bytes.size());
    uint16_t headerSize = 0, version = 0, count = 0;
    in.ReadU16(headerSize);
    in.ReadU16(version);
    if (in.ReadU16(count)) ReadRecords(in, count, list, true);
    DeleteAllQuiet();
    const std::vector<CDrawObj*> added = list.Release();
    for (CDrawObj* o : added) AddObject(o, false, -1);
    if (!GetThumbnailMode()) ComposeLabels(added);
    SetDirty(false);
    Invalidate(false);
    return S_OK;
}

// ---- Clipboard ----

void CImageCtrl::CopyObjects() {
    if (GetSelectionCount() == 0) return;
    std::vector<CDrawObj*> objects;
    for (CDrawObj* o : GetSelection()) {
        if (o->GetStreamSize() == 0) continue;
        objects.push_back(o);
        // An unselected label travels right after its object.
        if (CDrawObj* label = o->GetLabel(); label && !IsSelected(label)) objects.push_back(label);
    }
    const std::vector<uint8_t> set = ObjectSet(objects);
    if (!OpenClipboard(hwnd_)) return;
    EmptyClipboard();
    const UINT format = RegisterClipboardFormatA(kClipFormat);
    GlobalMemory block(GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, set.size()));
    bool filled = false;
    if (GlobalLockScope<> p{block.Get()}) {
        std::memcpy(p.Get(), set.data(), set.size());
        filled = true;
    }
    // Once taken, the block is the clipboard's.
    if (filled && SetClipboardData(format, block.Get())) (void)block.Release();
    CloseClipboard();
}

HRESULT CImageCtrl::CutObjects() {
    CopyObjects();
    return DeleteSelection();
}

HRESULT CImageCtrl::PasteObjects() {
    if (!OpenClipboard(hwnd_)) return S_OK;
    const UINT format = RegisterClipboardFormatA(kClipFormat);
    HANDLE block = IsClipboardFormatAvailable(format) ? ::GetClipboardData(format) : 0;
    if (!block) {
        CloseClipboard();
        return S_OK;
    }
    // The previous selection goes quietly; the pasted objects are not selected.
    while (CDrawObj* o = GetFirstSelected()) UnselectObject(o, false);
    Invalidate(false);
    LoadList list;
    if (const void* p = GlobalLock(HGLOBAL(block))) {
        PHInStream in(p, GlobalSize(HGLOBAL(block)));
        uint16_t headerSize = 0, version = 0, count = 0;
        in.ReadU16(headerSize);
        in.ReadU16(version);
        if (in.ReadU16(count)) ReadRecords(in, count, list, false);
        GlobalUnlock(HGLOBAL(block));
    }
    CloseClipboard();
    const bool any = !list.Objects().empty();
    // An owner is announced once both it and its label are in, after the label
    // has composed its text from the owner as added (its calibration and id).
    for (CDrawObj* o : list.Release()) {
        o->SetId(0);
        if (CDrawObj* label = o->GetLabel()) {
            AddObject(o, false, -1);
            if (LayerOf(label)) {
                if (CDrawText* t = AsText(label)) t->BuildLabelText();
                FireNewObject(o->GetId());
            }
            continue;
        }
        AddObject(o, true, -1);
        if (CDrawText* t = AsText(o); t && t->IsLabel())
            if (CDrawObj* owner = t->GetOwnerObject(); LayerOf(owner)) {
                t->BuildLabelText();
                FireNewObject(owner->GetId());
            }
    }
    if (any) SetDirty(true);
    return S_OK;
}

}  // namespace kivra
