#include "kivra/dicom/DC3Dictionary.h"
#include <cstring>
#include "kivra/dicom/DC3TransferSyntax.h"

namespace {
const DC3DictEntry kGroupLength = {0x0000, 0x0000, "UL", 1, 1, "GroupLength"};

// Index by tag value over the generated table: the table is static, so one
// sorted copy of (tag, entry) pairs built on first use keeps the look-up order's result.
struct Index {
    struct Row {
        uint32_t key;
        const DC3DictEntry* entry;
    };
    Row* rows = nullptr;
    unsigned count = 0;
    Index() {
        count = g_dc3StandardDictionaryCount;
        rows = new Row[count];
        unsigned n = 0;
        for (const DC3DictEntry* e = g_dc3StandardDictionary; e->vr; ++e)
            rows[n++] = {(uint32_t(e->group) << 16) | e->element, e};
        count = n;
        // Stable insertion order matters only for duplicates: keep the first.
        for (unsigned i = 1; i < count; ++i) {
            Row r = rows[i];
            unsigned j = i;
            while (j > 0 && rows[j - 1].key > r.key) {
                rows[j] = rows[j - 1];
                --j;
            }
            rows[j] = r;
        }
    }
    ~Index() { delete[] rows; }
    const DC3DictEntry* Find(uint32_t key) const {
        unsigned lo = 0, hi = count;
        while (lo < hi) {
            const unsigned mid = (lo + hi) / 2;
            if (rows[mid].key < key) lo = mid + 1;
            else hi = mid;
        }
        return lo < count && rows[lo].key == key ? rows[lo].entry : nullptr;
    }
};

const Index& TheIndex() {
    static const Index index;
    return index;
}
}  // namespace

const DC3DictEntry* DC3Dictionary::Find(DC3Tag tag) {
    uint16_t g = tag.group;
    // Curve and overlay groups 50xx/60xx are stored under 5000/6000.
    if ((g >= 0x5000 && g <= 0x501E) || (g >= 0x6000 && g <= 0x601E)) g &= 0xFFE0;
    return TheIndex().Find((uint32_t(g) << 16) | tag.element);
}

const char* DC3Dictionary::GetVR(DC3Tag tag) {
    if (const DC3DictEntry* e = Find(tag)) return e->vr;
    return tag.element == 0 ? kGroupLength.vr : nullptr;
}

const char* DC3Dictionary::GetKeyword(DC3Tag tag) {
    if (const DC3DictEntry* e = Find(tag)) return e->keyword;
    return tag.element == 0 ? kGroupLength.keyword : nullptr;
}

const char* DC3Dictionary::FindKeyword(DC3Tag tag) {
    const DC3DictEntry* e = Find(tag);
    return e ? e->keyword : nullptr;
}

const char* DC3GroupLengthTable::GetVR(uint16_t element) { return element == 0 ? kGroupLength.vr : nullptr; }

const char* DC3GroupLengthTable::GetKeyword(uint16_t element) { return element == 0 ? kGroupLength.keyword : nullptr; }

const char* GetUidName(const char* uid) {
    if (!uid) return nullptr;
    for (const DC3UidName* u = g_dc3UidNames; u->uid; ++u)
        if (std::strcmp(u->uid, uid) == 0) return u->name;
    if (const DC3TransferSyntax* t = LookupTransferSyntax(uid)) return t->name;
    return nullptr;
}
