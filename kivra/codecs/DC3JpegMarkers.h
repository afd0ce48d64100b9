// What our own JPEG and JPEG-LS decoders share of a stream's bytes: the walk
// over its marker segments, and the refill of a bit buffer from bytes where no
// 0xFF (so no stuffing and no marker) is in sight.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace dc3jpeg {

// The segments after the start-of-image marker, each one's marker and body.
class Segments {
public:
    Segments(const uint8_t* p, size_t n) : p_(p), n_(n) {}
    bool Started() const { return n_ >= 4 && p_[0] == 0xFF && p_[1] == 0xD8; }
    // The next segment, fill bytes before its marker skipped; false at the end
    // of the bytes or at anything that is not a segment.
    bool Next(int* marker, const uint8_t** body, size_t* length) {
        while (i_ + 4 <= n_) {
            if (p_[i_] != 0xFF) return false;
            const int m = p_[i_ + 1];
            if (m == 0xFF) {
                ++i_;
                continue;
            }
            if (m == 0x01 || (m >= 0xD0 && m <= 0xD9)) return false;  // markers without a segment
            const size_t len = size_t(p_[i_ + 2]) << 8 | p_[i_ + 3];
            if (len < 2 || i_ + 2 + len > n_) return false;
            *marker = m;
            *body = p_ + i_ + 4;
            *length = len - 2;
            i_ += 2 + len;
            return true;
        }
        return false;
    }

private:
    const uint8_t* p_;
    size_t n_;
    size_t i_ = 2;
};

// Whole bytes from p into a left-aligned bit buffer holding count bits, as
// many as fit, when none of the next eight bytes is 0xFF; false, with nothing
// taken, otherwise.
inline bool TakeBytesWithoutFF(const uint8_t*& p, const uint8_t* end, uint64_t& buffer, int& count) {
    if (end - p < 8) return false;
    uint64_t w;
    std::memcpy(&w, p, 8);
    if (((~w) - 0x0101010101010101ull) & w & 0x8080808080808080ull) return false;  // a 0xFF byte
    w = __builtin_bswap64(w);
    const int take = (64 - count) >> 3;
    buffer |= (w >> (64 - 8 * take)) << (64 - 8 * take - count);
    p += take;
    count += 8 * take;
    return true;
}

}  // namespace dc3jpeg
