/*
 * Works out how a 16-bit frame's samples are read (sign, high bit, padding) and the lowest and
 * highest value under that reading, either by scanning the pixels or from rows gathered during a
 * decode. Both ways turn an empty range into 0 and 0. A map under a mutex, keyed by bitmap serial,
 * carries a known range from NoteHandedOutRange to one later TakeHandedOutRange for the same
 * bitmap.
 */
#include "kivra/image/StoredRange.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "kivra/dicom/DC3ListofAttributes.h"
#include "kivra/dicom/DC3Tags.h"
#include "kivra/image/DrawImageAttributes.h"
#include "kivra/pixels/DibLut.h"
#include "platform/win32/wingdi.h"

int StoredHighBit(DC3ListofAttributes* list) {
    const int highBit = list ? list->GetInt(dc3tag::HighBit, 15) : 15;
    return highBit < 0 || highBit > 15 ? 15 : highBit;
}

StoredCoding StoredCodingOf(DC3ListofAttributes* list, int bits) {
    StoredCoding c;
    if (!list) return c;
    c.isSigned = list->GetInt(dc3tag::PixelRepresentation, bits == 16 ? 1 : 0) != 0;
    c.highBit = StoredHighBit(list);
    const std::vector<double> pad = drawimage::Numbers(list, 0x0028, 0x0120);
    if (pad.empty()) return c;
    // Brings a padding number to the same 16-bit reading as the pixels, however the data set wrote
    // it: 63536 becomes -2000 for signed samples, and -2000 becomes 63536 for unsigned ones.
    const auto as16 = [&](double v) {
        const uint16_t u = uint16_t(int(v) & 0xFFFF);
        return c.isSigned ? int(int16_t(u)) : int(u);
    };
    const int value = as16(pad[0]);
    c.paddingLow = value;
    const std::vector<double> limit = drawimage::Numbers(list, 0x0028, 0x0121);
    if (!limit.empty()) {
        const int l = as16(limit[0]);
        // The limit may lie on either side of the value, so the pair is put in order: value -2000
        // with limit -2048 gives -2048 to -2000.
        c.paddingLow = value < l ? value : l;
        c.paddingHigh = value < l ? l : value;
    }
    return c;
}

void FindStoredRange(const BITMAPINFO* info, const void* bits, const StoredCoding& c, int* lo, int* hi) {
    // kNone lies outside everything a 16-bit sample can hold, so no real padding value is mistaken
    // for it.
    if (c.paddingLow == StoredCoding::kNone) DibMinMax16Bits(info, bits, lo, hi, c.isSigned, c.highBit);
    else if (c.paddingHigh == StoredCoding::kNone)
        DibMinMax16BitsExcluding(info, bits, lo, hi, c.paddingLow, c.isSigned, c.highBit);
    else DibMinMax16BitsExcludingRange(info, bits, lo, hi, c.paddingLow, c.paddingHigh, c.isSigned, c.highBit);
    if (*lo > *hi) *lo = *hi = 0;  // every pixel was padding
}

Dib16RangeRows StoredRangeRows(const StoredCoding& c) {
    static_assert(StoredCoding::kNone == Dib16RangeRows::kNone);
    return Dib16RangeRows(c.isSigned, c.highBit, c.paddingLow, c.paddingHigh);
}

bool GatheredStoredRange(const Dib16RangeRows& rows, int height, FoundStoredRange* found) {
    if (height <= 0 || rows.Rows() != height) return false;
    rows.Get(&found->low, &found->high);
    if (found->low > found->high) found->low = found->high = 0;  // every pixel was padding
    return true;
}

namespace {

struct HandedOut {
    std::mutex lock;
    std::map<uint64_t, FoundStoredRange> notes;  // by bitmap serial, oldest bitmap first
};

HandedOut& Handed() {
    static HandedOut* const handed = new HandedOut;  // used until the process ends
    return *handed;
}

// Notes of bitmaps deleted without being taken in again are dropped oldest
// first; far more than a frame cache lends out at once.
constexpr size_t kMaxNotes = 4096;

}  // namespace

void NoteHandedOutRange(HBITMAP bitmap, const FoundStoredRange& range) {
    const uint64_t serial = orvo::BitmapSerial(bitmap);
    if (!serial) return;
    HandedOut& h = Handed();
    std::lock_guard<std::mutex> hold(h.lock);
    if (h.notes.size() >= kMaxNotes) h.notes.erase(h.notes.begin());
    h.notes[serial] = range;
}

bool TakeHandedOutRange(HBITMAP bitmap, FoundStoredRange* range) {
    const uint64_t serial = orvo::BitmapSerial(bitmap);
    if (!serial) return false;
    HandedOut& h = Handed();
    std::lock_guard<std::mutex> hold(h.lock);
    auto it = h.notes.find(serial);
    if (it == h.notes.end()) return false;
    *range = it->second;
    // A second take fails until the bitmap is noted again.
    h.notes.erase(it);
    return true;
}
