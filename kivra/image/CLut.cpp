/*
 * Fills byte tables that turn stored values into display output, and loads the 16-bit LUT entries
 * that one of the rules takes as input. The classes hand their arguments to the same LutBuild
 * functions and to SetTablePlane, and differ in which bytes they fill. The palette variant goes
 * one step further and maps its borrowed colours through the byte table into its own output. For a
 * DICOM LUT, CLutTable::Read comes before SetTable; since SetTablePlane uses only the high byte of
 * an entry, the entries need to have been shifted up to 16 bits by then.
 */
#include "kivra/image/CLut.h"

#include <cstring>

#include "kivra/dicom/DC3Attribute.h"
#include "kivra/dicom/DC3LargeAttribute.h"
#include "kivra/pixels/DibLut.h"

namespace {

// Start is bounded from below and end from above, so an exchanged pair such as 255 and 0 passes
// unchanged and still inverts.
int ClampOutStart(int v) { return v < 0 ? 0 : v; }
int ClampOutEnd(int v) { return v > 255 ? 255 : v; }

}  // namespace

// A size of zero or less gives an empty table.
CLut::CLut(int size) : table_(size > 0 ? size_t(size) : 0, BYTE(0)) {}

// Unlike the linear and ramp rules, this one passes the outputs on without clamping them.
void CLut::SetSigmoid(int first, int lo, int hi, int outStart, int outEnd, float steepness) {
    LutBuildSigmoid(table_.data(), Size(), first, lo, hi, outStart, outEnd, steepness);
}

void CLut::SetLinear(int first, int last, float slope, float intercept, float center, float width, int outStart,
                     int outEnd) {
    LutBuildLinear(table_.data(), Size(), first, last, slope, intercept, center, width, ClampOutStart(outStart),
                   ClampOutEnd(outEnd));
}

void CLut::SetRamp(int first, int lo, int hi, int outStart, int outEnd) {
    LutBuildRamp(table_.data(), Size(), first, lo, hi, ClampOutStart(outStart), ClampOutEnd(outEnd));
}

void CLut::SetTablePlane(BYTE* buf, int length, const WORD* entries, int count, int firstMapped, int first,
                         int outStart, int outEnd) {
    // Without entries the plane keeps its former contents.
    if (!entries || count <= 0) return;
    outStart = ClampOutStart(outStart);
    outEnd = ClampOutEnd(outEnd);
    const bool scale = !(outStart == 0 && outEnd == 255);
    for (int i = 0; i < length; ++i) {
        // Computed in 64 bits so that extreme first values cannot overflow before the index is
        // clamped to the table.
        long long k = (long long)i + first - firstMapped;
        if (k < 0) k = 0;
        if (k > count - 1) k = count - 1;
        int e = entries[k] >> 8;
        if (scale) {
            // The 128 rounds to about the nearest output: 128 scaled into 0 to 127 gives 16384 /
            // 255 = 64. The falling case counts down from 255 so that its product stays
            // non-negative and the division truncates the same way.
            if (outStart <= outEnd) e = outStart + ((outEnd - outStart) * e + 128) / 255;
            else e = ((255 - e) * (outStart - outEnd) + 128) / 255 + outEnd;
        }
        buf[i] = BYTE(e);
    }
}

void CLut::SetTable(const WORD* entries, int count, int firstMapped, int first, int, int, int outStart, int outEnd) {
    SetTablePlane(table_.data(), Size(), entries, count, firstMapped, first, outStart, outEnd);
}

// An empty inner table changes nothing, and entries beyond the end of values keep what they had.
// With innerFirst -100 and 201 inner entries, a value of 500 gives index 600 and takes entry 200.
void CLut::SetComposed(const CLut& inner, int innerFirst, const std::vector<int>& values) {
    const int n = inner.Size();
    if (n <= 0) return;
    for (size_t i = 0; i < table_.size() && i < values.size(); ++i) {
        long long k = (long long)values[i] - innerFirst;
        k = k < 0 ? 0 : k >= n ? n - 1 : k;
        table_[i] = inner.table_[size_t(k)];
    }
}

