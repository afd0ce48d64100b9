/*
 * Builds a data element from text. The dictionary entry of the tag gives the VR, and Make picks
 * the class for it: string classes take the text as it is, numeric ones go through ParseNumbers
 * and InRange, and AT is read as hexadecimal pairs. The result leaves as a raw pointer that the
 * caller owns.
 */
#include "kivra/dicom/DC3AttributeFactory.h"
#include <cctype>
#include <cmath>
#include <limits>
#include <memory>
#include <type_traits>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "kivra/dicom/DC3AttributeTag.h"
#include "kivra/dicom/DC3Dictionary.h"
#include "kivra/dicom/DC3FloatingPointDouble.h"
#include "kivra/dicom/DC3FloatingPointSingle.h"
#include "kivra/dicom/DC3OtherByteString.h"
#include "kivra/dicom/DC3SequenceOfItems.h"
#include "kivra/dicom/DC3SignedLong.h"
#include "kivra/dicom/DC3SignedShort.h"
#include "kivra/dicom/DC3StringAttribute.h"
#include "kivra/dicom/DC3UnsignedLong.h"
#include "kivra/dicom/DC3UnsignedShort.h"

namespace {
// Decimal numbers, each followed by one separator; stops at the first that fails.
std::vector<double> ParseNumbers(const char* text) {
    // For example "1\2\3" gives 1, 2 and 3, while "1\\3" gives only 1, because no number starts at
    // the second separator.
    std::vector<double> values;
    const char* p = text ? text : "";
    for (;;) {
        while (*p == ' ') ++p;
        char* end = nullptr;
        const double v = std::strtod(p, &end);
        // strtod leaves end at the start when it finds no number, which also ends the loop for an
        // empty text.
        if (end == p) break;
        values.push_back(v);
        p = end;
        while (*p == ' ') ++p;
        if (!*p) break;
        ++p;  // the separator
    }
    return values;
}

// A number given as text held in the element's type: beyond its range the
// nearest end of the range (a cast there is undefined), no number 0.
template <typename T>
T InRange(double d) {
    using Limits = std::numeric_limits<T>;
    // An integer type has no NaN and takes 0 instead; float and double keep it.
    if constexpr (std::is_integral_v<T>) {
        if (std::isnan(d)) return 0;
    } else if (std::isnan(d)) {
        return T(d);
    }
    // With uint16_t, -5 becomes 0, 70000 becomes 65535 and 3.9 is cut to 3. The limits are
    // compared as double, before the cast.
    if (d <= double(Limits::lowest())) return Limits::lowest();
    if (d >= double(Limits::max())) return Limits::max();
    return T(d);
}

// Signed: the type may be read either way (US or SS, UL or SL), so a negative
// number is kept as its two's complement.
template <typename Attr, typename T, bool Signed = false>
std::unique_ptr<DC3Attribute> MakeNumbers(DC3Tag tag, const char* text) {
    const std::vector<double> numbers = ParseNumbers(text);
    std::vector<T> values;
    values.reserve(numbers.size());
    for (double d : numbers) {
        // With uint16_t, -1 is stored as 0xFFFF and -40000 is first held at -32768, stored as
        // 0x8000. Numbers from 0 up use the unsigned range, so 40000 stays 40000.
        if constexpr (Signed) {
            if (d < 0) {
                values.push_back(T(InRange<std::make_signed_t<T>>(d)));
                continue;
            }
        }
        values.push_back(InRange<T>(d));
    }
    // The length is in bytes and the count in values: three uint16_t numbers give 6 and 3.
    return std::make_unique<Attr>(tag, uint32_t(values.size() * sizeof(T)), uint32_t(values.size()), values.data());
}

// Reads one hexadecimal number and moves p behind it; p stays put when there is none. The mask
// keeps 16 bits, so a result is never negative and -1 can only mean that no digits were found.
int HexValue(const char*& p) {
    char* end = nullptr;
    const long v = std::strtol(p, &end, 16);
    if (end == p) return -1;
    p = end;
    return int(v & 0xFFFF);
}
// The attribute of the VR's class holding the text; *error 1 when the VR has
// no text form (an OB is still made, empty).
std::unique_ptr<DC3Attribute> Make(DC3Tag tag, char a, char b, const char* t, int* error) {
    // Both characters are compared, so a and b must come from a VR of at least two characters;
    // CreateAttribute checks this.
    auto is = [&](const char* v) { return a == v[0] && b == v[1]; };
    const size_t n = std::strlen(t);
    std::unique_ptr<DC3StringAttribute> s;
    if (is("AE")) s = std::make_unique<DC3ApplicationEntity>(tag, 0u);
    else if (is("AS")) s = std::make_unique<DC3AgeString>(tag, 0u);
    else if (is("CS")) s = std::make_unique<DC3CodeString>(tag, 0u);
    else if (is("DA")) s = std::make_unique<DC3Date>(tag, 0u);
    else if (is("DS")) s = std::make_unique<DC3DecimalString>(tag, 0u);
    else if (is("DT")) s = std::make_unique<DC3DateTime>(tag, 0u);
    else if (is("IS")) s = std::make_unique<DC3IntegerString>(tag, 0u);
    else if (is("LO")) s = std::make_unique<DC3LongString>(tag, 0u);
    else if (is("PN")) s = std::make_unique<DC3PersonName>(tag, 0u);
    else if (is("SH")) s = std::make_unique<DC3ShortString>(tag, 0u);
    else if (is("TM")) s = std::make_unique<DC3Time>(tag, 0u);
    else if (is("UI")) s = std::make_unique<DC3UniqueIdentifier>(tag, 0u);
    // The classes above are made with length 0, so the length has to be computed once the text is
    // set.
    if (s) {
        s->SetFromText(t, n);
        s->SetLength(s->ComputeLength());
        return s;
    }
    if (is("LT")) return std::make_unique<DC3LongText>(tag, t);
    if (is("ST")) return std::make_unique<DC3ShortText>(tag, t);
    if (is("UT")) return std::make_unique<DC3UnlimitedText>(tag, uint32_t(n), t);
    // A sequence starts without items; the text is ignored and this is no error.
    if (is("SQ")) return std::make_unique<DC3SequenceOfItems>(tag);
    if (is("US")) return MakeNumbers<DC3UnsignedShort, uint16_t>(tag, t);
    if (is("XS")) return MakeNumbers<DC3USorSS, uint16_t, true>(tag, t);
    if (is("SS")) return MakeNumbers<DC3SignedShort, int16_t>(tag, t);
    if (is("UL")) return MakeNumbers<DC3UnsignedLong, uint32_t>(tag, t);
    if (is("XL")) return MakeNumbers<DC3ULorSL, uint32_t, true>(tag, t);
    if (is("SL")) return MakeNumbers<DC3SignedLong, int32_t>(tag, t);
    if (is("FL")) return MakeNumbers<DC3FloatingPointSingle, float>(tag, t);
    if (is("FD")) return MakeNumbers<DC3FloatingPointDouble, double>(tag, t);
    if (is("AT")) {
        auto at = std::make_unique<DC3AttributeTag>(tag, 0u);
        const char* p = t;
        for (;;) {
            // The punctuation is stepped over without being compared. "(0028,0010)" gives group
            // 0x0028 and element 0x0010.
            if (!*p) break;
            ++p;  // "("
            const int g = HexValue(p);
            if (g < 0 || !*p) break;
            ++p;  // ","
            const int e = HexValue(p);
            // The tag is appended only if a character follows the element, so "(0028,0010" adds
            // nothing.
            if (e < 0 || !*p) break;
            ++p;  // ")"
            at->AppendTag(DC3Tag(uint16_t(g), uint16_t(e)));
        }
        // Each tag takes 4 bytes, and AppendTag does not update the length.
        at->SetLength(at->Count() * 4);
        return at;
    }
    *error = 1;
    if (is("OB")) return std::make_unique<DC3OtherByteString>(tag, 0u, nullptr);
    return nullptr;
}
}  // namespace

// Both outputs are set before anything can fail, and Make touches error only to report a failure.
// A null text is treated as an empty one.
void CreateAttribute(DC3Tag tag, const DC3DictEntry* entry, const char* text, DC3Attribute** attribute, int* error) {
    *attribute = nullptr;
    *error = 0;
    const char* vr = entry ? entry->vr : nullptr;
    if (!vr || !vr[0] || !vr[1]) {
        *error = 1;
        return;
    }
    *attribute = Make(tag, vr[0], vr[1], text ? text : "", error).release();
}

void CreateAttributeFromText(DC3Tag tag, const char* text, DC3Attribute** attribute, int* error) {
    const DC3DictEntry* entry = DC3Dictionary::Find(tag);
    // A tag missing from the dictionary has no VR, so no class can be chosen for it.
    if (!entry) {
        *attribute = nullptr;
        *error = 1;
        return;
    }
    CreateAttribute(tag, entry, text, attribute, error);
}
