// Huffman-coded JPEG data as our own decoders read it: tables looked up 10
// bits at a time, and the entropy-coded bits with the stuffing removed.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kivra/codecs/DC3JpegMarkers.h"

namespace dc3jpeg::huffman {

constexpr int kLookBits = 10;

// A Huffman table: codes up to kLookBits long from one lookup, longer ones by
// length as the standard's decoding procedure does.
struct Table {
    // Unset until Build, which sets what a decode reads: a decoder keeps eight
    // tables and makes them at every frame.
    bool defined = false;
    std::array<uint16_t, 1 << kLookBits> fast;  // length << 8 | symbol; 0: longer or no code
    std::array<int32_t, 18> maxCode;            // largest code of each length, -1 for none
    std::array<int32_t, 17> offset;             // symbol index less the first code of each length
    std::array<uint8_t, 256> symbols;
    int largest = 0;  // the largest symbol

    // False for more codes than their lengths hold.
    bool Build(const uint8_t* counts, const uint8_t* values, int total);

    // Calls f(first, length, symbol) for each code up to kLookBits long, with
    // the first of the 2^(kLookBits - length) look-up entries it fills.
    template <typename F>
    void ForEachShortCode(F f) const {
        for (int i = 0; i < (1 << kLookBits);) {
            const int e = fast[size_t(i)];
            if (!e) {
                ++i;
                continue;
            }
            f(i, e >> 8, e & 0xFF);
            i += 1 << (kLookBits - (e >> 8));
        }
    }
};

// The tables of a DHT segment's body, by class (0: DC or lossless, 1: AC) and
// number; false for a malformed segment.
bool ReadTables(const uint8_t* s, size_t body, std::array<Table, 4>* dc, std::array<Table, 4>* ac);

// The value of s extra bits r: the standard's extension of a difference's sign.
inline int32_t Extend(int32_t r, int s) { return r < (1 << (s - 1)) ? r - (1 << s) + 1 : r; }

// A table of differences (lossless samples, DC coefficients): the symbol
// table, and the whole difference where the code and its bits fit the
// look-ahead (difference << 5 | bits used; 0 where they do not). Category 16
// is the lossless difference 32768.
struct DiffTable {
    const Table* t = nullptr;
    std::array<int32_t, 1 << kLookBits> whole;
    void Build(const Table& table);
};

// The entropy-coded data: bytes from the stream with stuffing removed, and zero
// bits past a marker or the end, counted so that a decode that used them is
// known to have run out of data.
class BitReader {
public:
    BitReader(const uint8_t* p, const uint8_t* end) : p_(p), end_(end) {}

    // At least 32 bits in the buffer, a code and its extra bits at most; when
    // it takes bytes, it takes them up to more than 56.
    void Fill() {
        if (count_ >= 32) return;
        if (!stopped_ && TakeBytesWithoutFF(p_, end_, buffer_, count_)) return;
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
    uint32_t Peek(int n) const { return uint32_t(buffer_ >> (64 - n)); }  // 0 < n < 64
    void Skip(int n) {
        buffer_ <<= n;
        count_ -= n;
    }
    // Whether some of the bits used were not in the stream.
    bool RanOut() const { return count_ < padding_; }
    // The data bits left in the buffer, past the last one used.
    int Left() const { return count_ - padding_; }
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

// A symbol whose code is longer than the look-up, after a Fill; false for a
// code the table lacks.
inline bool LongSymbol(BitReader& in, const Table& t, int* symbol) {
    int length = kLookBits + 1;
    int32_t code = int32_t(in.Peek(length));
    while (code > t.maxCode[size_t(length)]) {
        if (++length > 16) return false;
        code = int32_t(in.Peek(length));
    }
    in.Skip(length);
    *symbol = t.symbols[size_t(code + t.offset[size_t(length)]) & 0xFF];
    return true;
}

// One difference: its category from the table, then that many bits; false for
// a code the table lacks or a category past 16.
inline bool Difference(BitReader& in, const DiffTable& d, int32_t* diff) {
    in.Fill();
    if (const int32_t w = d.whole[in.Peek(kLookBits)]; w & 31) {
        in.Skip(w & 31);
        *diff = w >> 5;
        return true;
    }
    int s;
    const uint16_t e = d.t->fast[in.Peek(kLookBits)];
    if (e) {
        in.Skip(e >> 8);
        s = e & 0xFF;
    } else if (!LongSymbol(in, *d.t, &s)) {
        return false;
    }
    if (s == 0) {
        *diff = 0;
    } else if (s == 16) {
        *diff = 32768;
    } else if (s < 16) {
        const int32_t r = int32_t(in.Peek(s));
        in.Skip(s);
        *diff = Extend(r, s);
    } else {
        return false;
    }
    return true;
}

}  // namespace dc3jpeg::huffman
