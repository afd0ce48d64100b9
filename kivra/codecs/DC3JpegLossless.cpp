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
#include "platform/win32/gdi_owner.h"

namespace dc3jpeg {

namespace {

constexpr int kLookBits = 12;

// A Huffman table as the decoder reads it: codes up to kLookBits long from one
// lookup, longer ones by length as the standard's decoding procedure does.
struct HuffTable {
    bool defined = false;
    std::array<uint16_t, 1 << kLookBits> fast{};  // length << 8 | symbol; 0: longer or no code
    // The whole difference where the code and its bits fit the look-ahead:
    // difference << 5 | bits used; 0 where they do not.
    std::array<int32_t, 1 << kLookBits> whole{};
    std::array<int32_t, 18> maxCode{};  // largest code of each length, -1 for none
    std::array<int32_t, 17> offset{};   // symbol index less the first code of each length
    std::array<uint8_t, 256> symbols{};
    int largest = 0;  // the largest symbol

    bool Build(const uint8_t* counts, const uint8_t* values, int total) {
        std::memcpy(symbols.data(), values, size_t(total));
        largest = 0;
        for (int i = 0; i < total; ++i) largest = values[i] > largest ? values[i] : largest;
        fast.fill(0);
        whole.fill(0);
        int32_t code = 0;
        int k = 0;
        for (int length = 1; length <= 16; ++length) {
            offset[size_t(length)] = k - code;
            for (int i = 0; i < counts[length - 1]; ++i, ++k, ++code) {
                if (code >= (1 << length)) return false;  // more codes than the length holds
                if (length <= kLookBits) {
                    const int shift = kLookBits - length;
                    for (int fill = 0; fill < (1 << shift); ++fill)
                        fast[size_t((code << shift) | fill)] = uint16_t(length << 8 | values[k]);
                    const int sss = values[k];
                    const int extra = sss < 16 ? sss : 0;
                    if (sss <= 16 && length + extra <= kLookBits) {
                        const int rest = shift - extra;
                        for (int r = 0; r < (1 << extra); ++r) {
                            const int32_t diff = sss == 0               ? 0
                                                 : sss == 16            ? 32768
                                                 : r < (1 << (sss - 1)) ? r - (1 << sss) + 1
                                                                        : r;
                            const int32_t entry = int32_t(uint32_t(diff) << 5) | (length + extra);
                            const int first = ((code << extra) | r) << rest;
                            for (int fill = 0; fill < (1 << rest); ++fill) whole[size_t(first | fill)] = entry;
                        }
                    }
                }
            }
            maxCode[size_t(length)] = counts[length - 1] ? code - 1 : -1;
            code <<= 1;
        }
        maxCode[17] = 0x7FFFFFFF;
        defined = true;
        return true;
    }
};

// The entropy-coded data: bytes from the stream with stuffing removed, and zero
// bits past a marker or the end, counted so that a decode that used them is
// known to have run out of data.
class BitReader {
public:
    BitReader(const uint8_t* p, const uint8_t* end) : p_(p), end_(end) {}

