// Private creators read with a data set or item, newest first.
#pragma once
#include <cstdint>
#include <forward_list>
#include <string>
#include "kivra/dicom/DC3Tag.h"

class DC3PrivateCreators {
public:
    DC3PrivateCreators() = default;
    DC3PrivateCreators(const DC3PrivateCreators&) = delete;
    DC3PrivateCreators& operator=(const DC3PrivateCreators&) = delete;

    // creatorTag is (gggg,00xx); a null text is ignored. The newest entry wins.
    void Add(DC3Tag creatorTag, const char* text);
    // Creator registered for the tag's group and block (high byte of the element), or null.
    const char* Find(DC3Tag tag) const;
    void Clear();
    // Moves every entry of other in front of ours (other ends empty).
    void TakeFrom(DC3PrivateCreators& other);

private:
    struct Entry {
        uint16_t group;
        uint16_t block;  // element of the creator tag << 8
        std::string text;
    };
    // Newest first; a list, so that a text found stays where it is while more are added.
    std::forward_list<Entry> m_entries;
};
