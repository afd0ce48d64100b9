// Bounded access to the bytes of a Pixel Data value, in the source file or in
// memory: every offset and length a file supplies is checked against what the
// value holds before anything is read or allocated.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

class DC3Attribute;
class DC3istream;

namespace dc3pixel {

struct PixelSource {
    DC3istream* stream = nullptr;
    int64_t offset = -1;                                // start of the value in the stream
    const uint8_t* memory = nullptr;                    // or the value in memory
    int64_t size = 0;                                   // readable bytes of the value
    int byteOrder = 0;                                  // of lengths and offsets inside the value
    std::shared_ptr<const std::vector<uint8_t>> whole;  // a small value read at once (memory points into it)

    // False (reason set) when the value can be read from neither.
    bool Open(DC3istream* stream, DC3Attribute* pixelData);
    // n bytes at position pos of the value; false when they are not all there.
    bool Read(int64_t pos, void* destination, int64_t n) const;
};

// Every fragment of an encapsulated value back to back (video streams). False with
// a reason when the items are damaged.
bool ReadAllFragments(const PixelSource& source, std::vector<uint8_t>* out);

}  // namespace dc3pixel
