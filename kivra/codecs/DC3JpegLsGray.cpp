// Lossless JPEG-LS frames of one component (no mapping table, no restart
// intervals): the form CDs keep JPEG-LS slices in, decoded here in one pass
// over the rows with the bit reading, context modelling and output of a row
// kept together. It gives exactly CharLS's samples: it takes only a stream
// whose every coded value is one a conforming encoder writes and which ends
// where the scan's data ends; anything else (another form, a damaged or cut
// stream, parameters the libraries read apart) is left to CharLS, which
// decodes or reports it as before.
#include <algorithm>
#include <cstring>
#include <vector>

#include "kivra/codecs/DC3DecodeError.h"
#include "kivra/codecs/DC3DibHelpers.h"
#include "kivra/codecs/DC3FrameCodecs.h"
#include "kivra/codecs/DC3JpegMarkers.h"
#include "platform/win32/gdi_owner.h"

namespace dc3codec {

namespace {

// Run lengths: 2^J[index] samples a one bit.
constexpr int kRunOrder[32] = {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,  2,  3,  3,  3,  3,
                               4, 4, 5, 5, 6, 6, 7, 7, 8, 9, 10, 11, 12, 13, 14, 15};

struct Coding {
    int precision = 0, width = 0, height = 0, component = -1;
    // As the preset segment gave them (0: default), then as the scan uses them.
    int maxval = 0, t1 = 0, t2 = 0, t3 = 0, reset = 0;
    const uint8_t* data = nullptr;  // the entropy-coded data
};

int Clamp(int i, int j, int maxval) { return i > maxval || i < j ? j : i; }

// The thresholds and reset the scan uses: the preset segment's, its zeros
// replaced by the defaults for the sample range; false for values out of
// their ranges.
bool Complete(Coding* c) {
    const int top = (1 << c->precision) - 1;
    // A largest sample short of the precision's is the library's: it masks
    // predictions with it and sizes its codes by the precision, not by it.
    if (c->maxval == 0) c->maxval = top;
    if (c->maxval != top) return false;
    const int m = c->maxval;
    constexpr int kBasic1 = 3, kBasic2 = 7, kBasic3 = 21;  // the defaults for 8 bits
    int d1, d2, d3;
    if (m >= 128) {
        const int factor = (std::min(m, 4095) + 128) / 256;
        d1 = Clamp(factor * (kBasic1 - 2) + 2, 1, m);
        d2 = Clamp(factor * (kBasic2 - 3) + 3, d1, m);
        d3 = Clamp(factor * (kBasic3 - 4) + 4, d2, m);
    } else {
        const int factor = 256 / (m + 1);
        d1 = Clamp(std::max(2, kBasic1 / factor), 1, m);
        d2 = Clamp(std::max(3, kBasic2 / factor), d1, m);
        d3 = Clamp(std::max(4, kBasic3 / factor), d2, m);
    }
    c->t1 = c->t1 ? c->t1 : d1;
    if (c->t1 > m) return false;
    c->t2 = c->t2 ? c->t2 : d2;
    if (c->t2 < c->t1 || c->t2 > m) return false;
    c->t3 = c->t3 ? c->t3 : d3;
    if (c->t3 < c->t2 || c->t3 > m) return false;
    // A reset past 255 is left to the library: decoders have kept the run
    // contexts' counts in a byte.
    if (c->reset == 0) c->reset = 64;
    return c->reset >= 3 && c->reset <= 255;
}

// The markers up to the scan; false for anything left to the library.
bool ReadHeaders(const uint8_t* p, size_t n, Coding* c) {
    dc3jpeg::Segments segments(p, n);
    if (!segments.Started()) return false;
    bool frame = false, preset = false;
    int m;
    const uint8_t* s;
    size_t body;
    while (segments.Next(&m, &s, &body)) {
        if (m == 0xF7) {
            if (frame || body != 9 || s[5] != 1 || s[7] != 0x11 || s[8] != 0) return false;  // one component
            c->precision = s[0];
            c->height = s[1] << 8 | s[2];
            c->width = s[3] << 8 | s[4];
            c->component = s[6];
            if (c->precision < 2 || c->precision > 16 || c->width == 0 || c->height == 0) return false;
            frame = true;
        } else if (m == 0xF8) {
            // Preset parameters only, once; mapping tables and other extensions are the library's.
            if (preset || body != 11 || s[0] != 1) return false;
            c->maxval = s[1] << 8 | s[2];
            c->t1 = s[3] << 8 | s[4];
            c->t2 = s[5] << 8 | s[6];
            c->t3 = s[7] << 8 | s[8];
            c->reset = s[9] << 8 | s[10];
            preset = true;
        } else if (m == 0xDD) {
            if (body != 2 || (s[0] | s[1]) != 0) return false;  // restart intervals: the library's
        } else if (m == 0xDA) {
            // One component, no mapping table, lossless, no point transform.
            if (!frame || body != 6 || s[0] != 1 || s[1] != c->component) return false;
            if (s[2] != 0 || s[3] != 0 || s[4] != 0 || s[5] != 0) return false;
            if (!Complete(c)) return false;
            c->data = s + body;
            return true;
        } else if ((m >= 0xE0 && m <= 0xEF && m != 0xE8) || m == 0xFE) {
            // applications' segments and comments: not used (APP8 may carry a colour
            // transform or a SPIFF header, which the library reads)
        } else {
            return false;
        }
    }
    return false;
}

// The coded bits: bytes from the stream, the bit stuffed after each 0xFF
// dropped, and zero bits past a marker or the end, counted so that a decode
// that used them is known to have run out of data.
class BitReader {
public:
    BitReader(const uint8_t* p, const uint8_t* end) : p_(p), end_(end) {}

