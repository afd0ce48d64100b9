#include "kivra/dicom/DC3Dictionary.h"
#include <algorithm>
#include <cstring>
#include <vector>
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
    std::vector<Row> rows;
    Index() {
        rows.reserve(g_dc3StandardDictionaryCount);
        for (const DC3DictEntry* e = g_dc3StandardDictionary; e->vr; ++e)
            rows.push_back({(uint32_t(e->group) << 16) | e->element, e});
        // Stable, so that of duplicates the first stays first and is the one found.
        std::stable_sort(rows.begin(), rows.end(), [](const Row& x, const Row& y) { return x.key < y.key; });
    }
    const DC3DictEntry* Find(uint32_t key) const {
        const auto it =
            std::lower_bound(rows.begin(), rows.end(), key, [](const Row& r, uint32_t k) { return r.key < k; });
        return it != rows.end() && it->key == key ? it->entry : nullptr;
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
