// Private dictionary of vendor elements, selected through the data set's creators.
#pragma once
#include <cstdint>
#include "kivra/dicom/DC3Tag.h"

class DC3PrivateCreators;

struct DC3PrivateEntry {
    uint16_t group;
    uint16_t element;  // low byte of the element (0x00-0xFF)
    const char* vr;
    uint16_t vmMin;
    uint16_t vmMax;  // 0xFFFF = n
    const char* creator;
    const char* keyword;
};

extern const DC3PrivateEntry g_dc3PrivateDictionary[];
extern const unsigned g_dc3PrivateDictionaryCount;

class DC3PrivateDictionary {
public:
    static const DC3PrivateEntry* Find(DC3Tag tag, const DC3PrivateCreators* creators);
    static const char* GetVR(DC3Tag tag, const DC3PrivateCreators* creators);
    static const char* GetKeyword(DC3Tag tag, const DC3PrivateCreators* creators);
};
