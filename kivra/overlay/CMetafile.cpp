/*
 * Loads a metafile from disk and keeps a heap copy of its records. The first four bytes decide the
 * path: a placeable file is read into memory by LoadPlaceable, while a plain one is opened by name
 * with GetMetaFileA. Both then meet at the type check and the enumeration, which calls AddRecord
 * through EnumProc. A failed load leaves the constructor early, with a null handle and no records.
 */
#include "kivra/overlay/CMetafile.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr DWORD kPlaceableSize = 22;
constexpr DWORD kHeaderSize = 18;

bool ReadExact(HANDLE file, void* buffer, DWORD n) {
    DWORD got = 0;
    return ReadFile(file, buffer, n, &got, nullptr) && got == n;
}

bool ReadMetaHeader(HANDLE file, METAHEADER& h) {
    BYTE b[kHeaderSize];
    if (!ReadExact(file, b, kHeaderSize)) return false;
    std::memcpy(&h, b, kHeaderSize);
    return true;
}

}  // namespace

CMetafile::CMetafile(const char* fileName) {
    HANDLE file = CreateFileA(fileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, 0);
    if (file == INVALID_HANDLE_VALUE || !file) return;
    uint32_t key = 0;
    BYTE k[4];
    if (!ReadExact(file, k, 4)) {
        CloseHandle(file);
        return;
    }
    key = uint32_t(k[0]) | uint32_t(k[1]) << 8 | uint32_t(k[2]) << 16 | uint32_t(k[3]) << 24;
    if (key == META_PLACEABLE_KEY) {
        isPlaceable_ = true;
        bool ok = LoadPlaceable(file);
        CloseHandle(file);
        if (!ok) return;
    } else {
        isPlaceable_ = false;
        // The four bytes tested as a key are the start of the METAHEADER in a plain file, so they
        // must be read again.
        SetFilePointer(file, 0, nullptr, FILE_BEGIN);
        bool ok = ReadMetaHeader(file, header_);
        CloseHandle(file);
        if (!ok) return;
        metafile_.Reset(GetMetaFileA(fileName));
        if (!metafile_) return;
    }
    if (header_.mtType == 1 || header_.mtType == 2) {
        EnumMetaFile(0, metafile_.Get(), &CMetafile::EnumProc, LPARAM(this));
    } else {
        // Any other type drops the handle, which is how the caller learns that the load failed.
        metafile_.Reset();
    }
}

CMetafile::~CMetafile() {
    // The copies come from malloc, so they need free, which also accepts the null entries.
    for (METARECORD* r : records_) std::free(r);
}

const METARECORD* CMetafile::GetObjectAt(int32_t i) const {
    if (i < 0 || size_t(i) >= records_.size()) return nullptr;
    return records_[size_t(i)];
}

bool CMetafile::LoadPlaceable(HANDLE file) {
    metafile_.Reset();
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    BYTE p[kPlaceableSize];
    if (!ReadExact(file, p, kPlaceableSize) || !ReadMetaHeader(file, header_)) return false;
    // Fields are picked out by file offset because the struct can be padded past the 22 bytes
    // stored on disk.
    auto u16 = [&p](int o) { return uint16_t(p[o] | (p[o + 1] << 8)); };
    placeable_.key = uint32_t(u16(0)) | uint32_t(u16(2)) << 16;
    placeable_.handle = u16(4);
    placeable_.left = int16_t(u16(6));
    placeable_.top = int16_t(u16(8));
    placeable_.right = int16_t(u16(10));
    placeable_.bottom = int16_t(u16(12));
    placeable_.unitsPerInch = u16(14);
    placeable_.reserved = uint32_t(u16(16)) | uint32_t(u16(18)) << 16;
    placeable_.checksum = u16(20);
    // mtSize counts 16-bit words; doubling it in 64 bits cannot overflow.
    uint64_t bytes = uint64_t(header_.mtSize) * 2;
    // The size field is the file's claim: it cannot exceed what the file holds.
    DWORD fileSize = GetFileSize(file, nullptr);
    // The subtraction cannot wrap, since both headers were just read in full. An mtSize of 100
    // means 200 bytes, so the file must hold at least 222.
    if (bytes == 0 || fileSize == INVALID_FILE_SIZE || bytes > uint64_t(fileSize) - kPlaceableSize) return false;
    bits_.Reset(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, SIZE_T(bytes)));
    GlobalLockScope<BYTE> data{bits_.Get()};
    if (!data) return false;
    // Goes back to just after the placeable header, because mtSize includes the METAHEADER already
    // read.
    SetFilePointer(file, LONG(kPlaceableSize), nullptr, FILE_BEGIN);
    if (!ReadExact(file, data.Get(), DWORD(bytes))) return false;
    metafile_.Reset(SetMetaFileBitsEx(UINT(data.Size()), data.Get()));
    return bool(metafile_);
}

void CMetafile::AddRecord(const METARECORD* record) {
    METARECORD* copy = nullptr;
    // rdSize counts 16-bit words of the whole record (at least its 6-byte head).
    if (record && record->rdSize >= 3) {
        size_t bytes = size_t(record->rdSize) * 2;
        // A record may be shorter than the struct, so at least a whole METARECORD is allocated.
        copy = static_cast<METARECORD*>(std::malloc(std::max<size_t>(bytes, sizeof(METARECORD))));
        if (copy) std::memcpy(copy, record, bytes);
    }
    // A null is stored too, so that indexes stay in step with the record order.
    records_.push_back(copy);
}

int CMetafile::EnumProc(HDC dc, HANDLETABLE* table, METARECORD* record, int objects, LPARAM self) {
    (void)dc, (void)table, (void)objects;
    reinterpret_cast<CMetafile*>(self)->AddRecord(record);
    // Nonzero keeps the enumeration going, even after a failed copy.
    return 1;
}
