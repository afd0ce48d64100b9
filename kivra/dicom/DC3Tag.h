// DICOM tag: group and element. Inside the toolkit a tag also travels as one
// 32-bit value with the group in the LOW half and the element in the HIGH half.
#pragma once
#include <cstdint>
#include <iosfwd>

class DC3istream;
class DC3ostream;
class DC3PrivateCreators;

// Library form of a tag: group low, element high.
constexpr uint32_t DC3TAG(uint16_t group, uint16_t element) { return uint32_t(group) | (uint32_t(element) << 16); }

// Odd group, above 1, not FFFF.
constexpr bool DC3IsPrivateGroup(uint16_t group) { return (group & 1) != 0 && group > 1 && group != 0xFFFF; }

struct DC3Tag {
    uint16_t group = 0;
    uint16_t element = 0;

    constexpr DC3Tag() = default;
    constexpr DC3Tag(uint16_t g, uint16_t e) : group(g), element(e) {}
    // From the library form (group low).
    constexpr DC3Tag(uint32_t value) : group(uint16_t(value & 0xFFFF)), element(uint16_t(value >> 16)) {}

    constexpr uint32_t Value() const { return DC3TAG(group, element); }
    constexpr bool IsPrivate() const { return DC3IsPrivateGroup(group); }
    constexpr bool operator==(const DC3Tag& o) const { return group == o.group && element == o.element; }
    constexpr bool operator!=(const DC3Tag& o) const { return !(*this == o); }
    // Data set order: group, then element, both unsigned.
    constexpr bool operator<(const DC3Tag& o) const {
        return group < o.group || (group == o.group && element < o.element);
    }

    // Reads group and element in the stream's byte order; (0000,0000) when the
    // stream is no longer good.
    void Read(DC3istream& in);
    // Selects the meta syntax for group 0002, the data-set syntax otherwise, then writes.
    void Write(DC3ostream& out) const;
    void Swap();

    void Print(std::ostream& out) const;
    void PrintWithVR(std::ostream& out) const;
    void PrintName(std::ostream& out, const DC3PrivateCreators* creators) const;
};
