// BMP files (read and write) and raw pixel files (write).
#include <cstring>
#include <vector>

#include "kivra/imagefile/ImageFileInternal.h"
#include "platform/win32/windows.h"

using namespace imagefile;

namespace {

// Turns BMP files into packed DIBs in global memory, and packed DIBs into BMP files or bare pixel
// rows. Reading reduces the file's info header to the 40-byte form, checks it against the file
// size, then allocates one block and fills it in order: header, masks or colour table, pixels. A
// top-down picture is turned over at the end. The writers work through a locked view of the
// caller's DIB and do not free it.
uint16_t Le16(const BYTE* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Le32(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }

}  // namespace

BOOL ImageFileReadBmp(ImageFileRequest* r) {
    r->result = 0;
    FileCloser file;
    FILE* f = OpenForReading(r, file);
    if (!f) return FALSE;
    int64_t fileSize = FileSize(f);
    // Eighteen bytes cover the 14-byte file header and the info header's size field, which decides
    // how the rest is parsed; the seek back to 14 lets that header be read whole.
    BYTE fh[18];
    if (std::fread(fh, 1, 18, f) != 18 || fh[0] != 'B' || fh[1] != 'M') {
        Fail(r, IMAGEFILE_BAD_BMP);
        return FALSE;
    }
    uint32_t bitsOffset = Le32(fh + 10);
    uint32_t infoSize = Le32(fh + 14);
    std::fseek(f, 14, SEEK_SET);

    BITMAPINFOHEADER h{};
    DWORD masks[3] = {};
    bool haveMasks = false;
    std::vector<RGBQUAD> coreTable;
    bool core = false;
    if (infoSize == 12) {
        BYTE c[12];
        if (std::fread(c, 1, 12, f) != 12) {
            Fail(r, IMAGEFILE_BAD_BMP);
            return FALSE;
        }
        h.biSize = 40;
        h.biWidth = Le16(c + 4);
        h.biHeight = Le16(c + 6);
        h.biPlanes = 1;
        h.biBitCount = Le16(c + 10);
        core = true;
    } else if (infoSize == 40 || infoSize == 108 || infoSize == 124) {
        BYTE b[124];
        if (std::fread(b, 1, infoSize, f) != infoSize) {
            Fail(r, IMAGEFILE_BAD_BMP);
            return FALSE;
        }
        std::memcpy(&h, b, 40);
        h.biSize = 40;
        if (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS) {
            Fail(r, IMAGEFILE_BAD_BMP);
            return FALSE;
        }
        // With a 40-byte header the three masks follow it in the file; the 108- and 124-byte
        // headers hold them inside, at offset 40, so nothing more is read for those.
        if (h.biCompression == BI_BITFIELDS) {
            BYTE m[12];
            if (infoSize == 40) {
                if (std::fread(m, 1, 12, f) != 12) {
                    Fail(r, IMAGEFILE_BAD_BMP);
                    return FALSE;
                }
            } else {
                std::memcpy(m, b + 40, 12);
            }
            for (int i = 0; i < 3; ++i) masks[i] = Le32(m + 4 * i);
            haveMasks = true;
        }
    } else {
        Fail(r, IMAGEFILE_BAD_BMP);
        return FALSE;
    }
    // A height of 0x80000000 has no positive counterpart in a LONG, so it must be refused before
    // the negation below.
    if (h.biBitCount == 0 || h.biBitCount > 32 || h.biWidth <= 0 || h.biHeight == 0 ||
        h.biHeight == LONG(0x80000000u) || (haveMasks && h.biBitCount != 16 && h.biBitCount != 32)) {
        Fail(r, IMAGEFILE_BAD_BMP);
        return FALSE;
    }
    // Colour counts made consistent.
    DWORD full = h.biBitCount <= 8 ? (1u << h.biBitCount) : 0;
    DWORD max = h.biBitCount <= 8 ? full : 256;
    // A count above the limit becomes 0, which stands for the full table: 300 entries at 8 bits a
    // pixel turn into 256. Above 8 bits a table is optional, so there 0 means none.
    if (h.biClrUsed > max) {
        h.biClrUsed = 0;
        if (full && h.biClrImportant > full) h.biClrImportant = 0;
    } else if (h.biClrUsed && h.biClrImportant > h.biClrUsed) {
        h.biClrImportant = 0;
    } else if (!h.biClrUsed && full && h.biClrImportant > full) {
        h.biClrImportant = 0;
    }
    h.biBitCount = WORD(RoundBitCount(h.biBitCount));
    if (core && h.biBitCount <= 8) {
        int n = 1 << h.biBitCount;
        coreTable.resize(size_t(n));
        for (int i = 0; i < n; ++i) {
            BYTE e[3] = {};
            if (std::fread(e, 1, 3, f) != 3) break;
            coreTable[size_t(i)] = {e[0], e[1], e[2], 0};
        }
    }
    LONG height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    // The pixel block is always the full image: biSizeImage is not trusted.
    if (!Plausible(h.biWidth, height, h.biBitCount, fileSize, 2)) {
        Fail(r, IMAGEFILE_BAD_BMP);
        return FALSE;
    }
    int64_t image = orvo::DibRowStride(h.biWidth, h.biBitCount) * height;
    int colours = h.biBitCount <= 8 ? int(h.biClrUsed ? h.biClrUsed : full) : int(h.biClrUsed);
    // Masks take the table's place in the block: the pixels then start at 40 + 12 = 52, and
    // colours the file may list are left out.
    if (haveMasks) colours = 0;
    int64_t info = 40 + (haveMasks ? 12 : 0) + int64_t(colours) * 4;
    HGLOBAL dib = GlobalAlloc(GMEM_DDESHARE | GMEM_MOVEABLE | GMEM_ZEROINIT, SIZE_T(info + image));
    if (!dib) {
        Fail(r, IMAGEFILE_NO_MEMORY);
        return FALSE;
    }
    auto* block = static_cast<BYTE*>(GlobalLock(dib));
    h.biSizeImage = DWORD(image);
    std::memcpy(block, &h, 40);
    BYTE* p = block + 40;
    if (haveMasks) {
        std::memcpy(p, masks, 12);
        p += 12;
    }
    if (core) {
        // A core header of more than 8 bits a pixel has no table (and no data to copy from).
        if (!coreTable.empty()) std::memcpy(p, coreTable.data(), coreTable.size() * 4);
    } else if (colours) {
        size_t got = std::fread(p, 1, size_t(colours) * 4, f);
        (void)got;  // a short table stays zero (black)
    }
    BYTE* bits = block + info;
    if (bitsOffset != 0) std::fseek(f, long(bitsOffset), SEEK_SET);
    size_t got = std::fread(bits, 1, size_t(image), f);
    (void)got;  // a short file leaves zero rows
    // Rows are swapped in pairs from the outside in; with 5 rows, 0 and 4, then 1 and 3 change
    // places and row 2 stays. The header in the block gets the positive height too, or it would
    // contradict the new order.
    if (h.biHeight < 0) {
        auto* hd = reinterpret_cast<BITMAPINFOHEADER*>(block);
        hd->biHeight = height;
        int64_t stride = orvo::DibRowStride(h.biWidth, h.biBitCount);
        std::vector<BYTE> tmp(static_cast<size_t>(stride));
        for (LONG i = 0; i < height / 2; ++i) {
            BYTE* a = bits + i * stride;
            BYTE* b = bits + (height - 1 - i) * stride;
            std::memcpy(tmp.data(), a, size_t(stride));
            std::memcpy(a, b, size_t(stride));
            std::memcpy(b, tmp.data(), size_t(stride));
        }
    }
    GlobalUnlock(dib);
    r->result = dib;
    Progress(r, dib, h.biWidth, height, height);
    return TRUE;
}

BOOL ImageFileWriteBmp(ImageFileRequest* r) {
    DibView v(r->result);
    if (!v.ok()) {
        Fail(r, IMAGEFILE_UNSUPPORTED);
        return FALSE;
    }
    FILE* f = OpenForWriting(r);
    if (!f) return FALSE;
    SIZE_T size = GlobalSize(r->result);
    // The distance to the pixels takes in header, masks and table: 40 + 1024 for a full 8-bit
    // table, which puts the file's pixel offset at 14 + 1064 = 1078.
    DWORD infoSize = DWORD(v.bits - v.block);
    BYTE fh[14] = {'B', 'M'};
    DWORD total = DWORD(size + 14), offset = 14 + infoSize;
    std::memcpy(fh + 2, &total, 4);
    std::memcpy(fh + 10, &offset, 4);
    bool ok = std::fwrite(fh, 1, 14, f) == 14 && std::fwrite(v.block, 1, size, f) == size;
    // Closing flushes stdio's buffer, so a full disk may show only here; fclose stands first in
    // the expression so that it runs after a failed write as well.
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) {
        Fail(r, IMAGEFILE_WRITE_ERROR);
        return FALSE;
    }
    return TRUE;
}