    // More than 56 bits in the buffer.
    void Fill() {
        if (count_ > 56) return;
        if (!stopped_ && !afterFF_ && dc3jpeg::TakeBytesWithoutFF(p_, end_, buffer_, count_)) return;
        while (count_ <= 56) {
            uint64_t value = 0;
            int bits = 8;
            if (!stopped_ && p_ < end_) {
                const uint8_t byte = *p_;
                if (afterFF_) {
                    value = byte & 0x7F;  // its first bit is the stuffed zero
                    bits = 7;
                    afterFF_ = false;
                    ++p_;
                } else if (byte == 0xFF && (p_ + 1 >= end_ || (p_[1] & 0x80))) {
                    stopped_ = true;  // a marker: no more data
                    padding_ += 8;
                } else {
                    value = byte;
                    afterFF_ = byte == 0xFF;
                    ++p_;
                }
            } else {
                stopped_ = true;
                padding_ += 8;
            }
            buffer_ |= value << (64 - bits - count_);
            count_ += bits;
        }
    }
    uint64_t Buffer() const { return buffer_; }
    int Count() const { return count_; }
    void Skip(int n) {  // n < 64
        buffer_ <<= n;
        count_ -= n;
    }
    void SkipAll() {  // of a buffer of zeros
        buffer_ = 0;
        count_ = 0;
    }
    int Read(int n) {  // n <= 56
        Fill();
        const int v = n ? int(buffer_ >> (64 - n)) : 0;
        Skip(n);
        return v;
    }
    bool Bit() {
        if (count_ == 0) Fill();
        const bool set = buffer_ >> 63;
        Skip(1);
        return set;
    }
    // Whether some of the bits used were not in the stream.
    bool RanOut() const { return count_ < padding_; }
    // After the last sample: what is left of the data is fewer than eight
    // zero bits (the last byte's padding), then the end-of-image marker and at
    // most an even-length pad.
    bool EndsHere() {
        Fill();
        if (RanOut() || count_ - padding_ >= 8 || buffer_ != 0 || !stopped_) return false;
        if (end_ - p_ < 2 || p_[0] != 0xFF || p_[1] != 0xD9 || end_ - p_ > 9) return false;
        return std::all_of(p_ + 2, end_, [](uint8_t b) { return b == 0; });
    }

private:
    const uint8_t* p_;
    const uint8_t* end_;
    uint64_t buffer_ = 0;
    int count_ = 0;
    int padding_ = 0;
    bool stopped_ = false;
    bool afterFF_ = false;
};

// A mapped error value: a unary count of zeros, then k bits; at the limit,
// the value less one in qbpp bits. False for more zeros than the limit allows.
inline bool MappedError(BitReader& in, int k, int escape, int qbpp, int* value) {
    in.Fill();
    const uint64_t b = in.Buffer();
    const int high = b ? __builtin_clzll(b) : 64;
    if (high < escape && high + k < 56) {
        *value = (high << k) | int((b << (high + 1)) >> 1 >> (63 - k));
        in.Skip(high + 1 + k);
        return true;
    }
    int zeros = 0;
    for (;;) {
        in.Fill();
        const uint64_t w = in.Buffer();
        const int z = w ? __builtin_clzll(w) : 64;
        if (z < in.Count()) {
            zeros += z;
            in.Skip(z + 1);
            break;
        }
        zeros += in.Count();
        in.SkipAll();
        if (zeros > escape) return false;
    }
    if (zeros > escape) return false;
    *value = zeros == escape ? in.Read(qbpp) + 1 : (zeros << k) | in.Read(k);
    return true;
}

struct Context {
    int32_t a, b, c, n;
};
struct RunContext {
    int32_t a, n, nn;
};

// The smallest k with n << k >= a.
inline int Order(int32_t n, int32_t a) {
    const int k = std::max(0, __builtin_clz(uint32_t(n)) - __builtin_clz(uint32_t(a) | 1));
    return k + ((n << k) < a);
}

template <typename Sample>
bool DecodeScan(const Coding& c, BitReader& in, uint8_t* bits, int64_t stride) {
    const int width = c.width, height = c.height, maxval = c.maxval, reset = c.reset;
    // The sample range is the precision's: its bits, and the code length limit from them.
    const int qbpp = c.precision, range = maxval + 1, limit = 2 * (qbpp + std::max(8, qbpp));
    // Errors within a range either way of zero, so that masking a sample
    // with the range (a power of two) is the standard's one reduction modulo it.
    auto OutOfRange = [range](int e) { return e < -range || e >= range; };
    std::vector<int8_t> quantized(size_t(2 * c.t3 + 1));
    for (int d = -c.t3; d <= c.t3; ++d) {
        const int q = d <= -c.t3   ? -4
                      : d <= -c.t2 ? -3
                      : d <= -c.t1 ? -2
                      : d < 0      ? -1
                      : d == 0     ? 0
                      : d < c.t1   ? 1
                      : d < c.t2   ? 2
                      : d < c.t3   ? 3
                                   : 4;
        quantized[size_t(d + c.t3)] = int8_t(q);
    }
    const int8_t* quant = quantized.data() + c.t3;
    const int t3 = c.t3;
    auto Q = [quant, t3](int d) { return int(quant[std::clamp(d, -t3, t3)]); };

    const int32_t a0 = std::max(2, (range + 32) / 64);
    Context contexts[365];
    for (Context& x : contexts) x = {a0, 0, 0, 1};
    RunContext runs[2] = {{a0, 1, 0}, {a0, 1, 0}};
    int runIndex = 0;
    const int escape = limit - qbpp - 1;

    // Two lines with a sample either side: the row above and the one decoded.
    std::vector<int32_t> lines(2 * size_t(width + 2), 0);
    int32_t* prev = lines.data() + 1;
    int32_t* cur = prev + width + 2;
    for (int y = 0; y < height; ++y) {
        prev[width] = prev[width - 1];
        cur[-1] = prev[0];
        int x = 0;
        while (x < width) {
            const int32_t ra = cur[x - 1], rb = prev[x], rc = prev[x - 1], rd = prev[x + 1];
            const int q = 81 * Q(rd - rb) + 9 * Q(rb - rc) + Q(rc - ra);
            if (q != 0) {
                const int sign = q >> 31;
                Context& cx = contexts[(q ^ sign) - sign];
                const int mx = std::max(ra, rb), mn = std::min(ra, rb);
                int px = rc >= mx ? mn : rc <= mn ? mx : ra + rb - rc;
                px = std::clamp(px + ((cx.c ^ sign) - sign), 0, maxval);
                const int k = Order(cx.n, cx.a);
                if (k >= 16) return false;
                int m;
                if (!MappedError(in, k, escape, qbpp, &m)) return false;
                int e = (m >> 1) ^ -(m & 1);
                e ^= -int((k == 0) & (2 * cx.b + cx.n - 1 < 0));
                if (OutOfRange(e)) return false;
                cx.a += e < 0 ? -e : e;
                cx.b += e;
                if (cx.a >= (1 << 24)) return false;  // the library's bound
                if (cx.n == reset) {
                    cx.a >>= 1;
                    cx.b >>= 1;
                    cx.n >>= 1;
                }
                ++cx.n;
                if (cx.b + cx.n <= 0) {
                    cx.b += cx.n;
                    if (cx.b <= -cx.n) cx.b = -cx.n + 1;
                    if (cx.c > -128) --cx.c;
                } else if (cx.b > 0) {
                    cx.b -= cx.n;
                    if (cx.b > 0) cx.b = 0;
                    if (cx.c < 127) ++cx.c;
                }
                const int rx = (px + ((e ^ sign) - sign)) & maxval;
                cur[x++] = rx;
                continue;
            }
            // A run of the sample on the left, to the line's end or to a sample that breaks it.
            const int left = width - x;
            int run = 0;
            while (in.Bit()) {
                const int chunk = std::min(1 << kRunOrder[runIndex], left - run);
                run += chunk;
                if (chunk == 1 << kRunOrder[runIndex] && runIndex < 31) ++runIndex;
                if (run == left) break;
            }
            if (run != left) run += in.Read(kRunOrder[runIndex]);
            if (run > left) return false;
            std::fill(cur + x, cur + x + run, ra);
            x += run;
            if (x == width) break;
            const int32_t below = prev[x];
            const int type = ra == below;
            RunContext& rcx = runs[type];
            const int32_t temp = rcx.a + (rcx.n >> 1) * type;
            const int k = Order(rcx.n, temp);
            if (k >= 16) return false;
            int m;
            if (!MappedError(in, k, escape - kRunOrder[runIndex] - 1, qbpp, &m)) return false;
            const int t = m + type, map = t & 1, magnitude = (t + map) / 2;
            const int e = ((k != 0 || 2 * rcx.nn >= rcx.n) == bool(map)) ? -magnitude : magnitude;
            const int toward = type || below > ra ? e : -e;
            if (OutOfRange(toward)) return false;
            if (e < 0) ++rcx.nn;
            rcx.a += (m + 1 - type) >> 1;
            if (rcx.n == reset) {
                rcx.a >>= 1;
                rcx.n >>= 1;
                rcx.nn >>= 1;
            }
            ++rcx.n;
            const int rx = ((type ? ra : below) + toward) & maxval;
            cur[x++] = rx;
            if (runIndex > 0) --runIndex;
        }
        auto* out = reinterpret_cast<Sample*>(bits + (height - 1 - y) * stride);
        for (int i = 0; i < width; ++i) out[i] = Sample(cur[i]);
        std::swap(prev, cur);
    }
    return in.EndsHere();
}

}  // namespace

HBITMAP DecodeJpegLsGray(const uint8_t* data, size_t length, const FrameLayout& layout, bool* declined) {
    *declined = true;
    Coding c;
    if (!data || !ReadHeaders(data, length, &c)) return 0;
    const int bitCount = c.precision > 8 ? 16 : 8;
    if (layout.samples != 1 || layout.bitCount != bitCount || c.width != layout.columns || c.height != layout.rows)
        return 0;
    uint8_t* bits = nullptr;
    GdiObject section(
        dc3dib::CreateSection(c.width, c.height, bitCount, bitCount == 8 ? layout.colours : nullptr, &bits, true));
    if (!section) return 0;
    const int64_t stride = orvo::DibRowStride(c.width, bitCount);
    BitReader in(c.data, data + length);
    const bool whole =
        bitCount == 16 ? DecodeScan<uint16_t>(c, in, bits, stride) : DecodeScan<uint8_t>(c, in, bits, stride);
    if (!whole) return 0;
    dc3dib::ZeroRowPadding(bits, c.width, c.height, bitCount);
    *declined = false;
    DC3ClearDecodeError();
    return HBITMAP(section.Release());
}

}  // namespace dc3codec
