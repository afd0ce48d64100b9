#include "kivra/dicom/DC3PaletteLut.h"
#include <cstdint>
#include <memory>
#include <vector>
#include "kivra/dicom/DC3Attribute.h"
#include "kivra/dicom/DC3LargeAttribute.h"
#include "kivra/dicom/DC3Tags.h"
#include "kivra/dicom/DC3istream.h"
#include "kivra/dicom/DC3ListofAttributes.h"
#include "kivra/dicom/DC3UnsignedShort.h"

namespace {

constexpr uint32_t kMaxLutBytes = 1u << 20;  // far above any real table
constexpr int kMaxIndirectDepth = 8;         // indirect segments may not loop

// The data value as numbers: 16-bit words, or bytes for tables of 8-bit entries
// that store one entry per byte. False when nothing can be read.
bool ReadData(DC3Attribute* a, DC3istream* stream, bool asBytes, std::vector<uint32_t>* out) {
    out->clear();
    if (a->IsBinaryNumber()) {  // a US value list rather than OW
        for (a->Rewind(); a->HasCurrent(); a->Next()) out->push_back(a->GetUShort());
        return !out->empty();
    }
    const uint32_t length = a->GetLength();
    if (length == DC3_UNDEFINED_LENGTH || length < 2 || length > kMaxLutBytes) return false;
    // Without the caller's stream, the one the value was read from (never clear it).
    if (auto* large = dynamic_cast<DC3LargeAttribute*>(a); large && !large->IsInMemory()) {
        if (!stream) stream = large->GetSourceStream();
        if (!stream || int64_t(length) > stream->Size()) return false;
    }
    std::vector<uint16_t> words(length / 2);
    a->AttachSource(stream);
    const uint32_t got = a->ReadValueBytes(uint32_t(words.size() * 2), words.data());
    if (got < words.size() * 2) return false;
    if (asBytes) {
        // Words arrive in the machine's order; the bytes are the file's little-endian pairs.
        for (uint16_t w : words) {
            out->push_back(w & 0xFF);
            out->push_back(w >> 8);
        }
    } else {
        out->assign(words.begin(), words.end());
    }
    return true;
}

struct Expander {
    const std::vector<uint32_t>& w;
    std::vector<uint32_t>& out;
    size_t limit;
    uint32_t last = 0;
    int wordBytes = 2;

    // Expands up to count segments from index i (all when count < 0). False on a bad segment.
    bool Run(size_t i, long count, int depth) {
        for (long done = 0; (count < 0 || done < count) && out.size() < limit; ++done) {
            if (i >= w.size()) return count < 0;  // the words are used up
            const uint32_t op = w[i];
            if (op == 0) {
                if (i + 1 >= w.size()) return false;
                const size_t n = w[i + 1];
                i += 2;
                for (size_t k = 0; k < n; ++k, ++i) {
                    if (i >= w.size() || out.size() >= limit) return true;
                    last = w[i];
                    out.push_back(last);
                }
            } else if (op == 1) {
                if (i + 2 >= w.size()) return false;
                const int64_t n = w[i + 1], y0 = last, y1 = w[i + 2];
                for (int64_t p = 0; p < n && out.size() < limit; ++p)
                    out.push_back(uint32_t(y0 + (p + 1) * (y1 - y0) / n));
                last = uint32_t(y1);
                i += 3;
            } else if (op == 2) {
                if (i + 3 >= w.size() || depth >= kMaxIndirectDepth) return false;
                const size_t n = w[i + 1];
                const size_t offset = size_t(w[i + 2]) | size_t(w[i + 3]) << 16;
                const size_t target = offset / size_t(wordBytes);  // a byte offset
                if (target >= w.size() || !Run(target, long(n), depth + 1)) return false;
                i += 4;
            } else {
                return false;
            }
        }
        return true;
    }
};

// One channel into 8-bit values; false leaves the ramp.
bool ReadChannel(int c, DC3istream* stream, DC3ListofAttributes* ds, uint8_t* values, int wanted) {
    DC3Attribute* descriptor = ds->FindAttribute(DC3Tag(0x0028, uint16_t(0x1101 + c)));
    bool segmented = true;
    DC3Attribute* data = ds->FindAttribute(DC3Tag(0x0028, uint16_t(0x1221 + c)));
    if (!data) {
        segmented = false;
        data = ds->FindAttribute(DC3Tag(0x0028, uint16_t(0x1201 + c)));
    }
    if (!descriptor || !data) {
        descriptor = ds->FindAttribute(DC3Tag(0x0028, uint16_t(0x1111 + c)));
        data = ds->FindAttribute(DC3Tag(0x0028, uint16_t(0x1211 + c)));
    }
    if (!descriptor || !data) return false;
    uint32_t d[3] = {0, 0, 0};
    descriptor->Rewind();
    for (int k = 0; k < 3 && descriptor->HasCurrent(); ++k, descriptor->Next()) d[k] = descriptor->GetUShort();
    const uint32_t count = d[0] == 0 ? 65536 : d[0];
    const uint32_t first = d[1], bitsPerEntry = d[2];
    const int shift = bitsPerEntry >= 9 ? 8 : 0;

    // Tables of 8-bit entries are often stored one entry per byte (the standard
    // colour palettes do so); a plain table of exactly count bytes, and segmented
    // 8-bit tables, are read that way.
    const uint32_t length = data->GetLength();
    const bool bytes = bitsPerEntry <= 8 && !data->IsBinaryNumber() &&
                       (segmented || (length != DC3_UNDEFINED_LENGTH && length < count * 2 && length >= count));
    std::vector<uint32_t> w, entries;
    if (!ReadData(data, stream, bytes, &w)) return false;
    if (segmented) {
        Expander e{w, entries, count};
        e.wordBytes = bytes ? 1 : 2;
        if (!e.Run(0, -1, 0) && entries.empty()) return false;
    } else {
        entries.assign(w.begin(), w.begin() + (w.size() < count ? w.size() : count));
    }
    if (entries.empty()) return false;
    for (int p = 0; p < wanted; ++p) {
        uint32_t v;
        if (uint32_t(p) < first) v = entries.front();
        else if (uint32_t(p) - first < entries.size()) v = entries[uint32_t(p) - first];
        else v = entries.back();
        values[p] = uint8_t(v >> shift);
    }
    return true;
}

}  // namespace

