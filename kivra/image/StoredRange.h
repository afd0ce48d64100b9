// The range of a 16-bit frame's stored values as the image reads them (signed
// or not, the bits above the high bit left out, padding left out), and what of
// the data set it depends on: found by the image on first use, or ahead by the
// thread that decodes the frame.
#pragma once

#include <climits>

#include "kivra/pixels/DibLut.h"
#include "platform/win32/wintypes.h"

class DC3ListofAttributes;

struct StoredCoding {
    static constexpr int kNone = INT_MIN;
    bool isSigned = false;
    int highBit = 15;
    int paddingLow = kNone, paddingHigh = kNone;  // high kNone with low set: a single padding value
    bool operator==(const StoredCoding&) const = default;
};

// The High Bit of 16-bit samples; 15 when missing or out of range.
int StoredHighBit(DC3ListofAttributes* list);
// How list's frames of depth bits read (a missing Pixel Representation is
// signed at 16 bits).
StoredCoding StoredCodingOf(DC3ListofAttributes* list, int bits);
// The lowest and highest stored value of a 16-bit frame; 0 and 0 when every
// pixel is padding.
void FindStoredRange(const BITMAPINFO* info, const void* bits, const StoredCoding& coding, int* lo, int* hi);

// A frame's stored range found while it was decoded, and how its values were read.
struct FoundStoredRange {
    StoredCoding coding;
    int low = 0, high = 0;
};

// Gathers coding's range from a frame's rows as a decoder writes them.
Dib16RangeRows StoredRangeRows(const StoredCoding& coding);
// What FindStoredRange gives for a frame of height rows, from its rows gathered;
// false when they were not all gathered.
bool GatheredStoredRange(const Dib16RangeRows& rows, int height, FoundStoredRange* found);

// A bitmap's range as the image that hands it out knows it, kept until an image
// takes the bitmap in again: the frame cache lends one bitmap to cell after
// cell, and each would otherwise read every pixel again. Taken once; a bitmap
// never taken leaves a note that names no other bitmap.
void NoteHandedOutRange(HBITMAP bitmap, const FoundStoredRange& range);
bool TakeHandedOutRange(HBITMAP bitmap, FoundStoredRange* range);
