// DICOM attribute members of the control: reading and writing by tag and in
// sequence items (shared with VImageMF), the cursor walk over the data set and
// its text dump.
#include <sstream>
#include <string>

#include "kivra/control/CImageCtrl.h"
#include "kivra/control/KivraModule.h"
#include "kivra/dicom/DC3Attribute.h"
#include "kivra/dicom/DC3AttributeVariant.h"
#include "kivra/dicom/DC3ListofAttributes.h"
#include "kivra/dicom/DC3SequenceOfItems.h"
#include "kivra/image/CDrawImage.h"
#include "platform/com/bstr.h"
#include "platform/win32/winnls.h"

namespace kivra {

namespace {

// The iteration's texts came from fixed 255-byte buffers: at most 254 characters.
constexpr size_t kIndexTextLimit = 254;
// A dump row shows at most 99 characters of a value, then "...".
constexpr size_t kDumpValueLimit = 99;

// One null result covers both no image and no data set, so callers test a single pointer.
DC3ListofAttributes* DataSetOf(CDrawImage* image) { return image ? image->GetAttributeList() : nullptr; }

// The limit counts bytes, since the cut is made before any conversion to wide text: 300 bytes
// become 254 under kIndexTextLimit.
std::string Cut(std::string s, size_t limit) {
    if (s.size() > limit) s.resize(limit);
    return s;
}

BSTR Ansi(const std::string& s) { return AnsiToBstr(s.data(), int(s.size()), CP_ACP); }

std::string TagText(DC3Attribute* a) {
    std::ostringstream out;
    a->GetTag().Print(out);
    return out.str();
}

// The set must be the one that holds the attribute, because its Creators() take part in the name.
std::string Keyword(DC3Attribute* a, DC3ListofAttributes* set) {
    std::ostringstream out;
    a->GetTag().PrintName(out, &set->Creators());
    return out.str();
}

// Every occurrence of sep in text becomes as many blanks.
void Blank(std::string& text, const std::string& sep) {
    // An empty separator would be found at the same position again and again, and the loop would
    // never end.
    if (sep.empty()) return;
    // The blanks are as long as the separator, so the search resumes just past them: with "||",
    // "a||b" becomes "a  b".
    for (size_t at = text.find(sep); at != std::string::npos; at = text.find(sep, at + sep.size()))
        text.replace(at, sep.size(), sep.size(), ' ');
}

struct DumpFormat {
    std::string item, row;
};

// Walks with the set's own cursor, the one the AttributeIndex members read, so a dump moves that
// cursor and a walk has to start again with AttributeIndexFirst. Nested items have data sets of
// their own, so the recursion leaves the outer loop's position alone.
void DumpSet(DC3ListofAttributes* set, int depth, const DumpFormat& f, std::string& out) {
    // A nesting this deep is no data set anyone wrote on purpose.
    if (depth > 64) return;
    for (DC3Attribute* a = set->First(); a; a = set->NextAttribute()) {
        std::string value = AttributePrinted(a);
        // A value of 120 characters is shown as 99 plus the dots, 102 in all; one of exactly 99
        // stays as it is.
        if (value.size() > kDumpValueLimit) value = value.substr(0, kDumpValueLimit) + "...";
        // A separator inside a value would otherwise add a column or a row for whoever splits the
        // dump.
        Blank(value, f.item);
        Blank(value, f.row);
        const char* vr = a->GetVR();
        // Four columns: tag, type, name and value. A missing type leaves its column empty rather
        // than dropping it, and the name carries one '>' per nesting level.
        out += TagText(a) + f.item + (vr ? vr : "") + f.item + std::string(size_t(depth), '>') + Keyword(a, set) +
               f.item + value + f.row;
        auto* sq = dynamic_cast<DC3SequenceOfItems*>(a);
        if (!sq) continue;
        int number = 1;
        for (DC3Item* item = sq->FirstItem(); item; item = item->next, ++number) {
            // Item rows keep the same four columns, with type and value empty. In a top-level
            // sequence the first item reads ">Item #1", and its attributes, dumped at depth 1,
            // carry one '>' as well.
            out += "(FFFE,E000)" + f.item + f.item + std::string(size_t(depth) + 1, '>') + "Item #" +
                   std::to_string(number) + f.item + f.row;
            if (item->dataSet) DumpSet(item->dataSet, depth + 1, f, out);
        }
    }
}

}  // namespace

// The callback creates the image on demand and gives it the control's LoadOptions at once. It
// captures this, so a target must not outlive the control; each member builds a fresh one for its
// call.
AttributeTarget CImageCtrl::Attributes() {
    return AttributeTarget{image, imageTokens_, kImageCtrlProgId, [this] {
                               image = new CDrawImage();
                               image->SetLoadOptions(LoadOptions);
                           }};
}

// The first 0 stands where GetAttributeSeqValue passes its SequencePtr, the second where
// GetAttributeValue passes its Index.
HRESULT CImageCtrl::get_Attribute(LONG Tag, VARIANT* value) {
    AttributeTarget t = Attributes();
    return AttributeGetValue(t, 0, Tag, 0, value);
}

HRESULT CImageCtrl::put_Attribute(LONG Tag, VARIANT value) {
    AttributeTarget t = Attributes();
    return AttributePutValue(t, Tag, value);
}

HRESULT CImageCtrl::GetAttributeValue(LONG Tag, LONG Index, VARIANT* pVal) {
    AttributeTarget t = Attributes();
    return AttributeGetValue(t, 0, Tag, Index, pVal);
}

HRESULT CImageCtrl::get_AttributeCount(LONG Tag, LONG* value) {
    AttributeTarget t = Attributes();
    return AttributeGetCount(t, 0, Tag, value);
}

HRESULT CImageCtrl::get_AttributeText(LONG Tag, BSTR* value) {
    AttributeTarget t = Attributes();
    return AttributeGetText(t, 0, Tag, value);
}

HRESULT CImageCtrl::put_AttributeText(LONG Tag, BSTR value) {
    AttributeTarget t = Attributes();
    return AttributePutText(t, Tag, value);
}

HRESULT CImageCtrl::get_AttributeType(LONG Tag, BSTR* value) {
    AttributeTarget t = Attributes();
    return AttributeGetType(t, 0, Tag, value);
}

HRESULT CImageCtrl::GetAttributeSeqValue(LONG SequencePtr, LONG Tag, LONG Index, VARIANT* pVal) {
    AttributeTarget t = Attributes();
    return AttributeGetValue(t, SequencePtr, Tag, Index, pVal);
}

// The third argument is unnamed and has no effect: calls that differ only in it do the same.
HRESULT CImageCtrl::SetAttributeSeqValue(LONG SequencePtr, LONG Tag, LONG, VARIANT pVal) {
    AttributeTarget t = Attributes();
    return AttributeSetSeqValue(t, SequencePtr, Tag, pVal);
}

HRESULT CImageCtrl::GetAttributeSeqText(LONG SequencePtr, LONG Tag, BSTR* pVal) {
    AttributeTarget t = Attributes();
    return AttributeGetText(t, SequencePtr, Tag, pVal);
}

HRESULT CImageCtrl::GetAttributeSeqCount(LONG SequencePtr, LONG Tag, LONG* pVal) {
    AttributeTarget t = Attributes();
    return AttributeGetCount(t, SequencePtr, Tag, pVal);
}

HRESULT CImageCtrl::GetAttributeSeqType(LONG SequencePtr, LONG Tag, BSTR* pVal) {
    AttributeTarget t = Attributes();
    return AttributeGetType(t, SequencePtr, Tag, pVal);
}

HRESULT CImageCtrl::GetAttributeValuesArray(LONG Tag, VARIANT* pVal) {
    AttributeTarget t = Attributes();
    return AttributeGetValuesArray(t, Tag, pVal);
}

// ---- The cursor walk ----

HRESULT CImageCtrl::AttributeIndexFirst() {
    // First() is called for its effect on the cursor; its result is not needed here.
    if (DC3ListofAttributes* set = DataSetOf(image)) set->First();
    return S_OK;
}

// A caller starts with AttributeIndexFirst, reads the get_AttributeIndex members, then steps here
// until the answer is VARIANT_FALSE. The end of the walk is reported through retval, not through
// the HRESULT.
HRESULT CImageCtrl::AttributeIndexNext(VARIANT_BOOL* retval) {
    if (!retval) return E_POINTER;
    *retval = VARIANT_FALSE;
    DC3ListofAttributes* set = DataSetOf(image);
    if (!set || !set->Current()) return S_OK;
    if (set->NextAttribute()) *retval = VARIANT_TRUE;
    return S_OK;
}

HRESULT CImageCtrl::get_AttributeIndexText(BSTR* value) {
    if (!value) return E_POINTER;
    *value = nullptr;
    DC3ListofAttributes* set = DataSetOf(image);
    DC3Attribute* a = set ? set->Current() : nullptr;
    // No current attribute leaves the result null, while an attribute with an empty value yields
    // an allocated empty string.
    if (!a) return S_OK;
    const std::string text = Cut(AttributePrinted(a), kIndexTextLimit);
    *value = text.empty()
                 ? SysAllocString(u"")
                 : AnsiToBstr(text.data(), int(text.size()), a->UsesCodePage() ? UINT(image->CodePage()) : 20127);
    return S_OK;
}

HRESULT CImageCtrl::get_AttributeIndexTag(BSTR* value) {
    if (!value) return E_POINTER;
    *value = nullptr;
    DC3ListofAttributes* set = DataSetOf(image);
    if (DC3Attribute* a = set ? set->Current() : nullptr) *value = Ansi(TagText(a));
    return S_OK;
}

HRESULT CImageCtrl::get_AttributeIndexType(BSTR* value) {
    if (!value) return E_POINTER;
    *value = nullptr;
    DC3ListofAttributes* set = DataSetOf(image);
    // An attribute without a type string leaves the result null, still with S_OK.
    if (DC3Attribute* a = set ? set->Current() : nullptr)
        if (const char* vr = a->GetVR()) *value = Ansi(vr);
    return S_OK;
}

HRESULT CImageCtrl::get_AttributeIndexDescription(BSTR* value) {
    if (!value) return E_POINTER;
    *value = nullptr;
    DC3ListofAttributes* set = DataSetOf(image);
    if (DC3Attribute* a = set ? set->Current() : nullptr) *value = Ansi(Cut(Keyword(a, set), kIndexTextLimit));
    return S_OK;
}

HRESULT CImageCtrl::DumpAttributes(BSTR ItemSeparator, BSTR RowSeparator, BSTR* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    DC3ListofAttributes* set = DataSetOf(image);
    if (!set) return S_OK;
    DumpFormat f;
    // Qualified because the local Ansi converts the other way, from bytes to BSTR.
    f.item = orvo::com::Ansi(ItemSeparator);
    f.row = orvo::com::Ansi(RowSeparator);
    // The defaults must be in place before DumpSet: Blank skips an empty separator, and the
    // columns would run together.
    if (f.item.empty()) f.item = "\t";
    if (f.row.empty()) f.row = "\n";
    std::string out;
    DumpSet(set, 0, f, out);
    // The whole dump is converted in one go with the image's code page, unlike
    // get_AttributeIndexText, which chooses by attribute. A data set without attributes gives a
    // null string.
    if (!out.empty()) *pVal = AnsiToBstr(out.data(), int(out.size()), UINT(image->CodePage()));
    return S_OK;
}

}  // namespace kivra
