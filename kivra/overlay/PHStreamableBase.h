// The streaming root of overlay objects: one record body per object.
#pragma once

#include <cstdint>

#include "kivra/overlay/PHByteStream.h"

class CDrawObj;

// Makes a default-constructed object of one class (null when memory is short).
using PHCreator = CDrawObj* (*)();

class PHStreamableBase {
public:
    // Reads the body and subtracts the bytes it consumed from remaining.
    virtual PHInStream& Read(PHInStream& in, int32_t& remaining) = 0;
    // Writes exactly GetStreamSize bytes.
    virtual PHOutStream& Write(PHOutStream& out) = 0;
    virtual ~PHStreamableBase() = default;
    virtual int32_t GetStreamSize() = 0;
    virtual int32_t GetType() = 0;
    virtual PHCreator GetCreator() { return nullptr; }
    virtual PHStreamableBase* Self() { return this; }
    // u16 version + i32 id.
    virtual int32_t GetBaseStreamSize() { return 6; }
    virtual bool HasCompanionRecord() { return false; }
    // Bytes of the companion record, its header included.
    virtual int32_t GetCompanionRecordSize() { return 0; }
    virtual PHOutStream& WriteCompanionRecord(PHOutStream& out) { return out; }
};