void CLut::Darken() {
    for (BYTE& b : table_) b = BYTE(b >> 2);
}

// ---- CRGBLut ----------------------------------------------------------------

void CRGBLut::SetSigmoid(int first, int lo, int hi, int outStart, int outEnd, float steepness) {
    // Each plane starts again at first; the base version would run a single curve across all 768
    // entries.
    for (int p = 0; p < 3; ++p)
        LutBuildSigmoid(table_.data() + 256 * p, 256, first, lo, hi, outStart, outEnd, steepness);
}

void CRGBLut::SetLinear(int first, int last, float slope, float intercept, float center, float width, int outStart,
                        int outEnd) {
    for (int p = 0; p < 3; ++p)
        LutBuildLinear(table_.data() + 256 * p, 256, first, last, slope, intercept, center, width,
                       ClampOutStart(outStart), ClampOutEnd(outEnd));
}

void CRGBLut::SetRamp(int first, int lo, int hi, int outStart, int outEnd) {
    for (int p = 0; p < 3; ++p)
        LutBuildRamp(table_.data() + 256 * p, 256, first, lo, hi, ClampOutStart(outStart), ClampOutEnd(outEnd));
}

// Per plane, so that green and blue see the same values as red.
void CRGBLut::SetTable(const WORD* entries, int count, int firstMapped, int first, int, int, int outStart, int outEnd) {
    for (int p = 0; p < 3; ++p)
        SetTablePlane(table_.data() + 256 * p, 256, entries, count, firstMapped, first, outStart, outEnd);
}

// ---- CRGBQuadPtrLut -----------------------------------------------------------

CRGBQuadPtrLut::CRGBQuadPtrLut(const RGBQUAD* source, int count)
    : CLut(256), source_(source), output_(source && count > 0 ? size_t(count) : 0, RGBQUAD{}) {}

// Reads source_ anew on each call, so the borrowed colours must outlive this object, and repeated
// settings do not build on one another. With a null source output_ is empty and nothing is read.
void CRGBQuadPtrLut::Recompute(bool clearReserved) {
    const BYTE* t = table_.data();
    for (size_t i = 0; i < output_.size(); ++i) {
        const RGBQUAD& s = source_[i];
        output_[i] = RGBQUAD{t[s.rgbBlue], t[s.rgbGreen], t[s.rgbRed], clearReserved ? BYTE(0) : s.rgbReserved};
    }
}

void CRGBQuadPtrLut::SetSigmoid(int first, int lo, int hi, int outStart, int outEnd, float steepness) {
    CLut::SetSigmoid(first, lo, hi, outStart, outEnd, steepness);
    Recompute(false);
}

void CRGBQuadPtrLut::SetLinear(int first, int last, float slope, float intercept, float center, float width,
                               int outStart, int outEnd) {
    CLut::SetLinear(first, last, slope, intercept, center, width, outStart, outEnd);
    Recompute(false);
}

void CRGBQuadPtrLut::SetRamp(int first, int lo, int hi, int outStart, int outEnd) {
    CLut::SetRamp(first, lo, hi, outStart, outEnd);
    Recompute(true);
}

// Dims the mapped colours rather than table_, so the next Recompute brings back full brightness,
// while a second Darken dims further.
void CRGBQuadPtrLut::Darken() {
    for (RGBQUAD& q : output_) {
        q.rgbBlue = BYTE(q.rgbBlue >> 2);
        q.rgbGreen = BYTE(q.rgbGreen >> 2);
        q.rgbRed = BYTE(q.rgbRed >> 2);
    }
}

// ---- CLutTable ----------------------------------------------------------------

void CLutTable::Clear() {
    bits = 16;
    firstMapped = 0;
    count = 0;
    entries.clear();
}

