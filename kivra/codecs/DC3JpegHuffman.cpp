/*
 * Turns the Huffman table definitions of a JPEG stream into lookup arrays for the decoders.
 * ReadTables walks a DHT body and has Table::Build fill the table each definition names;
 * DiffTable::Build then works from a finished Table. It keeps a pointer to that Table, which must
 * outlive it unchanged.
 */
#include "kivra/codecs/DC3JpegHuffman.h"

#include <algorithm>

namespace dc3jpeg::huffman {

bool Table::Build(const uint8_t* counts, const uint8_t* values, int total) {
    std::memcpy(symbols.data(), values, size_t(total));
    largest = 0;
    for (int i = 0; i < total; ++i) largest = values[i] > largest ? values[i] : largest;
    fast.fill(0);
    int32_t code = 0;
    int k = 0;
    for (int length = 1; length <= 16; ++length) {
        // Two 2-bit codes make the first 3-bit code 4 with k at 2, so the offset is -2.
        offset[size_t(length)] = k - code;
        for (int i = 0; i < counts[length - 1]; ++i, ++k, ++code) {
            if (code >= (1 << length)) return false;  // more codes than the length holds
            if (length <= kLookBits) {
                const int shift = kLookBits - length;
                for (int fill = 0; fill < (1 << shift); ++fill)
                    fast[size_t((code << shift) | fill)] = uint16_t(length << 8 | values[k]);
            }
        }
        maxCode[size_t(length)] = counts[length - 1] ? code - 1 : -1;
        code <<= 1;
    }
    maxCode[17] = 0x7FFFFFFF;
    defined = true;
    return true;
}

void DiffTable::Build(const Table& table) {
    t = &table;
    whole.fill(0);
    table.ForEachShortCode([this](int first, int length, int sss) {
        const int extra = sss < 16 ? sss : 0;
        // Entries left 0 send Difference to the symbol lookup, which reads the extra bits
        // separately.
        if (sss > 16 || length + extra > kLookBits) return;
        const int rest = kLookBits - length - extra;
        for (int32_t r = 0; r < (1 << extra); ++r) {
            const int32_t diff = sss == 0 ? 0 : sss == 16 ? 32768 : Extend(r, sss);
            const auto at = whole.begin() + (first + (r << rest));
            // The low five bits are at least 1, so a zero difference still differs from an empty
            // entry.
            std::fill(at, at + (1 << rest), int32_t(uint32_t(diff) << 5) | (length + extra));
        }
    });
}

bool ReadTables(const uint8_t* s, size_t body, std::array<Table, 4>* dc, std::array<Table, 4>* ac) {
    size_t k = 0;
    while (k < body) {
        if (body - k < 17) return false;
        const int tc = s[k] >> 4, th = s[k] & 15;
        int total = 0;
        for (int b = 1; b <= 16; ++b) total += s[k + size_t(b)];
        // The 256 limit keeps Build's copy within symbols.
        if (tc > 1 || th > 3 || total > 256 || body - k - 17 < size_t(total)) return false;
        std::array<Table, 4>* tables = tc == 0 ? dc : ac;
        if (tables && !(*tables)[size_t(th)].Build(s + k + 1, s + k + 17, total)) return false;
        k += 17 + size_t(total);
    }
    return true;
}

}  // namespace dc3jpeg::huffman