BOOL ImageFileWriteRaw(ImageFileRequest* r) {
    DibView v(r->result);
    if (!v.ok()) {
        Fail(r, IMAGEFILE_UNSUPPORTED);
        return FALSE;
    }
    FILE* f = OpenForWriting(r);
    if (!f) return FALSE;
    // Rows are packed to whole bytes with no padding: 5 pixels of 24 bits take 15 bytes, 10 pixels
    // of 1 bit take (10 + 7) / 8 = 2.
    size_t rowBytes = size_t((int64_t(v.bitCount) * v.width + 7) / 8);
    std::vector<BYTE> row(rowBytes);
    bool ok = true;
    // Rows from the top, whichever way the DIB is stored.
    for (LONG y = 0; y < v.height && ok; ++y) {
        std::memcpy(row.data(), v.Row(y), rowBytes);
        // Blue-green-red becomes red-green-blue in the copied row, which leaves the caller's DIB
        // untouched. Other depths go out as stored.
        if (v.bitCount == 24) {
            for (size_t x = 0; x + 2 < rowBytes; x += 3) std::swap(row[x], row[x + 2]);
        }
        ok = std::fwrite(row.data(), 1, rowBytes, f) == rowBytes;
    }
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) {
        Fail(r, IMAGEFILE_WRITE_ERROR);
        return FALSE;
    }
    return TRUE;
}
