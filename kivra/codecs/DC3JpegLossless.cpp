// Lossless JPEG of one component and 9 to 16 bits (Huffman coded, no restart
// intervals): the form most CDs keep CT and MR slices in, decoded here in one
// pass, where the library's lossless stages handle each sample several times
// over. It gives exactly the library's samples; any stream it does not take
// whole (another form, a damaged or cut one) is left to the library, which
// decodes or reports it as before.
#include <array>
#include <cstring>
#include <vector>

#include "kivra/codecs/DC3DecodeError.h"
#include "kivra/codecs/DC3DibHelpers.h"
#include "kivra/codecs/DC3JpegCodecInternal.h"
#include "kivra/codecs/DC3JpegHuffman.h"
#include "platform/win32/gdi_owner.h"

namespace dc3jpeg {

namespace {

using huffman::BitReader;
using huffman::Difference;
using huffman::DiffTable;

// One row's samples from its differences, predicted from the row above (prev)
// as the scan's predictor says; the first column from the sample above.
template <int Predictor>
void Undifference(const int32_t* diff, const uint16_t* prev, uint16_t* out, int width) {
    int32_t ra = (diff[0] + prev[0]) & 0xFFFF;
    out[0] = uint16_t(ra);
    int32_t rb = prev[0];
    for (int x = 1; x < width; ++x) {
        const int32_t rc = rb;
        rb = prev[x];
        int32_t p;
        if constexpr (Predictor == 1) p = ra;
        else if constexpr (Predictor == 2) p = rb;
        else if constexpr (Predictor == 3) p = rc;
        else if constexpr (Predictor == 4) p = ra + rb - rc;
        else if constexpr (Predictor == 5) p = ra + ((rb - rc) >> 1);
        else if constexpr (Predictor == 6) p = rb + ((ra - rc) >> 1);
        else p = (ra + rb) >> 1;
        ra = (diff[x] + p) & 0xFFFF;
        out[x] = uint16_t(ra);
    }
}

using UndifferenceRow = void (*)(const int32_t*, const uint16_t*, uint16_t*, int);
constexpr UndifferenceRow kPredictors[8] = {nullptr,         Undifference<1>, Undifference<2>, Undifference<3>,
                                            Undifference<4>, Undifference<5>, Undifference<6>, Undifference<7>};

struct Scan {
    int precision = 0, width = 0, height = 0, component = -1;
    int predictor = 0, pointTransform = 0;
    const huffman::Table* table = nullptr;
    const uint8_t* data = nullptr;  // the entropy-coded data
};

// The markers up to the scan; false for anything this decoder leaves to the library.
bool ReadHeaders(const uint8_t* p, size_t n, std::array<huffman::Table, 4>& tables, Scan* scan) {
    Segments segments(p, n);
    if (!segments.Started()) return false;
    bool frame = false;
    int m;
    const uint8_t* s;
    size_t body;
    while (segments.Next(&m, &s, &body)) {
        if (m == 0xC3) {
            if (frame || body < 9 || s[5] != 1) return false;  // one component only
            scan->precision = s[0];
            scan->height = s[1] << 8 | s[2];
            scan->width = s[3] << 8 | s[4];
            scan->component = s[6];
            const int h = s[7] >> 4, v = s[7] & 15;
            if (h < 1 || h > 4 || v < 1 || v > 4) return false;
            if (scan->precision < 9 || scan->precision > 16 || scan->width == 0 || scan->height == 0) return false;
            frame = true;
        } else if (m == 0xC4) {
            if (!huffman::ReadTables(s, body, &tables, nullptr)) return false;
        } else if (m == 0xDD) {
            if (body < 2 || (s[0] | s[1]) != 0) return false;  // restart intervals: the library's
        } else if (m == 0xDA) {
            if (!frame || body != 6 || s[0] != 1) return false;  // one component
            if (s[1] != scan->component) return false;
            const int td = s[2] >> 4;
            // Categories stop at 16: a table with more is refused, used or not.
            if (td > 3 || !tables[size_t(td)].defined || tables[size_t(td)].largest > 16) return false;
            scan->table = &tables[size_t(td)];
            scan->predictor = s[3];
            scan->pointTransform = s[5] & 15;
            if (s[4] != 0 || (s[5] >> 4) != 0 || scan->predictor < 1 || scan->predictor > 7 ||
                scan->pointTransform >= scan->precision)
                return false;
            scan->data = s + body;
            return true;
        } else if ((m >= 0xE0 && m <= 0xEF) || m == 0xFE || m == 0xDB) {
            // applications' segments, comments, quantization tables: not used
        } else {
            return false;  // another frame type, arithmetic coding, a second image...
        }
    }
    return false;
}

}  // namespace

HBITMAP DecodeLosslessGray(const DecodeRequest& rq, bool* declined) {
    *declined = true;
    std::array<huffman::Table, 4> tables;
    Scan scan;
    if (!rq.data || !ReadHeaders(rq.data, rq.length, tables, &scan)) return 0;
    const int width = scan.width, height = scan.height;
    uint8_t* bits = nullptr;
    GdiObject section(dc3dib::CreateSection(width, height, 16, nullptr, &bits, true));
    if (!section) return 0;
    const int64_t stride = orvo::DibRowStride(width, 16);
    std::vector<int32_t> diff(static_cast<size_t>(width));
    std::vector<uint16_t> rows(2 * size_t(width));
    uint16_t* prev = rows.data();
    uint16_t* cur = rows.data() + width;
    BitReader in(scan.data, rq.data + rq.length);
    DiffTable table;
    table.Build(*scan.table);
    const int shift = scan.pointTransform;
    // The first row starts from half the range and goes on from the left.
    std::fill(prev, prev + width, uint16_t(1u << (scan.precision - shift - 1)));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            if (!Difference(in, table, &diff[size_t(x)])) return 0;
        if (y == 0) Undifference<1>(diff.data(), prev, cur, width);
        else kPredictors[scan.predictor](diff.data(), prev, cur, width);
        auto* out = reinterpret_cast<uint16_t*>(bits + (height - 1 - y) * stride);
        if (shift == 0) std::memcpy(out, cur, size_t(width) * 2);
        else
            for (int x = 0; x < width; ++x) out[x] = uint16_t(cur[x] << shift);
        std::swap(prev, cur);
    }
    if (in.RanOut()) return 0;
    // The image ends here: what follows the data is the end-of-image marker.
    const uint8_t* p = in.Next();
    const uint8_t* end = rq.data + rq.length;
    while (p + 1 < end && !(p[0] == 0xFF && p[1] != 0x00 && p[1] != 0xFF)) ++p;
    if (p + 1 >= end || p[1] != 0xD9) return 0;
    dc3dib::ZeroRowPadding(bits, width, height, 16);
    *declined = false;
    DC3ClearDecodeError();
    return HBITMAP(section.Release());
}

}  // namespace dc3jpeg
