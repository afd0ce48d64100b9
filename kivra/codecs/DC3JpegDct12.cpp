// 12-bit sequential DCT frames of one component (Huffman coded, one scan, no
// restart intervals): the form CDs keep lossy CT and MR slices in, decoded
// here with the code, its extra bits and the coefficient's place taken from
// one look-up. It gives exactly the 12-bit library's samples: the same
// integer inverse DCT, its short cuts for zero coefficients and its range
// limit, all in 32-bit arithmetic that wraps as the library's does (this unit
// is built with -fwrapv). Any stream it does not take whole (another form, a
// damaged or cut one, one the library would warn about) is left to the
// library, which decodes or reports it as before.
#include <algorithm>
#include <array>
#include <cstring>

#include "kivra/codecs/DC3DecodeError.h"
#include "kivra/codecs/DC3DibHelpers.h"
#include "kivra/codecs/DC3JpegCodecInternal.h"
#include "kivra/codecs/DC3JpegHuffman.h"
#include "platform/win32/gdi_owner.h"

namespace dc3jpeg {

namespace {

using huffman::BitReader;
using huffman::kLookBits;

// Zig-zag position to the block's row-major position.
constexpr uint8_t kNatural[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                  12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                  35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                  58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// What an AC symbol (run << 4 | size) says: a coefficient after run zeros;
// with no size, sixteen zeros for a run of fifteen, else the end of the block.
constexpr int kCoefficient = 0, kEndOfBlock = 1, kSixteenZeros = 2;
inline int KindOf(int rs) { return rs & 15 ? kCoefficient : rs >> 4 == 15 ? kSixteenZeros : kEndOfBlock; }

// An AC table: the symbol table, and where a code and its bits fit the
// look-ahead, what they say at once: value << 16 | run << 8 | kind << 5 | bits
// used; 0 where they do not fit.
struct AcTable {
    const huffman::Table* t = nullptr;
    std::array<int32_t, 1 << kLookBits> whole;

    void Build(const huffman::Table& table) {
        t = &table;
        whole.fill(0);
        table.ForEachShortCode([this](int first, int length, int rs) {
            const int size = rs & 15;
            if (length + size > kLookBits) return;
            const int rest = kLookBits - length - size;
            for (int32_t r = 0; r < (1 << size); ++r) {
                const int32_t value = size ? huffman::Extend(r, size) : 0;
                const auto at = whole.begin() + (first + (r << rest));
                std::fill(at, at + (1 << rest),
                          int32_t(uint32_t(value) << 16) | (rs >> 4) << 8 | KindOf(rs) << 5 | (length + size));
            }
        });
    }
};

struct Frame {
    int width = 0, height = 0, component = -1, quantTable = -1;
    std::array<std::array<int32_t, 64>, 4> quant{};  // row-major
    std::array<bool, 4> quantDefined{};
    std::array<huffman::Table, 4> dc, ac;
    int dcTable = -1, acTable = -1;
    const uint8_t* data = nullptr;  // the entropy-coded data
};

// The markers up to the scan; false for anything left to the library.
bool ReadHeaders(const uint8_t* p, size_t n, Frame* f) {
    Segments segments(p, n);
    if (!segments.Started()) return false;
    bool frame = false;
    int m;
    const uint8_t* s;
    size_t body;
    while (segments.Next(&m, &s, &body)) {
        if (m == 0xC0 || m == 0xC1) {
            if (frame || body != 9 || s[0] != 12 || s[5] != 1 || s[7] != 0x11 || s[8] > 3) return false;
            f->height = s[1] << 8 | s[2];
            f->width = s[3] << 8 | s[4];
            f->component = s[6];
            f->quantTable = s[8];
            if (f->width == 0 || f->height == 0) return false;
            frame = true;
        } else if (m == 0xDB) {
            size_t k = 0;
            while (k < body) {
                const int pq = s[k] >> 4, tq = s[k] & 15;
                const size_t size = pq ? 128 : 64;
                if (pq > 1 || tq > 3 || body - k - 1 < size) return false;
                for (int z = 0; z < 64; ++z)
                    f->quant[size_t(tq)][kNatural[z]] =
                        pq ? s[k + 1 + size_t(2 * z)] << 8 | s[k + 2 + size_t(2 * z)] : s[k + 1 + size_t(z)];
                f->quantDefined[size_t(tq)] = true;
                k += 1 + size;
            }
        } else if (m == 0xC4) {
            if (!huffman::ReadTables(s, body, &f->dc, &f->ac)) return false;
        } else if (m == 0xDD) {
            if (body != 2 || (s[0] | s[1]) != 0) return false;  // restart intervals: the library's
        } else if (m == 0xDA) {
            // One component, the whole block in one scan.
            if (!frame || body != 6 || s[0] != 1 || s[1] != f->component) return false;
            f->dcTable = s[2] >> 4;
            f->acTable = s[2] & 15;
            if (s[3] != 0 || s[4] != 63 || s[5] != 0 || f->dcTable > 3 || f->acTable > 3) return false;
            const huffman::Table& dc = f->dc[size_t(f->dcTable)];
            // The library refuses a DC table with categories past 15.
            if (!dc.defined || dc.largest > 15 || !f->ac[size_t(f->acTable)].defined) return false;
            if (!f->quantDefined[size_t(f->quantTable)]) return false;
            f->data = s + body;
            return true;
        } else if ((m >= 0xE0 && m <= 0xEF) || m == 0xFE) {
            // applications' segments and comments: not used for one component
        } else {
            return false;
        }
    }
    return false;
}

// One block's coefficients (row-major, zeroed by the caller): the zig-zag
// position of the last one given, -1 for a code the tables lack or
// coefficients past the block's end. Nothing but the block is written while
// the bits are read, so that the reader stays in registers.
inline int ReadBlock(BitReader& in, const huffman::DiffTable& dc, const AcTable& ac, int32_t* dcPrediction,
                     int16_t* block) {
    int32_t diff;
    if (!huffman::Difference(in, dc, &diff)) return -1;
    const int32_t value = *dcPrediction + diff;
    if (value < -32768 || value > 32767) return -1;  // the library keeps it in 16 bits
    *dcPrediction = value;
    block[0] = int16_t(value);
    int last = 0;
    for (int k = 1; k < 64;) {
        in.Fill();
        int kind, run, value;
        if (const int32_t w = ac.whole[in.Peek(kLookBits)]; w) {
            in.Skip(w & 31);
            kind = (w >> 5) & 3;
            run = (w >> 8) & 15;
            value = w >> 16;
        } else {
            int rs;
            if (const uint16_t e = ac.t->fast[in.Peek(kLookBits)]; e) {
                in.Skip(e >> 8);
                rs = e & 0xFF;
            } else if (!huffman::LongSymbol(in, *ac.t, &rs)) {
                return -1;
            }
            const int size = rs & 15;
            kind = KindOf(rs);
            run = rs >> 4;
            value = size ? huffman::Extend(int32_t(in.Peek(size)), size) : 0;
            in.Skip(size);
        }
        if (kind == kEndOfBlock) break;
        if (kind == kSixteenZeros) {
            k += 16;
            continue;
        }
        k += run;
        if (k > 63) return -1;
        block[kNatural[k]] = int16_t(value);
        last = k++;
    }
    return last;
}

// The library's range limit of an inverse DCT output: centred, clamped to
// 0..4095, with values far out of range wrapping as its table does.
inline uint16_t Limit(int32_t v) {
    const uint32_t w = uint32_t(v + 2048) & 16383;
    return uint16_t(w < 4096 ? w : w < 10240 ? 4095 : 0);
}

constexpr int kConstBits = 13, kPass1Bits = 1;
inline int32_t Descale(int32_t x, int n) { return (x + (1 << (n - 1))) >> n; }

// Eight lanes of the library's 32-bit arithmetic, which wraps as vector lanes
// do. The helpers are always inlined: each copy of the transform (one for
// AVX2, one for any processor) must hold its own, as their lanes travel in
// registers only the AVX2 copy has.
typedef int32_t V8 __attribute__((vector_size(32)));
typedef int16_t V8s __attribute__((vector_size(16)));
typedef uint16_t V8u __attribute__((vector_size(16)));

template <int N>
[[gnu::always_inline]] inline V8 Descale(V8 x) {
    return (x + (1 << (N - 1))) >> N;
}
[[gnu::always_inline]] inline V8 Select(V8 mask, V8 a, V8 b) { return (mask & a) | (~mask & b); }

// An 8 x 8 block of lanes turned over its diagonal.
[[gnu::always_inline]] inline void Transpose(V8* r) {
    V8 a[8], b[8];
    for (int i = 0; i < 8; i += 2) {
        a[i] = __builtin_shufflevector(r[i], r[i + 1], 0, 8, 1, 9, 4, 12, 5, 13);
        a[i + 1] = __builtin_shufflevector(r[i], r[i + 1], 2, 10, 3, 11, 6, 14, 7, 15);
    }
    for (int i = 0; i < 8; i += 4)
        for (int j = 0; j < 2; ++j) {
            b[i + j] = __builtin_shufflevector(a[i + j], a[i + j + 2], 0, 1, 8, 9, 4, 5, 12, 13);
            b[i + j + 2] = __builtin_shufflevector(a[i + j], a[i + j + 2], 2, 3, 10, 11, 6, 7, 14, 15);
        }
    // b holds columns (0, 4), (2, 6), (1, 5), (3, 7) of the first four rows, then of the last four.
    constexpr int kOrder[4] = {0, 2, 1, 3};
    for (int i = 0; i < 4; ++i) {
        r[kOrder[i]] = __builtin_shufflevector(b[i], b[i + 4], 0, 1, 2, 3, 8, 9, 10, 11);
        r[kOrder[i] + 4] = __builtin_shufflevector(b[i], b[i + 4], 4, 5, 6, 7, 12, 13, 14, 15);
    }
}

// One pass of the library's integer inverse DCT over eight lanes at once:
// in[0..7] the eight inputs of each lane, out the eight results descaled by N.
template <int N>
[[gnu::always_inline]] inline void Pass(const V8* in, V8* out) {
    V8 z2 = in[2], z3 = in[6];
    V8 z1 = (z2 + z3) * 4433;
    V8 tmp2 = z1 + z3 * -15137;
    V8 tmp3 = z1 + z2 * 6270;
    V8 tmp0 = (in[0] + in[4]) << kConstBits;
    V8 tmp1 = (in[0] - in[4]) << kConstBits;
    const V8 tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3, tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;
    tmp0 = in[7];
    tmp1 = in[5];
    tmp2 = in[3];
    tmp3 = in[1];
    z1 = tmp0 + tmp3;
    z2 = tmp1 + tmp2;
    z3 = tmp0 + tmp2;
    V8 z4 = tmp1 + tmp3;
    const V8 z5 = (z3 + z4) * 9633;
    tmp0 *= 2446;
    tmp1 *= 16819;
    tmp2 *= 25172;
    tmp3 *= 12299;
    z1 *= -7373;
    z2 *= -20995;
    z3 *= -16069;
    z4 *= -3196;
    z3 += z5;
    z4 += z5;
    tmp0 += z1 + z3;
    tmp1 += z2 + z4;
    tmp2 += z2 + z3;
    tmp3 += z1 + z4;
    out[0] = Descale<N>(tmp10 + tmp3);
    out[7] = Descale<N>(tmp10 - tmp3);
    out[1] = Descale<N>(tmp11 + tmp2);
    out[6] = Descale<N>(tmp11 - tmp2);
    out[2] = Descale<N>(tmp12 + tmp1);
    out[5] = Descale<N>(tmp12 - tmp1);
    out[3] = Descale<N>(tmp13 + tmp0);
    out[4] = Descale<N>(tmp13 - tmp0);
}

// The library's integer inverse DCT of a block (row-major) into 8 x 8 samples,
// its columns and then its rows eight at a time. Where the library takes a
// short cut (a column, or a row of the first pass's results, with nothing but
// its first value) the lanes take the short cut's value.
[[gnu::always_inline]] inline void InverseDctLanes(const int16_t* block, const int32_t* quant, uint16_t* out) {
    V8 raw[8], in[8], ws[8];
    for (int r = 0; r < 8; ++r) {
        V8s row;
        std::memcpy(&row, block + 8 * r, sizeof row);
        raw[r] = __builtin_convertvector(row, V8);
        V8 q;
        std::memcpy(&q, quant + 8 * r, sizeof q);
        in[r] = raw[r] * q;
    }
    Pass<kConstBits - kPass1Bits>(in, ws);
    const V8 flatColumn = (raw[1] | raw[2] | raw[3] | raw[4] | raw[5] | raw[6] | raw[7]) == 0;
    const V8 dc = in[0] << kPass1Bits;
    for (V8& w : ws) w = Select(flatColumn, dc, w);
    Transpose(ws);  // ws[j]: the j-th value of each row
    V8 res[8];
    constexpr int kOut = kConstBits + kPass1Bits + 3;
    Pass<kOut>(ws, res);
    const V8 flatRow = (ws[1] | ws[2] | ws[3] | ws[4] | ws[5] | ws[6] | ws[7]) == 0;
    const V8 level = Descale<kPass1Bits + 3>(ws[0]);
    for (V8& v : res) {
        const V8 w = (Select(flatRow, level, v) + 2048) & 16383;
        v = Select(w < 4096, w, (w < 10240) & 4095);
    }
    Transpose(res);  // back to rows
    for (int r = 0; r < 8; ++r) {
        const V8u row = __builtin_convertvector(res[r], V8u);
        std::memcpy(out + 8 * r, &row, sizeof row);
    }
}

__attribute__((target("avx2"))) void InverseDctAvx2(const int16_t* block, const int32_t* quant, uint16_t* out) {
    InverseDctLanes(block, quant, out);
}
void InverseDctAny(const int16_t* block, const int32_t* quant, uint16_t* out) { InverseDctLanes(block, quant, out); }

using InverseDctFunction = void (*)(const int16_t*, const int32_t*, uint16_t*);
const InverseDctFunction kInverseDct = [] {
    __builtin_cpu_init();  // before any constructor asks
    return __builtin_cpu_supports("avx2") ? InverseDctAvx2 : InverseDctAny;
}();

}  // namespace

HBITMAP DecodeDct12Gray(const DecodeRequest& rq, bool* declined) {
    *declined = true;
    Frame f;
    if (!rq.data || !ReadHeaders(rq.data, rq.length, &f)) return 0;
    const int width = f.width, height = f.height;
    // A thumbnail the library would decode at a reduced size stays its own.
    if (rq.targetWidth > 0 && rq.targetHeight > 0 && (width / rq.targetWidth >= 2 || height / rq.targetHeight >= 2))
        return 0;
    uint8_t* bits = nullptr;
    GdiObject section(dc3dib::CreateSection(width, height, 16, nullptr, &bits, true));
    if (!section) return 0;
    const int64_t stride = orvo::DibRowStride(width, 16);
    huffman::DiffTable dc;
    dc.Build(f.dc[size_t(f.dcTable)]);
    AcTable ac;
    ac.Build(f.ac[size_t(f.acTable)]);
    const int32_t* quant = f.quant[size_t(f.quantTable)].data();
    BitReader in(f.data, rq.data + rq.length);
    int32_t prediction = 0;
    const int across = (width + 7) / 8, down = (height + 7) / 8;
    int16_t block[64];
    uint16_t out[64];
    for (int by = 0; by < down; ++by) {
        const int rows = std::min(8, height - 8 * by);
        for (int bx = 0; bx < across; ++bx) {
            std::memset(block, 0, sizeof block);
            const int last = ReadBlock(in, dc, ac, &prediction, block);
            if (last < 0) return 0;
            if (last == 0) {
                // The DC alone: every short cut is taken, and all 64 samples are one.
                std::fill(out, out + 64, Limit(Descale((block[0] * quant[0]) << kPass1Bits, kPass1Bits + 3)));
            } else {
                kInverseDct(block, quant, out);
            }
            const int columns = std::min(8, width - 8 * bx);
            for (int r = 0; r < rows; ++r)
                std::memcpy(bits + (height - 1 - (8 * by + r)) * stride + 16 * bx, out + 8 * r, size_t(columns) * 2);
        }
    }
    if (in.RanOut()) return 0;
    // The image ends here: fewer than eight bits of padding, then the end-of-image
    // marker, after any fill bytes.
    const uint8_t* next = in.Next();
    const uint8_t* end = rq.data + rq.length;
    while (end - next >= 2 && next[0] == 0xFF && next[1] == 0xFF) ++next;
    if (in.Left() >= 8 || end - next < 2 || next[0] != 0xFF || next[1] != 0xD9) return 0;
    dc3dib::ZeroRowPadding(bits, width, height, 16);
    *declined = false;
    DC3ClearDecodeError();
    return HBITMAP(section.Release());
}

void InverseDct12(const int16_t* block, const int32_t* quant, uint16_t* out, bool anyProcessor) {
    (anyProcessor ? InverseDctAny : kInverseDct)(block, quant, out);
}

}  // namespace dc3jpeg
