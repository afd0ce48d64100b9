// Frames of encapsulated Pixel Data: the Basic Offset Table and the fragment items.
#include <cstring>
#include <istream>
#include <vector>
#include "kivra/dicom/DC3Attribute.h"
#include "kivra/codecs/DC3DecodeError.h"
#include "kivra/codecs/DC3FrameDecoder.h"
#include "kivra/dicom/DC3LargeAttribute.h"
#include "kivra/dicom/DC3ListofAttributes.h"
#include "kivra/dicom/DC3NumberAttribute.h"
#include "kivra/codecs/DC3PixelSource.h"
#include "kivra/dicom/DC3Tags.h"
#include "kivra/dicom/DC3TransferSyntax.h"
#include "kivra/dicom/DC3istream.h"
#include "platform/win32/global_lock.h"
#include "platform/win32/windows.h"

namespace dc3pixel {

// Picks where the bytes come from by the attribute's type: a large value's buffer, a large value
// still in its stream, or an array of 16-bit words. A non-null memory makes Read copy from it;
// otherwise Read seeks in the stream. The memory belongs to the attribute unless whole holds it,
// so attribute and stream must outlive the source.
bool PixelSource::Open(DC3istream* s, DC3Attribute* a) {
    *this = PixelSource{};
    if (!a) {
        DC3SetDecodeError("no Pixel Data");
        return false;
    }
    byteOrder = s ? s->ByteOrder() : 0;
    const uint32_t length = a->GetLength();
    if (auto* large = dynamic_cast<DC3LargeAttribute*>(a)) {
        if (large->IsInMemory()) {
            memory = large->Buffer();
            size = length == DC3_UNDEFINED_LENGTH ? 0 : length;
            return memory != nullptr;
        }
        offset = large->GetValueOffset();
        stream = s ? s : large->GetSourceStream();
        if (!stream || offset < 0) {
            DC3SetDecodeError("Pixel Data has no stream to read from");
            return false;
        }
        // The declared length is cut to what the stream still holds. With an undefined length the
        // size runs to the end of the stream and may take in bytes after the pixel data; the
        // delimiter item is what stops the fragment walk then.
        const int64_t available = stream->Size() - offset;
        size = length == DC3_UNDEFINED_LENGTH ? available : (int64_t(length) < available ? length : available);
        if (size < 0) size = 0;
        // A small value is read whole at once: its items and fragments are then
        // found in memory, not by a seek and a read of a few bytes each (which
        // cost more than decoding a small image).
        constexpr int64_t kWhole = int64_t(96) << 10;
        if (size > 0 && size <= kWhole) {
            auto bytes = std::make_shared<std::vector<uint8_t>>(size_t(size));
            stream->ClearState();
            stream->SeekTo(offset);
            // After a short read memory stays null, and Read goes to the stream as for a large
            // value.
            if (ReadStreamBytes(stream, bytes->data(), size) == size) {
                memory = bytes->data();
                whole = std::move(bytes);
            }
        }
        return true;
    }
    if (auto* words = dynamic_cast<DC3NumberAttribute<uint16_t>*>(a)) {
        memory = reinterpret_cast<const uint8_t*>(words->Values());
        size = int64_t(words->Count()) * 2;
        // The words are already numbers in memory, so the stream's byte order no longer applies to
        // them.
        byteOrder = 0;
        return true;
    }
    DC3SetDecodeError("Pixel Data cannot be read");
    return false;
}

bool PixelSource::Read(int64_t pos, void* dst, int64_t n) const {
    // The room left is compared with n, rather than pos + n with size, because that sum could
    // overflow.
    if (pos < 0 || n < 0 || pos > size || n > size - pos) return false;
    if (n == 0) return true;  // an empty fragment: dst may be null
    if (memory) {
        std::memcpy(dst, memory + pos, size_t(n));
        return true;
    }
    // A read that ran into the end leaves its state on the stream, and it must not make this one
    // fail. The position is set each time, since others may have moved the stream.
    stream->ClearState();
    stream->SeekTo(offset + pos);
    return ReadStreamBytes(stream, dst, n) == n;
}

namespace {

struct Item {
    uint16_t group = 0, element = 0;
    uint32_t length = 0;
};

// An item header is eight bytes: group, element and a 32-bit length, in the source's byte order.
// Fewer than eight bytes left gives false without a reason set; the caller decides whether that is
// an error.
bool ReadItemHeader(const PixelSource& s, int64_t pos, Item* item) {
    uint8_t b[8];
    if (!s.Read(pos, b, 8)) return false;
    item->group = dc3::Load16(b, s.byteOrder);
    item->element = dc3::Load16(b + 2, s.byteOrder);
    item->length = dc3::Load32(b + 4, s.byteOrder);
    return true;
}

bool IsItem(const Item& i) { return i.group == 0xFFFE && i.element == 0xE000; }
bool IsDelimiter(const Item& i) { return i.group == 0xFFFE && i.element == 0xE0DD; }

// The item at pos, also accepted one byte later: some writers leave the pad byte of
// an odd fragment out of its length.
bool FindItem(const PixelSource& s, int64_t* pos, Item* item) {
    if (!ReadItemHeader(s, *pos, item)) return false;
    if (IsItem(*item) || IsDelimiter(*item)) return true;
    Item second;
    // A fragment of 5 bytes whose pad byte is not counted puts the next header at 6 instead of 5.
    // Only an item is accepted there, and pos moves only when one is found.
    if (ReadItemHeader(s, *pos + 1, &second) && IsItem(second)) {
        *pos += 1;
        *item = second;
        return true;
    }
    return false;
}

// Appends the fragment at pos (an item header) to out; advances pos past it.
// 1 appended, 0 delimiter or end of items, -1 damaged.
int TakeFragment(const PixelSource& s, int64_t* pos, std::vector<uint8_t>* out) {
    Item item;
    // Running out exactly at the end counts as a normal finish, so data without a delimiter is
    // still read; leftover bytes that form no item are damage.
    if (!FindItem(s, pos, &item)) return *pos >= s.size ? 0 : -1;
    if (IsDelimiter(item)) return 0;
    // Checked before the buffer grows, so a false length cannot ask for more memory than the pixel
    // data has bytes. FindItem has read the eight header bytes, so the difference is not negative.
    if (item.length == DC3_UNDEFINED_LENGTH || int64_t(item.length) > s.size - *pos - 8) {
        DC3SetDecodeError("fragment runs past the end of the pixel data");
        return -1;
    }
    const size_t at = out->size();
    out->resize(at + item.length);
    if (!s.Read(*pos + 8, out->data() + at, item.length)) {
        DC3SetDecodeError("fragment cannot be read");
        return -1;
    }
    *pos += 8 + int64_t(item.length);
    return 1;
}

HGLOBAL ToGlobal(const std::vector<uint8_t>& bytes) {
    GlobalMemory g(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes.size()));
    {
        // A failed allocation and a failed lock both show up as a null pointer here. The scope
        // ends before Release, so the caller receives the block unlocked.
        const GlobalLockScope<> p{g.Get()};
        if (!p) {
            DC3SetDecodeError("out of memory");
            return 0;
        }
        std::memcpy(p.Get(), bytes.data(), bytes.size());
    }
    return g.Release();
}

}  // namespace