void ReadPaletteLut(RGBQUAD* table, int count, DC3istream* stream, DC3ListofAttributes* ds) {
    if (!table || count <= 0) return;
    if (count > 256) count = 256;
    for (int i = 0; i < count; ++i) table[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    if (!ds) return;
    uint8_t v[256];
    for (int c = 0; c < 3; ++c) {
        if (!ReadChannel(c, stream, ds, v, count)) continue;
        for (int i = 0; i < count; ++i) {
            BYTE* q = reinterpret_cast<BYTE*>(&table[i]);
            q[2 - c] = v[i];  // red in byte 2, green 1, blue 0
        }
    }
}

void RemovePaletteLut(DC3ListofAttributes* ds) {
    if (!ds) return;
    if (ds->FindAttribute(dc3tag::RedPaletteColorLookupTableDescriptor)) {
        for (uint16_t e : {0x1101, 0x1102, 0x1103, 0x1221, 0x1222, 0x1223, 0x1201, 0x1202, 0x1203})
            ds->RemoveAttribute(DC3Tag(0x0028, e));
    }
    if (ds->FindAttribute(dc3tag::LargeRedPaletteColorLookupTableDescriptor)) {
        for (uint16_t e : {0x1111, 0x1112, 0x1113, 0x1211, 0x1212, 0x1213}) ds->RemoveAttribute(DC3Tag(0x0028, e));
    }
}

void WritePaletteLut(const RGBQUAD* table, int count, DC3ListofAttributes* ds) {
    if (!table || !ds || count <= 0) return;
    if (count > 256) count = 256;
    RemovePaletteLut(ds);
    const uint16_t descriptor[3] = {uint16_t(count), 0, 16};
    std::vector<uint16_t> data(static_cast<size_t>(count));
    for (int c = 0; c < 3; ++c) {
        ds->AdoptReplacing(std::make_unique<DC3USorSS>(DC3Tag(0x0028, uint16_t(0x1101 + c)), 6, 3, descriptor));
        for (int i = 0; i < count; ++i)
            data[size_t(i)] = uint16_t(reinterpret_cast<const BYTE*>(&table[i])[2 - c] * 257);
        ds->AdoptReplacing(std::make_unique<DC3OtherWordList>(DC3Tag(0x0028, uint16_t(0x1201 + c)), uint32_t(count * 2),
                                                              uint32_t(count), data.data()));
    }
}
