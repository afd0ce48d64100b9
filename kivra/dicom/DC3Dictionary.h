// Standard data dictionary, group-length table and UID names.
#pragma once
#include <cstdint>
#include "kivra/dicom/DC3Tag.h"

struct DC3DictEntry {
    uint16_t group;  // repeating groups stored under 5000 and 6000
    uint16_t element;
    const char* vr;  // "OX", "XS", "XO" for ambiguous VRs, "NONE" for item tags
    uint16_t vmMin;
    uint16_t vmMax;  // 0xFFFF = n
    const char* keyword;
};

struct DC3UidName {
    const char* uid;
    const char* name;
};

// Generated tables, each ended by an entry with a null VR (null UID).
extern const DC3DictEntry g_dc3StandardDictionary[];
extern const unsigned g_dc3StandardDictionaryCount;
extern const DC3UidName g_dc3UidNames[];
extern const unsigned g_dc3UidNameCount;

class DC3Dictionary {
public:
    static const DC3DictEntry* Find(DC3Tag tag);
    // VR / keyword of the entry; element 0000 without entry gives "UL" / "GroupLength".
    static const char* GetVR(DC3Tag tag);
    static const char* GetKeyword(DC3Tag tag);
    // Keyword of the entry only, no group-length fallback.
    static const char* FindKeyword(DC3Tag tag);
};

class DC3GroupLengthTable {
public:
    static const char* GetVR(uint16_t element);
    static const char* GetKeyword(uint16_t element);
};

// Name of a UID from the UID name table, else the transfer-syntax table; null otherwise.
const char* GetUidName(const char* uid);