// Joins the fragments of the whole element into one run of bytes, ignoring frame boundaries and
// the entries of the offset table.
bool ReadAllFragments(const PixelSource& s, std::vector<uint8_t>* out) {
    out->clear();
    Item table;
    if (!ReadItemHeader(s, 0, &table) || !IsItem(table) || int64_t(table.length) > s.size - 8) {
        DC3SetDecodeError("encapsulated pixel data has no offset table item");
        return false;
    }
    int64_t pos = 8 + int64_t(table.length);
    int r;
    while ((r = TakeFragment(s, &pos, out)) == 1) {}
    if (r < 0) return false;
    // Fragments of length zero add nothing, so an element holding only those ends here too.
    if (out->empty()) {
        DC3SetDecodeError("encapsulated pixel data has no fragments");
        return false;
    }
    return true;
}

}  // namespace dc3pixel

using dc3pixel::PixelSource;

namespace {

// Looks past the eight header bytes for FF D8, the JPEG start-of-image marker.
bool StartsImage(const PixelSource& s, int64_t itemPos, uint32_t length) {
    uint8_t b[2];
    return length >= 2 && s.Read(itemPos + 8, b, 2) && b[0] == 0xFF && b[1] == 0xD8;
}

// Finds a frame by counting image starts. If fragments 1 and 3 start images and 2 does not, the
// count runs 1, 1, 2: frame 1 is fragments 1 and 2 joined, and frame 2 begins at fragment 3.
HGLOBAL JpegFrameWithoutTable(const PixelSource& s, int64_t pos, int frame) {
    std::vector<uint8_t> bytes;
    int current = 0;
    for (;;) {
        dc3pixel::Item item;
        if (!dc3pixel::FindItem(s, &pos, &item) || dc3pixel::IsDelimiter(item)) break;
        if (item.length == DC3_UNDEFINED_LENGTH || int64_t(item.length) > s.size - pos - 8) {
            DC3SetDecodeError("fragment runs past the end of the pixel data");
            return 0;
        }
        // The first fragment counts as frame 1 even without a marker, so no bytes come before the
        // first frame.
        if (StartsImage(s, pos, item.length) || current == 0) ++current;
        if (current > frame) break;
        // Each turn moves pos exactly once: TakeFragment does it for the wanted frame, the next
        // line for fragments that are skipped.
        if (current == frame && dc3pixel::TakeFragment(s, &pos, &bytes) < 0) return 0;
        if (current != frame) pos += 8 + int64_t(item.length);
    }
    if (bytes.empty()) {
        DC3SetDecodeError("fewer fragments than frames");
        return 0;
    }
    return dc3pixel::ToGlobal(bytes);
}

}  // namespace

