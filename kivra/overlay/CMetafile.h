// An old-style Windows metafile (plain, or with the placeable header) loaded
// from a file, with a copy of each record for the control's LoadMetafile.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win32/gdi_owner.h"
#include "platform/win32/global_lock.h"
#include "platform/win32/windows.h"

// The 22-byte header that precedes a placeable metafile.
struct PlaceableHeader {
    uint32_t key = 0;
    uint16_t handle = 0;
    int16_t left = 0, top = 0, right = 0, bottom = 0;
    uint16_t unitsPerInch = 0;
    uint32_t reserved = 0;
    uint16_t checksum = 0;
};

class CMetafile {
public:
    // Usable when GetHandle is not null afterwards.
    explicit CMetafile(const char* fileName);
    virtual ~CMetafile();
    CMetafile(const CMetafile&) = delete;
    CMetafile& operator=(const CMetafile&) = delete;

    int32_t GetObjectCount() const { return int32_t(records_.size()); }
    // Record copy i, or null outside 0 ≤ i < count (or where a copy failed).
    const METARECORD* GetObjectAt(int32_t i) const;

    HMETAFILE GetHandle() const { return metafile_.Get(); }
    const METAHEADER& GetHeader() const { return header_; }
    const PlaceableHeader& GetPlaceableHeader() const { return placeable_; }
    bool IsPlaceable() const { return isPlaceable_; }

private:
    bool LoadPlaceable(HANDLE file);
    void AddRecord(const METARECORD* record);
    static int EnumProc(HDC dc, HANDLETABLE* table, METARECORD* record, int objects, LPARAM self);

    OwnedMetaFile metafile_;
    METAHEADER header_{};
    PlaceableHeader placeable_{};
    bool isPlaceable_ = false;
    GlobalMemory bits_;  // the placeable file's records
    std::vector<METARECORD*> records_;
};
