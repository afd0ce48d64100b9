/*
 * Maps private blocks to creator texts, searched from the front so that a newer entry hides an
 * older one.
 */
#include "kivra/dicom/DC3PrivateCreators.h"

void DC3PrivateCreators::Add(DC3Tag creatorTag, const char* text) {
    if (!text) return;
    // Creator element 0x0010 gives block 0x1000, which Find matches for 0x1000 to 0x10FF.
    m_entries.push_front(Entry{creatorTag.group, uint16_t(creatorTag.element << 8), text});
}

const char* DC3PrivateCreators::Find(DC3Tag tag) const {
    const uint16_t block = tag.element & 0xFF00;
    for (const Entry& e : m_entries)
        if (e.group == tag.group && e.block == block) return e.text.c_str();
    return nullptr;
}

void DC3PrivateCreators::Clear() { m_entries.clear(); }

void DC3PrivateCreators::TakeFrom(DC3PrivateCreators& other) {
    m_entries.splice_after(m_entries.before_begin(), other.m_entries);
}