// Finds the first fragment of a frame (counted from 1) and joins its fragments into a block the
// caller owns. With an offset table the start comes from its entry; without one, JPEG frames are
// found by their markers and other syntaxes by counting fragments. A single-frame image takes
// every fragment up to the delimiter.
HGLOBAL ReadEncapsulatedFrame(DC3istream* stream, DC3ListofAttributes* ds, int frame) {
    if (!ds) {
        DC3SetDecodeError("no data set");
        return 0;
    }
    PixelSource s;
    if (!s.Open(stream, ds->FindAttribute(dc3tag::PixelData))) return 0;
    uint16_t frames = 1;
    // A missing Number of Frames leaves the 1 set above.
    ds->GetUShortValue(dc3tag::NumberOfFrames, &frames);
    if (frames == 0) frames = 1;
    if (frame < 1 || frame > frames) {
        DC3SetDecodeError("frame number out of range");
        return 0;
    }
    dc3pixel::Item table;
    if (!dc3pixel::ReadItemHeader(s, 0, &table) || !dc3pixel::IsItem(table) || table.length == DC3_UNDEFINED_LENGTH ||
        int64_t(table.length) > s.size - 8) {
        DC3SetDecodeError("encapsulated pixel data has no offset table item");
        return 0;
    }
    // Table offsets count from the first byte after the table item, not from the start of the
    // pixel data.
    const int64_t firstFragment = 8 + int64_t(table.length);
    int64_t pos = firstFragment;
    int64_t expected = 0;  // bytes of the frame's items when the offset table says
    bool toEnd = frames <= 1;
    if (table.length != 0) {
        const uint32_t entries = table.length / 4;
        if (uint32_t(frame) > entries) {
            DC3SetDecodeError("basic offset table has no entry for the frame");
            return 0;
        }
        uint8_t b[8] = {};
        // The next entry is used only if both the frame count and the table include it; otherwise
        // this frame is read to the delimiter.
        const bool hasNext = frame < frames && uint32_t(frame) < entries;
        // Frame 3 has its entry at byte 16; with a following entry, bytes 16 to 23 give both its
        // start and its end.
        if (!s.Read(8 + int64_t(frame - 1) * 4, b, hasNext ? 8 : 4)) {
            DC3SetDecodeError("basic offset table cannot be read");
            return 0;
        }
        const uint32_t start = dc3::Load32(b, s.byteOrder);
        if (hasNext) {
            const uint32_t next = dc3::Load32(b + 4, s.byteOrder);
            if (next <= start) {
                DC3SetDecodeError("basic offset table is not ascending");
                return 0;
            }
            // The distance includes the item headers. Offsets 0 and 1008 leave 1008 bytes, which
            // one fragment of 1000 bytes and its 8-byte header use up exactly.
            expected = int64_t(next) - start;
        } else {
            toEnd = true;  // the last frame owns every fragment up to the delimiter
        }
        pos = firstFragment + start;
        dc3pixel::Item at;
        // The offset comes from the file, so it must land on a real item header before anything is
        // read from it.
        if (pos >= s.size || !dc3pixel::ReadItemHeader(s, pos, &at) || !dc3pixel::IsItem(at)) {
            DC3SetDecodeError("basic offset table does not point at a fragment");
            return 0;
        }
    } else if (frames > 1 && stream && stream->Syntax() &&
               (stream->Syntax()->codec == DC3CodecJpegLossy || stream->Syntax()->codec == DC3CodecJpegLossless)) {
        // No table: a JPEG frame may span fragments; each frame's first fragment
        // starts with a start-of-image marker.
        return JpegFrameWithoutTable(s, firstFragment, frame);
    } else {
        // No table: one fragment per frame.
        for (int k = 1; k < frame; ++k) {
            dc3pixel::Item item;
            if (!dc3pixel::FindItem(s, &pos, &item) || !dc3pixel::IsItem(item) || item.length == DC3_UNDEFINED_LENGTH ||
                int64_t(item.length) > s.size - pos - 8) {
                DC3SetDecodeError("fewer fragments than frames");
                return 0;
            }
            pos += 8 + int64_t(item.length);
        }
    }
    std::vector<uint8_t> bytes;
    for (;;) {
        const int64_t before = pos;
        const int r = dc3pixel::TakeFragment(s, &pos, &bytes);
        if (r < 0) return 0;
        if (r == 0) break;
        if (expected > 0) {
            // Counts the move of pos, not the bytes appended, so headers and a skipped pad byte
            // are included as in the table's distances.
            expected -= pos - before;
            if (expected <= 0) break;
        } else if (!toEnd) {
            break;
        }
    }
    if (bytes.empty()) {
        DC3SetDecodeError("frame has no fragment");
        return 0;
    }
    return dc3pixel::ToGlobal(bytes);
}

// Returns how many bytes arrived, which is fewer than count at the end of the stream, so callers
// compare the two. The stream's gcount covers only its last unformatted read and must be taken
// straight after it.
int64_t ReadStreamBytes(DC3istream* stream, void* buffer, int64_t count) {
    if (!stream || !buffer || count <= 0) return 0;
    stream->ReadRaw(buffer, count);
    std::istream* s = stream->GetStream();
    return s ? int64_t(s->gcount()) : 0;
}
