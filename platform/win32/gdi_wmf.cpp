// Windows metafiles: loaded with the header and every record checked, and
// enumerated record by record. They are not played.
#include <cstring>
#include <fstream>

#include "platform/win32/gdi_emf_internal.h"
#include "platform/win32/gdi_objects.h"
#include "platform/win32/winnls.h"

namespace orvo::gdi {
namespace {

// Filled only by Load after its checks, so bytes begins with a whole METAHEADER and ends with the
// META_EOF record. EnumMetaFile relies on this and does not check record sizes again.
struct WinMeta {
    std::vector<uint8_t> bytes;  // METAHEADER and records, no placeable header
};

HandleTable<WinMeta>& WinMetas() {
    static HandleTable<WinMeta> t(HandleKind::MetaFile);
    return t;
}

constexpr size_t kMaxBytes = size_t(64) << 20;
constexpr size_t kPlaceableSize = 22;

HMETAFILE Load(const uint8_t* p, size_t n) {
    if (!p || n > kMaxBytes) return 0;
    // Input shorter than four bytes leaves key at 0 and is then turned away by the METAHEADER size
    // test.
    DWORD key = 0;
    if (n >= 4) std::memcpy(&key, p, 4);
    if (key == META_PLACEABLE_KEY) {
        if (n < kPlaceableSize) return 0;
        p += kPlaceableSize;
        n -= kPlaceableSize;
    }
    if (n < sizeof(METAHEADER)) return 0;
    METAHEADER h;
    std::memcpy(&h, p, sizeof h);
    // mtSize counts 16-bit words. The input may be longer than total, but not shorter.
    size_t total = size_t(h.mtSize) * 2;
    if ((h.mtType != 1 && h.mtType != 2) || h.mtHeaderSize != 9 || total < sizeof h || total > n) {
        SetLastError(ERROR_INVALID_DATA);
        return 0;
    }
    size_t at = sizeof h;
    bool eof = false;
    // Six bytes are the smallest record: a 4-byte size in words, then a 2-byte function number.
    while (at + 6 <= total) {
        DWORD words;
        WORD fn;
        std::memcpy(&words, p + at, 4);
        std::memcpy(&fn, p + at + 4, 2);
        // A size of 0 would keep the loop in place forever. Halving the bytes left avoids
        // multiplying an unchecked size: with 10 bytes left, at most 5 words pass.
        if (words < 3 || words > (total - at) / 2) {
            SetLastError(ERROR_INVALID_DATA);
            return 0;
        }
        at += size_t(words) * 2;
        if (fn == META_EOF) {
            eof = true;
            break;
        }
    }
    if (!eof) {
        SetLastError(ERROR_INVALID_DATA);
        return 0;
    }
    auto m = std::make_unique<WinMeta>();
    // at now lies just past META_EOF, so bytes after that record are dropped.
    m->bytes.assign(p, p + at);
    return WinMetas().add(std::move(m));
}

HMETAFILE LoadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    f.seekg(0, std::ios::end);
    std::streamoff n = f.tellg();
    // tellg gives -1 on failure, so the sign is tested before the cast to size_t.
    if (n < 0 || size_t(n) > kMaxBytes) return 0;
    f.seekg(0);
    std::vector<uint8_t> bytes(static_cast<size_t>(n));
    if (!f.read(reinterpret_cast<char*>(bytes.data()), n)) return 0;
    return Load(bytes.data(), bytes.size());
}

}  // namespace

bool IsMetaFile(HMETAFILE h) { return WinMetas().get(h) != nullptr; }

}  // namespace orvo::gdi

using namespace orvo;
using namespace orvo::gdi;

HMETAFILE GetMetaFileA(LPCSTR name) { return name ? LoadFile(FileNameFromAnsi(name)) : 0; }
HMETAFILE GetMetaFileW(LPCWSTR name) { return name ? LoadFile(FileNameFromWide(name)) : 0; }
HMETAFILE SetMetaFileBitsEx(UINT size, const BYTE* data) { return Load(data, size); }

// A null data asks for the size needed. A buffer that is too small gets nothing, not a partial
// copy.
UINT GetMetaFileBitsEx(HMETAFILE h, UINT size, void* data) {
    auto* m = WinMetas().get(h);
    if (!m) return 0;
    if (!data) return UINT(m->bytes.size());
    if (size < m->bytes.size()) return 0;
    std::memcpy(data, m->bytes.data(), m->bytes.size());
    return UINT(m->bytes.size());
}

BOOL DeleteMetaFile(HMETAFILE h) { return WinMetas().destroy(h) ? TRUE : FALSE; }

BOOL EnumMetaFile(HDC dc, HMETAFILE h, MFENUMPROC proc, LPARAM data) {
    auto* m = WinMetas().get(h);
    if (!m || !proc) return FALSE;
    std::vector<uint8_t> bytes = m->bytes;  // the callback may delete the metafile
    METAHEADER hdr;
    std::memcpy(&hdr, bytes.data(), sizeof hdr);
    int objects = hdr.mtNoObjects;
    // The extra slot gives the callback a real address even when mtNoObjects is 0. The table lasts
    // for the whole enumeration, so handles stored during one record are there for the next.
    std::vector<HGDIOBJ> table(size_t(objects) + 1, 0);
    size_t at = sizeof hdr;
    std::vector<uint32_t> aligned;
    while (at + 6 <= bytes.size()) {
        DWORD words;
        std::memcpy(&words, bytes.data() + at, 4);
        WORD fn;
        std::memcpy(&fn, bytes.data() + at + 4, 2);
        // The end record is not passed to the callback.
        if (fn == META_EOF) break;
        // Records sit on 2-byte boundaries; hand out an aligned copy.
        aligned.assign((size_t(words) * 2 + 3) / 4, 0);
        // The buffer is rounded up to whole 32-bit units: 5 words are 10 bytes, (10 + 3) / 4 = 3
        // units, leaving two zero bytes at the end.
        std::memcpy(aligned.data(), bytes.data() + at, size_t(words) * 2);
        if (!proc(dc, reinterpret_cast<HANDLETABLE*>(table.data()), reinterpret_cast<METARECORD*>(aligned.data()),
                  objects, data))
            return FALSE;
        at += size_t(words) * 2;
    }
    return TRUE;
}
