// The process-wide table of object record types: one entry {type id, creator}
// per registered class, filled while the library initialises.
// Record: i16 type, i32 body size, body (little-endian, packed).
#pragma once

#include <cstdint>

#include "kivra/overlay/PHStreamableBase.h"

class PHStreamRegistry {
public:
    static void Register(int16_t type, PHCreator creator);
    // One record; out is set (possibly to null) unless the header was cut short.
    // A body the object refuses leaves the stream failed and out null.
    static PHInStream& ReadObject(PHInStream& in, CDrawObj*& out);
    // Nothing for an object whose creator is not registered.
    static PHOutStream& WriteObject(PHOutStream& out, CDrawObj* object);
    static void Clear();
    // The registered type of a creator, or 0 when there is none.
    static int16_t TypeOf(PHCreator creator);
};

// Registers one class at library initialisation.
struct PHStreamRegistration {
    PHStreamRegistration(int16_t type, PHCreator creator) { PHStreamRegistry::Register(type, creator); }
};

// Body checks shared by the class readers: a count of items of itemSize bytes
// fits what the record has left (remaining bytes after fixedAfter more bytes).
bool RecordCountFits(int64_t count, int64_t itemSize, int64_t remaining, int64_t fixedAfter);