namespace {

// The descriptor's three values (as stored, unsigned 16-bit); false with fewer.
bool ReadDescriptor(DC3Attribute* d, uint32_t out[3]) {
    if (!d || d->GetValueCount() < 3) return false;
    d->Rewind();
    for (int i = 0; i < 3; ++i) {
        if (!d->HasCurrent()) return false;
        // The mask undoes sign extension: a value read as -1024 becomes 64512, which Read turns
        // back when the pixels are signed.
        out[i] = uint32_t(d->GetInt()) & 0xFFFF;
        d->Next();
    }
    return true;
}

bool IsOW(DC3Attribute* a) {
    const char* vr = a->GetVR();
    return vr && std::strcmp(vr, "OW") == 0;
}

}  // namespace

int CLutTable::Read(DC3istream* stream, DC3Attribute* descriptor, DC3Attribute* data, bool isSigned, bool normalize) {
    Clear();
    uint32_t d[3];
    if (!data || !ReadDescriptor(descriptor, d)) return 0;
    // A 16-bit count cannot hold 65536, so the descriptor writes it as 0.
    const int n = d[0] == 0 ? 65536 : int(d[0]);
    const int first = isSigned ? int(int16_t(uint16_t(d[1]))) : int(d[1]);
    const int b = int(d[2]);
    const uint32_t length = data->GetLength();
    // One byte per entry, padded to even length: 256 entries in 256 bytes are packed, in 512 bytes
    // they are not.
    const bool packed = length != DC3_UNDEFINED_LENGTH && length == uint32_t((n + 1) / 2 * 2);

    std::vector<WORD> values;
    values.reserve(size_t(n));
    if (IsOW(data)) {
        // Bounded by both the descriptor and the value's real length.
        uint32_t want = packed ? uint32_t((n + 1) / 2 * 2) : uint32_t(n) * 2;
        if (length != DC3_UNDEFINED_LENGTH && want > length) want = length;
        std::vector<BYTE> raw(want);
        if (stream) {
            data->AttachSource(stream);
        } else if (auto* large = dynamic_cast<DC3LargeAttribute*>(data)) {
            data->AttachSource(large->GetSourceStream());
        }
        const uint32_t got = want ? data->ReadValueBytes(want, raw.data()) : 0;
        if (packed) {
            for (uint32_t i = 0; i < got && int(values.size()) < n; ++i) values.push_back(raw[i]);
        } else {
            // Stops before an odd last byte, which cannot form a whole entry.
            for (uint32_t i = 0; i + 1 < got && int(values.size()) < n; i += 2) {
                WORD w;
                std::memcpy(&w, raw.data() + i, 2);
                values.push_back(w);
            }
        }
    } else {
        data->Rewind();
        while (data->HasCurrent() && int(values.size()) < n) {
            const WORD w = WORD(data->GetInt());
            if (packed) {
                values.push_back(WORD(w & 0xFF));
                // The low byte comes first, so 0x2010 gives 0x10 and then 0x20; the check drops
                // the padding byte of an odd count.
                if (int(values.size()) < n) values.push_back(WORD(w >> 8));
            } else {
                values.push_back(w);
            }
            data->Next();
        }
    }

    // If no value could be read the table holds n zeros; it is not Empty().
    const WORD last = values.empty() ? 0 : values.back();
    values.resize(size_t(n), last);
    entries = std::move(values);
    count = n;
    firstMapped = first;
    bits = b;
    if (!normalize) return 0;
    WORD m = 0;
    for (WORD e : entries)
        if (e > m) m = e;
    // k becomes the position of the highest set bit of the largest entry.
    int k = 0;
    while ((m >> (k + 1)) != 0) ++k;
    // Entries that do not reach the declared depth are shifted by their real maximum: 12 bits with
    // a maximum of 1023 gives k = 9 and a shift of 6. With a maximum of 4095 the shift is 16 - 12
    // = 4. The member bits keeps the declared depth either way.
    int shift = k < bits - 1 ? 15 - k : 16 - bits;
    if (shift < 0) shift = 0;
    if (shift > 15) shift = 15;
    for (WORD& e : entries) e = WORD(e << shift);
    return shift;
}
