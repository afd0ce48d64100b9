/*
 * Reads and writes the DICOM attributes of an image for its COM callers, and keeps the 32-bit
 * tokens that stand for sequence items and the BITMAPINFO. A read goes from the sequence token to
 * a data set, then to the attribute, then to a count, text or VARIANT. A write first finds or
 * makes its data set, then revokes tokens that the change could leave stale, and only then changes
 * the set. Tokens are synced with the image before one is issued or resolved, because a token
 * issued for an earlier image must not match.
 */
#include "kivra/control/ImageAttributeAccess.h"

#include <cstring>
#include <sstream>
#include <string>

#include "kivra/dicom/DC3Attribute.h"
#include "kivra/dicom/DC3AttributeVariant.h"
#include "kivra/dicom/DC3Dictionary.h"
#include "kivra/dicom/DC3ListofAttributes.h"
#include "kivra/dicom/DC3OtherByteString.h"
#include "kivra/dicom/DC3SequenceOfItems.h"
#include "kivra/image/CDrawImage.h"
#include "kivra/pixels/Dib.h"
#include "platform/com/oaidl.h"
#include "platform/win32/winnls.h"

namespace kivra {

namespace {

constexpr UINT kAscii = 20127;
constexpr uint32_t kSpecificCharacterSet = 0x00080005;
// Deeper nesting than this is not a data set anyone wrote on purpose.
constexpr int kMaxDepth = 64;

HRESULT Fail(const AttributeTarget& t, const char16_t* text) {
    return orvo::com::ReportError(DISP_E_EXCEPTION, t.progId, text);
}

// Puts the cursor back where a walk found it (at the end when it was there).
void RestoreCursor(DC3ListofAttributes* list, DC3Attribute* saved) {
    // The lookup counts only if it lands on the very same object. When another attribute with that
    // tag is found instead, the walk below compares addresses and stops with the cursor on the
    // saved one.
    if (saved && list->FindAttribute(saved->GetTag()) == saved) return;
    if (saved) {
        for (DC3Attribute* a = list->First(); a; a = list->NextAttribute())
            if (a == saved) return;
    }
    // Looking for the highest possible tag makes the search run off the end, which leaves no
    // current attribute.
    list->FindAttribute(DC3Tag(uint16_t(0xFFFF), uint16_t(0xFFFF)));
}

// Depth-first search for p among the data sets of sequence items; the list passed in is itself not
// a match. p is only compared, never dereferenced, so it may be a stale address. Each level moves
// its list's cursor and restores it before returning.
bool InTree(DC3ListofAttributes* list, const void* p, int depth) {
    if (depth > kMaxDepth) return false;
    DC3Attribute* saved = list->Current();
    bool found = false;
    for (DC3Attribute* a = list->First(); a && !found; a = list->NextAttribute()) {
        auto* sq = dynamic_cast<DC3SequenceOfItems*>(a);
        if (!sq) continue;
        for (DC3Item* item = sq->FirstItem(); item && !found; item = item->next)
            if (item->dataSet) found = item->dataSet == p || InTree(item->dataSet, p, depth + 1);
    }
    RestoreCursor(list, saved);
    return found;
}

DC3ListofAttributes* Root(const AttributeTarget& t) { return t.image ? t.image->GetAttributeList() : nullptr; }

// The data set a reader works on: the image's, or a live sequence item's.
// E_INVALIDARG for a token that names nothing in the image's tree.
HRESULT ReadSet(AttributeTarget& t, LONG sequence, DC3ListofAttributes** out) {
    *out = nullptr;
    // No image, or an image without a data set, is not an error: the null set makes readers report
    // an absent attribute, even when a sequence token was passed.
    if (!t.image) return S_OK;
    t.tokens.Sync(t.image);
    DC3ListofAttributes* root = Root(t);
    if (!root) return S_OK;
    if (!sequence) {
        *out = root;
        return S_OK;
    }
    *out = t.tokens.ResolveItem(root, sequence);
    return *out ? S_OK : E_INVALIDARG;
}

// The attribute with the tag in the data set a reader works on, or null.
HRESULT Find(AttributeTarget& t, LONG sequence, LONG tag, DC3Attribute** out) {
    *out = nullptr;
    DC3ListofAttributes* set = nullptr;
    if (HRESULT hr = ReadSet(t, sequence, &set); FAILED(hr)) return hr;
    if (set) *out = set->FindAttribute(DC3Tag(AttributeLibraryTag(tag)));
    return S_OK;
}

// Makes the image object and an empty data set when there are none.
HRESULT EnsureDataSet(AttributeTarget& t) {
    if (!t.image && t.ensure) t.ensure();
    if (!t.image) return E_OUTOFMEMORY;
    if (!t.image->GetAttributeList()) t.image->SetAttributeList(new DC3ListofAttributes);
    // The data set's address is part of the stamp, so the sync has to follow the creation of a new
    // set.
    t.tokens.Sync(t.image);
    return t.image->GetAttributeList() ? S_OK : E_OUTOFMEMORY;
}

// Removing or replacing a sequence frees its items: their tokens go first.
void BeforeReplacing(AttributeTarget& t, DC3ListofAttributes* set, uint32_t tag) {
    // Items are not recorded per sequence, and a sequence may hold further ones, so every token
    // goes, the BITMAPINFO one too. Callers must fetch theirs again.
    if (dynamic_cast<DC3SequenceOfItems*>(set->FindAttribute(DC3Tag(tag)))) t.tokens.RevokeAll();
}

HRESULT PutText(AttributeTarget& t, DC3ListofAttributes* set, LONG tag, BSTR text, bool topLevel) {
    BeforeReplacing(t, set, AttributeLibraryTag(tag));
    if (SetAttributeText(set, uint32_t(tag), text, UINT(t.image->CodePage())) != 0)
        return Fail(t, u"Unable to add attribute");
    // Only a character set in the image's own data set changes its code page, not one inside an
    // item. The text just stored was still converted with the page in force before.
    if (topLevel && uint32_t(tag) == kSpecificCharacterSet) t.image->UpdateCodePage();
    return S_OK;
}

void Remove(AttributeTarget& t, DC3ListofAttributes* set, LONG tag) {
    BeforeReplacing(t, set, AttributeLibraryTag(tag));
    set->RemoveAttribute(DC3Tag(AttributeLibraryTag(tag)));
}

// Unwraps one level of VT_BYREF | VT_VARIANT, the form in which script variables often arrive. The
// result may be null, so callers check it.
const VARIANT* Deref(const VARIANT& v) {
    if (v.vt == (VT_BYREF | VT_VARIANT)) return v.pvarVal;
    return &v;
}

}  // namespace

// ---- Tokens ----

ImageTokens::Stamp ImageTokens::StampOf(const CDrawImage* image) {
    // Without an image all four addresses stay null, which equals the initial stamp, so a sync on
    // a fresh object revokes nothing.
    Stamp s;
    s.image = image;
    if (image) {
        s.bitmap = reinterpret_cast<const void*>(uintptr_t(image->GetHandle()));
        s.bits = image->GetBits();
        s.dataSet = image->GetAttributeList();
    }
    return s;
}

void ImageTokens::Sync(const CDrawImage* image) {
    const Stamp now = StampOf(image);
    if (now == stamp_) return;
    RevokeAll();
    stamp_ = now;
}

void ImageTokens::RevokeAll() {
    scope_.RevokeAll();
    items_.clear();
    infoToken_ = 0;
}

uint32_t ImageTokens::IssueItem(DC3ListofAttributes* item) {
    if (!item) return 0;
    // A new item gets a zero entry here, and the reference lets the registration below write
    // straight into the map. A cached token is reused only while it still resolves to this item.
    uint32_t& token = items_[item];
    if (!token || orvo::ResolvePointer(token, orvo::PointerKind::DataSet, 0) != item)
        token = scope_.Register(item, orvo::PointerKind::DataSet, sizeof(DC3ListofAttributes));
    return token;
}

uint32_t ImageTokens::IssueInfo(const CDrawImage* image) {
    if (!image || !image->GetHandle()) return 0;
    Sync(image);
    // The block never moves, so a token of it addresses live memory even
    // before Sync notices a change.
    if (info_.empty()) info_.resize(CDibSectionLite::kInfoBytes);
    const BITMAPINFO* info = image->GetInfo();
    const DWORD n = DibInfoSize(info);
    // A table that does not fit gives no token rather than a shortened copy.
    if (n == 0 || n > info_.size()) return 0;
    std::memcpy(info_.data(), info, n);
    // The copy is refreshed on each call, but the token stays the same while the size does. It is
    // replaced when the size changes, say from a 40-byte header alone to 40 + 256 * 4 = 1064 bytes
    // with a full colour table.
    if (!infoToken_ || orvo::PointerBlockSize(infoToken_) != n) {
        if (infoToken_) orvo::RevokePointer(infoToken_);
        infoToken_ = scope_.Register(info_.data(), orvo::PointerKind::BitmapInfo, n);
    }
    return infoToken_;
}

DC3ListofAttributes* ImageTokens::ResolveItem(DC3ListofAttributes* root, LONG token) const {
    void* p = orvo::ResolvePointer(uint32_t(token), orvo::PointerKind::DataSet, sizeof(DC3ListofAttributes));
    // The address is used only once it is found among the live items.
    if (!p || !root || !InTree(root, p, 0)) return nullptr;
    return static_cast<DC3ListofAttributes*>(p);
}

// ---- Printing ----

uint32_t AttributeLibraryTag(LONG comTag) {
    // Tag 0x00080005 splits into group 0x0008 and element 0x0005. Groups from 0x8000 up arrive as
    // negative LONGs, hence the unsigned copy before the shift.
    const uint32_t v = uint32_t(comTag);
    return DC3TAG(uint16_t(v >> 16), uint16_t(v & 0xFFFF));
}

std::string AttributePrinted(DC3Attribute* attribute) {
    std::ostringstream out;
    if (attribute) attribute->PrintValues(out);
    return out.str();
}

BSTR AttributePrintedBstr(DC3Attribute* attribute, UINT imageCodePage) {
    const std::string text = AttributePrinted(attribute);
    // A null attribute prints nothing and so returns here, before the pointer is used below.
    if (text.empty()) return SysAllocString(u"");
    return AnsiToBstr(text.data(), int(text.size()), attribute->UsesCodePage() ? imageCodePage : kAscii);
}

// ---- Readers ----

HRESULT AttributeGetValue(AttributeTarget& t, LONG sequence, LONG tag, LONG index, VARIANT* out) {
    if (!out) return E_POINTER;
    // Frees what the caller's VARIANT held, so it must arrive initialised. VT_EMPTY with S_OK then
    // means that there is no such attribute or item.
    VariantClear(out);
    DC3Attribute* a = nullptr;
    if (HRESULT hr = Find(t, sequence, tag, &a); FAILED(hr) || !a) return hr;
    if (auto* sq = dynamic_cast<DC3SequenceOfItems*>(a)) {
        if (index < 0 || index >= LONG(sq->GetValueCount())) return S_OK;
        sq->Seek(uint32_t(index));
        DC3Item* item = sq->CurrentItem();
        // An item without a data set has nothing to address.
        if (const uint32_t token = item ? t.tokens.IssueItem(item->dataSet) : 0) {
            // The token travels as a signed number; ResolveItem casts it back to unsigned, so its
            // top bit survives the round trip.
            out->vt = VT_I4;
            out->lVal = LONG(token);
        }
        return S_OK;
    }
    AttributeToVariant(a, int(index), UINT(t.image->CodePage()), out);
    return S_OK;
}

HRESULT AttributeGetCount(AttributeTarget& t, LONG sequence, LONG tag, LONG* out) {
    if (!out) return E_POINTER;
    *out = 0;
    DC3Attribute* a = nullptr;
    HRESULT hr = Find(t, sequence, tag, &a);
    if (a) *out = LONG(a->GetValueCount());
    return hr;
}

HRESULT AttributeGetText(AttributeTarget& t, LONG sequence, LONG tag, BSTR* out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    DC3Attribute* a = nullptr;
    HRESULT hr = Find(t, sequence, tag, &a);
    if (a) *out = AttributePrintedBstr(a, UINT(t.image->CodePage()));
    return hr;
}

HRESULT AttributeGetType(AttributeTarget& t, LONG sequence, LONG tag, BSTR* out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    DC3Attribute* a = nullptr;
    HRESULT hr = Find(t, sequence, tag, &a);
    if (const char* vr = a ? a->GetVR() : nullptr) *out = AnsiToBstr(vr, -1, CP_ACP);
    return hr;
}

HRESULT AttributeGetValuesArray(AttributeTarget& t, LONG tag, VARIANT* out) {
    if (!out) return E_POINTER;
    VariantClear(out);
    DC3Attribute* a = nullptr;
    if (HRESULT hr = Find(t, 0, tag, &a); FAILED(hr) || !a) return hr;
    // Large values stay in the file: read them through a stream opened for the call.
    const bool opened = !t.image->GetInputStream();
    if (opened) t.image->OpenInputStream(true);
    AttributeToSafeArray(t.image->GetInputStream(), a, UINT(t.image->CodePage()), out);
    if (opened) t.image->CloseInputStream(false);
    return S_OK;
}

// ---- Writers ----

HRESULT AttributePutValue(AttributeTarget& t, LONG tag, const VARIANT& value) {
    const VARIANT* v = Deref(value);
    if (!v) return E_INVALIDARG;
    // Handled before EnsureDataSet, so removing an attribute never creates an image or a data set.
    if (v->vt == VT_EMPTY) {
        if (DC3ListofAttributes* set = Root(t)) {
            t.tokens.Sync(t.image);
            Remove(t, set, tag);
        }
        return S_OK;
    }
    if (v->vt != VT_BSTR && v->vt != (VT_ARRAY | VT_UI1))
        return Fail(t, u"Type Mismatch in Parameter. Pass a string or byte array");
    if (HRESULT hr = EnsureDataSet(t); FAILED(hr)) return hr;
    DC3ListofAttributes* set = Root(t);
    if (v->vt == VT_BSTR) return PutText(t, set, tag, v->bstrVal, true);

    const uint32_t libraryTag = AttributeLibraryTag(tag);
    const char* vr = DC3Dictionary::GetVR(DC3Tag(libraryTag));
    SAFEARRAY* array = v->parray;
    // Byte arrays are taken only for tags whose dictionary VR is OB, and only with one dimension.
    if (!vr || std::strcmp(vr, "OB") != 0 || !array || SafeArrayGetDim(array) != 1)
        return Fail(t, u"Unable to add attribute");
    LONG lower = 0, upper = -1;
    SafeArrayGetLBound(array, 1, &lower);
    SafeArrayGetUBound(array, 1, &upper);
    // Bounds 1 to 4 give 4 bytes. The sum is done in 64 bits because the distance between two LONG
    // bounds can exceed a LONG.
    const int64_t count = int64_t(upper) - lower + 1;
    void* data = nullptr;
    // The count is tested before the array is locked, so a refused size leaves no lock behind.
    if (count < 0 || count > 0x7FFFFFFE || FAILED(SafeArrayAccessData(array, &data)))
        return Fail(t, u"Unable to add attribute");
    auto* attribute = new DC3OtherByteString(DC3Tag(libraryTag), uint32_t(count), data);
    SafeArrayUnaccessData(array);
    BeforeReplacing(t, set, libraryTag);
    set->ReplaceAttribute(attribute);
    return S_OK;
}

HRESULT AttributePutText(AttributeTarget& t, LONG tag, BSTR text) {
    if (HRESULT hr = EnsureDataSet(t); FAILED(hr)) return hr;
    DC3ListofAttributes* set = Root(t);
    // A null BSTR removes the attribute, while an empty but allocated one goes on as text. The
    // data set has been made by now in either case.
    if (!text) {
        Remove(t, set, tag);
        return S_OK;
    }
    return PutText(t, set, tag, text, true);
}

HRESULT AttributeSetSeqValue(AttributeTarget& t, LONG sequence, LONG tag, const VARIANT& value) {
    DC3ListofAttributes* root = Root(t);
    // Sequence 0 writes nothing here and still succeeds, unlike in the readers, where it means the
    // image's own data set.
    if (!root || !sequence) return S_OK;
    t.tokens.Sync(t.image);
    DC3ListofAttributes* item = t.tokens.ResolveItem(root, sequence);
    if (!item) return E_INVALIDARG;
    const VARIANT* v = Deref(value);
    if (!v) return E_INVALIDARG;
    if (v->vt == VT_EMPTY) {
        // If the removed attribute is itself a sequence, all tokens are revoked, including the one
        // the caller just passed.
        Remove(t, item, tag);
        return S_OK;
    }
    if (v->vt != VT_BSTR) return Fail(t, u"Type Mismatch in parameter. Pass a string");
    return PutText(t, item, tag, v->bstrVal, false);
}

}  // namespace kivra