    // More than 56 bits in the buffer: a code and its extra bits at most.
    void Fill() {
        if (count_ > 56) return;
        if (!stopped_ && end_ - p_ >= 8) {
            uint64_t w;
            std::memcpy(&w, p_, 8);
            if (!(((~w) - 0x0101010101010101ull) & w & 0x8080808080808080ull)) {  // no 0xFF byte
                w = __builtin_bswap64(w);
                const int take = (64 - count_) >> 3;
                buffer_ |= (w >> (64 - 8 * take)) << (64 - 8 * take - count_);
                p_ += take;
                count_ += 8 * take;
                return;
            }
        }
        while (count_ <= 56) {
            uint8_t byte = 0;
            if (!stopped_ && p_ < end_) {
                byte = *p_;
                if (byte == 0xFF) {
                    if (p_ + 1 < end_ && p_[1] == 0x00) {
                        p_ += 2;
                    } else {
                        stopped_ = true;  // a marker (or the end): no more data
                        byte = 0;
                        padding_ += 8;
                    }
                } else {
                    ++p_;
                }
            } else {
                stopped_ = true;
                padding_ += 8;
            }
            buffer_ |= uint64_t(byte) << (56 - count_);
            count_ += 8;
        }
    }
    uint32_t Peek(int n) const { return uint32_t(buffer_ >> (64 - n)); }
    void Skip(int n) {
        buffer_ <<= n;
        count_ -= n;
    }
    // Whether some of the bits used were not in the stream.
    bool RanOut() const { return count_ < padding_; }
    // Where the stream goes on after the data read into the buffer.
    const uint8_t* Next() const { return p_; }

private:
    const uint8_t* p_;
    const uint8_t* end_;
    uint64_t buffer_ = 0;
    int count_ = 0;
    int padding_ = 0;
    bool stopped_ = false;
};

// One difference: its category from the table, then that many bits; false for
// a code the table lacks or a category past 16.
inline bool Difference(BitReader& in, const HuffTable& t, int32_t* diff) {
    in.Fill();
    if (const int32_t w = t.whole[in.Peek(kLookBits)]; w & 31) {
        in.Skip(w & 31);
        *diff = w >> 5;
        return true;
    }
    int s;
    const uint16_t e = t.fast[in.Peek(kLookBits)];
    if (e) {
        in.Skip(e >> 8);
        s = e & 0xFF;
    } else {
        int length = kLookBits + 1;
        int32_t code = int32_t(in.Peek(length));
        while (code > t.maxCode[size_t(length)]) {
            if (++length > 16) return false;
            code = int32_t(in.Peek(length));
        }
        in.Skip(length);
        s = t.symbols[size_t(code + t.offset[size_t(length)]) & 0xFF];
    }
    if (s == 0) {
        *diff = 0;
    } else if (s == 16) {
        *diff = 32768;
    } else if (s < 16) {
        const int32_t r = int32_t(in.Peek(s));
        in.Skip(s);
        *diff = r < (1 << (s - 1)) ? r - (1 << s) + 1 : r;
    } else {
        return false;
    }
    return true;
}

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
    const HuffTable* table = nullptr;
    const uint8_t* data = nullptr;  // the entropy-coded data
};

// The markers up to the scan; false for anything this decoder leaves to the library.
bool ReadHeaders(const uint8_t* p, size_t n, std::array<HuffTable, 4>& tables, Scan* scan) {
    if (n < 4 || p[0] != 0xFF || p[1] != 0xD8) return false;
    size_t i = 2;
    bool frame = false;
    while (i + 4 <= n) {
        if (p[i] != 0xFF) return false;
        const int m = p[i + 1];
        if (m == 0xFF) {
            ++i;
            continue;
        }
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD9)) return false;  // markers without a segment
        const size_t len = size_t(p[i + 2]) << 8 | p[i + 3];
        if (len < 2 || i + 2 + len > n) return false;
        const uint8_t* s = p + i + 4;
        const size_t body = len - 2;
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
            size_t k = 0;
            while (k < body) {
                if (body - k < 17) return false;
                const int tc = s[k] >> 4, th = s[k] & 15;
                int total = 0;
                for (int b = 1; b <= 16; ++b) total += s[k + size_t(b)];
                if (tc > 1 || th > 3 || total > 256 || body - k - 17 < size_t(total)) return false;
                if (tc == 0 && !tables[size_t(th)].Build(s + k + 1, s + k + 17, total)) return false;
                k += 17 + size_t(total);
            }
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
        i += 2 + len;
    }
    return false;
}

}  // namespace

HBITMAP DecodeLosslessGray(const DecodeRequest& rq, bool* declined) {
    *declined = true;
    std::array<HuffTable, 4> tables;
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
    const HuffTable& table = *scan.table;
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
        if (stride > int64_t(width) * 2) std::memset(out + width, 0, size_t(stride - int64_t(width) * 2));
        std::swap(prev, cur);
    }
    if (in.RanOut()) return 0;
    // The image ends here: what follows the data is the end-of-image marker.
    const uint8_t* p = in.Next();
    const uint8_t* end = rq.data + rq.length;
    while (p + 1 < end && !(p[0] == 0xFF && p[1] != 0x00 && p[1] != 0xFF)) ++p;
    if (p + 1 >= end || p[1] != 0xD9) return 0;
    *declined = false;
    DC3ClearDecodeError();
    return HBITMAP(section.Release());
}

}  // namespace dc3jpeg
