/*
 * Looks up a private element by group, low element byte and the creator text that the data set
 * registered for its block. Without a creator or a matching entry, the lookups return null.
 */
#include "kivra/dicom/DC3PrivateDictionary.h"
#include <cstring>
#include "kivra/dicom/DC3PrivateCreators.h"

const DC3PrivateEntry* DC3PrivateDictionary::Find(DC3Tag tag, const DC3PrivateCreators* creators) {
    const char* creator = creators ? creators->Find(tag) : nullptr;
    if (!creator) return nullptr;
    // Creators in files are often padded; the dictionary side is compared as is.
    size_t n = std::strlen(creator);
    while (n > 0 && std::strchr(" \t\r\n\v\f", creator[n - 1])) --n;
    // The block number varies between files, so 0x1023 and 0x1123 both search for 0x23 under their
    // own creators.
    const uint16_t low = tag.element & 0xFF;
    // An entry with a null vr ends the table.
    for (const DC3PrivateEntry* e = g_dc3PrivateDictionary; e->vr; ++e)
        if (e->group == tag.group && e->element == low && std::strlen(e->creator) == n &&
            std::memcmp(e->creator, creator, n) == 0)
            return e;
    return nullptr;
}

const char* DC3PrivateDictionary::GetVR(DC3Tag tag, const DC3PrivateCreators* creators) {
    const DC3PrivateEntry* e = Find(tag, creators);
    return e ? e->vr : nullptr;
}

const char* DC3PrivateDictionary::GetKeyword(DC3Tag tag, const DC3PrivateCreators* creators) {
    const DC3PrivateEntry* e = Find(tag, creators);
    return e ? e->keyword : nullptr;
}
